// Photo loading into the workspace: the one entry through which every photo arrives
// (GetPhoto), its transfer to the display with the aiming frame of the chosen format
// (Image_Transfer, PlaceAimingFrame) and the tilt slider.
//
// A new picture is decoded (or scanned) into a picture of its own and, with the grey
// conversion and the quarter turns, prepared there: the previous photo stays untouched
// until the new one is complete. A failure after that point leaves the workspace without
// a photo, never with a half-loaded one.

#include "workspace/TrimAndRotate.h"

#include "workspace/FramePlacement.h"
#include "workspace/frmMain.h"

#include "imaging/Codecs.h"
#include "imaging/Depth.h"
#include "imaging/Fitting.h"
#include "imaging/KitErrors.h"
#include "imaging/Transform.h"
#include "imaging/scan/Scanner.h"

#include "correction/AdjustmentProfiles.h"
#include "sources/CameraWindowCalls.h"
#include "sources/ScannerSettingsPlace.h"
#include "core/NumberedError.h"
#include "core/Numbers.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QApplication>
#include <QFileInfo>

#include <optional>

namespace {

constexpr imaging::Colour kWhite = 16777215;

bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

// The tilt slider back to 0 and disabled, without turning anything on the way.
void ResetTilt(TrimAndRotate& w)
{
    w.RotateSlider->setEnabled(false);
    w.TiltResetting = true;
    w.RotateSlider->setValue(0);
    w.lblRotValue->setText(QStringLiteral("0"));
    w.TiltResetting = false;
}

// The stored frame type: 0 simple frame, 1 frame with sight; a text that is not a number
// fails like the conversion it stands for.
double FrameTypeOf(const QString& text)
{
    const auto v = settings::ReadNumber(text);
    if (!v) vt::RaiseError(vt::err::TypeMismatch);
    return *v;
}

}  // namespace

// ---- Loading ----

void TrimAndRotate::GetPhoto(std::int16_t sourceDevice, std::int16_t& fixRotateFactor, bool rotateSliderReset,
                             const QString& pictureFileName)
{
    // A scan keeps the event loop going: a load asked for meanwhile (a second click on the
    // load button) is not carried out.
    if (imaging::Scanner::Busy()) return;
    // True from the moment the previous photo's controls are given up: a failure after it
    // leaves the workspace in the no-photo state.
    bool previousGone = false;
    try {
        std::optional<imaging::Picture> incoming;  // a picture from a file or a scanner
        bool emptying = false;

        switch (sourceDevice) {
        case 0: {
            LEADDlg1.DialogTitle = QStringLiteral("Открыть файл");
            LEADDlg1.DialogFilter = QStringLiteral(
                "Все |*.*|JPEG|*.jpg|BMP|*.bmp|GIF|*.gif|ADOBE PHOTOSHOP|*.psd|KODAK PHOTO CD|*.pcd");
            LEADDlg1.DialogFilterIndex = 1;
            LEADDlg1.DialogInitialFolder =
                GuideRunning ? gAppPath + QStringLiteral("/SampPhot") : gOpenPhotoFolder;
            LEADDlg1.SetSavePicture(nullptr);
            LEADDlg1.DialogFileName.clear();
            LEADDlg1.ShowOpenDialog(this);
            LEADDlg1.SetSavePicture(nullptr);
            QApplication::processEvents();

            const QString chosen = LEADDlg1.DialogFileName;
            const QString title = LEADDlg1.FileTitle();
            QString path = chosen;
            if (!FileExists(path)) {
                if (!GuideRunning) vt::RaiseError(imaging::kerr::FileNotFound, "Файл не найден");
                path = gAppPath + QStringLiteral("/SampPhot/Obrazec.bmp");
            } else if (!title.isEmpty() && chosen.size() > title.size() && chosen.endsWith(title)) {
                // Only a file that was chosen and exists names the photo folder.
                gOpenPhotoFolder = chosen.left(chosen.size() - title.size() - 1);
            }
            ui::SetMousePointer(ui::Pointer::Hourglass);
            incoming = imaging::LoadPicture(path);
            gPhotoFileTitle = title.size() > 4 ? title.left(title.size() - 4) : QString();
            break;
        }
        case 1:
            ui::SetMousePointer(ui::Pointer::Hourglass);
            if (!FileExists(pictureFileName)) vt::RaiseError(imaging::kerr::FileNotFound, "Файл не найден");
            incoming = imaging::LoadPicture(pictureFileName);
            break;
        case 2: {
            if (gOSBuild <= 1998) {
                ui::MsgBox(QStringLiteral("Для управления фотокамерой на Вашем компьютере должна быть установлена "
                                          "операционная система не ниже Windows 98SE"),
                           ui::MsgButtons::OK, ui::MsgIcon::Information);
                break;  // to the exit steps
            }
            CameraWindowCalls& camera = CameraWindow();
            bool failed = true;
            if (camera.FormSturtUp) camera.FormSturtUp(*this, failed);
            if (!failed) {
                setEnabled(false);
                if (camera.ShowModal) camera.ShowModal(gFrmMain);
                CameraUsed = true;
            }
            if (failed || !camera.PhotoReceived || !camera.PhotoReceived()) break;  // nothing arrived: the exit steps
            // The camera window has put the picture into LeadSource.
            previousGone = true;
            incoming = LeadSource->Picture();
            break;
        }
        case 3: {
            const bool withDialog = gTwainPreview == 1;
            if (!withDialog) ui::SetMousePointer(ui::Pointer::Hourglass);
            LeadTwain->SetBitmap(imaging::AcquirePicture(gTwainName, withDialog, this, ScannerSettingsPlace()));
            incoming = LeadTwain->Picture();
            LeadTwain->FreeBitmap();
            ui::SetMousePointer(ui::Pointer::Default);
            break;
        }
        case 100:
            emptying = true;
            break;
        default:
            // The picture is already in LeadSource (the editor's result).
            if (LeadSource->Bitmap() != 0) {
                previousGone = true;
                incoming = LeadSource->Picture();
            }
            break;
        }

        if (sourceDevice == 2 && !incoming) {
            // The camera was refused, failed to start or delivered nothing: nothing changes.
        } else if (emptying || !incoming || incoming->IsEmpty()) {
            // C1: no picture. An emptying that asks for the tilt back leaves it at 0 as well.
            LeadSource->FreeBitmap();
            if (emptying && rotateSliderReset) ResetTilt(*this);
            ShowNoPhoto();
            if (!emptying) vt::RaiseError(20604, "Ошибка загрузки изображения.");
        } else {
            // The new picture, complete before anything of the previous photo is given up.
            imaging::Picture picture = std::move(*incoming);
            const bool grey = picture.GrayscaleState() != 0;
            if (grey) imaging::ChangeColorResolution(picture, 24);
            if (fixRotateFactor != 0) imaging::RotateBitmap(picture, fixRotateFactor * 9000, 1, kWhite);

            // C2: the previous photo's work pictures go.
            previousGone = true;
            BlockPrinted = false;
            LeadDispl->FreeBitmap();
            LeadDispl->hide();
            for (imaging::LeadControl* c : {LeadTemp, LeadShape, LeadDst}) c->FreeBitmap();
            LEADDlg1.SetSavePicture(nullptr);

            // C3: the tilt back to 0.
            if (rotateSliderReset) ResetTilt(*this);

            // C4: the profile tools.
            btnAccum->setEnabled(false);
            for (QWidget* w : {static_cast<QWidget*>(AdjustNameList), static_cast<QWidget*>(btnImageProfile)})
                w->setEnabled(true);
            mnuImageProfile->setEnabled(true);
            for (QWidget* w : {static_cast<QWidget*>(btnColorMode), static_cast<QWidget*>(btnAdjust)})
                w->setEnabled(true);
            mnuImageAdjustBtn->setEnabled(true);

            // C5, C6: a grey photo is worked on in black and white.
            LeadSource->SetBitmap(picture);
            SourceIsGrey = grey;
            if (gColorMode && SourceIsGrey) {
                WorkspaceBusy = true;
                mnuImageColBWType_Click(0);
                WorkspaceBusy = false;
            }

            // C8: the display with the aiming frame.
            Image_Transfer();

            // C9: single printing.
            if (chkMultiPrint->isChecked()) {
                WorkspaceBusy = true;
                chkMultiPrint->setChecked(false);
                WorkspaceBusy = false;
            }
            // C10
            ShowPrintPreview(false);
        }
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        if (previousGone) IgnoreErrors([&] {
                LeadSource->FreeBitmap();
                ShowNoPhoto();
            });
        if (info.number != imaging::kerr::Cancelled && info.number != imaging::kerr::TwainNoPicture) {
            IntErrorMsg(info.number, QString::fromStdString(info.description));
            show();
            raise();
            activateWindow();
        }
    }
    // Exit steps, after every way through.
    WorkspaceBusy = false;
    TiltResetting = false;
    ui::SetMousePointer(ui::Pointer::Default);
    LeadTwain->FreeBitmap();
    setEnabled(true);
}

void TrimAndRotate::ShowNoPhoto()
{
    ResetSinglePrintSheets();
    SelRectExist = false;
    NotFramed = false;
    LeadDispl->FreeBitmap();
    LeadDispl->hide();
    LeadDispl->SetFrameVisible(false);
    if (AimFrame) AimFrame->Visible(false);
    for (imaging::LeadControl* c : {LeadTemp, LeadShape, LeadDst, LeadDisplTemp}) c->FreeBitmap();
    KeptCut = {};
    LEADDlg1.SetSavePicture(nullptr);
    EnableImageTools();
    for (QWidget* w : {static_cast<QWidget*>(btnColorMode), static_cast<QWidget*>(btnAdjust),
                       static_cast<QWidget*>(btnImageProfile), static_cast<QWidget*>(AdjustNameList)})
        w->setEnabled(false);
    mnuImageAdjustBtn->setEnabled(false);
    mnuImageProfile->setEnabled(false);
    ShowPrintPreview(false);
}

void TrimAndRotate::ResetSinglePrintSheets()
{
    Layout.SingleSheetCount = 0;
    Layout.SingleCurrentSheet = 0;
}

// ---- Transfer to the display ----

imaging::FitArea TrimAndRotate::DisplayArea() const
{
    return imaging::FitArea{double(ws::Left(shpDisplArea)), double(ws::Top(shpDisplArea)),
                            double(ws::Width(shpDisplArea)), double(ws::Height(shpDisplArea))};
}

void TrimAndRotate::ShowTiltedSource()
{
    // The display-sized copy is tilted: turning keeps the picture's size, so the result is the
    // tilted photo fitted to the display, without turning every pixel of the full photo.
    LeadDispl->SetBitmap(*LeadSource);
    imaging::ResizeToFit(*LeadDispl, LeadDispl->Unit(), float(LeadDispl->InnerWidth()),
                         float(LeadDispl->InnerHeight()), 0);
    if (RotateSlider->value() != 0) LeadDispl->RotateBitmap(RotateSlider->value() * 100, 0, kWhite);
    LeadTemp->SetBitmap(*LeadDispl);
}

void TrimAndRotate::FitTiltedSource()
{
    // The display takes the picture's proportions, centred in the display area.
    LeadDispl->SetBitmap(*LeadSource);
    imaging::FitLeadInFrame(*LeadDispl, DisplayArea());
    ShowTiltedSource();
}

void TrimAndRotate::Image_Transfer()
{
    if (LeadSource->Bitmap() == 0) return;
    try {
        KeptCut = {};  // the photo is shown untrimmed
        LeadDispl->hide();
        PixelAspect = float(LeadSource->ResolutionX()) / float(LeadSource->ResolutionY());
        RotateSlider->setEnabled(true);
        FitTiltedSource();
        SelRectExist = true;
        NotFramed = true;
        PlaceAimingFrame();
        for (QAction* a : {mnuFilePrint, mnuFileSave, mnuImageShape->menuAction(), mnuImageRotate->menuAction(),
                           mnuImageColBW->menuAction(), mnuImageOutEditor})
            a->setEnabled(true);
        btnOutEditor->setEnabled(true);
        mnuImageInEditor->setEnabled(true);
        BtnInEditor->setEnabled(true);
        mnuViewAdjustMonitor->setEnabled(true);
        btnCut->setEnabled(true);
        btnFixRotate->setEnabled(true);
        if (PixelAspect != 1.0f) mnuImageProportionBtn->setEnabled(true);
        ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, 0);
        LeadDispl->show();
        RedrawRulers(true);
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        LeadDispl->show();
        vt::RaiseError(20556, "Image_Transfer\\" + info.description);
    }
}

void TrimAndRotate::PlaceAimingFrame()
{
    if (!SelRectExist) return;
    if (FormatIndex < 0 || std::size_t(FormatIndex) >= gPhotoFormats.size())
        vt::RaiseError(vt::err::SubscriptOutOfRange);
    const PhotoFormatRecord& f = gPhotoFormats[std::size_t(FormatIndex)];

    vt::FramePlacementInput in;
    in.current = {std::int32_t(FrameLeft), std::int32_t(FrameTop), std::int32_t(FrameWidth),
                  std::int32_t(FrameHeight)};
    in.keepLastFrame = mnuViewFrameMem->isChecked();
    in.fitAspect = imaging::gFitAspect;
    in.formatAspect = f.Aspect;
    in.innerWidth = LeadDispl->InnerWidth();
    in.innerHeight = LeadDispl->InnerHeight();
    in.outerWidth = LeadDispl->Width();
    in.outerHeight = LeadDispl->Height();
    const vt::FrameRect r = vt::ComputeFramePlacement(in);
    FrameLeft = r.left;
    FrameTop = r.top;
    FrameWidth = r.width;
    FrameHeight = r.height;

    AimFrame->SetFrame(r.left, r.top, r.width, r.height);
    const vt::HeadFactors h = vt::FormatHeadFactors(f.Height, f.A, f.B, f.C);
    AimFrame->AimFactors(h.ovalTop, h.ovalHeight, h.eyeLine);
    LeadDispl->SetFrameRect(r.left, r.top, r.width, r.height);
    const double type = FrameTypeOf(gAimingFrameType);
    if (type == 0) {
        LeadDispl->SetFrameVisible(true);
        AimFrame->Visible(false);
    } else if (type == 1) {
        LeadDispl->SetFrameVisible(false);
        AimFrame->Visible(true);
    }
}

// ---- Tilt ----

void TrimAndRotate::RotateSlider_Change()
{
    lblRotValue->setText(QString::number(RotateSlider->value()));
    if (TiltResetting) return;
    if (LeadSource->Bitmap() == 0) return;  // nothing to turn
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        LeadDispl->hide();
        ShowTiltedSource();
        ShowAdjustedCorrectedShapedImage(LeadTemp, LeadDispl, 0, 0);
        ShowPrintPreview(false);
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
    ui::SetMousePointer(ui::Pointer::Default);
}

void TrimAndRotate::ConnectPhotoHandlers()
{
    connect(RotateSlider, &QScrollBar::valueChanged, this, [this] { RotateSlider_Change(); });
}
