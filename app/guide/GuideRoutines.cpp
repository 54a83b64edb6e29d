/*
 * Supplies the demonstration with small stateless calculations for motion, blinking colours, zoom
 * choice and page measures, and with one call that raises its error.
 */
#include "guide/GuideRoutines.h"

#include "workspace/IntErrors.h"

#include "core/NumberedError.h"

namespace vt::guide {

void RaiseGuideFailed()
{
    vt::RaiseError(errnum::GuideFailed, "Ошибка выполнения одной из процедур демонстрационного гида");
}

long NextGlideCoordinate(long current, long from, long to, int step)
{
    // A step may pass the target once before landing on it: from 100 to 250 by 100 gives 200, 300,
    // then 250.
    if (from < to) return current < to ? current + step : to;
    if (from > to) return current > to ? current - step : to;
    return to;
}

long NextBlinkColour(long colour)
{
    switch (colour) {
    case kRed: return kGreen;
    case kGreen: return kCyan;
    case kCyan: return kYellow;
    case kYellow: return kMagenta;
    case kMagenta: return kRed;
    // A colour outside the cycle stays as it is.
    default: return colour;
    }
}

int FittedZoomIndex(long pageWidth, long visibleWidth, int zoom, int entries)
{
    int k = 0;
    while (k < entries && !(double(pageWidth) * (zoom - 10 * k) / 100.0 < double(visibleWidth))) ++k;
    // Nothing fits: the smallest zoom rather than no entry at all.
    if (k > entries - 1) k = entries - 1;
    // Entries are taken to rise by 10 up to zoom. Page 10000, visible 7500, zoom 100 and 10
    // entries fit at k = 3, 70 percent, giving index 6.
    return entries - k - 1;
}

vt::print::PageParams DemonstrationPage()
{
    vt::print::PageParams p;
    p.OffsetX = 0;
    p.OffsetY = 0;
    p.MarginLeft = kDemoOffset;
    p.MarginTop = kDemoOffset;
    p.SpaceHor = 57;
    p.SpaceVer = 57;
    p.BlockSpace = 285;
    p.PaperWidth = 5953;
    p.PaperHeight = 16838;
    p.PrintableWidth = 5953;
    p.PrintableHeight = 16838;
    p.DpiX = 300;
    p.DpiY = 300;
    // 1440 twips per inch divided by 300 dots gives 4.8, so this must change along with the
    // resolution.
    p.TwipsPerPixelX = 4.8f;
    p.TwipsPerPixelY = 4.8f;
    return p;
}

}  // namespace vt::guide
