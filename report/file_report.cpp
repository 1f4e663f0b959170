/*
 * Turns a finished FileReport into text in three forms, a padded table row, a CSV row or a JSON
 * object, each appended to a string the caller owns. The table and CSV code writes straight to
 * that string, while JSON passes through the buffer of a JsonSink, on which nested JsonObject
 * scopes place braces, commas and keys. The string lags behind that buffer, so text added to it
 * directly has to go through Out(), which flushes first. All three forms share one rule for
 * support flags: zero means "not installed" only when every codec view could be asked.
 */
#include "file_report.h"

#include "details_text.h"
#include "report_text.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

namespace {

// The record's texts are zero-terminated within their buffers.
template <std::size_t N>
std::string_view BufferText(const char (&buffer)[N])
{
    // The length stops at N, so a buffer filled to its last byte with no terminator gives N
    // characters and is not read past its end.
    return {buffer, strnlen(buffer, N)};
}

// For integers only: the longest 64-bit value, -9223372036854775808, takes 20 characters, so 24
// bytes always hold the digits and the result of to_chars needs no error check. No terminator is
// written; the end pointer gives the length.
template <typename Number>
void AppendNumber(std::string& out, Number value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<std::size_t>(end - digits));
}

// Pads to four hex digits, so 85 gives 0x0055. A negative tag becomes eight digits, as -1 gives
// 0xFFFFFFFF, which still fits the 16 bytes with its terminator.
std::string TagText(LONG tag)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}

// Pads by the width on screen, not by the byte count, since the two differ for text outside ASCII.
// A text wider than the column is kept whole and gets no blanks; the test also keeps the unsigned
// subtraction from wrapping.
void AppendPadded(std::string& out, std::string_view text, std::size_t width)
{
    out.append(text);
    const std::size_t used = DisplayWidth(text);
    if (used < width)
        out.append(width - used, ' ');
}

// Widths of the fixed table columns: a code or tag, a blank and a name of at
// most 29 characters.
constexpr std::size_t videoColumnWidth = 4 + 1 + 29;
// The first 6 is a tag as TagText writes it, "0x" and four digits.
constexpr std::size_t audioColumnWidth = 6 + 1 + 29;
// Fits "video only" and "audio only", the longest results of InstalledText at 10 characters.
constexpr std::size_t installedColumnWidth = 10;
// A longer path is written whole and pushes the rest of its row to the right:
// padding every row to the longest path would let one long name multiply the
// size of the whole table.
constexpr std::size_t maxPathColumnWidth = 60;
constexpr std::string_view columnGap = "  ";

std::string VideoCell(const AviInfo& info)
{
    // An empty code means there is no video to name. The cell is then empty, and the caller's
    // padding keeps the later columns in place.
    if (info.videoFourCC[0] == '\0')
        return {};
    return FourCCText(BufferText(info.videoFourCC)) + ' ' + TerminalSafe(BufferText(info.videoCodecName));
}

std::string AudioCell(const AviInfo& info)
{
    if (info.audioFormatTag == 0)
        return {};
    return TagText(info.audioFormatTag) + ' ' + TerminalSafe(BufferText(info.audioCodecName));
}

// The incomplete mark is independent of the result, so it can follow "ok" as well as an error:
// code 3 may read "error 3: reason (incomplete)".
std::string ResultCell(const FileReport& report)
{
    std::string text = report.result == 0 ? "ok" : "error " + std::to_string(report.result) + ": " + TerminalSafe(report.reason);
    if (report.incomplete)
        text += " (incomplete)";
    return text;
}

// Gathers a JSON object's pieces in a buffer of its own and hands them to
// the output string in large runs: a report of many files writes millions
// of small pieces, and each append to a string costs more than the piece.
class JsonSink {
public:
    explicit JsonSink(std::string& out) : out_(out) {}
    // The last pieces reach the output string only here, so the string is not complete until the
    // sink is gone.
    ~JsonSink() { Flush(); }
    // A copy would hold the same pending bytes and append them a second time.
    JsonSink(const JsonSink&) = delete;
    JsonSink& operator=(const JsonSink&) = delete;

    // Room for n bytes, to be written and then passed to Commit; null when a
    // piece that large does not fit the buffer (it is then appended to Out()).
    char* Room(std::size_t n)
    {
        // used_ never exceeds the buffer size, so the subtraction cannot wrap. With 4000 bytes
        // used, a request for 100 finds 96 left, flushes, and gets the start of the buffer.
        if (n > sizeof buffer_ - used_)
            Flush();
        // After a flush used_ is 0, so comparing with the whole buffer is enough; without one, the
        // test above has already shown that n fits.
        return n <= sizeof buffer_ ? buffer_ + used_ : nullptr;
    }
    // The end pointer must come from the latest Room call and stay within the bytes asked for;
    // nothing checks it here. Using fewer bytes than reserved is fine, which lets callers reserve
    // a worst case.
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_); }
    void Put(char c)
    {
        // One byte fits after a flush at the latest, so the pointer is never null.
        char* p = Room(1);
        *p = c;
        Commit(p + 1);
    }
    std::string& Out()
    {
        // Puts the pending pieces into the string before whatever the caller appends, which keeps
        // the output in order. The caller must finish appending before it writes to the sink
        // again.
        Flush();
        return out_;
    }

private:
    void Flush()
    {
        out_.append(buffer_, used_);
        used_ = 0;
    }

    std::string& out_;
    char buffer_[4096];
    std::size_t used_ = 0;
};

// Writes the members of one JSON object, separating them with commas.
class JsonObject {
public:
    // The object's scope is its extent in the output: the constructor opens the brace and the
    // destructor closes it. It must therefore end before its sink does, and a nested object must
    // end before the outer one writes its next member.
    explicit JsonObject(JsonSink& sink) : sink_(sink) { sink_.Put('{'); }
    ~JsonObject() { sink_.Put('}'); }
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    template <std::size_t N, typename Number>
        requires std::is_integral_v<Number>
    void number(const char (&key)[N], Number value)
    {
        // Reserves the longest key plus 24 bytes, 60 in all. This is far below the buffer size, so
        // the result is not tested for null, and p + 24 stays inside the reserved room whatever
        // the key's length.
        char* p = Key(sink_.Room(maxKeyBytes + 24), key);
        sink_.Commit(std::to_chars(p, p + 24, value).ptr);
    }
    template <std::size_t N>
    void null(const char (&key)[N])
    {
        char* p = Key(sink_.Room(maxKeyBytes + 4), key);
        const std::string_view text = "null";
        sink_.Commit(std::copy(text.begin(), text.end(), p));
    }
    template <std::size_t N>
    void boolean(const char (&key)[N], bool value)
    {
        char* p = Key(sink_.Room(maxKeyBytes + 5), key);
        const std::string_view text = value ? "true" : "false";
        sink_.Commit(std::copy(text.begin(), text.end(), p));
    }
    // Returns whether the value was valid text, as the JSON string writer reports it. The member
    // is written either way; a caller that needs the exact bytes can add them in another form, as
    // AppendJsonObject does for the path.
    template <std::size_t N>
    bool text(const char (&key)[N], std::string_view value)
    {
        bool valid = true;
        // The room is the bound for the escaped string, not its real length, so a value may take
        // the slow path below although its escaped form would have fitted.
        if (char* p = sink_.Room(maxKeyBytes + JsonStringBound(value.size()))) {
            sink_.Commit(WriteJsonString(Key(p, key), value, &valid));
            return valid;
        }
        // The parameter hides the member function of the same name, hence this->. The key is
        // committed to the sink first, and Out() then flushes it ahead of the string.
        this->key(key); // longer than the sink's buffer: straight to the output
        return AppendJsonString(sink_.Out(), value);
    }
    // A four-character code, or the part of one a text holds, written the
    // same way wherever it stands: byte for byte recoverable.
    template <std::size_t N>
    void fourcc(const char (&key)[N], FOURCC code)
    {
        // The lowest byte is the first character: 0x34363248 gives 48 32 36 34, "H264". Shifting
        // makes this independent of the machine's byte order.
        const char bytes[4] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF),
                               static_cast<char>((code >> 16) & 0xFF), static_cast<char>((code >> 24) & 0xFF)};
        fourcc(key, std::string_view(bytes, sizeof bytes));
    }
    template <std::size_t N>
    void fourcc(const char (&key)[N], std::string_view bytes)
    {
        // A code is a few bytes: it always fits the sink's buffer.
        char* p = Key(sink_.Room(maxKeyBytes + JsonStringBound(bytes.size())), key);
        sink_.Commit(WriteJsonFourCC(p, bytes));
    }
    // For a value the caller writes itself, such as an array or a nested object. Exactly one value
    // must follow before the next member, because Key adds only the comma between members.
    template <std::size_t N>
    void key(const char (&key)[N])
    {
        sink_.Commit(Key(sink_.Room(maxKeyBytes), key));
    }

private:
    static constexpr std::size_t maxKey = 32; // the longest member name, "dwSuggestedBufferSize", has 21
    static constexpr std::size_t maxKeyBytes = maxKey + 4; // with its comma, quotes and colon

    // Writes the separator and the quoted key with its colon; returns the end.
    // The key is a literal: its length is known here, and the copy is a few
    // moves.
    template <std::size_t N>
    char* Key(char* p, const char (&key)[N])
    {
        // N counts the literal's terminator, so the name has N - 1 characters. The check at
        // compile time is what makes the maxKeyBytes reservations above sufficient.
        static_assert(N - 1 <= maxKey);
        // Each object has its own flag, so a nested object starts without a comma and leaves the
        // outer object's separators alone.
        if (!first_)
            *p++ = ',';
        first_ = false;
        *p++ = '"';
        p = std::copy_n(key, N - 1, p);
        *p++ = '"';
        *p++ = ':';
        // Nothing is committed yet: the caller writes the value from this point and commits both
        // together.
        return p;
    }

    JsonSink& sink_;
    bool first_ = true;
};

void AppendJsonStream(JsonSink& out, const StreamInfo& s)
{
    JsonObject o(out);
    o.fourcc("fccType", s.fccType);
    o.fourcc("fccHandler", s.fccHandler);
    o.number("dwFlags", s.dwFlags);
    o.number("dwCaps", s.dwCaps);
    o.number("wPriority", s.wPriority);
    o.number("wLanguage", s.wLanguage);
    o.number("dwScale", s.dwScale);
    o.number("dwRate", s.dwRate);
    o.number("dwStart", s.dwStart);
    o.number("dwLength", s.dwLength);
    o.number("dwInitialFrames", s.dwInitialFrames);
    o.number("dwSuggestedBufferSize", s.dwSuggestedBufferSize);
    o.number("dwQuality", s.dwQuality);
    o.number("dwSampleSize", s.dwSampleSize);
    o.key("rcFrame");
    {
        // The block ends the inner object, and so writes its closing brace, before dwEditCount is
        // added to the outer one.
        JsonObject r(out);
        r.number("left", s.rcFrame.left);
        r.number("top", s.rcFrame.top);
        r.number("right", s.rcFrame.right);
        r.number("bottom", s.rcFrame.bottom);
    }
    o.number("dwEditCount", s.dwEditCount);
    o.number("dwFormatChangeCount", s.dwFormatChangeCount);
    o.text("szName", BufferText(s.szName));
}

void AppendJsonWaveFormat(JsonSink& out, const WAVEFORMATEX& w)
{
    JsonObject o(out);
    o.number("wFormatTag", w.wFormatTag);
    o.number("nChannels", w.nChannels);
    o.number("nSamplesPerSec", w.nSamplesPerSec);
    o.number("nAvgBytesPerSec", w.nAvgBytesPerSec);
    o.number("nBlockAlign", w.nBlockAlign);
    o.number("wBitsPerSample", w.wBitsPerSample);
    o.number("cbSize", w.cbSize);
}

// Writes all N elements, filled or not, so the array has the same length in every object. The
// callback must write one whole value and no comma.
template <typename Item, std::size_t N, typename AppendItem>
void AppendJsonArray(JsonSink& out, const Item (&items)[N], AppendItem appendItem)
{
    out.Put('[');
    for (std::size_t i = 0; i < N; ++i) {
        if (i)
            out.Put(',');
        appendItem(out, items[i]);
    }
    out.Put(']');
}

// A null pointer counts as a single view. This is also the guard for the view lists below, which
// dereference report.views without a test.
bool SeveralViews(const FileReport& report)
{
    return report.views && report.views->Several();
}

// Whether a codec's support flag says something: some view has it, or
// every view could be asked.
bool Known(const FileReport& report, LONG supported)
{
    // With a flag of 0 and viewsUnknown of 2, the second view might have the codec, so the answer
    // is open; a nonzero flag settles it whatever the other views would say.
    return supported != 0 || report.viewsUnknown == 0;
}

// The names of the views in the set, in view order.
template <typename Each>
void ForEachViewName(const FileReport& report, DWORD views, Each each)
{
    const std::vector<std::string>& names = report.views->names;
    // Bit i stands for names[i]: a set of 3 selects the first two names. The limit of 32 is the
    // width of a DWORD, beyond which the shift would be undefined.
    for (std::size_t i = 0; i < names.size() && i < 32; ++i)
        if (views & (DWORD{1} << i))
            each(names[i]);
}

std::string ViewsField(const FileReport& report, DWORD views)
{
    std::string text;
    ForEachViewName(report, views, [&](const std::string& name) {
        if (!text.empty())
            text += ' ';
        text += name;
    });
    return text;
}

// An empty set gives an empty array. Each name is appended through Out(), which first flushes the
// bracket or comma that precedes it.
void AppendJsonViews(JsonSink& sink, const FileReport& report, DWORD views)
{
    sink.Put('[');
    bool first = true;
    ForEachViewName(report, views, [&](const std::string& name) {
        if (!first)
            sink.Put(',');
        first = false;
        AppendJsonString(sink.Out(), name);
    });
    sink.Put(']');
}

void AppendJsonNames(JsonSink& sink, const std::vector<std::string>& names)
{
    sink.Put('[');
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            sink.Put(',');
        AppendJsonString(sink.Out(), names[i]);
    }
    sink.Put(']');
}

// One filled list is enough to bring out both JSON members, so the other then appears as an empty
// array.
bool NamesPackages(const FileReport& report)
{
    return !report.videoPackages.empty() || !report.audioPackages.empty();
}

// The span only refers to the vector in ReportViews and must not outlive it. Without views it is
// empty.
std::span<const std::string> ProgramsOf(const FileReport& report)
{
    return report.views ? std::span<const std::string>(report.views->programs) : std::span<const std::string>();
}

} // namespace

const char* InstalledText(const FileReport& report)
{
    const AviInfo& info = report.info;
    // One open answer makes the whole text "unknown", even when the other codec is known to be
    // installed.
    if (!Known(report, info.videoSupported) || !Known(report, info.audioSupported))
        return "unknown";
    if (info.videoSupported != 0)
        return info.audioSupported != 0 ? "both" : "video only";
    return info.audioSupported != 0 ? "audio only" : "neither";
}

void AppendTableHeader(std::string& out, const TableLayout& layout)
{
    // The widths here must stay the same as in AppendTableRow, or the headings no longer stand
    // over their columns.
    AppendPadded(out, "Path", std::min(layout.pathWidth, maxPathColumnWidth));
    out += columnGap;
    AppendPadded(out, "Video", videoColumnWidth);
    out += columnGap;
    AppendPadded(out, "Audio", audioColumnWidth);
    out += columnGap;
    AppendPadded(out, "Installed", installedColumnWidth);
    out += columnGap;
    out += "Result\n";
}

void AppendTableRow(std::string& out, const FileReport& report, const TableLayout& layout)
{
    const AviInfo& info = report.info;
    AppendPadded(out, TerminalSafe(report.path), std::min(layout.pathWidth, maxPathColumnWidth));
    out += columnGap;
    AppendPadded(out, VideoCell(info), videoColumnWidth);
    out += columnGap;
    AppendPadded(out, AudioCell(info), audioColumnWidth);
    out += columnGap;
    AppendPadded(out, InstalledText(report), installedColumnWidth);
    out += columnGap;
    // The last column is not padded, so a long reason can run on without shifting anything.
    out += ResultCell(report);
    out += '\n';
    if (!layout.verbose)
        return;
    // The code's bytes escaped as in the row: a byte the terminal cannot
    // show reads the same in both.
    for (const auto& line : {VideoDetailsLine(info, FourCCText(BufferText(info.videoFourCC)), ProgramsOf(report),
                                              report.videoPackages),
                             AudioDetailsLine(info, ProgramsOf(report), report.audioPackages)}) {
        // Either details line may be absent, and then not even its indent is written.
        if (line) {
            out += "    ";
            out += TerminalSafe(*line);
            out += '\n';
        }
    }
}

// The names must keep the order in which AppendCsvRow writes its fields: 25 columns, or 27 with
// several views. The views passed here must be those of the reports that follow, or header and
// rows differ in length.
void AppendCsvHeader(std::string& out, const ReportViews* views)
{
    out += "path,result,reason,system_reason,incomplete,installed,"
           "video_code,video_codec,video_supported,video_driver_file,width,height,frame_count,"
           "frames_per_second,video_seconds,"
           "audio_stream_count,audio_tag,audio_codec,audio_supported,audio_format,channels,"
           "samples_per_sec,avg_bytes_per_sec,audio_units_per_second,audio_seconds";
    if (views && views->Several())
        out += ",video_views,audio_views";
    out += "\r\n";
}

void AppendCsvRow(std::string& out, const FileReport& report)
{
    const AviInfo& info = report.info;
    // Both helpers end with a comma, so the last field of a row has to be written without them.
    const auto field = [&](std::string_view text) {
        AppendCsvField(out, text);
        out += ',';
    };
    const auto number = [&](auto value) {
        AppendNumber(out, value);
        out += ',';
    };
    field(report.path);
    number(report.result);
    field(report.reason);
    field(report.systemReason);
    number(report.incomplete ? 1 : 0);
    field(InstalledText(report));
    field(BufferText(info.videoFourCC));
    field(BufferText(info.videoCodecName));
    // An open answer leaves the field empty, which a reader can tell from 0, not installed.
    if (!Known(report, info.videoSupported))
        out += ',';
    else
        number(info.videoSupported);
    field(BufferText(info.videoDriverFile));
    number(info.width);
    number(info.height);
    number(info.frameCount);
    number(info.framesPerSecond);
    number(info.videoSeconds);
    number(info.audioStreamCount);
    // Written even without audio, as 0x0000, where the table leaves its cell blank.
    field(TagText(info.audioFormatTag));
    field(BufferText(info.audioCodecName));
    if (!Known(report, info.audioSupported))
        out += ',';
    else
        number(info.audioSupported);
    field(BufferText(info.audioFormatText));
    number(info.channels);
    number(info.samplesPerSec);
    number(info.avgBytesPerSec);
    number(info.audioUnitsPerSecond);
    // The last field when there is one view, so it takes no comma; the view fields bring their
    // own.
    AppendNumber(out, info.audioSeconds);
    if (SeveralViews(report)) {
        out += ',';
        field(ViewsField(report, info.videoViews));
        AppendCsvField(out, ViewsField(report, info.audioViews));
    }
    out += "\r\n";
}

// Appends one object without a line end or separator; those are left to the caller.
void AppendJsonObject(std::string& out, const FileReport& report)
{
    const AviInfo& info = report.info;
    // The order of these two matters: o is destroyed first and writes the closing brace into the
    // sink, which then flushes it to the string.
    JsonSink sink(out);
    JsonObject o(sink);
    // A path that is not valid text cannot be recovered from its JSON string, so its bytes follow
    // in hex as a second member.
    if (!o.text("path", report.path)) {
        o.key("pathHex");
        // Out() flushes the pathHex key, so the quotes and digits appended directly land right
        // after it. The reference is not used again once the sink takes over.
        std::string& whole = sink.Out();
        whole += '"';
        AppendHex(whole, report.path);
        whole += '"';
    }
    o.number("result", report.result);
    o.text("reason", report.reason);
    o.text("systemReason", report.systemReason);
    o.boolean("incomplete", report.incomplete);
    o.text("installed", InstalledText(report));
    o.key("streams");
    AppendJsonArray(sink, info.streams, AppendJsonStream);
    o.key("waveFormats");
    AppendJsonArray(sink, info.waveFormats, AppendJsonWaveFormat);
    o.number("audioStreamCount", info.audioStreamCount);
    o.fourcc("videoFourCC", BufferText(info.videoFourCC));
    o.text("videoCodecName", BufferText(info.videoCodecName));
    o.text("videoDriverFile", BufferText(info.videoDriverFile));
    // null keeps an open answer apart from 0, as the empty field does in CSV.
    if (!Known(report, info.videoSupported))
        o.null("videoSupported");
    else
        o.number("videoSupported", info.videoSupported);
    if (SeveralViews(report)) {
        o.key("videoViews");
        AppendJsonViews(sink, report, info.videoViews);
    }
    if (NamesPackages(report)) {
        o.key("videoPackages");
        AppendJsonNames(sink, report.videoPackages);
    }
    o.number("width", info.width);
    o.number("height", info.height);
    o.number("frameCount", info.frameCount);
    o.number("framesPerSecond", info.framesPerSecond);
    o.number("videoSeconds", info.videoSeconds);
    o.number("audioFormatTag", info.audioFormatTag);
    o.text("audioCodecName", BufferText(info.audioCodecName));
    o.text("audioFormatText", BufferText(info.audioFormatText));
    if (!Known(report, info.audioSupported))
        o.null("audioSupported");
    else
        o.number("audioSupported", info.audioSupported);
    if (SeveralViews(report)) {
        o.key("audioViews");
        AppendJsonViews(sink, report, info.audioViews);
    }
    if (NamesPackages(report)) {
        o.key("audioPackages");
        AppendJsonNames(sink, report.audioPackages);
    }
    o.number("channels", info.channels);
    o.number("samplesPerSec", info.samplesPerSec);
    o.number("avgBytesPerSec", info.avgBytesPerSec);
    o.number("audioUnitsPerSecond", info.audioUnitsPerSecond);
    o.number("audioSeconds", info.audioSeconds);
}
