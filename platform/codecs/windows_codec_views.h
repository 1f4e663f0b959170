#pragma once
// The views of 64-bit Windows' codec managers: "64-bit" (this process's own
// managers) and, where the system runs 32-bit programs, "32-bit" (the
// companion's, made afresh for each session).

#include "codec_views_backend.h"

#include <memory>
#include <string>

std::unique_ptr<CodecViewsBackend> MakeWindowsCodecViews(bool runs32BitPrograms, std::string companionPath);
