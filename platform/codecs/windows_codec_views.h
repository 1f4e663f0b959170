#pragma once
// The views of 64-bit Windows' codecs, by the stack a player asks and the
// kind of program: Video for Windows (this process's own managers), Media
// Foundation and DirectShow of 64-bit programs (asked in this process, made
// afresh for each session), and, where the system runs 32-bit programs,
// Video for Windows of 32-bit programs (the companion's, made afresh for
// each session).

#include "codec_views_backend.h"

#include <memory>
#include <string>

std::unique_ptr<CodecViewsBackend> MakeWindowsCodecViews(bool runs32BitPrograms, std::string companionPath,
                                                         std::string mediaFoundationLibrary = "mfplat.dll");
