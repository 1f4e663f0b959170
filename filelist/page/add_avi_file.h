#pragma once
// Adding one file to the window's file list: the analysis, the failure box,
// and a row that owns the file's record.

#include "avi_info.h"
#include "read_ahead.h"

#include <memory>

// Where records come from and go back to. Replaceable, so that a test can
// make the allocation fail or count the releases.
struct AviInfoAllocator {
    AviInfo* (*allocate)(); // null when there is no memory left
    void (*release)(AviInfo* info);
};

// Binds an allocator and returns the one it replaces.
AviInfoAllocator SetAviInfoAllocator(AviInfoAllocator allocator);

// Hands a record back to the allocator that made it.
struct AviInfoRelease {
    void (*release)(AviInfo* info) = nullptr;
    void operator()(AviInfo* info) const { release(info); }
};
using AviInfoRecord = std::unique_ptr<AviInfo, AviInfoRelease>;

// Analyses the file into a new record and adds its row to Form1->LV: path,
// codec names, the record as the row's data, and the support picture. A
// failed analysis is reported in a box first and still gets its row; a
// failed allocation is reported and adds nothing.
void AddAviFile(const char* path);
// The same, analysing the file's start as read ahead of it when readAhead
// is given (a read of this path, its sortKey the path's CollationKey), else
// reading the file now.
void AddAviFile(const char* path, const FileRead* readAhead);

// The picture of ImageList1 for a record's two support flags: 1 both
// installed, 3 only video, 2 only audio, 0 neither.
int SupportImageIndex(const AviInfo& info);
