#include "controls_qt.h"

#include "dialogs_qt.h"
#include "message_box.h"
#include "runtime_folder.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <utility>

struct TApplication::Native {
    // Qt sees the program's name only, so none of its own options (-reverse,
    // -stylesheet, -qwindowgeometry...) apply. QApplication keeps these.
    int argc;
    char* argv[2];
    PrivateRuntimeFolder runtimeFolder; // outlives the application
    QApplication application;

    explicit Native(char* program) : argc(program ? 1 : 0), argv{program, nullptr}, application(argc, argv) {}
};

TApplication::TApplication(int argc, char* argv[])
    : native_(std::make_unique<Native>(argc > 0 ? argv[0] : nullptr))
{
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));
    // The icon the menu shows: from the program's resources under X11, found
    // through the desktop entry's name under Wayland.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/org.example.Kinotell.png").arg(size));
    QApplication::setWindowIcon(icon);
    QApplication::setDesktopFileName(QStringLiteral("org.example.Kinotell"));
    BindQtDialogs();
}

TApplication::~TApplication() = default;

void TApplication::processEvents()
{
    QApplication::processEvents();
}

void TApplication::post(std::function<void()> task)
{
    QTimer::singleShot(0, &native_->application, std::move(task));
}

void TApplication::run(TForm& mainForm)
{
    mainForm.show();
    QApplication::exec();
}
