// kinotell-codec-cache [--gstreamer] FILE: writes the inventory of FFmpeg's
// decoders (or of what GStreamer's players decode) that the programs answer
// from in the place of loading FFmpeg or GStreamer (codec_inventory.h,
// gstreamer_inventory.h). The package's maintainer scripts run it when the
// package is installed and whenever those libraries or GStreamer's plugins
// change; the programs never write it.

#include "codec_inventory.h"
#include "ffmpeg_codec_backend.h"
#include "gstreamer_inventory.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usageText =
    "usage: kinotell-codec-cache [--gstreamer] FILE\n"
    "\n"
    "Writes to FILE what FFmpeg's libraries decode (with --gstreamer: what\n"
    "GStreamer's players decode in AVI files, and the identity of every plugin\n"
    "file), with the identity of the codec module beside this program and of\n"
    "every library loaded with it, and\n"
    "the checksum of the loader's cache, through a temporary file beside FILE\n"
    "renamed over it. kinotell and kinotell-report answer from it in the place\n"
    "of loading FFmpeg or GStreamer while those are the same. Runs itself again without\n"
    "LD_LIBRARY_PATH, LD_PRELOAD and the other variables that change which\n"
    "libraries the loader picks. Run by the package's maintainer scripts.\n";

int Fail(const std::string& what, int error)
{
    std::fprintf(stderr, "kinotell-codec-cache: %s: %s\n", what.c_str(), std::strerror(error));
    return 1;
}

// The libraries were loaded before main: when the environment could have
// made the loader pick others than a program started without it, this runs
// again without those variables, so that the copy names the libraries every
// program would load.
void RunWithoutLoaderVariables(char* argv[])
{
    std::vector<char*> kept;
    bool changed = false;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view entry = *variable;
        if (ChangesLoaderChoice(entry.substr(0, entry.find('=')))) {
            changed = true;
            continue;
        }
        kept.push_back(*variable);
    }
    if (!changed)
        return;
    kept.push_back(nullptr);
    execve("/proc/self/exe", argv, kept.data());
    std::fprintf(stderr, "kinotell-codec-cache: cannot run again without the loader's variables: %s\n",
                 std::strerror(errno));
    std::exit(1);
}

// Every file loaded into this process (the program itself, whose name is
// empty, and the kernel's vDSO, which is no file, aside), as the loader found it.
std::vector<std::string> LoadedFiles()
{
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0] == '/')
                static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
            return 0;
        },
        &files);
    return files;
}

// The folder and every file in it, in the order the folder lists them;
// nothing for no folder.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> files;
    if (folder.empty())
        return files;
    files.push_back(folder);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return files;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            files.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    return files;
}

// The inventory the GStreamer module reads from the registry.
std::optional<GstreamerInventory> ModuleGstreamerInventory(void* module, std::string& why)
{
    auto* read = reinterpret_cast<ReadGstreamerInventoryFunction*>(dlsym(module, readGstreamerInventorySymbol));
    if (!read) {
        why = std::string("the GStreamer module has no ") + readGstreamerInventorySymbol;
        return std::nullopt;
    }
    GstreamerInventory inventory;
    if (!read(&inventory, &why))
        return std::nullopt;
    return inventory;
}

} // namespace

int main(int argc, char* argv[])
{
    RunWithoutLoaderVariables(argv);
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usageText, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const bool gstreamer = argc == 3 && std::strcmp(argv[1], "--gstreamer") == 0;
    if (argc != 2 + gstreamer || argv[argc - 1][0] == '\0') {
        std::fputs(usageText, stderr);
        return 2;
    }
    const std::string target = argv[argc - 1];

    // The modules lie beside this program, in lib/kinotell/.
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length <= 0)
        return Fail("/proc/self/exe", errno);
    const std::string self(program, static_cast<std::size_t>(length));
    const std::string folder = self.substr(0, self.rfind('/'));
    const std::string modulePath = folder + (gstreamer ? "/libkinotell_gstreamer.so" : "/libkinotell_ffmpeg.so");
    if (gstreamer)
        KeepGstreamerRegistryInMemory();
    // The module loads what it needs beside what this program has loaded:
    // the copy names them all, libavutil and every library behind FFmpeg's.
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        std::fprintf(stderr, "kinotell-codec-cache: %s\n", why ? why : modulePath.c_str());
        return 1;
    }
    std::vector<LibraryIdentity> madeFrom;
    for (const std::string& file : LoadedFiles()) {
        const std::optional<LibraryIdentity> id = IdentityOf(file);
        if (!id)
            return Fail(file, errno);
        madeFrom.push_back(*id);
    }
    const LoaderFiles loader;
    const std::optional<std::uint64_t> loaderCache = LoaderCacheChecksum(loader.cache);
    if (!loaderCache)
        return Fail(loader.cache, errno);
    std::optional<std::string> bytes;
    if (gstreamer) {
        std::string why;
        std::optional<GstreamerInventory> inventory = ModuleGstreamerInventory(module, why);
        if (!inventory) {
            std::fprintf(stderr, "kinotell-codec-cache: %s\n", why.c_str());
            return 1;
        }
        // GStreamer reads the plugins in a process of its own: the copy
        // names the folder (a plugin added or removed changes it) and each file.
        for (const std::string& file : FilesIn(inventory->pluginDirectory)) {
            const std::optional<LibraryIdentity> id = IdentityOf(file);
            if (!id)
                return Fail(file, errno);
            madeFrom.push_back(*id);
        }
        inventory->madeFrom = std::move(madeFrom);
        inventory->loaderCache = *loaderCache;
        bytes = SerializeGstreamerInventory(*inventory);
    } else {
        CodecInventory inventory = FfmpegCodecInventory();
        inventory.madeFrom = std::move(madeFrom);
        inventory.loaderCache = *loaderCache;
        if (inventory.madeFrom.size() >= 3)
            bytes = SerializeInventory(inventory);
    }
    if (!bytes) {
        std::fprintf(stderr, "kinotell-codec-cache: %s cannot be written down\n",
                     gstreamer ? "what GStreamer decodes" : "FFmpeg's decoders");
        return 1;
    }

    const std::string temporary = target + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return Fail(temporary, errno);
    std::size_t written = 0;
    while (written < bytes->size()) {
        const ssize_t n = write(fd, bytes->data() + written, bytes->size() - written);
        if (n < 0) {
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            return Fail(temporary, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Fail(temporary, error);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        return Fail(target, error);
    }
    return 0;
}
