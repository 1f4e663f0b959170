// The program's start-up up to its first painted window, timed from the
// moment the parent spawned it (CLOCK_MONOTONIC nanoseconds in argv[1]).
// Built twice: with the FFmpeg backend linked in, as the program was, and
// with the backend loaded after the window is shown, as it is now.

#include "message_box.h"
#include "tform1.h"

#ifdef FIRST_WINDOW_LINKED
#include "ffmpeg_codec_backend.h"
#else
#include "codec_module.h"
#endif

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char* argv[])
{
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (argc != 2 || help) {
        std::fputs("usage: first_window SPAWN_NS\n"
                   "\n"
                   "Shows the window and prints \"first window ms: T\", the time since SPAWN_NS\n"
                   "(CLOCK_MONOTONIC, in nanoseconds). Run by bench_startup; offscreen unless\n"
                   "QT_QPA_PLATFORM names a platform.\n",
                   help ? stdout : stderr);
        return help ? 0 : 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // no display needed unless a platform is asked for
    const long long spawned = std::atoll(argv[1]);
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QString::fromUtf8(applicationTitle));
#ifdef FIRST_WINDOW_LINKED
    FfmpegCodecBackend codecs;
#else
    LoadedCodecBackend codecs;
#endif
    SetCodecBackend(&codecs);
    TForm1 window;
    Form1 = &window;
    window.show();
    QApplication::processEvents();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsed = now.tv_sec * 1'000'000'000LL + now.tv_nsec - spawned;
    std::printf("first window ms: %.3f\n", static_cast<double>(elapsed) / 1e6);
    std::fflush(stdout);
    std::_Exit(0); // the time to tear down is not what is measured
}
