// The adjustment window's sample photo and colour probe: the sample pane, choosing another
// sample, the eyedropper on the sample, the pencil on the photo and the probe message of the
// corrected pane.

#include "correction/ImageAdjustmentWindow.h"

#include "correction/AdjustmentIcons.h"
#include "correction/ColourProbe.h"
#include "correction/ImageAdjustment.h"

#include "workspace/AppGlobals.h"
#include "workspace/IntErrors.h"
#include "workspace/SettingsLoader.h"

#include "imaging/Fitting.h"
#include "imaging/KitErrors.h"

#include "core/Numbers.h"
#include "ui/Prompter.h"

using namespace vt::correction;

namespace {

// Loads a file into the control; 0 when it loaded, else the failure's number (the control
// keeps its picture).
long LoadQuietly(imaging::LeadControl& lead, const QString& path)
{
    try {
        lead.LoadImageFile(path, 0, 0, 1);
        return 0;
    } catch (...) {
        return TakeCurrentException().number;
    }
}

QString ProbeLines(const ProbeLevels& p)
{
    return QStringLiteral("R: ") + QString::number(p[2]) + QLatin1Char('\r') + QStringLiteral("G: ") +
           QString::number(p[1]) + QLatin1Char('\r') + QStringLiteral("B: ") + QString::number(p[0]);
}

int Whole(double v)
{
    return int(vt::RoundHalfEven(v));
}

}  // namespace

// ---- The sample pane ----

void ImageAdjustment::PrepareSamplePane()
{
    if (LoadQuietly(*LeadSample, SamplePath) != 0) {
        // The stored sample cannot be shown: the operator may choose another. The path
        // changes only to a file that loaded.
        const QString path = ChooseSampleFile();
        if (!path.isEmpty() && LoadQuietly(*LeadSample, path) == 0) SamplePath = path;
    }
    if (LeadSample->Bitmap() == 0) {
        LeadSample->CreateBitmap(LeadSample->InnerWidth(), LeadSample->InnerHeight(), 24);
        LeadSample->FillBitmap(imaging::MakeColour(150, 150, 150));
    } else {
        imaging::ResizeToFit(*LeadSample, LeadSample->Unit(), float(LeadSample->InnerWidth()),
                             float(LeadSample->InnerHeight()), 2);
    }
    ShowSample();
}

void ImageAdjustment::ShowSample()
{
    LeadSampleMain->SetBitmap(*LeadSample);
    ApplyImageAdjustment(*LeadSample, *LeadSample, gDisplayAdj, gDisplayAdjForce, false);
    LeadSample->Repaint();
}

void ImageAdjustment::LeadSample_DblClick()
{
    Label_DblClick(14);
}

void ImageAdjustment::Label_DblClick(int index)
{
    if (index != 14) return;
    ShowErrors([&] {
        const QString path = ChooseSampleFile();
        if (path.isEmpty()) return;
        // A file that does not load leaves the sample shown and its path as they were.
        LeadSample->LoadImageFile(path, 0, 0, 1);
        SamplePath = path;
        imaging::ResizeToFit(*LeadSample, LeadSample->Unit(), float(LeadSample->InnerWidth()),
                             float(LeadSample->InnerHeight()), 0);
        ShowSample();
    });
}

QString ImageAdjustment::ChooseSampleFile()
{
    QString result;
    try {
        LEADDlg1.DialogTitle = QStringLiteral("Открытие образцовой фотографии");
        LEADDlg1.DialogFilter = QStringLiteral("All |*.*|CMP|*.cmp|JPEG|*.jpg");
        LEADDlg1.DialogFilterIndex = 1;
        LEADDlg1.DialogInitialFolder = gOpenPhotoFolder;
        LEADDlg1.DialogFileName.clear();
        LEADDlg1.ShowOpenDialog(this);
        result = LEADDlg1.DialogFileName;
    } catch (...) {
        const vt::ErrorInfo info = TakeCurrentException();
        if (info.number == imaging::kerr::Cancelled) return {};
        ui::MsgBox(QStringLiteral("Ошибка № ") + QString::number(info.number) + QLatin1Char('\r') +
                   QStringLiteral("Приложения ") + gAppName + QLatin1Char('\r') +
                   QString::fromStdString(info.description));
        return {};
    }
    return result;
}

// ---- The eyedropper on the sample ----

void ImageAdjustment::chEyeDrop_MouseDown()
{
    ShowErrors([&] {
        chPencil->setChecked(false);
        LeadSample->SetPointerIcon(EyeDropperCursor());
        LeadSample->SetPointerShape(99);
        LeadSample->SetFrameVisible(true);
    });
}

void ImageAdjustment::LeadSample_MouseMove(double x, double y)
{
    if (LeadSample->PointerShape() != 99) return;
    IgnoreErrors([&] {
        const int px = Whole(x), py = Whole(y);
        LeadSample->SetUnit(imaging::kUnitTwips);
        LeadSample->SetFrameRect(px - kProbeSize / 2, py - kProbeSize / 2, kProbeSize, kProbeSize);
        SetProbeRegion(*LeadSampleMain, px, py);
    });
}

void ImageAdjustment::LeadSample_MouseDown()
{
    IgnoreErrors([&] { chEyeDrop->setChecked(false); });
    IgnoreErrors([&] { chPencil->setEnabled(gColorMode); });
    if (!LeadSampleMain->HasRegion()) return;  // the eyedropper stays armed
    bool taken = false;
    IgnoreErrors([&] { LeadTemp->SetBitmap(LeadSampleMain->RegionPicture()); });
    IgnoreErrors([&] { taken = GetProbeColor(*LeadTemp, SampleProbe); });
    IgnoreErrors([&] { LeadSampleMain->FreeRegion(); });
    if (!taken) {
        // A probe beside the picture takes nothing: the eyedropper stays armed.
        IgnoreErrors([&] { chEyeDrop->setChecked(LeadSample->PointerShape() == 99); });
        return;
    }
    IgnoreErrors([&] {
        LeadTemp->CreateBitmap(LeadTemp->InnerWidth(), LeadTemp->InnerHeight(), 24);
        LeadTemp->FillBitmap(imaging::MakeColour(SampleProbe[2], SampleProbe[1], SampleProbe[0]));
        LeadTemp->Repaint();
    });
    IgnoreErrors([&] { LeadSample->SetPointerShape(0); });
    IgnoreErrors([&] { LeadSample->SetFrameVisible(false); });
}

// ---- The pencil on the photo ----

void ImageAdjustment::chPencil_MouseDown()
{
    ShowErrors([&] {
        SelectCurrentProfile();
        leadSrc->SetPointerIcon(PencilCursor());
        leadSrc->SetPointerShape(99);
    });
}

void ImageAdjustment::leadSrc_MouseMove(double x, double y)
{
    if (leadSrc->PointerShape() != 99) return;
    IgnoreErrors([&] { SetProbeRegion(*LeadMain, Whole(x), Whole(y)); });
}

void ImageAdjustment::leadSrc_MouseDown()
{
    ShowErrors([&] {
        chPencil->setChecked(false);
        leadSrc->SetPointerShape(0);
        if (!LeadMain->HasRegion()) return;
        LeadTemp1->SetBitmap(LeadMain->RegionPicture());
        const bool taken = GetProbeColor(*LeadTemp1, PhotoProbe);
        LeadMain->FreeRegion();
        if (!taken) {
            // A probe beside the picture takes nothing: the pencil stays armed.
            chPencil->setChecked(true);
            leadSrc->SetPointerShape(99);
            return;
        }
        const std::array<int, 3> separation = PencilSeparation(SampleProbe, PhotoProbe);
        {
            // The three values are set first and rendered once, also when one of them
            // (or all) did not change.
            const RaisedFlag quiet(RedrawOff);
            for (int k = 0; k < 3; ++k) Slider(kSeparationRed + k)->setValue(separation[std::size_t(k)]);
        }
        if (ParametersNameList->currentText() != (gColorMode ? kCurrentProfile : kCurrentProfileBW))
            SelectCurrentProfile();
        for (int i = kSeparationRed; i <= kSeparationBlue; ++i) gImageAdjForce[std::size_t(i)] = true;
        RenderResultPane();
    });
}

// ---- The probe of the corrected photo ----

void ImageAdjustment::LeadDst_MouseDown(double x, double y)
{
    ShowErrors([&] {
        LeadDstMain->SetBitmap(*LeadMain);
        ApplyImageAdjustment(*LeadDstMain, *LeadDstMain, EditValues, gImageAdjForce, !gColorMode);
        SetProbeRegion(*LeadDstMain, Whole(x), Whole(y));
        LeadTemp1->SetBitmap(LeadDstMain->RegionPicture());
        const bool taken = GetProbeColor(*LeadTemp1, PhotoProbe);
        LeadDstMain->FreeRegion();
        LeadDstMain->FreeBitmap();
        // A probe beside the picture measures nothing and shows nothing.
        if (!taken) return;
        ui::MsgBox(QStringLiteral("Цветопроба\r\rОбразец:\r") + ProbeLines(SampleProbe) +
                   QStringLiteral("\r\rПреобразованное:\r") + ProbeLines(PhotoProbe));
    });
}
