#include "standard_output.h"

#include <cstdio>

int PrintAndSayWhyNot(const char* text, const char* failure)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror(failure);
        return 1;
    }
    return 0;
}
