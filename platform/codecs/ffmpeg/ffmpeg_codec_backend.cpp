#include "ffmpeg_codec_backend.h"

#include "codec_answers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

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

const char* LongName(const AVCodec* decoder)
{
    return decoder->long_name ? decoder->long_name : decoder->name;
}

// Built once: every backend made in a process answers from the same copy.
const std::shared_ptr<const CodecInventory>& TheInventory()
{
    static const std::shared_ptr<const CodecInventory> inventory =
        std::make_shared<const CodecInventory>(FfmpegCodecInventory());
    return inventory;
}

} // namespace

FfmpegCodecBackend::FfmpegCodecBackend() : InventoryCodecBackend(TheInventory()) {}

CodecInventory FfmpegCodecInventory()
{
    CodecInventory inv;
    const unsigned v = avcodec_version();
    inv.version = (v >> 16) << 24 | ((v >> 8) & 0xFF) << 16 | (v & 0xFF);
    inv.versionText = std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
    inv.ffmpegVersion = av_version_info();
    inv.license = avcodec_license();

    // The decoders live in libavcodec: name the shared object that holds one.
    void* iterator = nullptr;
    const AVCodec* any = av_codec_iterate(&iterator);
    Dl_info info{};
    if (any && dladdr(any, &info) != 0 && info.dli_fname && *info.dli_fname) {
        const std::string path = info.dli_fname;
        const auto slash = path.rfind('/');
        inv.driverFile = slash == std::string::npos ? path : path.substr(slash + 1);
        inv.directory = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
    } else {
        inv.driverFile = "libavcodec.so." + std::to_string(v >> 16);
    }
    // avcodec_find_decoder_by_name takes the first decoder of a name.
    std::unordered_set<std::string_view> named;
    iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (av_codec_is_decoder(codec) && named.insert(codec->name).second)
            inv.decoders.push_back({codec->name, LongName(codec), codec->type == AVMEDIA_TYPE_VIDEO});
    }

    for (const RiffTag& row : WalkRiffTable(avformat_get_riff_video_tags())) {
        const AVCodec* decoder = avcodec_find_decoder(row.id);
        inv.videoTags.push_back({row.tag, decoder ? decoder->name : ""});
    }

    for (const RiffTag& row : WalkRiffTable(avformat_get_riff_audio_tags())) {
        // 0xFFFE wraps a format named by a GUID the tag alone does not give;
        // the table keeps a codec known only by its GUID under it.
        if (row.tag > 0xFFFF || row.tag == waveFormatExtensible)
            continue;
        const AVCodec* decoder = avcodec_find_decoder(row.id);
        if (!decoder)
            continue;
        auto at = inv.audioTags.begin();
        while (at != inv.audioTags.end() && at->tag < row.tag)
            ++at;
        if (at == inv.audioTags.end() || at->tag != row.tag)
            inv.audioTags.insert(at, {row.tag, decoder->name});
    }
    return inv;
}
