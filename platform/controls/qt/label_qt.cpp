#include "label.h"

#include <QHelpEvent>
#include <QToolTip>

TLabel::TLabel(const QString& caption, int left, int top, int height, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(caption);
    setGeometry(left, top, sizeHint().width(), height);
}

std::string TLabel::caption() const
{
    return text().toStdString();
}

void TLabel::setCaption(const std::string& text)
{
    setText(QString::fromStdString(text));
    resize(sizeHint().width(), height());
}

bool TLabel::isCut() const
{
    return parentWidget() && x() + width() > parentWidget()->width();
}

bool TLabel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QLabel::event(event);
    if (isCut())
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    else
        QToolTip::hideText();
    return true;
}
