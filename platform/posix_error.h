#pragma once
// The POSIX backends' one translation of errno into a FileReadError.

int FileReadErrorFromErrno(int code);
