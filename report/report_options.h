#pragma once
// The command line of kinotell-report.

#include <string>
#include <vector>

enum class OutputFormat { Table, Csv, Json };
enum class ReportKind { Files, VideoCodecs, AudioCodecs };

// Reader threads by default: measured best on cold disks and network shares,
// and no slower on a warm cache.
inline constexpr int defaultReportJobs = 16;
inline constexpr int maxReportJobs = 256;

struct ReportOptions {
    ReportKind kind = ReportKind::Files;
    OutputFormat format = OutputFormat::Table;
    bool recursive = false;
    bool verbose = false;
    int jobs = defaultReportJobs; // files read at once; 1 reads one at a time

    std::vector<std::string> paths;
};

enum class ParseOutcome { Run, Help, Version, UsageError };

// Reads argv into options; on UsageError, error says what was wrong.
ParseOutcome ParseReportOptions(int argc, char** argv, ReportOptions& options, std::string& error);

extern const char* const reportUsageText;
