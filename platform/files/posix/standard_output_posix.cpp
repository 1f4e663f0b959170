#include "standard_output.h"

// POSIX streams have no text mode.
void SetBinaryStandardOutput() {}

// A terminal's program always has its standard streams.
void UseConsoleOfParent() {}
