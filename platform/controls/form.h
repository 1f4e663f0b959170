#pragma once
// A top-level window of fixed size: a frame the user cannot drag to another
// size, with the system menu, minimise and maximise boxes. Its controls take
// its font, "MS Sans Serif" with a character height of 11 pixels.

#include "control.h"

#include <functional>
#include <string>

class TForm : public TWinControl {
public:
    // Opens at left, top on the screen with a client area of the size given.
    TForm(const std::string& caption, int left, int top, int clientWidth, int clientHeight);
    ~TForm() override;

    void show();
    // Closes the window: the main window's closing ends the message loop.
    void close();
    bool isVisible() const;

    // Runs task on the window's thread once its message loop gets to it:
    // the way a thread of the program hands the window its result. May be
    // called from any thread while the form lives; a task still waiting when
    // the form goes is dropped.
    void post(std::function<void()> task);

    // Files and folders dropped from a file manager onto the control (a list
    // of this form), in the order of the drag. Our own addition: no drop is
    // taken where none is asked for. While taking says no, a drag is refused
    // (the no-drop cursor where the system shows one) and a drop goes to no handler.
    void acceptFileDrops(TControl& target, std::function<void(const std::vector<std::string>& paths)> onDrop,
                         std::function<bool()> taking = {});
};
