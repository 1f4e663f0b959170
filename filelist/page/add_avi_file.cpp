/*
 * Analyses one file into a new record and gives the window's list a row that owns it. AddAviFile
 * allocates the record, points currentInfo at it, runs the analysis and only then adds the item.
 * LVInsert fills the codec columns from currentInfo, so that pointer must be set before addItem.
 * Ownership passes to the row near the end, and currentInfo stays a plain pointer that frees
 * nothing.
 */
#include "add_avi_file.h"

#include "codec_view_messages.h"
#include "message_box.h"
#include "stream_analysis.h"
#include "tform1.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

AviInfo* AllocateWithNew()
{
    return new (std::nothrow) AviInfo();
}

void ReleaseWithDelete(AviInfo* info)
{
    delete info;
}

AviInfoAllocator& CurrentAllocator()
{
    static AviInfoAllocator allocator{AllocateWithNew, ReleaseWithDelete};
    return allocator;
}

// A text of a fixed-size field, up to its zero or the end of the field.
template <std::size_t N>
std::string FieldText(const char (&field)[N])
{
    // strnlen stops at N, so a field filled to its last byte without a zero is still read within
    // its bounds.
    return std::string(field, strnlen(field, N));
}

} // namespace

AviInfoAllocator SetAviInfoAllocator(AviInfoAllocator allocator)
{
    return std::exchange(CurrentAllocator(), allocator);
}

int SupportImageIndex(const AviInfo& info)
{
    const bool video = info.videoSupported != 0;
    const bool audio = info.audioSupported != 0;
    if (video && audio)
        return 1;
    if (video)
        return 3;
    if (audio)
        return 2;
    return 0;
}

void AddAviFile(const char* path)
{
    AddAviFile(path, nullptr);
}

void AddAviFile(const char* path, const FileRead* readAhead)
{
    // Copied once, so that the record goes back to the allocator that made it even if
    // SetAviInfoAllocator binds another later.
    const AviInfoAllocator allocator = CurrentAllocator();
    AviInfoRecord record(allocator.allocate(), AviInfoRelease{allocator.release});
    if (!record) {
        ShowMessage("Plus assez de mémoire");
        return;
    }
    currentInfo = record.get();

    const int code = readAhead ? AnalyseAviFileFrom(path, readAhead->file, readAhead->bytes()) : AnalyseAviFile(path);
    if (code != 0)
        ShowMessage("Opening error " + std::to_string(code) + " for " + path + " : " + FieldText(lastErrorText));
    TellCodecViewsMissing();

    // Taken before the move below empties record: the picture index still needs the support flags.
    AviInfo* info = record.get();
    TListItem* item = Form1->LV->addItem();
    if (readAhead)
        item->setCaption(path, readAhead->sortKey);
    else
        item->setCaption(path);
    item->setData(std::move(record));
    item->setImageIndex(SupportImageIndex(*info));
}

// The new row's data is not set yet: the names come from the record being added.
void TForm1::LVInsert(TObject* /*Sender*/, TListItem* Item)
{
    const AviInfo* info = currentInfo;
    if (!info)
        return;
    const bool hasVideo = info->videoFourCC[0] != '\0';
    // A record with neither a video code nor an audio tag gets no sub-items.
    if (hasVideo)
        Item->appendSubItem(FieldText(info->videoCodecName));
    if (info->audioFormatTag != 0) {
        // Without a video code the audio name still stands under "Audio codec".
        if (!hasVideo)
            Item->appendSubItem(std::string());
        Item->appendSubItem(FieldText(info->audioCodecName));
    }
}
