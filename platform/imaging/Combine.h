#pragma once
// CombineBitmaps: per-channel combination of a source rectangle into a destination
// rectangle of the same size.

#include "imaging/Picture.h"

namespace imaging {

// Combination codes.
inline constexpr int kCombineAdd = 0x300;       // destination + source, at most 255
inline constexpr int kCombineCopy = 0x320;      // the source value
inline constexpr int kCombineMultiply = 0x600;  // destination x source / 255
inline constexpr int kCombineMin = 0xA00;       // the smaller of the two
inline constexpr int kCombineMax = 0xB00;       // the larger of the two

// Combines src's rectangle at (srcLeft, srcTop) into dst's rectangle (left, top, width,
// height). Both rectangles are cut to their pictures together (offsets outside the source
// picture included); inside dst only the pixels of its region change, when it has one; a
// source pixel of the source's transparent colour leaves the destination pixel alone.
// An unknown code raises 20013.
void CombineBitmaps(Picture& dst, int left, int top, int width, int height, const Picture& src, int srcLeft,
                    int srcTop, int code);

}  // namespace imaging
