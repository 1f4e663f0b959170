/*
 * Answers the questions of Windows' codec managers from a plain list of decoders. The constructor
 * flattens the list once, into one video row for each code and one audio driver for each decoder
 * with tags, and later calls only read these. Audio identifiers and handles are addresses into one
 * small buffer, so opening and closing allocate nothing. Where no decoder of the list takes a
 * code, a tag or a DLL's name, the question goes to the wrapped backend, if there is one; rows by
 * index and the driver enumeration hold the list's own decoders alone.
 */
#include "decoder_list_backend.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* noDll = "no DLL registered";

// A code of four printable characters; anything else asked of ICInfo is an index.
bool IsCode(FOURCC code)
{
    // A row index fails at its high bytes: 5 has the bytes 5, 0, 0, 0, all below 0x20. The
    // smallest value that passes is 0x20202020, so ordinary row numbers are not taken for codes.
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Cuts to N - 1 bytes and always writes the closing zero; N comes from the array itself, so a
// plain pointer does not compile here.
template <std::size_t N>
void CopyText(char (&buffer)[N], const std::string& text)
{
    std::snprintf(buffer, N, "%s", text.c_str());
}

// The name as far as its field holds it (each 16-bit unit a field's place).
std::string FitUnits(const std::string& text, std::size_t units)
{
    WCHAR wide[128] = {};
    AnsiToWide(text, wide, std::min(units, std::size(wide)));
    return WideToAnsi(wide, std::size(wide));
}

std::string BaseName(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace

std::string DecoderDriverText(const DecoderList::Decoder& decoder)
{
    return decoder.file.empty() ? noDll : decoder.file;
}

DecoderListCodecBackend::DecoderListCodecBackend(DecoderList list, CodecBackend* wrapped)
    : list_(std::move(list)), wrapped_(wrapped)
{
    // Rows keep positions in list_, which does not change after this. A decoder taking two codes
    // gives two rows, and one with both codes and tags has video rows and is an audio driver as
    // well.
    for (std::size_t i = 0; i < list_.decoders.size(); ++i) {
        for (const FOURCC code : list_.decoders[i].videoCodes)
            videoRows_.push_back({i, code});
        if (!list_.decoders[i].audioTags.empty())
            audioDecoders_.push_back(i);
    }
    // Decoder i has byte 2i as its identifier and byte 2i + 1 as its open handle: three decoders
    // use bytes 0 to 5. The contents are never read; the addresses only have to differ.
    handles_ = std::make_unique<char[]>(2 * audioDecoders_.size() + 1);
}

const DecoderList::Decoder* DecoderListCodecBackend::DecoderTakingCode(FOURCC code) const
{
    for (const auto& [from, to] : list_.videoMappings) {
        if (from == code) {
            code = to;
            // One mapping is applied, not a chain: with A to B and B to C listed, A is looked up
            // as B.
            break;
        }
    }
    for (const DecoderList::Decoder& decoder : list_.decoders)
        if (std::ranges::find(decoder.videoCodes, code) != decoder.videoCodes.end())
            return &decoder;
    return nullptr;
}

bool DecoderListCodecBackend::FillCompressor(const DecoderList::Decoder& decoder, FOURCC code, ICINFO& icinfo) const
{
    icinfo = ICINFO{};
    icinfo.dwSize = sizeof icinfo;
    icinfo.fccType = ICTYPE_VIDEO;
    // The code asked for, not the one it was mapped to, so the caller gets its own code back.
    icinfo.fccHandler = code;
    AnsiToWide(FitUnits(decoder.name, std::size(icinfo.szName)), icinfo.szName, std::size(icinfo.szName));
    AnsiToWide(decoder.name, icinfo.szDescription, std::size(icinfo.szDescription));
    AnsiToWide(DecoderDriverText(decoder), icinfo.szDriver, std::size(icinfo.szDriver));
    return true;
}

BOOL DecoderListCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;
    if (!IsCode(fccHandler)) {
        if (fccHandler >= videoRows_.size())
            return 0;
        const Row& row = videoRows_[fccHandler];
        return FillCompressor(list_.decoders[row.decoder], row.code, *icinfo) ? 1 : 0;
    }
    if (const DecoderList::Decoder* decoder = DecoderTakingCode(fccHandler))
        return FillCompressor(*decoder, fccHandler, *icinfo) ? 1 : 0;
    if (!wrapped_)
        return 0;
    // The wrapped backend fills a copy, so the caller's record stays as it was when the code is
    // unknown there or its driver file is not found.
    ICINFO record = *icinfo;
    if (!wrapped_->ICInfo(fccType, fccHandler, &record)
        || !wrapped_->DriverFileFound(WideToAnsi(record.szDriver, std::size(record.szDriver))))
        return 0;
    *icinfo = record;
    return 1;
}

MMRESULT DecoderListCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details,
                                                       DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    // A decoder names itself, not the format: on its own rows it gives its
    // name; asked for the tag alone, no name, which the analysis's table gives.
    auto fill = [&](const DecoderList::Decoder& decoder, WORD tag, std::size_t index) {
        // The position in this decoder's own tags, also when the question was by tag, so it can be
        // used in a later question by index on the same driver.
        details->dwFormatTagIndex = static_cast<DWORD>(index);
        details->dwFormatTag = tag;
        details->cbFormatSize = sizeof(WAVEFORMATEX);
        details->fdwSupport = 0;
        details->cFormats = 0;
        CopyText(details->szFormatTag, had ? decoder.name : std::string());
        return MMSYSERR_NOERROR;
    };
    if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        // Checked before narrowing: 0x10055 cut to 16 bits would be taken for tag 0x55.
        if (details->dwFormatTag > 0xFFFF)
            return ACMERR_NOTPOSSIBLE;
        const auto tag = static_cast<WORD>(details->dwFormatTag);
        const DecoderList::Decoder* only = had ? OpenDecoderOf(had) : nullptr;
        if (had && !only)
            return MMSYSERR_INVALHANDLE;
        for (const DecoderList::Decoder& decoder : list_.decoders) {
            if (only && &decoder != only)
                continue;
            const auto found = std::ranges::find(decoder.audioTags, tag);
            if (found != decoder.audioTags.end())
                return fill(decoder, tag, static_cast<std::size_t>(found - decoder.audioTags.begin()));
        }
        // Only a question without a driver is passed on; a handle here is an address in handles_,
        // which means nothing to the wrapped backend.
        if (!had && wrapped_)
            return wrapped_->acmFormatTagDetailsA(nullptr, details, fdwDetails);
        return ACMERR_NOTPOSSIBLE;
    }
    if (fdwDetails != ACM_FORMATTAGDETAILSF_INDEX)
        return MMSYSERR_INVALFLAG;
    const DecoderList::Decoder* decoder = OpenDecoderOf(had);
    if (!decoder)
        return MMSYSERR_INVALHANDLE;
    if (details->dwFormatTagIndex >= decoder->audioTags.size())
        return ACMERR_NOTPOSSIBLE;
    return fill(*decoder, decoder->audioTags[details->dwFormatTagIndex], details->dwFormatTagIndex);
}

MMRESULT DecoderListCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    // The decoders describe no formats; a wrapped manager may.
    if (!had && wrapped_)
        return wrapped_->acmFormatDetailsA(had, details, fdwDetails);
    return ACMERR_NOTPOSSIBLE;
}

const DecoderList::Decoder* DecoderListCodecBackend::DecoderOf(HACMDRIVERID hadid) const
{
    // Addresses are compared and never followed, so a null or foreign identifier just finds
    // nothing.
    for (std::size_t i = 0; i < audioDecoders_.size(); ++i)
        if (reinterpret_cast<HACMDRIVERID>(&handles_[2 * i]) == hadid)
            return &list_.decoders[audioDecoders_[i]];
    return nullptr;
}

const DecoderList::Decoder* DecoderListCodecBackend::OpenDecoderOf(HACMDRIVER had) const
{
    for (std::size_t i = 0; i < audioDecoders_.size(); ++i)
        if (reinterpret_cast<HACMDRIVER>(&handles_[2 * i + 1]) == had)
            return &list_.decoders[audioDecoders_[i]];
    return nullptr;
}

MMRESULT DecoderListCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD /*fdwEnum*/)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    for (std::size_t i = 0; i < audioDecoders_.size(); ++i)
        if (!fnCallback(reinterpret_cast<HACMDRIVERID>(&handles_[2 * i]), dwInstance, 0))
            break;
    return MMSYSERR_NOERROR;
}

MMRESULT DecoderListCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details,
                                                    DWORD /*fdwDetails*/)
{
    const DecoderList::Decoder* decoder = DecoderOf(hadid);
    if (!decoder)
        return MMSYSERR_INVALHANDLE;
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA))
        return MMSYSERR_INVALPARAM;
    // The reset below clears cbStruct, so the caller's size, which may be larger than this
    // structure, is kept and put back.
    const DWORD size = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = size;
    details->fccType = mmioFOURCC('a', 'u', 'd', 'c');
    details->vdwDriver = decoder->versionNumber;
    details->cFormatTags = static_cast<DWORD>(decoder->audioTags.size());
    // The audio page's last column shows the short name: the DLL, as the video page shows it.
    CopyText(details->szShortName, DecoderDriverText(*decoder));
    CopyText(details->szLongName, decoder->name);
    return MMSYSERR_NOERROR;
}

MMRESULT DecoderListCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD /*fdwOpen*/)
{
    if (!phad)
        return MMSYSERR_INVALPARAM;
    // Nothing is created: opening a driver twice gives the same handle, and it is still recognised
    // after acmDriverClose.
    for (std::size_t i = 0; i < audioDecoders_.size(); ++i) {
        if (reinterpret_cast<HACMDRIVERID>(&handles_[2 * i]) == hadid) {
            *phad = reinterpret_cast<HACMDRIVER>(&handles_[2 * i + 1]);
            return MMSYSERR_NOERROR;
        }
    }
    return MMSYSERR_INVALHANDLE;
}

MMRESULT DecoderListCodecBackend::acmDriverClose(HACMDRIVER had, DWORD /*fdwClose*/)
{
    return OpenDecoderOf(had) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

bool DecoderListCodecBackend::OwnDriver(std::string_view driverFile) const
{
    for (const DecoderList::Decoder& decoder : list_.decoders)
        if (DecoderDriverText(decoder) == driverFile)
            return true;
    return false;
}

bool DecoderListCodecBackend::DriverFileFound(std::string_view driverFile) const
{
    // The stack lists what it would load; a DLL that is gone fails only when a file is played.
    return OwnDriver(driverFile) || (wrapped_ && wrapped_->DriverFileFound(driverFile));
}

std::optional<DriverVersionStrings> DecoderListCodecBackend::DriverVersion(std::string_view path) const
{
    const std::string name = BaseName(path);
    for (const DecoderList::Decoder& decoder : list_.decoders) {
        // The folder was dropped, so the DLL's name alone decides; decoders sharing a DLL get the
        // version strings of the first one listed.
        if (DecoderDriverText(decoder) != name)
            continue;
        DriverVersionStrings strings;
        // The key is the translation pair below written as one hexadecimal text, 0409 then 04B0,
        // so that a reader can go from the pair to its table.
        DriverVersionStrings::Table table{"040904B0", {}};
        if (decoder.version)
            table.values.emplace_back("FileVersion", *decoder.version);
        if (decoder.company)
            table.values.emplace_back("CompanyName", *decoder.company);
        strings.tables.push_back(std::move(table));
        strings.translations.emplace_back(0x0409, 0x04B0);
        return strings;
    }
    return wrapped_ ? wrapped_->DriverVersion(path) : std::nullopt;
}

std::optional<std::string> DecoderListCodecBackend::CompressorName(const ICINFO& info) const
{
    if (!IsCode(info.fccHandler))
        return std::nullopt;
    for (const Row& row : videoRows_) {
        const DecoderList::Decoder& decoder = list_.decoders[row.decoder];
        // All three must match: the wrapped backend may know the same code under another driver,
        // and its record must not get this list's name. The name returned is the full one, where
        // szName may be cut.
        if (row.code == info.fccHandler && DecoderDriverText(decoder) == WideToAnsi(info.szDriver, std::size(info.szDriver))
            && decoder.name == WideToAnsi(info.szDescription, std::size(info.szDescription)))
            return decoder.name;
    }
    return std::nullopt;
}
