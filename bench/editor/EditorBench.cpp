// The editor on a 6000 x 4000 photo, offscreen:
//   BM_HandIn            copy, 24-bit check, fit and reduced copies (target 300 ms)
//   BM_ZoomAndPaint/z    ApplyZoom(z) and painting the 1600 x 1000 pixel view (target 16 ms)
//   BM_ScrollStep400     one scroll step at 400 % and its painting (target 16 ms)
// Painting at 100 % with the brush tool, 40 px, hardness 50, intensity 50; mouse events 4 px
// apart across the shown part of the picture, back and forth: the spacing rule (a tenth of the
// 52-pixel outline) lays a dab every other event.
//   BM_Stroke400         press, 400 dabs, mouse-up: buffers, dabs, undo step, commit (target 300 ms);
//                        each dab with the painting of its screen rectangle (target 1 ms), the
//                        last hundred within 20 % of the first hundred
//   BM_Undo, BM_Redo     of such a stroke, with the painting (target 20 ms each)
// and the undo store of one stroke beside two copies of its bounding rectangle.

#include "correction/editor/frmEditor.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "workspace/AppGlobals.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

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

// ---- Painting ----

constexpr double kTwips = 15;

struct PaintFigures {
    std::vector<double> dabMs;  // every dab of every stroke, in order
    int strokes = 0;
    bool wholeCopy = false;     // a dab, commit, undo or redo gave LeadMain or leadSrc new pixels
    double stepBytes = 0, twoRectBytes = 0, regionPixels = 0, spanBytes = 0, spanMarkBytes = 0;
    double firstStrokeMs = 0;   // the first stroke of an edit, which makes the buffers' memory
};
PaintFigures gPaint;

const uchar* PixelsOf(const imaging::LeadControl* c)
{
    return c->Picture().Image().constBits();
}

void Settle()
{
    QCoreApplication::processEvents();
}

// One stroke of 400 dabs bouncing inside the shown part of the picture.
void PaintStroke(frmEditor& e, int stroke)
{
    const uchar* main = PixelsOf(e.LeadMain);
    const uchar* src = PixelsOf(e.leadSrc);
    const int w = e.LeadMain->width() - 60, h = e.LeadMain->height() - 60;
    int x = 60 + (stroke * 37) % 400, y = 60 + (stroke * 23) % 300, dx = 4, dy = 3;
    e.LeadMain_MouseDown(1, 0, x * kTwips, y * kTwips);
    Settle();
    int dabs = 1;
    while (dabs < 400) {
        const auto start = std::chrono::steady_clock::now();
        const long before = e.DabPixX * 100000 + e.DabPixY;
        for (;;) {
            if (x + dx < 60 || x + dx > w) dx = -dx;
            if (y + dy < 60 || y + dy > h) dy = -dy;
            x += dx;
            y += dy;
            e.LeadMain_MouseMove(1, 0, x * kTwips, y * kTwips);
            if (e.DabPixX * 100000 + e.DabPixY != before) break;
        }
        Settle();
        gPaint.dabMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        ++dabs;
    }
    gPaint.wholeCopy |= PixelsOf(e.LeadMain) != main;
    e.LeadMain_MouseUp(1, 0, x * kTwips, y * kTwips);
    Settle();
    gPaint.wholeCopy |= PixelsOf(e.LeadMain) != main || PixelsOf(e.leadSrc) != src;
    ++gPaint.strokes;
}

frmEditor& PaintingEditor()
{
    frmEditor& e = Editor();
    static bool prepared = false;
    if (!prepared || e.LeadMain->Bitmap() == 0) {
        FreshSource();
        e.LoadImage(&Source());
        e.ApplyZoom(100);
        e.ToolDiameter[5] = 40;
        e.ToolIntensity[5] = 50;
        e.ToolHardness[5] = 50;
        e.SetToolValue(5);
        prepared = true;
        // The first stroke of an edit also has the system back the buffers' memory: it is
        // reported apart, the figures are those of an edit under way.
        const auto start = std::chrono::steady_clock::now();
        PaintStroke(e, 0);
        gPaint.firstStrokeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        gPaint.dabMs.clear();
    }
    return e;
}

// The last recorded step: its bytes beside two copies (3 bytes a pixel) of its bounding box.
void MeasureLastStep(frmEditor& e)
{
    const int k = e.UndoCount - 1;
    if (k < 0) return;
    const imaging::Region* region = imaging::RegionFromHandle(e.UndoRegions[std::size_t(k)]);
    if (!region) return;
    double spans = 0;
    for (int y = region->FirstRow(); y < region->FirstRow() + region->RowCount(); ++y) spans += double(region->Row(y).size());
    const QRect box = region->Bounds();
    gPaint.spanBytes = spans * sizeof(imaging::Region::Span) + region->RowCount() * sizeof(std::vector<imaging::Region::Span>);
    gPaint.stepBytes = double(e.LeadUndo(k)->Values.ByteSize() + e.LeadRedo(k)->Values.ByteSize()) + gPaint.spanBytes;
    gPaint.twoRectBytes = 2.0 * 3 * double(box.width()) * double(box.height());
    gPaint.regionPixels = double(e.LeadUndo(k)->Values.PixelCount());
    gPaint.spanMarkBytes = 2 * std::ceil(spans / 8);
}

void BM_Stroke400(benchmark::State& state)
{
    frmEditor& e = PaintingEditor();
    for (auto _ : state) PaintStroke(e, gPaint.strokes);
    MeasureLastStep(e);
}

void BM_Undo(benchmark::State& state)
{
    frmEditor& e = PaintingEditor();
    for (auto _ : state) {
        state.PauseTiming();
        PaintStroke(e, gPaint.strokes);
        const uchar* main = PixelsOf(e.LeadMain);
        const uchar* src = PixelsOf(e.leadSrc);
        state.ResumeTiming();
        e.btnUndo_Click();
        Settle();
        state.PauseTiming();
        gPaint.wholeCopy |= PixelsOf(e.LeadMain) != main || PixelsOf(e.leadSrc) != src;
        state.ResumeTiming();
    }
}

void BM_Redo(benchmark::State& state)
{
    frmEditor& e = PaintingEditor();
    for (auto _ : state) {
        state.PauseTiming();
        PaintStroke(e, gPaint.strokes);
        e.btnUndo_Click();
        Settle();
        const uchar* main = PixelsOf(e.LeadMain);
        const uchar* src = PixelsOf(e.leadSrc);
        state.ResumeTiming();
        e.btnRedo_Click();
        Settle();
        state.PauseTiming();
        gPaint.wholeCopy |= PixelsOf(e.LeadMain) != main || PixelsOf(e.leadSrc) != src;
        state.ResumeTiming();
    }
}

double MeanOf(std::vector<double>::const_iterator from, std::vector<double>::const_iterator to)
{
    return from == to ? 0 : std::accumulate(from, to, 0.0) / double(to - from);
}

void PrintPaintTargets()
{
    const std::vector<double>& d = gPaint.dabMs;
    if (d.size() < 399) {
        std::printf("%-44s not measured\n", "painting");
        return;
    }
    std::vector<double> sorted = d;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::printf("%-44s %9.2f ms  (no target)\n", "first stroke of an edit, press to mouse-up", gPaint.firstStrokeMs);
    std::printf("%-44s %9.3f ms  (target < 1 ms) %s\n", "one dab of a stroke (median)", median, median < 1 ? "met" : "MISSED");
    // The first and the last hundred dabs of each stroke (399 dabs after the press).
    double first = 0, last = 0;
    const std::size_t strokes = d.size() / 399;
    for (std::size_t s = 0; s < strokes; ++s) {
        const auto begin = d.begin() + std::ptrdiff_t(s * 399);
        first += MeanOf(begin, begin + 100) / double(strokes);
        last += MeanOf(begin + 299, begin + 399) / double(strokes);
    }
    std::printf("%-44s %9.3f ms against %.3f ms (target within 20%%) %s\n", "last hundred dabs against the first", last,
                first, last <= first * 1.2 ? "met" : "MISSED");
    std::printf("%-44s %9s (target: none) %s\n", "whole-picture copies by dabs, commit, undo", gPaint.wholeCopy ? "some" : "none",
                gPaint.wholeCopy ? "MISSED" : "met");
    // The spans: those of the region and a mark a span on either side.
    const double limit = 6 * gPaint.regionPixels + gPaint.spanBytes + gPaint.spanMarkBytes;
    std::printf("%-44s %9.2f MB beside %.2f MB for two copies of its box; %.0f region pixels (target <= 6 B a pixel + spans) %s\n",
                "undo store of one stroke", gPaint.stepBytes / 1e6, gPaint.twoRectBytes / 1e6, gPaint.regionPixels,
                gPaint.stepBytes <= limit ? "met" : "MISSED");
}

BENCHMARK(BM_HandIn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ZoomAndPaint)->Arg(1)->Arg(6)->Arg(25)->Arg(100)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollStep400)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stroke400)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    PrintTarget(reporter, "stroke of 400 dabs, press to mouse-up", "BM_Stroke400/iterations:3/real_time", 300);
    PrintTarget(reporter, "undo of a stroke", "BM_Undo/iterations:3/real_time", 20);
    PrintTarget(reporter, "redo of a stroke", "BM_Redo/iterations:3/real_time", 20);
    PrintPaintTargets();
    benchmark::Shutdown();
    return 0;
}
