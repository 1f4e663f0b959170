#pragma once
// Standard output passes the program's bytes on unchanged: on Windows the C
// run time's text mode would turn each LF into CR LF (a CSV line's CR LF
// into CR CR LF). Called once, before anything is written.
void SetBinaryStandardOutput();
