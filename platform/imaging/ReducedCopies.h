#pragma once
// Reduced copies of a picture for showing it smaller than its own size: copy k is the
// picture halved k times, each pixel the rounded average of the 2 x 2 pixels under it (at
// an odd edge the last row or column stands in for the missing one).

#include <QImage>
#include <QRect>

#include <vector>

namespace imaging {

// Copies 1, 2, ... of `image`, until a side would fall below 2 pixels. 32-bit and 8-bit
// grey pictures keep their format; others are reduced as 32-bit colour.
std::vector<QImage> MakeReducedCopies(const QImage& image);

// Whether `copies` belong to a picture of the size and format of `image` (else they must be
// made anew after it changed).
bool ReducedCopiesFit(const QImage& image, const std::vector<QImage>& copies);

// Brings copy `level` (>= 1) up to date from `from`, the picture (level 1) or the copy one
// level up, after the picture changed inside `pixels` (picture pixels) only. The copies of
// the levels above must already be up to date there.
void RefreshReducedLevel(const QImage& from, QImage& to, int level, const QRect& pixels);

// The copy to paint from when the picture is shown at `scale` (< 1) of its size: the
// smallest one that is still at least as large as the view (0: the picture itself).
int ReductionLevelFor(double scale);

}  // namespace imaging
