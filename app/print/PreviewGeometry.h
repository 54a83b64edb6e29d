#pragma once
// Lengths of the paper preview: the sheet drawn at a zoom percentage, item positions on
// the paper (which count from the paper's corner, hence the printable area's offsets), the
// size labels and the page line.

#include "print/SheetLayout.h"

#include <QRectF>
#include <QString>

namespace vt::print {

// Paper size on screen, twips (the caller places it 120 twips in, minus the scroll values).
QSizeF PreviewPaperSize(float zoomPercent, const PageParams& page);
// The outline of the printable area on the paper.
QRectF PreviewPrintableRect(float zoomPercent, const PageParams& page);
// Where an item's control lies on the paper.
QRectF PreviewItemRect(float zoomPercent, const PageParams& page, const ItemPlacement& item);
// "Лист n из m".
QString PageLabel(int pageNo, int sheetCount);
// The millimetres of a photo on paper without the print scale: "37x47".
QString SizeLabelText(const ItemPlacement& item, float printScale);
// The trimmed photo's proportions differ from the chosen format's (per cent, halves to even).
bool ProportionsDiffer(const ItemPlacement& firstItem, float formatAspect);
// The sheet a request for `pageNo` shows: never beyond the last one.
int SheetToShow(int pageNo, const SheetList& sheets);

struct PageButtons {
    bool next = false;
    bool previous = false;
};
PageButtons PageButtonsFor(int pageNo, int sheetCount);

}  // namespace vt::print
