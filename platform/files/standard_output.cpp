/*
 * Formats text in memory and writes it through WriteText, so that each failure reaches the caller
 * as false or 1.
 */
#include "standard_output.h"

#include <cstdarg>
#include <string>

bool PrintText(std::FILE* stream, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list sizing;
    // Measuring uses up an argument list, so it gets a copy and args stays fresh for the
    // formatting.
    va_copy(sizing, args);
    const int length = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return length >= 0 && WriteText(stream, text);
}

int PrintAndSayWhyNot(const char* text, const char* failure)
{
    if (!WriteText(stdout, text) || std::fflush(stdout) != 0) {
        std::perror(failure);
        return 1;
    }
    return 0;
}
