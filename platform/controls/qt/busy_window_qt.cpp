/*
 * Keeps a window busy from construction to destruction. The constructor sets the wait cursor, its
 * own message box handler and an event filter; the destructor takes them back. In between,
 * keepPainting handles pending events except user input, and the filter turns a close event into a
 * flag the destructor acts on.
 */
#include "controls_qt.h"

#include "message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <utility>

// User input waits in the toolkit's queue while the handler runs, as it did
// while the window did not repaint; a request to close the window is made
// again once the handler has ended.
struct BusyWindow::Native : QObject {
    explicit Native(QWidget* window)
        : window_(window), previousBoxes_(SetMessageBoxHandler([this](const MessageBoxRequest& request) {
              // Override cursors stack, so restoring after the box uncovers the wait cursor again.
              QApplication::setOverrideCursor(Qt::ArrowCursor);
              ShowThrough(request);
              QApplication::restoreOverrideCursor();
          }))
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        window_->installEventFilter(this);
        sinceRepaint_.start();
    }

    ~Native() override
    {
        window_->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        SetMessageBoxHandler(std::move(previousBoxes_));
        // Runs from the event loop, after this destructor; with window_ as context, it is dropped
        // if the window goes first.
        if (closeAsked_)
            QTimer::singleShot(0, window_, [window = window_] { window->close(); });
    }

    void keepPainting()
    {
        if (sinceRepaint_.elapsed() < repaintEveryMs)
            return;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Restarted after the events, so 30 ms spent on them do not shorten the next 100 ms wait.
        sinceRepaint_.restart();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && event->type() == QEvent::Close) {
            closeAsked_ = true;
            // An ignored close event leaves the window open; returning true keeps it from the
            // window's own handler.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr qint64 repaintEveryMs = 100;

    void ShowThrough(const MessageBoxRequest& request)
    {
        if (previousBoxes_) {
            previousBoxes_(request);
            return;
        }
        // No box bound: the platform's own fallback.
        MessageBoxHandler none = SetMessageBoxHandler({});
        ShowMessageBox(request.kind, request.text);
        SetMessageBoxHandler(std::move(none));
    }

    QWidget* window_;
    bool closeAsked_ = false;
    MessageBoxHandler previousBoxes_;
    QElapsedTimer sinceRepaint_;
};

BusyWindow::BusyWindow(TForm& window) : native_(std::make_unique<Native>(Widget(&window)))
{
}

BusyWindow::~BusyWindow() = default;

void BusyWindow::keepPainting()
{
    native_->keepPainting();
}
