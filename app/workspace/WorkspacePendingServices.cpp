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

// ---- Camera window ----

CameraWindowCalls& frmCamera() {
    static CameraWindowCalls camera = [] {
        CameraWindowCalls c;
        // Without the camera window there is no camera control to start.
        c.FormSturtUp = [](bool& failed) {
            failed = true;
            IntErrorMsg(20607);
        };
        return c;
    }();
    return camera;
}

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
        RedrawRulers(true);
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

// ---- Correction and editor ----

void TrimAndRotate::mnuImageInEditor_Click() {}
void TrimAndRotate::mnuImageOutEditor_Click() {}
void TrimAndRotate::mnuOptionsOutEditor_Click() {}
void TrimAndRotate::UnloadEditor() {}

// ---- Photo sources, guide and the main window's own dialogs ----

void TrimAndRotate::ShowLoadingParameters() {}
void TrimAndRotate::SaveCameraSettingsIfUsed() {
    if (!CameraUsed) return;
    QApplication::processEvents();
}
void TrimAndRotate::ShowGuidePrompt() { ::ShowGuidePrompt(window()); }
void TrimAndRotate::ShowAboutWindow()
{
    ShowErrors([&] { frmAbout::ShowAbout(gFrmMain ? static_cast<QWidget*>(gFrmMain) : this); });
}
