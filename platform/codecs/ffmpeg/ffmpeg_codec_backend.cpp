#include "ffmpeg_codec_backend.h"

#include "codec_answers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr FOURCC audioCodecType = mmioFOURCC('a', 'u', 'd', 'c');

// libavformat's RIFF tables are arrays of { codec id, tag } ended by
// AV_CODEC_ID_NONE. The type is opaque in the public headers; its layout has
// not changed since the tables were made public. Each row read is checked
// against the public lookup, so a changed layout ends the walk early rather
// than giving wrong rows.
struct RiffTag {
    AVCodecID id;
    unsigned int tag;
};
constexpr std::size_t maxRiffTags = 4096;

std::vector<RiffTag> WalkRiffTable(const AVCodecTag* table)
{
    std::vector<RiffTag> rows;
    const AVCodecTag* const tables[] = {table, nullptr};
    const auto* bytes = reinterpret_cast<const unsigned char*>(table);
    for (std::size_t i = 0; table && i < maxRiffTags; ++i) {
        RiffTag row;
        std::memcpy(&row, bytes + i * sizeof(RiffTag), sizeof row);
        if (row.id == AV_CODEC_ID_NONE)
            break;
        if (!avcodec_descriptor_get(row.id) || av_codec_get_id(tables, row.tag) == AV_CODEC_ID_NONE)
            break;
        rows.push_back(row);
    }
    return rows;
}

struct VideoCode {
    FOURCC code;
    const AVCodec* decoder;
};

struct AudioTag {
    DWORD tag;
    const AVCodec* decoder;
};

struct Tables {
    std::vector<VideoCode> video; // each code once, in the table's order
    std::vector<AudioTag> audio;  // each tag once, ascending
    std::string driverFile;       // "libavcodec.so.59", the audio driver's
    std::string directory;
    DWORD version = 0;
    std::string versionText;      // "59.37.100"
};

Tables BuildTables()
{
    Tables t;
    for (const RiffTag& row : WalkRiffTable(avformat_get_riff_video_tags())) {
        if (!IsPrintableCode(row.tag))
            continue;
        const AVCodec* decoder = avcodec_find_decoder(row.id);
        if (!decoder)
            continue;
        bool listed = false;
        for (const VideoCode& v : t.video)
            listed = listed || v.code == row.tag;
        if (!listed)
            t.video.push_back({row.tag, decoder});
    }

    for (const RiffTag& row : WalkRiffTable(avformat_get_riff_audio_tags())) {
        // 0xFFFE wraps a format named by a GUID the tag alone does not give;
        // the table keeps a codec known only by its GUID under it.
        if (row.tag > 0xFFFF || row.tag == waveFormatExtensible)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(row.id);
        if (!decoder)
            continue;
        auto at = t.audio.begin();
        while (at != t.audio.end() && at->tag < row.tag)
            ++at;
        if (at == t.audio.end() || at->tag != row.tag)
            t.audio.insert(at, {row.tag, decoder});
    }

    const unsigned v = avcodec_version();
    t.version = (v >> 16) << 24 | ((v >> 8) & 0xFF) << 16 | (v & 0xFF);
    t.versionText = std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);

    // The decoders live in libavcodec: name the shared object that holds one.
    void* iterator = nullptr;
    const AVCodec* any = av_codec_iterate(&iterator);
    Dl_info info{};
    if (any && dladdr(any, &info) != 0 && info.dli_fname && *info.dli_fname) {
        const std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        t.driverFile = slash == std::string::npos ? path : path.substr(slash + 1);
        t.directory = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    } else {
        t.driverFile = "libavcodec.so." + std::to_string(v >> 16);
    }
    return t;
}

const Tables& GetTables()
{
    static const Tables tables = BuildTables();
    return tables;
}

HACMDRIVERID TheDriverId()
{
    static char driver;
    return reinterpret_cast<HACMDRIVERID>(&driver);
}

HACMDRIVER TheDriverHandle()
{
    static char handle;
    return reinterpret_cast<HACMDRIVER>(&handle);
}

const char* LongName(const AVCodec* decoder)
{
    return decoder->long_name ? decoder->long_name : decoder->name;
}

const AudioTag* FindAudioTag(DWORD tag)
{
    for (const AudioTag& a : GetTables().audio) {
        if (a.tag == tag)
            return &a;
    }
    return nullptr;
}

} // namespace

BOOL FfmpegCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;
    const Tables& t = GetTables();
    if (fccHandler < t.video.size()) {
        FillCompressor(icinfo, t.video[fccHandler].code, t.video[fccHandler].decoder->name,
                       LongName(t.video[fccHandler].decoder));
        return 1;
    }
    auto known = decoderByCode_.find(fccHandler);
    if (known == decoderByCode_.end()) {
        // As FFmpeg's AVI reader: the exact code first, then the code upper-cased.
        const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
        const AVCodecID id = av_codec_get_id(tables, fccHandler);
        if (decoderByCode_.size() >= maxRememberedCodes) // files with ever new codes
            decoderByCode_.clear();
        known = decoderByCode_.emplace(fccHandler, id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_decoder(id)).first;
    }
    const AVCodec* decoder = known->second;
    if (!decoder)
        return 0;
    FillCompressor(icinfo, fccHandler, decoder->name, LongName(decoder));
    return 1;
}

MMRESULT FfmpegCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    if (had && had != TheDriverHandle())
        return MMSYSERR_INVALHANDLE;

    const Tables& t = GetTables();
    const AudioTag* found = nullptr;
    DWORD index = 0;
    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX) {
        index = details->dwFormatTagIndex;
        if (index < t.audio.size())
            found = &t.audio[index];
    } else if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        found = FindAudioTag(details->dwFormatTag);
        if (found)
            index = static_cast<DWORD>(found - t.audio.data());
    } else {
        return MMSYSERR_INVALFLAG;
    }
    if (!found)
        return ACMERR_NOTPOSSIBLE;

    details->dwFormatTagIndex = index;
    details->dwFormatTag = found->tag;
    details->cbFormatSize = sizeof(WAVEFORMATEX);
    details->fdwSupport = acmSupportCodec;
    details->cFormats = 0; // formats are described on demand, not listed
    CopyText(details->szFormatTag, LongName(found->decoder));
    return MMSYSERR_NOERROR;
}

MMRESULT FfmpegCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (fdwDetails != ACM_FORMATDETAILSF_FORMAT)
        return MMSYSERR_INVALFLAG;
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx || details->cbwfx < waveFormatSize)
        return MMSYSERR_INVALPARAM;
    if (had && had != TheDriverHandle())
        return MMSYSERR_INVALHANDLE;

    // Read no more than the caller says the format holds.
    WAVEFORMATEX wf{};
    std::memcpy(&wf, details->pwfx, details->cbwfx < sizeof wf ? details->cbwfx : sizeof wf);
    if (wf.wFormatTag != details->dwFormatTag)
        return MMSYSERR_INVALPARAM;
    if (!FindAudioTag(wf.wFormatTag) || !CanDecode(wf))
        return ACMERR_NOTPOSSIBLE;
    details->fdwSupport = acmSupportCodec;
    DescribeFormat(wf, details->szFormat);
    return MMSYSERR_NOERROR;
}

MMRESULT FfmpegCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    fnCallback(TheDriverId(), dwInstance, acmSupportCodec);
    return MMSYSERR_NOERROR;
}

MMRESULT FfmpegCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA) || fdwDetails != 0)
        return MMSYSERR_INVALPARAM;
    if (hadid != TheDriverId())
        return MMSYSERR_INVALHANDLE;

    const Tables& t = GetTables();
    const DWORD cbStruct = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = cbStruct;
    details->fccType = audioCodecType;
    details->vdwACM = t.version;
    details->vdwDriver = t.version;
    details->fdwSupport = acmSupportCodec;
    details->cFormatTags = static_cast<DWORD>(t.audio.size());
    CopyText(details->szShortName, "FFmpeg");
    std::snprintf(details->szLongName, sizeof details->szLongName, "FFmpeg %s (%s)", av_version_info(),
                  t.driverFile.c_str());
    CopyText(details->szCopyright, "Copyright (c) the FFmpeg developers");
    CopyText(details->szLicensing, avcodec_license());
    CopyText(details->szFeatures, "Decodes the audio format tags of the WAVE format.");
    return MMSYSERR_NOERROR;
}

MMRESULT FfmpegCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    if (!phad || fdwOpen != 0)
        return MMSYSERR_INVALPARAM;
    if (hadid != TheDriverId())
        return MMSYSERR_INVALHANDLE;
    *phad = TheDriverHandle();
    return MMSYSERR_NOERROR;
}

MMRESULT FfmpegCodecBackend::acmDriverClose(HACMDRIVER had, DWORD)
{
    return had == TheDriverHandle() ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

std::string FfmpegCodecBackend::SystemDirectory() const
{
    return GetTables().directory;
}

std::optional<DriverVersionStrings> FfmpegCodecBackend::DriverVersion(std::string_view path) const
{
    const Tables& t = GetTables();
    const std::string prefix = t.directory + "/";
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    const std::string name(path.substr(prefix.size()));
    const AVCodec* decoder = avcodec_find_decoder_by_name(name.c_str());
    if (!decoder || decoder->type != AVMEDIA_TYPE_VIDEO)
        return std::nullopt;
    DriverVersionStrings strings;
    strings.tables = {{"040904B0",
                       {{"CompanyName", "FFmpeg"}, {"FileDescription", LongName(decoder)}, {"FileVersion", t.versionText},
                        {"InternalName", decoder->name}}}};
    strings.translations = {{0x0409, 0x04B0}}; // U.S. English, Unicode
    return strings;
}

CodecInventory FfmpegCodecInventory()
{
    const Tables& t = GetTables();
    CodecInventory inv;
    // The libraries that hold the decoders and the tables, as the loader found them.
    for (const void* symbol : {static_cast<const void*>(t.video.empty() ? nullptr : t.video.front().decoder),
                               static_cast<const void*>(avformat_get_riff_video_tags())}) {
        Dl_info info{};
        if (symbol && dladdr(symbol, &info) != 0 && info.dli_fname && *info.dli_fname)
            if (std::optional<LibraryIdentity> id = IdentityOf(info.dli_fname))
                inv.madeFrom.push_back(std::move(*id));
    }
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        // avcodec_find_decoder_by_name takes the first decoder of a name.
        if (!av_codec_is_decoder(codec) || avcodec_find_decoder_by_name(codec->name) != codec)
            continue;
        inv.decoders.push_back({codec->name, LongName(codec), codec->type == AVMEDIA_TYPE_VIDEO});
    }
    for (const RiffTag& row : WalkRiffTable(avformat_get_riff_video_tags())) {
        const AVCodec* decoder = avcodec_find_decoder(row.id);
        inv.videoTags.push_back({row.tag, decoder ? decoder->name : ""});
    }
    for (const AudioTag& a : t.audio)
        inv.audioTags.push_back({a.tag, a.decoder->name});
    inv.driverFile = t.driverFile;
    inv.directory = t.directory;
    inv.version = t.version;
    inv.versionText = t.versionText;
    inv.ffmpegVersion = av_version_info();
    inv.license = avcodec_license();
    return inv;
}
