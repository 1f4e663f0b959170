/*
 * Answers codec queries from tables that a test fills in, and logs the ICInfo and acm calls with
 * their arguments. Drivers are known to callers by identifiers and handles computed from their
 * index in the table, and a count of opens per index decides whether a handle is valid. The table
 * must therefore keep its order while identifiers or handles are in use. A second type puts two
 * such backends behind one combined view and keeps references through which a test can script
 * each.
 */
#include "fake_codec_backend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr FOURCC audioCodecType = mmioFOURCC('a', 'u', 'd', 'c');

// Cuts the text to fit and always terminates it: with a buffer of 32, a text of 40 bytes keeps its
// first 31. The cut is by bytes, so it can split a UTF-8 character.
template <std::size_t N>
void CopyText(char (&buffer)[N], const std::string& text)
{
    const std::size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
}

// Lowers each of the four bytes on its own, so 'XVID' and 'XviD' both give 'xvid'; digits, spaces
// and bytes above 0x7F stay as they are.
DWORD LowerAscii(DWORD code)
{
    DWORD lowered = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        DWORD c = (code >> shift) & 0xFF;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        lowered |= c << shift;
    }
    return lowered;
}

// The base keeps the handle of index 0 from being null, and apart from the identifiers, which
// start at 0x100: passing an identifier where a handle belongs finds no driver in a table of
// ordinary size.
HACMDRIVER HandleOf(std::size_t index)
{
    return reinterpret_cast<HACMDRIVER>(static_cast<std::uintptr_t>(0x10000 + index));
}

} // namespace

HACMDRIVERID FakeCodecBackend::DriverId(std::size_t index)
{
    return reinterpret_cast<HACMDRIVERID>(static_cast<std::uintptr_t>(0x100 + index));
}

// The result points into drivers, so acmDriverOpen can subtract drivers.data() to get the index
// back. Changing the vector can invalidate it.
const FakeAcmDriver* FakeCodecBackend::DriverOf(HACMDRIVERID hadid) const
{
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        if (DriverId(i) == hadid)
            return &drivers[i];
    }
    return nullptr;
}

const FakeAcmDriver* FakeCodecBackend::OpenDriverOf(HACMDRIVER had) const
{
    // openCounts_ stays empty until the first successful open and may be shorter than drivers,
    // hence the second bound.
    for (std::size_t i = 0; i < drivers.size() && i < openCounts_.size(); ++i) {
        if (HandleOf(i) == had && openCounts_[i] > 0)
            return &drivers[i];
    }
    return nullptr;
}

int FakeCodecBackend::OpenDriverCount() const
{
    // A driver opened twice and closed once still counts as one.
    int open = 0;
    for (int count : openCounts_)
        open += count;
    return open;
}

BOOL FakeCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    // The log entry is made before any check, so refused calls are logged too, with the result
    // left at 0.
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::ICInfo, .record = icinfo});
    call.fccType = fccType;
    call.fccHandler = fccHandler;
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;

    const FakeCompressor* found = nullptr;
    // A small number is a position, anything else a code. With three compressors, 0 to 2 select by
    // position, while 3 is searched for as a code and normally fails, which ends a caller's
    // enumeration.
    if (fccHandler < compressors.size()) {
        found = &compressors[fccHandler];
    } else {
        for (const FakeCompressor& c : compressors) {
            const bool same = icInfoMatchesCaseBlind ? LowerAscii(c.fccHandler) == LowerAscii(fccHandler)
                                                     : c.fccHandler == fccHandler;
            if (same) {
                found = &c;
                break;
            }
        }
    }
    if (!found)
        return 0;

    *icinfo = ICINFO{};
    // The record was cleared just above, so fields not set here read as zero.
    icinfo->dwSize = sizeof(ICINFO);
    icinfo->fccType = ICTYPE_VIDEO;
    icinfo->fccHandler = found->fccHandler;
    AnsiToWide(found->name, icinfo->szName, std::size(icinfo->szName));
    AnsiToWide(found->description, icinfo->szDescription, std::size(icinfo->szDescription));
    AnsiToWide(found->driver, icinfo->szDriver, std::size(icinfo->szDriver));
    call.result = 1;
    return 1;
}

MMRESULT FakeCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::FormatTagDetails, .record = details});
    call.driver = had;
    call.flags = fdwDetails;
    if (details)
        call.tagDetails = *details;

    // Records the result in the newest log entry, which is this call's own because nothing here
    // calls back into the backend.
    auto answer = [&](MMRESULT result) {
        calls.back().result = result;
        return result;
    };
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return answer(MMSYSERR_INVALPARAM);
    // A null handle is accepted here and means all drivers; a handle that is not null must belong
    // to an open driver.
    const FakeAcmDriver* only = nullptr;
    if (had) {
        only = OpenDriverOf(had);
        if (!only)
            return answer(MMSYSERR_INVALHANDLE);
    }

    auto fill = [&](const FakeFormatTag& tag, DWORD index) {
        details->dwFormatTagIndex = index;
        details->dwFormatTag = tag.tag;
        details->cbFormatSize = sizeof(WAVEFORMATEX);
        details->fdwSupport = 0;
        details->cFormats = 1;
        CopyText(details->szFormatTag, tag.name);
        return answer(MMSYSERR_NOERROR);
    };

    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX) {
        if (!only)
            return answer(MMSYSERR_INVALHANDLE);
        // With failTagQueryAt at 1 and three tags, index 0 succeeds and 1 and 2 fail. Without it,
        // only an index past the last tag fails.
        const DWORD index = details->dwFormatTagIndex;
        if ((only->failTagQueryAt && index >= *only->failTagQueryAt) || index >= only->tags.size())
            return answer(ACMERR_NOTPOSSIBLE);
        return fill(only->tags[index], index);
    }
    // Without a handle, drivers are searched whether open or not. The index filled in is the tag's
    // position within its own driver, and failTagQueryAt plays no part.
    if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        for (const FakeAcmDriver& driver : drivers) {
            if (only && only != &driver)
                continue;
            for (std::size_t i = 0; i < driver.tags.size(); ++i) {
                if (driver.tags[i].tag == details->dwFormatTag)
                    return fill(driver.tags[i], static_cast<DWORD>(i));
            }
        }
        return answer(ACMERR_NOTPOSSIBLE);
    }
    return answer(MMSYSERR_INVALFLAG);
}

MMRESULT FakeCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::FormatDetails, .record = details});
    call.driver = had;
    call.flags = fdwDetails;
    // A shallow copy: the logged pwfx is the caller's pointer, which may dangle once the call is
    // over.
    if (details)
        call.formatDetails = *details;

    auto answer = [&](MMRESULT result) {
        calls.back().result = result;
        return result;
    };
    // Flags are checked before the record, so wrong flags with a null record give
    // MMSYSERR_INVALFLAG. The handle is logged but not checked.
    if (fdwDetails != ACM_FORMATDETAILSF_FORMAT)
        return answer(MMSYSERR_INVALFLAG);
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx)
        return answer(MMSYSERR_INVALPARAM);
    for (const FakeFormatText& format : formatTexts) {
        if (format.tag == details->dwFormatTag) {
            CopyText(details->szFormat, format.text);
            return answer(MMSYSERR_NOERROR);
        }
    }
    return answer(ACMERR_NOTPOSSIBLE);
}

MMRESULT FakeCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::DriverEnum});
    call.instance = dwInstance;
    call.flags = fdwEnum;
    if (!fnCallback) {
        call.result = MMSYSERR_INVALPARAM;
        return MMSYSERR_INVALPARAM;
    }
    // The callback logs further calls: no reference into calls survives it.
    for (std::size_t i = 0; i < drivers.size(); ++i) {
        // A callback that returns FALSE ends the enumeration early, and the call still reports
        // success.
        if (!fnCallback(DriverId(i), dwInstance, 0))
            break;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT FakeCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::DriverDetails, .record = details});
    call.driverId = hadid;
    call.flags = fdwDetails;
    if (details)
        call.driverDetails = *details;

    auto answer = [&](MMRESULT result) {
        calls.back().result = result;
        return result;
    };
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA) || fdwDetails != 0)
        return answer(MMSYSERR_INVALPARAM);
    const FakeAcmDriver* driver = DriverOf(hadid);
    if (!driver)
        return answer(MMSYSERR_INVALHANDLE);
    // Returns before the first write, so the caller's record keeps what it held.
    if (driver->detailsFail)
        return answer(MMSYSERR_ERROR);

    // Clearing the record would lose the size the caller set, so it is kept aside and put back.
    const DWORD cbStruct = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = cbStruct;
    details->fccType = audioCodecType;
    details->vdwACM = 0x04000000;
    details->vdwDriver = driver->version;
    // An override lets the reported count disagree with the tags that can really be queried.
    details->cFormatTags = driver->reportedTagCount ? *driver->reportedTagCount : static_cast<DWORD>(driver->tags.size());
    CopyText(details->szShortName, driver->shortName);
    CopyText(details->szLongName, driver->longName);
    return answer(MMSYSERR_NOERROR);
}

MMRESULT FakeCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::DriverOpen, .record = phad});
    call.driverId = hadid;
    call.flags = fdwOpen;

    MMRESULT result = MMSYSERR_NOERROR;
    const FakeAcmDriver* driver = DriverOf(hadid);
    // The checks run from parameters to identifier to scripted failure, and *phad is written only
    // on success.
    if (!phad || fdwOpen != 0) {
        result = MMSYSERR_INVALPARAM;
    } else if (!driver) {
        result = MMSYSERR_INVALHANDLE;
    } else if (driver->openFails) {
        result = MMSYSERR_ERROR;
    } else {
        const auto index = static_cast<std::size_t>(driver - drivers.data());
        // Grows only, with new counts at 0, so the counts of drivers already open survive when a
        // test adds more to the end of the table.
        if (openCounts_.size() < drivers.size())
            openCounts_.resize(drivers.size());
        ++openCounts_[index];
        *phad = HandleOf(index);
        call.driver = *phad;
    }
    call.result = result;
    return result;
}

// Each close undoes one open. Once the count is back at 0 the handle is no longer found, so one
// close too many gives MMSYSERR_INVALHANDLE. The flags are logged but not checked.
MMRESULT FakeCodecBackend::acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    FakeCodecCall& call = calls.emplace_back(FakeCodecCall{.op = FakeCodecOp::DriverClose});
    call.driver = had;
    call.flags = fdwClose;

    MMRESULT result = MMSYSERR_INVALHANDLE;
    if (const FakeAcmDriver* driver = OpenDriverOf(had)) {
        --openCounts_[static_cast<std::size_t>(driver - drivers.data())];
        result = MMSYSERR_NOERROR;
    }
    call.result = result;
    return result;
}

// The path must match exactly, case included: with the system directory C:\Win and the name a.acm,
// both C:\Win/a.acm and C:\Win\a.acm match. This query is not logged.
std::optional<DriverVersionStrings> FakeCodecBackend::DriverVersion(std::string_view path) const
{
    // The directory and the name joined as the platform joins them.
    for (const auto& [name, strings] : driverVersions) {
        if (path == systemDirectory + "/" + name || path == systemDirectory + "\\" + name)
            return strings;
    }
    return std::nullopt;
}

bool FakeCodecBackend::DriverFileFound(std::string_view driverFile) const
{
    return std::find(missingDriverFiles.begin(), missingDriverFiles.end(), driverFile) == missingDriverFiles.end();
}

// Delegates so that both backends have names while the references are bound to them.
FakeCodecViews::FakeCodecViews()
    : FakeCodecViews(std::make_unique<FakeCodecBackend>(), std::make_unique<FakeCodecBackend>())
{
}

// The references are bound before the body moves the pointers away. Moving a unique_ptr leaves its
// object where it is, so view64 and view32 go on naming the backends handed to views.
FakeCodecViews::FakeCodecViews(std::unique_ptr<FakeCodecBackend> first, std::unique_ptr<FakeCodecBackend> second)
    : view64(*first), view32(*second)
{
    views.AddView({"64-bit", "64-bit programs"}, std::move(first));
    views.AddView({"32-bit", "32-bit programs"}, std::move(second));
}
