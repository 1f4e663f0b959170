#pragma once
// The win32 backends' one translation of the bridge's PathError into a
// FileReadError (file_read.h).

#include "windows_bridge.h"

int FileReadErrorOf(win32::PathError error);
