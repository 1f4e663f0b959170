/*
 * Writes a small APT directory tree into a temporary directory, so that a package finder can run
 * on records made up by a test. Everything happens in the constructor, which turns records into
 * stanzas for dpkg's status and, unless told not to, for the repository's list; the other methods
 * only report on that tree.
 */
#include "apt_root.h"

#include <algorithm>
#include <filesystem>

namespace {

riff::Bytes Text(const std::string& text)
{
    return riff::Bytes(text.begin(), text.end());
}

std::string Stanzas(const std::vector<AptRecord>& records, const char* extra)
{
    std::string text;
    for (const AptRecord& r : records) {
        text += "Package: " + r.package + "\nVersion: 1.0\nArchitecture: " + r.architecture + "\n" + extra
                + "Maintainer: Nobody <nobody@example.org>\nDescription: test package\n";
        if (!r.decoders.empty())
            text += "Gstreamer-Decoders: " + r.decoders + "\n";
        // The blank line ends the stanza; without it the next record's fields would run into this
        // one.
        text += "\n";
    }
    return text;
}

} // namespace

AptRoot::AptRoot(const std::vector<AptRecord>& available, const std::vector<AptRecord>& installed, bool withLists)
{
    const std::filesystem::path repo = dir_.path() / "repo";
    std::filesystem::create_directories(repo);
    dir_.write("etc/apt/sources.list", Text("deb [trusted=yes] file:" + repo.string() + " ./\n"));
    std::filesystem::create_directories(dir_.path() / "etc/apt/sources.list.d");
    std::filesystem::create_directories(dir_.path() / "etc/apt/preferences.d");
    std::filesystem::create_directories(dir_.path() / "var/cache/apt");
    std::filesystem::create_directories(dir_.path() / "var/lib/apt/lists");
    dir_.write("var/lib/dpkg/status", Text(Stanzas(installed, "Status: install ok installed\n")));
    if (!withLists)
        return;
    // The list's name is the repository's URI with '/' made '_'.
    std::string listName = (repo / "./Packages").string();
    // For example, /tmp/x/repo/./Packages becomes _tmp_x_repo_._Packages.
    std::replace(listName.begin(), listName.end(), '/', '_');
    dir_.write("var/lib/apt/lists/" + listName, Text(Stanzas(available, "")));
}

std::vector<std::pair<std::string, std::string>> AptRoot::Settings() const
{
    // The trailing "::" makes APT append to the list, so i386 joins amd64 instead of replacing it.
    return {{"APT::Architecture", "amd64"},
            {"APT::Architectures::", "amd64"},
            {"APT::Architectures::", "i386"},
            {"Dir::Cache::pkgcache", "pkgcache.bin"},
            {"Dir::Cache::srcpkgcache", "srcpkgcache.bin"}};
}

std::vector<std::string> AptRoot::CacheFiles() const
{
    // Empty right after construction, since the constructor puts nothing in this directory;
    // subdirectories would be listed too.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path() / "var/cache/apt"))
        files.push_back(entry.path().string());
    return files;
}
