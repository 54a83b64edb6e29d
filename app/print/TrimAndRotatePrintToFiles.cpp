// Printing to image files: every laid-out sheet of the active mode becomes one page image of
// the print-to-file canvas, which the operator saves through the save dialog, one file per
// sheet; a batch run then offers to empty the batch folder. Nothing is booked.

#include "workspace/TrimAndRotate.h"

#include "print/BatchRegister.h"
#include "print/SheetPrinting.h"

#include "core/Numbers.h"
#include "imaging/Combine.h"
#include "imaging/Transform.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

#include <optional>
#include <tuple>

using vt::print::BlockPlan;
using vt::print::ItemPlacement;
using vt::print::LastIndex;

namespace {

constexpr imaging::Colour kWhite = 0xFFFFFF;

// An item's rectangle in pixels of the canvas.
struct PixelRect {
    double left, top, width, height;
};
PixelRect PixelsOf(const ItemPlacement& item)
{
    const double px = gPageParams.TwipsPerPixelX;
    const double py = gPageParams.TwipsPerPixelY;
    return {item.Left / px, item.Top / py, item.Width / px, item.Height / py};
}

// The pictures of one run. In single mode every block is the current photo at the same size,
// so the photo goes through the output pipeline once per run and is turned and resampled once
// per size.
struct RunPictures {
    std::optional<imaging::Picture> rendered;
    std::tuple<bool, long long, long long> key{};
    std::optional<imaging::Picture> fitted;
};

}  // namespace

void TrimAndRotate::SaveSheetsToFiles()
{
    const vt::print::SheetList sheets = ActiveSheets();
    const int n = LastIndex(sheets);
    const bool batch = BatchMode;
    std::vector<QPointer<imaging::LeadControl>> pageLeads;  // entry i - 1: the page of sheet i
    RunPictures pictures;

    // One block on the page: the picture once, turned as the first item, resampled to the
    // first item's pixel size and copied into every photo item; the signature as text on a
    // white area of its item.
    auto renderBlock = [&](const BlockPlan& block, imaging::LeadControl* page, imaging::LeadControl* work) {
        if (LastIndex(block.Items) < 1) return;
        const ItemPlacement& first = block.Items[1];
        const PixelRect size = PixelsOf(first);
        work->FreeBitmap();
        const auto key = std::make_tuple(first.Rotated, vt::RoundHalfEven(size.width), vt::RoundHalfEven(size.height));
        if (!batch && pictures.fitted && pictures.key == key) {
            work->SetBitmap(*pictures.fitted);
        } else {
            if (batch) {
                work->SetBitmap(vt::print::LoadBlockPicture(block.ImagePath));
            } else if (pictures.rendered) {
                work->SetBitmap(*pictures.rendered);
            } else {
                ApplyAllSettings2Image(LeadSource, work);
                pictures.rendered = work->Picture();
            }
            if (first.Rotated) work->RotateBitmap(9000, imaging::kRotateResize, kWhite);
            work->ResizeBitmap(size.width, size.height, imaging::kResizeResample);
            if (!batch) {
                pictures.key = key;
                pictures.fitted = work->Picture();
            }
        }
        for (int k = 1; k <= LastIndex(block.Items); ++k) {
            const ItemPlacement& item = block.Items[std::size_t(k)];
            const PixelRect r = PixelsOf(item);
            if (!item.IsSignature) {
                page->CombineBitmaps(r.left, r.top, r.width, r.height, *work, 0, 0, imaging::kCombineCopy);
                continue;
            }
            work->FreeBitmap();
            work->CreateBitmap(r.width, r.height, 24);
            work->FillBitmap(kWhite);
            work->SetTextRect(0, 0, r.width, r.height);
            work->SetTextColor(0);
            work->SetTextAlignment(Qt::AlignCenter);
            work->SetFontSize(vt::print::CanvasFontSize(block.SignatureFontSize, gP2FprmsResolution, ui::TwipsPerPixelX()));
            work->SetFontName(gBlSgFontName);
            work->SetFontBold(gBlSgFontBold);
            work->SetFontItalic(gBlSgFontItalic);
            work->DrawTextOnBitmap(block.SignatureText, 0);
            page->CombineBitmaps(r.left, r.top, r.width, r.height, *work, 0, 0, imaging::kCombineCopy);
            work->FreeBitmap();
        }
    };

    ShowErrors([&] {
        if (n > 1)
            ui::MsgBox(QStringLiteral("Все фотографии размещены на ") + QString::number(n) + QStringLiteral(" листах.") +
                           QLatin1Char('\r') + QStringLiteral("Каждый лист должен быть сохранен как отдельный файл."),
                       ui::MsgButtons::OK, ui::MsgIcon::Information);
        ui::SetMousePointer(ui::Pointer::Hourglass);
        imaging::LeadControl* work = PhLead.At(0);
        work->SetViewMode(0);
        for (int i = 1; i <= n; ++i) {
            imaging::LeadControl* page = imaging::CreateLeadControl(this, QStringLiteral("PageLead") + QString::number(i));
            pageLeads.emplace_back(page);
            page->SetUnit(imaging::kUnitPixels);
            page->hide();
            // Exactly the canvas the print-to-file parameters give.
            page->CreateBitmap(gP2FprmsWidth, gP2FprmsHeight, 24);
            page->FillBitmap(kWhite);
            page->SetResolution(gP2FprmsResolution, gP2FprmsResolution);
            work->SetUnit(imaging::kUnitPixels);
            const vt::print::SheetPlan& sheet = sheets[std::size_t(i)];
            for (int j = 1; j <= LastIndex(sheet.Blocks); ++j) renderBlock(sheet.Blocks[std::size_t(j)], page, work);
            SaveImageAs(page, QStringLiteral("Сохранение листа ") + QString::number(i) + QStringLiteral(" из ") +
                                  QString::number(n));
            // A saved page is not needed any more.
            delete page;
        }
        if (batch &&
            ui::MsgBox(QStringLiteral("Если печать прошла успешно, то нажмите ОК для удаления фотографий из папки "
                                      "пакетной печати."),
                       ui::MsgButtons::YesNo, ui::MsgIcon::Question) == ui::MsgResult::Yes)
            EmptyBatchAfterPrint();
    });

    // The finish, whatever happened.
    IgnoreErrors([&] {
        imaging::LeadControl* work = PhLead.At(0);
        work->FreeBitmap();
        work->SetUnit(imaging::kUnitTwips);
    });
    for (const QPointer<imaging::LeadControl>& page : pageLeads) delete page.data();
    ui::SetMousePointer(ui::Pointer::Default);
}
