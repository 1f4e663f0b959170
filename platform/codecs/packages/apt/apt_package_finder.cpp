#include "apt_package_finder.h"

#include <apt-pkg/cachefile.h>
#include <apt-pkg/configuration.h>
#include <apt-pkg/error.h>
#include <apt-pkg/fileutl.h>
#include <apt-pkg/init.h>
#include <apt-pkg/pkgcache.h>
#include <apt-pkg/pkgsystem.h>
#include <apt-pkg/policy.h>
#include <apt-pkg/tagfile.h>
#include <gst/gst.h>
#include <gst/riff/riff-media.h>
#include <gst/riff/riff-read.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string_view>

namespace {

struct CapsRef {
    GstCaps* caps = nullptr;
    explicit CapsRef(GstCaps* c) : caps(c) {}
    CapsRef(CapsRef&& other) noexcept : caps(std::exchange(other.caps, nullptr)) {}
    CapsRef& operator=(CapsRef&&) = delete;
    ~CapsRef()
    {
        if (caps)
            gst_caps_unref(caps);
    }
};

struct Package {
    std::string name;
    std::vector<CapsRef> decodes;
};

// GStreamer prints a critical message of its own for caps it parses but
// finds malformed (a range whose start is not below its end) and keeps a
// made-up value. While a record is read, such messages are caught, and the
// caps that raised one are taken as not parsing.
thread_local bool complained = false;

void NoteComplaint(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    complained = true;
}

class CaughtComplaints {
public:
    CaughtComplaints()
    {
        for (std::size_t i = 0; i < std::size(domains); ++i)
            handlers_[i] = g_log_set_handler(domains[i], logLevels, NoteComplaint, nullptr);
    }
    ~CaughtComplaints()
    {
        for (std::size_t i = 0; i < std::size(domains); ++i)
            g_log_remove_handler(domains[i], handlers_[i]);
    }
    CaughtComplaints(const CaughtComplaints&) = delete;
    CaughtComplaints& operator=(const CaughtComplaints&) = delete;

private:
    static constexpr const char* domains[] = {"GStreamer", "GLib", "GLib-GObject"};
    static constexpr auto logLevels =
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_FLAG_RECURSION);
    guint handlers_[std::size(domains)] = {};
};

// The caps a record lists, "; " between them. One GStreamer cannot parse,
// or finds malformed, is passed over, and so are ANY and EMPTY: caps that
// would take every codec, or none, say nothing of what a package decodes.
std::vector<CapsRef> ParseDecoders(std::string_view field)
{
    const CaughtComplaints caught;
    std::vector<CapsRef> parsed;
    while (!field.empty()) {
        const std::size_t end = field.find("; ");
        const std::string one(field.substr(0, end));
        field = end == std::string_view::npos ? std::string_view() : field.substr(end + 2);
        complained = false;
        CapsRef caps(gst_caps_from_string(one.c_str()));
        if (caps.caps && !complained && !gst_caps_is_any(caps.caps) && !gst_caps_is_empty(caps.caps))
            parsed.push_back(std::move(caps));
    }
    return parsed;
}

std::string TakeAptErrors()
{
    std::string text;
    while (!_error->empty()) {
        std::string message;
        const bool isError = _error->PopMessage(message);
        if (isError && text.empty())
            text = message;
    }
    return text;
}

// A cache folder this process could write: the cache is built in memory
// rather than written there.
bool Writable(const std::string& file)
{
    return !file.empty() && access(flNotFile(file).c_str(), W_OK) == 0;
}

} // namespace

struct AptPackageFinder::Decoders {
    std::vector<Package> packages;
    std::string error;
};

AptPackageFinder::AptPackageFinder(AptPackageOptions options) : options_(std::move(options)) {}

AptPackageFinder::~AptPackageFinder() = default;

bool AptPackageFinder::StartGStreamer()
{
    if (!gstreamerTried_) {
        gstreamerTried_ = true;
        GError* error = nullptr;
        if (gst_init_check(nullptr, nullptr, &error)) {
            gst_riff_init();
        } else {
            gstreamerError_ = std::string("GStreamer could not start: ") + (error ? error->message : "no reason given");
            if (error)
                g_error_free(error);
        }
    }
    return gstreamerError_.empty();
}

const std::string& AptPackageFinder::OpenError()
{
    return Opened().error;
}

AptPackageFinder::Decoders& AptPackageFinder::Opened()
{
    if (decoders_)
        return *decoders_;
    decoders_ = std::make_unique<Decoders>();
    Decoders& d = *decoders_;
    if (!StartGStreamer()) {
        d.error = gstreamerError_;
        return d;
    }

    // Each finder reads the configuration afresh: another root, another
    // finder's settings, are not carried over.
    _config->Clear();
    bool ready = pkgInitConfig(*_config);
    if (ready && !options_.root.empty()) {
        _config->Set("Dir", options_.root);
        _config->Set("Dir::State::status", flCombine(options_.root, "var/lib/dpkg/status"));
    }
    for (const auto& [key, value] : options_.settings)
        _config->Set(key, value);
    ready = ready && pkgInitSystem(*_config, _system);
    if (Writable(_config->FindFile("Dir::Cache::pkgcache")) || Writable(_config->FindFile("Dir::Cache::srcpkgcache"))) {
        _config->Set("Dir::Cache::pkgcache", "");
        _config->Set("Dir::Cache::srcpkgcache", "");
    }

    pkgCacheFile file;
    pkgCache* cache = ready && file.BuildCaches(nullptr, false) ? file.GetPkgCache() : nullptr;
    pkgPolicy* policy = cache && file.BuildPolicy(nullptr) ? file.GetPolicy() : nullptr;
    if (!cache || !policy) {
        d.error = TakeAptErrors();
        if (d.error.empty())
            d.error = "APT's cache could not be opened";
        return d;
    }
    // Each list is read once, front to back: looking up the records one by
    // one would read a compressed list from its start each time.
    const std::string native = _config->Find("APT::Architecture");
    std::set<std::string> named;
    for (pkgCache::PkgFileIterator list = cache->FileBegin(); !list.end(); ++list) {
        if (list.Flagged(pkgCache::Flag::NotSource) || !list.FileName())
            continue;
        // A package of the machine's architecture, or of all, is in the list
        // of its own: another architecture's lists (i386 beside amd64) hold
        // no record that could be named, only the same "all" ones again.
        if (const char* arch = list.Architecture(); arch && *arch && arch != native && std::strcmp(arch, "all") != 0)
            continue;
        FileFd fd(list.FileName(), FileFd::ReadOnly, FileFd::Extension);
        if (!fd.IsOpen())
            continue;
        pkgTagFile tags(&fd);
        pkgTagSection record;
        while (tags.Step(record)) {
            const std::string field = record.FindS("Gstreamer-Decoders");
            if (field.empty())
                continue;
            const std::string name = record.FindS("Package");
            const std::string arch = record.FindS("Architecture");
            if ((arch != native && arch != "all") || named.contains(name))
                continue;
            const pkgCache::PkgIterator p = cache->FindPkg(name, native);
            if (p.end() || p->CurrentVer != 0)
                continue;
            const pkgCache::VerIterator candidate = policy->GetCandidateVer(p);
            if (candidate.end() || record.FindS("Version") != candidate.VerStr())
                continue;
            Package package{name, ParseDecoders(field)};
            if (!package.decodes.empty()) {
                named.insert(name);
                d.packages.push_back(std::move(package));
            }
        }
    }
    // Warnings (a list that could not be read) name nothing more.
    TakeAptErrors();
    return d;
}

namespace {

// Takes the reference to codec.
std::vector<std::string> Taking(const std::vector<Package>& packages, GstCaps* codec)
{
    std::vector<std::string> names;
    for (const Package& package : packages)
        for (const CapsRef& decodes : package.decodes)
            if (gst_caps_can_intersect(codec, decodes.caps)) {
                names.push_back(package.name);
                break;
            }
    gst_caps_unref(codec);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace

// The lists are opened only for a code the demuxer knows: one no decoder
// could take costs no look-up.
std::vector<std::string> AptPackageFinder::PackagesForCompressor(FOURCC code)
{
    if (!StartGStreamer())
        return {};
    GstCaps* caps = gst_riff_create_video_caps(code, nullptr, nullptr, nullptr, nullptr, nullptr);
    return caps ? Taking(Opened().packages, caps) : std::vector<std::string>();
}

std::vector<std::string> AptPackageFinder::PackagesForFormatTag(WORD tag)
{
    if (!StartGStreamer())
        return {};
    GstCaps* caps = gst_riff_create_audio_caps(tag, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    return caps ? Taking(Opened().packages, caps) : std::vector<std::string>();
}
