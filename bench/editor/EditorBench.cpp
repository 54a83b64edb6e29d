// The editor on a 6000 x 4000 photo, offscreen:
//   BM_HandIn            copy, 24-bit check, fit and reduced copies (target 300 ms)
//   BM_ZoomAndPaint/z    ApplyZoom(z) and painting the 1600 x 1000 pixel view (target 16 ms)
//   BM_ScrollStep400     one scroll step at 400 % and its painting (target 16 ms)

#include "correction/editor/frmEditor.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "workspace/AppGlobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

constexpr int kViewWidth = 1600, kViewHeight = 1000;

imaging::Picture MakePhoto(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return imaging::Picture(img);
}

imaging::LeadControl& Source()
{
    static imaging::LeadControl* source = [] {
        auto* c = new imaging::LeadControl;
        c->SetBitmap(MakePhoto(6000, 4000));
        return c;
    }();
    return *source;
}

frmEditor& Editor()
{
    static frmEditor* editor = [] {
        frmEditor& e = LoadedEditor();
        e.GuideMode = true;  // the hand-in returns at once
        e.ViewArea = vt::editor::TwipsRect{0, 480, kViewWidth * 15, kViewHeight * 15};
        e.resize(kViewWidth, kViewHeight + 60);
        e.show();
        return &e;
    }();
    return *editor;
}

// A copy of the photo that shares nothing with the last hand-in, so that every hand-in
// makes its reduced copies anew.
void FreshSource()
{
    imaging::Picture p = Source().Picture();
    p.Pixels().setPixel(0, 0, qRgb(1, 2, 3));
    Source().SetBitmap(p);
}

void PaintView(frmEditor& e, QImage& canvas)
{
    if (canvas.size() != e.LeadMain->size()) canvas = QImage(e.LeadMain->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    e.LeadMain->render(&p);
}

void BM_HandIn(benchmark::State& state)
{
    frmEditor& e = Editor();
    for (auto _ : state) {
        state.PauseTiming();
        FreshSource();
        state.ResumeTiming();
        e.LoadImage(&Source());
        benchmark::DoNotOptimize(e.LeadMain->ReducedCopyCount());
    }
}

void BM_ZoomAndPaint(benchmark::State& state)
{
    frmEditor& e = Editor();
    if (e.LeadMain->Bitmap() == 0) e.LoadImage(&Source());
    QImage canvas;
    const int zoom = int(state.range(0));
    for (auto _ : state) {
        e.ApplyZoom(zoom);
        PaintView(e, canvas);
        benchmark::DoNotOptimize(canvas.constBits());
        state.PauseTiming();
        e.ApplyZoom(zoom == 100 ? 50 : 100);  // the next iteration changes the zoom again
        state.ResumeTiming();
    }
}

void BM_ScrollStep400(benchmark::State& state)
{
    frmEditor& e = Editor();
    if (e.LeadMain->Bitmap() == 0) e.LoadImage(&Source());
    e.ApplyZoom(400);
    QImage canvas;
    PaintView(e, canvas);
    e.LeadMain->SetDisplayLeft(-5000);
    int step = 16;
    for (auto _ : state) {
        step = -step;  // back and forth in the middle of the picture
        e.LeadMain->SetDisplayLeft(e.LeadMain->DisplayLeft() + step);
        PaintView(e, canvas);
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

BENCHMARK(BM_HandIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZoomAndPaint)->Arg(1)->Arg(6)->Arg(25)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollStep400)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the median real time (ms) of each benchmark for the target lines.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            const std::string name = r.run_name.str();
            if (r.run_type == Run::RT_Aggregate) {
                if (r.aggregate_name == "median") {
                    ms[name] = r.GetAdjustedRealTime();
                    medians.insert(name);
                }
            } else if (!medians.count(name)) {
                ms[name] = r.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> ms;
    std::set<std::string> medians;
};

void PrintTarget(const TargetReporter& rep, const char* what, const std::string& name, double targetMs)
{
    const auto it = rep.ms.find(name);
    if (it == rep.ms.end()) {
        std::printf("%-44s not measured\n", what);
        return;
    }
    std::printf("%-44s %9.2f ms  (target < %.0f ms) %s\n", what, it->second, targetMs,
                it->second < targetMs ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    settings::SetStoreFolder(home.path());
    gAppPath = home.path();
    ui::InjectTwipsPerPixel(ui::TwipsPerPixel{15, 15});
    imaging::SetTwipsPerPixel(15);

    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=3";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    Source();
    Editor();
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    PrintTarget(reporter, "hand-in 6000x4000", "BM_HandIn/iterations:5/real_time", 300);
    for (int z : {1, 6, 25, 100, 400, 1600}) {
        const std::string label = "zoom " + std::to_string(z) + "% and paint 1600x1000";
        PrintTarget(reporter, label.c_str(), "BM_ZoomAndPaint/" + std::to_string(z) + "/real_time", 16);
    }
    PrintTarget(reporter, "scroll step at 400% and paint", "BM_ScrollStep400/real_time", 16);
    benchmark::Shutdown();
    return 0;
}
