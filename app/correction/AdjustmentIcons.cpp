#include "correction/AdjustmentIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace vt::correction {

namespace {

constexpr int kSize = 24;

QPixmap Blank()
{
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    return pm;
}

// A tool lying from the bottom-left corner (its tip) to the top-right one, drawn in a
// painter turned so that the tool points along the x axis from the tip.
template <class Draw>
QPixmap Diagonal(Draw draw)
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(1.5, kSize - 1.5);
    p.rotate(-45);
    draw(p);
    return pm;
}

}  // namespace

QPixmap SavePicture()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A diskette: dark body, a light label below and a metal shutter above.
    QPainterPath body;
    body.moveTo(3, 3);
    body.lineTo(18, 3);
    body.lineTo(21, 6);
    body.lineTo(21, 21);
    body.lineTo(3, 21);
    body.closeSubpath();
    p.setPen(QPen(QColor(20, 30, 70), 1));
    p.setBrush(QColor(40, 70, 160));
    p.drawPath(body);
    p.setBrush(QColor(200, 205, 215));
    p.drawRect(QRectF(7, 3.5, 10, 6));
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(QRectF(13, 4.5, 2.5, 4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 13, 12, 7.5));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
    p.drawLine(QPointF(8, 18), QPointF(16, 18));
    return pm;
}

QPixmap DeletePicture()
{
    QPixmap pm = Blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A waste bin with a red cross over it.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(190, 190, 190));
    QPainterPath bin;
    bin.moveTo(6, 7);
    bin.lineTo(18, 7);
    bin.lineTo(16.5, 21);
    bin.lineTo(7.5, 21);
    bin.closeSubpath();
    p.drawPath(bin);
    p.drawRect(QRectF(4.5, 4.5, 15, 2.5));
    p.drawLine(QPointF(10, 10), QPointF(10.5, 19));
    p.drawLine(QPointF(14, 10), QPointF(13.5, 19));
    p.setPen(QPen(QColor(210, 20, 20), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5, 5), QPointF(19, 19));
    p.drawLine(QPointF(19, 5), QPointF(5, 19));
    return pm;
}

QPixmap EyeDropperPicture()
{
    return Diagonal([](QPainter& p) {
        // Glass tube from the tip, then the rubber bulb.
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(200, 230, 250));
        QPainterPath tube;
        tube.moveTo(0, 0);
        tube.lineTo(5, -2);
        tube.lineTo(17, -2);
        tube.lineTo(17, 2);
        tube.lineTo(5, 2);
        tube.closeSubpath();
        p.drawPath(tube);
        p.setBrush(QColor(90, 90, 90));
        p.drawRect(QRectF(17, -3.5, 3, 7));
        p.setBrush(QColor(200, 30, 30));
        p.drawRoundedRect(QRectF(20, -4, 10, 8), 4, 4);
    });
}

QPixmap PencilPicture()
{
    return Diagonal([](QPainter& p) {
        // Lead, sharpened wood, yellow body and a pink eraser.
        p.setPen(QPen(QColor(40, 40, 40), 1));
        p.setBrush(QColor(240, 210, 160));
        QPainterPath cone;
        cone.moveTo(0, 0);
        cone.lineTo(7, -3);
        cone.lineTo(7, 3);
        cone.closeSubpath();
        p.drawPath(cone);
        p.setBrush(QColor(30, 30, 30));
        QPainterPath lead;
        lead.moveTo(0, 0);
        lead.lineTo(2.5, -1);
        lead.lineTo(2.5, 1);
        lead.closeSubpath();
        p.drawPath(lead);
        p.setBrush(QColor(245, 200, 30));
        p.drawRect(QRectF(7, -3, 17, 6));
        p.setBrush(QColor(240, 150, 170));
        p.drawRect(QRectF(24, -3, 5, 6));
    });
}

QCursor EyeDropperCursor()
{
    return QCursor(EyeDropperPicture(), 1, kSize - 2);
}

QCursor PencilCursor()
{
    return QCursor(PencilPicture(), 1, kSize - 2);
}

}  // namespace vt::correction

namespace vt::correction {

QPixmap ResetValuePicture(int index)
{
    constexpr int n = 16;
    QPixmap pm(n, n);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(n / 2.0, n / 2.0);
    switch (index) {
    case 0:  // a sun: a disc with rays
        p.setPen(QPen(QColor(200, 140, 0), 1.2));
        for (int k = 0; k < 8; ++k) {
            p.save();
            p.translate(c);
            p.rotate(45.0 * k);
            p.drawLine(QPointF(0, -5), QPointF(0, -7.5));
            p.restore();
        }
        p.setBrush(QColor(255, 200, 0));
        p.drawEllipse(c, 3.8, 3.8);
        break;
    case 1:  // a disc half black, half white
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(c, 6.5, 6.5);
        p.setBrush(Qt::black);
        p.drawPie(QRectF(c.x() - 6.5, c.y() - 6.5, 13, 13), 90 * 16, 180 * 16);
        break;
    case 2: {  // a gamma curve under a grey ramp
        QLinearGradient ramp(0, 0, n, 0);
        ramp.setColorAt(0, Qt::black);
        ramp.setColorAt(1, Qt::white);
        p.fillRect(QRectF(1, 11, n - 2, 4), ramp);
        QPainterPath curve;
        curve.moveTo(1.5, 10);
        curve.quadTo(3, 1.5, 14.5, 1.5);
        p.setPen(QPen(Qt::black, 1.4));
        p.drawPath(curve);
        break;
    }
    case 3:  // a sharp edge: a dark triangle with a bright outline
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(30, 30, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 14.5), QPointF(1.5, 14.5)}));
        break;
    default: {  // saturation: a colour wheel
        QConicalGradient wheel(c, 0);
        for (int k = 0; k <= 6; ++k) wheel.setColorAt(k / 6.0, QColor::fromHsv((k * 60) % 360, 255, 255));
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(wheel);
        p.drawEllipse(c, 6.5, 6.5);
        break;
    }
    }
    return pm;
}

QPixmap ResetAllPicture()
{
    QPixmap pm(64, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6));
    // Two arrows pointing at a 0 between them.
    p.drawLine(QPointF(4, 10), QPointF(22, 10));
    p.drawLine(QPointF(17, 6), QPointF(22, 10));
    p.drawLine(QPointF(17, 14), QPointF(22, 10));
    p.drawLine(QPointF(42, 10), QPointF(60, 10));
    p.drawLine(QPointF(47, 6), QPointF(42, 10));
    p.drawLine(QPointF(47, 14), QPointF(42, 10));
    p.drawEllipse(QPointF(32, 10), 5, 7);
    return pm;
}

}  // namespace vt::correction
