#pragma once
// A list of same-sized small pictures, each with its transparent mask.

#include <memory>

class TImageList {
public:
    // The backend's own: the toolkit's pictures, or the platform's image list.
    struct Native;
    Native& native() const { return *native_; }

    TImageList(int width, int height);
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int count() const;

private:
    int width_;
    int height_;
    std::unique_ptr<Native> native_;
};

// Adds the support pictures of the file list, by index: 0 a red prohibition
// sign (neither codec installed), 1 a green tick (both), 2 an eye with a
// no-entry badge (video codec missing), 3 a loudspeaker with a no-entry badge
// (audio codec missing). 16 x 16, transparent background.
void AddSupportPictures(TImageList& images);
