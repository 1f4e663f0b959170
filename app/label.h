#pragma once
// A one-line label that sizes itself to its text and shows it character for
// character: no mnemonic, no rich text, no wrapping. What lies beyond its
// parent's edge is cut off.

#include <QLabel>

#include <string>

class TLabel : public QLabel {
    Q_OBJECT
public:
    // Placed at left, top with the height given; the width follows the text.
    TLabel(const QString& caption, int left, int top, int height, QWidget* parent);

    std::string caption() const;
    // Sets the text (UTF-8) and widens or narrows the label to fit it.
    void setCaption(const std::string& text);

    // Whether part of the text lies beyond the parent's edge; such a label
    // shows its whole text as a tooltip.
    bool isCut() const;

protected:
    bool event(QEvent* event) override;
};
