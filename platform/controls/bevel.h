#pragma once
// A bevel: a sunken rectangular frame, drawn only.

#include "control.h"

class TBevel : public TControl {
public:
    TBevel(TWinControl& parent, int left, int top, int width, int height);
    ~TBevel() override;
};
