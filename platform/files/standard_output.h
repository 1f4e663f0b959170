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
