// On Linux the system's codec managers are FFmpeg's, and GStreamer's where
// its players can read AVI files: each answered from the package's
// inventory of it while that matches the installed files, loaded on first
// use otherwise.

#include "codec_inventory.h"
#include "codec_module.h"
#include "codec_views_backend.h"
#include "gstreamer_inventory.h"
#include "linux_codec_views.h"
#include "system_codec_backend.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>

bool GstreamerPlaysAvi(const std::string& pluginDirectories)
{
    std::string_view rest = pluginDirectories;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        struct stat st{};
        if (!folder.empty() && stat((folder + "/libgstavi.so").c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return true;
    }
    return false;
}

std::unique_ptr<CodecBackend> MakeLinuxCodecBackend(const LinuxCodecPaths& paths)
{
    // Whatever starts GStreamer later (this view's module, or the package
    // finder's at a missing codec, on a thread of the window's) finds its
    // registry kept in memory: set now, before the program has threads.
    KeepGstreamerRegistryInMemory();
    const ScopedCacheChecks checks; // the files both copies were made from are looked at once
    std::unique_ptr<CodecBackend> ffmpeg;
    if (std::optional<CodecInventory> cached = MatchingCachedInventory(paths.ffmpegCache, paths.ffmpegModule))
        ffmpeg = std::make_unique<InventoryCodecBackend>(std::make_shared<const CodecInventory>(std::move(*cached)));
    else
        ffmpeg = std::make_unique<LoadedCodecBackend>(paths.ffmpegModule);
    if (!GstreamerPlaysAvi(paths.gstreamerPlugins))
        return ffmpeg;

    std::unique_ptr<CodecBackend> gstreamer;
    if (std::optional<GstreamerInventory> cached =
            MatchingGstreamerInventory(paths.gstreamerCache, paths.gstreamerModule)) {
        gstreamer =
            std::make_unique<GstreamerCodecBackend>(std::make_shared<const GstreamerInventory>(std::move(*cached)));
    } else {
        gstreamer = std::make_unique<LoadedCodecBackend>(paths.gstreamerModule);
    }
    auto views = std::make_unique<CodecViewsBackend>();
    views->AddView({"FFmpeg", "FFmpeg programs"}, std::move(ffmpeg));
    views->AddView({"GStreamer", "GStreamer programs"}, std::move(gstreamer));
    return views;
}

LinuxCodecPaths DefaultLinuxCodecPaths()
{
    LinuxCodecPaths paths;
    paths.ffmpegModule = DefaultCodecModulePath();
    paths.ffmpegCache = CodecInventoryCachePath();
    paths.gstreamerModule = paths.ffmpegModule.substr(0, paths.ffmpegModule.rfind('/') + 1) + "libkinotell_gstreamer.so";
    paths.gstreamerCache = GstreamerInventoryCachePath();
    // GStreamer's own variables put other folders in the place of its system's.
    const char* system = std::getenv("GST_PLUGIN_SYSTEM_PATH_1_0");
    if (!system)
        system = std::getenv("GST_PLUGIN_SYSTEM_PATH");
    paths.gstreamerPlugins = system ? system : KINOTELL_GSTREAMER_PLUGINS;
    return paths;
}

std::unique_ptr<CodecBackend> MakeSystemCodecBackend()
{
    return MakeLinuxCodecBackend(DefaultLinuxCodecPaths());
}
