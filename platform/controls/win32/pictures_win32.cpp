/*
 * Loads icons from the program's own resources and keeps image lists sized to the DPI. Each
 * TImageList enters its native part in one shared list when constructed and takes it out when
 * destroyed. ScaleImageLists walks that list and refills every entry from the resource numbers
 * AddSupportPictures recorded.
 */
#include "controls_win32.h"
#include "image_list.h"
#include "picture_ids.h"
#include "pictures_win32.h"

#include <algorithm>

namespace {

// The icon's image of the size given, or the nearest scaled to it. Not
// shared: a shared icon keeps the size it was first loaded at.
HICON LoadPicture(int id, int size, UINT flags = 0)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size,
                                         flags));
}

// Plain pointers into parts the TImageList objects own: an entry is good only until its owner's
// destructor removes it.
std::vector<TImageList::Native*>& ImageLists()
{
    static std::vector<TImageList::Native*> lists;
    return lists;
}

void AddPicture(TImageList::Native& images, int id, int size)
{
    HICON icon = LoadPicture(id, size);
    // The image list keeps its own copy, so the loaded icon must be destroyed here or every
    // rescale would leak handles.
    ImageList_AddIcon(images.list, icon);
    DestroyIcon(icon);
}

} // namespace

namespace win32 {

HICON ButtonPicture(Picture picture, int dpi)
{
    return LoadPicture(picture == Picture::Help ? KINOTELL_ICON_HELP : KINOTELL_ICON_CLOSE, Scaled(16, dpi));
}

// LR_SHARED leaves the icon to the system, so unlike ButtonPicture's it must not be destroyed by
// the caller.
HICON ProgramIcon(int size)
{
    return LoadPicture(KINOTELL_ICON_PROGRAM, size, LR_SHARED);
}

void ScaleImageLists(int dpi)
{
    for (TImageList::Native* images : ImageLists()) {
        if (images->dpi == dpi)
            continue;
        images->dpi = dpi;
        // A new size empties the list.
        const int width = Scaled(images->designed.cx, dpi);
        ImageList_SetIconSize(images->list, width, Scaled(images->designed.cy, dpi));
        // Refilling in the recorded order gives each picture its old index back.
        for (const int id : images->pictureIds)
            AddPicture(*images, id, width);
    }
}

} // namespace win32

TImageList::TImageList(int width, int height)
    : width_(width), height_(height), native_(std::make_unique<Native>())
{
    native_->designed = {width, height};
    native_->dpi = win32::DpiOf(nullptr);
    native_->list = ImageList_Create(win32::Scaled(width, native_->dpi), win32::Scaled(height, native_->dpi),
                                     ILC_COLOR32 | ILC_MASK, 4, 4);
    ImageLists().push_back(native_.get());
}

TImageList::~TImageList()
{
    auto& lists = ImageLists();
    // Must come before the native part is freed, or the next ScaleImageLists would follow a
    // dangling pointer.
    lists.erase(std::remove(lists.begin(), lists.end(), native_.get()), lists.end());
    ImageList_Destroy(native_->list);
}

int TImageList::count() const
{
    return ImageList_GetImageCount(native_->list);
}

void AddSupportPictures(TImageList& images)
{
    TImageList::Native& native = images.native();
    for (int id = KINOTELL_ICON_SUPPORT_FIRST; id < KINOTELL_ICON_SUPPORT_FIRST + 4; ++id) {
        // Without this record the picture would be gone after the next DPI change.
        native.pictureIds.push_back(id);
        AddPicture(native, id, win32::Scaled(images.width(), native.dpi));
    }
}
