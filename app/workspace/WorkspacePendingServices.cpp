// Interim call sites for services the workspace window uses from the imaging layer, printing,
// correction, photo sources and the guide. Each does the least its callers rely on.

#include "workspace/WorkspacePendingServices.h"
#include "workspace/frmAbout.h"
#include "workspace/frmMain.h"

#include "workspace/PendingServices.h"
#include "workspace/TrimAndRotate.h"

#include "correction/AdjustmentProfiles.h"

#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// ---- Sheet layout and printing ----

void TrimAndRotate::PhSizeCmb_Click() {
    FormatIndex = std::int16_t(PhSizeCmb->currentIndex());
    // While the window sets the list itself nothing is re-framed or laid out.
    if (WorkspaceBusy) return;
    // A trimmed photo goes back to the untrimmed one under the new format's frame; undoing
    // the trim lays the sheets out again itself.
    if (!SelRectExist && LeadDispl->Bitmap() != 0) {
        mnuUndoFraming_Click();
        return;
    }
    // The frame of the new format over the untrimmed photo.
    if (SelRectExist && LeadTemp->Bitmap() != 0) {
        PlaceAimingFrame();
        ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, 0);
    }
    ShowPrintPreview(false);
}

namespace {

// The quantity a text stands for: its leading number, rounded; 0 when there is none.
double QuantityOf(const QString& text) { return std::nearbyint(vt::LeadingNumber(text.toStdString())); }

}  // namespace

void TrimAndRotate::PhQtyText_Change() {
    const double n = QuantityOf(PhQtyText->text());
    if (WorkspaceBusy) return;
    if (n == PhQtySlider->value()) {
        // A change of quantity always brings the preview back to single mode.
        WorkspaceBusy = true;
        chkMultiPrint->setChecked(false);
        WorkspaceBusy = false;
        ShowPrintPreview(false);
        return;
    }
    if (n >= 1 && n <= 50) return;  // the scroll bar takes it when the box loses the focus
    IntErrorMsg(errnum::QuantityRange);
    PhQtyText->setText(QString::number(PhQtySlider->value()));
}

void TrimAndRotate::PhQtyText_LostFocus() {
    const double n = std::floor(vt::LeadingNumber(PhQtyText->text().toStdString()));
    PhQtySlider->setValue(int(std::clamp(n, 1.0, 50.0)));
}

void TrimAndRotate::PhQtySlider_Change() {
    gPhotoQty = std::int16_t(PhQtySlider->value());
    if (QuantityOf(PhQtyText->text()) != PhQtySlider->value())
        PhQtyText->setText(QString::number(PhQtySlider->value()));
    else
        PhQtyText_Change();
}

void TrimAndRotate::cmbZoomPrv_Click() {
    const QString text = cmbZoomPrv->currentText();
    PreviewZoom = vt::ToInt16(vt::LeadingNumber(text.toStdString()));
    gPrvZoom = text;
}

void TrimAndRotate::chkMultiPrint_Click() {
    BatchMode = chkMultiPrint->isChecked();
    lblPrvHead->setText(BatchMode ? QStringLiteral("Пакетная печать") : QStringLiteral("Одиночная печать"));
    lblPrvHead->setStyleSheet(BatchMode ? QStringLiteral("color: white; background-color: #c00000; font-weight: bold;")
                                        : QStringLiteral("color: white; background-color: #008000; font-weight: bold;"));
    if (!WorkspaceBusy) ShowPrintPreview(false);
}

void TrimAndRotate::chkAllowPhRotate_Click() {
    if (SuppressRotateOption) return;
    gOptimizePrint = !chkAllowPhRotate->isChecked();
    if (!WorkspaceBusy) ShowPrintPreview(false);
}

void TrimAndRotate::LinkBatchViewer() {}
void TrimAndRotate::mnuFilePrinterSetup_Click() {}
void TrimAndRotate::MakeDetailCounterReport() {}
void TrimAndRotate::ShowCounterReport() {}
void TrimAndRotate::mnuOptionsPhotoSizes_Click() {}

// ---- Photo workspace procedures of other windows and Parts ----

void TrimAndRotate::mnuFileTwain_Click() {
    FileFromCommandLine = false;
    GetPhoto(3, gFixRotate, true, QString());
}
void TrimAndRotate::mnuFileSave_Click() {}
void TrimAndRotate::mnuImageRotate90_Click() {}
void TrimAndRotate::mnuImageRotate180_Click() {}
void TrimAndRotate::mnuImageRotate270_Click() {}
void TrimAndRotate::mnuImageShapeType_Click(std::int16_t index) {
    if (optShapeType.Exists(index)) optShapeType(index)->setChecked(true);
    gShapeType = index;
    mnuOptionsOval->setEnabled(gShapeType == 3);
}
void TrimAndRotate::mnuImageProportionBtn_Click() {}
void TrimAndRotate::mnuViewRuler_Click() {
    RulersVisible = !RulersVisible;
    mnuViewRuler->setChecked(RulersVisible);
    frDispRulH->setVisible(RulersVisible);
    frDispRulV->setVisible(RulersVisible);
}
void TrimAndRotate::mnuViewFrameSimple_Click() {
    gAimingFrameType = QStringLiteral("0");
    mnuViewFrameSimple->setChecked(true);
    mnuViewFrameOval->setChecked(false);
    mnuViewFrameOvalColor->setEnabled(false);
}
void TrimAndRotate::mnuViewFrameOval_Click() {
    gAimingFrameType = QStringLiteral("1");
    mnuViewFrameSimple->setChecked(false);
    mnuViewFrameOval->setChecked(true);
    mnuViewFrameOvalColor->setEnabled(true);
}
void TrimAndRotate::mnuViewFrameShadow_Click() {
    ShadeOutside = !ShadeOutside;
    mnuViewFrameShadow->setChecked(ShadeOutside);
}
void TrimAndRotate::mnuViewFrameMem_Click() { mnuViewFrameMem->setChecked(!mnuViewFrameMem->isChecked()); }
void TrimAndRotate::mnuViewFrameOvalColor_Click() {}

// ---- Correction and editor ----

void TrimAndRotate::mnuImageInEditor_Click() {}
void TrimAndRotate::mnuImageOutEditor_Click() {}
void TrimAndRotate::mnuImageColBWType_Click(std::int16_t index) {
    gColorMode = index != 0;
    for (std::size_t i = 0; i < mnuImageColBWType.size(); ++i) mnuImageColBWType[i]->setChecked(int(i) == index);
    ShowPicture(btnColorMode, gColorMode ? 5 : 4);
    BlockSentToBatch = false;
    BlockPrinted = false;
    ShowErrors([&] { vt::correction::RefreshProfileList(*AdjustNameList, [this] { AdjustNameList_Click(); }); });
}
void TrimAndRotate::mnuImageAdjustBtn_Click() {}
void TrimAndRotate::mnuViewAdjustMonitor_Click() {}
void TrimAndRotate::ShowOvalParameters() {}
void TrimAndRotate::mnuOptionsOutEditor_Click() {}
void TrimAndRotate::UnloadEditor() {}

// ---- Photo sources, guide and the main window's own dialogs ----

void TrimAndRotate::ShowLoadingParameters() {}
void TrimAndRotate::ShowGuidePrompt() { ::ShowGuidePrompt(window()); }
void TrimAndRotate::ShowAboutWindow()
{
    ShowErrors([&] { frmAbout::ShowAbout(gFrmMain ? static_cast<QWidget*>(gFrmMain) : this); });
}
