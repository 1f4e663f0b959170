#include "details_text.h"
#include "tform1.h"

// A line whose part of the record is missing (no video code, no audio tag)
// is emptied rather than left describing another file.
void TForm1::LVChange(TObject* /*Sender*/, TListItem* Item, TItemChange /*Change*/)
{
    if (!LV->selected()) {
        Label1->setCaption(std::string());
        Label2->setCaption(std::string());
        return;
    }
    currentInfo = static_cast<AviInfo*>(Item->data());
    if (!currentInfo)
        return;
    Label1->setCaption(VideoDetailsLine(*currentInfo).value_or(std::string()));
    Label2->setCaption(AudioDetailsLine(*currentInfo).value_or(std::string()));
}
