#include "codec_pages.h"

#include "codec_rows.h"
#include "tform1.h"

// Each visit rebuilds the page brought to the front from nothing.
void TForm1::PCChange(TObject* /*Sender*/)
{
    const TTabSheet* page = PC->activePage();
    if (page == PageVideo) {
        LVvc->clear();
        EnumerateVideoCompressors(compressorInfo, [this](const std::string& id) { LVvc->addItem()->setCaption(id); });
    } else if (page == PageAudio) {
        LVac->clear();
        pcmListed = 0;
        acmDriverEnum(ListDriverFormatTags, 0, 0);
    }
}
