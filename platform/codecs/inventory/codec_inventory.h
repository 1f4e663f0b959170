#pragma once
// What FFmpeg's libraries decode, as the codec questions need it, kept apart
// from the libraries: the FFmpeg backend builds it once from them and answers
// from it, and the Debian package keeps a copy of it under /var/cache
// (written when the package is installed and again whenever libavcodec or
// libavformat is upgraded), so that a program whose libraries are still the
// ones the copy was made from answers without loading them. The copy carries
// the identity of each file it was made from (every library the codec module
// loads) and the state of the dynamic loader's cache, which decides where the
// loader finds each library; it is used only while every one matches.

#include "codec_backend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A file as the inventory was made from it.
struct LibraryIdentity {
    std::string path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // modification time, nanoseconds since the epoch
    std::int64_t changedNs = 0;  // change time: a file rewritten in place with its old time put back
    bool operator==(const LibraryIdentity&) const = default;
};

// The identity of the file at path as it is now; nothing when it cannot be
// looked at. Links are followed, as the dynamic loader follows them.
std::optional<LibraryIdentity> IdentityOf(const std::string& path);

// The files whose state decides which libraries the dynamic loader picks
// besides the environment: its cache of where each soname lies (written
// anew by ldconfig) and the list of libraries it loads into every program.
struct LoaderFiles {
    std::string cache = "/etc/ld.so.cache";
    std::string preload = "/etc/ld.so.preload";
};

// The checksum of the loader's cache as it is now (that of no bytes when
// there is none); nothing when it cannot be read. Read once per
// ScopedCacheChecks.
std::optional<std::uint64_t> LoaderCacheChecksum(const std::string& path);

// While one lives on a thread, the copies checked there look at each file's
// identity and read the loader's cache once, however many copies list them:
// the programs check both their copies at start-up, one after the other,
// and most files behind GStreamer's are behind FFmpeg's too.
class ScopedCacheChecks {
public:
    ScopedCacheChecks();
    ~ScopedCacheChecks();
    ScopedCacheChecks(const ScopedCacheChecks&) = delete;
    ScopedCacheChecks& operator=(const ScopedCacheChecks&) = delete;

    struct Seen;

private:
    std::unique_ptr<Seen> seen_;
    Seen* outer_;
};

// Whether an environment variable of that name can make the dynamic loader
// pick other libraries or add some (LD_LIBRARY_PATH, LD_PRELOAD, ...).
bool ChangesLoaderChoice(std::string_view name);

struct CodecInventory {
    struct Decoder {
        std::string name;
        std::string longName; // the name when FFmpeg gives no long name
        bool video = false;
        bool operator==(const Decoder&) const = default;
    };
    struct VideoTag {
        FOURCC code = 0;
        std::string decoder; // the decoder FFmpeg picks for the code's codec; empty: none
        bool operator==(const VideoTag&) const = default;
    };
    struct AudioTag {
        DWORD tag = 0;
        std::string decoder;
        bool operator==(const AudioTag&) const = default;
    };

    std::vector<LibraryIdentity> madeFrom;  // the codec module and every library loaded with it
    std::uint64_t loaderCache = 0;       // LoaderCacheChecksum when it was made
    std::vector<VideoTag> videoTags;     // libavformat's AVI table, in its order
    std::vector<AudioTag> audioTags;     // the WAVE tags with a decoder, each once, ascending
    std::vector<Decoder> decoders;       // the first decoder of each name, in FFmpeg's order
    std::string driverFile;              // "libavcodec.so.59"
    std::string directory;               // the directory that holds it
    DWORD version = 0;                   // libavcodec's, as major << 24 | minor << 16 | micro
    std::string versionText;             // "59.37.100"
    std::string ffmpegVersion;           // av_version_info()
    std::string license;                 // avcodec_license()
    bool operator==(const CodecInventory&) const = default;
};

// The bytes of the copy the package keeps. Fails (nothing) when a text holds
// a tab, a line break or a zero, which the format cannot carry.
std::optional<std::string> SerializeInventory(const CodecInventory& inventory);
// The inventory those bytes hold; nothing for anything else: bytes cut
// short, changed, of another format version or of no inventory at all.
std::optional<CodecInventory> ParseInventory(std::string_view bytes);

// The checksum that ends those bytes: FNV-1a over every byte before it.
std::uint64_t InventoryChecksum(std::string_view bytes);

// Where the package keeps its copy.
std::string CodecInventoryCachePath();

// The package's copy at cachePath when it was made with the module at
// modulePath (the same file, by whatever path), every file it was made from
// is still the one it was, the loader's cache is as it was, and neither the
// environment (ChangesLoaderChoice) nor a preload list could make the loader
// pick other libraries; nothing otherwise (then the libraries are loaded as
// without a copy). Only a regular file is read, and no more than a copy can
// hold: a FIFO or a device there gives nothing, at once.
std::optional<CodecInventory> MatchingCachedInventory(const std::string& cachePath, const std::string& modulePath,
                                                      const LoaderFiles& loader = {});

// The codec managers answered from an inventory, as FFmpeg's libraries
// answer them (ffmpeg_codec_backend.h says how): the one answering code, for
// the package's copy and for the libraries loaded alike.
class InventoryCodecBackend : public CodecBackend {
public:
    explicit InventoryCodecBackend(std::shared_ptr<const CodecInventory> inventory);

    // A value below the number of listed codes is an index: no printable
    // four-character code is that small.
    BOOL ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo) override;
    MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum) override;
    MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails) override;
    MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen) override;
    MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose) override;
    std::string SystemDirectory() const override;
    std::optional<DriverVersionStrings> DriverVersion(std::string_view path) const override;

    const CodecInventory& Inventory() const { return *inventory_; }

private:
    const CodecInventory::Decoder* DecoderNamed(std::string_view name) const;
    const CodecInventory::Decoder* DecoderForCode(FOURCC code);

    std::shared_ptr<const CodecInventory> inventory_;
    struct Listed {
        FOURCC code;
        const CodecInventory::Decoder* decoder;
    };
    std::vector<Listed> listed_; // the video codes ICInfo lists by index, each once
    std::unordered_map<std::string_view, const CodecInventory::Decoder*> byName_;
    // The decoder for each code asked about so far (null: none): a lookup
    // walks the table twice, and a scan asks about the same few codes for
    // every file.
    std::unordered_map<FOURCC, const CodecInventory::Decoder*> decoderByCode_;
};
