#pragma once
// The file-version functions: the version resource (VS_VERSIONINFO) of a
// Windows executable or driver file, a PE image. (The system directory that
// holds the driver files is the codec layer's: GetSystemDirectoryA in
// codec_backend.h.)
//
// The block that GetFileVersionInfoA fills is the version resource as the
// file holds it, cut to the block's size, with two changes made at the fill:
// - the root node's wLength is cut to the number of bytes held, so that the
//   block carries its own bound; VerQueryValueA never looks past it;
// - each text value has been turned into 8-bit text (UTF-8), zero-terminated,
//   in the room its UTF-16 form took; a text longer than that room
//   (characters of three UTF-8 bytes) is cut to the leading characters that
//   fit.
// VerQueryValueA only reads the block and points into it, so its answers
// stay valid as long as the block does.
//
// On Linux (posix/version_info_posix.cpp) the reader of
// analysis/pe_version_resource.h answers. On Windows
// (win32/version_info_win32.cpp) the platform's own functions answer, with
// the root node's wLength cut the same way. There the texts stay UTF-16 in
// the block, and VerQueryValueA writes each text it converts
// after the bytes held: the block must have all the room that
// GetFileVersionInfoSizeA asked for, even when fewer bytes are filled.

#include "windows_types.h"

// The room the block needs: here the size of the file's version resource,
// on Windows about twice that; 0 when the file cannot be read, is not a regular file, is not a PE
// image, has no version resource or is damaged. *handle (when given) is set to 0.
// A driver that the codec backend provides itself (CodecBackend::DriverVersion)
// is answered from the backend's strings instead of a file, by both functions.
DWORD GetFileVersionInfoSizeA(const char* path, DWORD* handle);

// Fills block with at most size bytes of the version resource; FALSE when the file has no version
// resource or size cannot hold a root node's header. handle is not used.
BOOL GetFileVersionInfoA(const char* path, DWORD handle, DWORD size, void* block);

// Finds the value that subBlock names ("\" for the fixed file info,
// "\VarFileInfo\Translation", "\StringFileInfo\040904E4\FileVersion"...).
// Keys match case-blind. A text value gives its zero-terminated 8-bit text
// and its length in characters with the zero; any other value its bytes and
// their count. FALSE (value null, length 0) when the entry is missing or
// does not lie wholly inside the root node's (cut) wLength.
BOOL VerQueryValueA(const void* block, const char* subBlock, void** value, UINT* length);
