/*
 * Sends a finished sheet list to a printer as one job, and supplies the counter records and the
 * clearing of the batch folder that go with a run. PrintSheetsOnPrinter opens the device, applies
 * the stored mode and passes each block to RenderBlock, which draws the photos and then the
 * signature. Errors raised on the way end in a single handler that aborts the job. Printing itself
 * neither books nor deletes anything; the caller does that according to the outcome.
 */
#include "print/SheetPrinting.h"

#include "core/Numbers.h"
#include "print/PrinterModeStore.h"
#include "workspace/IntErrors.h"
#include "workspace/VantorelFunctions.h"

#include <QFont>
#include <QPainter>
#include <QTransform>
#include <cmath>
#include <system_error>

namespace vt::print {

QImage SignaturePicture(const ItemPlacement& item, const QString& text, const SignatureFont& font, int dpiX, int dpiY)
{
    // An item 2880 twips wide at 300 dpi becomes 600 pixels. The minimum of 1 keeps a tiny item
    // from giving a null image that cannot be painted on.
    const int w = std::max(1, int(std::lround(item.Width * double(dpiX) / 1440.0)));
    const int h = std::max(1, int(std::lround(item.Height * double(dpiY) / 1440.0)));
    QImage img(w, h, QImage::Format_RGB32);
    // Set before the painter opens, because the font's point size is converted to pixels at this
    // resolution.
    img.setDotsPerMeterX(int(std::lround(dpiX / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpiY / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f(font.Name);
    f.setPointSizeF(std::max(1, font.Size));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
    return img;
}

std::int32_t CanvasFontSize(std::int32_t fittedSize, std::int16_t dpi, double displayTwipsPerPixel)
{
    // A size of 12 at 300 dpi and 15 twips per pixel gives 3600 / 1440 * 15 = 37.5, rounded to 38.
    const std::int32_t s = ToInt32(double(fittedSize * std::int32_t(dpi)) / 1440.0 * displayTwipsPerPixel);
    return NonZeroOr(s, 0);
}

void RenderBlock(const BlockPlan& block, const BlockPictureSource& picture, printing::DeviceContext& dc,
                 const SignatureFont& font)
{
    // Entry 0 holds nothing, and the first photo is read below to learn whether the block is
    // turned; the layout gives all photos of a block the same value.
    if (LastIndex(block.Items) < 1) return;
    // Fetched once per block, however many copies there are.
    QImage image = picture(block);
    if (image.isNull()) RaiseError(err::InvalidCall);
    // A positive quarter turn is clockwise, as in the paper preview.
    if (block.Items[1].Rotated) image = image.transformed(QTransform().rotate(90));
    const printing::DeviceCaps caps = dc.Caps();
    for (int k = 1; k <= LastIndex(block.Items); ++k) {
        const ItemPlacement& it = block.Items[std::size_t(k)];
        const QRectF rect(it.Left, it.Top, it.Width, it.Height);
        if (!it.IsSignature) {
            dc.DrawImage(image, rect);
            continue;
        }
        // Frees the picture before the signature image is built. This relies on no photo following
        // the signature.
        image = QImage();
        SignatureFont f = font;
        f.Size = block.SignatureFontSize;
        dc.DrawImage(SignaturePicture(it, block.SignatureText, f, caps.dpiX, caps.dpiY), rect);
    }
}

// Call it straight after the refused step, while `dc` still holds the reason for that step.
void RaiseJobRefused(const printing::DeviceContext& dc)
{
    RaiseError(kErrPrinting, DescriptionWithReason(kErrPrinting, dc.Refusal()));
}

PrintOutcome PrintSheetsOnPrinter(const PrintRequest& request, ErrorInfo& failure)
{
    // No device is opened and `failure` is left unchanged in this case.
    if (!request.Sheets || LastIndex(*request.Sheets) < 1) return PrintOutcome::NothingToPrint;
    // The job works on its own copy of the layout.
    const SheetList sheets = *request.Sheets;
    // Declared outside the try block so that the handler can still abort the job.
    std::unique_ptr<printing::DeviceContext> dc;
    try {
        dc = printing::Backend().CreateContext(request.Printer);
        if (!dc) RaisePrinterUnavailable(request.Printer, kErrPrinting);
        // The mode has to be applied before the document starts. A missing mode counts as a
        // failure.
        if (!request.Mode || !SetPrinterSettings(request.Printer, *request.Mode, *dc)) RaiseError(kErrPrinting);
        if (!dc->StartDoc(kPrintJobName)) RaiseJobRefused(*dc);
        for (int i = 1; i <= LastIndex(sheets); ++i) {
            if (!dc->StartPage()) RaiseJobRefused(*dc);
            const SheetPlan& sheet = sheets[std::size_t(i)];
            for (int j = 1; j <= LastIndex(sheet.Blocks); ++j)
                RenderBlock(sheet.Blocks[std::size_t(j)], request.Picture, *dc, request.Font);
            if (!dc->EndPage()) RaiseJobRefused(*dc);
        }
        if (!dc->EndDoc()) RaiseJobRefused(*dc);
        // Asked only after EndDoc succeeded, so all three answers mean that the job was accepted.
        switch (dc->JobWaits()) {
        case printing::JobWait::Held: return PrintOutcome::Held;
        case printing::JobWait::Stopped: return PrintOutcome::Stopped;
        case printing::JobWait::None: break;
        }
        return PrintOutcome::Printed;
    } catch (...) {
        // The error is recorded before Abort runs. `dc` is null when the device could not be
        // opened.
        failure = CurrentErrorInfo();
        if (dc) dc->Abort();
        return PrintOutcome::Failed;
    }
}

CounterRecord SingleModeRecord(double printDate, float formatWidthMM, float formatHeightMM, std::int16_t qty,
                               bool colour)
{
    CounterRecord r;
    r.PrintDate = printDate;
    r.WidthMM = ToInt16(formatWidthMM);
    r.HeightMM = ToInt16(formatHeightMM);
    r.PhotoQty = qty;
    r.IsColor = ToVbBool(colour);
    return r;
}

std::vector<CounterRecord> BatchModeRecords(double printDate, const std::vector<BatchBooking>& blocks)
{
    std::vector<CounterRecord> out;
    for (const BatchBooking& b : blocks) {
        CounterRecord r;
        r.PrintDate = printDate;
        // Converts twips back to whole millimetres: 1701 / 1440 * 25.4 = 30.004, stored as 30.
        r.WidthMM = ToInt16(double(b.Width) / 1440.0 * 25.4);
        r.HeightMM = ToInt16(double(b.Height) / 1440.0 * 25.4);
        r.PhotoQty = b.Qty;
        r.IsColor = b.IsColor;
        out.push_back(r);
    }
    return out;
}

bool EmptyBatchFolder(const std::filesystem::path& programFolder)
{
    namespace fs = std::filesystem;
    const fs::path photos = programFolder / "Photos";
    std::error_code ec;
    // Removing a file that does not exist sets no error, so a missing register passes the check
    // below.
    fs::remove(photos / "Pictreg.str", ec);
    // A register that stays keeps its pictures: its blocks must not lose them.
    if (ec) return false;
    bool ok = true;
    if (fs::is_directory(photos, ec)) {
        for (fs::directory_iterator it(photos, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path p = it->path();
            if (p.extension().string().size() == 4 && QString::fromStdString(p.extension().string())
                                                              .compare(".stp", Qt::CaseInsensitive) == 0) {
                // A separate error code, because `ec` controls the loop: one picture that cannot
                // be deleted makes the result false but does not stop the others from being
                // removed.
                std::error_code rm;
                fs::remove(p, rm);
                ok = ok && !rm;
            }
        }
        ok = ok && !ec;
    }
    // Looks for the register once more, so one that is there again by now also gives false.
    return ok && !fs::exists(photos / "Pictreg.str", ec);
}

}  // namespace vt::print
