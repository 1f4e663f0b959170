#pragma once
// kinotell-report's work once its command line is read.

#include "report_options.h"

// Analyses the files the options name and writes one row per file to
// standard output, messages and progress to standard error. Returns the exit
// status: 0 when every file was analysed, 1 when some failed.
int RunFileReport(const ReportOptions& options);
