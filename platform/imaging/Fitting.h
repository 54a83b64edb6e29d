#pragma once
// Fitting helpers of the imaging control: FitLeadInFrame gives the control the proportions
// of its picture centred in an area; ResizeToFit resamples the picture to fill a box
// without changing its proportions.

#include "imaging/LeadControl.h"

namespace imaging {

// Width / height of the picture FitLeadInFrame fitted last.
extern float gFitAspect;

// The room to fill, in the window's units (twips).
struct FitArea {
    double Left = 0, Top = 0, Width = 0, Height = 0;
};
FitArea AreaOf(const QWidget& widget);  // a widget's geometry in twips

// Failures (an empty picture, an area without height) raise to the caller.
void FitLeadInFrame(LeadControl& lead, const FitArea& area);

inline constexpr long kResizeToFitFailed = 20551;
// mode: the unit (1 twips, 3 pixels) of maxW and maxH; flags: the resampling flags,
// rounded. An empty control is left alone. Any failure restores the unit and raises 20551.
void ResizeToFit(LeadControl& lead, int mode, float maxW, float maxH, float flags);

}  // namespace imaging
