#pragma once
// The command line of kinotell-report.

#include <string>
#include <vector>

enum class OutputFormat { Table, Csv, Json };
enum class ReportKind { Files, VideoCodecs, AudioCodecs };

struct ReportOptions {
    ReportKind kind = ReportKind::Files;
    OutputFormat format = OutputFormat::Table;
    bool recursive = false;
    bool verbose = false;
    std::vector<std::string> paths;
};

enum class ParseOutcome { Run, Help, UsageError };

// Reads argv into options; on UsageError, error says what was wrong.
ParseOutcome ParseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error);

extern const char* const reportUsageText;
