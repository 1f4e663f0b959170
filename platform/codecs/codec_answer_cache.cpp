/*
 * Answers repeated codec questions from memory and passes the others to the wrapped backend. A
 * cached call builds a key from its inputs, asks the backend on a miss, and stores the result
 * together with the record as the backend left it; a later call with an equal key gets both back.
 * Failures are kept just like successes. ScopedCodecAnswers makes such a cache the current backend
 * and puts the previous one back when it is destroyed.
 */
#include "codec_answer_cache.h"

#include <algorithm>

namespace {

// A question's key: the bytes of every input the caller hands in, field by
// field (no padding, no pointer).
template <typename T>
void Append(std::string& key, const T& value)
{
    // For a text field T is the whole array, so bytes after the terminator count too. Texts that
    // differ only there cost a second question but cannot bring back a wrong answer.
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// The record's incoming fields are part of the question: a call may leave some of them untouched,
// and the stored record then fits only a caller who handed in the same ones.
std::string CompressorKey(DWORD fccType, DWORD fccHandler, const ICINFO& in)
{
    std::string key;
    for (const DWORD field : {fccType, fccHandler, in.dwSize, in.fccType, in.fccHandler, in.dwFlags, in.dwVersion,
                              in.dwVersionICM})
        Append(key, field);
    Append(key, in.szName);
    Append(key, in.szDescription);
    Append(key, in.szDriver);
    return key;
}

std::string FormatTagKey(DWORD flags, const ACMFORMATTAGDETAILSA& in)
{
    std::string key;
    for (const DWORD field : {flags, in.cbStruct, in.dwFormatTagIndex, in.dwFormatTag, in.cbFormatSize, in.fdwSupport,
                              in.cFormats})
        Append(key, field);
    Append(key, in.szFormatTag);
    return key;
}

// Needs a non-null pwfx, which acmFormatDetailsA checks before calling. The pointer itself stays
// out of the key, so equal formats at different addresses share one answer.
std::string FormatKey(DWORD flags, const ACMFORMATDETAILSA& in)
{
    std::string key;
    for (const DWORD field : {flags, in.cbStruct, in.dwFormatIndex, in.dwFormatTag, in.fdwSupport, in.cbwfx})
        Append(key, field);
    Append(key, in.szFormat);
    // The only part of varying length, so it goes last; with cbwfx already in the key, no
    // separator is needed.
    key.append(reinterpret_cast<const char*>(in.pwfx), in.cbwfx); // the caller vouches for cbwfx bytes
    return key;
}

} // namespace

BOOL CodecAnswerCache::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    // Without a record there is nothing to build a key from or to store.
    if (!icinfo)
        return backend_.ICInfo(fccType, fccHandler, icinfo);
    // Must be built before the backend is asked, because the call writes its answer into the same
    // record and the key would then describe the answer.
    const std::string key = CompressorKey(fccType, fccHandler, *icinfo);
    if (const auto found = compressors_.find(key); found != compressors_.end()) {
        *icinfo = found->second.record;
        return found->second.result;
    }
    const BOOL result = backend_.ICInfo(fccType, fccHandler, icinfo);
    compressors_.emplace(key, Answer<ICINFO>{result, *icinfo});
    return result;
}

MMRESULT CodecAnswerCache::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    // The handle is not part of the key, so an answer that depends on an open driver must not be
    // stored or served here.
    if (had || !details)
        return backend_.acmFormatTagDetailsA(had, details, fdwDetails);
    const std::string key = FormatTagKey(fdwDetails, *details);
    if (const auto found = formatTags_.find(key); found != formatTags_.end()) {
        *details = found->second.record;
        return static_cast<MMRESULT>(found->second.result);
    }
    const MMRESULT result = backend_.acmFormatTagDetailsA(had, details, fdwDetails);
    // Answer keeps every result as an int, for BOOL and MMRESULT alike; the hit path casts it
    // back.
    formatTags_.emplace(key, Answer<ACMFORMATTAGDETAILSA>{static_cast<int>(result), *details});
    return result;
}

MMRESULT CodecAnswerCache::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (had || !details || !details->pwfx)
        return backend_.acmFormatDetailsA(had, details, fdwDetails);
    const std::string key = FormatKey(fdwDetails, *details);
    if (const auto found = formats_.find(key); found != formats_.end()) {
        WAVEFORMATEX* format = details->pwfx; // the caller's, the same bytes as the first asker's
        *details = found->second.record;
        // The stored pwfx is the first asker's and may point to freed memory by now, so it must
        // not reach this caller.
        details->pwfx = format;
        return static_cast<MMRESULT>(found->second.result);
    }
    const MMRESULT result = backend_.acmFormatDetailsA(had, details, fdwDetails);
    formats_.emplace(key, Answer<ACMFORMATDETAILSA>{static_cast<int>(result), *details});
    return result;
}

MMRESULT CodecAnswerCache::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum)
{
    // The callback has to run for each enumeration, which a stored result could not do.
    return backend_.acmDriverEnum(fnCallback, dwInstance, fdwEnum);
}

MMRESULT CodecAnswerCache::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    return backend_.acmDriverDetailsA(hadid, details, fdwDetails);
}

MMRESULT CodecAnswerCache::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    return backend_.acmDriverOpen(phad, hadid, fdwOpen);
}

MMRESULT CodecAnswerCache::acmDriverClose(HACMDRIVER had, DWORD fdwClose)
{
    return backend_.acmDriverClose(had, fdwClose);
}

std::string CodecAnswerCache::SystemDirectory() const
{
    return backend_.SystemDirectory();
}

std::optional<DriverVersionStrings> CodecAnswerCache::DriverVersion(std::string_view path) const
{
    return backend_.DriverVersion(path);
}

bool CodecAnswerCache::DriverFileFound(std::string_view driverFile) const
{
    // The map's std::less<> lets the string_view be looked up directly; a std::string is made only
    // on a miss.
    if (const auto found = driverFiles_.find(driverFile); found != driverFiles_.end())
        return found->second;
    const bool result = backend_.DriverFileFound(driverFile);
    driverFiles_.emplace(std::string(driverFile), result);
    return result;
}

CodecViewSet CodecAnswerCache::CompressorViews(FOURCC code)
{
    if (const auto found = compressorViews_.find(code); found != compressorViews_.end())
        return found->second;
    // A set with unknown views is kept as well, so an answer given during loading stays the same
    // for the life of the cache.
    return compressorViews_[code] = backend_.CompressorViews(code);
}

CodecViewSet CodecAnswerCache::FormatTagViews(DWORD tag)
{
    if (const auto found = formatTagViews_.find(tag); found != formatTagViews_.end())
        return found->second;
    return formatTagViews_[tag] = backend_.FormatTagViews(tag);
}

void CodecAnswerCache::StartLoading()
{
    backend_.StartLoading();
}

bool CodecAnswerCache::Loading() const
{
    return backend_.Loading();
}

std::string CodecAnswerCache::LoadError() const
{
    return backend_.LoadError();
}

// With no backend set, cache_ stays null, which tells the destructor that there is nothing to
// undo.
ScopedCodecAnswers::ScopedCodecAnswers()
{
    if (CodecBackend* backend = GetCodecBackend()) {
        cache_ = std::make_unique<CodecAnswerCache>(*backend);
        previous_ = SetCodecBackend(cache_.get());
    }
}

// The body runs before cache_ is destroyed, so the global pointer lets go of the cache while it
// still exists. Nested scopes have to end in reverse order, or an outer cache already gone would
// be put back.
ScopedCodecAnswers::~ScopedCodecAnswers()
{
    if (cache_)
        SetCodecBackend(previous_);
}
