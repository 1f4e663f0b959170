#include "paths.h"

#include <sys/stat.h>

const char pathSeparator = '/';

bool IsPathSeparator(char c)
{
    return c == '/';
}

bool IsDirectoryPath(const char* path)
{
    struct stat st {};
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
