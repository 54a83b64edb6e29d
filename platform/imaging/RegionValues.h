#pragma once
// The values of a region's pixels kept apart from the picture, and given back: what an undo
// step keeps of its region before and after an action. The pixels of each span of the region
// (cut to the picture) in order, 3 bytes a colour pixel, 4 with alpha, 1 a grey level; a span
// whose pixels are all alike keeps one value. So the values never take more than the region's
// pixels at their depth, plus a mark per span.

#include "imaging/Picture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

class RegionValues {
public:
    bool IsEmpty() const { return pixels_ == 0; }
    // Bytes held: the values and the span marks.
    std::size_t ByteSize() const { return bytes_.size() + (alike_.size() + 7) / 8; }
    std::size_t PixelCount() const { return pixels_; }

private:
    friend RegionValues TakeRegionValues(const Picture& picture, const Region& region);
    friend void PutRegionValues(Picture& picture, const Region& region, const RegionValues& values);
    int bytesPerPixel_ = 0;
    std::size_t pixels_ = 0;
    std::vector<bool> alike_;  // per span: one value stands for all its pixels
    std::vector<std::uint8_t> bytes_;
};

// The values of the pixels of `region` in `picture` (a 24-bit, 32-bit or 8-bit grey picture;
// others raise 20002). Raises 20001 when memory is short.
RegionValues TakeRegionValues(const Picture& picture, const Region& region);

// Gives the pixels of `region` in `picture` the values taken from a region of the same shape
// on a picture of the same depth. Values that do not fit (another depth, other spans) raise
// 20013 before anything is written; so does a shortage of memory (20001).
void PutRegionValues(Picture& picture, const Region& region, const RegionValues& values);

}  // namespace imaging
