#pragma once
// The codec managers of the system the program runs on, as the build chose
// them: FFmpeg's libraries on Linux, the platform's own managers on Windows.

#include "codec_backend.h"

#include <memory>

std::unique_ptr<CodecBackend> MakeSystemCodecBackend();
