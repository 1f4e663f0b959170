#pragma once
// The window's controls driven and read through their window handles, as the
// user's clicks and keys reach them. Kept apart from the program's headers,
// whose SDK types stand in for the platform's, as the platform layer's
// bridge is.

#include <string>
#include <utility>
#include <vector>

class TApplication;
class TCheckBox;
class TControl;
class TForm;
class TListView;
class TPageControl;

struct ControlFrame {
    int left, top, width, height; // within the parent's client area
};

struct FormGeometry {
    int left, top;                 // the window's frame on the screen
    int clientWidth, clientHeight;
    bool sizingBorder, minimizeBox, maximizeBox, systemMenu;
};

struct ControlFont {
    std::string face;
    int height;
};

// The DPI of the screen, as the platform tells this program.
int ScreenDpi();
// Whether this program runs under Wine.
bool UnderWine();
// The face the control's text is drawn in (the font asked for may be
// another), and the height of its text in pixels.
std::string ShownFace(const TControl& control);
int TextHeight(const TControl& control);
// How much room the control's text needs: a button's or check box's
// picture, box and text (BCM_GETIDEALSIZE).
struct Room {
    int width, height;
};
Room NeededRoom(const TControl& control);
// The width of the text in the control's font.
int TextWidth(const TControl& control, const std::string& text);
// The list's column as shown.
int ShownColumnWidth(const TListView& list, int column);
// The column's width changed as the user's drag of its header's edge does.
void SetShownColumnWidth(TListView& list, int column, int width);
// The tab's rectangle on the strip.
ControlFrame TabFrame(const TPageControl& pages, int index);
// The side of the list's pictures, and of a button's.
int PictureSize(const TListView& list);
int PictureSize(const TControl& button);
// The window told that its screen's DPI is now dpi, as the platform tells it
// when the window moves to a screen of another scale, with the frame of its
// client area scaled in proportion.
void MoveToScreenOfDpi(TForm& form, int fromDpi, int dpi);

// The screen's DPI for the programs started while it lives (Wine reads the
// user's LogPixels when a program starts); the setting before put back.
class ScopedScreenDpi {
public:
    explicit ScopedScreenDpi(int dpi);
    ~ScopedScreenDpi();
    ScopedScreenDpi(const ScopedScreenDpi&) = delete;
    ScopedScreenDpi& operator=(const ScopedScreenDpi&) = delete;

private:
    void* key_ = nullptr;
    unsigned long previous_ = 0;
    bool had_ = false;
};
// This program run again, only the tests the filter names, with the
// environment variables given: its exit code, or -1 when it did not start or
// did not end within a minute.
int RunThisProgramAgain(const std::string& testFilter,
                        const std::vector<std::pair<std::string, std::string>>& variables);

// The form shown and brought to the front, and what is pending handled.
void BringToFront(TForm& form);

std::string ShownText(const TControl& control);
ControlFrame Frame(const TControl& control);
FormGeometry Geometry(const TForm& form);
ControlFont Font(const TControl& control);
bool IsShown(const TControl& control);

bool IsTicked(const TCheckBox& box);
void Tick(TCheckBox& box, bool ticked);
// A click on a button or check box.
void Click(TControl& control);
bool HasPicture(const TControl& button);

int ShownTab(const TPageControl& pages);
// The user's click on a tab.
void ClickTab(TPageControl& pages, int index);

// Whether the list's column headers act as buttons.
bool HeadersClickable(const TListView& list);
int ShownRowCount(const TListView& list);
std::string ShownCell(const TListView& list, int row, int column);
// The row's cells as the control shows them, as far as they have text.
std::vector<std::string> ShownRow(const TListView& list, int row);
std::vector<std::string> ShownCaptions(const TListView& list);
int ShownImage(const TListView& list, int row);
int SelectedRow(const TListView& list);
int FocusedRow(const TListView& list);
// The user's click on a row: the control selects and focuses it.
void ClickRow(TListView& list, int row);
// Whether Tab goes from one control to the other (Shift+Tab when backwards).
bool TabGoesTo(const TForm& form, const TControl& from, const TControl& to, bool backwards = false);
// Alt and a letter pressed while the control has the focus, as the message
// loop gets them.
void PostAltKey(const TControl& focused, char letter);
enum class Key { Tab, Enter, Left, Right, PageUp, PageDown };
struct Modifiers {
    bool shift = false;
    bool ctrl = false;
};
// The focus given to the control, then the key pressed with the modifiers
// held, as the message loop gets it, and handled by the application's loop.
void PressKey(TApplication& application, TControl& focused, Key key, Modifiers held = {});
// Whether the button is drawn as the default one, which Enter presses.
bool IsDefaultButton(const TControl& button);
// A close request from the user: the window's close box.
void PostCloseRequest(TForm& form);
enum class ShowState { Minimized, Maximized };
struct StartedWindow {
    bool found, minimized, maximized;
};
// The program started as a shortcut set to "Run: Minimized" (or Maximized)
// starts it: its window's state once shown; then the program is closed.
StartedWindow StartProgram(const std::string& program, ShowState state);
// Whether the cursor shown is the busy one.
bool CursorIsBusy();
// Waits as long as a file's analysis may take.
void Wait(int milliseconds);

// Files dropped from a file manager onto the control.
void DropFiles(TControl& control, const std::vector<std::string>& paths);
// F2 on the list, the caption editor's text replaced by text and Enter
// pressed: the editor's first text, or nothing when no editor opened.
bool EditCaptionWithF2(TListView& list, const std::string& text, std::string& editorText);
