/*
 * Fills the audio list's new row from listedCodecRow, set before the row is added.
 */
#include "codec_pages.h"

#include "tform1.h"

void TForm1::LVacInsert(TObject* /*Sender*/, TListItem* Item)
{
    AddListedRowCells(*Item);
}
