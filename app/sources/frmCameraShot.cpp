// The camera window's shot: the camera takes a picture, the window downloads it, keeps the
// camera's bytes in the download file when asked, shows the picture turned by the view
// rotation and erases it from the card unless shots stay there. And the choice of the
// download file's folder.

#include "sources/frmCamera.h"

#include "sources/QevoraDispatch.h"

#include "workspace/IntErrors.h"

#include "core/RecordFile.h"
#include "imaging/Fitting.h"
#include "ui/Events.h"

#include <QSignalBlocker>

#include <string_view>
#include <vector>

namespace {

using qevora::dispid::GetPicture;
using qevora::dispid::PropCurrentPicture;
using qevora::dispid::PropPicCount;
using qevora::dispid::PropPicSize;

// How often one press runs a statement again after the camera's bad response.
constexpr int kBadResponseRetries = 3;
const QString kDownloadFileName = QStringLiteral("VantorelTmp.jpg");

}  // namespace

void frmCamera::FitView()
{
    imaging::FitLeadInFrame(*LEAD1, imaging::AreaOf(*frmPhoto));
    imaging::ResizeToFit(*LEAD1, LEAD1->Unit(), float(LEAD1->InnerWidth()), float(LEAD1->InnerHeight()), 0);
}

void frmCamera::btnCapture_Click()
{
    // The camera's bad response runs the statement that failed again, three times a press at
    // most; a Capture run again is a second shot, as the camera expects.
    int retries = 0;
    auto run = [&](auto&& statement) {
        for (;;) {
            try {
                return statement();
            } catch (const vt::NumberedError& e) {
                if (SignedErrorNumber(e.Number()) != errnum::CameraNoLink || retries >= kBadResponseRetries)
                    throw;
                ++retries;
            }
        }
    };
    try {
        // A shot ends the monitor preview after the frame on display; the option is left
        // un-selected without running its handler.
        if (QRadioButton* monitor = optPrwOutput(1); monitor && monitor->isChecked()) {
            const QSignalBlocker quiet(monitor);
            monitor->setAutoExclusive(false);
            monitor->setChecked(false);
            monitor->setAutoExclusive(true);
            for (QWidget* w : {static_cast<QWidget*>(lblContrast), static_cast<QWidget*>(lblIntensity),
                               static_cast<QWidget*>(scrIntensity), static_cast<QWidget*>(scrContrast)})
                w->setEnabled(false);
            StopPreview = true;
        }
        ui::SetMousePointer(ui::Pointer::Hourglass);
        run([&] { Qevora1.SetLcdMode(gCameraNo, 1); });
        run([&] { SendSettingsToCamera(); });
        LEAD1->FreeBitmap();
        LEAD1->Repaint();
        lblDownload->setText(QStringLiteral("СЪЕМКА"));
        frmPhoto->show();
        frmPhoto->repaint();
        // The shot's picture is the one the current folder gains: its newest. It is downloaded,
        // and only it, by its number, is erased afterwards. A camera that reports the shot taken
        // while the folder gained nothing recorded it elsewhere, or not at all: no picture of
        // the folder is taken for it, and the operator is told.
        const std::int32_t before = run([&] { return Qevora1.GetValue(PropPicCount, gCameraNo); });
        run([&] { Qevora1.Capture(gCameraNo); });
        const std::int32_t number = run([&] { return Qevora1.GetValue(PropPicCount, gCameraNo); });
        if (number <= before || number < 1)
            vt::RaiseError(errnum::CameraNoLink2);
        run([&] { Qevora1.PutValue(PropCurrentPicture, gCameraNo, number); });
        PicSize = run([&] { return Qevora1.PictureDataSize(PropPicSize, gCameraNo); });
        if (PicSize != 0) {
            lblDownload->setText(QStringLiteral("Выгружено: 0%"));
            std::vector<std::uint8_t> buffer(static_cast<std::size_t>(PicSize) + 1);
            run([&] { Qevora1.ReceiveBytes(GetPicture, gCameraNo, PicSize, buffer); });
            const std::string_view bytes(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(PicSize));
            LeadDnld->FreeBitmap();
            if (chkSaveOnDisk->isChecked() && !lblDwnldFileName->text().isEmpty()) {
                lblDownload->setText(QStringLiteral("Запись на диск"));
                lblDownload->repaint();
                // The camera's bytes, through a temporary file renamed into place: a failed
                // write leaves the previous shot's file whole.
                vt::rec::RewriteFile(lblDwnldFileName->text().toStdString(), bytes);
            }
            LeadDnld->LoadFromMemory(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
            LEAD1->SetBitmap(*LeadDnld);
            LEAD1->RotateBitmap(RotQuarters * 9000, 1, 0xFFFFFF);
            FitView();
            LEAD1->SetPaintIntensity(0);
            LEAD1->SetPaintContrast(0);
            LEAD1->Repaint();
            frmPhoto->hide();
            if (!chkSaveOnCamera->isChecked())
                run([&] { Qevora1.ErasePictureByNumber(gCameraNo, number); });
            if (QRadioButton* cameraDisplay = optPrwOutput(2); cameraDisplay && cameraDisplay->isChecked())
                run([&] { Qevora1.SetLcdMode(gCameraNo, 2); });
        }
    } catch (...) {
        ShowCurrentException();
    }
    frmPhoto->hide();
    ui::SetMousePointer(ui::Pointer::Default);
}

void frmCamera::btnDwnldFileName_Click()
{
    try {
        const QString caption = lblDwnldFileName->text();
        const qsizetype slash = caption.lastIndexOf(QLatin1Char('/'));
        LEADDlg1.DialogTitle = QStringLiteral("Выбор папки для файла выгрузки");
        LEADDlg1.DialogInitialFolder = slash < 0 ? QString() : slash == 0 ? QStringLiteral("/") : caption.left(slash);
        LEADDlg1.DialogFileName.clear();
        LEADDlg1.ShowFolderDialog(this);
        const QString folder = LEADDlg1.DialogFileName;
        if (!folder.isEmpty())
            lblDwnldFileName->setText(folder.endsWith(QLatin1Char('/')) ? folder + kDownloadFileName
                                                                        : folder + QLatin1Char('/') + kDownloadFileName);
    } catch (...) {
        // A dialog closed without a choice leaves the file as it was, without a word.
        const vt::ErrorInfo failure = TakeCurrentException();
        if (failure.number != errnum::KitCancelled)
            IntErrorMsg(failure.number, QString::fromStdString(failure.description));
    }
}
