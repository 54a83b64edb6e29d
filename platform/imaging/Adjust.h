#pragma once
// Adjustments: ChangeIntensity, ChangeContrast, ChangeGamma, ChangeSharpness,
// ChangeSaturation, ColorSeparate / MergeColorPlanes, the remap table, the histogram.
// Each is an exact identity at its neutral value and honours the picture's region.

#include "imaging/Picture.h"
#include "imaging/PixelLoops.h"

#include <array>

namespace imaging {

// v in -1000..1000: every level moves by v x 255 / 1000 (rounded, halves to even), clamped.
void ChangeIntensity(Picture& pic, int v);
ChannelTable IntensityTable(int v);

// v in -1000..1000: levels spread from (v > 0) or gather towards (v < 0) the middle grey;
// -1000 gives flat grey.
void ChangeContrast(Picture& pic, int v);
ChannelTable ContrastTable(int v);

// g in 1..200, 100 neutral: level = 255 x (level / 255) ^ (100 / g); above 100 brightens.
void ChangeGamma(Picture& pic, int g);
ChannelTable GammaTable(int g);

// v in -1000..1000: negative values blur (stronger with |v|), positive values sharpen.
void ChangeSharpness(Picture& pic, int v);

// v in -1000..1000: each channel moves away from (v > 0) or towards (v < 0) the pixel's
// luma; -1000 gives grey.
void ChangeSaturation(Picture& pic, int v);

// The same two reading every pixel from `from` and writing the result into `pic`, whose
// pixels they overwrite whole (see ApplyChannelTablesFrom): both 32-bit colour of one format
// and size, `pic` without a region and not sharing its pixels with `from`.
void ChangeSharpnessFrom(const QImage& from, Picture& pic, int v);
void ChangeSaturationFrom(const QImage& from, Picture& pic, int v);

// Colour planes as 8-bit grey pictures: plane 0 blue, 1 green, 2 red.
using ColorPlaneSet = std::array<Picture, 3>;
ColorPlaneSet ColorSeparate(const Picture& pic);
// A 24-bit picture from three planes of one size (20011 when they differ or one is missing).
Picture MergeColorPlanes(const ColorPlaneSet& planes);

// Remap channels through a 256-entry table: channel 0 all, 1 red, 2 green, 3 blue.
void ApplyRemapTable(Picture& pic, const ChannelTable& table, int channel);

// Count of pixels at each level (inside the region): channel 0 the grey level (the luma of
// a colour picture), 1 red, 2 green, 3 blue.
std::array<long, 256> GetHistogram(const Picture& pic, int channel);

}  // namespace imaging
