/*
 * Paints the controls' small pictures with QPainter. Each drawing function takes a transparent
 * square from blankPicture, paints on it in 16-unit coordinates from back to front, and returns it
 * by value. AddSupportPictures appends four of them to an image list in a fixed order; the help
 * and close pictures go straight to their callers.
 */
#include "pictures_qt.h"

#include "controls_qt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QtMath>
#include <QPainterPath>
#include <QPolygonF>

namespace {

constexpr int pictureSize = 16;

const QColor red(0xD0, 0x10, 0x10);
const QColor darkRed(0x80, 0x00, 0x00);

// Drawn in the pictures' own 16-pixel units at the screen's device pixel
// ratio, so that a scaled screen shows them crisp.
QPixmap blankPicture()
{
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Rounded up so that a fractional ratio cuts nothing off: at 1.1 the side is 17.6, which
    // becomes 18.
    const int side = qCeil(pictureSize * ratio);
    QPixmap picture(side, side);
    // From here a painter on the pixmap counts in units, not pixels: at ratio 2 its 32 pixels
    // still span 0 to 16.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

// A red disc crossed by a white bar, over the lower right corner.
void drawNoEntryBadge(QPainter& p)
{
    p.setPen(QPen(darkRed, 1));
    p.setBrush(red);
    // The one-unit pen straddles the edge, so the disc covers 8 to 16 and just fits the picture.
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(10, 11.25, 4, 1.5));
}

QPixmap prohibitionSign()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(red, 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    // Flat caps end the bar 5.9 units from the centre, hidden in the ring, whose stroke covers 4.9
    // to 7.1.
    p.setPen(QPen(red, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3.8, 12.2), QPointF(12.2, 3.8));
    return picture;
}

QPixmap greenTick()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF tick({QPointF(2.5, 8.5), QPointF(6, 12), QPointF(13.5, 3.5)});
    // The outline, shifted to the lower right, then the tick over it.
    p.setPen(QPen(QColor(0x10, 0x40, 0x10), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(tick.translated(0.9, 0.9));
    p.setPen(QPen(QColor(0x20, 0xC0, 0x20), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(tick);
    return picture;
}

QPixmap eyeWithBadge()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath eye;
    eye.moveTo(1, 7);
    // A quadratic curve rises only halfway to its control point: the lids reach y 3.5 and 10.5,
    // leaving room for the iris from 4 to 10.
    eye.quadTo(7.5, 0, 14, 7);
    eye.quadTo(7.5, 14, 1, 7);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawEllipse(QPointF(7.5, 7), 3, 3);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(7.5, 7), 1.3, 1.3);
    drawNoEntryBadge(p);
    return picture;
}

QPixmap loudspeakerWithBadge()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF speaker({QPointF(1.5, 5), QPointF(4.5, 5), QPointF(9, 1.5), QPointF(9, 13.5),
                             QPointF(4.5, 10), QPointF(1.5, 10)});
    p.setPen(QPen(QColor(0x60, 0x50, 0x00), 1));
    p.setBrush(QColor(0xF8, 0xD8, 0x20));
    p.drawPolygon(speaker);
    p.setPen(QPen(QColor(0x60, 0x50, 0x00), 0.8));
    p.drawLine(QPointF(4.5, 5), QPointF(4.5, 10));
    drawNoEntryBadge(p);
    return picture;
}

} // namespace

void AddSupportPictures(TImageList& images)
{
    // The push order fixes each picture's index, counted from what the list already holds;
    // reordering would change which picture an index shows.
    images.native().pictures.push_back(prohibitionSign());
    images.native().pictures.push_back(greenTick());
    images.native().pictures.push_back(eyeWithBadge());
    images.native().pictures.push_back(loudspeakerWithBadge());
}

QPixmap HelpButtonPicture()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath mark;
    mark.moveTo(4.5, 5.5);
    mark.cubicTo(4.5, 1.5, 11.5, 1.5, 11.5, 5.5);
    mark.cubicTo(11.5, 8, 8, 8, 8, 10.5);
    p.setPen(QPen(QColor(0x00, 0x30, 0x90), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x00, 0x30, 0x90));
    // The dot starts at y 12.1, half a unit below the stem's round cap, which ends at 11.6.
    p.drawEllipse(QPointF(8, 13.5), 1.4, 1.4);
    return picture;
}

QPixmap CloseButtonPicture()
{
    QPixmap picture = blankPicture();
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // The door frame with the dark room behind it.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRect(QRectF(5.5, 1.5, 8, 13));
    // The door, swung open towards the viewer.
    const QPolygonF door({QPointF(5.5, 1.5), QPointF(1.5, 3.5), QPointF(1.5, 15.5), QPointF(5.5, 14.5)});
    p.setPen(QPen(QColor(0x50, 0x30, 0x10), 1));
    p.setBrush(QColor(0xB0, 0x78, 0x30));
    // Shares the frame's left edge, x 5.5 from y 1.5 to 14.5, as its hinge, and covers the line
    // there.
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xD0, 0x40));
    p.drawEllipse(QPointF(2.8, 9), 0.8, 0.8);
    return picture;
}
