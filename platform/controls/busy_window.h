#pragma once
// While a long handler runs (a selection): a busy cursor over the window (an
// arrow over the message boxes it shows), and the window repainted every so
// often, so that it is not taken for hung. User input waits in the queue
// until the handler ends; so does a request to close the window, which is
// carried out once the handler has ended.

#include <memory>

class TForm;

class BusyWindow {
public:
    explicit BusyWindow(TForm& window);
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;

    // Repaints the window when the last repaint is long enough ago; cheap
    // otherwise, so it can be called for every file.
    void keepPainting();

    struct Native;

private:
    std::unique_ptr<Native> native_;
};
