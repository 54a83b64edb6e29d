#pragma once
// Row loops shared by the pixel operations: per-channel tables, box blur, and copying a
// worked picture back inside the region.

#include "imaging/Picture.h"

#include <array>
#include <functional>

namespace imaging {

using ChannelTable = std::array<uchar, 256>;

ChannelTable IdentityTable();
// a then b: result[i] = b[a[i]].
ChannelTable Compose(const ChannelTable& a, const ChannelTable& b);

// Calls f(first, last) for bands of the rows 0..rows - 1 covering each row once, on several
// threads when `pixels` is large enough to pay for them. Every row is worked from the same
// input whatever the band, so results never depend on how many threads ran.
void ForRowBands(int rows, qint64 pixels, const std::function<void(int first, int last)>& f);

// Applies one table to every channel (or the grey level), inside the region.
void ApplyChannelTable(Picture& pic, const ChannelTable& t);
// Applies a table per channel (a grey picture takes the green one), inside the region.
void ApplyChannelTables(Picture& pic, const ChannelTable& red, const ChannelTable& green, const ChannelTable& blue);

// Mean over the window [x - before, x + after] x [y - before, y + after], edges repeated.
// The image is 32-bit colour or 8-bit grey.
QImage BoxBlur(const QImage& src, int before, int after);
// The same into `dst`, which keeps its buffer when it already has the size and format.
void BoxBlurInto(const QImage& src, int before, int after, QImage& dst);

namespace detail {
// The row loops use the widest vector instructions the processor has; tests switch them
// off to check that the plain loops give the very same pixels.
void AllowVectorUnits(bool allowed);
bool VectorUnitsAllowed();
}  // namespace detail

// Takes `worked` (same size and format) into `pic` inside its region (all of it without one).
void CopyInsideRegion(Picture& pic, const QImage& worked);

}  // namespace imaging
