#pragma once
// Small drawn pictures and pixel probes shared by the imaging tests.

#include "imaging/Picture.h"

#include "TestEnvironment.h"
#include "core/NumberedError.h"

#include <QImage>
#include <QString>

#include <functional>
#include <initializer_list>
#include <vector>

namespace imaging::test {

// A 24-bit picture whose pixel (x, y) is given row by row as 0xRRGGBB values.
inline Picture RgbPicture(int w, int h, std::initializer_list<unsigned> pixels)
{
    QImage img(w, h, QImage::Format_RGB32);
    auto it = pixels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xff000000u | *it++);
    return Picture(img);
}

// A 24-bit picture of one colour.
inline Picture Flat(int w, int h, unsigned rgb)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromRgb(0xff000000u | rgb));
    return Picture(img);
}

// An 8-bit grey picture with level f(x, y).
template <typename F>
Picture GreyPicture(int w, int h, F f)
{
    QImage img(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.scanLine(y)[x] = uchar(f(x, y));
    return Picture(img);
}

// A 24-bit gradient picture: red = x * 255 / (w - 1), green = y * 255 / (h - 1), blue = 255 - red.
inline Picture Gradient(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int r = w > 1 ? x * 255 / (w - 1) : 0, g = h > 1 ? y * 255 / (h - 1) : 0;
            img.setPixel(x, y, qRgb(r, g, 255 - r));
        }
    return Picture(img);
}

inline unsigned At(const Picture& p, int x, int y)
{
    return p.Image().pixel(x, y) & 0xffffffu;
}

inline int GreyAt(const Picture& p, int x, int y)
{
    return qGray(p.Image().pixel(x, y));
}

// The number of the error `f` raises, 0 when it raises none.
inline long ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const vt::NumberedError& e) {
        return e.Number();
    }
    return 0;
}

// A file name in a temporary folder of the test process.
inline QString TempPath(const char* name)
{
    static const auto dir = vt::test::MakeTempDir("imaging");
    return QString::fromStdString((dir / name).string());
}

}  // namespace imaging::test
