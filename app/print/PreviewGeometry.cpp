/*
 * Calculates what the paper preview shows: rectangles zoomed from twips, the captions, and which
 * sheet and buttons apply. No state is kept, so each result follows from the arguments alone and
 * can be recomputed after every change of zoom or page.
 */
#include "print/PreviewGeometry.h"

#include "core/Numbers.h"

#include <cmath>
#include <optional>

namespace vt::print {

namespace {
double F(float zoomPercent) { return double(zoomPercent) / 100.0; }
}  // namespace

QSizeF PreviewPaperSize(float zoomPercent, const PageParams& page)
{
    return QSizeF(F(zoomPercent) * page.PaperWidth, F(zoomPercent) * page.PaperHeight);
}

QRectF PreviewPrintableRect(float zoomPercent, const PageParams& page)
{
    const double f = F(zoomPercent);
    return QRectF(f * page.OffsetX, f * page.OffsetY, f * page.PrintableWidth, f * page.PrintableHeight);
}

QRectF PreviewItemRect(float zoomPercent, const PageParams& page, const ItemPlacement& item)
{
    const double f = F(zoomPercent);
    // The offset is added before the zoom, so both shrink together: Left 100 with OffsetX 240 at
    // 50 per cent gives 170.
    return QRectF(f * (double(item.Left) + page.OffsetX), f * (double(item.Top) + page.OffsetY), f * item.Width,
                  f * item.Height);
}

QString PageLabel(int pageNo, int sheetCount)
{
    return QStringLiteral("Лист ") + QString::number(pageNo) + QStringLiteral(" из ") + QString::number(sheetCount);
}

QString SizeLabelText(const ItemPlacement& item, float printScale)
{
    // Dividing by the print scale restores the nominal size: 2098 twips at scale 1 and 4196 at
    // scale 2 both give 37 mm. The scale must not be 0.
    const auto mm = [&](std::int32_t twips) { return ToInt16(double(twips) / 1440.0 * 25.4 / double(printScale)); };
    return QString::number(mm(item.Width)) + QStringLiteral("x") + QString::number(mm(item.Height));
}

bool ProportionsDiffer(const ItemPlacement& firstItem, float formatAspect)
{
    if (firstItem.Height == 0) return true;
    // Proportions beyond what a percentage of 16 bits holds differ from every format's.
    const auto percent = [](double v) -> std::optional<long long> {
        // The negated test also catches NaN, for which every ordering comparison is false.
        if (!(std::fabs(v) < 32767.5)) return std::nullopt;
        return RoundHalfEven(v);
    };
    // Whole per cents absorb small differences from rounding to twips: 2098 by 2665 is 78.7,
    // compared as 79.
    const auto photo = percent(double(firstItem.Width) / firstItem.Height * 100.0);
    const auto format = percent(double(formatAspect) * 100.0);
    return !photo || !format || *photo != *format;
}

int SheetToShow(int pageNo, const SheetList& sheets) { return std::min(pageNo, LastIndex(sheets)); }

PageButtons PageButtonsFor(int pageNo, int sheetCount)
{
    // Page numbers count from 1: sheet 1 of 3 enables only next, sheet 3 of 3 only previous.
    return PageButtons{sheetCount > 1 && pageNo != sheetCount, pageNo > 1};
}

}  // namespace vt::print
