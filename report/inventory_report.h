#pragma once
// The two codec lists of the window's pages, printed by kinotell-report.

#include "report_options.h"

#include <string>

// The rows of the video or audio codec page, as the page lists them, in the
// given format (a table, CSV with a header row, or a JSON array of objects).
std::string FormatInventory(ReportKind kind, OutputFormat format);

// Writes FormatInventory to standard output; returns the exit status.
int RunInventoryReport(ReportKind kind, OutputFormat format);
