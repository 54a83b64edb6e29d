#pragma once
// The page geometry every placing, drawing and printing step reads: the current printer's
// page with the stored mode, or the print-to-file canvas. Lengths are twips; photo
// coordinates count from the top-left corner of the printable area.

#include "print/PrinterModeStore.h"

#include <cstdint>

namespace vt::print {

struct PageParams {
    std::int32_t OffsetX = 0;
    std::int32_t OffsetY = 0;
    std::int32_t MarginLeft = 0;
    std::int32_t MarginTop = 0;
    std::int32_t SpaceHor = 0;
    std::int32_t SpaceVer = 0;
    std::int32_t BlockSpace = 0;
    std::int32_t PaperWidth = 0;
    std::int32_t PaperHeight = 0;
    std::int32_t PrintableWidth = 0;
    std::int32_t PrintableHeight = 0;
    std::int16_t DpiX = 0;
    std::int16_t DpiY = 0;
    float TwipsPerPixelX = 0;
    float TwipsPerPixelY = 0;

    bool operator==(const PageParams&) const = default;
};

// The settings the page geometry depends on.
struct PageSettings {
    bool PrintToFile = false;
    float PrintScale = 1.0f;            // 0.5 .. 2.0
    std::int32_t PhOffsetLeft = 0;      // twips
    std::int32_t PhOffsetTop = 0;
    std::int32_t PhSpaceVer = 0;
    std::int32_t PhSpaceHor = 0;
    std::int32_t BlockSpaceVer = 0;
    std::int32_t P2FprmsWidth = 0;      // pixels
    std::int32_t P2FprmsHeight = 0;
    std::int16_t P2FprmsResolution = 300;
};

// The page of the print-to-file canvas.
PageParams CanvasPageParameters(const PageSettings& s);
// The page of a printer measured in twips.
PageParams PrinterPageParameters(const PageSettings& s, const PrinterPageParams& printer);

// The page of the current target into `page`. The printer target applies `mode` to a
// device context of `printer` first. Raises error 20616 when the mode cannot be applied and
// 20606 when the page cannot be measured; `page` is then unchanged. (The workspace's
// GetPageParameters shows the error through the catalogue and returns False.)
void ComputePageParameters(const PageSettings& s, const QString& printer, ModeBytes& mode, PageParams& page);

inline constexpr long kErrPrinterLink = 20616;
inline constexpr long kErrPageParameters = 20606;

}  // namespace vt::print
