// The workspace's batch buttons: adding the framed photo to the batch register as a block,
// the batch viewer and what its closing changes, and emptying the batch folder after a print.

#include "workspace/TrimAndRotate.h"

#include "print/BatchRegister.h"
#include "print/BlockPreviews.h"
#include "print/SheetPrinting.h"
#include "print/frmShowAccum.h"

#include "core/Numbers.h"
#include "imaging/Codecs.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Windows.h"

#include <QDateTime>

namespace {

std::filesystem::path ProgramFolder() { return std::filesystem::path(gAppPath.toStdString()); }

}  // namespace

void TrimAndRotate::LinkBatchViewer()
{
    if (ShowAccum) return;
    ShowAccum = new frmShowAccum;
    // The viewer has no owner; it goes with the workspace.
    connect(this, &QObject::destroyed, ShowAccum, [viewer = ShowAccum] { delete viewer.data(); });
    connect(ShowAccum, &frmShowAccum::ShowAccumUnload, this,
            [this](std::int16_t left) { ShowErrors([&] { ShowAccum_ShowAccumUnload(left); }); });
    // A block erased while the viewer is open: the batch layout no longer matches.
    connect(ShowAccum, &frmShowAccum::RegisterChanged, this, [this] {
        if (BatchMode)
            ShowPrintPreview(false);
        else
            Layout.BatchLayoutStale = true;
    });
}

void TrimAndRotate::btnAccum_Click()
{
    // The exit steps, on every way out.
    struct Exit {
        TrimAndRotate* w;
        ~Exit()
        {
            w->WorkspaceBusy = false;
            IgnoreErrors([&] { w->LeadDst->FreeBitmap(); });
            ui::SetMousePointer(ui::Pointer::Default);
        }
    } exit{this};
    try {
        if (LeadSource->Bitmap() == 0) vt::RaiseError(errnum::NoPhotoForBatch);
        if (BlockSentToBatch &&
            ui::MsgBox(QStringLiteral("Вы уже отправили блок в папку пакетной печати.") + QLatin1Char('\r') +
                           QStringLiteral("Хотите повторить?"),
                       ui::MsgButtons::YesNo, ui::MsgIcon::Information) == ui::MsgResult::No)
            return;
        const std::filesystem::path folder = ProgramFolder();
        // Two blocks added within one second get names of their own.
        const QString name =
            vt::print::FreeBlockName(folder, vt::print::ReadBatchRegister(folder), QDateTime::currentDateTime());

        ui::SetMousePointer(ui::Pointer::Hourglass);
        ApplyAllSettings2Image(LeadSource, LeadDst);
        if (FormatIndex < 0 || std::size_t(FormatIndex) >= gPhotoFormats.size())
            vt::RaiseError(vt::err::SubscriptOutOfRange);
        vt::print::BatchPrintRecord r;
        r.FileName = name;
        r.Width = vt::ToInt32(double(gPhotoFormats[std::size_t(FormatIndex)].Width) * 1440.0 / 25.4);
        // The block keeps the proportions of the rendered picture.
        const imaging::Picture& rendered = LeadDst->Picture();
        r.Height = vt::ToInt32(double(r.Width) * rendered.Height() / rendered.Width());
        r.Qty = gPhotoQty;
        r.IsColor = vt::ToVbBool(gColorMode);
        r.PhotoFileTitle = gPhotoFileTitle;
        vt::print::AddBatchBlock(folder, r, [&](const QString& path) {
            imaging::SavePicture(rendered, path, imaging::FileType::BMP, 24);
        });
        // The preview shows the block from the picture in hand, not read back from its file.
        vt::print::RememberBlockPreview(vt::print::BatchImagePath(gAppPath, name), rendered.Image());

        BlockSentToBatch = true;
        BlockPrinted = false;
        btnShowAccum->setEnabled(true);
        Layout.LastAddedBlockName = name;
        WorkspaceBusy = true;
        chkMultiPrint->setChecked(true);
        WorkspaceBusy = false;
        // A batch layout that no longer matches the register is laid out whole.
        ShowPrintPreview(!Layout.BatchLayoutStale);
    } catch (...) {
        ShowCurrentException();
    }
}

void TrimAndRotate::btnShowAccum_Click()
{
    IgnoreErrors([&] {
        LinkBatchViewer();
        ShowAccum->Form_Load();
        if (ShowAccum && ShowAccum->Loaded()) ui::ShowModal(ShowAccum, nullptr);
    });
}

void TrimAndRotate::ShowAccum_ShowAccumUnload(std::int16_t recordsQty)
{
    if (recordsQty >= 1) {
        btnShowAccum->setEnabled(true);
        return;
    }
    btnShowAccum->setEnabled(false);
    Layout.BatchSheets = vt::print::EmptySheetList();
    Layout.BatchSheetCount = 0;
    Layout.BatchCurrentSheet = 0;
    Layout.BatchLayoutStale = false;
    if (BatchMode) {
        Layout.SheetCount = 0;
        ShowPrintPreview(false);
    }
}

void TrimAndRotate::EmptyBatchAfterPrint()
{
    if (!vt::print::EmptyBatchFolder(ProgramFolder())) vt::RaiseError(vt::err::PathFileAccess);
    btnShowAccum->setEnabled(false);
    Layout.BatchSheets = vt::print::EmptySheetList();
    Layout.BatchSheetCount = 0;
    Layout.BatchCurrentSheet = 0;
    ShowPrintPreview(false);
}
