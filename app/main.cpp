// Kinotell: which codecs an AVI file needs, and which are installed.

#include "message_box.h"
#include "qt_dialogs.h"
#include "system_codec_backend.h"
#include "tform1.h"

#include <QApplication>

#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    // The command line is ignored: Qt sees the program's name only, so none of
    // its own options (-reverse, -stylesheet, -qwindowgeometry...) apply.
    int qtArgc = argc > 0 ? 1 : 0;
    char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));

    const std::unique_ptr<CodecBackend> codecs = MakeSystemCodecBackend();
    SetCodecBackend(codecs.get());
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
