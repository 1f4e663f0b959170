#include "paths.h"

#include "windows_bridge.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

const char pathSeparator = '\\';

namespace {
constexpr std::uint32_t directoryAttribute = 0x10; // FILE_ATTRIBUTE_DIRECTORY
}

bool IsPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The platform's attribute query: the C run time's stat refuses a directory
// written with a separator at its end.
bool IsDirectoryPath(const char* path)
{
    return path && (win32::PathAttributesA(path).attributes & directoryAttribute) != 0;
}

std::string AbsolutePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return path;
    return absolute.lexically_normal().string();
}
