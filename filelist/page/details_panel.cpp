#include "codec_backend.h"
#include "details_text.h"
#include "missing_codec_packages.h"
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
    const std::vector<std::string> programs = CodecViewPrograms();
    const MissingCodecPackages packages = PackagesAddingMissingCodecs(*currentInfo);
    Label1->setCaption(VideoDetailsLine(*currentInfo, programs, packages.video).value_or(std::string()));
    Label2->setCaption(AudioDetailsLine(*currentInfo, programs, packages.audio).value_or(std::string()));
}
