#include "application.h"

#include "controls_win32.h"
#include "dialogs_win32.h"
#include "form.h"

#include <deque>

struct TApplication::Native {
    HWND tasks = nullptr; // a message-only window: its posted message runs the next task
    std::deque<std::function<void()>> queue;
};

namespace {

constexpr UINT runTaskMessage = WM_APP + 1;

// Tab, Enter, Space and Alt with a mnemonic work in every form, as in a dialog.
void Dispatch(MSG& message)
{
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    wchar_t className[32] = {};
    if (root)
        GetClassNameW(root, className, 32);
    if (root && lstrcmpW(className, win32::formClass) == 0 && IsDialogMessageW(root, &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

} // namespace

LRESULT CALLBACK win32::TaskProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* native = reinterpret_cast<TApplication::Native*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != runTaskMessage || !native)
        return DefWindowProcW(window, message, wParam, lParam);
    if (!native->queue.empty()) {
        std::function<void()> task = std::move(native->queue.front());
        native->queue.pop_front();
        task();
    }
    return 0;
}

TApplication::TApplication(int /*argc*/, char* /*argv*/[]) : native_(std::make_unique<Native>())
{
    win32::RegisterWindowClasses();
    native_->tasks = CreateWindowExW(0, win32::taskClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(native_->tasks, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native_.get()));
    win32::BindDialogs();
}

TApplication::~TApplication()
{
    DestroyWindow(native_->tasks);
}

void TApplication::processEvents()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT))
        DispatchMessageW(&message);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop that waits for it
            return;
        }
        Dispatch(message);
    }
}

void TApplication::post(std::function<void()> task)
{
    native_->queue.push_back(std::move(task));
    PostMessageW(native_->tasks, runTaskMessage, 0, 0);
}

void TApplication::run(TForm& mainForm)
{
    mainForm.native().endsLoop = true;
    mainForm.show();
    MSG message;
    while (mainForm.isVisible() && GetMessageW(&message, nullptr, 0, 0) > 0)
        Dispatch(message);
    mainForm.native().endsLoop = false;
}
