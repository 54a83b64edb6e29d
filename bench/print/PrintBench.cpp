// The paper preview of the workspace window, headless, on a fake A4 printer at 600 dpi:
// 50 copies of a 30 x 40 mm photo whose display picture is 1600 x 1200 pixels.
//   BM_RebuildAndDraw/40, /100   layout rebuilt and the sheet drawn (target 40 ms each)
//   BM_ZoomChange                40 % <-> 100 % on the loaded controls (target 15 ms)
//   BM_Redraw/0, /1              the sheet drawn anew without and with size labels
//                                (labels on: at most 1.5 times the time without)
// Printing to image files on the default canvas (1181 x 1772 pixels at 300 dpi), every page
// saved as BMP 24 by a scripted answer, with the default margins (nine 30 x 40 mm a sheet):
//   BM_SaveBatchSheets           10 sheets, 10 batch blocks of nine (target 1 s)
//   BM_SaveSingleCopies          50 copies of a 24 MP photo trimmed to 30 x 40 (target 1 s)
//   BM_AddBlock                  a 35 x 45 mm block of a 24 MP photo added to the batch
//                                register and laid out (target 150 ms)
// The printer setup and the counter reports:
//   BM_SetupApply                Apply in the printer setup window with 50 single copies and
//                                20 batch blocks: both layouts rebuilt, one drawn (100 ms)
//   BM_DetailReport              Report.txt of 100,000 counter records built and written (0.5 s)
//   BM_GroupCounter              the period report's rows of 100,000 records (20 ms)
// A batch register of ten 30 x 40 mm blocks of four, its layout rebuilt as at start-up and
// every sheet drawn:
//   BM_Register/<zoom>/0         sane heights, at 40 % and at 10 %
//   BM_Register/<zoom>/1         three of the blocks 500, 1,000 and 2,000 million twips high
//                                (at most 1.5 times the sane register)

#include "workspace/TrimAndRotate.h"

#include "print/BatchRegister.h"
#include "print/CounterReports.h"
#include "print/PrinterModeStore.h"
#include "print/frmPrinterSetup.h"
#include "core/RecordFile.h"
#include "printing/FakePrintBackend.h"
#include "settings/Settings.h"
#include "ui/Prompter.h"
#include "ui/Units.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "BenchReport.h"
#include "WorkspaceSurroundings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <memory>

namespace {

using vtbench::CountingPrompter;

CountingPrompter* gPrompter = nullptr;
int gControls = 0;  // preview controls of the rebuilt sheet

TrimAndRotate& Window()
{
    static TrimAndRotate* w = [] {
        auto* window = new TrimAndRotate;
        window->SetHostClientSize(QSize(1280, 720));
        window->EndProgram = [] {};
        window->Form_Load();
        QImage img(1600, 1200, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
        }
        for (imaging::LeadControl* c : {window->LeadDispl, window->LeadDisplTemp, window->LeadTemp, window->LeadSource})
            c->SetBitmap(imaging::Picture(img));
        window->SelRectExist = false;  // trimmed: no proportion label
        window->NotFramed = false;
        window->show();
        window->PhQtySlider->setValue(50);
        QCoreApplication::processEvents();
        return window;
    }();
    return *w;
}

void SetZoom(TrimAndRotate& w, int percent)
{
    w.cmbZoomPrv->setCurrentIndex(w.cmbZoomPrv->findText(QString::number(percent) + QLatin1Char('%')));
    QCoreApplication::processEvents();
}

void BM_RebuildAndDraw(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    SetZoom(w, int(state.range(0)));
    for (auto _ : state) {
        w.ShowPrintPreview(false);
        QCoreApplication::processEvents();  // the controls painted
    }
    state.counters["controls"] = w.PhLead.UBound();
    gControls = w.PhLead.UBound();
}

void BM_ZoomChange(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    SetZoom(w, 40);
    w.ShowPrintPreview(false);
    int zoom = 40;
    for (auto _ : state) {
        zoom = zoom == 40 ? 100 : 40;
        SetZoom(w, zoom);
    }
}

void BM_Redraw(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    SetZoom(w, 40);
    w.chkPhSize->blockSignals(true);
    w.chkPhSize->setChecked(state.range(0) != 0);
    w.chkPhSize->blockSignals(false);
    for (auto _ : state) {
        w.DisplayWithZoom(w.PreviewZoom, w.CurrentSheet, false);
        QCoreApplication::processEvents();
    }
    w.chkPhSize->blockSignals(true);
    w.chkPhSize->setChecked(false);
    w.chkPhSize->blockSignals(false);
}

// Twenty blocks of the batch register with their pictures.
void WriteBatchRegister()
{
    QDir().mkpath(gAppPath + QStringLiteral("/Photos"));
    QFile reg(gAppPath + QStringLiteral("/Photos/Pictreg.str"));
    reg.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QImage picture(600, 800, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    for (int i = 0; i < 20; ++i) {
        vt::print::BatchPrintRecord r;
        r.FileName = QStringLiteral("BLK%1").arg(i, 5, 10, QLatin1Char('0'));
        r.Width = 1701 + 57 * (i % 4);
        r.Height = 2268;
        r.Qty = std::int16_t(2 + i % 5);
        r.IsColor = -1;
        r.PhotoFileTitle = r.FileName;
        const std::string bytes = vt::print::EncodeBatchRecord(r);
        reg.write(bytes.data(), qint64(bytes.size()));
        picture.save(gAppPath + QStringLiteral("/Photos/") + r.FileName + QStringLiteral(".stp"), "BMP");
    }
}

void BM_SetupApply(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    SetZoom(w, 40);
    w.ShowPrintPreview(false);
    frmPrinterSetup setup(&w);
    setup.Form_Load();
    for (auto _ : state) {
        setup.LayoutChanged = true;
        setup.btnApply_Click();
        QCoreApplication::processEvents();
    }
    state.counters["single_sheets"] = w.Layout.SingleSheetCount;
    state.counters["batch_sheets"] = w.Layout.BatchSheetCount;
}

std::vector<vt::print::CounterRecord> CounterRecords()
{
    std::vector<vt::print::CounterRecord> recs;
    recs.reserve(100000);
    for (int i = 0; i < 100000; ++i) {
        vt::print::CounterRecord r;
        r.PrintDate = 46000.0 + i / 200.0;  // some two hundred bookings a day
        r.PhotoQty = std::int16_t(1 + i % 12);
        r.WidthMM = std::int16_t(30 + 5 * (i % 6));
        r.HeightMM = std::int16_t(40 + 5 * (i % 6));
        r.IsColor = (i % 3) ? -1 : 0;
        recs.push_back(r);
    }
    return recs;
}

void BM_DetailReport(benchmark::State& state)
{
    const auto recs = CounterRecords();
    const std::filesystem::path file = std::filesystem::path(gAppPath.toStdString()) / "Report.txt";
    for (auto _ : state)
        vt::rec::RewriteFile(file, vt::print::DetailReportBytes(recs, QLocale(), vt::LocalNow()));
    state.counters["bytes"] = double(std::filesystem::file_size(file));
}

void BM_GroupCounter(benchmark::State& state)
{
    const auto recs = CounterRecords();
    for (auto _ : state) benchmark::DoNotOptimize(vt::print::GroupCounterRecords(recs));
}

// ---- Printing to image files and adding a batch block ----

QImage Photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return img;
}

// A program folder of its own for a benchmark: the batch register of the others stays.
class OwnProgramFolder {
public:
    OwnProgramFolder() : saved_(gAppPath) { gAppPath = folder_.path(); }
    ~OwnProgramFolder() { gAppPath = saved_; }

private:
    QTemporaryDir folder_;
    QString saved_;
};

// The print settings of an installation left at its defaults, printing to files; the bench's
// own settings come back at the end.
class DefaultFileTarget {
public:
    explicit DefaultFileTarget(TrimAndRotate& w) : w_(w)
    {
        gPrintToFile = true;
        gP2FprmsWidth = 1181;
        gP2FprmsHeight = 1772;
        gP2FprmsResolution = 300;
        gPhOffsetLeft = gPhOffsetTop = gPhSpaceHor = gPhSpaceVer = 57;
        gBlockSpaceVer = 285;
        w_.GetPageParameters();
        saveDir_.emplace();
        gPrompter->saveFolder = saveDir_->path();
    }
    ~DefaultFileTarget()
    {
        gPrompter->saveFolder.clear();
        gPrompter->expected.clear();
        gPrintToFile = false;
        gPhOffsetLeft = gPhOffsetTop = 567;
        gPhSpaceHor = gPhSpaceVer = 113;
        gBlockSpaceVer = 283;
        w_.GetPageParameters();
    }

private:
    TrimAndRotate& w_;
    std::optional<QTemporaryDir> saveDir_;
};

// A 24 MP photo (6000 x 4000) trimmed to a frame of `aspect` (width / height) at full height:
// shown at a tenth of its size, the frame in the middle.
void PutTrimmed24MegapixelPhoto(TrimAndRotate& w, double aspect)
{
    static const QImage full = Photo(6000, 4000);
    const int frameW = int(std::lround(400 * aspect));
    w.LeadSource->SetBitmap(imaging::Picture(full));
    const QImage shown = full.scaled(600, 400).copy((600 - frameW) / 2, 0, frameW, 400);
    for (imaging::LeadControl* c : {w.LeadDispl, w.LeadDisplTemp, w.LeadTemp}) c->SetBitmap(imaging::Picture(shown));
    w.TrimScale = 10;
    w.FrameLeft = long((600 - frameW) / 2 * 15);
    w.FrameTop = 0;
    w.FrameWidth = long(frameW * 15);
    w.FrameHeight = 400 * 15;
    w.SelRectExist = false;
    w.NotFramed = false;
}

void BM_SaveBatchSheets(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    OwnProgramFolder folder;
    DefaultFileTarget target(w);
    // Ten blocks of nine, each picture a 30 x 40 mm frame of a camera photo (1500 x 2000).
    const QString photos = gAppPath + QStringLiteral("/Photos");
    QDir().mkpath(photos);
    const QImage block = Photo(1500, 2000);
    for (int i = 0; i < 10; ++i) {
        vt::print::BatchPrintRecord r;
        r.FileName = QStringLiteral("BLOCK%1").arg(i);
        r.Width = 1701;
        r.Height = 2268;
        r.Qty = 9;
        r.IsColor = -1;
        vt::print::AddBatchBlock(gAppPath.toStdString(), r, [&](const QString& path) {
            imaging::SavePicture(imaging::Picture(block), path, imaging::FileType::BMP, 24);
        });
    }
    w.chkMultiPrint->setChecked(true);
    w.ShowPrintPreview(false);
    gPrompter->expected = {{QStringLiteral("Все фотографии размещены"), ui::MsgResult::OK},
                           {QStringLiteral("Если печать прошла успешно"), ui::MsgResult::No}};
    for (auto _ : state) w.PrintBtn_Click();
    state.counters["sheets"] = w.Layout.SheetCount;
    vt::print::EmptyBatchFolder(gAppPath.toStdString());
    w.ShowAccum_ShowAccumUnload(0);  // the batch layout forgotten, as the viewer left empty does
    w.chkMultiPrint->setChecked(false);
}

void BM_SaveSingleCopies(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    DefaultFileTarget target(w);
    PutTrimmed24MegapixelPhoto(w, 30.0 / 40.0);
    w.PhQtySlider->setValue(50);
    w.ShowPrintPreview(false);
    gPrompter->expected = {{QStringLiteral("Все фотографии размещены"), ui::MsgResult::OK}};
    for (auto _ : state) w.PrintBtn_Click();
    state.counters["sheets"] = w.Layout.SheetCount;
}

void BM_AddBlock(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    OwnProgramFolder folder;
    PhotoFormatRecord f = gPhotoFormats[0];
    f.Name = QStringLiteral("35x45");
    f.Width = 35;
    f.Height = 45;
    f.Qty = 4;
    gPhotoFormats.push_back(f);
    w.FormatIndex = std::int16_t(gPhotoFormats.size() - 1);
    PutTrimmed24MegapixelPhoto(w, 35.0 / 45.0);
    w.PhQtySlider->setValue(4);
    for (auto _ : state) {
        w.BlockSentToBatch = false;
        w.btnAccum_Click();
        QCoreApplication::processEvents();  // the preview painted
        state.PauseTiming();
        vt::print::EmptyBatchFolder(gAppPath.toStdString());
        w.ShowAccum_ShowAccumUnload(0);
        state.ResumeTiming();
    }
    w.chkMultiPrint->setChecked(false);
    w.FormatIndex = 0;
    gPhotoFormats.pop_back();
}

void BM_Register(benchmark::State& state)
{
    TrimAndRotate& w = Window();
    OwnProgramFolder folder;
    QDir().mkpath(gAppPath + QStringLiteral("/Photos"));
    QFile reg(gAppPath + QStringLiteral("/Photos/Pictreg.str"));
    reg.open(QIODevice::WriteOnly);
    const QImage picture = Photo(600, 800);
    for (int i = 0; i < 10; ++i) {
        vt::print::BatchPrintRecord r;
        r.FileName = QStringLiteral("BLK%1").arg(i, 5, 10, QLatin1Char('0'));
        r.Width = 1701;
        r.Height = state.range(1) != 0 && i % 3 == 1 ? std::int32_t(500000000) << (i / 3) : 2268;
        r.Qty = 4;
        r.IsColor = -1;
        const std::string bytes = vt::print::EncodeBatchRecord(r);
        reg.write(bytes.data(), qint64(bytes.size()));
        picture.save(gAppPath + QStringLiteral("/Photos/") + r.FileName + QStringLiteral(".stp"), "BMP");
    }
    reg.close();
    SetZoom(w, int(state.range(0)));
    gPrompter->expected = {{QStringLiteral("Фотография не умещается на листе"), ui::MsgResult::OK},
                           {QStringLiteral("Ошибка № 20001"), ui::MsgResult::OK}};
    w.chkMultiPrint->setChecked(true);
    for (auto _ : state) {
        w.ShowPrintPreview(false);
        for (int sheet = 1; sheet <= w.Layout.SheetCount; ++sheet) {
            w.DisplayWithZoom(w.PreviewZoom, std::int16_t(sheet), false);
            QCoreApplication::processEvents();  // the controls painted
        }
    }
    state.counters["sheets"] = w.Layout.SheetCount;
    gPrompter->expected.clear();
    vt::print::EmptyBatchFolder(gAppPath.toStdString());
    w.ShowAccum_ShowAccumUnload(0);
    w.chkMultiPrint->setChecked(false);
}

BENCHMARK(BM_RebuildAndDraw)->Arg(40)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetupApply)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DetailReport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupCounter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveBatchSheets)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SaveSingleCopies)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AddBlock)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Register)->Args({40, 0})->Args({40, 1})->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

using TargetReporter = vtbench::MedianReporter;

void PrintTime(const TargetReporter& rep, const char* what, const char* name, double targetMs)
{
    const double* t = rep.Find(name);
    if (!t) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    std::printf("%-40s %9.2f ms  (target <= %.0f ms) %s\n", what, *t, targetMs, *t <= targetMs ? "met" : "MISSED");
}

void PrintRatio(const TargetReporter& rep, const char* what, const char* name, const char* base, double target)
{
    const double *a = rep.Find(name), *b = rep.Find(base);
    if (!a || !b || *b <= 0) {
        std::printf("%-40s not measured\n", what);
        return;
    }
    const double ratio = *a / *b;
    std::printf("%-40s %9.2f ms  %6.2fx %-16s (target <= %.2fx) %s\n", what, *a, ratio, "labels off", target,
                ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    gPrintToFile = false;
    gPrintScale = 1.0f;
    gPhOffsetLeft = gPhOffsetTop = 567;
    gPhSpaceHor = gPhSpaceVer = 113;
    gBlockSpaceVer = 283;
    gOptimizePrint = false;
    gBlSgType = 0;
    gBlSgFontName = QStringLiteral("Sans");
    QTemporaryDir settingsDir, programDir;
    gPrompter = vtbench::SetUpWorkspaceSurroundings(settingsDir.path(), programDir.path(), 50);

    // Repeated runs by default: the figures take the medians, steadier on a busy machine.
    vtbench::InitializeRepeated(argc, argv);
    Window();
    // Written after the workspace's load, which would otherwise turn batch mode on.
    WriteBatchRegister();
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets (%d controls on the sheet)\n", gControls);
    PrintTime(reporter, "rebuild and draw at 40 %", "BM_RebuildAndDraw/40/real_time", 40);
    PrintTime(reporter, "rebuild and draw at 100 %", "BM_RebuildAndDraw/100/real_time", 40);
    PrintTime(reporter, "zoom change on the loaded controls", "BM_ZoomChange/real_time", 15);
    PrintRatio(reporter, "drawing with size labels", "BM_Redraw/1/real_time", "BM_Redraw/0/real_time", 1.5);
    PrintTime(reporter, "setup Apply, both layouts rebuilt", "BM_SetupApply/real_time", 100);
    PrintTime(reporter, "Report.txt of 100,000 records", "BM_DetailReport/real_time", 500);
    PrintTime(reporter, "period report rows of 100,000 records", "BM_GroupCounter/real_time", 20);
    PrintTime(reporter, "10 batch sheets saved as files", "BM_SaveBatchSheets/iterations:3/real_time", 1000);
    PrintTime(reporter, "50 copies of a 24 MP photo saved as files", "BM_SaveSingleCopies/iterations:3/real_time", 1000);
    PrintTime(reporter, "35 x 45 mm block of a 24 MP photo added", "BM_AddBlock/iterations:5/real_time", 150);
    vtbench::PrintRatioTarget(reporter, "register with absurd heights, 40 %", "BM_Register/40/1/real_time",
                              "BM_Register/40/0/real_time", "sane heights", 1.5);
    vtbench::PrintRatioTarget(reporter, "register with absurd heights, 10 %", "BM_Register/10/1/real_time",
                              "BM_Register/10/0/real_time", "sane heights", 1.5);
    if (gPrompter->prompts > 0) std::printf("%d unexpected prompts: figures not valid\n", gPrompter->prompts);
    benchmark::Shutdown();
    return 0;
}
