/*
 * Builds the label and refits its width whenever the caption is set.
 */
#include "label.h"

TLabel::TLabel(const QString& caption, int left, int top, int height, QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(caption);
    // Comes after setText, because sizeHint() measures the text then held.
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
