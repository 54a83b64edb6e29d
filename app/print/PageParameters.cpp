/*
 * Builds the twips geometry that layout and printing read. ComputePageParameters chooses the
 * target: a file canvas is derived from the settings alone, while a printer needs a device
 * context, the stored mode applied to it, and then a measurement. That order matters, because the
 * mode can change the paper size and orientation being measured. Both targets share the scaling of
 * the gaps between photos and blocks.
 */
#include "print/PageParameters.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"

namespace vt::print {

namespace {
std::int32_t Scaled(float scale, std::int32_t v) { return ToInt32(double(scale) * double(v)); }

void Spaces(const PageSettings& s, PageParams& p)
{
    p.SpaceHor = Scaled(s.PrintScale, s.PhSpaceHor);
    p.SpaceVer = Scaled(s.PrintScale, s.PhSpaceVer);
    p.BlockSpace = Scaled(s.PrintScale, s.BlockSpaceVer);
}
}  // namespace

PageParams CanvasPageParameters(const PageSettings& s)
{
    // The resolution is a divisor below, so zero or a negative value is refused first.
    if (s.P2FprmsResolution <= 0) RaiseError(err::DivisionByZero);
    PageParams p;
    p.DpiX = p.DpiY = s.P2FprmsResolution;
    // At 300 dpi a pixel is 4.8 twips, so a canvas 2400 pixels wide becomes 11520 twips, or 8
    // inches.
    p.TwipsPerPixelX = p.TwipsPerPixelY = float(1440.0 / s.P2FprmsResolution);
    p.OffsetX = p.OffsetY = 0;
    p.MarginLeft = Scaled(s.PrintScale, s.PhOffsetLeft);
    p.MarginTop = Scaled(s.PrintScale, s.PhOffsetTop);
    // Both canvas lengths go by the horizontal factor.
    p.PaperWidth = ToInt32(double(p.TwipsPerPixelX) * s.P2FprmsWidth);
    p.PaperHeight = ToInt32(double(p.TwipsPerPixelX) * s.P2FprmsHeight);
    p.PrintableWidth = p.PaperWidth;
    p.PrintableHeight = p.PaperHeight;
    Spaces(s, p);
    return p;
}

PageParams PrinterPageParameters(const PageSettings& s, const PrinterPageParams& r)
{
    PageParams p;
    p.DpiX = r.DpiX;
    p.DpiY = r.DpiY;
    p.TwipsPerPixelX = r.TwipsPerPixelX;
    p.TwipsPerPixelY = r.TwipsPerPixelY;
    p.OffsetX = r.OffsetX;
    p.OffsetY = r.OffsetY;
    // The printer's unprintable edge already supplies part of the offset, so it is subtracted
    // before scaling. At scale 1 an offset of 567 with an edge of 240 leaves 327; with an edge of
    // 700 the result is held at 0, not -133.
    p.MarginLeft = std::max<std::int32_t>(0, ToInt32(double(s.PrintScale) * (double(s.PhOffsetLeft) - r.OffsetX)));
    p.MarginTop = std::max<std::int32_t>(0, ToInt32(double(s.PrintScale) * (double(s.PhOffsetTop) - r.OffsetY)));
    p.PaperWidth = r.PhysWidth;
    p.PaperHeight = r.PhysHeight;
    p.PrintableWidth = r.HorzRes;
    p.PrintableHeight = r.VertRes;
    Spaces(s, p);
    return p;
}

void ComputePageParameters(const PageSettings& s, const QString& printer, ModeBytes& mode, PageParams& page)
{
    if (s.PrintToFile) {
        page = CanvasPageParameters(s);
        return;
    }
    auto dc = printing::Backend().CreateContext(printer);
    if (!dc) RaisePrinterUnavailable(printer, kErrPrinterLink);
    if (!SetPrinterSettings(printer, mode, *dc)) RaiseError(kErrPrinterLink);
    PrinterPageParams measured;
    if (GetPrinterPageParameters(*dc, measured, kScaleTwips) != 1) RaiseError(kErrPageParameters);
    page = PrinterPageParameters(s, measured);
}

}  // namespace vt::print
