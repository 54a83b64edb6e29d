#pragma once
// The guide's small calculations: a glide's next cursor coordinate, the stop notice's blink
// colours, the fitted preview zoom and the demonstration page.

#include "print/PageParameters.h"

namespace vt::guide {

// The script's own failure, 20618: a window, control or photo it needs is not there.
[[noreturn]] void RaiseGuideFailed();

// One axis of a glide from `from` to `to`: `current` moves `step` towards the target and
// lands on it once it has passed it.
long NextGlideCoordinate(long current, long from, long to, int step);

// Colours as B * 65536 + G * 256 + R.
inline constexpr long kRed = 0x0000FF, kGreen = 0x00FF00, kCyan = 0xFFFF00, kYellow = 0x00FFFF, kMagenta = 0xFF00FF;
// Red, green, cyan, yellow, magenta and red again; a colour outside the cycle stays.
long NextBlinkColour(long colour);

// The zoom list entry (entries "10%" .. "100%" ascending, `entries` of them) for the largest
// zoom from `zoom` down in steps of ten at which `pageWidth` twips fit `visibleWidth`; the
// smallest entry when none fits.
int FittedZoomIndex(long pageWidth, long visibleWidth, int zoom, int entries);

// The demonstration page: 105 x 297 mm, 3 mm margins, 300 dpi.
inline constexpr long kDemoOffset = 170;  // 3 mm x 56.69, whole twips
vt::print::PageParams DemonstrationPage();

}  // namespace vt::guide
