#pragma once
// The pictures a demonstration runs on when no real ones are at hand: a head and shoulders
// for the sample portrait and a jacket on white for the costume.

#include <QImage>
#include <QPainter>

// A head and shoulders on a light background, the head a skin-coloured oval.
inline QImage Portrait(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 210, 225));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(225, 180, 150));
    p.drawEllipse(QRectF(w * 0.3, h * 0.15, w * 0.4, h * 0.45));
    p.setBrush(QColor(90, 60, 40));
    p.drawRect(QRectF(w * 0.15, h * 0.7, w * 0.7, h * 0.3));
    return img;
}

// The costume's colour: what of it lands on the photo is told apart by it.
inline constexpr QRgb kSuitColour = 0xFF1E1E78;

// A jacket on white, as costume pictures are.
inline QImage Suit(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgb(kSuitColour));
    p.drawRect(QRectF(w * 0.1, h * 0.3, w * 0.8, h * 0.7));
    return img;
}
