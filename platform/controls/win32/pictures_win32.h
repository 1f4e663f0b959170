#pragma once
// The program's pictures, from its resources (pictures.rc). The list's and
// the buttons' pictures are 16 pixels at 96 DPI; their icons hold 16, 20, 24
// and 32 pixel images, and the platform scales the nearest for other DPIs.

#include <windows.h>

namespace win32 {

enum class Picture { Help, Close };
// The button's picture at the DPI given; the caller destroys it.
HICON ButtonPicture(Picture picture, int dpi);
// The program's icon at the size given (16, 32, ...).
HICON ProgramIcon(int size);
// Every image list's pictures loaded again at the DPI given.
void ScaleImageLists(int dpi);

} // namespace win32
