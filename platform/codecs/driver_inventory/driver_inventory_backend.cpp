/*
 * Answers codec manager queries from the DriverInventory given at construction, without calling an
 * installed driver. The inventory is not changed afterwards, so the pointers the lookups return
 * into its vectors stay good. Audio callers get an identifier from acmDriverEnum, exchange it for
 * a handle in acmDriverOpen and pass that to the tag and format queries, which also take a null
 * handle to mean whichever driver matches first. The results are the managers' own codes, and
 * texts are cut to the caller's fixed buffers.
 */
#include "driver_inventory_backend.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Raises the ASCII letters a to z in each of the code's four bytes and leaves other bytes alone,
// whatever the locale: 0x64697678 ("xvid", first letter in the low byte) becomes 0x44495658
// ("XVID").
FOURCC CaseBlind(FOURCC code)
{
    FOURCC upper = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        FOURCC c = (code >> shift) & 0xFF;
        if (c >= 'a' && c <= 'z')
            c ^= 0x20;
        upper |= c << shift;
    }
    return upper;
}

// N is deduced from the array, so a plain pointer does not compile here. snprintf keeps at most N
// - 1 characters and always ends them with a null.
template <std::size_t N>
void CopyText(char (&buffer)[N], const std::string& text)
{
    std::snprintf(buffer, N, "%s", text.c_str());
}

// Leaves cbStruct as the caller set it. The index is written even when the caller asked by tag, so
// that the answer also gives the tag's place in its driver's list.
void FillTag(ACMFORMATTAGDETAILSA& details, const DriverInventory::FormatTag& tag, std::size_t index)
{
    details.dwFormatTagIndex = static_cast<DWORD>(index);
    details.dwFormatTag = tag.tag;
    details.cbFormatSize = tag.formatSize;
    details.fdwSupport = tag.support;
    details.cFormats = tag.standardFormats;
    CopyText(details.szFormatTag, tag.name);
}

// The format tag is not compared, since the listed record does not hold one: the caller must have
// matched it already.
bool SameFormat(const DriverInventory::Format& listed, const WAVEFORMATEX& wf)
{
    return listed.channels == wf.nChannels && listed.samplesPerSec == wf.nSamplesPerSec
        && listed.avgBytesPerSec == wf.nAvgBytesPerSec && listed.blockAlign == wf.nBlockAlign
        && listed.bitsPerSample == wf.wBitsPerSample;
}

} // namespace

// inventory_ is declared before handles_ and so is initialised first, which lets the array be
// sized from the moved-in drivers; swapping the members would break this. The bytes serve only as
// distinct addresses and their contents are never read.
DriverInventoryCodecBackend::DriverInventoryCodecBackend(DriverInventory inventory)
    : inventory_(std::move(inventory)), handles_(std::make_unique<char[]>(2 * inventory_.audioDrivers.size() + 1))
{
}

// Identifiers take the even bytes and open handles the odd ones: driver 1 has bytes 2 and 3. An
// identifier passed where a handle is expected therefore matches no driver.
HACMDRIVERID DriverInventoryCodecBackend::IdOf(std::size_t index) const
{
    return reinterpret_cast<HACMDRIVERID>(&handles_[2 * index]);
}

HACMDRIVER DriverInventoryCodecBackend::HandleOf(std::size_t index) const
{
    return reinterpret_cast<HACMDRIVER>(&handles_[2 * index + 1]);
}

// Compares addresses and never dereferences the value, so a null or foreign identifier simply
// gives nullptr.
const DriverInventory::AudioDriver* DriverInventoryCodecBackend::DriverOf(HACMDRIVERID hadid) const
{
    for (std::size_t i = 0; i < inventory_.audioDrivers.size(); ++i)
        if (IdOf(i) == hadid)
            return &inventory_.audioDrivers[i];
    return nullptr;
}

const DriverInventory::AudioDriver* DriverInventoryCodecBackend::OpenDriverOf(HACMDRIVER had) const
{
    for (std::size_t i = 0; i < inventory_.audioDrivers.size(); ++i)
        if (HandleOf(i) == had)
            return &inventory_.audioDrivers[i];
    return nullptr;
}

// Returns 0 without touching the caller's record when nothing matches.
BOOL DriverInventoryCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;
    const std::vector<DriverInventory::Compressor>& listed = inventory_.compressors;
    const DriverInventory::Compressor* found = nullptr;
    // The same argument carries an index or a code. With 5 compressors, 4 is the last index and 5
    // is already looked up as a code; four printable characters make a number of at least
    // 0x20202020, far above the inventory's cap on compressors.
    if (fccHandler < listed.size()) {
        found = &listed[fccHandler];
    } else {
        for (const DriverInventory::Compressor& c : listed) {
            if (CaseBlind(c.handler) == CaseBlind(fccHandler)) {
                found = &c;
                break;
            }
        }
    }
    if (!found)
        return 0;
    *icinfo = ICINFO{};
    icinfo->dwSize = sizeof(ICINFO);
    icinfo->fccType = found->type;
    icinfo->fccHandler = found->handler;
    icinfo->dwFlags = found->flags;
    icinfo->dwVersion = found->version;
    icinfo->dwVersionICM = found->versionIcm;
    // std::size gives the room in wide characters, not in bytes.
    AnsiToWide(found->name, icinfo->szName, std::size(icinfo->szName));
    AnsiToWide(found->description, icinfo->szDescription, std::size(icinfo->szDescription));
    AnsiToWide(found->driver, icinfo->szDriver, std::size(icinfo->szDriver));
    return 1;
}

MMRESULT DriverInventoryCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details,
                                                           DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    if (fdwDetails != ACM_FORMATTAGDETAILSF_INDEX && fdwDetails != ACM_FORMATTAGDETAILSF_FORMATTAG)
        return MMSYSERR_INVALFLAG;
    const DriverInventory::AudioDriver* opened = nullptr;
    // A null handle is allowed and leaves opened null; only a handle that belongs to no driver is
    // refused.
    if (had && !(opened = OpenDriverOf(had)))
        return MMSYSERR_INVALHANDLE;
    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX) {
        // An index is a place in one driver's list, so it means nothing without a driver.
        if (!opened)
            return MMSYSERR_INVALHANDLE;
        const DWORD index = details->dwFormatTagIndex;
        if (index >= opened->tags.size())
            return ACMERR_NOTPOSSIBLE;
        FillTag(*details, opened->tags[index], index);
        return MMSYSERR_NOERROR;
    }
    for (const DriverInventory::AudioDriver& driver : inventory_.audioDrivers) {
        // opened points into this same vector, so comparing addresses picks out the one driver
        // asked for.
        if (opened && opened != &driver)
            continue;
        for (std::size_t i = 0; i < driver.tags.size(); ++i) {
            if (driver.tags[i].tag == details->dwFormatTag) {
                FillTag(*details, driver.tags[i], i);
                return MMSYSERR_NOERROR;
            }
        }
    }
    return ACMERR_NOTPOSSIBLE;
}

MMRESULT DriverInventoryCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (fdwDetails != ACM_FORMATDETAILSF_FORMAT)
        return MMSYSERR_INVALFLAG;
    // The fields before cbSize are all that is compared, so a caller's 16-byte format without that
    // field is accepted.
    constexpr std::size_t withoutSize = offsetof(WAVEFORMATEX, cbSize);
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx || details->cbwfx < withoutSize)
        return MMSYSERR_INVALPARAM;
    const DriverInventory::AudioDriver* opened = nullptr;
    if (had && !(opened = OpenDriverOf(had)))
        return MMSYSERR_INVALHANDLE;
    // Read no more than the caller says the format holds.
    WAVEFORMATEX wf{};
    std::memcpy(&wf, details->pwfx, withoutSize);
    // The caller states the tag twice, in the details and in the format itself, and the two must
    // agree.
    if (wf.wFormatTag != details->dwFormatTag)
        return MMSYSERR_INVALPARAM;
    for (const DriverInventory::AudioDriver& driver : inventory_.audioDrivers) {
        if (opened && opened != &driver)
            continue;
        for (const DriverInventory::FormatTag& tag : driver.tags) {
            if (tag.tag != wf.wFormatTag)
                continue;
            // Every field must be equal: a format listed at 16000 bytes per second does not answer
            // for one at 16001. On a match only the support flags and the text are written.
            for (const DriverInventory::Format& format : tag.formats) {
                if (SameFormat(format, wf)) {
                    details->fdwSupport = format.support;
                    CopyText(details->szFormat, format.text);
                    return MMSYSERR_NOERROR;
                }
            }
        }
    }
    return ACMERR_NOTPOSSIBLE;
}

MMRESULT DriverInventoryCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    // A callback that returns zero ends the enumeration early, which still counts as success.
    for (std::size_t i = 0; i < inventory_.audioDrivers.size(); ++i)
        if (!fnCallback(IdOf(i), dwInstance, inventory_.audioDrivers[i].enumSupport))
            break;
    return MMSYSERR_NOERROR;
}

MMRESULT DriverInventoryCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details,
                                                        DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA) || fdwDetails != 0)
        return MMSYSERR_INVALPARAM;
    const DriverInventory::AudioDriver* driver = DriverOf(hadid);
    if (!driver)
        return MMSYSERR_INVALHANDLE;
    // Saved first because clearing the record would wipe the size the caller put there.
    const DWORD cbStruct = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = cbStruct;
    details->fccType = driver->type;
    details->fccComp = driver->component;
    details->wMid = driver->manufacturer;
    details->wPid = driver->product;
    details->vdwACM = driver->acmVersion;
    details->vdwDriver = driver->driverVersion;
    details->fdwSupport = driver->support;
    // This is the count recorded for the driver, not the size of its tags list, which the
    // inventory's caps may have shortened.
    details->cFormatTags = driver->formatTagCount;
    details->cFilterTags = driver->filterTagCount;
    CopyText(details->szShortName, driver->shortName);
    CopyText(details->szLongName, driver->longName);
    CopyText(details->szCopyright, driver->copyright);
    CopyText(details->szLicensing, driver->licensing);
    CopyText(details->szFeatures, driver->features);
    return MMSYSERR_NOERROR;
}

// Opening allocates nothing and keeps no count: each open of the same driver gives the same
// handle. An unknown identifier sets the caller's handle to null.
MMRESULT DriverInventoryCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD)
{
    if (!phad)
        return MMSYSERR_INVALPARAM;
    for (std::size_t i = 0; i < inventory_.audioDrivers.size(); ++i) {
        if (IdOf(i) == hadid) {
            *phad = HandleOf(i);
            return MMSYSERR_NOERROR;
        }
    }
    *phad = nullptr;
    return MMSYSERR_INVALHANDLE;
}

// Only checks that the handle belongs to a driver; there is no state to release.
MMRESULT DriverInventoryCodecBackend::acmDriverClose(HACMDRIVER had, DWORD)
{
    return OpenDriverOf(had) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

std::string DriverInventoryCodecBackend::SystemDirectory() const
{
    return inventory_.systemDirectory;
}

// Names are compared exactly, case included, and a file the inventory does not list counts as not
// found.
bool DriverInventoryCodecBackend::DriverFileFound(std::string_view driverFile) const
{
    if (driverFile.empty())
        return true; // a compressor installed as a function in a program
    for (const DriverInventory::DriverFile& file : inventory_.files)
        if (file.name == driverFile)
            return file.found;
    return false;
}

std::optional<DriverVersionStrings> DriverInventoryCodecBackend::DriverVersion(std::string_view path) const
{
    const std::string& directory = inventory_.systemDirectory;
    // Requires the directory, a separator and at least one more character. The length test comes
    // first so that reading the separator stays within the path. With "C:\Windows\System32", a
    // path starting "C:\Windows\System32x\" fails on the separator.
    if (path.size() <= directory.size() + 1 || !path.starts_with(directory)
        || (path[directory.size()] != '\\' && path[directory.size()] != '/'))
        return std::nullopt;
    std::string_view name = path.substr(directory.size() + 1);
    // Drops anything from the first null on, as when the path was made from a fixed-size buffer;
    // with no null, find gives npos and the whole name is kept.
    name = name.substr(0, name.find('\0'));
    for (const DriverInventory::DriverFile& file : inventory_.files) {
        if (file.name != name)
            continue;
        DriverVersionStrings strings;
        std::vector<std::pair<std::string, std::string>> values;
        if (file.description)
            values.emplace_back("FileDescription", *file.description);
        if (file.version)
            values.emplace_back("FileVersion", *file.version);
        if (file.company)
            values.emplace_back("CompanyName", *file.company);
        if (!values.empty()) {
            // The table's key is the translation pair written as eight hex digits, 0409 then 04B0.
            // The two must stay in step for a reader that builds the key from the translation to
            // find the table.
            strings.tables = {{"040904B0", std::move(values)}};
            strings.translations = {{0x0409, 0x04B0}}; // U.S. English, Unicode
        }
        // A listed file with none of the three values still gives a result, one without strings;
        // nullopt is for paths outside the directory and for unlisted files.
        return strings;
    }
    return std::nullopt;
}
