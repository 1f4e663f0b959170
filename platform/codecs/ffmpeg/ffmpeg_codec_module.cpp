// The FFmpeg backend as a loadable module (see codec_module.h).

#include "codec_module.h"
#include "ffmpeg_codec_backend.h"

#include <new>

extern "C" __attribute__((visibility("default"))) CodecBackend* KinotellCreateCodecBackend()
{
    return new (std::nothrow) FfmpegCodecBackend();
}
