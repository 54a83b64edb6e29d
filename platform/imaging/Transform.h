#pragma once
// Geometry and whole-picture operations: CreateBitmap, FillBitmap, RotateBitmap,
// ResizeBitmap, TrimBitmap. Sizes and positions here are picture pixels.

#include "imaging/Picture.h"

#include <QRectF>

namespace imaging {

// A new picture of the given size and depth (24, 32, 8 grey, 1; 0 means 24), all black.
Picture CreateBitmap(int width, int height, int bits);

// Fills the picture (its region only, when it has one) with a colour; a grey picture takes
// the colour's luma.
void FillBitmap(Picture& pic, Colour colour);

// Flag of RotateBitmap: enlarge the canvas so that the whole turned picture fits.
inline constexpr int kRotateResize = 1;

// Turns by `angle` hundredths of a degree, a positive angle clockwise, about the centre.
// Uncovered corners take `fill`. Without kRotateResize the size stays and turned-out corners
// are lost. Quarter turns are exact.
void RotateBitmap(Picture& pic, int angle, int flags, Colour fill);
// The same; a quarter turn that turns the whole picture writes the result into the pixels of
// `reuse` when they have its size and format and nothing else holds them (a live preview
// turns frame after frame of one size).
void RotateBitmap(Picture& pic, int angle, int flags, Colour fill, QImage* reuse);

// Flags of ResizeBitmap: 0 takes the nearest pixel; any of these interpolates.
inline constexpr int kResizeResample = 2;
inline constexpr int kResizeBicubic = 4;
void ResizeBitmap(Picture& pic, int width, int height, int flags);

// Cuts to a rectangle: left, top, width and height are rounded (halves to even) and the
// rectangle is cut to the picture. A rectangle without pixels in the picture raises 20011.
void TrimBitmap(Picture& pic, double left, double top, double width, double height);

// RotateBitmap keeping the size, then TrimBitmap, in one step: only the pixels inside the
// cut are turned, and the result is the same as the two operations one after the other.
void RotateAndTrimBitmap(Picture& pic, int angle, Colour fill, double left, double top, double width,
                         double height);

// The negative: every channel value v becomes 255 - v (region honoured).
void Negate(Picture& pic);

// Fills the ellipse inscribed in a box with a colour (region honoured).
void FillEllipse(Picture& pic, const QRect& box, Colour colour);

// Box smoothing over a square neighbourhood of `size` pixels (region honoured).
void Smooth(Picture& pic, int size);

// The colour of one pixel.
Colour PixelColor(const Picture& pic, int x, int y);

}  // namespace imaging
