#include "codec_pages.h"

#include "codec_rows.h"
#include "tform1.h"

ICINFO compressorInfo{};

// The row is added before it has a caption: everything comes from compressorInfo.
void TForm1::LVvcInsert(TObject* /*Sender*/, TListItem* Item)
{
    CodecRow row = BuildVideoRow(compressorInfo);
    Item->appendSubItem(std::move(row.name));
    Item->appendSubItem(std::move(row.version));
    Item->appendSubItem(std::move(row.company));
}

void TForm1::LVvcChange(TObject* /*Sender*/, TListItem* /*Item*/, TItemChange /*Change*/)
{
    vdInfo->setCaption(LVvc->selected() ? "Test" : "");
}
