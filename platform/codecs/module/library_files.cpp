/*
 * Finds out, before the dynamic loader maps anything, whether a module or a library it depends on
 * is shorter than its own ELF headers say. LibraryCutShort walks the dependencies breadth first:
 * it maps a file, has ReadElfFileFacts take from it the length it needs, the libraries it names
 * and its search path, then queues the files those names may lead to. Names are looked up in the
 * object's search path and in the loader's cache through LoaderCachePaths. Reads at offsets taken
 * from a file go through At and TextAt, which give nothing when the offset leads outside the
 * bytes.
 */
#include "library_files.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <optional>
#include <unordered_set>

namespace {

template <typename T>
std::optional<T> At(std::span<const std::uint8_t> bytes, std::uint64_t offset)
{
    // Subtracting only after the first test keeps a huge offset from wrapping round. An 8-byte
    // value at offset 60 of a 64-byte file has 4 bytes left and gives nothing.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// The zero-terminated text at offset, if it ends within the bytes.
std::optional<std::string> TextAt(std::span<const std::uint8_t> bytes, std::uint64_t offset)
{
    if (offset >= bytes.size())
        return std::nullopt;
    const auto* start = reinterpret_cast<const char*>(bytes.data() + offset);
    const std::size_t room = bytes.size() - static_cast<std::size_t>(offset);
    const std::size_t length = strnlen(start, room);
    // No zero was found before the end of the bytes, so the text itself is incomplete.
    if (length == room)
        return std::nullopt;
    return std::string(start, length);
}

// A sum that wraps becomes the largest value, so it counts as past the end of a file: UINT64_MAX -
// 7 plus 16 would otherwise come out as 8.
std::uint64_t End(std::uint64_t offset, std::uint64_t size)
{
    return offset + size < offset ? UINT64_MAX : offset + size;
}

// A mapping of a whole file, read-only, no longer than the file: touching
// it never faults past the end.
class MappedFile {
public:
    explicit MappedFile(const std::string& path)
    {
        // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, which the
        // regular-file test then turns away.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return;
        struct stat st{};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* at = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (at != MAP_FAILED)
                bytes_ = {static_cast<const std::uint8_t*>(at), static_cast<std::size_t>(st.st_size)};
        }
        // The mapping stays valid without the descriptor.
        close(fd);
    }
    ~MappedFile()
    {
        if (!bytes_.empty())
            munmap(const_cast<std::uint8_t*>(bytes_.data()), bytes_.size());
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::span<const std::uint8_t> bytes_;
};

bool Exists(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The directories the loader searches last, after its cache.
constexpr const char* systemDirectories[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu",
                                             "/lib/aarch64-linux-gnu", "/usr/lib/aarch64-linux-gnu",
                                             "/lib64", "/usr/lib64", "/lib", "/usr/lib"};

} // namespace

// Facts are filled in as far as the headers can be followed: each early return hands back what was
// gathered so far, so bytesNeeded can be set while needed is still empty.
ElfFileFacts ReadElfFileFacts(std::span<const std::uint8_t> file)
{
    ElfFileFacts facts;
    const std::optional<Elf64_Ehdr> header = At<Elf64_Ehdr>(file, 0);
    if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64
        || header->e_ident[EI_DATA] != ELFDATA2LSB || header->e_phentsize != sizeof(Elf64_Phdr))
        return facts;
    facts.elf64 = true;
    // The length needed is the furthest end among the header tables and the loaded segments. With
    // 10 program headers from offset 64, the table alone needs 64 + 10 * 56 = 624 bytes.
    facts.bytesNeeded = End(header->e_phoff, std::uint64_t{header->e_phnum} * sizeof(Elf64_Phdr));
    if (header->e_shoff != 0)
        facts.bytesNeeded = std::max(facts.bytesNeeded,
                                     End(header->e_shoff, std::uint64_t{header->e_shnum} * header->e_shentsize));

    std::vector<Elf64_Phdr> loads;
    std::optional<Elf64_Phdr> dynamic;
    for (std::uint64_t i = 0; i < header->e_phnum; ++i) {
        const std::optional<Elf64_Phdr> segment = At<Elf64_Phdr>(file, header->e_phoff + i * sizeof(Elf64_Phdr));
        if (!segment)
            break;
        if (segment->p_type == PT_LOAD) {
            // p_filesz, not p_memsz: the memory beyond it is zero-filled and takes no bytes in the
            // file.
            facts.bytesNeeded = std::max(facts.bytesNeeded, End(segment->p_offset, segment->p_filesz));
            loads.push_back(*segment);
        } else if (segment->p_type == PT_DYNAMIC) {
            dynamic = segment;
        }
    }
    if (!dynamic)
        return facts;

    // The string table is named by its address once loaded: its place in the file follows from the segments.
    std::optional<std::uint64_t> strtabAddress;
    // Only offsets are kept at first, because DT_STRTAB, which they count from, may come after the
    // entries that use it.
    std::vector<std::uint64_t> neededAt;
    std::optional<std::uint64_t> runpathAt;
    std::optional<std::uint64_t> rpathAt;
    for (std::uint64_t at = dynamic->p_offset; at < End(dynamic->p_offset, dynamic->p_filesz); at += sizeof(Elf64_Dyn)) {
        const std::optional<Elf64_Dyn> entry = At<Elf64_Dyn>(file, at);
        if (!entry || entry->d_tag == DT_NULL)
            break;
        switch (entry->d_tag) {
        case DT_STRTAB: strtabAddress = entry->d_un.d_ptr; break;
        case DT_NEEDED: neededAt.push_back(entry->d_un.d_val); break;
        case DT_RUNPATH: runpathAt = entry->d_un.d_val; break;
        case DT_RPATH: rpathAt = entry->d_un.d_val; break;
        default: break;
        }
    }
    // An address becomes a file offset through the segment that covers it: 0x5000 in a segment
    // with p_vaddr 0x4000 and p_offset 0x3000 lies at 0x4000 in the file.
    std::optional<std::uint64_t> strtab;
    for (const Elf64_Phdr& load : loads)
        if (strtabAddress && *strtabAddress >= load.p_vaddr && *strtabAddress - load.p_vaddr < load.p_filesz)
            strtab = load.p_offset + (*strtabAddress - load.p_vaddr);
    if (!strtab)
        return facts;
    for (const std::uint64_t offset : neededAt)
        if (std::optional<std::string> name = TextAt(file, End(*strtab, offset)))
            facts.needed.push_back(std::move(*name));
    // The loader takes DT_RUNPATH where both are given.
    const std::optional<std::uint64_t> pathAt = runpathAt ? runpathAt : rpathAt;
    if (const std::optional<std::string> path = pathAt ? TextAt(file, End(*strtab, *pathAt)) : std::nullopt) {
        std::string_view rest = *path;
        while (!rest.empty()) {
            // Without a further colon the piece runs to the end of the text; empty pieces are
            // dropped, so "/a::/b" gives two directories.
            const std::size_t colon = std::min(rest.find(':'), rest.size());
            if (colon > 0)
                facts.searched.emplace_back(rest.substr(0, colon));
            rest.remove_prefix(std::min(colon + 1, rest.size()));
        }
    }
    return facts;
}

std::vector<std::string> LoaderCachePaths(std::span<const std::uint8_t> cache, std::string_view soname)
{
    // struct cache_file_new of glibc's dl-cache.h: magic and version, the
    // number of entries at 20, the entries from 48, 24 bytes each: flags,
    // key and value (offsets of texts from the start of the file), an
    // unused word and the hardware capabilities.
    constexpr std::string_view magic = "glibc-ld.so.cache1.1";
    constexpr std::uint64_t entriesAt = 48;
    constexpr std::uint64_t entrySize = 24;
    std::vector<std::string> paths;
    if (cache.size() < entriesAt || std::memcmp(cache.data(), magic.data(), magic.size()) != 0)
        return paths;
    const std::uint32_t count = At<std::uint32_t>(cache, 20).value_or(0);
    // The count comes from the file, but the first entry that lies past its end stops the loop.
    // Entry 2 starts at 48 + 2 * 24 = 96, with its key at 100 and its value at 104.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::optional<std::uint32_t> key = At<std::uint32_t>(cache, entriesAt + i * entrySize + 4);
        const std::optional<std::uint32_t> value = At<std::uint32_t>(cache, entriesAt + i * entrySize + 8);
        if (!key || !value)
            break;
        if (TextAt(cache, *key) == soname)
            if (std::optional<std::string> path = TextAt(cache, *value))
                paths.push_back(std::move(*path));
    }
    return paths;
}

std::string LibraryCutShort(const std::string& modulePath, const std::string& loaderCachePath)
{
    const MappedFile loaderCache(loaderCachePath);
    std::deque<std::string> waiting = {modulePath};
    // Paths already queued are not queued again, which ends the walk when libraries need each
    // other.
    std::unordered_set<std::string> seen = {modulePath};
    std::unordered_set<std::string> neededSeen;
    while (!waiting.empty()) {
        const std::string path = std::move(waiting.front());
        waiting.pop_front();
        // Declared outside the block so that the facts, which own their strings, outlive the
        // mapping; one library is mapped at a time.
        ElfFileFacts facts;
        {
            const MappedFile file(path);
            if (file.bytes().empty())
                continue; // missing, empty or unreadable: the loader says why
            facts = ReadElfFileFacts(file.bytes());
            if (facts.bytesNeeded > file.bytes().size())
                return path + ": the file is cut short (" + std::to_string(file.bytes().size()) + " bytes, "
                    + std::to_string(facts.bytesNeeded) + " needed)";
        }
        const std::string origin = path.substr(0, path.rfind('/'));
        for (const std::string& soname : facts.needed) {
            std::vector<std::string> candidates;
            if (soname.find('/') != std::string::npos) {
                candidates.push_back(soname);
            } else {
                for (std::string dir : facts.searched) {
                    // The numbers are the lengths of the two spellings. For /opt/x/lib/a.so,
                    // "$ORIGIN/../b" becomes "/opt/x/lib/../b".
                    if (dir.starts_with("$ORIGIN"))
                        dir = origin + dir.substr(7);
                    else if (dir.starts_with("${ORIGIN}"))
                        dir = origin + dir.substr(9);
                    candidates.push_back(dir + "/" + soname);
                }
                // The cache's answer is looked at once per soname: the object's run path is its own.
                if (neededSeen.insert(soname).second) {
                    std::vector<std::string> cached = LoaderCachePaths(loaderCache.bytes(), soname);
                    // The system directories are tried only for a soname the cache does not list,
                    // or when the cache could not be read.
                    if (cached.empty())
                        for (const char* dir : systemDirectories)
                            cached.push_back(std::string(dir) + "/" + soname);
                    candidates.insert(candidates.end(), cached.begin(), cached.end());
                }
            }
            // Every candidate that exists is queued, not just the first, so a cut-short file in a
            // later directory is reported too.
            for (std::string& candidate : candidates)
                if (Exists(candidate) && seen.insert(candidate).second)
                    waiting.push_back(std::move(candidate));
        }
    }
    // Empty means that no file looked at was too short, not that the module will load: files that
    // could not be read were passed over.
    return {};
}
