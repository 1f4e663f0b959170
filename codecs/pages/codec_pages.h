#pragma once
// The row that the code adding a row to a codec list hands to the list's
// insert handler: its cells are built before it is added, since one row
// may stand for a compressor or tag that several codec views list.

#include "codec_rows.h"

extern CodecRow listedCodecRow;

// Adds rows to list: each row's id as its caption, its other cells through
// the list's insert handler (AddListedRowCells).
class TListView;
void AddCodecRows(TListView& list, std::vector<CodecRow> rows);
// The cells after the caption, in the order of the list's columns.
class TListItem;
void AddListedRowCells(TListItem& item);
