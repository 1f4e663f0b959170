/*
 * Puts one codec question to several backends and merges what they say into a single answer.
 * Questions by code or format tag go through AskCompressor and AskFormatTag, which ask the views
 * in the order they were added, keep the first positive record and store a bit set of who had it.
 * CompressorViews and FormatTagViews read those stored sets, or ask once to fill them. Enumeration
 * and driver handles stay with view 0. Backend(view) is how questions reach a view, making session
 * backends on demand, and BeginSession drops the stored sets and marks those backends for
 * replacement.
 */
#include "codec_views_backend.h"

#include <iterator>
#include <utility>

namespace {

// A code of four printable characters; anything else asked of ICInfo (an
// index, a file's code of zeros) is one view's question.
bool IsCode(FOURCC code)
{
    // FOURCCs hold their first character in the lowest byte, so 0x44495658 is read as 58 56 49 44,
    // "XVID", and passes. An index such as 3 fails at its first byte, 0x03.
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// View 0 gives 1, view 1 gives 2, view 2 gives 4. The set is a 32-bit DWORD, so view must stay
// below 32.
DWORD Bit(std::size_t view)
{
    return DWORD{1} << view;
}

} // namespace

// The order of adding matters: it fixes the view's bit, and earlier views win when several have a
// codec. The backend must not be null, since an entry without a make function has no other way to
// get one.
void CodecViewsBackend::AddView(CodecViewName name, std::unique_ptr<CodecBackend> backend)
{
    views_.push_back({std::move(name), {}, std::move(backend)});
}

void CodecViewsBackend::AddSessionView(CodecViewName name, MakeView make)
{
    // The null backend marks a view not made yet; Backend makes it at the first question.
    views_.push_back({std::move(name), std::move(make), nullptr});
}

// Const because const questions such as SystemDirectory may have to make a session's backend,
// which is why views_ is mutable. An index out of range throws from at(). For a session view the
// reference holds only until the first call after the next BeginSession, which destroys the old
// backend.
CodecBackend& CodecViewsBackend::Backend(std::size_t view) const
{
    Entry& entry = views_.at(view);
    if (entry.make && (!entry.backend || entry.stale)) {
        // The new one is made before the old one goes: no two sessions'
        // backends share an address.
        std::unique_ptr<CodecBackend> fresh = entry.make();
        entry.backend = std::move(fresh);
        // Cleared only once make has succeeded: if it throws, the old backend stays in place,
        // still stale, and the next call tries again.
        entry.stale = false;
    }
    return *entry.backend;
}

// Returns the lowest view that has the compressor and copies its record to icinfo. With no such
// view it returns views_.size() and leaves icinfo as it was asked. The search goes on after a hit
// because the set needs every view's answer: if views 0 and 2 have the code, have is 1 + 4 = 5 and
// the record is view 0's.
std::size_t CodecViewsBackend::AskCompressor(DWORD fccType, FOURCC code, ICINFO* icinfo)
{
    CodecViewSet views;
    std::size_t first = views_.size();
    ICINFO firstRecord = *icinfo;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        CodecBackend& backend = Backend(i);
        // Each view fills its own copy of the question, so what one view writes can't reach the
        // next or the caller.
        ICINFO record = *icinfo;
        if (backend.ICInfo(fccType, code, &record)
            && backend.DriverFileFound(WideToAnsi(record.szDriver, std::size(record.szDriver)))) {
            views.have |= Bit(i);
            if (first == views_.size()) {
                first = i;
                firstRecord = record;
            }
        } else if (!backend.LoadError().empty()) {
            // A failed answer counts as unknown only when the view reports a load error; otherwise
            // it is a plain "not installed", with neither bit set.
            views.unknown |= Bit(i);
        }
    }
    // The map's key is the code alone, so an answer for another fccType must not be stored as the
    // video one.
    if (fccType == ICTYPE_VIDEO)
        compressors_[code] = views;
    *icinfo = firstRecord;
    return first;
}

BOOL CodecViewsBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (views_.empty())
        return 0;
    if (!icinfo || !IsCode(fccHandler))
        return Backend(0).ICInfo(fccType, fccHandler, icinfo);
    return AskCompressor(fccType, fccHandler, icinfo) < views_.size() ? 1 : 0;
}

CodecViewSet CodecViewsBackend::CompressorViews(FOURCC code)
{
    if (views_.empty())
        return {};
    // What is no code is the first view's question alone, as ICInfo asks it.
    if (!IsCode(code)) {
        // If view 0 is itself made of views, its set may have several bits. Here it counts as one
        // view, so only bit 0 is kept.
        const CodecViewSet first = Backend(0).CompressorViews(code);
        return {.have = first.have & 1, .unknown = first.unknown & 1};
    }
    if (const auto found = compressors_.find(code); found != compressors_.end())
        return found->second;
    ICINFO record{};
    AskCompressor(ICTYPE_VIDEO, code, &record);
    // AskCompressor has just stored this entry, because it was asked with ICTYPE_VIDEO.
    return compressors_[code];
}

// Works like AskCompressor, but a failure also carries a result code: when no view knows the tag,
// view 0's code and record are what the caller gets. If view 0 fails and view 1 succeeds, view 1's
// record and MMSYSERR_NOERROR replace them.
std::size_t CodecViewsBackend::AskFormatTag(ACMFORMATTAGDETAILSA* details, DWORD fdwDetails, MMRESULT& result)
{
    CodecViewSet views;
    std::size_t first = views_.size();
    ACMFORMATTAGDETAILSA firstRecord = *details;
    result = MMSYSERR_ERROR;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        CodecBackend& backend = Backend(i);
        ACMFORMATTAGDETAILSA record = *details;
        const MMRESULT answer = backend.acmFormatTagDetailsA(nullptr, &record, fdwDetails);
        if (answer == MMSYSERR_NOERROR) {
            views.have |= Bit(i);
            if (first == views_.size()) {
                first = i;
                firstRecord = record;
                result = answer;
            }
        } else {
            if (!backend.LoadError().empty())
                views.unknown |= Bit(i);
            if (i == 0) {
                firstRecord = record;
                result = answer;
            }
        }
    }
    // Stored under the tag that was asked, so this must come before details is overwritten with
    // the answer.
    formatTags_[details->dwFormatTag] = views;
    *details = firstRecord;
    return first;
}

MMRESULT CodecViewsBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    if (views_.empty())
        return MMSYSERR_ERROR;
    // A driver handle was opened through view 0 (acmDriverOpen), so only that view can be given
    // it. Queries other than by tag go there too.
    if (had || !details || fdwDetails != ACM_FORMATTAGDETAILSF_FORMATTAG)
        return Backend(0).acmFormatTagDetailsA(had, details, fdwDetails);
    MMRESULT result = MMSYSERR_ERROR;
    AskFormatTag(details, fdwDetails, result);
    return result;
}

CodecViewSet CodecViewsBackend::FormatTagViews(DWORD tag)
{
    if (views_.empty())
        return {};
    if (const auto found = formatTags_.find(tag); found != formatTags_.end())
        return found->second;
    ACMFORMATTAGDETAILSA details{};
    // The ACM functions expect the caller to give the structure's size.
    details.cbStruct = sizeof details;
    details.dwFormatTag = tag;
    MMRESULT result = MMSYSERR_ERROR;
    AskFormatTag(&details, ACM_FORMATTAGDETAILSF_FORMATTAG, result);
    return formatTags_[tag];
}

MMRESULT CodecViewsBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (views_.empty())
        return MMSYSERR_ERROR;
    if (had || !details)
        return Backend(0).acmFormatDetailsA(had, details, fdwDetails);
    // The description of the first view that can describe the format.
    const ACMFORMATDETAILSA asked = *details;
    MMRESULT first = MMSYSERR_ERROR;
    ACMFORMATDETAILSA firstRecord = asked;
    for (std::size_t i = 0; i < views_.size(); ++i) {
        ACMFORMATDETAILSA record = asked;
        const MMRESULT result = Backend(i).acmFormatDetailsA(nullptr, &record, fdwDetails);
        if (result == MMSYSERR_NOERROR) {
            *details = record;
            return result;
        }
        // Kept in case no view succeeds: the caller then sees view 0's error and record.
        if (i == 0) {
            first = result;
            firstRecord = record;
        }
    }
    *details = firstRecord;
    return first;
}

// The driver ids it hands out are view 0's, so details, open and close go to that same view.
MMRESULT CodecViewsBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    return views_.empty() ? MMSYSERR_ERROR : Backend(0).acmDriverEnum(fnCallback, dwInstance, fdwEnum);
}

MMRESULT CodecViewsBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    return views_.empty() ? MMSYSERR_ERROR : Backend(0).acmDriverDetailsA(hadid, details, fdwDetails);
}

MMRESULT CodecViewsBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    return views_.empty() ? MMSYSERR_ERROR : Backend(0).acmDriverOpen(phad, hadid, fdwOpen);
}

MMRESULT CodecViewsBackend::acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    return views_.empty() ? MMSYSERR_ERROR : Backend(0).acmDriverClose(had, fdwClose);
}

std::string CodecViewsBackend::SystemDirectory() const
{
    return views_.empty() ? std::string() : Backend(0).SystemDirectory();
}

bool CodecViewsBackend::DriverFileFound(std::string_view driverFile) const
{
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (Backend(i).DriverFileFound(driverFile))
            return true;
    return false;
}

std::optional<DriverVersionStrings> CodecViewsBackend::DriverVersion(std::string_view path) const
{
    for (std::size_t i = 0; i < views_.size(); ++i)
        if (std::optional<DriverVersionStrings> strings = Backend(i).DriverVersion(path))
            return strings;
    return std::nullopt;
}

void CodecViewsBackend::StartLoading()
{
    // Views with a make function are skipped: their backend may still be null, and making one here
    // would start it before any question.
    for (Entry& entry : views_)
        if (!entry.make)
            entry.backend->StartLoading();
}

bool CodecViewsBackend::LibrariesToLoad() const
{
    for (const Entry& entry : views_)
        if (!entry.make && entry.backend->LibrariesToLoad())
            return true;
    return false;
}

bool CodecViewsBackend::Loading() const
{
    // Looks at the entry directly, as Backend would make a missing one. A stale backend is ignored
    // because the next question replaces it.
    for (const Entry& entry : views_)
        if (entry.backend && !entry.stale && entry.backend->Loading())
            return true;
    return false;
}

std::string CodecViewsBackend::LoadError() const
{
    return views_.empty() ? std::string() : Backend(0).LoadError();
}

void CodecViewsBackend::BeginSession()
{
    // Only marks them: the old backend lives on until Backend makes its successor. The stored sets
    // are cleared for lasting views too, so those are asked again.
    for (Entry& entry : views_)
        if (entry.make)
            entry.stale = true;
    compressors_.clear();
    formatTags_.clear();
}
