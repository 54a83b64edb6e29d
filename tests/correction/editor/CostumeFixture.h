#pragma once
// Costume pictures drawn by the tests: clothing on exact white, with white corners at the top
// and a white neck opening, or clothing without any white.

#include "PaintFixture.h"

#include <QImage>

// The clothing colour at (x, y): never white, different at every place of a small costume.
inline QRgb ClothAt(int x, int y)
{
    return qRgb(20 + (x * 7) % 200, 30 + (y * 11) % 200, 90);
}

// A costume of w x h: white top corners (a quarter of the width, the upper half) and a white
// neck opening at the top middle; clothing everywhere else.
inline QImage DrawnCostume(int w, int h, bool withWhite = true)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = (x < w / 4 || x >= w - w / 4) && y < h / 2;
            const bool neck = x >= w / 2 - w / 10 && x < w / 2 + w / 10 && y < h / 4;
            img.setPixel(x, y, withWhite && (corner || neck) ? qRgb(255, 255, 255) : ClothAt(x, y));
        }
    return img;
}

// The photo the costume tests fit onto: every pixel its own colour, none white.
inline QImage PatternPhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 3) % 250, (y * 5) % 250, (x + y) % 200));
    return img;
}
