#include "codec_backend.h"
#include "details_text.h"
#include "missing_codec_packages.h"
#include "package_look_up.h"
#include "tform1.h"

namespace {

void ShowDetails(TForm1& form, const AviInfo& info, const MissingCodecPackages& packages)
{
    const std::vector<std::string> programs = CodecViewPrograms();
    form.Label1->setCaption(VideoDetailsLine(info, programs, packages.video).value_or(std::string()));
    form.Label2->setCaption(AudioDetailsLine(info, programs, packages.audio).value_or(std::string()));
}

} // namespace

// A line whose part of the record is missing (no video code, no audio tag)
// is emptied rather than left describing another file. The packages that
// would add a missing codec are named at once when they were looked up
// before. Otherwise the lines show without them, and for the selected row
// they are looked up off the window's thread and shown when known, unless
// another change came first: a change about a row being deselected or
// focused alone costs no look-up.
void TForm1::LVChange(TObject* /*Sender*/, TListItem* Item, TItemChange /*Change*/)
{
    packageLookUp->Drop();
    if (!LV->selected()) {
        Label1->setCaption(std::string());
        Label2->setCaption(std::string());
        return;
    }
    currentInfo = static_cast<AviInfo*>(Item->data());
    if (!currentInfo)
        return;
    const AviInfo& info = *currentInfo;
    const MissingCodecs missing = MissingCodecsOf(info);
    const std::optional<MissingCodecPackages> kept = KeptPackagesAdding(missing);
    ShowDetails(*this, info, kept.value_or(MissingCodecPackages{}));
    if (!kept && Item == LV->selected())
        packageLookUp->Start(missing, [this, record = &info](const MissingCodecPackages& packages) {
            ShowDetails(*this, *record, packages);
        });
}
