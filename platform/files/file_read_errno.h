#pragma once
// The file-read backends' one translation of the C run time's errno into a
// FileReadError.

int FileReadErrorFromErrno(int code);
