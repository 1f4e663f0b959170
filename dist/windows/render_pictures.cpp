// Writes the Linux window's pictures as PNG files into the folder given, for
// dist/windows/render-pictures to turn into icons.

#include "controls_qt.h"
#include "pictures_qt.h"

#include <QGuiApplication>
#include <QString>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    TImageList support;
    AddSupportPictures(support);
    const char* names[] = {"support-0-neither", "support-1-both", "support-2-no-video", "support-3-no-audio"};
    bool written = support.native().pictures.size() == 4;
    for (std::size_t i = 0; written && i < support.native().pictures.size(); ++i)
        written = support.native().pictures[i].save(folder + '/' + names[i] + ".png");
    written = written && HelpButtonPicture().save(folder + "/help.png");
    written = written && CloseButtonPicture().save(folder + "/close.png");
    return written ? 0 : 1;
}
