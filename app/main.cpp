// Kinotell: which codecs an AVI file needs, and which are installed.

#include "command_line.h"
#include "file_read.h"
#include "message_box.h"
#include "qt_dialogs.h"
#include "system_codec_backend.h"
#include "tform1.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    const WindowCommandLine line = ParseWindowCommandLine(argc, argv);
    switch (line.outcome) {
    case WindowCommandLine::Outcome::Help:
        std::fputs(windowUsageText, stdout);
        return 0;
    case WindowCommandLine::Outcome::Version:
        std::puts("kinotell " KINOTELL_VERSION);
        return 0;
    case WindowCommandLine::Outcome::UsageError:
        std::fprintf(stderr, "kinotell: %s\nTry 'kinotell --help' for more information.\n", line.error.c_str());
        return 2;
    case WindowCommandLine::Outcome::Run:
        break;
    }

    // Qt sees the program's name only, so none of its own options (-reverse,
    // -stylesheet, -qwindowgeometry...) apply.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    // The scan's readers and walks size themselves to the descriptors free.
    RaiseOpenFilesLimit();
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));
    // The icon the menu shows: from the program's resources under X11, found
    // through the desktop entry's name under Wayland.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/org.example.Kinotell.png").arg(size));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName(QStringLiteral("org.example.Kinotell"));

    const std::unique_ptr<CodecBackend> codecs = MakeSystemCodecBackend();
    SetCodecBackend(codecs.get());
    BindQtDialogs();

    try {
        TForm1 window;
        Form1 = &window;
        window.show();
        // FFmpeg's libraries load once the window is painted: loading them
        // beside Qt's own plugins slows both.
        QApplication::processEvents();
        codecs->StartLoading();
        // The paths given open once the event loop runs, as a selection of
        // them would.
        if (!line.paths.empty())
            QTimer::singleShot(0, &window, [&] { window.OpenPaths(line.paths); });
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowMessageBox(MessageBoxKind::Error, e.what());
    }
    return 0;
}
