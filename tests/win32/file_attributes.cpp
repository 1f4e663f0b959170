#include "file_attributes.h"

#include <windows.h>

namespace win32test {

bool SetAttributes(const char* path, std::uint32_t attributes)
{
    return ::SetFileAttributesA(path, attributes) != FALSE;
}

} // namespace win32test
