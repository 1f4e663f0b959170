// Kinotell: which codecs an AVI file needs, and which are installed.

#include "ffmpeg_codec_backend.h"
#include "message_box.h"
#include "qt_dialogs.h"
#include "tform1.h"

#include <QApplication>

#include <exception>

int main(int argc, char* argv[])
{
    // Qt takes its own options (-platform, ...); the program reads none.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));

    FfmpegCodecBackend codecs;
    SetCodecBackend(&codecs);
    BindQtDialogs();

    try {
        TForm1 window;
        Form1 = &window;
        window.show();
        QApplication::exec();
    } catch (const std::exception& e) {
        ShowMessageBox(MessageBoxKind::Error, e.what());
    }
    return 0;
}
