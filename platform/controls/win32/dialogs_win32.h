#pragma once

namespace win32 {

// The message boxes and the open dialog shown by the platform's own.
void BindDialogs();

} // namespace win32
