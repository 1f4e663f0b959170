#pragma once
// A check box, unchecked when made; Space toggles the focused one.

#include "control.h"

#include <string>

class TCheckBox : public TControl {
public:
    TCheckBox(TWinControl& parent, const std::string& caption, int left, int top, int width, int height);
    ~TCheckBox() override;

    const std::string& caption() const { return caption_; }
    bool isChecked() const;
    void setChecked(bool checked);

private:
    std::string caption_;
};
