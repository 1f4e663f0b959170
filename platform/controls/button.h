#pragma once
// Push buttons. Enter and Space press the focused one; a "&" in the caption
// underlines the next letter, which with Alt presses the button while its
// page is shown.

#include "control.h"

#include <functional>
#include <string>

class TButton : public TControl {
public:
    TButton(TWinControl& parent, const std::string& caption, int left, int top, int width, int height);
    ~TButton() override;

    std::function<void()> OnClick;

    const std::string& caption() const { return caption_; }
    // Presses the button as a click would: OnClick runs.
    void click();

protected:
    enum class Picture { None, Help, Close };
    TButton(TWinControl& parent, const std::string& caption, Picture picture, int left, int top, int width,
            int height);

private:
    std::string caption_;
};

// A button with a picture left of its caption, of a standard kind.
enum class TBitBtnKind {
    bkHelp,  // a question mark
    bkClose, // an open door
};

class TBitBtn : public TButton {
public:
    TBitBtn(TWinControl& parent, TBitBtnKind kind, const std::string& caption, int left, int top, int width,
            int height);
};
