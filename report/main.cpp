// kinotell-report: the window's analysis of AVI files, and its lists of the
// installed codecs, from the command line.

#include "codec_module.h"
#include "inventory_report.h"
#include "report_options.h"
#include "report_run.h"
#include "report_text.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    ReportOptions options;
    std::string error;
    switch (ParseReportOptions(argc, argv, options, error)) {
    case ParseOutcome::Help:
        std::fputs(reportUsageText, stdout);
        return 0;
    case ParseOutcome::UsageError:
        // The argument in the message may be a file name a shell pattern gave.
        std::fprintf(stderr, "kinotell-report: %s\nTry 'kinotell-report --help' for more information.\n",
                     TerminalSafe(error).c_str());
        return 2;
    case ParseOutcome::Run:
        break;
    }

    // FFmpeg's libraries load while the paths are listed.
    LoadedCodecBackend backend;
    backend.StartLoading();
    SetCodecBackend(&backend);
    const int status = options.kind == ReportKind::Files ? RunFileReport(options)
                                                          : RunInventoryReport(options.kind, options.format);
    SetCodecBackend(nullptr);
    return status;
}
