#pragma once
// The window's controls, free of any toolkit: each class has one backend a
// toolkit (qt/ on Linux, win32/ on Windows), which the build picks. A
// control is made on its parent, which owns it and destroys it before
// itself (a control deleted earlier takes itself off its parent's list);
// texts are UTF-8; positions and sizes are pixels at 96 dpi, within the
// parent's client area. Everything runs on the user-interface thread.

#include <initializer_list>
#include <memory>
#include <vector>

class TWinControl;

// What raises an event: the handlers get it as their Sender.
class TObject {
public:
    virtual ~TObject() = default;
};

class TControl : public TObject {
public:
    // The backend's own: the toolkit's widget, or the window handle.
    struct Native;
    Native& native() const { return *native_; }

    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;
    ~TControl() override;

    TWinControl* parent() const { return parent_; }
    void setFocus();
    bool focused() const;

protected:
    // Takes the backend's part; the parent (none for a form) adopts the control.
    TControl(TWinControl* parent, std::unique_ptr<Native> native);

    std::unique_ptr<Native> native_;

private:
    TWinControl* parent_;
};

// A control that holds others: a form, a page.
class TWinControl : public TControl {
public:
    ~TWinControl() override;

protected:
    using TControl::TControl;

private:
    friend class TControl;
    // Destroyed last made first, before the control itself.
    std::vector<TControl*> children_;
};

// The order Tab follows through the controls, first to last.
void SetTabOrder(std::initializer_list<TControl*> controls);
