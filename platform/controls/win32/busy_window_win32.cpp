#include "busy_window.h"

#include "controls_win32.h"
#include "form.h"
#include "message_box.h"

#include <utility>

// A message box shows what the controls keep waiting behind it: the rows
// added before the box.
struct BusyWindow::Native {
    Native()
        : previousBoxes(SetMessageBoxHandler([this](const MessageBoxRequest& request) {
              win32::ShowWaitingChanges();
              if (previousBoxes) {
                  previousBoxes(request);
                  return;
              }
              // No box bound: the platform's own fallback.
              MessageBoxHandler ours = SetMessageBoxHandler({});
              ShowMessageBox(request.kind, request.text);
              SetMessageBoxHandler(std::move(ours));
          }))
    {
    }
    ~Native() { SetMessageBoxHandler(std::move(previousBoxes)); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    MessageBoxHandler previousBoxes;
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
    win32::ShowWaitingChanges();
    --win32::busyCount;
    SetCursor(native_->previousCursor);
}

// Only painting is handled: a click, a key or a close request stays in the
// queue until the handler has ended. The controls' waiting changes are shown
// first, so that this repaint shows them.
void BusyWindow::keepPainting()
{
    const ULONGLONG now = GetTickCount64();
    if (now - native_->lastPaint < paintInterval)
        return;
    native_->lastPaint = now;
    win32::ShowWaitingChanges();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
        DispatchMessageW(&message);
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}
