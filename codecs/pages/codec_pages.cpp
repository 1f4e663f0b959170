#include "codec_pages.h"

#include "codec_rows.h"
#include "tform1.h"

#include <QTabWidget>

// Each visit rebuilds the page brought to the front from nothing.
void TForm1::PCChange(QObject* /*Sender*/)
{
    QWidget* page = PC->currentWidget();
    if (page == PageVideo) {
        LVvc->clear();
        EnumerateVideoCompressors(compressorInfo, [this](const std::string& id) { LVvc->addItem()->setCaption(id); });
    } else if (page == PageAudio) {
        LVac->clear();
        pcmListed = 0;
        acmDriverEnum(ListDriverFormatTags, 0, 0);
    }
}
