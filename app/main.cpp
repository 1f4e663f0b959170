// Kinotell: which codecs an AVI file needs, and which are installed.

#include "application.h"
#include "codec_packages.h"
#include "command_line.h"
#include "file_read.h"
#include "message_box.h"
#include "standard_output.h"
#include "system_codec_backend.h"
#include "tform1.h"

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    const WindowCommandLine line = ParseWindowCommandLine(argc, argv);
    if (line.outcome != WindowCommandLine::Outcome::Run)
        UseConsoleOfParent();
    switch (line.outcome) {
    case WindowCommandLine::Outcome::Help:
        return PrintAndSayWhyNot(windowUsageText, "kinotell: cannot write the help");
    case WindowCommandLine::Outcome::Version:
        return PrintAndSayWhyNot("kinotell " KINOTELL_VERSION "\n", "kinotell: cannot write the version");
    case WindowCommandLine::Outcome::UsageError:
        PrintText(stderr, "kinotell: %s\nTry 'kinotell --help' for more information.\n", line.error.c_str());
        return 2;
    case WindowCommandLine::Outcome::Run:
        break;
    }

    // The scan's readers and walks size themselves to the descriptors free.
    RaiseOpenFilesLimit();
    // Made before the toolkit starts threads of its own: the backend may set
    // an environment variable for a library it loads later.
    const std::unique_ptr<CodecBackend> codecs = MakeSystemCodecBackend();
    TApplication application(argc, argv);
    SetCodecBackend(codecs.get());
    const std::unique_ptr<CodecPackageFinder> packages = MakeSystemPackageFinder();
    SetCodecPackageFinder(packages.get());

    try {
        TForm1 window;
        Form1 = &window;
        window.show();
        // The codec libraries load once the window is painted: loading them
        // beside the toolkit's own plugins slows both.
        application.processEvents();
        codecs->StartLoading();
        // The paths given open once the message loop runs, as a selection of
        // them would.
        if (!line.paths.empty())
            application.post([&] { window.OpenPaths(line.paths); });
        application.run(window);
    } catch (const std::exception& e) {
        ShowMessageBox(MessageBoxKind::Error, e.what());
    }
    return 0;
}
