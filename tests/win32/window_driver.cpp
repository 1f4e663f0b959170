/*
 * Drives native controls and reads their state through Win32 calls on their window handles, so
 * most answers come from the control rather than from the program's own objects. Sent messages
 * have been handled when the call returns; posted ones wait in the queue until a message loop
 * runs, which PressKey sees to itself while PostAltKey and PostCloseRequest leave it to the
 * caller. A few functions reach beyond the window: they change the user's DPI setting in the
 * registry, or start a process, wait for it with a time limit and end it if it overruns.
 */
#include "window_driver.h"

#include "application.h"
#include "check_box.h"
#include "controls_win32.h"
#include "form.h"
#include "list_view.h"
#include "page_control.h"

#include <shlobj.h>

#include <cstring>

namespace {

HWND Handle(const TControl& control)
{
    return control.native().hwnd;
}

std::string Text(HWND window)
{
    // Holds 1023 characters and the closing zero; a longer text is cut there.
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return win32::Narrow(text);
}

} // namespace

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

bool UnderWine()
{
    // Wine's ntdll exports this function and that of Windows does not. The module is loaded in
    // every process, so its handle can be had without loading anything.
    return GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr;
}

namespace {

// The control's font selected into a device context for the call.
template <typename Measure>
auto WithFont(HWND window, Measure measure)
{
    HDC dc = GetDC(window);
    // A fresh device context has the system font selected, so measuring without this step would
    // give the wrong sizes. The font belongs to the control: it is deselected afterwards, not
    // deleted.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    const auto result = measure(dc);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return result;
}

} // namespace

std::string ShownFace(const TControl& control)
{
    return WithFont(Handle(control), [](HDC dc) {
        wchar_t face[LF_FACESIZE] = {};
        // Asks for the face GDI really chose for the selected font, where Font reports the face
        // that was requested.
        GetTextFaceW(dc, LF_FACESIZE, face);
        return win32::Narrow(face);
    });
}

int TextHeight(const TControl& control)
{
    return WithFont(Handle(control), [](HDC dc) {
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        return static_cast<int>(metrics.tmHeight);
    });
}

Room NeededRoom(const TControl& control)
{
    // The zero width matters: BCM_GETIDEALSIZE takes a width other than zero as given and works
    // out only the height for it.
    SIZE ideal{};
    SendMessageW(Handle(control), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    return {ideal.cx, ideal.cy};
}

int TextWidth(const TControl& control, const std::string& text)
{
    const std::wstring wide = win32::Widen(text);
    return WithFont(Handle(control), [&wide](HDC dc) {
        SIZE extent{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
        return static_cast<int>(extent.cx);
    });
}

int ShownColumnWidth(const TListView& list, int column)
{
    return ListView_GetColumnWidth(Handle(list), column);
}

void SetShownColumnWidth(TListView& list, int column, int width)
{
    ListView_SetColumnWidth(Handle(list), column, width);
}

ControlFrame TabFrame(const TPageControl& pages, int index)
{
    RECT tab{};
    // The rectangle comes back as edges in the tab control's own client coordinates, hence the
    // subtractions for width and height.
    SendMessageW(Handle(pages), TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&tab));
    return {tab.left, tab.top, tab.right - tab.left, tab.bottom - tab.top};
}

int PictureSize(const TListView& list)
{
    int width = 0;
    int height = 0;
    ImageList_GetIconSize(ListView_GetImageList(Handle(list), LVSIL_SMALL), &width, &height);
    // One number can only describe a square picture: 16 by 16 gives 16, while 16 by 20 gives -1.
    return width == height ? width : -1;
}

int PictureSize(const TControl& button)
{
    auto icon = reinterpret_cast<HICON>(SendMessageW(Handle(button), BM_GETIMAGE, IMAGE_ICON, 0));
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP picture{};
    // GetIconInfo makes new bitmaps that the caller must delete, unlike the icon, which stays the
    // button's. The mask is measured when the icon has no colour bitmap.
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof picture, &picture);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return picture.bmWidth == picture.bmHeight ? picture.bmWidth : -1;
}

void MoveToScreenOfDpi(TForm& form, int fromDpi, int dpi)
{
    HWND window = Handle(form);
    RECT outer;
    RECT client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    // A client rectangle starts at 0,0, so its right and bottom are its width and height. What
    // remains of the outer size is the frame, which is added back unscaled.
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    // From 96 to 144 DPI, a client area of 400 by 300 in a frame taking 16 by 39 becomes 600 by
    // 450, so the suggested window is 616 by 489. The top left corner stays put.
    RECT suggested{outer.left, outer.top, outer.left + MulDiv(client.right, dpi, fromDpi) + frameWidth,
                   outer.top + MulDiv(client.bottom, dpi, fromDpi) + frameHeight};
    // Sent rather than posted, because the message points to the local rectangle, which must live
    // until the form has handled it.
    SendMessageW(window, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

ScopedScreenDpi::ScopedScreenDpi(int dpi)
{
    HKEY key = nullptr;
    // Opens the key, or creates it if absent; it stays open until the destructor has put the
    // setting back.
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                    nullptr);
    key_ = key;
    DWORD previous = 0;
    DWORD size = sizeof previous;
    // Remembers whether the value existed at all, since a missing value must later be deleted
    // rather than written back as 0.
    had_ = RegQueryValueExW(key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&previous), &size) ==
           ERROR_SUCCESS;
    previous_ = previous;
    const auto value = static_cast<DWORD>(dpi);
    RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

ScopedScreenDpi::~ScopedScreenDpi()
{
    auto key = static_cast<HKEY>(key_);
    const DWORD previous = previous_;
    if (had_)
        RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous), sizeof previous);
    else
        RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
}

int RunThisProgramAgain(const std::string& testFilter,
                        const std::vector<std::pair<std::string, std::string>>& variables)
{
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    // The quotes keep a program path with spaces in one piece. The filter goes in unquoted, so it
    // must not contain spaces.
    std::string command = std::string("\"") + program + "\" --gtest_filter=" + testFilter;
    // The child gets a copy of this process's environment when it is created, so the variables
    // must be set here before that.
    for (const auto& [name, value] : variables)
        SetEnvironmentVariableA(name.c_str(), value.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process) != FALSE;
    // The child has its copy by now. A null value removes the variable from this process, whether
    // or not the start succeeded.
    for (const auto& [name, value] : variables)
        SetEnvironmentVariableA(name.c_str(), nullptr);
    if (!started)
        return -1;
    // Stays -1 if the wait runs out, and is then also the exit code the child is ended with.
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

void BringToFront(TForm& form)
{
    form.show();
    SetForegroundWindow(Handle(form));
    MSG message;
    // Empties the queue for all windows of this thread, and returns once nothing is pending
    // instead of waiting for more.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::string ShownText(const TControl& control)
{
    return Text(Handle(control));
}

ControlFrame Frame(const TControl& control)
{
    RECT frame;
    GetWindowRect(Handle(control), &frame);
    // Treats the rectangle as two points and converts both from the screen to the parent's client
    // area. With that area's origin at 100,200, a control at 110,230 on the screen gets left 10
    // and top 30.
    MapWindowPoints(nullptr, GetParent(Handle(control)), reinterpret_cast<POINT*>(&frame), 2);
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

FormGeometry Geometry(const TForm& form)
{
    RECT outer;
    RECT client;
    GetWindowRect(Handle(form), &outer);
    GetClientRect(Handle(form), &client);
    const auto style = GetWindowLongPtrW(Handle(form), GWL_STYLE);
    return {outer.left, outer.top, client.right, client.bottom, (style & WS_THICKFRAME) != 0,
            (style & WS_MINIMIZEBOX) != 0, (style & WS_MAXIMIZEBOX) != 0, (style & WS_SYSMENU) != 0};
}

ControlFont Font(const TControl& control)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Handle(control), WM_GETFONT, 0, 0)), sizeof font, &font);
    // The height is the one the font was created with, negative when it means character height, so
    // it need not equal TextHeight.
    return {win32::Narrow(font.lfFaceName), font.lfHeight};
}

bool IsShown(const TControl& control)
{
    // Also false when a parent window is hidden; a window merely covered by others still counts as
    // shown.
    return IsWindowVisible(Handle(control)) != FALSE;
}

bool IsTicked(const TCheckBox& box)
{
    return SendMessageW(Handle(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Tick(TCheckBox& box, bool ticked)
{
    // A click toggles the box, so one already in the wanted state must be left alone.
    if (IsTicked(box) != ticked)
        Click(box);
}

void Click(TControl& control)
{
    SendMessageW(Handle(control), BM_CLICK, 0, 0);
}

bool HasPicture(const TControl& button)
{
    return SendMessageW(Handle(button), BM_GETIMAGE, IMAGE_ICON, 0) != 0;
}

int ShownTab(const TPageControl& pages)
{
    return static_cast<int>(SendMessageW(Handle(pages), TCM_GETCURSEL, 0, 0));
}

void ClickTab(TPageControl& pages, int index)
{
    HWND tabs = Handle(pages);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // TCM_SETCURSEL changes the tab without notifying the parent, so the notification a real click
    // would cause is built and sent by hand. Without it the form would not learn of the change.
    NMHDR change{tabs, static_cast<UINT_PTR>(GetDlgCtrlID(tabs)), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(GetParent(tabs), WM_NOTIFY, change.idFrom, reinterpret_cast<LPARAM>(&change));
}

bool HeadersClickable(const TListView& list)
{
    return (GetWindowLongPtrW(ListView_GetHeader(Handle(list)), GWL_STYLE) & HDS_BUTTONS) != 0;
}

int ShownRowCount(const TListView& list)
{
    return ListView_GetItemCount(Handle(list));
}

std::string ShownCell(const TListView& list, int row, int column)
{
    wchar_t text[1024] = {};
    LVITEMW cell{};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = 1024;
    // The row travels in the message's first parameter; the structure supplies the column and the
    // buffer.
    SendMessageW(Handle(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return win32::Narrow(text);
}

std::vector<std::string> ShownRow(const TListView& list, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < list.columnCount(); ++column)
        cells.push_back(ShownCell(list, row, column));
    // Only empty cells at the end are dropped: "a", "", "b", "" becomes "a", "", "b". A row
    // without any text gives an empty vector.
    while (!cells.empty() && cells.back().empty())
        cells.pop_back();
    return cells;
}

std::vector<std::string> ShownCaptions(const TListView& list)
{
    std::vector<std::string> captions;
    for (int row = 0; row < ShownRowCount(list); ++row)
        captions.push_back(ShownCell(list, row, 0));
    return captions;
}

int ShownImage(const TListView& list, int row)
{
    LVITEMW cell{};
    cell.mask = LVIF_IMAGE;
    cell.iItem = row;
    SendMessageW(Handle(list), LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
    return cell.iImage;
}

int SelectedRow(const TListView& list)
{
    // Starting from -1 includes row 0 in the search. The result is the first selected row, or -1
    // if there is none.
    return ListView_GetNextItem(Handle(list), -1, LVNI_SELECTED);
}

int FocusedRow(const TListView& list)
{
    return ListView_GetNextItem(Handle(list), -1, LVNI_FOCUSED);
}

void ClickRow(TListView& list, int row)
{
    ListView_SetItemState(Handle(list), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

bool EditCaptionWithF2(TListView& list, const std::string& text, std::string& editorText)
{
    HWND window = Handle(list);
    // A list view opens its caption editor only while it has the focus.
    SetFocus(window);
    SendMessageW(window, WM_KEYDOWN, VK_F2, 0);
    // The key was sent, not posted, so an editor opened in answer to it already exists here.
    HWND editor = ListView_GetEditControl(window);
    if (!editor)
        return false;
    // Must be read before the next line replaces the text; without an editor, editorText is left
    // untouched.
    editorText = Text(editor);
    SetWindowTextW(editor, win32::Widen(text).c_str());
    SendMessageW(editor, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

void DropFiles(TControl& control, const std::vector<std::string>& paths)
{
    // DROPFILES, then the wide paths, each ended by a zero, and one more zero.
    std::wstring names;
    for (const std::string& path : paths)
        names += win32::Widen(path) + L'\0';
    names += L'\0';
    // In bytes, not characters: the paths C:\a and C:\bc take 5 + 6 + 1 = 12 wide characters, so
    // 24 bytes follow the structure.
    const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    // GHND gives movable memory filled with zeros, so the drop point left unset below is 0,0.
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    // The memory handle serves as the HDROP. It is not freed here, because the receiver of
    // WM_DROPFILES releases it with DragFinish.
    SendMessageW(Handle(control), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

bool TabGoesTo(const TForm& form, const TControl& from, const TControl& to, bool backwards)
{
    // Only asks where Tab would lead, by the dialog rules that skip hidden and disabled controls;
    // the focus does not move.
    return GetNextDlgTabItem(Handle(form), Handle(from), backwards ? TRUE : FALSE) == Handle(to);
}

void PostAltKey(const TControl& focused, char letter)
{
    // Bit 29 marks Alt as held; the 1 added when posting is the repeat count.
    constexpr LPARAM altDown = LPARAM(1) << 29;
    // The character as TranslateMessage makes it of the key pressed with Alt.
    PostMessageW(Handle(focused), WM_SYSCHAR, static_cast<WPARAM>(letter), altDown | 1);
}

void PressKey(TApplication& application, TControl& focused, Key key, Modifiers held)
{
    // Indexed by the value of Key, so the order must match that enum: Key::PageUp is 4 and gives
    // VK_PRIOR.
    static constexpr int codes[] = {VK_TAB, VK_RETURN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT};
    const int code = codes[static_cast<int>(key)];
    SetFocus(Handle(focused));
    // The modifiers as the thread sees them while it handles the key.
    BYTE state[256] = {};
    GetKeyboardState(state);
    BYTE pressed[256];
    // Works on a copy so that the other keys keep their state and the original can be put back at
    // the end.
    std::memcpy(pressed, state, sizeof pressed);
    // The high bit, 0x80, means the key is down. A modifier not asked for is explicitly released.
    pressed[VK_SHIFT] = held.shift ? 0x80 : 0;
    pressed[VK_CONTROL] = held.ctrl ? 0x80 : 0;
    SetKeyboardState(pressed);
    PostMessageW(GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(code), 1);
    // Bits 30 and 31 say that the key was down before and is now being released.
    PostMessageW(GetFocus(), WM_KEYUP, static_cast<WPARAM>(code), LPARAM(1) | (LPARAM(3) << 30));
    // The posted keys are handled here, so this must come before the keyboard state is restored,
    // or the handlers would not see the modifiers.
    application.processEvents();
    SetKeyboardState(state);
}

bool IsDefaultButton(const TControl& button)
{
    // The button type is a number in the low style bits, not a set of flags, so it is masked out
    // and compared whole.
    return (GetWindowLongPtrW(Handle(button), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

void PostCloseRequest(TForm& form)
{
    PostMessageW(Handle(form), WM_SYSCOMMAND, SC_CLOSE, 0);
}

namespace {

struct WindowSearch {
    DWORD process;
    HWND found;
};

BOOL CALLBACK FindShownForm(HWND window, LPARAM lParam)
{
    auto& search = *reinterpret_cast<WindowSearch*>(lParam);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    // Other programs may have windows of the same class, and the started one may have hidden or
    // helper windows, so process, visibility and class must all match.
    if (process == search.process && IsWindowVisible(window) && lstrcmpW(className, win32::formClass) == 0) {
        search.found = window;
        // FALSE ends the enumeration, so the first match is kept.
        return FALSE;
    }
    return TRUE;
}

} // namespace

StartedWindow StartProgram(const std::string& program, ShowState state)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = state == ShowState::Minimized ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to its command line, so it needs a string of its own that can be
    // changed.
    std::wstring command = L"\"" + win32::Widen(program) + L"\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    WindowSearch search{process.dwProcessId, nullptr};
    // The process is created before its window exists, so the search is repeated every 50 ms, up
    // to 400 times or about 20 seconds.
    for (int wait = 0; wait < 400 && !search.found; ++wait) {
        EnumWindows(FindShownForm, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(50);
    }
    StartedWindow seen{};
    if (search.found) {
        // The state has to be read before the close request, after which the window may be gone.
        seen = {true, IsIconic(search.found) != FALSE, IsZoomed(search.found) != FALSE};
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    // Gives the program 10 seconds to end, then ends it by force; this also covers a program whose
    // window never appeared.
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return seen;
}

bool CursorIsBusy()
{
    // Comparing handles works because the system cursors are shared: loading one again returns the
    // same handle.
    return GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
}

void Wait(int milliseconds)
{
    // The thread handles no messages while it sleeps.
    Sleep(static_cast<DWORD>(milliseconds));
}
