/*
 * Lets a widget take files dragged onto it, through an event filter that sees the widget's events
 * first. While the drag moves, the filter accepts or refuses it by whether it carries a local
 * path; on the drop it extracts the paths again and hands them to the handler.
 */
#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

// Null data, or data without URLs, gives an empty list, which the filter treats as a refusal. In a
// mixed drag the remote URLs are skipped and the local ones kept.
std::vector<std::string> LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* widget, FileDropHandler onDrop) : QObject(widget), onDrop_(std::move(onDrop)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Qt derives the enter and move events from QDropEvent, so one cast serves both.
            auto* drag = static_cast<QDropEvent*>(event);
            if (LocalPaths(drag->mimeData()).empty())
                drag->ignore();
            else
                drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = LocalPaths(drop->mimeData());
            if (paths.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            onDrop_(paths);
            return true;
        }
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    FileDropHandler onDrop_;
};

} // namespace

void AcceptFileDrops(QWidget* widget, FileDropHandler onDrop)
{
    // The widget is the filter's parent and deletes it, so nothing here has to.
    auto* filter = new FileDropFilter(widget, std::move(onDrop));
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
}
