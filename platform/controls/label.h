#pragma once
// A one-line label that sizes itself to its text and shows it character for
// character: no mnemonic, no wrapping. What lies beyond its parent's edge is
// cut off.

#include "control.h"

#include <string>

class TLabel : public TControl {
public:
    // Placed at left, top with the height given; the width follows the text.
    TLabel(TWinControl& parent, const std::string& caption, int left, int top, int height);
    ~TLabel() override;

    const std::string& caption() const { return caption_; }
    // Sets the text and widens or narrows the label to fit it.
    void setCaption(const std::string& text);

    // Whether part of the text lies beyond the parent's edge; such a label
    // shows its whole text as a tooltip.
    bool isCut() const;

private:
    std::string caption_;
};
