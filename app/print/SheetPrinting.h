#pragma once
// Putting laid-out sheets on a printer: each block's picture is produced once, turned when
// the layout turned it, and painted into every photo item's rectangle (twips from the
// printable area's corner); a signature is its text drawn on a white area of the item's
// size. One job, one page per sheet. Every step of the job is checked: a refused job is
// aborted and reported with the print system's reason, and nothing of it may be booked; a
// job that a stopped queue took, or that its queue holds, is printed as far as the program
// goes, and said to wait.

#include "core/NumberedError.h"
#include "print/PrintCounter.h"
#include "print/SheetLayout.h"

#include <QImage>
#include <functional>

namespace vt::print {

inline const QString kPrintJobName = QStringLiteral("Vantorel Print");

// The picture of a block before turning: the current photo with every setting applied
// (single mode) or the block's stored picture (batch mode). Raises on failure.
using BlockPictureSource = std::function<QImage(const BlockPlan&)>;

// The signature area of an item: white, `text` centred in the font, at the device's
// resolution.
QImage SignaturePicture(const ItemPlacement& item, const QString& text, const SignatureFont& font, int dpiX, int dpiY);

// The point size of a signature on a page image of `dpi` dots per inch whose text is drawn in
// the imaging layer's 96-dpi points: the size fitted on a display of `displayTwipsPerPixel`,
// scaled to the page (halves to even); 0 becomes 1.
std::int32_t CanvasFontSize(std::int32_t fittedSize, std::int16_t dpi, double displayTwipsPerPixel);

// Draws one block on the open page of `dc`. `font` gives name, bold and italic; the size is
// the block's own. Failures raise and leave the rest of the block undrawn.
void RenderBlock(const BlockPlan& block, const BlockPictureSource& picture, printing::DeviceContext& dc,
                 const SignatureFont& font);

enum class PrintOutcome {
    Printed,        // every sheet went into the job and the job was accepted
    Held,           // accepted, but the queue holds the job until it is released
    Stopped,        // accepted, but the job waits in a stopped queue
    NothingToPrint, // the layout has no sheet: no job was started
    Failed,         // `failure` says why; the job was aborted and the device freed
};

struct PrintRequest {
    QString Printer;
    ModeBytes* Mode = nullptr;           // the stored printer mode
    const SheetList* Sheets = nullptr;
    BlockPictureSource Picture;
    SignatureFont Font;
};

// Error number of a job the printer refuses.
inline constexpr long kErrPrinting = 20616;
// Raises that error with the print system's reason for the refused step of `dc`, if it gave one.
[[noreturn]] void RaiseJobRefused(const printing::DeviceContext& dc);

PrintOutcome PrintSheetsOnPrinter(const PrintRequest& request, ErrorInfo& failure);

// --- Booking in the print counter ---

// One record of the batch register, as far as the booking reads it.
struct BatchBooking {
    std::int32_t Width = 0;   // twips
    std::int32_t Height = 0;
    std::int16_t Qty = 0;
    std::int16_t IsColor = 0;
};

// The record of a single-mode run: the format's size in whole millimetres (halves to even).
CounterRecord SingleModeRecord(double printDate, float formatWidthMM, float formatHeightMM, std::int16_t qty,
                               bool colour);
// One record per register block.
std::vector<CounterRecord> BatchModeRecords(double printDate, const std::vector<BatchBooking>& blocks);

// Empties the batch folder: Photos/Pictreg.str and every Photos/*.stp. Files already gone
// count as deleted; a register that cannot be deleted keeps every picture. True when
// nothing of the batch is left.
bool EmptyBatchFolder(const std::filesystem::path& programFolder);

}  // namespace vt::print
