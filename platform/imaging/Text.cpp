/*
 * Measures and draws text at a fixed resolution and paints pictures through a QPainter. Measuring
 * and drawing build their font with the same function and see the same dpi, so measured sizes
 * apply to drawn text whatever resolution the picture carries. Drawing lends the picture that dpi
 * while the painter lives, then gives back its own.
 */
#include "imaging/Text.h"

#include "imaging/Depth.h"
#include "imaging/KitErrors.h"

#include <QFontMetricsF>
#include <QPainter>

namespace imaging {

namespace {

// A paint device that measures and draws at 96 dpi whatever the screen says.
QImage MeasuringSurface()
{
    // Qt counts in dots per metre: 96 / 0.0254 is about 3779.5, which becomes 3780.
    QImage img(1, 1, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(kTextDpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(kTextDpi / 0.0254 + 0.5));
    return img;
}

}  // namespace

QFont FontOf(const TextStyle& style)
{
    QFont f(style.fontName);
    // Qt takes only point sizes above zero, so zero or less becomes 1 point.
    f.setPointSizeF(style.fontSize > 0 ? style.fontSize : 1.0);
    f.setBold(style.bold);
    f.setItalic(style.italic);
    return f;
}

double TextWidthPixels(const TextStyle& style, const QString& text)
{
    QImage surface = MeasuringSurface();
    const QFontMetricsF m(FontOf(style), &surface);
    return m.horizontalAdvance(text);
}

double TextHeightPixels(const TextStyle& style, const QString& text)
{
    QImage surface = MeasuringSurface();
    const QFontMetricsF m(FontOf(style), &surface);
    // Counts line breaks only: two words with a break between them make two lines, empty text
    // still makes one, and wrapping adds none.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return m.height() * lines;
}

void DrawTextOnPicture(Picture& pic, const QRectF& box, const TextStyle& style, const QString& text)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    if (pic.BitsPerPixel() < 24) ChangeColorResolution(pic, 24);
    QImage& img = pic.Pixels();
    const int dpmX = img.dotsPerMeterX(), dpmY = img.dotsPerMeterY();
    // The painter turns points into pixels by the image's resolution: at 96 dpi, 8.25 points make
    // 11 pixels.
    img.setDotsPerMeterX(int(kTextDpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(kTextDpi / 0.0254 + 0.5));
    {
        QPainter p(&img);
        p.setClipRect(box);
        p.setFont(FontOf(style));
        p.setPen(QColor(RedOf(style.colour), GreenOf(style.colour), BlueOf(style.colour)));
        int flags = int(style.alignment);
        if (style.wordWrap) flags |= Qt::TextWordWrap;
        p.drawText(box, flags, text);
    }
    img.setDotsPerMeterX(dpmX);
    img.setDotsPerMeterY(dpmY);
}

void PaintPicture(QPainter& painter, const QRectF& target, const Picture& pic)
{
    PaintPicture(painter, target, pic, QRectF(0, 0, pic.Width(), pic.Height()));
}

void PaintPicture(QPainter& painter, const QRectF& target, const Picture& pic, const QRectF& source)
{
    if (pic.IsEmpty()) RaiseKitError(kerr::InvalidOperation);
    // Saved so that the caller's painter gets its own render hints back.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, pic.Image(), source);
    painter.restore();
}

}  // namespace imaging
