#include "codec_pages.h"

#include "tform1.h"

// The row is added before it has a caption: its cells come from listedCodecRow.
void TForm1::LVvcInsert(TObject* /*Sender*/, TListItem* Item)
{
    AddListedRowCells(*Item);
}

void TForm1::LVvcChange(TObject* /*Sender*/, TListItem* /*Item*/, TItemChange /*Change*/)
{
    vdInfo->setCaption(LVvc->selected() ? "Test" : "");
}
