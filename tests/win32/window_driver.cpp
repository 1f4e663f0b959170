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
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return win32::Narrow(text);
}

} // namespace

void BringToFront(TForm& form)
{
    form.show();
    SetForegroundWindow(Handle(form));
    MSG message;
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
    return {win32::Narrow(font.lfFaceName), font.lfHeight};
}

bool IsShown(const TControl& control)
{
    return IsWindowVisible(Handle(control)) != FALSE;
}

bool IsTicked(const TCheckBox& box)
{
    return SendMessageW(Handle(box), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Tick(TCheckBox& box, bool ticked)
{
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
    SendMessageW(Handle(list), LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
    return win32::Narrow(text);
}

std::vector<std::string> ShownRow(const TListView& list, int row)
{
    std::vector<std::string> cells;
    for (int column = 0; column < list.columnCount(); ++column)
        cells.push_back(ShownCell(list, row, column));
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
    SetFocus(window);
    SendMessageW(window, WM_KEYDOWN, VK_F2, 0);
    HWND editor = ListView_GetEditControl(window);
    if (!editor)
        return false;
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
    const std::size_t size = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GHND, size);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    SendMessageW(Handle(control), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

bool TabGoesTo(const TForm& form, const TControl& from, const TControl& to, bool backwards)
{
    return GetNextDlgTabItem(Handle(form), Handle(from), backwards ? TRUE : FALSE) == Handle(to);
}

void PostAltKey(const TControl& focused, char letter)
{
    constexpr LPARAM altDown = LPARAM(1) << 29;
    // The character as TranslateMessage makes it of the key pressed with Alt.
    PostMessageW(Handle(focused), WM_SYSCHAR, static_cast<WPARAM>(letter), altDown | 1);
}

void PressKey(TApplication& application, TControl& focused, Key key, Modifiers held)
{
    static constexpr int codes[] = {VK_TAB, VK_RETURN, VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT};
    const int code = codes[static_cast<int>(key)];
    SetFocus(Handle(focused));
    // The modifiers as the thread sees them while it handles the key.
    BYTE state[256] = {};
    GetKeyboardState(state);
    BYTE pressed[256];
    std::memcpy(pressed, state, sizeof pressed);
    pressed[VK_SHIFT] = held.shift ? 0x80 : 0;
    pressed[VK_CONTROL] = held.ctrl ? 0x80 : 0;
    SetKeyboardState(pressed);
    PostMessageW(GetFocus(), WM_KEYDOWN, static_cast<WPARAM>(code), 1);
    PostMessageW(GetFocus(), WM_KEYUP, static_cast<WPARAM>(code), LPARAM(1) | (LPARAM(3) << 30));
    application.processEvents();
    SetKeyboardState(state);
}

bool IsDefaultButton(const TControl& button)
{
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
    if (process == search.process && IsWindowVisible(window) && lstrcmpW(className, win32::formClass) == 0) {
        search.found = window;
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
    std::wstring command = L"\"" + win32::Widen(program) + L"\"";
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return {};
    WindowSearch search{process.dwProcessId, nullptr};
    for (int wait = 0; wait < 400 && !search.found; ++wait) {
        EnumWindows(FindShownForm, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            Sleep(50);
    }
    StartedWindow seen{};
    if (search.found) {
        seen = {true, IsIconic(search.found) != FALSE, IsZoomed(search.found) != FALSE};
        PostMessageW(search.found, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return seen;
}

bool CursorIsBusy()
{
    return GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
}

void Wait(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}
