/*
 * Computes the aiming frame's rectangle and the head guide fractions from plain numbers, holding
 * no state. ComputeFramePlacement tries the current frame first, then falls back to a centred one;
 * Divide turns a zero divisor into a numbered error.
 */
#include "workspace/FramePlacement.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"

namespace vt {
namespace {

double Divide(double a, double b)
{
    if (b == 0) RaiseError(err::DivisionByZero);
    return a / b;
}

}  // namespace

FrameRect ComputeFramePlacement(const FramePlacementInput& in)
{
    FrameRect f = in.current;
    const double aspect = in.formatAspect;
    if (in.keepLastFrame) {
        f.height = ToInt32(Divide(f.width, aspect));
        // When this fails, both branches below overwrite all four fields, so the height set above
        // is dropped.
        if (in.outerHeight >= double(f.top) + f.height && in.outerWidth >= double(f.left) + f.width) return f;
    }
    // Inner size 1000 x 800, picture 1.5, format 0.75: height 480, width 360, top 160, left 320.
    if (in.fitAspect >= in.formatAspect) {
        f.height = ToInt32(0.6 * in.innerHeight);
        f.width = ToInt32(aspect * f.height);
        f.top = ToInt32((in.innerHeight - f.height) / 2);
        f.left = ToInt32((in.innerWidth - f.width) / 2);
    } else {
        f.width = ToInt32(0.6 * in.innerWidth);
        f.height = ToInt32(Divide(f.width, aspect));
        f.left = ToInt32((in.innerWidth - f.width) / 2);
        f.top = ToInt32((in.innerHeight - f.height) / 2);
    }
    return f;
}

HeadFactors FormatHeadFactors(float formatHeight, std::int16_t a, std::int16_t b, std::int16_t c)
{
    if (formatHeight == 0) RaiseError(err::DivisionByZero);
    return {float(a) / formatHeight, float(b) / formatHeight, float(c) / formatHeight};
}

}  // namespace vt
