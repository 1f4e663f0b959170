#include "controls_win32.h"
#include "image_list.h"
#include "picture_ids.h"
#include "pictures_win32.h"

namespace {

HICON LoadPicture(int id, int size)
{
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size,
                                         LR_SHARED));
}

} // namespace

namespace win32 {

HICON ButtonPicture(Picture picture)
{
    return LoadPicture(picture == Picture::Help ? KINOTELL_ICON_HELP : KINOTELL_ICON_CLOSE, 16);
}

HICON ProgramIcon(int size)
{
    return LoadPicture(KINOTELL_ICON_PROGRAM, size);
}

} // namespace win32

TImageList::TImageList(int width, int height)
    : width_(width), height_(height), native_(std::make_unique<Native>())
{
    native_->list = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 4, 4);
}

TImageList::~TImageList()
{
    ImageList_Destroy(native_->list);
}

int TImageList::count() const
{
    return ImageList_GetImageCount(native_->list);
}

void AddSupportPictures(TImageList& images)
{
    for (int id = KINOTELL_ICON_SUPPORT_FIRST; id < KINOTELL_ICON_SUPPORT_FIRST + 4; ++id)
        ImageList_AddIcon(images.native().list, LoadPicture(id, images.width()));
}
