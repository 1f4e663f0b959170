#include "standard_output.h"

// POSIX streams have no text mode.
void SetBinaryStandardOutput() {}

bool WriteText(std::FILE* stream, std::string_view text)
{
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// A terminal's program always has its standard streams.
void UseConsoleOfParent() {}
