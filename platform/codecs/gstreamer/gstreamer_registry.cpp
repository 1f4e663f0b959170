#include "gstreamer_registry.h"

#include <gst/gst.h>
#include <gst/riff/riff-media.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace {

// The characters a FourCC of the RIFF library is made of. The library maps
// codes through a switch and lists none: every code of these characters
// is asked, some 16 million, which takes a tenth of a second.
constexpr std::string_view codeCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ";

template <typename T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    Owned() = default;
    explicit Owned(T* value) : p(value) {}
    ~Owned() { if (p) Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned& operator=(Owned&& other) noexcept { std::swap(p, other.p); return *this; }
};
void FreeCaps(GstCaps* caps) { gst_caps_unref(caps); }
void FreeList(GList* list) { gst_plugin_feature_list_free(list); }
void FreeText(char* text) { g_free(text); }
using Caps = Owned<GstCaps, FreeCaps>;
using FeatureList = Owned<GList, FreeList>;
using Text = Owned<char, FreeText>;

std::string Basename(const char* path)
{
    const std::string_view p = path ? path : "";
    return std::string(p.substr(p.rfind('/') + 1));
}

// "GStreamer Good Plugins (Debian)": the package less the distribution's mark.
std::string Origin(GstPlugin* plugin)
{
    std::string package = gst_plugin_get_package(plugin) ? gst_plugin_get_package(plugin) : "";
    if (package.ends_with(')')) {
        const auto open = package.rfind(" (");
        if (open != std::string::npos && open > 0)
            package.resize(open);
    }
    return package;
}

class Builder {
public:
    explicit Builder(GstreamerInventory& inv) : inv_(inv)
    {
        decoders_ = FeatureList(gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER,
                                                                       GST_RANK_MARGINAL));
        decoders_.p = g_list_sort(decoders_.p, gst_plugin_feature_rank_compare_func);
    }

    // The decoder that takes caps, as an index into the inventory's list;
    // -1 when none does. Raw formats are the demuxer's own.
    long Taker(GstCaps* caps, const char* formatName, bool video, GstElementFactory* demuxer)
    {
        const GstStructure* s = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
        const std::string_view media = s ? gst_structure_get_name(s) : "";
        if (media == "video/x-raw" || media == "audio/x-raw")
            return Index(demuxer, formatName && *formatName ? formatName : video ? "Uncompressed video" : "Uncompressed audio", video);
        const FeatureList takers(gst_element_factory_list_filter(decoders_.p, caps, GST_PAD_SINK, FALSE));
        if (!takers.p)
            return -1;
        auto* factory = GST_ELEMENT_FACTORY(takers.p->data);
        return Index(factory, gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME), video);
    }

private:
    long Index(GstElementFactory* factory, const char* longName, bool video)
    {
        const std::string name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
        const auto key = std::make_pair(name, std::string(longName ? longName : name.c_str()));
        if (const auto known = known_.find(key); known != known_.end())
            return known->second;
        GstreamerInventory::Decoder decoder{name, key.second, {}, {}, {}, video};
        if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory))) {
            // A plugin registered by a program itself has no file: its name stands for one.
            decoder.pluginFile = gst_plugin_get_filename(plugin) ? Basename(gst_plugin_get_filename(plugin))
                                                                 : gst_plugin_get_name(plugin);
            decoder.pluginVersion = gst_plugin_get_version(plugin) ? gst_plugin_get_version(plugin) : "";
            decoder.origin = Origin(plugin);
            gst_object_unref(plugin);
        }
        inv_.decoders.push_back(std::move(decoder));
        return known_[key] = static_cast<long>(inv_.decoders.size() - 1);
    }

    GstreamerInventory& inv_;
    FeatureList decoders_;
    std::map<std::pair<std::string, std::string>, long> known_;
};

// GStreamer's own variable naming folders, or its older name.
const char* PathVariable(const char* name)
{
    const char* value = g_getenv((std::string(name) + "_1_0").c_str());
    return value ? value : g_getenv(name);
}

void ScanFolders(GstRegistry* registry, const char* folders)
{
    Owned<char*, g_strfreev> list(g_strsplit(folders, G_SEARCHPATH_SEPARATOR_S, 0));
    for (char** folder = list.p; *folder; ++folder)
        if (**folder)
            gst_registry_scan_path(registry, *folder);
}

// The folders GStreamer scans at its start when its registry file is on:
// those its plugin path names first, then its system path's, or the user's
// own plugins and the system's. Each plugin is read in GStreamer's scanner
// process, and what it holds is kept in this process's registry only.
void ScanPluginFolders()
{
    // GStreamer registers this type when it reads its registry file; a
    // plugin whose features are made at run time (pbtypes) needs it, or the
    // scanner is started again and the plugin left out.
    g_type_class_unref(g_type_class_ref(gst_dynamic_type_factory_get_type()));
    GstRegistry* registry = gst_registry_get();
    if (const char* extra = PathVariable("GST_PLUGIN_PATH"))
        ScanFolders(registry, extra);
    if (const char* system = PathVariable("GST_PLUGIN_SYSTEM_PATH")) {
        ScanFolders(registry, system);
        return;
    }
    const Text user(g_build_filename(g_get_user_data_dir(), "gstreamer-1.0", "plugins", nullptr));
    gst_registry_scan_path(registry, user.p);
    gst_registry_scan_path(registry, KINOTELL_GSTREAMER_PLUGINS);
}

} // namespace

std::string StartGstreamer()
{
    GError* error = nullptr;
    if (gst_init_check(nullptr, nullptr, &error)) {
        static std::once_flag scanned;
        std::call_once(scanned, ScanPluginFolders);
        return {};
    }
    std::string why = error && error->message ? error->message : "GStreamer could not be initialised";
    if (error)
        g_error_free(error);
    return why;
}

GstreamerInventory GstreamerRegistryInventory()
{
    GstreamerInventory inv;
    GstElementFactory* demuxer = gst_element_factory_find("avidemux");
    if (!demuxer)
        return inv;
    if (GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(demuxer))) {
        const std::string_view file = gst_plugin_get_filename(plugin) ? gst_plugin_get_filename(plugin) : "";
        inv.pluginDirectory = std::string(file.substr(0, file.rfind('/') == std::string_view::npos ? 0 : file.rfind('/')));
        gst_object_unref(plugin);
    }
    Builder builder(inv);
    for (const char a : codeCharacters)
        for (const char b : codeCharacters)
            for (const char c : codeCharacters)
                for (const char d : codeCharacters) {
                    const guint32 code = GST_MAKE_FOURCC(a, b, c, d);
                    char* name = nullptr;
                    const Caps caps(gst_riff_create_video_caps(code, nullptr, nullptr, nullptr, nullptr, &name));
                    const Text nameText(name);
                    if (!caps.p)
                        continue;
                    if (const long taker = builder.Taker(caps.p, name, true, demuxer); taker >= 0)
                        inv.videoCodes.push_back({code, static_cast<std::size_t>(taker)});
                }
    std::ranges::sort(inv.videoCodes, {}, &GstreamerInventory::Code::code);
    for (guint32 tag = 0; tag <= 0xFFFF; ++tag) {
        char* name = nullptr;
        const Caps caps(gst_riff_create_audio_caps(static_cast<guint16>(tag), nullptr, nullptr, nullptr, nullptr, &name,
                                                   nullptr));
        const Text nameText(name);
        if (!caps.p)
            continue;
        if (const long taker = builder.Taker(caps.p, name, false, demuxer); taker >= 0)
            inv.audioTags.push_back({tag, static_cast<std::size_t>(taker)});
    }
    gst_object_unref(demuxer);
    return inv;
}
