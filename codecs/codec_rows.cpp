/*
 * Lists the installed video compressors and audio format tags as rows of text cells. A listing
 * goes through RowsOfEveryView, which runs the enumeration in each codec view and merges equal
 * rows, and ends with a stable sort by id. The enumerators refill records owned by their caller
 * and call back once per entry, so a row has to be built inside the callback, before the next
 * entry overwrites the record.
 */
#include "codec_rows.h"

#include "codec_backend.h"
#include "codec_tables.h"
#include "driver_version_info.h"
#include "utf8.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

// Capacities of the texts a video row is built from, each with its zero.
constexpr std::size_t driverFileRoom = 52;
constexpr std::size_t nameRoom = 52;
constexpr std::size_t versionRoom = 20;
constexpr std::size_t companyRoom = 200;

constexpr const char* driverFileMissing = "Driver file missing";

// Cuts UTF-8 text to the leading characters that fit `room` bytes with the zero.
std::string Fit(std::string text, std::size_t room)
{
    // One byte of room is kept for the zero, so a room of 52 leaves at most 51 bytes of text.
    text.resize(Utf8CutLength(text, room - 1));
    return text;
}

// A fixed-size text field of a codec record, up to its zero or its end.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // A field filled to its last byte has no zero; find then returns the field's end and nothing
    // beyond it is read.
    return std::string(field, std::find(field, field + N, '\0'));
}

void SortAsListed(std::vector<CodecRow>& rows, CaptionCompare compare)
{
    // Rows whose ids compare equal keep the order in which they were enumerated.
    std::ranges::stable_sort(rows, [compare](const CodecRow& a, const CodecRow& b) {
        return compare(a.id.c_str(), b.id.c_str()) < 0;
    });
}

// State carried through the ACM callback as its instance value. pcmListed lasts over all drivers
// of one listing, so PCM gets one row however many drivers offer it.
struct AudioListing {
    std::vector<CodecRow> rows;
    ACMDRIVERDETAILSA driver{};
    ACMFORMATTAGDETAILSA tag{};
    std::int32_t pcmListed = 0;
};

bool SameCells(const CodecRow& a, const CodecRow& b)
{
    return a.id == b.id && a.name == b.name && a.version == b.version && a.company == b.company;
}

// Asks list of each view and gathers the rows; the rows of one view alone
// when there is one.
std::vector<CodecRow> RowsOfEveryView(std::vector<CodecRow> (*list)())
{
    const std::vector<CodecViewName> views = CodecViewNames();
    std::vector<CodecRow> rows;
    // With fewer than two views the rows go back without a view mask or a programs cell.
    if (views.size() < 2) {
        rows = list();
        return rows;
    }
    std::vector<std::string> names;
    for (const CodecViewName& view : views)
        names.push_back(view.name);
    ForEachCodecView([&](std::size_t view) {
        const DWORD bit = DWORD{1} << view;
        // Only rows of earlier views can be matched, so equal rows within one view stay separate.
        // A row that already carries this view's bit is passed over, so two equal rows here pair
        // with two different earlier ones. An index is kept rather than an iterator because
        // push_back may move the rows.
        const std::size_t earlier = rows.size();
        for (CodecRow& row : list()) {
            const auto same = std::find_if(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(earlier),
                                           [&](const CodecRow& r) { return !(r.views & bit) && SameCells(r, row); });
            if (same != rows.begin() + static_cast<std::ptrdiff_t>(earlier)) {
                same->views |= bit;
            } else {
                row.views = bit;
                rows.push_back(std::move(row));
            }
        }
    });
    // The masks are complete only after the last view has been asked, so the cells are written
    // here.
    for (CodecRow& row : rows)
        row.programs = ProgramsCell(row.views, names);
    return rows;
}

std::vector<CodecRow> VideoRowsOfOneView()
{
    std::vector<CodecRow> rows;
    ICINFO info{};
    EnumerateVideoCompressors(info, [&](const std::string&) { rows.push_back(BuildVideoRow(info)); });
    return rows;
}

BOOL ListDriverRows(HACMDRIVERID hadid, DWORD_PTR instance, DWORD /*support*/)
{
    AudioListing& listing = *reinterpret_cast<AudioListing*>(instance);
    EnumerateDriverFormatTags(hadid, listing.driver, listing.tag, listing.pcmListed, [&](const std::string&) {
        listing.rows.push_back(BuildAudioRow(listing.tag, listing.driver));
    });
    // A nonzero result makes acmDriverEnum go on to the next driver, even when this one gave no
    // rows.
    return 1;
}

std::vector<CodecRow> AudioRowsOfOneView()
{
    AudioListing listing;
    // The callback runs before acmDriverEnum returns, so a pointer to the local listing stays
    // valid throughout.
    acmDriverEnum(ListDriverRows, reinterpret_cast<DWORD_PTR>(&listing), 0);
    return std::move(listing.rows);
}

} // namespace

std::string ProgramsCell(DWORD views, const std::vector<std::string>& names)
{
    const std::size_t count = std::min<std::size_t>(names.size(), 32);
    // Three names give the mask 7. Shifting a 32-bit value by 32 is undefined, so a full set of 32
    // names takes its mask directly.
    const DWORD every = count == 32 ? ~DWORD{0} : (DWORD{1} << count) - 1;
    if (count > 1 && (views & every) == every)
        return count == 2 ? "both" : "all";
    std::string cell;
    for (const std::string& name : GroupedViewNames(views, std::span(names.data(), count))) {
        if (!cell.empty())
            cell += ", ";
        cell += name;
    }
    return cell;
}

std::string VideoCodecId(FOURCC code)
{
    std::string id;
    for (int shift = 0; shift < 32; shift += 8) {
        // The code's lowest byte is its first character: 0x44495658 reads XVID. A zero byte ends
        // the id early.
        const auto c = static_cast<char>((code >> shift) & 0xFF);
        if (c == '\0')
            break;
        id += c;
    }
    return id;
}

CodecRow BuildVideoRow(const ICINFO& info)
{
    CodecRow row;
    row.id = VideoCodecId(info.fccHandler);
    // The file is read under its whole name; only the cell shows it cut to its capacity.
    const std::string driverFile = WideToAnsi(info.szDriver, std::size(info.szDriver));
    const DriverVersionInfo version = ReadDriverVersionInfo(driverFile);
    // A player stack's decoder is named by the stack; a driver by its file.
    const CodecBackend* backend = GetCodecBackend();
    // The name comes from the backend if it has one, else from the driver file's description, else
    // from the table of known codes. Without a backend the first choice is skipped.
    std::optional<std::string> ownName = backend ? backend->CompressorName(info) : std::nullopt;
    row.name = Fit(ownName ? *ownName : version.fileDescription.value_or(LookupVideoCodecName(row.id.c_str())),
                   nameRoom);
    // A compressor without its driver file is listed, but files that need it read "not supported".
    row.version = Fit(CodecDriverFileFound(driverFile) ? version.fileVersion.value_or("") : driverFileMissing,
                      versionRoom);
    // The file name is cut on its own before the whole cell is, so a long path takes at most 51
    // bytes inside the parentheses.
    row.company = Fit(version.companyName.value_or("No Version Info available") + " ("
                          + Fit(driverFile, driverFileRoom) + ")",
                      companyRoom);
    return row;
}

void EnumerateVideoCompressors(ICINFO& info, const AddCodecRow& addRow)
{
    // Indexes are tried from 0 until ICInfo returns zero. info is refilled on each turn, and
    // addRow finds the current compressor there.
    for (DWORD index = 0; ICInfo(ICTYPE_VIDEO, index, &info); ++index)
        addRow(VideoCodecId(info.fccHandler));
}

std::string FormatTagId(DWORD tag)
{
    char text[16];
    // Padded to at least four digits: 0x55 becomes 0x0055, while a larger tag keeps all its
    // digits.
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(tag));
    return text;
}

std::string DriverVersionText(DWORD version)
{
    char text[24];
    // The top byte is the major version, the next the minor, the low 16 bits the build: 0x04030012
    // becomes 4.3 .18.
    std::snprintf(text, sizeof text, "%u.%u .%u", static_cast<unsigned>(version >> 24),
                  static_cast<unsigned>((version >> 16) & 0xFF), static_cast<unsigned>(version & 0xFFFF));
    return text;
}

CodecRow BuildAudioRow(const ACMFORMATTAGDETAILSA& tag, const ACMDRIVERDETAILSA& driver)
{
    return {FormatTagId(tag.dwFormatTag), FieldText(tag.szFormatTag), DriverVersionText(driver.vdwDriver),
            FieldText(driver.szShortName)};
}

void EnumerateDriverFormatTags(HACMDRIVERID hadid, ACMDRIVERDETAILSA& driver, ACMFORMATTAGDETAILSA& tag,
                               std::int32_t& pcmListed, const AddCodecRow& addRow)
{
    // Cleared so that nothing of the previous driver remains; the ACM calls need cbStruct set to
    // the size of the record they fill.
    driver = {};
    driver.cbStruct = sizeof driver;
    acmDriverDetailsA(hadid, &driver, 0);
    HACMDRIVER had = nullptr;
    // A driver that cannot be opened adds no rows, and there is no handle to close.
    if (acmDriverOpen(&had, hadid, 0) != MMSYSERR_NOERROR)
        return;
    for (DWORD index = 0; index < driver.cFormatTags; ++index) {
        tag = {};
        tag.cbStruct = sizeof tag;
        tag.dwFormatTagIndex = index;
        // A failed query ends this driver's tags but still reaches acmDriverClose; the rows
        // already added stay.
        if (acmFormatTagDetailsA(had, &tag, ACM_FORMATTAGDETAILSF_INDEX) != MMSYSERR_NOERROR)
            break;
        // The flag belongs to the caller, so PCM is passed on for the first driver that offers it
        // and skipped for the later ones sharing that flag.
        if (tag.dwFormatTag == WAVE_FORMAT_PCM) {
            if (pcmListed)
                continue;
            pcmListed = 1;
        }
        addRow(FormatTagId(tag.dwFormatTag));
    }
    acmDriverClose(had, 0);
}

std::vector<CodecRow> VideoCodecRows()
{
    return RowsOfEveryView(VideoRowsOfOneView);
}

std::vector<CodecRow> AudioCodecRows()
{
    return RowsOfEveryView(AudioRowsOfOneView);
}

std::vector<CodecRow> ListVideoCodecs(CaptionCompare compare)
{
    std::vector<CodecRow> rows = VideoCodecRows();
    SortAsListed(rows, compare);
    return rows;
}

std::vector<CodecRow> ListAudioCodecs(CaptionCompare compare)
{
    std::vector<CodecRow> rows = AudioCodecRows();
    SortAsListed(rows, compare);
    return rows;
}
