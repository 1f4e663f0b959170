/*
 * Turns a GStreamer inventory into text and back, decides whether a stored copy still holds, and
 * answers codec manager calls from an inventory in memory. A stored copy is used only after the
 * environment, the parser, the loader's cache and the files it was made from have all agreed. The
 * backend then indexes the inventory with pointers into it, and holds it through a shared pointer
 * to const so that they stay good. Audio driver handles are addresses of the backend's own plugin
 * entries. ICInfo records the decoder it gave out, and DriverVersion answers for that one alone,
 * so the order of those two calls matters.
 */
#include "gstreamer_inventory.h"

#include "codec_answers.h"
#include "inventory_format.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Each line is a kind and its fields, separated by tabs:
//   kinotell-gstreamer-inventory 1
//   file    PATH DEVICE INODE SIZE MODIFIED_NS CHANGED_NS   (zero or more)
//   loader  CHECKSUM
//   plugins DIRECTORY
//   decoder NAME LONG_NAME PLUGIN_FILE PLUGIN_VERSION ORIGIN v|a
//   video   CODE DECODER_INDEX                     (ascending codes)
//   audio   TAG DECODER_INDEX                      (ascending tags)
//   end     CHECKSUM
// in that order, as the FFmpeg inventory's copy.
constexpr std::string_view header = "kinotell-gstreamer-inventory 1\n";
constexpr std::size_t maxCacheBytes = 4 << 20;

// Searches for a neighbouring pair that does not rise, so a duplicate fails as well: 5, 5 is
// refused, while an empty list passes. Find's binary search depends on this order.
bool Ascending(const std::vector<GstreamerInventory::Code>& codes)
{
    return std::ranges::adjacent_find(codes, [](const auto& a, const auto& b) { return a.code >= b.code; })
        == codes.end();
}

// The plugins a user installed for themselves: GStreamer loads them too.
bool UserPluginsPresent()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    // A variable that is set but empty counts as unset, so HOME is tried next. With neither, the
    // folder stays empty and no user plugins are reported.
    if (data && *data)
        folder = std::string(data) + "/gstreamer-1.0/plugins";
    else if (home && *home)
        folder = std::string(home) + "/.local/share/gstreamer-1.0/plugins";
    struct stat st{};
    // Presence alone is enough: an empty folder also counts, since its contents are not looked at.
    return !folder.empty() && stat(folder.c_str(), &st) == 0;
}

const GstreamerInventory::Code* Find(const std::vector<GstreamerInventory::Code>& codes, DWORD code)
{
    const auto at = std::ranges::lower_bound(codes, code, {}, &GstreamerInventory::Code::code);
    // lower_bound stops at the first code not below the one asked for, hence the equality test:
    // among 10 and 20, asking for 15 lands on 20 and gives null. The pointer leads into the
    // caller's vector.
    return at != codes.end() && at->code == code ? &*at : nullptr;
}

} // namespace

std::optional<std::string> SerializeGstreamerInventory(const GstreamerInventory& inv)
{
    InventoryWriter out(header);
    // Checked before writing because ParseGstreamerInventory rejects lists that do not rise, so
    // such a copy could never be read back.
    if (!Ascending(inv.videoCodes) || !Ascending(inv.audioTags))
        out.Refuse();
    for (const LibraryIdentity& f : inv.madeFrom)
        out.FileLine(f);
    out.Line({"loader", Hex16(inv.loaderCache)});
    out.Line({"plugins", inv.pluginDirectory});
    for (const GstreamerInventory::Decoder& d : inv.decoders)
        out.Line({"decoder", d.name, d.longName, d.pluginFile, d.pluginVersion, d.origin, d.video ? "v" : "a"});
    // Video goes before audio: the parser takes no video line once an audio line has been seen.
    for (const auto& [kind, codes] : {std::pair{"video", &inv.videoCodes}, std::pair{"audio", &inv.audioTags}}) {
        for (const GstreamerInventory::Code& c : *codes) {
            if (c.decoder >= inv.decoders.size())
                out.Refuse();
            out.Line({kind, std::to_string(c.code), std::to_string(c.decoder)});
        }
    }
    return out.Finish();
}

// Reads the lines as a small state machine in which part names the last section reached. A line of
// an unknown kind, with a wrong field count or out of order rejects the whole text; nothing is
// skipped or partly kept.
std::optional<GstreamerInventory> ParseGstreamerInventory(std::string_view bytes)
{
    const std::optional<std::string_view> body = InventoryBody(bytes, header);
    if (!body)
        return std::nullopt;
    GstreamerInventory inv;
    // The enumerators stand in file order and are compared with < and >= below, so a new section
    // must be added at its place in the file.
    enum class Part { Files, Loader, Plugins, Decoders, Video, Audio } part = Part::Files;
    for (const std::vector<std::string_view>& f : InventoryLines(*body)) {
        const std::string_view kind = f[0];
        // No line sets part back to Files, so file lines can stand only before the loader line.
        if (kind == "file" && part == Part::Files) {
            std::optional<LibraryIdentity> id = FileLineIdentity(f);
            if (!id)
                return std::nullopt;
            inv.madeFrom.push_back(std::move(*id));
        } else if (kind == "loader" && f.size() == 2 && part == Part::Files) {
            part = Part::Loader;
            if (!Hex16Number(f[1], inv.loaderCache))
                return std::nullopt;
        } else if (kind == "plugins" && f.size() == 2 && part == Part::Loader) {
            part = Part::Plugins;
            inv.pluginDirectory = f[1];
        } else if (kind == "decoder" && f.size() == 7 && (part == Part::Plugins || part == Part::Decoders)) {
            // Seven fields are the kind and six values. Decoder lines end at the first code line,
            // so the list is complete when code lines start to index it.
            part = Part::Decoders;
            if (!IsFileName(f[3]) || (f[6] != "v" && f[6] != "a"))
                return std::nullopt;
            inv.decoders.push_back({std::string(f[1]), std::string(f[2]), std::string(f[3]), std::string(f[4]),
                                    std::string(f[5]), f[6] == "v"});
        } else if ((kind == "video" || kind == "audio") && f.size() == 3 && part >= Part::Plugins
                   && (kind == "audio" || part <= Part::Video)) {
            // Code lines may directly follow the plugins line, but the index check below then
            // rejects them: with no decoders, even index 0 is out of range.
            part = kind == "video" ? Part::Video : Part::Audio;
            GstreamerInventory::Code c;
            if (!Number(f[1], c.code) || !Number(f[2], c.decoder) || c.decoder >= inv.decoders.size())
                return std::nullopt;
            auto& codes = kind == "video" ? inv.videoCodes : inv.audioTags;
            // Each code must be above the one before it in its own list, which keeps Find's search
            // valid and rules out duplicates.
            if (!codes.empty() && codes.back().code >= c.code)
                return std::nullopt;
            codes.push_back(c);
        } else {
            return std::nullopt;
        }
    }
    // The loader and plugins lines are required; a copy without decoders or codes is still a
    // valid, empty inventory.
    if (part < Part::Plugins)
        return std::nullopt;
    return inv;
}

void KeepGstreamerRegistryInMemory()
{
    // The last argument replaces a value that the environment already holds.
    setenv("GST_REGISTRY_DISABLE", "yes", 1);
}

std::string GstreamerInventoryCachePath()
{
    const std::string ffmpeg = CodecInventoryCachePath();
    // Keeps the folder with its slash and changes the file name: "/x/y/ffmpeg" gives
    // "/x/y/gstreamer". Without a slash, npos + 1 wraps to 0 and the name stands alone.
    return ffmpeg.substr(0, ffmpeg.rfind('/') + 1) + "gstreamer";
}

std::optional<GstreamerInventory> MatchingGstreamerInventory(const std::string& cachePath,
                                                             const std::string& modulePath, const LoaderFiles& loader)
{
    // These settings can make GStreamer load plugins other than those the copy lists, which
    // comparing the listed files would not show. They are therefore tested before the copy is
    // opened.
    if (LoaderOrVariableSet({"GST_PLUGIN_PATH", "GST_PLUGIN_PATH_1_0", "GST_PLUGIN_SYSTEM_PATH",
                             "GST_PLUGIN_SYSTEM_PATH_1_0"})
        || PreloadListed(loader.preload) || UserPluginsPresent())
        return std::nullopt;
    std::string bytes;
    // O_NOFOLLOW keeps a symbolic link at the end of the path from being followed. Any result
    // other than bytes means there is no usable copy.
    if (ReadRegularFile(cachePath, O_NOFOLLOW, maxCacheBytes, bytes) != Read::Bytes)
        return std::nullopt;
    std::optional<GstreamerInventory> inv = ParseGstreamerInventory(bytes);
    // The loader's cache decides which library files a name leads to, so a change there voids the
    // copy even when the files it lists are unchanged.
    if (!inv || LoaderCacheChecksum(loader.cache) != inv->loaderCache)
        return std::nullopt;
    if (!MadeFromTheseFiles(inv->madeFrom, modulePath))
        return std::nullopt;
    return inv;
}

DWORD PackedPluginVersion(std::string_view version)
{
    unsigned parts[3] = {};
    for (unsigned& part : parts) {
        const auto dot = version.find('.');
        // The first two parts have 8 bits each and the last has 16; a larger value would spill
        // into its neighbour, so it gives 0 instead.
        if (!Number(version.substr(0, dot), part) || part > (&part == &parts[2] ? 0xFFFFu : 0xFFu))
            return 0;
        version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    }
    return parts[0] << 24 | parts[1] << 16 | parts[2];
}

// Holds an empty inventory rather than a null pointer, so the other methods need no check of their
// own and simply find nothing.
GstreamerCodecBackend::GstreamerCodecBackend(std::string loadError)
    : inventory_(std::make_shared<const GstreamerInventory>()), loadError_(std::move(loadError))
{
}

// The inventory must not be null. Both indexes built here point into it.
GstreamerCodecBackend::GstreamerCodecBackend(std::shared_ptr<const GstreamerInventory> inventory)
    : inventory_(std::move(inventory))
{
    const GstreamerInventory& inv = *inventory_;
    // Codes that are not printable are left out of the numbered list only; ICInfo still finds them
    // when asked by the code itself.
    for (const GstreamerInventory::Code& c : inv.videoCodes)
        if (IsPrintableCode(c.code))
            listed_.push_back(&c);
    for (const GstreamerInventory::Code& c : inv.audioTags) {
        const GstreamerInventory::Decoder& decoder = inv.decoders[c.decoder];
        auto plugin = std::ranges::find(plugins_, decoder.pluginFile, &Plugin::file);
        // The first decoder met for a file speaks for its version and origin. Tags arrive
        // ascending, so each plugin's list is ascending too. The vector grows only here: later its
        // entries' addresses are handles, and adding one could move them all.
        if (plugin == plugins_.end())
            plugin = plugins_.insert(plugins_.end(), {decoder.pluginFile, &decoder, {}});
        plugin->tags.push_back(&c);
    }
}

const GstreamerInventory::Code* GstreamerCodecBackend::VideoCode(DWORD code) const
{
    return Find(inventory_->videoCodes, code);
}

void GstreamerCodecBackend::FillCompressor(ICINFO* icinfo, const GstreamerInventory::Code& code)
{
    const GstreamerInventory::Decoder& decoder = inventory_->decoders[code.decoder];
    *icinfo = ICINFO{};
    icinfo->dwSize = sizeof(ICINFO);
    icinfo->fccType = ICTYPE_VIDEO;
    // Gives the real code even when the caller asked by position, which is how a caller counting
    // upwards learns the codes.
    icinfo->fccHandler = code.code;
    AnsiToWide(decoder.name, icinfo->szName, std::size(icinfo->szName));
    AnsiToWide(decoder.longName, icinfo->szDescription, std::size(icinfo->szDescription));
    AnsiToWide(decoder.pluginFile, icinfo->szDriver, std::size(icinfo->szDriver));
    // Several decoders can share one plugin file, so the file name alone would not tell
    // DriverVersion which one is meant.
    lastGiven_ = &decoder;
}

// A small fccHandler is a position in the printable list, any other a code. With 3 listed codes, 0
// to 2 are positions and 3 is looked up as a code. Real FourCCs lie far above: four spaces are
// already 0x20202020.
BOOL GstreamerCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;
    // The AVI demuxer hands the code to the RIFF library as it is, case and all.
    const GstreamerInventory::Code* code =
        fccHandler < listed_.size() ? listed_[fccHandler] : VideoCode(fccHandler);
    if (!code)
        return 0;
    FillCompressor(icinfo, *code);
    return 1;
}

const GstreamerCodecBackend::Plugin* GstreamerCodecBackend::PluginOf(HACMDRIVERID hadid) const
{
    // The handle is compared and never dereferenced, so an unknown one gives null instead of a
    // read through a bad pointer.
    for (const Plugin& plugin : plugins_)
        if (reinterpret_cast<HACMDRIVERID>(const_cast<Plugin*>(&plugin)) == hadid)
            return &plugin;
    return nullptr;
}

MMRESULT GstreamerCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    // An open driver handle has the same value as its id, so PluginOf serves both. Without a
    // handle the question covers the tags of all plugins.
    const Plugin* plugin = had ? PluginOf(reinterpret_cast<HACMDRIVERID>(had)) : nullptr;
    if (had && !plugin)
        return MMSYSERR_INVALHANDLE;
    const GstreamerInventory::Code* found = nullptr;
    DWORD index = 0;
    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX) {
        // The position counts within the driver's own tags when a handle is given, otherwise
        // within the whole list.
        index = details->dwFormatTagIndex;
        if (plugin && index < plugin->tags.size())
            found = plugin->tags[index];
        else if (!plugin && index < inventory_->audioTags.size())
            found = &inventory_->audioTags[index];
    } else if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        // The search runs over all tags; a match is then dropped if its decoder lies in another
        // plugin than the handle's.
        found = Find(inventory_->audioTags, details->dwFormatTag);
        if (found && plugin && inventory_->decoders[found->decoder].pluginFile != plugin->file)
            found = nullptr;
    } else {
        return MMSYSERR_INVALFLAG;
    }
    if (!found)
        return ACMERR_NOTPOSSIBLE;
    details->dwFormatTagIndex = index;
    details->dwFormatTag = found->code;
    details->cbFormatSize = sizeof(WAVEFORMATEX);
    details->fdwSupport = acmSupportCodec;
    details->cFormats = 0;
    CopyText(details->szFormatTag, inventory_->decoders[found->decoder].longName.c_str());
    return MMSYSERR_NOERROR;
}

MMRESULT GstreamerCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (fdwDetails != ACM_FORMATDETAILSF_FORMAT)
        return MMSYSERR_INVALFLAG;
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx
        || details->cbwfx < waveFormatSize)
        return MMSYSERR_INVALPARAM;
    if (had && !PluginOf(reinterpret_cast<HACMDRIVERID>(had)))
        return MMSYSERR_INVALHANDLE;
    WAVEFORMATEX wf{};
    // Copies no more than the caller's buffer or the local structure holds, whichever is smaller;
    // fields the caller did not supply stay zero.
    std::memcpy(&wf, details->pwfx, details->cbwfx < sizeof wf ? details->cbwfx : sizeof wf);
    // The caller names the tag twice, and the two must agree before either is used.
    if (wf.wFormatTag != details->dwFormatTag)
        return MMSYSERR_INVALPARAM;
    if (!Find(inventory_->audioTags, wf.wFormatTag) || wf.nChannels == 0 || wf.nSamplesPerSec == 0)
        return ACMERR_NOTPOSSIBLE;
    details->fdwSupport = acmSupportCodec;
    DescribeFormat(wf, details->szFormat);
    return MMSYSERR_NOERROR;
}

MMRESULT GstreamerCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    // A callback that returns false ends the walk early, which still counts as success.
    for (Plugin& plugin : plugins_)
        if (!fnCallback(reinterpret_cast<HACMDRIVERID>(&plugin), dwInstance, acmSupportCodec))
            break;
    return MMSYSERR_NOERROR;
}

MMRESULT GstreamerCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA) || fdwDetails != 0)
        return MMSYSERR_INVALPARAM;
    const Plugin* plugin = PluginOf(hadid);
    if (!plugin)
        return MMSYSERR_INVALHANDLE;
    // The size is saved first, because clearing the structure would wipe the value the caller set.
    const DWORD cbStruct = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = cbStruct;
    details->fccType = mmioFOURCC('a', 'u', 'd', 'c');
    details->vdwDriver = PackedPluginVersion(plugin->first->pluginVersion);
    details->fdwSupport = acmSupportCodec;
    details->cFormatTags = static_cast<DWORD>(plugin->tags.size());
    // The short name has room for 31 bytes: the file; the long name says whose.
    CopyText(details->szShortName, plugin->file.c_str());
    std::snprintf(details->szLongName, sizeof details->szLongName, "%s (%s)", plugin->first->origin.c_str(),
                  plugin->file.c_str());
    CopyText(details->szFeatures, "Decodes the audio format tags of the AVI format.");
    return MMSYSERR_NOERROR;
}

// Opening allocates nothing: the handle is the id itself, so repeated opens give equal handles and
// closing one only checks it.
MMRESULT GstreamerCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    if (!phad || fdwOpen != 0)
        return MMSYSERR_INVALPARAM;
    if (!PluginOf(hadid))
        return MMSYSERR_INVALHANDLE;
    *phad = reinterpret_cast<HACMDRIVER>(hadid);
    return MMSYSERR_NOERROR;
}

MMRESULT GstreamerCodecBackend::acmDriverClose(HACMDRIVER had, DWORD)
{
    return PluginOf(reinterpret_cast<HACMDRIVERID>(had)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

std::string GstreamerCodecBackend::SystemDirectory() const
{
    return inventory_->pluginDirectory;
}

std::optional<DriverVersionStrings> GstreamerCodecBackend::DriverVersion(std::string_view path) const
{
    const std::string prefix = inventory_->pluginDirectory + "/";
    // Nothing is given before a successful ICInfo call, nor for a path that is just the folder or
    // lies outside it.
    if (!lastGiven_ || path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view name = path.substr(prefix.size());
    // Cuts at the first NUL, so a view over a whole fixed-size buffer compares like the text in
    // it. With the folder "/p", "/p/libgstjpeg.so" leaves "libgstjpeg.so".
    name = name.substr(0, name.find('\0'));
    if (name != lastGiven_->pluginFile)
        return std::nullopt;
    return DecoderVersionStrings(lastGiven_->origin, lastGiven_->longName, lastGiven_->pluginVersion,
                                 lastGiven_->name);
}
