#include "codec_pages.h"

#include "codec_backend.h"
#include "codec_view_messages.h"
#include "tform1.h"

#include <utility>

CodecRow listedCodecRow;

void AddCodecRows(TListView& list, std::vector<CodecRow> rows)
{
    for (CodecRow& row : rows) {
        listedCodecRow = std::move(row);
        list.addItem()->setCaption(listedCodecRow.id);
    }
    listedCodecRow = {};
}

void AddListedRowCells(TListItem& item)
{
    // The "Programs" column is there when the system has several views.
    if (!listedCodecRow.programs.empty())
        item.appendSubItem(listedCodecRow.programs);
    item.appendSubItem(listedCodecRow.name);
    item.appendSubItem(listedCodecRow.version);
    item.appendSubItem(listedCodecRow.company);
}

// Each visit rebuilds the page brought to the front from nothing, with the
// codec managers asked afresh.
void TForm1::PCChange(TObject* /*Sender*/)
{
    const TTabSheet* page = PC->activePage();
    if (page == PageVideo) {
        LVvc->clear();
        BeginCodecSession();
        AddCodecRows(*LVvc, VideoCodecRows());
        TellCodecViewsMissing();
    } else if (page == PageAudio) {
        LVac->clear();
        BeginCodecSession();
        AddCodecRows(*LVac, AudioCodecRows());
        TellCodecViewsMissing();
    }
}
