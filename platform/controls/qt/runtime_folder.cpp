/*
 * Makes a private runtime folder only when XDG_RUNTIME_DIR is unset or empty; path_ records
 * ownership, so the destructor removes nothing else.
 */
#include "runtime_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

PrivateRuntimeFolder::PrivateRuntimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return;
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/kinotell-XXXXXX";
    // mkdtemp writes the final name into the buffer itself, so path_ copies it afterwards; on
    // failure path_ stays empty.
    if (!mkdtemp(pattern.data()))
        return;
    path_ = pattern;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

PrivateRuntimeFolder::~PrivateRuntimeFolder()
{
    if (path_.empty())
        return;
    // remove_all takes a link for itself, never for the folder it names.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
