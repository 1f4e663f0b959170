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
#include <ctime>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: first_window SPAWN_NS (run by bench_startup)\n", stderr);
        return 2;
    }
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
