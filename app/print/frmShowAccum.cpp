/*
 * Pages through the blocks of the batch register, showing one record and its picture at a time,
 * and deletes one block or all of them. Form_Load has to run first: it marks the window loaded and
 * fills AccumBlocks, and paging then works on that copy. CurBlockNo is the shared cursor: a
 * handler moves it, then ShowBlockNo leads to txtBlockNo_Change, which refreshes the labels,
 * picture and paging buttons. A single deletion changes the disk first and the copy afterwards.
 * Unload and done can both end the window, and loaded_ lets only the first of them report the
 * blocks left.
 */
#include "print/frmShowAccum.h"

#include "print/BlockPreviews.h"
#include "print/SheetPrinting.h"

#include "core/Numbers.h"
#include "imaging/Fitting.h"
#include "imaging/LeadControl.h"
#include "ui/Events.h"
#include "ui/Prompter.h"
#include "ui/Units.h"
#include "ui/Windows.h"
#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/WorkspaceControls.h"
#include "print/FormControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using vt::print::Named;
using vt::print::PlacedLabel;

namespace {

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& tip, long left)
{
    auto* b = Named(new QPushButton(text, parent), name);
    b->setToolTip(tip);
    // QDialog lets Enter press an auto-default button; with this off, Enter does not press any of
    // these, the deleting ones included.
    b->setAutoDefault(false);
    ws::Place(b, left, 6240, 1380, 420);
    return b;
}

std::filesystem::path ProgramFolder() { return std::filesystem::path(gAppPath.toStdString()); }

// Millimetres of a length in twips, by the program's factor.
long long Millimetres(std::int32_t twips) { return vt::RoundHalfEven(twips * 0.0176); }

}  // namespace

frmShowAccum::frmShowAccum(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmShowAccum"));
    setWindowTitle(QStringLiteral("Просмотр папки пакетной печати"));

    lblBlockQTY = PlacedLabel(this, "lblBlockQTY", QStringLiteral("Общее количество блоков фотографий в папке:"), 120, 180,
                        5400);
    lblBlockTotalQTY = PlacedLabel(this, "lblBlockTotalQTY", QStringLiteral("0"), 5640, 180, 900);

    frCurRec = Named(new QGroupBox(this), "frCurRec");
    ws::Place(frCurRec, 120, 600, 7500, 5460);
    lblBlockNo = PlacedLabel(frCurRec, "lblBlockNo", QStringLiteral("Блок фотографий №"), 180, 300, 2100);
    txtBlockNo = PlacedLabel(frCurRec, "txtBlockNo", QStringLiteral("0"), 2340, 300, 700);
    lblPhSize = PlacedLabel(frCurRec, "lblPhSize", QStringLiteral("Размер фотографий:"), 180, 720, 2100);
    txtPhSize = PlacedLabel(frCurRec, "txtPhSize", QStringLiteral("0x0"), 2340, 720, 1200);
    lblPhQTY = PlacedLabel(frCurRec, "lblPhQTY", QStringLiteral("Фотографий в блоке:"), 180, 1140, 2100);
    txtPhQTY = PlacedLabel(frCurRec, "txtPhQTY", QStringLiteral("0"), 2340, 1140, 700);
    shpPictFrame = new ws::ShapeControl(frCurRec, QStringLiteral("shpPictFrame"));
    ws::Place(shpPictFrame, 3660, 300, 3660, 4980);
    // LEAD1 starts on the same rectangle as shpPictFrame. Later fits change only LEAD1, so the
    // frame keeps the full area for the next picture.
    LEAD1 = Named(new imaging::LeadControl(frCurRec), "LEAD1");
    LEAD1->SetPaintSizeMode(imaging::PaintSize::Stretch);
    ws::Place(LEAD1, 3660, 300, 3660, 4980);

    btnPrevious = Button(this, "btnPrevious", QStringLiteral("Назад"), QStringLiteral("Переход на предыдущий блок"), 120);
    btnNext = Button(this, "btnNext", QStringLiteral("Вперед"), QStringLiteral("Переход на следующий блок "), 1620);
    btnErase = Button(this, "btnErase", QStringLiteral("Удалить"),
                      QStringLiteral("Удалить текущий блок фотографий из папки"), 3120);
    btnEraseAll = Button(this, "btnEraseAll", QStringLiteral("Удалить все"),
                         QStringLiteral("Удалить все блоки фотографий из папки"), 4620);
    btnClose = Button(this, "btnClose", QStringLiteral("Выход"), QString(), 6240);

    // The width repeats the left margin on the right: the group box ends at 120 + 7500 = 7620 and
    // the last button at 6240 + 1380 = 7620, plus 120 gives 7740.
    ui::FixSize(this, QSize(ui::PixelsX(7740), ui::PixelsY(6900)));

    auto on = [this](QPushButton* b, void (frmShowAccum::*handler)()) {
        // clicked carries a checked flag that the handlers do not take, so the lambda drops it.
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(btnPrevious, &frmShowAccum::btnPrevious_Click);
    on(btnNext, &frmShowAccum::btnNext_Click);
    on(btnErase, &frmShowAccum::btnErase_Click);
    on(btnEraseAll, &frmShowAccum::btnEraseAll_Click);
    on(btnClose, &frmShowAccum::btnClose_Click);
}

void frmShowAccum::Form_Load()
{
    // Set before the register is read, because an empty register calls Unload, which does nothing
    // while this flag is false.
    loaded_ = true;
    // The frame is never seen; it stays as the geometry that pictures are fitted into.
    shpPictFrame->hide();
    btnNext->setEnabled(false);
    btnPrevious->setEnabled(false);
    LoadBatchBlocks();
}

void frmShowAccum::LoadBatchBlocks()
{
    ShowErrors([&] {
        // The old state goes first, so a read that throws leaves zero blocks, and the range checks
        // in the other handlers then refuse to index AccumBlocks.
        BlocksQty = 0;
        AccumBlocks.clear();
        AccumFolder = gAppPath + QStringLiteral("/Photos");
        AccumRegister = AccumFolder + QStringLiteral("/Pictreg.str");
        LEAD1->FreeBitmap();
        // A register without one whole record has nothing to show either.
        std::vector<vt::print::BatchPrintRecord> records;
        if (vt::print::BatchRegisterHasData(ProgramFolder())) records = vt::print::ReadBatchRegister(ProgramFolder());
        if (records.empty()) {
            ui::MsgBox(QStringLiteral("Папка мультипечати пустая. Показывать нечего."), ui::MsgButtons::OK,
                       ui::MsgIcon::Information);
            Unload();
            return;
        }
        AccumBlocks = std::move(records);
        BlocksQty = vt::ToInt16(double(AccumBlocks.size()));
        lblBlockTotalQTY->setText(QString::number(BlocksQty));
        // Starting one before the first block lets the ordinary paging step move to block 1 and
        // show it.
        CurBlockNo = 0;
        btnNext_Click();
    });
}

// A QLabel has no signal for changed text, so the change handler is called by hand; setting the
// label alone would leave the old block's data on show.
void frmShowAccum::ShowBlockNo(std::int16_t n)
{
    txtBlockNo->setText(QString::number(n));
    txtBlockNo_Change();
}

void frmShowAccum::btnNext_Click()
{
    ShowErrors([&] {
        ui::BusyPointer busy;
        CurBlockNo = std::int16_t(CurBlockNo + 1);
        if (CurBlockNo <= BlocksQty)
            ShowBlockNo(CurBlockNo);
        else
            btnNext->setEnabled(false);
    });
}

void frmShowAccum::btnPrevious_Click()
{
    ShowErrors([&] {
        ui::BusyPointer busy;
        CurBlockNo = std::int16_t(CurBlockNo - 1);
        if (CurBlockNo >= 1)
            ShowBlockNo(CurBlockNo);
        else
            btnPrevious->setEnabled(false);
    });
}

void frmShowAccum::txtBlockNo_Change()
{
    // Both buttons are set before the range check, so they are right even with no block to show.
    // For block 1 of 3, Next is on and Previous is off.
    btnNext->setEnabled(CurBlockNo < BlocksQty);
    btnPrevious->setEnabled(CurBlockNo > 1);
    if (CurBlockNo < 1 || CurBlockNo > BlocksQty) return;
    const vt::print::BatchPrintRecord& block = AccumBlocks[std::size_t(CurBlockNo - 1)];
    txtPhQTY->setText(QString::number(block.Qty));
    // For example, 5670 by 8505 twips give 99.792 and 149.688, shown as "100x150".
    txtPhSize->setText(QString::number(Millimetres(block.Width)) + QLatin1Char('x') +
                       QString::number(Millimetres(block.Height)));
    // A register name that is no block name has no picture: the missing-file message.
    CurBlockImage = vt::print::BatchImagePath(gAppPath, block.FileName);
    // A picture that fails to load is handled here, so the block's labels stay filled and the user
    // can still page on or delete the block.
    try {
        // The picture is shown small: the preview's copy of it serves.
        LEAD1->SetBitmap(imaging::Picture(vt::print::PreviewBlockPicture(CurBlockImage)));
        // Stretch mode fills the control's own rectangle, so that rectangle is fitted anew for
        // each picture, once the picture is in the control.
        imaging::FitLeadInFrame(*LEAD1, imaging::AreaOf(*shpPictFrame));
        LEAD1->Repaint();
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        // The control is emptied before the message appears; otherwise the previous block's
        // picture would stand beside this block's number.
        LEAD1->FreeBitmap();
        LEAD1->Repaint();
        IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
}

void frmShowAccum::btnErase_Click()
{
    if (CurBlockNo < 1 || CurBlockNo > BlocksQty) return;
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить блок фотографии № ") + QString::number(CurBlockNo) +
                       QLatin1Char('\r') + QStringLiteral("из папки мультипечати?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question, QStringLiteral("Vantorel"), 2) != ui::MsgResult::Yes)
        return;
    ShowErrors([&] {
        ui::BusyPointer busy;
        // The register is rewritten before the picture goes: a failure leaves both as they were.
        vt::print::EraseBatchBlock(ProgramFolder(), std::size_t(CurBlockNo - 1));
        // The copy must lose the same element as the register, since the next deletion passes its
        // position in this copy as the position in the register.
        AccumBlocks.erase(AccumBlocks.begin() + (CurBlockNo - 1));
        BlocksQty = std::int16_t(BlocksQty - 1);
        if (BlocksQty == 0) {
            // With the last block gone, only ShowAccumUnload is sent, with 0; RegisterChanged is
            // left for the case where blocks remain.
            Unload();
            return;
        }
        lblBlockTotalQTY->setText(QString::number(BlocksQty));
        // The block before the deleted one is shown next: deleting 3 of 5 shows block 2 of 4.
        // Deleting block 1 keeps the number 1, which now means the former block 2.
        if (CurBlockNo != 1) CurBlockNo = std::int16_t(CurBlockNo - 1);
        ShowBlockNo(CurBlockNo);
        emit RegisterChanged();
    });
}

void frmShowAccum::btnEraseAll_Click()
{
    if (ui::MsgBox(QStringLiteral("Вы действительно хотите удалить все") + QLatin1Char('\r') +
                       QStringLiteral("фотографии из папки мультипечати?"),
                   ui::MsgButtons::YesNo, ui::MsgIcon::Question, QStringLiteral("Vantorel"), 2) != ui::MsgResult::Yes)
        return;
    if (vt::print::EmptyBatchFolder(ProgramFolder())) {
        BlocksQty = 0;
    } else {
        // Said, and the blocks that are left are reported.
        IntErrorMsg(vt::err::PathFileAccess, QString::fromStdString(vt::RuntimeErrorText(vt::err::PathFileAccess)));
        // The folder may be partly emptied, so the count comes from the register itself. If that
        // read fails too, BlocksQty keeps its earlier value.
        IgnoreErrors([&] { BlocksQty = vt::ToInt16(double(vt::print::ReadBatchRegister(ProgramFolder()).size())); });
    }
    Unload();
}

void frmShowAccum::btnClose_Click() { Unload(); }

void frmShowAccum::Unload()
{
    if (!loaded_) return;
    // Cleared before the signal, so a slot that closes the window again cannot cause a second
    // report.
    loaded_ = false;
    emit ShowAccumUnload(BlocksQty);
    // The base class is called directly because the report has already been sent. A window that
    // was never shown, as when Form_Load finds no records, has nothing to close.
    if (isVisible()) QDialog::done(QDialog::Rejected);
}

void frmShowAccum::done(int result)
{
    // Closed by its title bar or Escape: unloaded all the same.
    if (loaded_) {
        loaded_ = false;
        emit ShowAccumUnload(BlocksQty);
    }
    QDialog::done(result);
}
