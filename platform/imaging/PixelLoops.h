#pragma once
// Row loops shared by the pixel operations: per-channel tables, box blur, and copying a
// worked picture back inside the region.

#include "imaging/Picture.h"

#include <array>
#include <functional>

// Row loops built for the widest vector units, the one to run picked when the program
// starts. A build for measuring on processors without AVX-512 leaves those variants out
// (VT_NO_AVX512, the CMake option VT_AVX512=OFF). Under ThreadSanitizer there is one variant:
// the picking runs while libraries are relocated, before that sanitizer's run time is up.
#if defined(__SANITIZE_THREAD__)
#define VT_ROW_LOOP
#elif defined(__x86_64__) && !defined(VT_NO_AVX512)
#define VT_ROW_LOOP [[gnu::target_clones("arch=x86-64-v4", "avx2", "default")]]
#elif defined(__x86_64__)
#define VT_ROW_LOOP [[gnu::target_clones("avx2", "default")]]
#else
#define VT_ROW_LOOP
#endif

namespace imaging {

using ChannelTable = std::array<uchar, 256>;

ChannelTable IdentityTable();
// a then b: result[i] = b[a[i]].
ChannelTable Compose(const ChannelTable& a, const ChannelTable& b);

// The rows of the picture that band work writes. ForRowBands takes them once, on the calling
// thread, before any band starts: the picture then holds its pixels alone, so the bands on all
// threads write into one buffer that no copy of the picture sees. A band writes through these
// rows only, never through the QImage (whose non-const calls would part it from its copies
// again, on the band's own thread).
class BandRows {
public:
    // Gives `target` pixels of its own, copied now when it shares them (20001 when memory is
    // short, nothing changed), and takes its rows.
    explicit BandRows(QImage& target);
    uchar* Line(int y) const { return bits_ + stride_ * y; }
    QRgb* Pixels(int y) const { return reinterpret_cast<QRgb*>(Line(y)); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    uchar* bits_ = nullptr;
    qsizetype stride_ = 0;
    int width_ = 0, height_ = 0;
};

using BandWork = std::function<void(const BandRows& out, int first, int last)>;

// Calls f(out, first, last) for bands [first, last) of the rows 0..count - 1 covering each row
// once, on several threads when `pixels` is large enough to pay for them. `out` holds the rows
// of `target`, which the bands write; where band row r lies in it is the caller's to say (a
// band of the rows from 100 down writes out.Line(100 + r)). `target` gets pixels of its own
// first: 20001 when memory is short, with nothing changed. Every row is worked from the same
// input whatever the band, so results never depend on how many threads ran.
//
// Returns when every band has ended. A band that throws, on any thread, ends the call: the
// bands not yet started are left out, the ones running are waited for, and the first
// exception is raised again to the caller, as it would be with the work on one thread.
void ForRowBands(QImage& target, int count, qint64 pixels, const BandWork& f);
// How many threads ForRowBands works on; how many bands it calls f for, and where band
// `band` of `bands` starts.
int RowBandCount(int rows, qint64 pixels);
int RowBandPieces(int rows, qint64 pixels);
inline int RowBandStart(int rows, int bands, int band)
{
    return int(qint64(rows) * band / bands);
}

// Applies one table to every channel (or the grey level), inside the region.
void ApplyChannelTable(Picture& pic, const ChannelTable& t);
// Applies a table per channel (a grey picture takes the green one), inside the region.
void ApplyChannelTables(Picture& pic, const ChannelTable& red, const ChannelTable& green, const ChannelTable& blue);

// Passes that read every pixel from `from` and write the result into `pic`, whose pixels
// they overwrite whole (`pic` has the size of `from`): the first change of a picture so takes
// the place of copying it. `pic` must not share its pixels with `from`.
//
// The tables per channel, inside `pic`'s region; the pixels outside it are copied as they
// are. `from` and `pic` are both 32-bit colour of one format.
void ApplyChannelTablesFrom(const QImage& from, Picture& pic, const ChannelTable& red, const ChannelTable& green,
                            const ChannelTable& blue);
// Each pixel of `from` (32-bit colour or 8-bit grey) taken as its grey level (Luma), then
// through the tables, into the 24-bit colour `pic`: what ConvertToGray, ChangeColorResolution
// to 24 bits and ApplyChannelTables give one after another, in one pass; `pic` has no region.
void ApplyGreyChannelTablesFrom(const QImage& from, Picture& pic, const ChannelTable& red, const ChannelTable& green,
                                const ChannelTable& blue);

// Mean over the window [x - before, x + after] x [y - before, y + after], edges repeated.
// The image is 32-bit colour or 8-bit grey.
QImage BoxBlur(const QImage& src, int before, int after);
// The same into `dst`, which keeps its buffer when it already has the size and format.
void BoxBlurInto(const QImage& src, int before, int after, QImage& dst);

// The area mean of `src` (32-bit colour without alpha: RGB32) at `size`, into `dst`, which keeps
// its buffer when it has that size and format. For reductions to between half and the whole in
// each direction, the case of a live frame shown in its view: false, with `dst` untouched,
// for other formats and sizes. Levels are within one of an exact area mean. `table`, when
// given, then takes each colour of every reduced pixel.
bool ReduceByAreaInto(const QImage& src, QSize size, QImage& dst, const ChannelTable* table = nullptr);

namespace detail {
// The row loops use the widest vector instructions the processor has; tests switch them
// off to check that the plain loops give the very same pixels.
void AllowVectorUnits(bool allowed);
bool VectorUnitsAllowed();
}  // namespace detail

// Takes `worked` (same size and format) into `pic` inside its region (all of it without one).
void CopyInsideRegion(Picture& pic, const QImage& worked);

}  // namespace imaging
