#pragma once
// Frame shapes of a trimmed photo: white corners (right-angled or quarter-circle) at the
// bottom right or left, or an oval that rounds the bottom with a feathered white arc. Each
// builder works on a picture; every pixel it touches takes the lighter of the picture and
// the shape's mask, so white stays white and black leaves the picture as it was.

#include "imaging/Picture.h"

#include <QString>

#include <cstdint>

// Chosen frame shape (0 none, 1 right corner, 2 left corner, 3 oval, 4 right quarter
// circle, 5 left quarter circle).
inline std::int16_t gShapeType = 0;

namespace vt::workspace {

inline constexpr int kShapeNone = 0;
inline constexpr int kShapeOval = 3;
inline constexpr int kLastShape = 5;

// The outlines a corner box holds: a right triangle with its right angle in the box's
// bottom-right (5011) or bottom-left (5009) corner, or the disc filling the box (7001 on
// the right, 7003 on the left).
inline constexpr int kRightTriangle = 5011;
inline constexpr int kLeftTriangle = 5009;
inline constexpr int kRightDisc = 7001;
inline constexpr int kLeftDisc = 7003;

// Where a corner's outline lies, in pixels of a W x H picture: a square box reaching W / 10
// beyond its side edge and one pixel below the bottom edge.
struct CornerBox {
    long left = 0;
    double top = 0;
    long size = 0;  // width = height
    int code = 0;
};
// side "L" is the left corner, anything else the right one; quarterCircle non-zero draws the
// disc, zero the triangle.
CornerBox CornerShapeBox(int width, int height, const QString& side, int quarterCircle);

// The oval's arithmetic for a W x H picture. The arc passes through the side edges at the
// height a x H above the bottom and touches the bottom edge in the middle; it is the circle
// of radius R centred at (W / 2, H - R). The mask is white with a black disc of radius R - n
// and a ring of n pixels fading to grey 253 at radius R; it is smoothed over `blurSize`
// pixels and merged into the rows from the circle's centre down.
struct OvalGeometry {
    bool valid = false;      // false: the arc cannot be built; the picture stays as it is
    float a0 = 0;            // the arc's height above the bottom for kElips 10, as a part of H
    float a = 0;             // the same for the kElips used
    long radius = 0;         // R
    int maskWidth = 0;       // the mask: W x 2R when the whole circle fits in the picture's
    int maskHeight = 0;      //   height, else W x H
    long discOffset = 0;     // D: rows of the circle above the mask's top
    long sourceTop = 0;      // mask row merged into the picture's row 0
    int ring = 0;            // n: width of the fading ring
    int blurSize = 0;        // smoothing neighbourhood (0: no smoothing)
    int firstRow = 0;        // first picture row the merge changes
};
// kElips 0..10 (10 the rounder arc) and kBlur 1..10; values outside are clamped.
OvalGeometry ComputeOvalGeometry(int width, int height, int kElips, int kBlur);

// Grey level of ring step i of n (253 at 0, falling to 0 at n); without a ring, black.
int RingGrey(int i, int n);

// A corner shape: see CornerShapeBox. An empty picture is left alone.
void MakeTrianglFrame(imaging::Picture& target, const QString& side, std::int16_t quarterCircle);

// The oval with the arc parameter kElips and the smoothing kBlur. A kBlur of 0 becomes 1 in
// the caller's variable. A failure is shown in a message box (number and description) and
// leaves the picture as it was before the merge.
void MakeOvalFrame(imaging::Picture& target, std::int16_t& kElips, std::int16_t& kBlur);

// Applies frame shape `shape` (1 to 5; the oval with gOvalShape and gOvalBlur). Any other
// shape leaves the picture unchanged.
void MakeShapeFrame(imaging::Picture& target, int shape);

}  // namespace vt::workspace
