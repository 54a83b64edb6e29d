#pragma once
// A picture: pixels at their own depth, the resolution in dots per inch, an optional region
// (the pixels that fills, intensity changes and combines may touch) and an optional
// transparent colour. Copies share the pixels until one of them is written.
//
// Depths: 24 bits (colour), 32 bits (colour with alpha, as loaded), 8 bits (grey or a
// palette) and 1 bit. Pixel operations work on 24-bit colour or 8-bit grey: a palette or
// 1-bit picture is first widened to one of them.

#include "imaging/Region.h"

#include <QImage>

#include <cstddef>
#include <optional>
#include <utility>

namespace imaging {

using Colour = long;  // blue * 65536 + green * 256 + red

inline constexpr int kDefaultDpi = 96;

class Picture {
public:
    Picture() = default;
    // Takes the pixels of `image` (an unusual format is converted to the nearest supported).
    explicit Picture(QImage image);

    bool IsEmpty() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    int BitsPerPixel() const;
    // Non-zero for a grey picture (grey levels, or a palette of greys only).
    int GrayscaleState() const;
    bool IsGreyLevels() const { return image_.format() == QImage::Format_Grayscale8; }

    // Never 0: a file without a resolution gets the default.
    int ResolutionX() const { return resX_; }
    int ResolutionY() const { return resY_; }
    void SetResolution(int x, int y);

    const QImage& Image() const { return image_; }
    // The pixels for writing; the caller keeps the format.
    QImage& Pixels() { return image_; }
    // Replaces the pixels, keeping resolution; region and key are dropped when the size changes.
    void SetImage(QImage image);

    // Gives the picture pixels of its own: pixels shared with a copy of the picture are copied
    // now rather than at the first write. Raises 20001 when memory is short, changing nothing.
    void OwnPixels();

    // Widens a palette or 1-bit picture to 8-bit grey (grey palettes) or 24-bit colour, so
    // that pixel loops meet only those two (32-bit keeps its layout and is treated as 24).
    void MakeWorkable();

    const std::optional<Region>& GetRegion() const { return region_; }
    bool HasRegion() const { return region_.has_value(); }
    void SetRegion(std::optional<Region> region) { region_ = std::move(region); }
    void FreeRegion() { region_.reset(); }
    // Combines the region with `shape` in place (no region counts as an empty one).
    void CombineRegion(const Region& shape, RegionMode mode);

    const std::optional<Colour>& TransparentColour() const { return key_; }
    void SetTransparentColour(std::optional<Colour> key) { key_ = key; }

    // Calls f(y, x0, x1) for every run of pixels an operation may change: whole rows
    // without a region, the region's spans (cut to the picture) with one.
    template <typename F>
    void ForEachSpan(F&& f) const;
    // The same for the rows first..last - 1 only.
    template <typename F>
    void ForEachSpanInRows(int first, int last, F&& f) const;

private:
    QImage image_;
    int resX_ = kDefaultDpi;
    int resY_ = kDefaultDpi;
    std::optional<Region> region_;
    std::optional<Colour> key_;
};

template <typename F>
void Picture::ForEachSpan(F&& f) const
{
    ForEachSpanInRows(0, Height(), std::forward<F>(f));
}

template <typename F>
void Picture::ForEachSpanInRows(int firstRow, int lastRow, F&& f) const
{
    const int w = Width();
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, Height());
    if (!region_) {
        for (int y = firstRow; y < lastRow; ++y) f(y, 0, w);
        return;
    }
    const int first = std::max(region_->FirstRow(), firstRow);
    const int last = std::min(region_->FirstRow() + region_->RowCount(), lastRow);
    for (int y = first; y < last; ++y) {
        for (const auto& s : region_->Row(y)) {
            const int x0 = std::max(s.x0, 0), x1 = std::min(s.x1, w);
            if (x1 > x0) f(y, x0, x1);
        }
    }
}

// A new image of the given size and format, uninitialised. Large buffers are mapped so
// that the kernel can back them with huge pages: first touching a big picture then costs
// far fewer page faults. Null when memory is short.
QImage AllocateImage(int width, int height, QImage::Format format);

// Gives `image` pixels that no other image shares, copied now when it shares them. Raises
// 20001 when memory is short, changing nothing.
void OwnImagePixels(QImage& image);

// Uninitialised bytes for a file's contents, from the same mapped pool as large pictures
// (a small buffer comes from the heap). Empty (Data() null) when memory is short.
class PooledBytes {
public:
    explicit PooledBytes(std::size_t size);
    ~PooledBytes();
    PooledBytes(const PooledBytes&) = delete;
    PooledBytes& operator=(const PooledBytes&) = delete;
    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  // length of the mapping, 0 for a heap buffer
};

// Colour helpers.
inline int RedOf(Colour c) { return int(c & 255); }
inline int GreenOf(Colour c) { return int((c >> 8) & 255); }
inline int BlueOf(Colour c) { return int((c >> 16) & 255); }
inline Colour MakeColour(int r, int g, int b) { return (long(b & 255) << 16) | (long(g & 255) << 8) | long(r & 255); }
inline QRgb ToQRgb(Colour c) { return qRgb(RedOf(c), GreenOf(c), BlueOf(c)); }
inline Colour FromQRgb(QRgb p) { return MakeColour(qRed(p), qGreen(p), qBlue(p)); }
// Luma of a colour, rounded: 0.299 R + 0.587 G + 0.114 B.
inline int Luma(int r, int g, int b) { return (r * 19595 + g * 38470 + b * 7471 + 32768) >> 16; }

}  // namespace imaging
