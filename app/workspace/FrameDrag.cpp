/*
 * Turns mouse drags into new aiming-frame rectangles and maps the finished frame onto the
 * full-resolution photo. The drag functions keep no state: each takes a frame and a distance and
 * returns a new rectangle. TrimToFrame works out the scale from displayed to source pixels,
 * enlarges the frame through ScaledFrame and hands it to TiltAndTrim.
 */
#include "workspace/FrameDrag.h"

#include "workspace/DisplayPipeline.h"

#include "core/Numbers.h"

namespace vt::workspace {

long Nearest(double v)
{
    return long(vt::RoundHalfEven(v));
}

bool InsideFrame(const FrameRect& f, double x, double y)
{
    return f.Left <= x && x <= f.Left + f.Width && f.Top <= y && y <= f.Top + f.Height;
}

std::optional<FrameRect> ResizedFrame(const FrameRect& f, long dragStartX, long dx, const PhotoFormatRecord& format,
                                      double displayWidth, double displayHeight)
{
    const double aspect = format.Aspect;
    const double eye = format.EyeLineFactor;
    // Pressed right of the centre: moving right enlarges; at or left of it, moving left does.
    const double d = (f.Left + 0.5 * f.Width < dragStartX) ? -double(dx) : double(dx);
    FrameRect r;
    // A press right of the centre dragged by 30 gives d = -30: Left falls by 30 and Width grows by
    // 60, so the centre line stays.
    r.Left = Nearest(f.Left + d);
    // An eye factor of 1 would hold the frame's middle still; a smaller one moves the top less.
    r.Top = Nearest(f.Top + (d / aspect) * eye);
    r.Width = Nearest(f.Width - 2.0 * d);
    r.Height = Nearest(f.Height - 2.0 * d / aspect);
    if (r.Width < kMinFrameSide || r.Height < kMinFrameSide || r.Left < 0 || r.Top < 0 ||
        r.Top + r.Height > displayHeight || r.Left + r.Width > displayWidth)
        return std::nullopt;
    return r;
}

FrameRect MovedFrame(const FrameRect& f, long dx, long dy, double displayWidth, double displayHeight)
{
    FrameRect r = f;
    r.Left = std::max(0L, f.Left + dx);
    r.Top = std::max(0L, f.Top + dy);
    // The far edge is checked last: a frame 400 wide in a display of 1000 stops at Left 600.
    if (f.Width + r.Left > displayWidth) r.Left = Nearest(displayWidth - f.Width);
    if (f.Height + r.Top > displayHeight) r.Top = Nearest(displayHeight - f.Height);
    return r;
}

QRectF ScaledFrame(const QRectF& frame, double trimScale)
{
    return QRectF(frame.left() * trimScale, frame.top() * trimScale, frame.width() * trimScale,
                  frame.height() * trimScale);
}

TrimmedPhoto TrimToFrame(const imaging::Picture& source, int tiltDegrees, const QRectF& frame, double displayedWidth)
{
    TrimmedPhoto out;
    // Turning with the size kept leaves the width as it is.
    out.trimScale = source.Width() / displayedWidth;
    out.picture = TiltAndTrim(source, tiltDegrees, ScaledFrame(frame, out.trimScale));
    return out;
}

}  // namespace vt::workspace
