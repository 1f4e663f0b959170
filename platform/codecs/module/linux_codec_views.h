#pragma once
// The views of Linux's codec managers: "FFmpeg" (mpv, VLC, ffmpeg and the
// other programs on FFmpeg's libraries) and, where GStreamer's players can
// read AVI files at all (its AVI demuxer's plugin is installed), "GStreamer"
// (GNOME's Videos and the other players on GStreamer). Where it cannot,
// there is the one FFmpeg view, as without GStreamer.

#include "codec_backend.h"

#include <memory>
#include <string>

struct LinuxCodecPaths {
    std::string ffmpegModule;
    std::string ffmpegCache;
    std::string gstreamerModule;
    std::string gstreamerCache;
    std::string gstreamerPlugins; // GStreamer's folders of system plugins, separated by ':'
};

// The installed programs' paths, and GStreamer's plugin folder as built
// against (or as GST_PLUGIN_SYSTEM_PATH_1_0 or GST_PLUGIN_SYSTEM_PATH name
// them, as GStreamer reads them).
LinuxCodecPaths DefaultLinuxCodecPaths();

// Whether GStreamer's AVI demuxer's plugin lies in one of the plugin folders.
bool GstreamerPlaysAvi(const std::string& pluginDirectories);

std::unique_ptr<CodecBackend> MakeLinuxCodecBackend(const LinuxCodecPaths& paths);
