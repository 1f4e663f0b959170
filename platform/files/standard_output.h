#pragma once
// Standard output passes the program's bytes on unchanged: on Windows the C
// run time's text mode would turn each LF into CR LF (a CSV line's CR LF
// into CR CR LF). Called once, before anything is written.
void SetBinaryStandardOutput();

// A program with no console of its own (the window on Windows) writes what
// it prints (--help, --version, a wrong option) to the console it was
// started from, if any: without it nothing would show. Elsewhere, and where
// standard output and error already lead somewhere, nothing changes.
void UseConsoleOfParent();

// Writes text to standard output and flushes it: 0, or 1 once standard
// error says failure and why (standard output a full disk, /dev/full, a
// closed pipe). What --help and --version print goes this way.
int PrintAndSayWhyNot(const char* text, const char* failure);
