/*
 * Paints the editor's button pictures and its eyedropper pointer with QPainter on small
 * transparent pixmaps, with no image files. ToolIcon and ButtonIcon choose the drawing by index or
 * enum value, and EyedropperPointer reuses one of the tool drawings. The Draw functions set the
 * pen and brush they need and mostly leave them changed, so a drawing must not count on the
 * painter's earlier colours. Painting ends before the pixmap is handed to the icon or cursor.
 */
#include "correction/editor/ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace vt::editor {

namespace {

// The drawings use fixed coordinates for a side of 22 with the middle at 11, so a new size here
// needs new coordinates too. CreatePanels asks for 22 x 22 icons separately.
constexpr int kSize = 22;

QPen Pen(const QColor& c, double width = 1.5)
{
    QPen p(c, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

void DrawArrow(QPainter& p)
{
    QPainterPath path;
    path.moveTo(6, 3);
    path.lineTo(6, 17);
    path.lineTo(9.5, 13.5);
    path.lineTo(12, 19);
    path.lineTo(14, 18);
    path.lineTo(11.5, 12.5);
    path.lineTo(16, 12.5);
    path.closeSubpath();
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

void DrawSelection(QPainter& p, bool freeForm)
{
    // Made directly because Pen() gives solid lines.
    QPen pen(Qt::black, 1, Qt::DashLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (!freeForm) {
        // With the half-pixel offsets a line one pixel wide covers whole pixels, so antialiasing
        // does not blur it over two.
        p.drawRect(QRectF(3.5, 5.5, 15, 11));
        return;
    }
    QPainterPath path;
    path.moveTo(4, 11);
    path.cubicTo(3, 3, 17, 2, 18, 9);
    path.cubicTo(19, 16, 9, 18, 7, 14);
    // The path stays open: its end curls inside the loop to (10, 13) instead of returning to (4,
    // 11).
    path.cubicTo(6, 12, 9, 11, 10, 13);
    p.drawPath(path);
}

void DrawClone(QPainter& p)
{
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(150, 110, 70));
    // The three shapes share edges at y = 11 and y = 15, so they read as one stamp.
    p.drawRoundedRect(QRectF(8, 3, 6, 8), 2, 2);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(4, 11, 14, 4));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3, 15, 16, 3));
}

void DrawEraser(QPainter& p)
{
    QPainterPath path;
    path.moveTo(3, 14);
    path.lineTo(11, 5);
    path.lineTo(19, 11);
    path.lineTo(12, 19);
    path.lineTo(7, 19);
    path.closeSubpath();
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(240, 150, 170));
    p.drawPath(path);
    // The crease runs from the upper left edge to the lower right one, dividing the block in two.
    p.drawLine(QPointF(7, 10), QPointF(15, 16));
}

void DrawDrop(QPainter& p, const QColor& fill)
{
    // The outline is symmetric about x = 11 and ends where it began, so it needs no closeSubpath.
    QPainterPath path;
    path.moveTo(11, 2);
    path.cubicTo(14, 8, 17, 11, 17, 14);
    path.cubicTo(17, 18, 14, 20, 11, 20);
    path.cubicTo(8, 20, 5, 18, 5, 14);
    path.cubicTo(5, 11, 8, 8, 11, 2);
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(fill);
    p.drawPath(path);
}

void DrawBrush(QPainter& p)
{
    p.setPen(Pen(QColor(120, 80, 40), 3));
    // The handle goes first so that the tip covers its lower end.
    p.drawLine(QPointF(18, 3), QPointF(10, 12));
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(40, 80, 200));
    QPainterPath tip;
    tip.moveTo(10, 11);
    tip.cubicTo(5, 12, 7, 17, 3, 19);
    tip.cubicTo(9, 20, 13, 17, 12, 13);
    tip.closeSubpath();
    p.drawPath(tip);
}

void DrawSun(QPainter& p, bool light)
{
    const QPointF c(11, 11);
    p.setPen(Pen(light ? QColor(220, 160, 0) : Qt::black, 1.5));
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4;
        // Eight rays 45 degrees apart run from radius 6 to 9, outside the disc of radius 4.5. Ray
        // 0 goes from (17, 11) to (20, 11).
        p.drawLine(c + QPointF(6 * std::cos(a), 6 * std::sin(a)), c + QPointF(9 * std::cos(a), 9 * std::sin(a)));
    }
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(light ? QColor(255, 220, 60) : QColor(60, 60, 60));
    p.drawEllipse(c, 4.5, 4.5);
}

void DrawEyedropper(QPainter& p)
{
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(60, 60, 60));
    p.save();
    // The pipette is drawn upright around the origin, turned, then moved to the middle. Calling
    // rotate before translate would put its centre at about (0, 15.6), on the canvas edge.
    p.translate(11, 11);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-2.5, -10, 5, 6), 1.5, 1.5);
    p.setBrush(QColor(210, 230, 255));
    p.drawRect(QRectF(-1.5, -4, 3, 10));
    p.drawLine(QPointF(0, 6), QPointF(0, 9));
    // Undoes the move and turn, so later drawing with this painter uses canvas coordinates again.
    p.restore();
}

void DrawRedEye(QPainter& p)
{
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(2, 11);
    eye.cubicTo(7, 4, 15, 4, 20, 11);
    eye.cubicTo(15, 18, 7, 18, 2, 11);
    p.drawPath(eye);
    p.setBrush(QColor(210, 20, 20));
    // White, iris and pupil are painted from large to small, as each would hide a smaller one
    // painted before it.
    p.drawEllipse(QPointF(11, 11), 3.5, 3.5);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(11, 11), 1.3, 1.3);
}

void DrawBucket(QPainter& p)
{
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(190, 190, 190));
    QPainterPath bucket;
    bucket.moveTo(4, 9);
    bucket.lineTo(11, 3);
    bucket.lineTo(17, 10);
    bucket.lineTo(10, 17);
    bucket.closeSubpath();
    p.drawPath(bucket);
    p.setBrush(QColor(40, 120, 220));
    p.drawEllipse(QPointF(17.5, 16), 2, 3);
}

void DrawShirt(QPainter& p, bool apply)
{
    QPainterPath shirt;
    shirt.moveTo(7, 3);
    shirt.lineTo(2, 7);
    shirt.lineTo(4, 10);
    shirt.lineTo(6, 9);
    shirt.lineTo(6, 19);
    shirt.lineTo(16, 19);
    shirt.lineTo(16, 9);
    shirt.lineTo(18, 10);
    shirt.lineTo(20, 7);
    shirt.lineTo(15, 3);
    shirt.lineTo(13, 5);
    shirt.lineTo(9, 5);
    shirt.closeSubpath();
    p.setPen(Pen(Qt::black, 1));
    p.setBrush(QColor(70, 90, 150));
    p.drawPath(shirt);
    // The tick is the only difference between tool pictures 12 and 13; its two strokes meet at
    // (11, 16).
    if (apply) {
        p.setPen(Pen(QColor(0, 170, 0), 2.5));
        p.drawLine(QPointF(9, 13), QPointF(11, 16));
        p.drawLine(QPointF(11, 16), QPointF(17, 8));
    }
}

QPixmap Canvas()
{
    QPixmap pm(kSize, kSize);
    // A new QPixmap has undefined contents, so it must be cleared before anything is drawn.
    pm.fill(Qt::transparent);
    return pm;
}

}  // namespace

QIcon ToolIcon(int index)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The cases follow the order of kToolPlaces in frmEditor.cpp, so a tool's picture, place and
    // tip share one index. Another index gives an empty, transparent icon.
    switch (index) {
    case 0: DrawArrow(p); break;
    case 1: DrawSelection(p, false); break;
    case 2: DrawClone(p); break;
    case 3: DrawEraser(p); break;
    case 4: DrawDrop(p, QColor(150, 190, 230)); break;
    case 5: DrawBrush(p); break;
    case 6: DrawSun(p, true); break;
    case 7: DrawSun(p, false); break;
    case 8: DrawEyedropper(p); break;
    case 9: DrawSelection(p, true); break;
    case 10: DrawRedEye(p); break;
    case 11: DrawBucket(p); break;
    case 12: DrawShirt(p, false); break;
    case 13: DrawShirt(p, true); break;
    default: break;
    }
    // The painter would otherwise still be active on pm while the icon takes it.
    p.end();
    return QIcon(pm);
}

QIcon ButtonIcon(ButtonPicture which)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Pen(Qt::black, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case ButtonPicture::Undo:
    case ButtonPicture::Redo: {
        const bool undo = which == ButtonPicture::Undo;
        p.save();
        if (!undo) {
            // Redo is the undo picture mirrored: x becomes 22 - x, so the arrow's tip moves from
            // (3, 8) to (19, 8).
            p.translate(kSize, 0);
            p.scale(-1, 1);
        }
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc starts at the top and runs 200 degrees clockwise, past the bottom.
        p.drawArc(QRectF(5, 6, 13, 12), 90 * 16, -200 * 16);
        p.setBrush(Qt::black);
        QPainterPath head;
        head.moveTo(3, 8);
        head.lineTo(9, 3);
        head.lineTo(9, 12);
        head.closeSubpath();
        p.drawPath(head);
        p.restore();
        break;
    }
    case ButtonPicture::SwapColours:
        // One diagonal with an open arrowhead at each end; both heads reuse the diagonal's end
        // points as their tips.
        p.drawLine(QPointF(5, 16), QPointF(16, 5));
        p.drawLine(QPointF(16, 5), QPointF(11, 5));
        p.drawLine(QPointF(16, 5), QPointF(16, 10));
        p.drawLine(QPointF(5, 16), QPointF(10, 16));
        p.drawLine(QPointF(5, 16), QPointF(5, 11));
        break;
    case ButtonPicture::CancelCostume:
        p.setPen(Pen(QColor(200, 0, 0), 2.5));
        p.drawLine(QPointF(6, 6), QPointF(16, 16));
        p.drawLine(QPointF(16, 6), QPointF(6, 16));
        break;
    case ButtonPicture::Opener: {
        p.setBrush(Qt::black);
        QPainterPath tri;
        tri.moveTo(7, 9);
        tri.lineTo(15, 9);
        tri.lineTo(11, 14);
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

// The tip lands at 11 - 6.36 = 4.64 and 11 + 6.36 = 17.36, hence the hot spot (4, 17). Changing
// the length, turn or centre in DrawEyedropper means working out the hot spot again.
QCursor EyedropperPointer()
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    DrawEyedropper(p);
    p.end();
    // The tip: (0, 9) from the middle, turned by 45 degrees.
    return QCursor(pm, 4, 17);
}

}  // namespace vt::editor
