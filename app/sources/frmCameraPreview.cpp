// The camera window's live preview: the output chosen (off, the computer monitor, the
// camera's own display), the monitor's frames one after another in LEAD1, the display
// brightness and contrast of those frames, and the quarter turns of the view.

#include "sources/frmCamera.h"

#include "sources/QevoraDispatch.h"

#include "workspace/IntErrors.h"

#include "imaging/Fitting.h"
#include "ui/Events.h"

#include <QTimer>

#include <vector>

namespace {

using qevora::dispid::GetPreview;
using qevora::dispid::PropCurrentPicture;
using qevora::dispid::PropPicSize;

constexpr int kPaintStep = 5;  // display adjustment per step of a slider

}  // namespace

void frmCamera::CreatePreviewPump()
{
    previewPump_ = new QTimer(this);
    previewPump_->setSingleShot(true);
    previewPump_->setInterval(0);
    QObject::connect(previewPump_, &QTimer::timeout, this, [this] { PreviewTick(); });
}

bool frmCamera::PreviewRunning() const { return previewPump_->isActive(); }

void frmCamera::optPrwOutput_Click(int index)
{
    try {
        ui::SetMousePointer(ui::Pointer::Hourglass);
        PrwOutput = static_cast<std::int16_t>(index);
        const bool monitor = optPrwOutput(1) && optPrwOutput(1)->isChecked();
        const bool cameraDisplay = optPrwOutput(2) && optPrwOutput(2)->isChecked();
        Qevora1.SetLcdMode(gCameraNo, cameraDisplay ? 2 : 1);
        // A running preview ends before its next frame.
        StopPreview = !monitor;
        const std::initializer_list<QWidget*> sliders = {lblContrast, lblIntensity, scrIntensity, scrContrast};
        if (monitor) {
            LEAD1->hide();
            for (QWidget* w : sliders)
                w->setEnabled(true);
            LEAD1->SetPaintIntensity(scrIntensity->value() * kPaintStep);
            LEAD1->SetPaintContrast(scrContrast->value() * kPaintStep);
            PreviewFrame();
            FitView();
            LEAD1->Repaint();
            LEAD1->show();
            ui::SetMousePointer(ui::Pointer::Default);
            // The next frames come one per turn of the event loop.
            previewPump_->start();
        } else {
            for (QWidget* w : sliders)
                w->setEnabled(false);
            LEAD1->FreeBitmap();
            LEAD1->Repaint();
            ui::SetMousePointer(ui::Pointer::Default);
        }
    } catch (...) {
        ShowCurrentException();
        ui::SetMousePointer(ui::Pointer::Default);
    }
}

void frmCamera::PreviewTick()
{
    // A stop asked for by a handler since the last frame ends the preview before the next.
    if (StopPreview) {
        StopPreview = false;
        return;
    }
    try {
        PreviewFrame();
    } catch (...) {
        // A failing frame ends the preview; the option stays selected.
        ShowCurrentException();
        ui::SetMousePointer(ui::Pointer::Default);
        return;
    }
    previewPump_->start();
}

void frmCamera::PreviewFrame()
{
    Qevora1.Preview(gCameraNo);
    Qevora1.PutValue(PropCurrentPicture, gCameraNo, 0);
    PicSize = Qevora1.PictureDataSize(PropPicSize, gCameraNo);
    // A frame of no size leaves the view as it is.
    if (PicSize == 0)
        return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(PicSize) + 1);
    Qevora1.ReceiveBytes(GetPreview, gCameraNo, PicSize, buffer);
    LEAD1->LoadFromMemory(QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()), PicSize));
    LEAD1->RotateBitmap(RotQuarters * 9000, 1, 0xFFFFFF);
    LEAD1->Repaint();
}

void frmCamera::scrIntensity_Scroll()
{
    Handled([&] {
        LEAD1->SetPaintIntensity(scrIntensity->sliderPosition() * kPaintStep);
        LEAD1->Repaint();
    });
}

void frmCamera::scrContrast_Scroll()
{
    Handled([&] {
        LEAD1->SetPaintContrast(scrContrast->sliderPosition() * kPaintStep);
        LEAD1->Repaint();
    });
}

void frmCamera::imgRotate_Click(int)
{
    try {
        if (LEAD1->Bitmap() == 0)
            return;
        RotQuarters = RotQuarters >= 3 ? 0 : static_cast<std::int16_t>(RotQuarters + 1);
        if (optPrwOutput(1) && optPrwOutput(1)->isChecked()) {
            // The frame on display turns now; the next frames come turned by the new count.
            LEAD1->RotateBitmap(9000, 1, 0xFFFFFF);
            imaging::FitLeadInFrame(*LEAD1, imaging::AreaOf(*frmPhoto));
            LEAD1->Repaint();
        } else if (LeadDnld->Bitmap() != 0) {
            // The shot is shown anew from the camera's picture, which itself is never turned.
            ui::SetMousePointer(ui::Pointer::Hourglass);
            LEAD1->SetBitmap(*LeadDnld);
            LEAD1->RotateBitmap(RotQuarters * 9000, 1, 0xFFFFFF);
            FitView();
            ui::SetMousePointer(ui::Pointer::Default);
            LEAD1->Repaint();
        }
    } catch (...) {
        ShowCurrentException();
        ui::SetMousePointer(ui::Pointer::Default);
    }
}
