#pragma once
// Colour depth changes: ConvertToGray and ChangeColorResolution.

#include "imaging/Picture.h"

namespace imaging {

// 8-bit grey by luma (0.299 R + 0.587 G + 0.114 B, rounded). `bits` must be 8.
void ConvertToGray(Picture& pic, int bits = 8);

// To 24 bits (grey and palette pictures are widened), 8 bits (a grey picture stays grey;
// a colour picture gets an optimised palette of up to 256 colours with error diffusion),
// 1 bit (black and white with error diffusion) or 32 bits.
void ChangeColorResolution(Picture& pic, int bits);

// The pixels of `pic` at `bits` per pixel as above, without changing `pic`.
QImage ImageAtDepth(const Picture& pic, int bits);

}  // namespace imaging
