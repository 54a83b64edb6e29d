// The workspace window's sheet layout and printing: the stored printer at start-up, the page
// geometry, the layout of the active mode, the paper preview, and the print run with its
// booking in the print counter.

#include "workspace/TrimAndRotate.h"

#include "print/BatchRegister.h"
#include "print/BlockPreviews.h"
#include "print/PreviewGeometry.h"
#include "print/PrintCounter.h"
#include "print/PrinterModeStore.h"
#include "print/SheetPrinting.h"
#include "print/frmCounterReset.h"

#include "correction/ImageAdjustment.h"

#include "core/Numbers.h"
#include "core/OleDate.h"
#include "imaging/Codecs.h"
#include "imaging/KitErrors.h"
#include "printing/Printing.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"
#include "workspace/frmMain.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

namespace {

using namespace vt::print;

std::filesystem::path ProgramFolder() { return std::filesystem::path(gAppPath.toStdString()); }

PageSettings CurrentPageSettings()
{
    PageSettings s;
    s.PrintToFile = gPrintToFile;
    s.PrintScale = gPrintScale;
    s.PhOffsetLeft = gPhOffsetLeft;
    s.PhOffsetTop = gPhOffsetTop;
    s.PhSpaceVer = gPhSpaceVer;
    s.PhSpaceHor = gPhSpaceHor;
    s.BlockSpaceVer = gBlockSpaceVer;
    s.P2FprmsWidth = gP2FprmsWidth;
    s.P2FprmsHeight = gP2FprmsHeight;
    s.P2FprmsResolution = gP2FprmsResolution;
    return s;
}

SignatureFont CurrentSignatureFont()
{
    SignatureFont f;
    f.Name = gBlSgFontName;
    f.Size = gBlSgFontSize;
    f.Bold = gBlSgFontBold;
    f.Italic = gBlSgFontItalic;
    return f;
}

TextMeasure& Measure()
{
    static QtTextMeasure measure;
    return measure;
}

QColor FromColourValue(long value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

long Twips(double v) { return long(vt::RoundHalfEven(v)); }

// The size label drawn into a copy of an item's picture: centred, in the signature font at
// 60 points, lowered point by point until it fits the item's width on screen.
QImage WithSizeLabel(const QImage& picture, const QString& text, double widthTwips)
{
    if (picture.isNull() || widthTwips <= 0) return picture;
    SignatureFont font;
    font.Name = gBlSgFontName;
    font.Size = 60;
    while (Measure().Extent(text, font).width() > widthTwips) {
        if (font.Size < 2) {
            font.Size = 1;
            break;
        }
        --font.Size;
    }
    QImage out = picture.convertToFormat(QImage::Format_RGB32);
    QPainter p(&out);
    QFont f(gBlSgFontName);
    // A point is 20 twips; the picture has picture.width() pixels over widthTwips.
    f.setPixelSize(std::max(1, int(std::lround(font.Size * 20.0 * out.width() / widthTwips))));
    p.setFont(f);
    p.setPen(FromColourValue(long(vt::LeadingNumber(gAimingFrameColor.toStdString()))));
    p.drawText(out.rect(), Qt::AlignCenter, text);
    return out;
}

}  // namespace

// ---- Start-up ----

void TrimAndRotate::CheckStoredPrinter()
{
    if (gPrintToFile) {
        ShowPicture(PrintBtn, 7);
        return;
    }
    // A print service that did not answer as the program started, or does not now, says
    // nothing of its printers: the stored printer stays the one to print on, and printing
    // says what is wrong.
    printing::PrintBackend& backend = printing::Backend();
    const bool noPrinter = PrintServiceSilent() || backend.Printers().isEmpty();
    if (PrintServiceSilent()) {
        ShowPicture(PrintBtn, 6);
        if (const QString name = printing::ModePrinterName(PrinterDevMode); !name.isEmpty())
            printing::SetCurrentPrinter(name);
        return;
    }
    if (noPrinter) {
        gPrinterAvailable = false;
        gPrintToFile = true;  // for this run only; not saved
        ShowPicture(PrintBtn, 7);
        return;
    }
    ShowPicture(PrintBtn, 6);
    const QString name = printing::ModePrinterName(PrinterDevMode);
    if (name.isEmpty() || name == printing::CurrentPrinter()) return;
    if (UseStoredModePrinter(PrinterDevMode)) return;
    ui::MsgBox(QStringLiteral("Принтер ") + name +
                   QStringLiteral(", ранее выбранный Вами для печати фотографий, в системе не обнаружен.") +
                   QLatin1Char('\r') + QStringLiteral("Установите драйвер этого принтера, или выберите другой принтер."),
               ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
}

bool TrimAndRotate::GetPageParameters()
{
    try {
        ComputePageParameters(CurrentPageSettings(), printing::CurrentPrinter(), PrinterDevMode, gPageParams);
        return true;
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}

// ---- Layout ----

void TrimAndRotate::ShowPrintPreview(bool append)
{
    // Every way out lowers the flag and the pointer, the early ones included.
    struct Finish {
        TrimAndRotate* w;
        ~Finish()
        {
            w->WorkspaceBusy = false;
            ui::SetMousePointer(ui::Pointer::Default);
        }
    } finish{this};
    if (!gPrinterAvailable && !gPrintToFile) {
        // A page left unmeasured by a print service that did not answer is measured by the
        // print run, which says what is wrong: the print button takes a framed photo (or the
        // batch) there.
        if (PrintServiceSilent()) PrintBtn->setEnabled(BatchMode || !NotFramed);
        return;
    }
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        LayoutInputs in;
        in.PrinterAvailable = gPrinterAvailable;
        in.PrintToFile = gPrintToFile;
        in.BatchMode = BatchMode;
        in.OptimizePrint = gOptimizePrint;
        in.Page = gPageParams;
        in.PrintScale = gPrintScale;
        in.Font = CurrentSignatureFont();
        in.BlSgType = gBlSgType;
        in.BlSgText = gBlSgText;
        in.AppPath = gAppPath;
        in.Measure = &Measure();
        std::size_t sizeless = 0;
        if (BatchMode) {
            const std::vector<BatchPrintRecord> records = ReadBatchRegister(ProgramFolder());
            in.Register = LayoutBlocks(records);
            // A record without a photo size has nothing to lay out.
            sizeless = records.size() - in.Register.size();
        } else {
            in.HasPicture = LeadDispl->Bitmap() != 0;
            in.PictureWidth = LeadDispl->Picture().Width();
            in.PictureHeight = LeadDispl->Picture().Height();
            if (FormatIndex >= 0 && std::size_t(FormatIndex) < gPhotoFormats.size())
                in.FormatWidthMM = gPhotoFormats[std::size_t(FormatIndex)].Width;
            in.PhotoQty = gPhotoQty;
            in.PhotoFileTitle = gPhotoFileTitle;
        }
        Layout.ShowPageNu = CurrentSheet;
        vt::ErrorInfo blockFailure;
        const std::optional<std::int16_t> page = RebuildLayout(Layout, in, append, &blockFailure);
        CurrentSheet = Layout.ShowPageNu;
        if (page) DisplayWithZoom(PreviewZoom, *page, false);
        // The blocks that were left out are said once the others are shown.
        if (sizeless > 0) IntErrorMsg(errnum::BatchPictureRead);
        if (blockFailure.number != 0) {
            SetCurrentError(blockFailure);
            IntErrorMsg(blockFailure.number, QString::fromStdString(blockFailure.description));
        }
    } catch (...) {
        ShowCurrentException();
    }
}

// ---- Paper preview ----

void TrimAndRotate::DisplayWithZoom(float zoomFct, std::int16_t pageNo, bool dontUnloadLead)
{
    if (WorkspaceBusy) return;
    ui::BusyPointer busy;
    const double f = double(zoomFct) / 100.0;
    const double px = ws::PixelTwipsX();
    const double py = ws::PixelTwipsY();
    SheetList work = ActiveSheets();

    if (NotFramed && !BatchMode)
        PrintBtn->setEnabled(false);
    else
        PrintBtn->setEnabled(LastIndex(work) > 0);

    pctPaper->hide();
    const QSizeF paper = PreviewPaperSize(zoomFct, gPageParams);
    ws::Place(pctPaper, 120 - HScroll->value(), 120 - VScroll->value(), Twips(paper.width()), Twips(paper.height()));
    const QRectF printable = PreviewPrintableRect(zoomFct, gPageParams);
    ws::Place(shpPageMargin, Twips(printable.left()), Twips(printable.top()), Twips(printable.width()),
              Twips(printable.height()));
    shpPageMargin->show();

    if (!dontUnloadLead) {
        for (int i = PhLead.UBound(); i >= 1; --i) {
            shpPhBorder.Unload(i);
            PhLead.Unload(i);
        }
    }

    if (pageNo > LastIndex(work)) pageNo = std::int16_t(LastIndex(work));
    int j = 0;
    vt::ErrorInfo blockFailure;
    if (pageNo >= 1) {
        SheetPlan& sheet = work[std::size_t(pageNo)];
        for (int b = 1; b <= LastIndex(sheet.Blocks); ++b) {
            BlockPlan& block = sheet.Blocks[std::size_t(b)];
            if (LastIndex(block.Items) < 1) continue;
            QImage picture;
            if (BatchMode) {
                try {
                    imaging::Picture stored(PreviewBlockPicture(block.ImagePath));
                    // The screen shows the block with the monitor display adjustment.
                    vt::correction::ApplyImageAdjustment(stored, gDisplayAdj, gDisplayAdjForce, false);
                    picture = stored.Image();
                } catch (const vt::NumberedError& e) {
                    if (!IsUnreadableBlockPicture(e.Number())) throw;
                    ui::MsgBox(QStringLiteral("Ошибка открытия файла фотографии из папки пакетной печати."),
                               ui::MsgButtons::OK, ui::MsgIcon::Critical);
                    // The block is not drawn: none of its items keeps a control of an earlier drawing.
                    for (int k = 1; k <= LastIndex(block.Items); ++k) {
                        block.Items[std::size_t(k)].PreviewControl = nullptr;
                        block.Items[std::size_t(k)].ControlIndex = 0;
                    }
                    continue;
                }
            } else {
                const imaging::LeadControl* source = (ShadeOutside && NotFramed) ? LeadDisplTemp : LeadDispl;
                // The display shows no shape before the trim; the paper shows the chosen one.
                imaging::Picture copy = source->Picture();
                if (NotFramed) vt::workspace::MakeShapeFrame(copy, gShapeType);
                picture = copy.Image();
            }
            const ItemPlacement& first = block.Items[1];
            bool proportionsWarning = false;
            try {
                if (!picture.isNull() && first.Rotated) picture = picture.transformed(QTransform().rotate(90));
                // The block's size on screen is bounded as every picture of the imaging layer
                // is (20001 beyond it); the picture itself is made no larger than the paper on
                // screen, whatever the item's size, and stretched over an item that overruns it.
                const qint64 wPx = std::max<qint64>(1, vt::RoundHalfEven(f * first.Width / px));
                const qint64 hPx = std::max<qint64>(1, vt::RoundHalfEven(f * first.Height / py));
                imaging::CheckPictureSize(wPx, hPx);
                const qint64 paperW = std::max<qint64>(1, qint64(std::ceil(paper.width() / px)));
                const qint64 paperH = std::max<qint64>(1, qint64(std::ceil(paper.height() / py)));
                if (!picture.isNull())
                    picture = picture.scaled(int(std::min(wPx, paperW)), int(std::min(hPx, paperH)), Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
                proportionsWarning = !picture.isNull() && NotFramed && !BatchMode && FormatIndex >= 0 &&
                                     std::size_t(FormatIndex) < gPhotoFormats.size() &&
                                     ProportionsDiffer(first, gPhotoFormats[std::size_t(FormatIndex)].Aspect);
                // The size label's millimetres must be a number the label can show.
                if (chkPhSize->isChecked() || proportionsWarning) SizeLabelText(first, gPrintScale);
            } catch (const vt::NumberedError&) {
                // The block is not drawn; the rest of the sheet is, and the failure is said then.
                if (blockFailure.number == 0) blockFailure = vt::CurrentErrorInfo();
                for (int k = 1; k <= LastIndex(block.Items); ++k) {
                    block.Items[std::size_t(k)].PreviewControl = nullptr;
                    block.Items[std::size_t(k)].ControlIndex = 0;
                }
                continue;
            }

            // The photos of a block share one picture, and one labelled picture when their
            // size is labelled (a block's photos share size and label).
            const imaging::Picture plain(picture);
            imaging::Picture labelled;
            QString labelText;
            double labelWidth = -1;
            for (int k = 1; k <= LastIndex(block.Items); ++k) {
                ItemPlacement& item = block.Items[std::size_t(k)];
                ++j;
                // Reused controls are the ones of the same items; one missing is loaded.
                if (!dontUnloadLead || !PhLead.Exists(j)) {
                    imaging::LeadControl* loaded = PhLead.Load(j, new imaging::LeadControl(pctPaper));
                    shpPhBorder.Load(j, new ws::ShapeControl(loaded, {}));
                    ConnectPreviewItem(loaded);
                }
                imaging::LeadControl* control = PhLead.At(j);
                control->SetPaintSizeMode(imaging::PaintSize::Stretch);
                item.PreviewControl = control;
                item.ControlIndex = std::int16_t(j);
                const QRectF r = PreviewItemRect(zoomFct, gPageParams, item);
                ws::Place(control, Twips(r.left()), Twips(r.top()), Twips(r.width()), Twips(r.height()));
                if (!item.IsSignature) {
                    if (chkPhSize->isChecked() || proportionsWarning) {
                        const QString text = SizeLabelText(item, gPrintScale);
                        if (text != labelText || r.width() != labelWidth) {
                            labelled = imaging::Picture(WithSizeLabel(picture, text, r.width()));
                            labelText = text;
                            labelWidth = r.width();
                        }
                        control->SetBitmap(labelled);
                    } else {
                        control->SetBitmap(plain);
                    }
                } else {
                    SignatureFont font = CurrentSignatureFont();
                    font.Size = block.SignatureFontSize;
                    control->SetBitmap(imaging::Picture(SignaturePicture(
                        item, block.SignatureText, font, int(std::lround(1440.0 / px)), int(std::lround(1440.0 / py)))));
                    control->raise();
                }
                control->show();
                ws::ShapeControl* border = shpPhBorder.At(j);
                ws::Place(border, 0, 0, Twips(r.width()), Twips(r.height()));
                border->setVisible(chkPhBorder->isChecked());
            }
        }
    }
    // Controls reused from a drawing with more items than this one are not kept.
    if (dontUnloadLead) {
        for (int i = PhLead.UBound(); i > j; --i) {
            shpPhBorder.Unload(i);
            PhLead.Unload(i);
        }
    }
    ActiveSheets() = std::move(work);
    pctPaper->show();

    PlacePreviewScrollBars(paper);

    const PageButtons buttons = PageButtonsFor(pageNo, Layout.SheetCount);
    btnNext->setEnabled(buttons.next);
    btnPrevious->setEnabled(buttons.previous);
    lblPageNo->setText(PageLabel(pageNo, Layout.SheetCount));

    if (blockFailure.number != 0) {
        ui::SetMousePointer(ui::Pointer::Default);
        SetCurrentError(blockFailure);
        IntErrorMsg(blockFailure.number, QString::fromStdString(blockFailure.description));
    }
}

// The scroll bars over the preview area, for a paper of `paper` twips on screen.
void TrimAndRotate::PlacePreviewScrollBars(const QSizeF& paper)
{
    const long W = ws::Width(frPrvBack);
    const long H = ws::Height(frPrvBack);
    const long hMax = Twips(paper.width() + 240 + ws::Width(VScroll) - W);
    HScroll->setMaximum(int(std::max(0L, hMax)));
    if (hMax < ws::Width(VScroll)) {
        HScroll->hide();
        ws::SetHeight(VScroll, H);
    } else {
        ws::Place(HScroll, 0, H - ws::Height(HScroll), W - ws::Width(VScroll), ws::Height(HScroll));
        HScroll->show();
        ws::SetHeight(VScroll, H - ws::Height(HScroll));
    }
    const long vMax = Twips(paper.height() + 240 + ws::Height(HScroll) - H);
    VScroll->setMaximum(int(std::max(0L, vMax)));
    if (vMax < ws::Height(HScroll)) {
        VScroll->hide();
        ws::SetWidth(HScroll, W);
    } else {
        ws::Place(VScroll, W - ws::Width(VScroll), 0, ws::Width(VScroll), ws::Height(VScroll));
        VScroll->show();
        ws::SetWidth(HScroll, W - ws::Width(VScroll));
    }
}

// ---- Printing ----

void TrimAndRotate::mnuFilePrint_Click()
{
    if (NotFramed &&
        ui::MsgBox(QStringLiteral("Фотография не откадрирована!") + QLatin1Char('\r') + QStringLiteral("Продолжить?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question) == ui::MsgResult::No)
        return;
    if (gFrmMain)
        gFrmMain->SubFilePrint();
    else
        PrintBtn_Click();
}

void TrimAndRotate::PrintBtn_Click()
{
    if (gPrintToFile)
        SaveSheetsToFiles();
    else
        PrintSheets();
}

void TrimAndRotate::PrintSheets()
{
    if (BlockPrinted &&
        ui::MsgBox(QStringLiteral("Вы уже отправили блок в печать.") + QLatin1Char('\r') + QStringLiteral("Повторить?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Information) == ui::MsgResult::No)
        return;
    ui::BusyPointer busy;
    // A page that could not be measured (the print service did not answer as the workspace
    // came up) is measured now: the run ends with what is wrong, or lays the sheets out for
    // the page and prints them.
    if (!gPrinterAvailable) {
        gPrinterAvailable = GetPageParameters();
        if (!gPrinterAvailable) return;
        ShowPrintPreview(false);
        ui::SetMousePointer(ui::Pointer::Hourglass);
    }

    PrintRequest request;
    request.Printer = printing::CurrentPrinter();
    request.Mode = &PrinterDevMode;
    request.Sheets = &ActiveSheets();
    request.Font = CurrentSignatureFont();
    const bool batch = BatchMode;
    request.Picture = [this, batch](const BlockPlan& block) -> QImage {
        if (batch) return LoadBlockPicture(block.ImagePath).Image();
        // The current photo is rendered anew for every block, at full resolution.
        ApplyAllSettings2Image(LeadSource, LeadDst);
        QImage picture = LeadDst->Picture().Image();
        LeadDst->FreeBitmap();
        return picture;
    };

    vt::ErrorInfo failure;
    switch (PrintSheetsOnPrinter(request, failure)) {
    case PrintOutcome::NothingToPrint:
        ui::MsgBox(QStringLiteral("Нет листов для печати: фотографии не размещены на бумаге."), ui::MsgButtons::OK,
                   ui::MsgIcon::Information);
        return;
    case PrintOutcome::Failed:
        SetCurrentError(failure);
        IntErrorMsg(failure.number, QString::fromStdString(failure.description));
        return;
    case PrintOutcome::Stopped:
        // The queue keeps the job and prints it once it is started again: booked as printed.
        ui::MsgBox(QStringLiteral("Принтер ") + request.Printer + QStringLiteral(" остановлен: задание ждёт в очереди"),
                   ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
        break;
    case PrintOutcome::Held:
        // The queue took the job and holds it until it is released: booked as printed.
        ui::MsgBox(QStringLiteral("Принтер ") + request.Printer + QStringLiteral(" задержал задание: задание ждёт в очереди"),
                   ui::MsgButtons::OK, ui::MsgIcon::Exclamation);
        break;
    case PrintOutcome::Printed:
        break;
    }
    ShowErrors([&] { BookPrint(); });
}

void TrimAndRotate::BookPrint()
{
    const std::filesystem::path folder = ProgramFolder();
    const double now = vt::OleDateNow();
    if (!BatchMode) {
        CounterRecord r;
        if (FormatIndex >= 0 && std::size_t(FormatIndex) < gPhotoFormats.size()) {
            const PhotoFormatRecord& format = gPhotoFormats[std::size_t(FormatIndex)];
            r = SingleModeRecord(now, format.Width, format.Height, gPhotoQty, gColorMode);
        } else {
            r = SingleModeRecord(now, 0, 0, gPhotoQty, gColorMode);
        }
        AppendCounterRecord(r, folder);
        BlockPrinted = true;
        return;
    }

    const std::vector<BatchPrintRecord> records = ReadBatchRegister(folder);
    if (records.empty()) {
        ui::MsgBox(QStringLiteral("Ошибка записи количества отпечатанных фотографий в реестр."), ui::MsgButtons::OK,
                   ui::MsgIcon::Information);
        BlockPrinted = true;
        return;
    }
    for (const CounterRecord& r : BatchModeRecords(now, Bookings(records))) AppendCounterRecord(r, folder);
    if (ui::MsgBox(QStringLiteral("Если печать прошла успешно, то нажмите ОК для удаления фотографий из папки "
                                  "пакетной печати."),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question) == ui::MsgResult::Yes) {
        EmptyBatchAfterPrint();
        BlockPrinted = true;
        return;
    }
    BlockPrinted = true;
}

// ---- Counter reset ----

void TrimAndRotate::ShowCounterReset()
{
    static QPointer<frmCounterReset> window;
    if (!window) window = new frmCounterReset;
    window->Form_Load();
    ui::ShowModal(window, gFrmMain ? static_cast<QWidget*>(gFrmMain) : this->window());
}
