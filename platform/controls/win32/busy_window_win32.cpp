#include "busy_window.h"

#include "controls_win32.h"
#include "form.h"

struct BusyWindow::Native {
    HCURSOR previousCursor = nullptr;
    ULONGLONG lastPaint = 0;
};

namespace {
constexpr ULONGLONG paintInterval = 100; // milliseconds
}

BusyWindow::BusyWindow(TForm& /*window*/) : native_(std::make_unique<Native>())
{
    ++win32::busyCount;
    native_->previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    native_->lastPaint = GetTickCount64();
}

BusyWindow::~BusyWindow()
{
    --win32::busyCount;
    SetCursor(native_->previousCursor);
}

// Only painting is handled: a click, a key or a close request stays in the
// queue until the handler has ended.
void BusyWindow::keepPainting()
{
    const ULONGLONG now = GetTickCount64();
    if (now - native_->lastPaint < paintInterval)
        return;
    native_->lastPaint = now;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
        DispatchMessageW(&message);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}
