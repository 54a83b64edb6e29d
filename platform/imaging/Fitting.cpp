/*
 * Fits pictures into a space without changing their proportions: FitLeadInFrame sizes and centres
 * the control, while ResizeToFit resizes the bitmap it holds. AreaOf supplies a widget's rectangle
 * in twips, and gFitAspect keeps the width-to-height ratio of the last FitLeadInFrame call.
 */
#include "imaging/Fitting.h"

#include "imaging/KitErrors.h"

#include "core/Numbers.h"

namespace imaging {

float gFitAspect = 0.0f;

FitArea AreaOf(const QWidget& widget)
{
    const double t = TwipsPerPixel();
    return {widget.x() * t, widget.y() * t, widget.width() * t, widget.height() * t};
}

void FitLeadInFrame(LeadControl& lead, const FitArea& area)
{
    if (lead.Bitmap() == 0) RaiseKitError(kerr::InvalidOperation);
    if (area.Height == 0) vt::RaiseError(vt::err::DivisionByZero, vt::RuntimeErrorText(vt::err::DivisionByZero));
    gFitAspect = float(lead.BitmapWidth() / lead.BitmapHeight());
    const float r = float(area.Width / area.Height);
    // A 400 x 300 bitmap (1.33) in a 1000 x 1000 area (1.0) takes the second branch: width 1000,
    // height 750, moved down by 125.
    if (gFitAspect <= r) {
        lead.SetTop(area.Top);
        lead.SetHeight(area.Height);
        // Uses the height as the control reports it, so SetHeight must come first.
        lead.SetWidth(lead.Height() * gFitAspect);
        lead.SetLeft((area.Width - lead.Width()) / 2 + area.Left);
    } else {
        lead.SetWidth(area.Width);
        lead.SetHeight(lead.Width() / gFitAspect);
        lead.SetLeft(area.Left);
        lead.SetTop((area.Height - lead.Height()) / 2 + area.Top);
    }
}

void ResizeToFit(LeadControl& lead, int mode, float maxW, float maxH, float flags)
{
    if (lead.Bitmap() == 0) return;
    const int saved = lead.Unit();
    try {
        lead.SetUnit(mode);
        const double a = lead.BitmapWidth() / lead.BitmapHeight();
        const double b = double(maxW) / double(maxH);
        const int f = int(vt::RoundHalfEven(flags));
        if (b > a) {
            lead.ResizeBitmap(maxH * a, maxH, f);
        } else {
            lead.ResizeBitmap(maxW, maxW / a, f);
        }
        lead.SetUnit(saved);
    } catch (...) {
        // A failure while restoring the unit is swallowed so that the caller still gets
        // kResizeToFitFailed.
        try {
            lead.SetUnit(saved);
        } catch (...) {
        }
        vt::RaiseError(kResizeToFitFailed, "Sub ResizeToFit");
    }
}

}  // namespace imaging
