#include "focus_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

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

class ClassicPageControl : public QTabWidget {
public:
    explicit ClassicPageControl(QWidget* parent) : QTabWidget(parent) { setTabBar(new ClassicTabBar(this)); }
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
