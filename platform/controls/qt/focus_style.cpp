#include "focus_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeySequence>
#include <QPainter>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <utility>

namespace {

class ClassicFocusStyle : public QProxyStyle {
public:
    // The lists keep 2 pixels of room on each side of a cell's text, as the
    // platform's lists do (the toolkit's 3 cut a four-letter code in 40 pixels).
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_FocusFrameHMargin && qobject_cast<const QAbstractItemView*>(widget))
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        const bool onSelection = focus && focus->backgroundColor == option->palette.color(QPalette::Highlight);
        const QColor color = option->palette.color(onSelection ? QPalette::HighlightedText : QPalette::WindowText);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(color, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// The toolkit's styles draw no focus marker on a tab: the bar draws one
// inside its current tab while it has the keyboard focus.
class ClassicTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QTabBar::paintEvent(event);
        if (!hasFocus() || currentIndex() < 0)
            return;
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = tabRect(currentIndex()).adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
};

// Ctrl+Tab and Ctrl+PgDn bring the next page to the front, Ctrl+Shift+Tab
// and Ctrl+PgUp the page before, wherever the focus is in the window (the
// toolkit's own Ctrl+Tab works only from within the pages).
class ClassicPageControl : public QTabWidget {
public:
    explicit ClassicPageControl(QWidget* parent) : QTabWidget(parent)
    {
        setTabBar(new ClassicTabBar(this));
        const std::pair<QKeySequence, int> keys[] = {
            {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
            {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
            {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
        };
        for (const auto& [sequence, step] : keys) {
            auto* shortcut = new QShortcut(sequence, this);
            shortcut->setContext(Qt::WindowShortcut);
            QObject::connect(shortcut, &QShortcut::activated, this, [this, step = step] {
                if (count() > 1)
                    setCurrentIndex(((currentIndex() + step) % count() + count()) % count());
            });
        }
    }
};

QStyle* TheStyle()
{
    static QStyle* style = [] {
        auto* made = new ClassicFocusStyle;
        made->setParent(QApplication::instance()); // outlives every window
        return made;
    }();
    return style;
}

} // namespace

void UseClassicFocus(QWidget* window)
{
    QStyle* style = TheStyle();
    window->setStyle(style);
    for (QWidget* child : window->findChildren<QWidget*>())
        child->setStyle(style);
}

QTabWidget* NewPageControl(QWidget* parent)
{
    return new ClassicPageControl(parent);
}
