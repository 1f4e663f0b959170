/*
 * Writes a codec inventory as tab-separated text closed by a checksum, reads it back, and answers
 * Video for Windows and ACM queries from it. A cached copy is used only when
 * MatchingCachedInventory finds the environment, the loader's preload list and cache, and the
 * identity of each recorded library as they were when it was made. While a ScopedCacheChecks
 * lives, file checks on its thread are remembered in the structure that seenNow points to. The
 * writer and the parser must agree on the order of lines, since ParseInventory refuses a line out
 * of its place. InventoryCodecBackend keeps pointers into the inventory it shares, so that
 * inventory must stay unchanged while the backend lives.
 */
#include "codec_inventory.h"

#include "codec_answers.h"
#include "inventory_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace {

// Each line is a kind and its fields, separated by tabs:
//   kinotell-codec-inventory 2
//   file    PATH DEVICE INODE SIZE MODIFIED_NS CHANGED_NS   (one or more)
//   loader  CHECKSUM                               (of the loader's cache)
//   driver  FILE DIRECTORY VERSION VERSION_TEXT FFMPEG_VERSION LICENSE
//   decoder NAME LONG_NAME v|o                     (v: a video decoder)
//   video   CODE DECODER                           (DECODER empty: none)
//   audio   TAG DECODER
//   end     CHECKSUM
// in that order; CHECKSUM is the FNV-1a hash of every byte before "end",
// in 16 hexadecimal digits, and the line after it ends the bytes.
// Version 1 had no change times and no loader line: such copies are refused.
constexpr std::string_view header = "kinotell-codec-inventory 2\n";
// That is 4,194,304 bytes; a larger cache file is refused by ReadRegularFile, so it counts as no
// match.
constexpr std::size_t maxCacheBytes = 4 << 20;
// ld.so.cache lists every library of the system: some hundred kilobytes.
constexpr std::size_t maxLoaderCacheBytes = 64 << 20;

} // namespace

namespace {

// The starting value of 64-bit FNV-1a, and so the checksum when nothing is hashed. FileChecksum
// also gives it for a missing file, which makes a missing loader cache and an empty one equal.
constexpr std::uint64_t checksumOfNoBytes = 14695981039346656037ull;

// The checksum of bytes that follow those whose checksum is hash.
std::uint64_t ChecksumOnward(std::uint64_t hash, std::string_view bytes)
{
    // The bytes are taken as unsigned char, because a negative char would be sign-extended and
    // change the upper bits of the hash. The multiplication wraps modulo 2 to the 64th, as FNV-1a
    // requires.
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The checksum of a regular file of at most maxBytes, a piece at a time as
// it is read: its bytes are not kept. That of no bytes when there is none.
std::optional<std::uint64_t> FileChecksum(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path names a FIFO; the S_ISREG
    // test then refuses it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only a file that does not exist counts as empty. Any other failure, such as a denied
    // permission, gives nullopt, which equals no recorded checksum.
    if (fd < 0)
        return errno == ENOENT ? std::optional(checksumOfNoBytes) : std::nullopt;
    struct stat st{};
    std::optional<std::uint64_t> result;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        std::uint64_t hash = checksumOfNoBytes;
        std::size_t total = 0;
        char piece[16384];
        for (;;) {
            const ssize_t n = read(fd, piece, sizeof piece);
            // The sign is tested before the cast, since -1 as size_t would be a huge count. The
            // running total is checked as well as st_size because the file may grow while it is
            // read. Both breaks leave result empty.
            if (n < 0 || (total += static_cast<std::size_t>(n)) > maxBytes)
                break;
            // Only the end of the file sets the result, so a hash of part of the file is never
            // returned.
            if (n == 0) {
                result = hash;
                break;
            }
            hash = ChecksumOnward(hash, std::string_view(piece, static_cast<std::size_t>(n)));
        }
    }
    close(fd);
    return result;
}

} // namespace

std::uint64_t InventoryChecksum(std::string_view bytes)
{
    return ChecksumOnward(checksumOfNoBytes, bytes);
}

bool Carriable(std::string_view text)
{
    // The length 3 is given because the set holds a NUL, where a plain C string would end. Tab and
    // newline would split a field or a line, and InventoryBody refuses bytes that hold a NUL.
    return text.find_first_of(std::string_view("\t\n\0", 3)) == std::string_view::npos;
}

namespace {

// Upper-cases the ASCII letters of a code byte by byte, whatever the locale, and leaves other
// bytes alone. For example 'x' is 0x78 and becomes 0x58, so "xvid" and "XVID" give the same
// number.
constexpr FOURCC UpperCode(FOURCC code)
{
    FOURCC upper = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        FOURCC c = (code >> shift) & 0xFF;
        if (c >= 'a' && c <= 'z')
            c ^= 0x20;
        upper |= c << shift;
    }
    return upper;
}

// The address of a static serves as the identifier: it is never null and stays the same while the
// process runs. It is only compared, never read through.
HACMDRIVERID TheDriverId()
{
    static char driver;
    return reinterpret_cast<HACMDRIVERID>(&driver);
}

// A second static, so its address differs from that of TheDriverId, and an identifier passed where
// a handle is due is refused.
HACMDRIVER TheDriverHandle()
{
    static char handle;
    return reinterpret_cast<HACMDRIVER>(&handle);
}

} // namespace

// A decoder's name becomes the name of its driver file, which the codec
// page reads in the driver directory: a name, never a path.
bool IsFileName(std::string_view name)
{
    // Two dots are refused anywhere in the name, so "a..b" fails as well as "..". The empty name
    // is refused too, which lets an empty field in a video line mean no decoder.
    return !name.empty() && name.find('/') == std::string_view::npos && name.find("..") == std::string_view::npos
        && name != ".";
}

// Pads with zeros to 16 digits, so 255 becomes "00000000000000ff"; the 17th character is the
// terminating NUL. Hex16Number accepts exactly this form.
std::string Hex16(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The digits are checked first because from_chars would also take upper case and would stop
// quietly at a foreign character. Sixteen digits always fit in 64 bits, so no overflow can occur.
bool Hex16Number(std::string_view text, std::uint64_t& value)
{
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos
        && std::from_chars(text.data(), text.data() + 16, value, 16).ec == std::errc();
}

// Appends the file to what bytes already holds. On any result but Read::Bytes the string is cut
// back to its former length, so the caller never sees part of a file.
Read ReadRegularFile(const std::string& path, int flags, std::size_t maxBytes, std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
    if (fd < 0)
        return errno == ENOENT ? Read::Missing : Read::Failed;
    struct stat st{};
    Read result = Read::Failed;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes) {
        // Read into room for the size fstat gave and a byte more, to the
        // end: the file may have grown since.
        const std::size_t start = bytes.size();
        // Position in the whole string, not in the file: at - start is the number of bytes read so
        // far.
        std::size_t at = start;
        bytes.resize(start + static_cast<std::size_t>(st.st_size) + 1);
        for (;;) {
            // A read into no room would return 0 and look like the end of the file, so the string
            // grows first. A file of 100 bytes gets room for 101: the first read may fill 100 and
            // the next finds the end without growing. The limit of maxBytes + 1 leaves one byte by
            // which a file that is too long shows itself.
            if (at == bytes.size())
                bytes.resize(std::min(bytes.size() * 2, start + maxBytes + 1));
            const ssize_t n = read(fd, bytes.data() + at, bytes.size() - at);
            if (n < 0)
                break;
            at += static_cast<std::size_t>(n);
            if (at - start > maxBytes)
                break;
            if (n == 0) {
                result = Read::Bytes;
                break;
            }
        }
        bytes.resize(result == Read::Bytes ? at : start);
    }
    close(fd);
    return result;
}

// Compares everything but the path, so a library reached through another name or a symbolic link
// is still recognised. The change time matters beside the modification time, because a program can
// set the latter back.
bool SameFile(const LibraryIdentity& a, const LibraryIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs
        && a.changedNs == b.changedNs;
}

// Answers true in doubt: when stat fails for a reason other than a missing file, or when the path
// is not a regular file. That makes MatchingCachedInventory pass over the cache. Only a missing or
// an empty regular file gives false.
bool PreloadListed(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return errno != ENOENT;
    return !S_ISREG(st.st_mode) || st.st_size > 0;
}

bool ChangesLoaderChoice(std::string_view name)
{
    // The variables ld.so reads to search elsewhere, add libraries, or
    // pick another hardware capability's subdirectory.
    for (const std::string_view variable :
         {"LD_LIBRARY_PATH", "LD_PRELOAD", "LD_AUDIT", "LD_ASSUME_KERNEL", "LD_HWCAP_MASK", "GLIBC_TUNABLES"})
        if (name == variable)
            return true;
    return false;
}

// What one scope has looked up, by path. Failed lookups are kept as nullopt too, so within a scope
// a missing file stays missing even if it appears meanwhile.
struct ScopedCacheChecks::Seen {
    std::unordered_map<std::string, std::optional<LibraryIdentity>> identities;
    std::unordered_map<std::string, std::optional<std::uint64_t>> loaderCaches;
};

namespace {

// The innermost live scope's answers on this thread, or null when there is none. Other threads do
// not see them, so the maps need no lock.
thread_local ScopedCacheChecks::Seen* seenNow = nullptr;

// Looked up once per ScopedCacheChecks, at every call without one.
template <typename Value, typename Look>
Value SeenOrLook(std::unordered_map<std::string, Value>* seen, const std::string& key, Look look)
{
    if (!seen)
        return look();
    const auto known = seen->find(key);
    if (known != seen->end())
        return known->second;
    // The value is returned as a copy, so it stays valid when the map grows or the scope ends.
    return seen->emplace(key, look()).first->second;
}

std::optional<LibraryIdentity> CheckedIdentityOf(const std::string& path)
{
    return SeenOrLook(seenNow ? &seenNow->identities : nullptr, path, [&] { return IdentityOf(path); });
}

} // namespace

// A nested scope starts with empty maps and looks everything up afresh; the outer scope's answers
// are only set aside. Scopes must end in the reverse order of their start, on the thread that made
// them.
ScopedCacheChecks::ScopedCacheChecks() : seen_(std::make_unique<Seen>()), outer_(seenNow)
{
    seenNow = seen_.get();
}

ScopedCacheChecks::~ScopedCacheChecks()
{
    // This runs before the member seen_ is destroyed, so seenNow never points to freed maps.
    seenNow = outer_;
}

std::optional<std::uint64_t> LoaderCacheChecksum(const std::string& path)
{
    return SeenOrLook(seenNow ? &seenNow->loaderCaches : nullptr, path,
                      [&] { return FileChecksum(path, maxLoaderCacheBytes); });
}

// Uses stat, which follows symbolic links: the identity is that of the target, while path stays as
// the caller gave it.
std::optional<LibraryIdentity> IdentityOf(const std::string& path)
{
    struct stat st{};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    LibraryIdentity id;
    id.path = path;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005. The
    // cast comes first so that the product is computed in 64 bits.
    id.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    id.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return id;
}

void InventoryWriter::Line(std::initializer_list<std::string_view> fields)
{
    bool first = true;
    for (const std::string_view field : fields) {
        // One field that cannot be carried spoils the whole inventory: the flag never returns to
        // true, and Finish then gives nothing. The line is still added, so callers need not check
        // each one.
        carriable_ = carriable_ && Carriable(field);
        if (!first)
            out_ += '\t';
        out_ += field;
        first = false;
    }
    out_ += '\n';
}

void InventoryWriter::FileLine(const LibraryIdentity& f)
{
    // The views refer to temporary strings, which live until this full expression ends; Line
    // copies them before that.
    Line({"file", f.path, std::to_string(f.device), std::to_string(f.inode), std::to_string(f.size),
          std::to_string(f.modifiedNs), std::to_string(f.changedNs)});
}

std::optional<std::string> InventoryWriter::Finish() const
{
    if (!carriable_)
        return std::nullopt;
    return out_ + "end\t" + Hex16(InventoryChecksum(out_)) + "\n";
}

// Returns the lines between the header and the end line, or nullopt when the frame or the checksum
// is wrong. The result is a view into bytes, which must outlive it.
std::optional<std::string_view> InventoryBody(std::string_view bytes, std::string_view header)
{
    if (!bytes.starts_with(header) || bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The last end line is sought, and it must close the bytes: after the five characters of
    // "\nend\t" exactly 16 digits and a newline may follow, which makes 17.
    const auto endAt = bytes.rfind("\nend\t");
    if (endAt == std::string_view::npos)
        return std::nullopt;
    // The newline before "end" belongs to the body, as it did when Finish computed the checksum.
    // The header is hashed too and is cut off only on return.
    const std::string_view body = bytes.substr(0, endAt + 1);
    const std::string_view endLine = bytes.substr(endAt + 5);
    std::uint64_t checksum = 0;
    if (endLine.size() != 17 || endLine.back() != '\n' || !Hex16Number(endLine.substr(0, 16), checksum)
        || checksum != InventoryChecksum(body))
        return std::nullopt;
    return body.substr(header.size());
}

// Gives the fields of the next line as views into the body and replaces what the vector held.
// There is always at least one field, so callers may read fields[0]: an empty line gives one empty
// field, and "video\t5\t" gives three, the last of them empty.
bool InventoryLineReader::Next(std::vector<std::string_view>& fields)
{
    if (rest_.empty())
        return false;
    const auto newline = rest_.find('\n');
    std::string_view line = rest_.substr(0, newline);
    rest_.remove_prefix(newline == std::string_view::npos ? rest_.size() : newline + 1);
    fields.clear();
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return true;
        line.remove_prefix(tab + 1);
    }
}

std::vector<std::vector<std::string_view>> InventoryLines(std::string_view body)
{
    std::vector<std::vector<std::string_view>> lines;
    std::vector<std::string_view> fields;
    for (InventoryLineReader reader(body); reader.Next(fields);)
        lines.push_back(fields);
    return lines;
}

std::optional<LibraryIdentity> FileLineIdentity(const std::vector<std::string_view>& f)
{
    LibraryIdentity id;
    // The count is tested first, so the indices up to f[6] are valid from here on.
    if (f.size() != 7 || f[0] != "file")
        return std::nullopt;
    id.path = f[1];
    if (id.path.empty() || !Number(f[2], id.device) || !Number(f[3], id.inode) || !Number(f[4], id.size)
        || !Number(f[5], id.modifiedNs) || !Number(f[6], id.changedNs))
        return std::nullopt;
    return id;
}

// True when the environment holds a non-empty value for one of the loader's variables or for a
// name in also. An entry such as "LD_PRELOAD=" counts as not set.
bool LoaderOrVariableSet(std::initializer_list<std::string_view> also)
{
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        const auto equals = entry.find('=');
        if (equals == std::string_view::npos || equals + 1 == entry.size())
            continue;
        const std::string_view name = entry.substr(0, equals);
        if (ChangesLoaderChoice(name) || std::find(also.begin(), also.end(), name) != also.end())
            return true;
    }
    return false;
}

// Each recorded file must still have its recorded identity, and one of them must be the module
// itself. An empty list gives false, and so does a module that cannot be looked up.
bool MadeFromTheseFiles(const std::vector<LibraryIdentity>& madeFrom, const std::string& modulePath)
{
    const std::optional<LibraryIdentity> module = CheckedIdentityOf(modulePath);
    bool madeFromModule = false;
    for (const LibraryIdentity& made : madeFrom) {
        // A file that is gone gives nullopt, which is unequal to any identity.
        if (CheckedIdentityOf(made.path) != made)
            return false;
        madeFromModule = madeFromModule || (module && SameFile(made, *module));
    }
    return madeFromModule;
}

// Writes the lines in the order ParseInventory demands. Gives nullopt when a text, such as a path
// or a decoder's long name, holds a tab, newline or NUL.
std::optional<std::string> SerializeInventory(const CodecInventory& inv)
{
    InventoryWriter out(header);
    for (const LibraryIdentity& f : inv.madeFrom)
        out.FileLine(f);
    out.Line({"loader", Hex16(inv.loaderCache)});
    out.Line({"driver", inv.driverFile, inv.directory, std::to_string(inv.version), inv.versionText,
              inv.ffmpegVersion, inv.license});
    for (const CodecInventory::Decoder& d : inv.decoders)
        out.Line({"decoder", d.name, d.longName, d.video ? "v" : "o"});
    for (const CodecInventory::VideoTag& v : inv.videoTags)
        out.Line({"video", std::to_string(v.code), v.decoder});
    for (const CodecInventory::AudioTag& a : inv.audioTags)
        out.Line({"audio", std::to_string(a.tag), a.decoder});
    return out.Finish();
}

std::optional<CodecInventory> ParseInventory(std::string_view bytes)
{
    const std::optional<std::string_view> body = InventoryBody(bytes, header);
    if (!body)
        return std::nullopt;

    // The checksum shows the bytes are as written; what follows checks they
    // were written by this format all the same.
    CodecInventory inv;
    // The part last read. The order of the names matters, since the tests below compare parts with
    // < and >=: a line may stay in its part or move on, but never go back.
    enum class Part { Files, Loader, Driver, Decoders, Video, Audio } part = Part::Files;
    // Room for every line in each list: the lists are read without growing.
    const auto lineCount = static_cast<std::size_t>(std::count(body->begin(), body->end(), '\n'));
    inv.decoders.reserve(lineCount);
    inv.videoTags.reserve(lineCount);
    // The keys are views into bytes, which outlive this map. Decoders come before the tags that
    // name them, so each reference can be checked as soon as it is read.
    std::unordered_map<std::string_view, bool> decoderNames; // name, seen
    decoderNames.reserve(lineCount);
    std::vector<std::string_view> f;
    for (InventoryLineReader lines(*body); lines.Next(f);) {
        const std::string_view kind = f[0];
        if (kind == "file" && part == Part::Files) {
            std::optional<LibraryIdentity> id = FileLineIdentity(f);
            if (!id)
                return std::nullopt;
            inv.madeFrom.push_back(std::move(*id));
        } else if (kind == "loader" && f.size() == 2 && part == Part::Files && !inv.madeFrom.empty()) {
            part = Part::Loader;
            if (!Hex16Number(f[1], inv.loaderCache))
                return std::nullopt;
        } else if (kind == "driver" && f.size() == 7 && part == Part::Loader) {
            part = Part::Driver;
            inv.driverFile = f[1];
            inv.directory = f[2];
            if (!IsFileName(inv.driverFile) || !Number(f[3], inv.version))
                return std::nullopt;
            inv.versionText = f[4];
            inv.ffmpegVersion = f[5];
            inv.license = f[6];
        } else if (kind == "decoder" && f.size() == 4 && (part == Part::Driver || part == Part::Decoders)) {
            part = Part::Decoders;
            // A repeated name is refused, since tags refer to a decoder by name alone.
            if (!IsFileName(f[1]) || (f[3] != "v" && f[3] != "o") || !decoderNames.emplace(f[1], true).second)
                return std::nullopt;
            inv.decoders.push_back({std::string(f[1]), std::string(f[2]), f[3] == "v"});
        } else if (kind == "video" && f.size() == 3 && part >= Part::Driver && part <= Part::Video) {
            part = Part::Video;
            CodecInventory::VideoTag v;
            // An empty decoder is allowed here: the code is known, but nothing decodes it. An
            // audio line must always name a decoder.
            if (!Number(f[1], v.code) || (!f[2].empty() && !decoderNames.contains(f[2])))
                return std::nullopt;
            v.decoder = f[2];
            inv.videoTags.push_back(std::move(v));
        } else if (kind == "audio" && f.size() == 3 && part >= Part::Driver) {
            part = Part::Audio;
            CodecInventory::AudioTag a;
            // Tags must rise strictly, so 1 then 85 passes while 85 then 85 is refused. Each tag
            // therefore occurs once, and acmFormatTagDetailsA finds at most one match.
            if (!Number(f[1], a.tag) || !decoderNames.contains(f[2])
                || (!inv.audioTags.empty() && inv.audioTags.back().tag >= a.tag))
                return std::nullopt;
            a.decoder = f[2];
            inv.audioTags.push_back(std::move(a));
        } else {
            return std::nullopt;
        }
    }
    // Reaching the driver line is enough: an inventory without decoders or tags is valid, but one
    // that stops at its file or loader lines is not.
    if (part < Part::Driver)
        return std::nullopt;
    return inv;
}

std::string CodecInventoryCachePath()
{
    return KINOTELL_CODEC_CACHE;
}

// Gives the cached inventory only if a fresh one should come out the same; every doubt gives
// nullopt. The environment and the preload list come first, as they need no reading of the cache.
std::optional<CodecInventory> MatchingCachedInventory(const std::string& cachePath, const std::string& modulePath,
                                                      const LoaderFiles& loader)
{
    if (LoaderOrVariableSet() || PreloadListed(loader.preload))
        return std::nullopt;
    std::string bytes;
    // With O_NOFOLLOW a symbolic link as the last part of the cache path is refused, not followed.
    if (ReadRegularFile(cachePath, O_NOFOLLOW, maxCacheBytes, bytes) != Read::Bytes)
        return std::nullopt;
    std::optional<CodecInventory> inv = ParseInventory(bytes);
    // A loader cache that could not be read gives nullopt, which differs from every recorded
    // checksum, so the inventory is refused.
    if (!inv || LoaderCacheChecksum(loader.cache) != inv->loaderCache)
        return std::nullopt;
    // The module is known by its identity whatever path names it.
    if (!MadeFromTheseFiles(inv->madeFrom, modulePath))
        return std::nullopt;
    return inv;
}

InventoryCodecBackend::InventoryCodecBackend(std::shared_ptr<const CodecInventory> inventory)
    : inventory_(std::move(inventory))
{
    // The map points into the vector of decoders, which stays in place because inventory_ is
    // shared and const.
    for (const CodecInventory::Decoder& d : inventory_->decoders)
        byName_.emplace(d.name, &d);
    std::unordered_set<FOURCC> listed;
    for (const CodecInventory::VideoTag& row : inventory_->videoTags) {
        // For a repeated code the first row that names a decoder is listed. The conditions run
        // from left to right, so a row without a decoder does not mark its code as listed.
        if (IsPrintableCode(row.code) && !row.decoder.empty() && listed.insert(row.code).second)
            listed_.push_back({row.code, DecoderNamed(row.decoder)});
    }
}

const CodecInventory::Decoder* InventoryCodecBackend::DecoderNamed(std::string_view name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
}

// As FFmpeg's AVI reader: the exact code first, then the code upper-cased.
const CodecInventory::Decoder* InventoryCodecBackend::DecoderForCode(FOURCC code)
{
    auto known = decoderByCode_.find(code);
    if (known != decoderByCode_.end())
        return known->second;
    // An exact match ends the search even when its row names no decoder; the upper-cased
    // comparison is not tried then. Otherwise a request for "xvid" can find a row for "XVID", and
    // the first such row wins.
    const CodecInventory::VideoTag* row = nullptr;
    for (const CodecInventory::VideoTag& v : inventory_->videoTags) {
        if (v.code == code) {
            row = &v;
            break;
        }
    }
    for (const CodecInventory::VideoTag& v : inventory_->videoTags) {
        if (row)
            break;
        if (UpperCode(v.code) == UpperCode(code))
            row = &v;
    }
    // Emptying the map before the insertion keeps it at 4096 entries or fewer. It only saves
    // searches, so nothing is lost but time. Codes without a decoder are remembered as null.
    if (decoderByCode_.size() >= maxRememberedCodes) // files with ever new codes
        decoderByCode_.clear();
    return decoderByCode_.emplace(code, row && !row->decoder.empty() ? DecoderNamed(row->decoder) : nullptr)
        .first->second;
}

BOOL InventoryCodecBackend::ICInfo(DWORD fccType, DWORD fccHandler, ICINFO* icinfo)
{
    if (fccType != ICTYPE_VIDEO || !icinfo)
        return 0;
    // The handler is either a position in the list or a code. A code of four printable characters
    // is at least 0x20202020, or 538,976,288, far above any position, so the two do not collide.
    if (fccHandler < listed_.size()) {
        const Listed& l = listed_[fccHandler];
        if (!l.decoder)
            return 0;
        FillCompressor(icinfo, l.code, l.decoder->name.c_str(), l.decoder->longName.c_str());
        return 1;
    }
    const CodecInventory::Decoder* decoder = DecoderForCode(fccHandler);
    if (!decoder)
        return 0;
    // The answer carries the code as the caller wrote it, not the spelling of the row that
    // matched.
    FillCompressor(icinfo, fccHandler, decoder->name.c_str(), decoder->longName.c_str());
    return 1;
}

// Describes one audio tag, found by its position or by its number. A null driver handle is
// accepted, as there is only one driver. Nothing is written to details unless the result is
// MMSYSERR_NOERROR.
MMRESULT InventoryCodecBackend::acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMFORMATTAGDETAILSA))
        return MMSYSERR_INVALPARAM;
    if (had && had != TheDriverHandle())
        return MMSYSERR_INVALHANDLE;

    const std::vector<CodecInventory::AudioTag>& audio = inventory_->audioTags;
    const CodecInventory::AudioTag* found = nullptr;
    DWORD index = 0;
    if (fdwDetails == ACM_FORMATTAGDETAILSF_INDEX) {
        index = details->dwFormatTagIndex;
        if (index < audio.size())
            found = &audio[index];
    } else if (fdwDetails == ACM_FORMATTAGDETAILSF_FORMATTAG) {
        for (const CodecInventory::AudioTag& a : audio)
            if (a.tag == details->dwFormatTag)
                found = &a;
        if (found)
            index = static_cast<DWORD>(found - audio.data());
    } else {
        return MMSYSERR_INVALFLAG;
    }
    const CodecInventory::Decoder* decoder = found ? DecoderNamed(found->decoder) : nullptr;
    if (!decoder)
        return ACMERR_NOTPOSSIBLE;

    details->dwFormatTagIndex = index;
    details->dwFormatTag = found->tag;
    details->cbFormatSize = sizeof(WAVEFORMATEX);
    details->fdwSupport = acmSupportCodec;
    details->cFormats = 0; // formats are described on demand, not listed
    CopyText(details->szFormatTag, decoder->longName.c_str());
    return MMSYSERR_NOERROR;
}

MMRESULT InventoryCodecBackend::acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* details, DWORD fdwDetails)
{
    if (fdwDetails != ACM_FORMATDETAILSF_FORMAT)
        return MMSYSERR_INVALFLAG;
    if (!details || details->cbStruct < sizeof(ACMFORMATDETAILSA) || !details->pwfx
        || details->cbwfx < waveFormatSize)
        return MMSYSERR_INVALPARAM;
    if (had && had != TheDriverHandle())
        return MMSYSERR_INVALHANDLE;

    // Read no more than the caller says the format holds.
    WAVEFORMATEX wf{};
    // A caller may pass the 16 bytes without cbSize; the fields not copied keep the zeros set
    // above. A longer format is cut to the size of WAVEFORMATEX.
    std::memcpy(&wf, details->pwfx, details->cbwfx < sizeof wf ? details->cbwfx : sizeof wf);
    if (wf.wFormatTag != details->dwFormatTag)
        return MMSYSERR_INVALPARAM;
    bool known = false;
    for (const CodecInventory::AudioTag& a : inventory_->audioTags)
        known = known || a.tag == wf.wFormatTag;
    // A known tag is not enough, since the format must also have usable values. PCM of 24 bits
    // takes 3 bytes and passes, while 40 bits takes 5 and is refused.
    if (!known || !CanDecode(wf))
        return ACMERR_NOTPOSSIBLE;
    details->fdwSupport = acmSupportCodec;
    DescribeFormat(wf, details->szFormat);
    return MMSYSERR_NOERROR;
}

MMRESULT InventoryCodecBackend::acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD)
{
    if (!fnCallback)
        return MMSYSERR_INVALPARAM;
    // The callback's result, which says whether to go on, is not needed: this is the only driver.
    fnCallback(TheDriverId(), dwInstance, acmSupportCodec);
    return MMSYSERR_NOERROR;
}

MMRESULT InventoryCodecBackend::acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* details, DWORD fdwDetails)
{
    if (!details || details->cbStruct < sizeof(ACMDRIVERDETAILSA) || fdwDetails != 0)
        return MMSYSERR_INVALPARAM;
    if (hadid != TheDriverId())
        return MMSYSERR_INVALHANDLE;

    const CodecInventory& inv = *inventory_;
    // The assignment below clears the whole structure, so the size the caller set is kept and put
    // back. The test above made sure that the caller's structure has room for it.
    const DWORD cbStruct = details->cbStruct;
    *details = ACMDRIVERDETAILSA{};
    details->cbStruct = cbStruct;
    details->fccType = mmioFOURCC('a', 'u', 'd', 'c');
    details->vdwACM = inv.version;
    details->vdwDriver = inv.version;
    details->fdwSupport = acmSupportCodec;
    // The count matches the positions acmFormatTagDetailsA accepts, from 0 to one less than this
    // number.
    details->cFormatTags = static_cast<DWORD>(inv.audioTags.size());
    CopyText(details->szShortName, "FFmpeg");
    std::snprintf(details->szLongName, sizeof details->szLongName, "FFmpeg %s (%s)", inv.ffmpegVersion.c_str(),
                  inv.driverFile.c_str());
    CopyText(details->szCopyright, "Copyright (c) the FFmpeg developers");
    CopyText(details->szLicensing, inv.license.c_str());
    CopyText(details->szFeatures, "Decodes the audio format tags of the WAVE format.");
    return MMSYSERR_NOERROR;
}

// Every open gives the same handle and keeps no count, so acmDriverClose has nothing to release
// and only checks the handle.
MMRESULT InventoryCodecBackend::acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen)
{
    if (!phad || fdwOpen != 0)
        return MMSYSERR_INVALPARAM;
    if (hadid != TheDriverId())
        return MMSYSERR_INVALHANDLE;
    *phad = TheDriverHandle();
    return MMSYSERR_NOERROR;
}

MMRESULT InventoryCodecBackend::acmDriverClose(HACMDRIVER had, DWORD)
{
    return had == TheDriverHandle() ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

std::string InventoryCodecBackend::SystemDirectory() const
{
    return inventory_->directory;
}

// Answers for a path made of the inventory's directory, a slash and a video decoder's name. With
// the directory "/usr/lib", the path "/usr/lib/mpeg4" leaves "mpeg4" to look up. Nothing is read
// from disk.
std::optional<DriverVersionStrings> InventoryCodecBackend::DriverVersion(std::string_view path) const
{
    const std::string prefix = inventory_->directory + "/";
    // The path must be longer than the prefix, so the name is not empty before it is cut at a NUL.
    if (path.size() <= prefix.size() || path.substr(0, prefix.size()) != prefix)
        return std::nullopt;
    std::string_view name = path.substr(prefix.size());
    name = name.substr(0, name.find('\0')); // the name as a C string
    const CodecInventory::Decoder* decoder = DecoderNamed(name);
    if (!decoder || !decoder->video)
        return std::nullopt;
    return DecoderVersionStrings("FFmpeg", decoder->longName, inventory_->versionText, decoder->name);
}
