/*
 * Makes a TButton whose picture follows the kind: Help for bkHelp, otherwise Close.
 */
#include "button.h"

TBitBtn::TBitBtn(TWinControl& parent, TBitBtnKind kind, const std::string& caption, int left, int top, int width,
                 int height)
    : TButton(parent, caption, kind == TBitBtnKind::bkHelp ? Picture::Help : Picture::Close, left, top, width,
              height)
{
}
