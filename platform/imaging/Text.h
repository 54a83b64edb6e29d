#pragma once
// Text on pictures and text measurement, and painting a picture into a rectangle of any
// QPainter device (screen, printer, PDF).

#include "imaging/Picture.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace imaging {

// Font sizes are points on a 96-dpi surface: one point is 96 / 72 picture pixels.
inline constexpr double kTextDpi = 96.0;

struct TextStyle {
    QString fontName = QStringLiteral("Arial");
    double fontSize = 8.25;  // points
    bool bold = false;
    bool italic = false;
    Colour colour = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
};

QFont FontOf(const TextStyle& style);

// Width and height of one line of text in pixels of a 96-dpi surface.
double TextWidthPixels(const TextStyle& style, const QString& text);
double TextHeightPixels(const TextStyle& style, const QString& text);

// Draws text into a rectangle of the picture (pixels), clipped to it; the picture is
// widened to 24 bits when it has fewer.
void DrawTextOnPicture(Picture& pic, const QRectF& box, const TextStyle& style, const QString& text);

// Paints the whole picture stretched into `target` (device pixels of the painter).
void PaintPicture(QPainter& painter, const QRectF& target, const Picture& pic);
// Paints the `source` rectangle (picture pixels) into `target`.
void PaintPicture(QPainter& painter, const QRectF& target, const Picture& pic, const QRectF& source);

}  // namespace imaging
