#pragma once
// A page control: tabs over pages, one page shown at a time.

#include "control.h"

#include <functional>
#include <string>

class TTabSheet;

class TPageControl : public TWinControl {
public:
    TPageControl(TWinControl& parent, int left, int top, int width, int height);
    ~TPageControl() override;

    // Raised when the user (or setActivePage) brings another page to the front.
    std::function<void()> OnChange;

    TTabSheet* activePage() const;
    void setActivePage(TTabSheet* page);
    int pageCount() const;
    TTabSheet* page(int index) const;

private:
    friend class TTabSheet;
    std::vector<TTabSheet*> pages_;
};

// A page of a page control, filling its client area; pages follow in the
// order they are made.
class TTabSheet : public TWinControl {
public:
    TTabSheet(TPageControl& pageControl, const std::string& caption);
    ~TTabSheet() override;

    TPageControl& pageControl() const { return *pageControl_; }
    const std::string& caption() const { return caption_; }

private:
    TPageControl* pageControl_;
    std::string caption_;
};
