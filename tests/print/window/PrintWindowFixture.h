#pragma once
// A workspace window over a temporary program folder with the fake print backend (one A4
// printer "Lab" at 600 dpi with a 1/6 inch unprintable edge), chosen print settings and
// one 30 x 40 mm photo format; every prompt goes through the scripted prompter.

#include "workspace/TrimAndRotate.h"

#include "print/BatchRegister.h"
#include "print/PrintCounter.h"
#include "print/PrinterModeStore.h"
#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Events.h"
#include "ui/Units.h"
#include "workspace/SubsystemCalls.h"

#include "ScriptedPrompter.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Whether any pixel is mostly green (the photo is red and blue; text edges are smoothed).
inline bool HasGreen(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.green() > 150 && c.red() < 110 && c.blue() < 110) return true;
        }
    return false;
}

class PrintWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
        settings::SetStoreFolder(QString::fromStdString(vt::test::MakeTempDir("settings").string()));
        programDir = QString::fromStdString(vt::test::MakeTempDir("program").string());
        gAppPath = programDir;
        gFrmMain = nullptr;
        gPrintToFile = false;
        gPrinterAvailable = false;
        gPrvZoom = QStringLiteral("40%");
        gOpenPhotoFrom = QStringLiteral("0");
        gAimingFrameColor = QStringLiteral("255");
        gPrintScale = 1.0f;
        gPhOffsetLeft = gPhOffsetTop = 567;  // 10 mm
        gPhSpaceHor = gPhSpaceVer = 113;     // 2 mm
        gBlockSpaceVer = 283;
        gOptimizePrint = false;
        gBlSgType = 0;
        gBlSgFontName = QStringLiteral("Sans");
        gBlSgFontSize = 10;
        gColorMode = true;
        gShapeType = 0;
        gPhotoQty = 6;
        gPhotoFileTitle = QStringLiteral("portrait");
        gPageParams = {};
        gPhotoFormats.clear();
        PhotoFormatRecord f;
        f.Name = QStringLiteral("3x4");
        f.Width = 30;
        f.Height = 40;
        f.Aspect = 0.75f;
        f.Qty = 6;
        f.Colour = 1;
        gPhotoFormats.push_back(f);
        // The two current adjustment profiles, as the start-up makes sure they exist.
        for (const QString& name : {kCurrentProfile, kCurrentProfileBW})
            settings::SaveSetting(gAppName, QStringLiteral("ImAdjustment"), name, kZeroAdjustment);
        gSelectedImParamName = kCurrentProfile;
        gSelectedImParamNameBW = kCurrentProfileBW;

        auto backend = std::make_unique<printing::FakePrintBackend>();
        fake = backend.get();
        fake->AddPrinter(QStringLiteral("Lab"));
        fake->SetDefault(QStringLiteral("Lab"));
        previousBackend = printing::InstallBackend(std::move(backend));
        ASSERT_TRUE(vt::print::GetPrinterSettings(QStringLiteral("Lab"), vt::print::PrinterDevMode));
    }

    void TearDown() override
    {
        window.reset();
        printing::InstallBackend(std::move(previousBackend));
        ui::InjectTwipsPerPixel(std::nullopt);
    }

    TrimAndRotate& Load()
    {
        window = std::make_unique<TrimAndRotate>();
        window->SetHostClientSize(QSize(1280, 720));
        window->EndProgram = [] {};
        window->Form_Load();
        return *window;
    }

    // A trimmed photo of 300 x 400 pixels (left half red, right half blue) in the display
    // and as the printed picture, laid out anew.
    void PutTrimmedPhoto(TrimAndRotate& w, QSize size = QSize(300, 400))
    {
        QImage img(size, QImage::Format_RGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width() / 2; ++x) img.setPixelColor(x, y, Qt::red);
        w.LeadDispl->SetBitmap(imaging::Picture(img));
        w.LeadDisplTemp->SetBitmap(imaging::Picture(img));  // the unshaded copy
        w.LeadTemp->SetBitmap(imaging::Picture(img));
        // Printing renders the photo anew from LeadSource; with the frame standing over the
        // whole picture the output is the picture itself.
        w.LeadSource->SetBitmap(imaging::Picture(img));
        w.SelRectExist = true;
        w.NotFramed = false;
        w.ShowPrintPreview(false);
    }

    // A block of the batch register with its picture (unless `withPicture` is false).
    void AddBatchBlock(const QString& name, std::int32_t width, std::int32_t height, std::int16_t qty,
                       std::int16_t colour, bool withPicture = true)
    {
        QDir().mkpath(programDir + QStringLiteral("/Photos"));
        vt::print::BatchPrintRecord r;
        r.FileName = name;
        r.Width = width;
        r.Height = height;
        r.Qty = qty;
        r.IsColor = colour;
        r.PhotoFileTitle = name.toLower();
        const std::string bytes = vt::print::EncodeBatchRecord(r);
        QFile reg(programDir + QStringLiteral("/Photos/Pictreg.str"));
        ASSERT_TRUE(reg.open(QIODevice::Append));
        reg.write(bytes.data(), qint64(bytes.size()));
        if (withPicture) {
            QImage img(60, 80, QImage::Format_RGB32);
            img.fill(Qt::darkGreen);
            ASSERT_TRUE(img.save(programDir + QStringLiteral("/Photos/") + name + QStringLiteral(".stp"), "BMP"));
        }
    }

    std::vector<vt::print::CounterRecord> Counter()
    {
        std::vector<vt::print::CounterRecord> recs;
        if (vt::print::ReadCounterRecords(recs, programDir.toStdString())) recs.clear();
        return recs;
    }
    bool CounterExists() { return QFile::exists(programDir + QStringLiteral("/Counter.str")); }

    QString programDir;
    vt::test::PrompterScope prompts;
    std::unique_ptr<TrimAndRotate> window;
    printing::FakePrintBackend* fake = nullptr;
    std::unique_ptr<printing::PrintBackend> previousBackend;
};
