/*
 * Tells separators and directories apart from other characters and paths, and makes paths
 * absolute. AbsolutePath works on the text alone, except for the part up to the last "..", which
 * it resolves on disk.
 */
#include "paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

const char pathSeparator = '/';

bool IsPathSeparator(char c)
{
    return c == '/';
}

// stat follows links, so a link to a directory counts as one; a null path gives false.
bool IsDirectoryPath(const char* path)
{
    struct stat st {};
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

std::string AbsolutePath(const std::string& path)
{
    std::string absolute = path;
    if (!path.starts_with('/')) {
        const std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
        if (!current)
            return path;
        absolute = std::string(current.get()) + "/" + path;
    }
    std::vector<std::string_view> parts;
    std::size_t lastParent = 0; // parts up to the last "..", that one included
    const std::string_view text(absolute);
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('/', at), text.size());
        const std::string_view part = text.substr(at, end - at);
        if (!part.empty() && part != ".") {
            parts.push_back(part);
            if (part == "..")
                lastParent = parts.size();
        }
        at = end + 1;
    }
    std::string resolved;
    // After a link, ".." leads to the parent of its target, so the text cannot simply be
    // shortened. For "/a/link/../b", realpath resolves "/a/link/.." and "/b" is appended as text,
    // so b need not exist.
    if (lastParent > 0) {
        std::string prefix;
        for (std::size_t i = 0; i < lastParent; ++i)
            prefix += "/" + std::string(parts[i]);
        char real[PATH_MAX];
        if (!realpath(prefix.c_str(), real))
            return absolute;
        resolved = real;
        // Cleared so that appending "/b" gives "/b", not "//b".
        if (resolved == "/")
            resolved.clear();
    }
    for (std::size_t i = lastParent; i < parts.size(); ++i)
        resolved += "/" + std::string(parts[i]);
    // A separator or "." at the end says a directory is meant: kept.
    const bool directory = text.ends_with('/') || text.ends_with("/.") || text.ends_with("/..");
    if (resolved.empty() || (directory && !resolved.ends_with('/')))
        resolved += '/';
    return resolved;
}
