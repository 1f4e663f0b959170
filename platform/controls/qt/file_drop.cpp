#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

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

// The program only reads what is dropped: it takes a copy (or a link), never
// a move, which would let the source delete its files.
bool AcceptAsCopy(QDropEvent* event)
{
    if (LocalPaths(event->mimeData()).empty())
        return false;
    for (const Qt::DropAction action : {Qt::CopyAction, Qt::LinkAction}) {
        if (event->possibleActions() & action) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}

class FileDropFilter : public QObject {
public:
    FileDropFilter(QWidget* widget, FileDropHandler onDrop) : QObject(widget), onDrop_(std::move(onDrop)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            if (!AcceptAsCopy(static_cast<QDropEvent*>(event)))
                event->ignore();
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!AcceptAsCopy(drop)) {
                drop->ignore();
                return true;
            }
            onDrop_(LocalPaths(drop->mimeData()));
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
    auto* filter = new FileDropFilter(widget, std::move(onDrop));
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
}
