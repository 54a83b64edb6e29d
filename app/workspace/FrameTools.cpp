/*
 * Does the number work behind the framing tools: it wraps quarter turns, resamples a picture to
 * square pixels and lays out ruler ticks. The three functions are independent and share no state;
 * only MakePixelsSquare changes its argument, and only as its last step.
 */
#include "workspace/FrameTools.h"

#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "imaging/Transform.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace vt::workspace {

std::int16_t AddQuarterTurns(std::int16_t fixRotate, int n)
{
    // C++ remainders keep the sign, hence the + 4: 0 and -5 give -1, then 3.
    return std::int16_t(((int(fixRotate) + n) % 4 + 4) % 4);
}

void MakePixelsSquare(imaging::Picture& picture, float pixelAspect)
{
    if (picture.IsEmpty()) imaging::RaiseKitError(imaging::kerr::InvalidOperation);
    if (pixelAspect == 1.0f) return;
    double width = picture.Width(), height = picture.Height();
    if (pixelAspect > 1) height *= double(pixelAspect);
    else width /= double(pixelAspect);
    // Checked before rounding, because an infinite or huge double has no valid integer form; a
    // ratio of 0 ends here.
    if (!std::isfinite(width) || !std::isfinite(height) || width >= 2147483647.0 || height >= 2147483647.0)
        imaging::RaiseKitError(imaging::kerr::NoMemory);
    const qint64 w = vt::RoundHalfEven(width), h = vt::RoundHalfEven(height);
    imaging::CheckPictureSize(w, h);
    // Work goes on in a copy, so an error raised while resizing leaves the caller's picture
    // untouched.
    imaging::Picture resized = picture;
    imaging::ResizeBitmap(resized, int(w), int(h), imaging::kResizeResample);
    const int x = picture.ResolutionX(), y = picture.ResolutionY();
    if (pixelAspect > 1) resized.SetResolution(x, x);
    else resized.SetResolution(y, y);
    picture = std::move(resized);
}

std::vector<RulerTick> RulerTicks(long start, long length, float sizeMM)
{
    const double wholeMM = std::floor(double(sizeMM));
    // Under a whole millimetre there is nothing to divide: the span is one step.
    const float step = wholeMM >= 1 ? float(double(length) / wholeMM) : float(length);
    int count = 0;
    if (step > 0) {
        // With length 1000 and 35.7 mm the step is 1000 / 35, and 1000.5 / step rounds to 35
        // ticks.
        const double steps = wholeMM >= 1 ? (double(length) + 0.5) / double(step) : 1.0;
        count = int(std::min<long long>(vt::RoundHalfEven(steps), 32767));  // a 16-bit count
    }
    std::vector<RulerTick> ticks;
    ticks.reserve(std::size_t(std::max(count, 0)) + 1);
    ticks.push_back(RulerTick{start, 0, true, -1});
    for (int i = 1; i <= count; ++i) {
        RulerTick t;
        // Counted from the start each time, so rounding errors do not add up along the ruler.
        t.at = long(vt::RoundHalfEven(double(float(double(i) * double(step) + double(start)))));
        if (i % 10 == 0) {
            t.end = 0;
            t.label = i / 10;
        } else if (i % 5 == 0) {
            t.end = kRulerHalfTick;
        } else {
            t.end = kRulerShortTick;
        }
        ticks.push_back(t);
    }
    // The last tick keeps the label it got in the loop: tick 40 still shows 4, tick 35 shows none.
    if (count >= 1) {
        ticks.back().red = true;
        ticks.back().end = 0;
    }
    return ticks;
}

}  // namespace vt::workspace
