#pragma once
// Arithmetic of the workspace's framing tools: quarter turns remembered for later photos,
// the proportion change that makes non-square pixels square, and the ticks of the display
// rulers.

#include "imaging/Picture.h"

#include <cstdint>
#include <vector>

namespace vt::workspace {

// The remembered quarter turns after n more: always 0 to 3, whatever was stored.
std::int16_t AddQuarterTurns(std::int16_t fixRotate, int n);

// The picture resampled so that its pixels become square, by the ratio horizontal ÷
// vertical resolution: taller when the ratio is above 1, wider when below. Both
// resolutions then take the larger one's value. The size is worked out in double before
// it becomes whole pixels; a size past what the imaging layer can hold raises 20001 and
// leaves `picture` as it was.
void MakePixelsSquare(imaging::Picture& picture, float pixelAspect);

// One tick of a display ruler, counted in millimetres from the ruler's zero.
struct RulerTick {
    long at = 0;        // position along the ruler (twips in the display area)
    long end = 135;     // top end of a horizontal ruler's tick, left end of a vertical one's
    bool red = false;   // the zero and the last tick
    int label = -1;     // whole centimetres written beside the tick, -1 for none
};

// Ticks of a ruler spanning `length` twips from `start` for a size of `sizeMM` millimetres:
// one per whole millimetre (a fraction of a millimetre is dropped), half height every 5 mm,
// full height with its centimetre number every 10 mm; the zero and the last tick are red
// and run the full height. A size under 1 mm gives only the zero and the end tick.
// Element 0 is the zero.
std::vector<RulerTick> RulerTicks(long start, long length, float sizeMM);

// Where a ruler's tick ends: the strip is 195 twips deep and ticks run to its far edge.
inline constexpr long kRulerDepth = 195;
inline constexpr long kRulerHalfTick = 90;
inline constexpr long kRulerShortTick = 135;

}  // namespace vt::workspace
