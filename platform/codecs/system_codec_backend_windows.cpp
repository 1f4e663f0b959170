// On Windows the system's codec managers are the platform's own, in each
// view the system has.

#include "companion_codec_backend.h"
#include "system_codec_backend.h"
#include "win32_codec_backend.h"
#include "windows_codec_views.h"

std::unique_ptr<CodecViewsBackend> MakeWindowsCodecViews(bool runs32BitPrograms, std::string companionPath)
{
    auto views = std::make_unique<CodecViewsBackend>();
    views->AddView({"64-bit", "64-bit programs"}, std::make_unique<Win32CodecBackend>());
    if (runs32BitPrograms)
        views->AddSessionView({"32-bit", "32-bit programs"},
                              [path = std::move(companionPath)] { return MakeCompanionCodecBackend(path); });
    return views;
}

std::unique_ptr<CodecBackend> MakeSystemCodecBackend()
{
    return MakeWindowsCodecViews(SystemRuns32BitPrograms(), CompanionPath());
}
