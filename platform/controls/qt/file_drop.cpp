/*
 * Makes a widget a target for drops of local files by an event filter that is the widget's child
 * and so goes with it. A drag must pass two checks, the caller's taking and then a look at the
 * data and the offered actions. Both run on entering, on moving and again on the drop, and a drop
 * that passes hands its paths to onDrop.
 */
#include "file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

// URLs that are not local files are skipped, so a mixed drag yields just its local entries; an
// empty result means there is nothing to take.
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
    // Copy is tried first, so a source offering copy and link gives a copy. accept() keeps the
    // action just set, where acceptProposedAction() would bring back the source's own choice.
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
    FileDropFilter(QWidget* widget, FileDropHandler onDrop, std::function<bool()> taking)
        : QObject(widget), onDrop_(std::move(onDrop)), taking_(std::move(taking))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Asked on every move: a selection may start or end during the drag.
            if (!Taking() || !AcceptAsCopy(static_cast<QDropEvent*>(event)))
                event->ignore();
            // True ends the handling here, so the widget's own drag handlers cannot overrule the
            // answer.
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!Taking() || !AcceptAsCopy(drop)) {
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
    bool Taking() const { return !taking_ || taking_(); }

    FileDropHandler onDrop_;
    std::function<bool()> taking_;
};

} // namespace

void AcceptFileDrops(QWidget* widget, FileDropHandler onDrop, std::function<bool()> taking)
{
    auto* filter = new FileDropFilter(widget, std::move(onDrop), std::move(taking));
    widget->setAcceptDrops(true);
    widget->installEventFilter(filter);
}
