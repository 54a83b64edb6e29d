/*
 * Reduces a patch of a picture to one level per channel and turns the difference of two such
 * measurements into slider values. GetProbeColor splits the control's picture into planes and
 * gives their histograms to ProbeLevel one at a time; PencilSeparation then works on the finished
 * levels alone. Levels run blue, green, red, whereas the separation values come out red, green,
 * blue. Measuring uses up the control's picture, so a caller that still needs it must keep its own
 * copy.
 */
#include "correction/ColourProbe.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cstdint>

namespace vt::correction {

void SetProbeRegion(imaging::LeadControl& control, int x, int y)
{
    if (control.Bitmap() == 0) return;
    const int unit = control.Unit();
    // The coordinates are twips, so the control's own unit is set aside, then put back whether or
    // not the ellipse could be set.
    control.SetUnit(imaging::kUnitTwips);
    control.FreeRegion();
    try {
        control.SetEllipseRegion(x - kProbeSize / 2, y - kProbeSize / 2, kProbeSize, kProbeSize, 1);
    } catch (...) {
        control.SetUnit(unit);
        throw;
    }
    control.SetUnit(unit);
}

std::optional<int> ProbeLevel(const std::array<long, 256>& counts)
{
    long peak = 0;
    int level = 0;
    for (int v = 0; v < 256; ++v) {
        if (counts[std::size_t(v)] > peak) {
            peak = counts[std::size_t(v)];
            level = v;
        }
    }
    if (peak == 0) return std::nullopt;
    // A level belongs to the run while its count is at least half the peak count.
    const auto inRun = [&](int v) { return 2 * std::int64_t(counts[std::size_t(v)]) >= std::int64_t(peak); };
    std::int64_t sum = std::int64_t(level) * peak;
    std::int64_t n = peak;
    // With 10 pixels at level 100, 6 at 101 and 4 at 102, the run takes 101 (12 >= 10) and stops
    // at 102 (8 < 10).
    for (int v = level + 1; v < 256 && inRun(v); ++v) {
        sum += std::int64_t(counts[std::size_t(v)]) * v;
        n += counts[std::size_t(v)];
    }
    for (int v = level - 1; v >= 0 && inRun(v); --v) {
        sum += std::int64_t(counts[std::size_t(v)]) * v;
        n += counts[std::size_t(v)];
    }
    // sum / n rounded, halves to the even neighbour, in whole numbers.
    std::int64_t q = sum / n;
    const std::int64_t twiceRest = 2 * (sum % n);
    if (twiceRest > n || (twiceRest == n && (q & 1) != 0)) ++q;
    return int(q);
}

bool GetProbeColor(imaging::LeadControl& control, ProbeLevels& result)
{
    if (control.Bitmap() == 0) return false;
    control.ColorSeparate(0);
    control.FreeBitmap();
    ProbeLevels levels{};
    bool measured = true;
    for (int p = 0; p < 3 && measured; ++p) {
        control.SetBitmap(control.ColorPlanes(p));
        control.GetHistogram(0);
        std::array<long, 256> counts{};
        for (int v = 0; v < 256; ++v) counts[std::size_t(v)] = control.HistogramTable(v);
        const std::optional<int> level = ProbeLevel(counts);
        if (level)
            levels[std::size_t(p)] = *level;
        else
            measured = false;
    }
    // All three planes are freed, also when the loop stopped early at an empty one.
    for (int p = 0; p < 3; ++p) control.FreeColorPlanes(p);
    control.FreeBitmap();
    if (measured) result = levels;
    return measured;
}

std::array<int, 3> PencilSeparation(const ProbeLevels& sample, const ProbeLevels& photo)
{
    // A level difference of 255 is a slider value of 1000; the mean difference is taken
    // off, rounded after each of its three parts as it is summed.
    std::array<long long, 3> d{};
    long long mean = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        // A sample 51 levels higher in red alone gives differences 0, 0, 200 and a mean of 67, so
        // the result is red 133, green -67, blue -67.
        d[k] = vt::RoundHalfEven((sample[k] - photo[k]) * 10 / 2.55);
        mean = vt::RoundHalfEven(double(mean) + double(d[k]) / 3);
    }
    const auto limit = [](long long v) { return int(std::clamp<long long>(v, -500, 500)); };
    return {limit(d[2] - mean), limit(d[1] - mean), limit(d[0] - mean)};
}

}  // namespace vt::correction
