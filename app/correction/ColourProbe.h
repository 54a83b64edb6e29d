#pragma once
// The colour probe: the representative colour of a small elliptical patch of a picture, one
// level per channel, and what the pencil makes of a photo probe and a sample probe.

#include "imaging/LeadControl.h"

#include <array>
#include <optional>

namespace vt::correction {

// Levels of one probe: 0 blue, 1 green, 2 red.
using ProbeLevels = std::array<int, 3>;

// Side of the square the probe ellipse is inscribed in, centred on the pointer (twips).
inline constexpr int kProbeSize = 90;

// Makes the probe ellipse at (x, y) (twips) the control's region; a control without a
// picture is left alone.
void SetProbeRegion(imaging::LeadControl& control, int x, int y);

// The level of one plane from its histogram: the highest count (the lowest level among
// equal ones) and the unbroken run of levels on both sides whose counts are at least half
// of it, averaged by their counts and rounded (halves to even). Nothing when the histogram
// counts no pixel.
std::optional<int> ProbeLevel(const std::array<long, 256>& counts);

// Measures the probe picture held by the control (the control's picture is freed). Returns
// false, leaving `result` as it was, when the probe holds no pixel.
bool GetProbeColor(imaging::LeadControl& control, ProbeLevels& result);

// The three colour-separation values (red, green, blue: sliders 5, 6 and 7) that move the
// photo's probe colour towards the sample's without changing its overall brightness, each
// within -500..500.
std::array<int, 3> PencilSeparation(const ProbeLevels& sample, const ProbeLevels& photo);

}  // namespace vt::correction
