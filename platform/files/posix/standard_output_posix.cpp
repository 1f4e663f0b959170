#include "standard_output.h"

// POSIX streams have no text mode.
void SetBinaryStandardOutput() {}
