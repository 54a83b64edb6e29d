#pragma once
// Applying the nine adjustment values of a profile to a picture.
//
// Order: the three colour-plane shifts (blue plane by value 7, green by 6, red by 5),
// saturation (value 4, skipped in black-and-white work), sharpness (3), intensity (0),
// contrast (1), gamma (2) and the black level (8). A value takes part when it is nonzero or
// its force flag is set; a complete run clears all nine flags.
//
// Every step that maps each channel level through a table (plane shifts, intensity,
// contrast, gamma, black level) is folded with its neighbours into one pass over the
// pixels; saturation and sharpness look at more than one level at a time and run on their
// own between the plane shifts and the rest. The result is the same as running the steps
// one after another.

#include "correction/AdjustmentString.h"

#include "imaging/LeadControl.h"
#include "imaging/PixelLoops.h"

#include <QString>

#include <initializer_list>

// The values in force (read from the current profile) and their force flags.
extern vt::correction::AdjustmentValues gImageAdj;
extern vt::correction::AdjustmentForce gImageAdjForce;
// Force flags of the monitor display adjustment gDisplayAdj.
extern vt::correction::AdjustmentForce gDisplayAdjForce;

namespace vt::correction {

// The gamma passed to the imaging layer: (value + 1000) / 10 rounded (halves to even), the
// value counted as at least -990 and the result at most 200 (the layer's range is 1..200).
int GammaArgument(int value);
// The black level: value / 10 rounded (halves to even), kept within 0..255.
int BlackThreshold(int value);
// Levels at or below t become t, brighter levels stay.
imaging::ChannelTable BlackLevelTable(int t);

// One set of values with its flags, as passed by the pipelines.
struct AdjustmentSet {
    AdjustmentValues* values;
    AdjustmentForce* force;
    bool isBW;  // black-and-white work: saturation is skipped
};

// Applies the sets one after another (each as ApplyImageAdjustment would) with the table
// passes of neighbouring sets folded together. A set whose gamma is below -990 gets -990
// written back. A failure of one set shows "Ошибка № <n>", "Процедуры ImageAdjustmentSub"
// and the description; its steps already done stay done, its flags stay set, and the next
// set still runs.
void ApplyImageAdjustments(imaging::Picture& picture, std::initializer_list<AdjustmentSet> sets);

void ApplyImageAdjustment(imaging::Picture& picture, AdjustmentValues& values, AdjustmentForce& force, bool isBW);

// `target` becomes a copy of `source` without its region, turned to grey and back to 24-bit
// colour first when `grey` asks, with the sets applied as ApplyImageAdjustments applies them.
// The first pixel pass reads the source and writes the target, so neither the copy nor the
// grey conversion costs a pass of its own; the target's own pixels are written over when
// nothing else holds them and they fit, else it gets new ones. Values that change nothing
// leave the target sharing the source's pixels.
void CopyAdjusted(const imaging::Picture& source, imaging::Picture& target, bool grey,
                  std::initializer_list<AdjustmentSet> sets);

// On imaging controls: Target first takes Source's picture when they differ.
void ApplyImageAdjustment(const imaging::LeadControl& source, imaging::LeadControl& target,
                          AdjustmentValues& values, AdjustmentForce& force, bool isBW);

// The message shown when a step fails.
QString AdjustmentFailureText(long number, const QString& description);

}  // namespace vt::correction
