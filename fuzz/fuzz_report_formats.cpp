// From file bytes to the report: the input names a file and gives its
// contents; the file is written, analysed as kinotell-report analyses it
// (through the file reader, against a scripted codec backend), and written in
// the three formats. Each must read back: the JSON parses and gives back the
// path and every four-character code byte for byte, the CSV row gives back
// the path, the code and the reason, and the table and the JSON hold nothing
// a terminal would take as a control sequence.
//
// Input: one byte (bit 0: verbose table; bits 1 to 6: the length of the
// name), the name's bytes ('/' and zero bytes become '_'), then the file.

#include "avi_info.h"
#include "avi_reader.h"
#include "fake_codec_backend.h"
#include "file_report.h"
#include "message_box.h"
#include "scratch_files.h"
#include "stream_analysis.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Setup {
    FakeCodecBackend fake;
    std::string dir;
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

std::string_view BufferText(const char* buffer, std::size_t size) { return {buffer, strnlen(buffer, size)}; }

std::string FourCCBytes(FOURCC code)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((code >> shift) & 0xFF);
    return bytes;
}

// A JSON code's characters taken as bytes; aborts on a character past U+00FF.
std::string BytesOfCode(const QJsonValue& value)
{
    std::string bytes;
    for (const QChar c : value.toString()) {
        if (c.unicode() > 0xFF)
            std::abort();
        bytes += static_cast<char>(c.unicode());
    }
    return bytes;
}

// Valid UTF-8 with no control character but line ends.
bool ShowsAsItIs(const std::string& text)
{
    const QString decoded = QString::fromUtf8(text);
    if (decoded.toUtf8().toStdString() != text)
        return false;
    return std::none_of(decoded.begin(), decoded.end(), [](QChar c) {
        return c.category() == QChar::Other_Control && c != u'\n' && c != u'\r';
    });
}

// RFC 4180 fields of CSV text made of whole CRLF-ended rows; aborts on
// anything else.
std::vector<std::vector<std::string>> ParseCsv(std::string_view text)
{
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::exchange(field, {}));
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.back().push_back(std::exchange(field, {}));
            rows.emplace_back();
            ++i;
        } else if (c == '"' || c == '\r' || c == '\n') {
            std::abort(); // unquoted, these would break the row
        } else {
            field += c;
        }
    }
    if (quoted || !field.empty() || !rows.back().empty())
        std::abort();
    rows.pop_back();
    return rows;
}

void CheckJson(const FileReport& report)
{
    std::string json = "[";
    AppendJsonObject(json, report);
    json += "]";
    if (!ShowsAsItIs(json))
        std::abort();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        std::abort();
    const QJsonObject o = document.array().at(0).toObject();

    const std::string path = o["path"].toString().toStdString();
    if (o.contains("pathHex")) {
        if (QByteArray::fromHex(o["pathHex"].toString().toLatin1()).toStdString() != report.path)
            std::abort();
    } else if (path != report.path) {
        std::abort();
    }
    const AviInfo& info = report.info;
    if (BytesOfCode(o["videoFourCC"]) != BufferText(info.videoFourCC, sizeof info.videoFourCC))
        std::abort();
    const QJsonArray streams = o["streams"].toArray();
    for (int i = 0; i < 3; ++i) {
        const QJsonObject s = streams.at(i).toObject();
        if (BytesOfCode(s["fccType"]) != FourCCBytes(info.streams[i].fccType)
            || BytesOfCode(s["fccHandler"]) != FourCCBytes(info.streams[i].fccHandler))
            std::abort();
    }
    if (o["result"].toInt(1) != report.result)
        std::abort();
}

void CheckCsv(const FileReport& report)
{
    std::string csv;
    AppendCsvHeader(csv);
    AppendCsvRow(csv, report);
    const auto rows = ParseCsv(csv);
    if (rows.size() != 2 || rows[0].size() != rows[1].size())
        std::abort();
    const auto column = [&](std::string_view name) -> const std::string& {
        const auto at = std::find(rows[0].begin(), rows[0].end(), name);
        if (at == rows[0].end())
            std::abort();
        return rows[1][static_cast<std::size_t>(at - rows[0].begin())];
    };
    if (column("path") != report.path || column("reason") != report.reason
        || column("system_reason") != report.systemReason
        || column("video_code") != BufferText(report.info.videoFourCC, sizeof report.info.videoFourCC))
        std::abort();
}

void CheckTable(const FileReport& report, bool verbose)
{
    const TableLayout layout{.pathWidth = report.path.size(), .verbose = verbose};
    std::string table;
    AppendTableHeader(table, layout);
    AppendTableRow(table, report, layout);
    if (!ShowsAsItIs(table) || table.find('\r') != std::string::npos)
        std::abort();
    const auto lines = std::count(table.begin(), table.end(), '\n');
    if (lines < 2 || lines > (verbose ? 4 : 2) || table.back() != '\n')
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Setup& s = setup();
    s.dir = MakeScratchDirectory();

    // Installed: two video codecs and two audio tags; some of the texts the
    // backend gives hold control characters, as a hostile driver's might.
    s.fake.compressors = {{mmioFOURCC('X', 'V', 'I', 'D'), "xvid\x1b[31m.dll"},
                          {mmioFOURCC('d', 'i', 'b', ' '), "msrle32.dll"}};
    s.fake.icInfoMatchesCaseBlind = true;
    s.fake.drivers = {{"MP3\xC2\x9B", 0x01000000, {{0x0055, "MPEG Layer-3"}, {0x0001, "PCM\x07"}}}};
    s.fake.formatTexts = {{0x0055, "44.100 kHz, Stereo\x9b" "2J"}, {0x0001, "8.000 kHz, Mono"}};
    SetCodecBackend(&s.fake);
    SetMessageBoxHandler([](const MessageBoxRequest&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Setup& s = setup();
    const bool verbose = data[0] & 1;
    const std::size_t nameLength = std::min<std::size_t>((data[0] >> 1) & 0x3F, size - 1);
    std::string name = "f";
    for (std::size_t i = 1; i <= nameLength; ++i)
        name += data[i] == '/' || data[i] == 0 ? '_' : static_cast<char>(data[i]);
    const std::span<const std::uint8_t> contents(data + 1 + nameLength, size - 1 - nameLength);

    FileReport report;
    report.path = s.dir + "/" + name;
    WriteScratchFile(report.path, contents);

    s.fake.calls.clear();
    lastErrorText[0] = '\0';
    currentInfo = &report.info;
    report.result = AnalyseAviFile(report.path.c_str());
    currentInfo = nullptr;
    if (report.result != 0)
        report.reason = std::string(BufferText(lastErrorText, sizeof lastErrorText));
    if (lastOpenError != fileReadOk)
        report.systemReason = FileReadErrorText(lastOpenError);
    std::remove(report.path.c_str());

    CheckJson(report);
    CheckCsv(report);
    CheckTable(report, verbose);
    return 0;
}
