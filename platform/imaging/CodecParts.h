#pragma once
// Small pieces the picture readers share.

#include <QtGlobal>

#include <cmath>
#include <cstdint>

namespace imaging {

// A 16-bit level brought to 8 bits, rounded to the nearest level ((v + 128) / 257: a level
// never lies exactly halfway between two, so no tie arises).
inline uchar Level8(unsigned v16)
{
    return uchar((v16 * 255u + 32895u) >> 16);
}

// A level of `bits` bits (1 to 16) spread over 0..255, rounded: the largest level becomes 255.
inline uchar ScaledLevel(unsigned v, unsigned maxLevel)
{
    return maxLevel ? uchar((std::uint64_t(v) * 510u + maxLevel) / (2u * std::uint64_t(maxLevel))) : 0;
}

// Stored ink (255 = no ink, as Photoshop and Adobe JPEG write CMYK) to a screen level.
inline unsigned InkToLevel(unsigned inverted, unsigned inverseBlack)
{
    return (inverted * inverseBlack + 127) / 255;
}

// Dots per inch from dots per metre, 0 when the file gives none.
inline int DpiOf(int dotsPerMeter)
{
    return dotsPerMeter > 0 ? int(std::lround(dotsPerMeter * 0.0254)) : 0;
}

}  // namespace imaging
