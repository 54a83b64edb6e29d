#pragma once
// Moving and resizing the aiming frame with the mouse, and where the trim cuts the
// full-resolution photo. Frame positions are twips inside the photo display.

#include "workspace/PhotoFormats.h"

#include "imaging/Picture.h"

#include <QRectF>

#include <optional>

namespace vt::workspace {

struct FrameRect {
    long Left = 0, Top = 0, Width = 0, Height = 0;
    bool operator==(const FrameRect&) const = default;
};

// A frame smaller than this (either side) is refused while resizing.
inline constexpr long kMinFrameSide = 100;

// Nearest whole number, halves to even.
long Nearest(double v);

// Edges count as inside.
bool InsideFrame(const FrameRect& frame, double x, double y);

// The frame after a resize drag of `dx` twips that began at `dragStartX`: it grows (or
// shrinks) symmetrically about its vertical centre line, the height follows the format's
// proportion and the eye line stays where it was. Dragging away from the centre enlarges.
// Nothing when the result is smaller than 100 twips either way or leaves the display.
std::optional<FrameRect> ResizedFrame(const FrameRect& frame, long dragStartX, long dx,
                                      const PhotoFormatRecord& format, double displayWidth, double displayHeight);

// The frame after a move drag: kept inside the display, flush with an edge it was pushed past.
FrameRect MovedFrame(const FrameRect& frame, long dx, long dy, double displayWidth, double displayHeight);

// The trim: the source turned by the tilt as the display was, cut where the frame stands.
struct TrimmedPhoto {
    imaging::Picture picture;
    double trimScale = 1;  // full-resolution width / displayed width
};
// `frame` is in pixels of the displayed picture, which is `displayedWidth` pixels wide and
// was made from the same source turned by the same angle.
TrimmedPhoto TrimToFrame(const imaging::Picture& source, int tiltDegrees, const QRectF& frame, double displayedWidth);

// The frame rectangle at full resolution.
QRectF ScaledFrame(const QRectF& frame, double trimScale);

}  // namespace vt::workspace
