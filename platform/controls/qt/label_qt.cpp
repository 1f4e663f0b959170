#include "controls_qt.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

bool LabelIsCut(const QLabel& label)
{
    return label.parentWidget() && label.x() + label.width() > label.parentWidget()->width();
}

// Plain text on one line; a label cut by its parent's edge shows its whole
// text as a tooltip.
class PlainLabel : public QLabel {
public:
    PlainLabel(const std::string& caption, int left, int top, int height, QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        setText(QString::fromStdString(caption));
        setGeometry(left, top, sizeHint().width(), height);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QLabel::event(event);
        if (LabelIsCut(*this))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
};

} // namespace

TLabel::TLabel(TWinControl& parent, const std::string& caption, int left, int top, int height)
    : TControl(&parent, std::make_unique<Native>(
                            Native{new PlainLabel(caption, left, top, height, parent.native().widget)})),
      caption_(caption)
{
}

TLabel::~TLabel() = default;

// The same text again changes nothing: a scan empties the details lines
// once per file added.
void TLabel::setCaption(const std::string& text)
{
    if (text == caption_)
        return;
    caption_ = text;
    QLabel* label = Widget(this);
    label->setText(QString::fromStdString(text));
    label->resize(label->sizeHint().width(), label->height());
}

bool TLabel::isCut() const
{
    return LabelIsCut(*Widget(this));
}
