#pragma once
#include <cstdio>
#include <string_view>

// Standard output passes the program's bytes on unchanged: on Windows the C
// run time's text mode would turn each LF into CR LF (a CSV line's CR LF
// into CR CR LF). Called once, before anything is written.
void SetBinaryStandardOutput();

// Writes UTF-8 text to a stream, after what the stream holds buffered. On
// Windows a stream that is a console gets the text as UTF-16
// (WriteConsoleW), which the console shows whatever its code page; a stream
// redirected to a file or a pipe gets the UTF-8 bytes, as everywhere else.
// False when the text could not be written, with errno saying why.
bool WriteText(std::FILE* stream, std::string_view text);
// printf's formatting, written by WriteText.
__attribute__((format(printf, 2, 3))) bool PrintText(std::FILE* stream, const char* format, ...);

// A program with no console of its own (the window on Windows) writes what
// it prints (--help, --version, a wrong option) to the console it was
// started from, if any: without it nothing would show. Elsewhere, and where
// standard output and error already lead somewhere, nothing changes.
void UseConsoleOfParent();

// Writes text to standard output and flushes it: 0, or 1 once standard
// error says failure and why (standard output a full disk, /dev/full, a
// closed pipe). What --help and --version print goes this way.
int PrintAndSayWhyNot(const char* text, const char* failure);
