#pragma once
// What GStreamer's players would decode in an AVI file, kept apart from
// GStreamer: the codes and tags its RIFF library maps to caps that an
// installed decoder takes, each with that decoder and its plugin. The
// GStreamer module builds it from the registry (gstreamer_registry.h); the
// package keeps a copy made when GStreamer's plugins change, and the backend
// here answers from either alike.

#include "codec_backend.h"
#include "codec_inventory.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GstreamerInventory {
    // A decoder element, or, for a format that needs none (raw video and
    // audio), the AVI demuxer under the format's name.
    struct Decoder {
        std::string name;          // "jpegdec"
        std::string longName;      // "JPEG image decoder"
        std::string pluginFile;    // "libgstjpeg.so"
        std::string pluginVersion; // "1.22.0"
        std::string origin;        // "GStreamer Good Plugins"
        bool video = false;
        bool operator==(const Decoder&) const = default;
    };
    struct Code {
        DWORD code = 0;          // a FourCC, or a WAVE format tag
        std::size_t decoder = 0; // into decoders
        bool operator==(const Code&) const = default;
    };

    std::vector<LibraryIdentity> madeFrom; // for the package's copy: the module, its libraries, the plugins
    std::uint64_t loaderCache = 0;
    std::string pluginDirectory;           // where the plugin files lie
    std::vector<Decoder> decoders;
    std::vector<Code> videoCodes; // ascending, each once
    std::vector<Code> audioTags;  // ascending, each once
    bool operator==(const GstreamerInventory&) const = default;
};

// The bytes of the package's copy, and back; nothing for a text the format
// cannot carry, or for bytes that are no such copy (cut short, changed).
std::optional<std::string> SerializeGstreamerInventory(const GstreamerInventory& inventory);
std::optional<GstreamerInventory> ParseGstreamerInventory(std::string_view bytes);

// The GStreamer module's second export, for the package's writer: fills the
// inventory from the registry (GStreamer started for it), or says why not.
extern "C" using ReadGstreamerInventoryFunction = bool(GstreamerInventory* inventory, std::string* why);
inline constexpr const char* readGstreamerInventorySymbol = "KinotellReadGstreamerInventory";

// GStreamer keeps its registry in a cache under the user's ~/.cache and
// writes it whenever plugins changed; where it cannot make that file, it
// makes the file's folder and sets the folder's mode, whatever the folder
// is. The programs write no file: this turns GStreamer's registry file off
// (GST_REGISTRY_DISABLE), so that GStreamer starts without reading, writing
// or "repairing" any path, and only the GStreamer view's module scans the
// plugins into memory (gstreamer_registry.h), the same folders GStreamer
// would. Called before GStreamer starts and before any thread of the
// program's: it sets an environment variable.
void KeepGstreamerRegistryInMemory();

// Where the package keeps its copy: beside FFmpeg's.
std::string GstreamerInventoryCachePath();

// The package's copy while the module at modulePath, every library and
// plugin it was made from and the loader's cache are as they were, and no
// variable or user's plugin folder could add plugins; nothing otherwise.
std::optional<GstreamerInventory> MatchingGstreamerInventory(const std::string& cachePath,
                                                             const std::string& modulePath,
                                                             const LoaderFiles& loader = {});

// The codec managers as GStreamer's players decode: a compressor for each
// video code, whose driver file is its decoder's plugin file (the version
// information of that file describes the decoder last given out with it,
// as the codec pages and the analysis read it right after), and an audio
// driver for each plugin that decodes a tag. A backend made with a reason
// instead answers nothing and gives that reason as its LoadError.
class GstreamerCodecBackend final : public CodecBackend {
public:
    explicit GstreamerCodecBackend(std::shared_ptr<const GstreamerInventory> inventory);
    explicit GstreamerCodecBackend(std::string loadError);

    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override;
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;
    std::string LoadError() const override { return loadError_; }

private:
    // An audio driver: one plugin file and the tags its decoders take.
    struct Plugin {
        std::string file;
        const GstreamerInventory::Decoder* first = nullptr; // names the plugin's version and origin
        std::vector<const GstreamerInventory::Code*> tags;
    };

    const GstreamerInventory::Code* VideoCode(DWORD code) const;
    const Plugin* PluginOf(HACMDRIVERID hadid) const;
    void FillCompressor(ICINFO* icinfo, const GstreamerInventory::Code& code);

    std::shared_ptr<const GstreamerInventory> inventory_;
    std::string loadError_;
    std::vector<const GstreamerInventory::Code*> listed_; // printable video codes, by index
    std::vector<Plugin> plugins_;
    mutable const GstreamerInventory::Decoder* lastGiven_ = nullptr;
};

// A plugin's version as the audio drivers give theirs: major << 24 |
// minor << 16 | micro; 0 for a text of another form.
DWORD PackedPluginVersion(std::string_view version);
