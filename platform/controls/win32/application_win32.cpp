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

bool IsTabStrip(HWND window)
{
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    return lstrcmpiW(className, WC_TABCONTROLW) == 0;
}

// The tab strip that is the window or holds it, below root; null if none.
HWND TabStripOf(HWND window, HWND root)
{
    for (HWND at = window; at && at != root; at = GetParent(at))
        if (IsTabStrip(at))
            return at;
    return nullptr;
}

bool KeyDown(int key)
{
    return (GetKeyState(key) & 0x8000) != 0;
}

// The page at index brought to the front as a click on its tab brings it.
void SelectTab(HWND strip, int index)
{
    NMHDR change{strip, static_cast<UINT_PTR>(GetDlgCtrlID(strip)), static_cast<UINT>(TCN_SELCHANGING)};
    HWND parent = GetParent(strip);
    if (SendMessageW(parent, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change)))
        return;
    SendMessageW(strip, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    change.code = static_cast<UINT>(TCN_SELCHANGE);
    SendMessageW(parent, WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
}

// Ctrl+Tab and Ctrl+PgDn bring the next page to the front, Ctrl+Shift+Tab
// and Ctrl+PgUp the page before, wherever the focus is in the window: the
// pages of the page control that holds the focus, else the window's first.
bool SwitchPage(HWND root, const MSG& message)
{
    if (message.message != WM_KEYDOWN || !KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
        return false;
    int step = 0;
    if (message.wParam == VK_TAB)
        step = KeyDown(VK_SHIFT) ? -1 : 1;
    else if (message.wParam == VK_NEXT)
        step = 1;
    else if (message.wParam == VK_PRIOR)
        step = -1;
    else
        return false;
    HWND strip = TabStripOf(GetFocus(), root);
    if (!strip)
        strip = FindWindowExW(root, nullptr, WC_TABCONTROLW, nullptr);
    if (!strip)
        return false;
    const auto count = static_cast<int>(SendMessageW(strip, TCM_GETITEMCOUNT, 0, 0));
    if (count > 1) {
        const auto current = static_cast<int>(SendMessageW(strip, TCM_GETCURSEL, 0, 0));
        SelectTab(strip, ((current + step) % count + count) % count);
    }
    return true;
}

// Tab and Shift+Tab move the focus along the controls as the dialog
// manager orders them, with one more stop: a window that holds controls,
// such as a page control's tab strip (it holds its pages), which the dialog
// manager passes over. The strip comes before the controls of its page: Tab
// stops there on its way into the page (from the page's last control too,
// as the cycle comes round), Shift+Tab on its way out of the page's first
// control. The focus moves as the user's click moves it, so the default
// button follows it (PushButtonProc).
bool MoveFocusWithTab(HWND root, MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || KeyDown(VK_CONTROL) || KeyDown(VK_MENU))
        return false;
    HWND focus = GetFocus();
    if (!focus || !IsChild(root, focus) ||
        (SendMessageW(focus, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&message)) &
         (DLGC_WANTTAB | DLGC_WANTALLKEYS)))
        return false;
    const bool backwards = KeyDown(VK_SHIFT);
    HWND next = nullptr;
    if (IsTabStrip(focus)) {
        if (!backwards)
            next = GetNextDlgTabItem(focus, nullptr, FALSE); // the first control of the page shown
        if (!next)
            next = GetNextDlgTabItem(root, focus, backwards);
    } else {
        next = GetNextDlgTabItem(root, focus, backwards);
        HWND fromStrip = TabStripOf(focus, root);
        HWND toStrip = next ? TabStripOf(next, root) : nullptr;
        // Into the page, or round from its last control to its first.
        if (!backwards && toStrip && (toStrip != fromStrip || next == GetNextDlgTabItem(toStrip, nullptr, FALSE)))
            next = toStrip;
        // Out of the page, or back from its first control.
        else if (backwards && fromStrip &&
                 (toStrip != fromStrip || focus == GetNextDlgTabItem(fromStrip, nullptr, FALSE)))
            next = fromStrip;
    }
    if (next && next != focus)
        SetFocus(next);
    return true;
}

// Tab, Enter, Space and Alt with a mnemonic work in every form, as in a
// dialog; so do the keys of a page control.
void Dispatch(MSG& message)
{
    HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
    wchar_t className[32] = {};
    if (root)
        GetClassNameW(root, className, 32);
    if (root && lstrcmpW(className, win32::formClass) == 0 &&
        (SwitchPage(root, message) || MoveFocusWithTab(root, message) || IsDialogMessageW(root, &message)))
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
