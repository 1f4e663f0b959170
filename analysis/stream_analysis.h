#pragma once
// Analyses one AVI file into the record that currentInfo designates.

// 0 on success; -1 when the headers could not be read, -3 when the first
// stream is not video, -4 when the second is not audio. On failure
// lastErrorText holds the reason.
int AnalyseAviFile(const char* path);
