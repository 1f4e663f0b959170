// kinotell-report: the window's analysis of AVI files, and its lists of the
// installed codecs, from the command line.

#include "codec_packages.h"
#include "file_read.h"
#include "inventory_report.h"
#include "report_options.h"
#include "report_run.h"
#include "report_text.h"
#include "standard_output.h"
#include "system_codec_backend.h"

#include <cstdio>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    SetBinaryStandardOutput();
    // The readers and the walk size themselves to the descriptors free.
    RaiseOpenFilesLimit();
    ReportOptions options;
    std::string error;
    switch (ParseReportOptions(argc, argv, options, error)) {
    case ParseOutcome::Help:
        return PrintAndSayWhyNot(reportUsageText, "kinotell-report: cannot write the help");
    case ParseOutcome::Version:
        return PrintAndSayWhyNot("kinotell-report " KINOTELL_VERSION "\n", "kinotell-report: cannot write the version");
    case ParseOutcome::UsageError:
        // The argument in the message may be a file name a shell pattern gave.
        PrintText(stderr, "kinotell-report: %s\nTry 'kinotell-report --help' for more information.\n",
                  TerminalSafe(error).c_str());
        return 2;
    case ParseOutcome::Run:
        break;
    }

    // Where the codec libraries load on demand, the file report starts
    // loading them while it lists the paths; the codec lists load them at
    // their first question.
    const std::unique_ptr<CodecBackend> backend = MakeSystemCodecBackend();
    SetCodecBackend(backend.get());
    // The packages that would add a missing codec, looked up at the first
    // such codec only.
    const std::unique_ptr<CodecPackageFinder> packages = MakeSystemPackageFinder();
    SetCodecPackageFinder(packages.get());
    const int status = options.kind == ReportKind::Files ? RunFileReport(options)
                                                          : RunInventoryReport(options.kind, options.format);
    SetCodecPackageFinder(nullptr);
    SetCodecBackend(nullptr);
    return status;
}
