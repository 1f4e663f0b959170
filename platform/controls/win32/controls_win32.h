#pragma once
// The window handles behind the controls, and what the backend's files share:
// the form's font, the texts between UTF-8 and the platform's UTF-16, the
// routing of a control's notifications from its parent window back to it.

#include "control.h"
#include "image_list.h"

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

struct TControl::Native {
    HWND hwnd = nullptr;
    // A notification the control sent its parent window (WM_COMMAND,
    // WM_NOTIFY): true when handled, with the parent's answer in result.
    std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)> onNotify;
    // Files dropped onto the control, when it takes drops.
    std::function<void(const std::vector<std::string>& paths)> onDrop;
    std::function<bool()> takingDrops; // none: always
    // A form's: the control that had the focus when the form was deactivated,
    // and whether closing the form ends the message loop.
    HWND savedFocus = nullptr;
    bool endsLoop = false;
    // Positions and sizes are given at 96 DPI and shown at the window's DPI.
    // place puts the control where it belongs at the DPI given, with the
    // font of that DPI: when the window moves to a screen of another scale.
    std::function<void(int dpi)> place;
    // A form's client size at 96 DPI.
    SIZE designedClient{};
    // A button's picture, at the size of its DPI.
    HICON picture = nullptr;

    Native() = default;
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;
    ~Native()
    {
        if (picture)
            DestroyIcon(picture);
    }
};

struct TImageList::Native {
    HIMAGELIST list = nullptr;
    // The pictures' resources, to load them again at another DPI.
    std::vector<int> pictureIds;
    SIZE designed{}; // the pictures' size at 96 DPI
    int dpi = 96;
};

namespace win32 {

std::wstring Widen(const std::string& text);
std::string Narrow(const wchar_t* text);

// The DPI of the window's screen: the window's own where the platform
// tells it (GetDpiForWindow, Windows 10 1607 and later), the system's
// otherwise, and the system's for no window.
int DpiOf(HWND window);
// Pixels at 96 DPI in pixels at the DPI given.
int Scaled(int pixels, int dpi);

// "MS Sans Serif", 11 pixels high at 96 DPI: every control's font, at the
// DPI given ("Microsoft Sans Serif" at any other). Made once for each DPI.
HFONT FormFont(int dpi);

// The backend's window classes, registered by TApplication.
inline constexpr const wchar_t* formClass = L"KinotellForm";
inline constexpr const wchar_t* pageClass = L"KinotellPage";
inline constexpr const wchar_t* taskClass = L"KinotellTasks";
void RegisterWindowClasses();
// The posted tasks of TApplication run in a window of taskClass, so that a
// modal loop runs them too.
LRESULT CALLBACK TaskProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Where a control's window keeps its Native.
inline constexpr const wchar_t* nativeProperty = L"Kinotell.Native";

// A child window of the class given, with the form's font, and its Native:
// placed at the parent's DPI, and again at another DPI (Native::place).
std::unique_ptr<TControl::Native> MakeChild(const wchar_t* windowClass, const std::wstring& text, DWORD style,
                                            DWORD exStyle, const TWinControl& parent, int left, int top,
                                            int width, int height);

// Whether a selection runs: the cursor is the busy one over our windows.
extern int busyCount;

// A control that, while a selection runs, keeps its changes until the window
// is next repainted (a list's new rows: telling the control of each costs
// more than the row).
class ShownLater {
public:
    virtual void showChanges() = 0;

protected:
    ~ShownLater() = default;
};
// Keeps the control until the changes waiting are shown; once only.
void ShowLater(ShownLater& control);
void ForgetShowLater(ShownLater& control);
// Shows every control's waiting changes: the busy window on each repaint and
// at its end, and before a message box it shows.
void ShowWaitingChanges();

} // namespace win32
