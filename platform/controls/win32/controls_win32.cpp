#include "controls_win32.h"

#include "bevel.h"
#include "button.h"
#include "check_box.h"
#include "form.h"
#include "label.h"
#include "page_control.h"
#include "pictures_win32.h"

#include <shellapi.h>
#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

// Older headers lack the messages of per-monitor DPI awareness.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

namespace win32 {

int busyCount = 0;

namespace {

std::vector<ShownLater*>& Waiting()
{
    static std::vector<ShownLater*> waiting;
    return waiting;
}

} // namespace

void ShowLater(ShownLater& control)
{
    std::vector<ShownLater*>& waiting = Waiting();
    if (std::find(waiting.begin(), waiting.end(), &control) == waiting.end())
        waiting.push_back(&control);
}

void ForgetShowLater(ShownLater& control)
{
    std::vector<ShownLater*>& waiting = Waiting();
    waiting.erase(std::remove(waiting.begin(), waiting.end(), &control), waiting.end());
}

void ShowWaitingChanges()
{
    const std::vector<ShownLater*> waiting = std::exchange(Waiting(), {});
    for (ShownLater* control : waiting)
        control->showChanges();
}

namespace {

TControl::Native* NativeOf(HWND window)
{
    return window ? static_cast<TControl::Native*>(GetPropW(window, nativeProperty)) : nullptr;
}

// A child's WM_COMMAND or WM_NOTIFY, handed back to the control that sent it.
bool RouteToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND from = nullptr;
    if (message == WM_COMMAND)
        from = reinterpret_cast<HWND>(lParam);
    else if (message == WM_NOTIFY)
        from = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    TControl::Native* native = NativeOf(from);
    return native && native->onNotify && native->onNotify(message, wParam, lParam, result);
}

// The platform's calls that not every Windows has, looked up once.
template <typename Call>
Call User32Call(const char* name)
{
    return reinterpret_cast<Call>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// The window's frame around a client area of the size given, at the DPI given.
SIZE FrameSize(SIZE client, DWORD style, int dpi)
{
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Call<AdjustForDpi>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, Scaled(client.cx, dpi), Scaled(client.cy, dpi)};
    if (!adjustForDpi || !adjustForDpi(&frame, style, FALSE, 0, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&frame, style, FALSE, 0);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// Every control of the form placed again at the DPI given: a parent before
// its children, so that a page finds its tabs already placed.
void PlaceChildren(HWND form, int dpi)
{
    ScaleImageLists(dpi);
    EnumChildWindows(
        form,
        [](HWND child, LPARAM to) -> BOOL {
            if (TControl::Native* native = NativeOf(child); native && native->place)
                native->place(static_cast<int>(to));
            return TRUE;
        },
        dpi);
    SendMessageW(form, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(dpi)), FALSE);
    RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool SetBusyCursor()
{
    if (busyCount == 0)
        return false;
    SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    return true;
}

// What the form and its pages answer alike: their children's notifications,
// and the busy cursor over them.
bool AnswerForChildren(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    if (message == WM_COMMAND || message == WM_NOTIFY)
        return RouteToChild(message, wParam, lParam, result);
    if (message == WM_SETCURSOR && SetBusyCursor()) {
        result = TRUE;
        return true;
    }
    return false;
}

// TForm::post's message: its lParam owns the task.
constexpr UINT formTaskMessage = WM_APP + 2;

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; AnswerForChildren(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_ACTIVATE:
        // A window that is not a dialog keeps no focus of its own: give the
        // control that had it back when the window is active again.
        if (TControl::Native* native = NativeOf(window)) {
            if (LOWORD(wParam) == WA_INACTIVE) {
                HWND focus = GetFocus();
                native->savedFocus = IsChild(window, focus) ? focus : nullptr;
            } else if (native->savedFocus && IsWindow(native->savedFocus)) {
                SetFocus(native->savedFocus);
                return 0;
            }
        }
        break;
    case WM_GETDPISCALEDSIZE:
        // The frame asked for at the new DPI: that of the client area at 96
        // DPI scaled, so that the client area keeps its proportion exactly.
        if (TControl::Native* native = NativeOf(window)) {
            const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
            *reinterpret_cast<SIZE*>(lParam) = FrameSize(native->designedClient, style, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_DPICHANGED: {
        // Moved to a screen of another scale: the frame the platform offers,
        // and the controls, their font and pictures at the new scale.
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        PlaceChildren(window, HIWORD(wParam));
        return 0;
    }
    case formTaskMessage:
        if (const std::unique_ptr<std::function<void()>> task{reinterpret_cast<std::function<void()>*>(lParam)})
            (*task)();
        return 0;
    case WM_CLOSE:
        // Closed is hidden: the window and its controls go with TForm.
        ShowWindow(window, SW_HIDE);
        if (TControl::Native* native = NativeOf(window); native && native->endsLoop)
            PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A page shows the body of the tab control behind it: with visual styles
// the theme's page texture, without them the dialog colour. Its check boxes
// and labels paint their background with the same, through a brush of the
// page's picture.
void PaintPageBackground(HWND page, HDC dc)
{
    RECT area;
    GetClientRect(page, &area);
    if (HTHEME theme = IsAppThemed() ? OpenThemeData(page, L"TAB") : nullptr) {
        DrawThemeBackground(theme, dc, TABP_BODY, 0, &area, nullptr);
        CloseThemeData(theme);
    } else {
        FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    }
}

HBRUSH PageBrush(HWND page)
{
    if (auto brush = reinterpret_cast<HBRUSH>(GetWindowLongPtrW(page, GWLP_USERDATA)))
        return brush;
    RECT area;
    GetClientRect(page, &area);
    HDC screen = GetDC(page);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, std::max<LONG>(area.right, 1), std::max<LONG>(area.bottom, 1));
    HGDIOBJ old = SelectObject(dc, picture);
    PaintPageBackground(page, dc);
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(page, screen);
    HBRUSH brush = CreatePatternBrush(picture);
    DeleteObject(picture);
    SetWindowLongPtrW(page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush));
    return brush;
}

LRESULT CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT result = 0; AnswerForChildren(message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_ERASEBKGND:
        PaintPageBackground(window, reinterpret_cast<HDC>(wParam));
        return 1;
    case WM_PRINTCLIENT:
        PaintPageBackground(window, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        auto dc = reinterpret_cast<HDC>(wParam);
        RECT child;
        GetWindowRect(reinterpret_cast<HWND>(lParam), &child);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&child), 2);
        SetBrushOrgEx(dc, -child.left, -child.top, nullptr);
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(PageBrush(window));
    }
    case WM_THEMECHANGED:
    case WM_SYSCOLORCHANGE:
        DeleteObject(reinterpret_cast<HBRUSH>(SetWindowLongPtrW(window, GWLP_USERDATA, 0)));
        break;
    case WM_NCDESTROY:
        DeleteObject(reinterpret_cast<HBRUSH>(SetWindowLongPtrW(window, GWLP_USERDATA, 0)));
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Files dropped onto a control that takes them: its own window gets them.
LRESULT CALLBACK DropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_DROPFILES) {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths;
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
            paths.push_back(Narrow(path.c_str()));
        }
        DragFinish(drop);
        // The shell's drop offers no refusal: one that comes while the
        // program takes none goes to no handler.
        if (TControl::Native* native = NativeOf(window);
            native && native->onDrop && (!native->takingDrops || native->takingDrops()))
            native->onDrop(paths);
        return 0;
    }
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, DropProc, 1);
    return DefSubclassProc(window, message, wParam, lParam);
}

// The push button that has the focus is the default one: drawn so, and
// pressed by Enter (the dialog manager presses the focused default button).
// It stops being the default when the focus leaves it, wherever it goes.
LRESULT CALLBACK PushButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_SETFOCUS:
        SendMessageW(window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        break;
    case WM_KILLFOCUS:
        SendMessageW(window, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, PushButtonProc, 2);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

std::wstring Widen(const std::string& text)
{
    if (text.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<std::size_t>(size - 1)); // the terminating zero
    return narrow;
}

int DpiOf(HWND window)
{
    using GetDpiForWindow = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Call<GetDpiForWindow>("GetDpiForWindow");
    if (window && getDpiForWindow)
        if (const UINT dpi = getDpiForWindow(window); dpi > 0)
            return static_cast<int>(dpi);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int Scaled(int pixels, int dpi)
{
    return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI);
}

HFONT FormFont(int dpi)
{
    static std::map<int, HFONT> fonts;
    HFONT& font = fonts[dpi];
    // "MS Sans Serif" is a bitmap face drawn for 96 DPI; on a scaled screen
    // its outline twin with the same metrics, which every Windows since 2000
    // has, so that the text is drawn at its size rather than a strike blown up.
    if (!font)
        font = CreateFontW(-Scaled(11, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           dpi == USER_DEFAULT_SCREEN_DPI ? L"MS Sans Serif" : L"Microsoft Sans Serif");
    return font;
}

void RegisterWindowClasses()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_TAB_CLASSES |
                                                           ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof form;
        form.lpfnWndProc = FormProc;
        form.hInstance = instance;
        form.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        form.lpszClassName = formClass;
        form.hIcon = ProgramIcon(32);
        form.hIconSm = ProgramIcon(16);
        RegisterClassExW(&form);
        WNDCLASSEXW page = form;
        page.lpfnWndProc = PageProc;
        page.hbrBackground = nullptr;
        page.hIcon = page.hIconSm = nullptr;
        page.lpszClassName = pageClass;
        RegisterClassExW(&page);
        WNDCLASSEXW tasks{};
        tasks.cbSize = sizeof tasks;
        tasks.lpfnWndProc = TaskProc;
        tasks.hInstance = instance;
        tasks.lpszClassName = taskClass;
        RegisterClassExW(&tasks);
        return true;
    }();
    (void)registered;
}

std::unique_ptr<TControl::Native> MakeChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                                            DWORD exStyle, const TWinControl& parent, int left, int top,
                                            int width, int height)
{
    RegisterWindowClasses();
    const int dpi = DpiOf(parent.native().hwnd);
    auto native = std::make_unique<TControl::Native>();
    native->hwnd = CreateWindowExW(exStyle, windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                   Scaled(left, dpi), Scaled(top, dpi), Scaled(width, dpi), Scaled(height, dpi),
                                   parent.native().hwnd, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(native->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(dpi)), FALSE);
    native->place = [window = native->hwnd, left, top, width, height](int to) {
        SetWindowPos(window, nullptr, Scaled(left, to), Scaled(top, to), Scaled(width, to), Scaled(height, to),
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(FormFont(to)), FALSE);
    };
    return native;
}

} // namespace win32

using win32::nativeProperty;
using win32::Widen;

// ---------------------------------------------------------------------------
// TControl, TWinControl

TControl::TControl(TWinControl* parent, std::unique_ptr<Native> native) : native_(std::move(native)), parent_(parent)
{
    SetPropW(native_->hwnd, nativeProperty, native_.get());
    if (parent_)
        parent_->children_.push_back(this);
}

TControl::~TControl()
{
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    // A form takes its child windows along; a control destroys its own.
    if (IsWindow(native_->hwnd)) {
        RemovePropW(native_->hwnd, nativeProperty);
        DestroyWindow(native_->hwnd);
    }
}

TWinControl::~TWinControl()
{
    while (!children_.empty())
        delete children_.back();
}

void TControl::setFocus()
{
    SetFocus(native_->hwnd);
}

bool TControl::focused() const
{
    return GetFocus() == native_->hwnd;
}

void SetTabOrder(std::initializer_list<TControl*> controls)
{
    HWND previous = HWND_TOP;
    for (TControl* control : controls) {
        HWND window = control->native().hwnd;
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_TABSTOP);
        SetWindowPos(window, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        previous = window;
    }
}

// ---------------------------------------------------------------------------
// TForm

namespace {

constexpr DWORD formStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;

std::unique_ptr<TControl::Native> MakeForm(const std::string& caption, int left, int top, int clientWidth,
                                           int clientHeight)
{
    win32::RegisterWindowClasses();
    auto native = std::make_unique<TControl::Native>();
    native->designedClient = {clientWidth, clientHeight};
    // Made at the system's DPI; placed again if its screen has another.
    int dpi = win32::DpiOf(nullptr);
    SIZE frame = win32::FrameSize(native->designedClient, formStyle, dpi);
    native->hwnd = CreateWindowExW(0, win32::formClass, Widen(caption).c_str(), formStyle, win32::Scaled(left, dpi),
                                   win32::Scaled(top, dpi), frame.cx, frame.cy, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (const int shown = win32::DpiOf(native->hwnd); shown != dpi) {
        dpi = shown;
        frame = win32::FrameSize(native->designedClient, formStyle, dpi);
        SetWindowPos(native->hwnd, nullptr, win32::Scaled(left, dpi), win32::Scaled(top, dpi), frame.cx, frame.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SendMessageW(native->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FormFont(dpi)), FALSE);
    return native;
}

} // namespace

TForm::TForm(const std::string& caption, int left, int top, int clientWidth, int clientHeight)
    : TWinControl(nullptr, MakeForm(caption, left, top, clientWidth, clientHeight))
{
}

TForm::~TForm()
{
    // The whole tree of windows goes while every control is still whole:
    // what the windows report on the way out finds its control.
    native_->endsLoop = false;
    DestroyWindow(native_->hwnd);
}

namespace {

// The show state the program was started with: minimized or maximized from
// a shortcut's "Run" or start /min and /max. The platform takes it for
// SW_SHOWDEFAULT, but not every one does (Wine does not): asked here. Never
// hidden: a window program that starts hidden would end at once.
int StartingShowState()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if (!(startup.dwFlags & STARTF_USESHOWWINDOW))
        return SW_SHOWDEFAULT;
    return startup.wShowWindow == SW_HIDE ? SW_SHOWNORMAL : startup.wShowWindow;
}

} // namespace

// The first window shown takes the show state the program was started with.
void TForm::show()
{
    static bool first = true;
    ShowWindow(native_->hwnd, std::exchange(first, false) ? StartingShowState() : SW_SHOW);
    UpdateWindow(native_->hwnd);
}

void TForm::close()
{
    SendMessageW(native_->hwnd, WM_CLOSE, 0, 0);
}

bool TForm::isVisible() const
{
    return IsWindowVisible(native_->hwnd) != FALSE;
}

// A task whose message the window did not take is dropped here; one still
// queued when the window is destroyed never runs.
void TForm::post(std::function<void()> task)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    if (PostMessageW(native_->hwnd, win32::formTaskMessage, 0, reinterpret_cast<LPARAM>(owned.get())))
        owned.release();
}

void TForm::acceptFileDrops(TControl& target, std::function<void(const std::vector<std::string>& paths)> onDrop,
                            std::function<bool()> taking)
{
    target.native().onDrop = std::move(onDrop);
    target.native().takingDrops = std::move(taking);
    SetWindowSubclass(target.native().hwnd, win32::DropProc, 1, 0);
    DragAcceptFiles(target.native().hwnd, TRUE);
}

// ---------------------------------------------------------------------------
// TPageControl, TTabSheet

namespace {

void ShowActivePage(TPageControl& pages)
{
    const TTabSheet* active = pages.activePage();
    HWND focus = GetFocus();
    for (int i = 0; i < pages.pageCount(); ++i) {
        HWND page = pages.page(i)->native().hwnd;
        if (pages.page(i) == active) {
            ShowWindow(page, SW_SHOW);
        } else {
            if (IsChild(page, focus))
                SetFocus(pages.native().hwnd);
            ShowWindow(page, SW_HIDE);
        }
    }
}

} // namespace

TPageControl::TPageControl(TWinControl& parent, int left, int top, int width, int height)
    : TWinControl(&parent, win32::MakeChild(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                            WS_EX_CONTROLPARENT, parent, left, top, width, height))
{
    native_->onNotify = [this](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        if (message != WM_NOTIFY)
            return false;
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case TCN_SELCHANGING:
            result = FALSE;
            return true;
        case TCN_SELCHANGE:
            ShowActivePage(*this);
            if (OnChange)
                OnChange();
            return true;
        }
        return false;
    };
}

TPageControl::~TPageControl()
{
    native_->onNotify = nullptr;
    // Each page takes itself off pages_, which is gone once this body ends.
    while (!pages_.empty())
        delete pages_.back();
}

TTabSheet* TPageControl::activePage() const
{
    return page(static_cast<int>(SendMessageW(native_->hwnd, TCM_GETCURSEL, 0, 0)));
}

void TPageControl::setActivePage(TTabSheet* page)
{
    const auto found = std::find(pages_.begin(), pages_.end(), page);
    if (found == pages_.end())
        return;
    SendMessageW(native_->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(found - pages_.begin()), 0);
    ShowActivePage(*this);
    if (OnChange)
        OnChange();
}

int TPageControl::pageCount() const
{
    return static_cast<int>(pages_.size());
}

TTabSheet* TPageControl::page(int index) const
{
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

namespace {

// A page's area: the tab control's body, in its pixels.
RECT PageArea(HWND tabs)
{
    RECT area;
    GetClientRect(tabs, &area);
    SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

std::unique_ptr<TControl::Native> MakePage(TPageControl& pages, const std::string& caption)
{
    HWND tabs = pages.native().hwnd;
    std::wstring text = Widen(caption);
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text.data();
    const auto index = static_cast<WPARAM>(pages.pageCount());
    SendMessageW(tabs, TCM_INSERTITEMW, index, reinterpret_cast<LPARAM>(&tab));
    auto native = win32::MakeChild(win32::pageClass, L"", WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
                                   pages, 0, 0, 0, 0);
    // The page fills the tab control's body, whose size follows the tabs'
    // font; its background picture is made again for the new size.
    native->place = [page = native->hwnd, tabs](int dpi) {
        const RECT area = PageArea(tabs);
        SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(page, WM_SETFONT, reinterpret_cast<WPARAM>(win32::FormFont(dpi)), FALSE);
        DeleteObject(reinterpret_cast<HBRUSH>(SetWindowLongPtrW(page, GWLP_USERDATA, 0)));
    };
    native->place(win32::DpiOf(tabs));
    if (index == 0)
        SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
    else
        ShowWindow(native->hwnd, SW_HIDE);
    return native;
}

} // namespace

TTabSheet::TTabSheet(TPageControl& pageControl, const std::string& caption)
    : TWinControl(&pageControl, MakePage(pageControl, caption)), pageControl_(&pageControl), caption_(caption)
{
    pageControl.pages_.push_back(this);
}

TTabSheet::~TTabSheet()
{
    auto& pages = pageControl_->pages_;
    const auto found = std::find(pages.begin(), pages.end(), this);
    if (found != pages.end()) {
        SendMessageW(pageControl_->native().hwnd, TCM_DELETEITEM, static_cast<WPARAM>(found - pages.begin()), 0);
        pages.erase(found);
    }
}

// ---------------------------------------------------------------------------
// TButton, TBitBtn, TCheckBox

TButton::TButton(TWinControl& parent, const std::string& caption, int left, int top, int width, int height)
    : TButton(parent, caption, Picture::None, left, top, width, height)
{
}

TButton::TButton(TWinControl& parent, const std::string& caption, Picture picture, int left, int top, int width,
                 int height)
    : TControl(&parent, win32::MakeChild(L"BUTTON", Widen(caption), BS_PUSHBUTTON | WS_TABSTOP, 0, parent, left,
                                         top, width, height)),
      caption_(caption)
{
    SetWindowSubclass(native_->hwnd, win32::PushButtonProc, 2, 0);
    if (picture != Picture::None) {
        // The picture at the size of the button's DPI, loaded again at another.
        const win32::Picture shown = picture == Picture::Help ? win32::Picture::Help : win32::Picture::Close;
        auto showPicture = [native = native_.get(), shown](int dpi) {
            HICON icon = win32::ButtonPicture(shown, dpi);
            SendMessageW(native->hwnd, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
            if (native->picture)
                DestroyIcon(native->picture);
            native->picture = icon;
        };
        showPicture(win32::DpiOf(native_->hwnd));
        native_->place = [place = std::move(native_->place), showPicture](int dpi) {
            place(dpi);
            showPicture(dpi);
        };
    }
    native_->onNotify = [this](UINT message, WPARAM wParam, LPARAM, LRESULT&) {
        if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED)
            return false;
        if (OnClick)
            OnClick();
        return true;
    };
}

TButton::~TButton()
{
    native_->onNotify = nullptr;
}

void TButton::click()
{
    if (OnClick)
        OnClick();
}

TCheckBox::TCheckBox(TWinControl& parent, const std::string& caption, int left, int top, int width, int height)
    : TControl(&parent, win32::MakeChild(L"BUTTON", Widen(caption), BS_AUTOCHECKBOX | WS_TABSTOP, 0, parent, left,
                                         top, width, height)),
      caption_(caption)
{
}

TCheckBox::~TCheckBox() = default;

bool TCheckBox::isChecked() const
{
    return SendMessageW(native_->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::setChecked(bool checked)
{
    SendMessageW(native_->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------------------
// TLabel, TBevel

namespace {

int TextWidth(HWND window, const std::wstring& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return extent.cx;
}

// The tooltip that shows a cut label's whole text.
HWND LabelTip(HWND label)
{
    static HWND tip = nullptr;
    if (!tip || !IsWindow(tip)) {
        tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetAncestor(label, GA_ROOT),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    SendMessageW(tip, WM_SETFONT, static_cast<WPARAM>(SendMessageW(label, WM_GETFONT, 0, 0)), FALSE);
    return tip;
}

void SizeLabel(HWND label, const std::wstring& text)
{
    RECT frame;
    GetWindowRect(label, &frame);
    SetWindowPos(label, nullptr, 0, 0, TextWidth(label, text), frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(label, text.c_str());
}

// A cut label shows its whole text as a tooltip; another shows none.
void SetLabelTip(HWND label, std::wstring text, bool cut)
{
    HWND tip = LabelTip(label);
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(label);
    tool.uId = reinterpret_cast<UINT_PTR>(label);
    SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (cut) {
        tool.lpszText = text.data();
        SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

} // namespace

TLabel::TLabel(TWinControl& parent, const std::string& caption, int left, int top, int height)
    : TControl(&parent, win32::MakeChild(L"STATIC", L"", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_NOTIFY, 0, parent,
                                         left, top, 0, height))
{
    // Above the bevel it lies on.
    SetWindowPos(native_->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    setCaption(caption);
    // At another DPI the text is measured again in the new font.
    native_->place = [this, place = std::move(native_->place)](int dpi) {
        place(dpi);
        const std::wstring wide = Widen(caption_);
        SizeLabel(native_->hwnd, wide);
        SetLabelTip(native_->hwnd, wide, isCut());
    };
}

TLabel::~TLabel() = default;

// The same text again changes nothing: a scan empties the details lines
// once per file added.
void TLabel::setCaption(const std::string& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    const std::wstring wide = Widen(text);
    SizeLabel(native_->hwnd, wide);
    SetLabelTip(native_->hwnd, wide, isCut());
}

bool TLabel::isCut() const
{
    RECT label;
    RECT parentArea;
    GetWindowRect(native_->hwnd, &label);
    HWND parentWindow = GetParent(native_->hwnd);
    MapWindowPoints(nullptr, parentWindow, reinterpret_cast<POINT*>(&label), 2);
    GetClientRect(parentWindow, &parentArea);
    return label.right > parentArea.right;
}

namespace {

// The bevel: the page's background inside an etched frame, a sunken edge
// whose dark lines show on all four sides, on a light page too (a plain
// sunken edge's light bottom and right vanish there).
LRESULT CALLBACK BevelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT area;
        GetClientRect(window, &area);
        auto background = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window), WM_CTLCOLORSTATIC,
                                                                 reinterpret_cast<WPARAM>(dc),
                                                                 reinterpret_cast<LPARAM>(window)));
        FillRect(dc, &area, background ? background : GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &area, EDGE_ETCHED, BF_RECT);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, BevelProc, 3);
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TBevel::TBevel(TWinControl& parent, int left, int top, int width, int height)
    : TControl(&parent, win32::MakeChild(L"STATIC", L"", SS_LEFT | WS_CLIPSIBLINGS, 0, parent, left, top, width,
                                         height))
{
    SetWindowSubclass(native_->hwnd, BevelProc, 3, 0);
    SetWindowPos(native_->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TBevel::~TBevel() = default;
