#include "codec_pages.h"

#include "codec_rows.h"
#include "tform1.h"

ACMDRIVERDETAILSA driverDetails{};
ACMFORMATTAGDETAILSA tagDetails{};
std::int32_t pcmListed = 0;

BOOL ListDriverFormatTags(HACMDRIVERID hadid, DWORD_PTR /*instance*/, DWORD /*support*/)
{
    EnumerateDriverFormatTags(hadid, driverDetails, tagDetails, pcmListed,
                              [](const std::string& id) { Form1->LVac->addItem()->setCaption(id); });
    return 1; // the enumeration always goes on
}

void TForm1::LVacInsert(TObject* /*Sender*/, TListItem* Item)
{
    CodecRow row = BuildAudioRow(tagDetails, driverDetails);
    Item->appendSubItem(std::move(row.name));
    Item->appendSubItem(std::move(row.version));
    Item->appendSubItem(std::move(row.company));
}
