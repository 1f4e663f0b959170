// On Linux the system's codec managers are FFmpeg's, loaded on first use.

#include "codec_module.h"
#include "system_codec_backend.h"

std::unique_ptr<CodecBackend> MakeSystemCodecBackend()
{
    return std::make_unique<LoadedCodecBackend>();
}
