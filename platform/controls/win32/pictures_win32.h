#pragma once
// The program's pictures, from its resources (pictures.rc).

#include <windows.h>

namespace win32 {

enum class Picture { Help, Close };
HICON ButtonPicture(Picture picture);
// The program's icon at the size given (16, 32, ...).
HICON ProgramIcon(int size);

} // namespace win32
