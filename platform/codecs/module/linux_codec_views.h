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
    std::string gstreamerPlugins; // GStreamer's folder of system plugins
};

// The installed programs' paths, and GStreamer's plugin folder as built against.
LinuxCodecPaths DefaultLinuxCodecPaths();

// Whether GStreamer's AVI demuxer's plugin lies in the plugin folder.
bool GstreamerPlaysAvi(const std::string& pluginDirectory);

std::unique_ptr<CodecBackend> MakeLinuxCodecBackend(const LinuxCodecPaths& paths);
