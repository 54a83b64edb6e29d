// Saving the current photo as the output pipeline renders it (full resolution, tilted,
// trimmed, corrected, shaped) into an image file the operator chooses, and the save dialog
// that the printing to image files uses as well.

#include "workspace/TrimAndRotate.h"

#include "imaging/KitErrors.h"

#include "ui/Events.h"
#include "ui/Prompter.h"

#include <QFileInfo>

QString PhotoTitleOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QString TrimAndRotate::SaveImageAs(imaging::LeadControl* lead, const QString& caption)
{
    if (lead == nullptr || lead->Bitmap() == 0) return {};
    // The dialog holds the picture only while it is up, whatever way it ends.
    struct Release {
        TrimAndRotate* w;
        ~Release()
        {
            w->LEADDlg1.SetSavePicture(nullptr);
            ui::SetMousePointer(ui::Pointer::Default);
        }
    } release{this};

    LEADDlg1.SetSavePicture(&lead->Picture());
    LEADDlg1.SetDialogText(imaging::kSaveButtonText, QStringLiteral("Сохранить"));
    LEADDlg1.SaveTypes = imaging::StandardSaveTypes();
    LEADDlg1.DialogTitle = caption;
    LEADDlg1.DialogFileName.clear();
    LEADDlg1.DialogInitialFolder = LastSaveFolder;
    LEADDlg1.DialogFilterIndex = 1;  // BMP 24 bit

    ui::SetMousePointer(ui::Pointer::Default);
    const bool saved = LEADDlg1.ShowSaveDialog(this);
    ui::SetMousePointer(ui::Pointer::Hourglass);
    if (!saved || LEADDlg1.FileTitle().isEmpty()) return {};
    LastSaveFolder = QFileInfo(LEADDlg1.DialogFileName).absolutePath();
    return LEADDlg1.FileTitle();
}

void TrimAndRotate::mnuFileSave_Click()
{
    if (NotFramed && ui::MsgBox(QStringLiteral("Фотография не откадрирована!\rПродолжить?"), ui::MsgButtons::YesNo,
                                ui::MsgIcon::Question) != ui::MsgResult::Yes)
        return;
    ui::SetMousePointer(ui::Pointer::Hourglass);
    try {
        ApplyAllSettings2Image(LeadSource, LeadDst);
        const QString saved = SaveImageAs(LeadDst, QStringLiteral("Сохранить как ..."));
        // A cancelled dialog keeps the title the signatures and the batch register use.
        if (!saved.isEmpty()) gPhotoFileTitle = PhotoTitleOf(saved);
    } catch (...) {
        // The output pipeline has already said why it had nothing to render.
        const vt::ErrorInfo info = TakeCurrentException();
        if (info.number != imaging::kerr::Cancelled) IntErrorMsg(info.number, QString::fromStdString(info.description));
    }
    IgnoreErrors([&] { LeadDst->FreeBitmap(); });
    LEADDlg1.SetSavePicture(nullptr);
    ui::SetMousePointer(ui::Pointer::Default);
}
