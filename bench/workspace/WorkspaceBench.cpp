// Display redraw and output rendering of the workspace pipelines.
//   BM_CopyPhoto / BM_CopyDisplay   copy baselines (24 MP photo, display-sized copy)
//   BM_DisplayRedraw*               a profile change redrawn through the display-sized copy (target 50 ms);
//                                   in black-and-white work at most 16 ms and at most 1.25x the colour
//                                   redraw of the same kind of values (BM_DisplayRedrawTables): the
//                                   grey levels cost no pass of their own. The ratio is taken from
//                                   BM_DisplayRedrawInTurns, the two redraws in turns
//   BM_OutputBlock*                 a trimmed 35 x 45 mm block at 300 dpi from the 24 MP source (target 40 ms)
//   BM_Shape*                       each frame shape on a 35 x 45 mm block at 300 dpi (target 3 ms)
//   BM_OvalDisplay / BM_OvalCut     the oval (blur 10) on the display picture (10 ms) and on a
//                                   2000 x 2600 cut of the photo (40 ms)
//   BM_Resize*                      one step of a window resize (the client area 1280 x 720 <->
//                                   1296 x 729) on the workspace window holding the 24 MP photo
//                                   tilted by 3 degrees: trimmed at most 16 ms and at most 2x the
//                                   same photo untrimmed (the ratio from BM_ResizeInTurns)
// Each target prints one line ending in "met" or "MISSED" after the run.

#include "workspace/DisplayPipeline.h"
#include "workspace/FrameShapes.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"

#include "imaging/Transform.h"

#include <QApplication>
#include <QTemporaryDir>

#include "BenchReport.h"
#include "WorkspaceSurroundings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vt::workspace;
using vt::correction::AdjustmentForce;
using vt::correction::AdjustmentValues;
using imaging::Picture;

namespace {

Picture MakePicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return Picture(img);
}

const Picture& Photo()
{
    static const Picture p = MakePicture(6000, 4000);
    return p;
}

// The working copy fitted to a display of 1600 x 1200 pixels.
const Picture& DisplayCopy()
{
    static const Picture p = [] {
        Picture d = Photo();
        imaging::ResizeBitmap(d, 1600, 1067, imaging::kResizeResample);
        return d;
    }();
    return p;
}

void CopyPixels(benchmark::State& state, const Picture& pic)
{
    const QImage& src = pic.Image();
    QImage dst(src.size(), src.format());
    dst.fill(0);
    for (auto _ : state) {
        std::memcpy(dst.bits(), src.constBits(), std::size_t(src.sizeInBytes()));
        benchmark::DoNotOptimize(dst.bits());
        benchmark::ClobberMemory();
    }
}

void BM_CopyPhoto(benchmark::State& state) { CopyPixels(state, Photo()); }
void BM_CopyDisplay(benchmark::State& state) { CopyPixels(state, DisplayCopy()); }

// One redraw of the display-sized copy with the profile values, the monitor values and the
// shading outside the frame.
void RedrawOnce(const AdjustmentValues& profile, bool colour, int shape = 0)
{
    DisplayParams p;
    p.colourMode = colour;
    p.frameShape = shape;
    p.makeShapeFrame = MakeShapeFrame;
    p.untrimmed = true;
    p.shadeOutside = true;
    p.frame = QRectF(500, 200, 600, 800);
    AdjustmentValues pv = profile, mv{20, 0, 30, 0, 0, 0, 0, 0, 0};
    AdjustmentForce pf{}, mf{};
    DisplayPictures out = RenderDisplay(DisplayCopy(), p, pv, pf, mv, mf);
    benchmark::DoNotOptimize(out.shown.Image().constBits());
}

void Redraw(benchmark::State& state, AdjustmentValues profile, bool colour, int shape = 0)
{
    for (auto _ : state) RedrawOnce(profile, colour, shape);
    state.counters["target_ms"] = 50;
}

const AdjustmentValues kTablesValues{120, 200, -100, 0, 0, 50, -40, 30, 150};
const AdjustmentValues kBlackAndWhiteValues{120, 200, -100, 0, 0, 20, 0, -20, 150};

void BM_DisplayRedrawTables(benchmark::State& state)
{
    Redraw(state, kTablesValues, true);
}

void BM_DisplayRedrawAllValues(benchmark::State& state)
{
    Redraw(state, {120, 200, -100, 300, 250, 50, -40, 30, 150}, true);
}

void BM_DisplayRedrawBlackAndWhite(benchmark::State& state)
{
    Redraw(state, kBlackAndWhiteValues, false);
}

// The colour redraw with tables and the black-and-white one in turns, each timed on its own:
// their ratio comes from the same moments of the machine, which the drift of a busy machine
// between two separate runs would otherwise decide.
void BM_DisplayRedrawInTurns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration colour{}, blackAndWhite{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        RedrawOnce(kTablesValues, true);
        const auto t1 = Clock::now();
        RedrawOnce(kBlackAndWhiteValues, false);
        const auto t2 = Clock::now();
        colour += t1 - t0;
        blackAndWhite += t2 - t1;
    }
    state.counters["bw_per_tables"] = std::chrono::duration<double>(blackAndWhite).count() /
                                      std::max(1e-12, std::chrono::duration<double>(colour).count());
}

// The trimmed photo shown with the oval.
void BM_DisplayRedrawOval(benchmark::State& state)
{
    Redraw(state, {120, 200, -100, 300, 250, 50, -40, 30, 150}, true, kShapeOval);
}

void Output(benchmark::State& state, int tilt, int shape = 0)
{
    // 35 x 45 mm at 300 dpi is 413 x 531 pixels of the source.
    OutputParams p;
    p.frameShape = shape;
    p.makeShapeFrame = MakeShapeFrame;
    p.trimmed = true;
    p.tiltDegrees = tilt;
    p.trimScale = 6000.0 / 1600.0;
    p.frame = QRectF(2400 / p.trimScale, 1500 / p.trimScale, 413 / p.trimScale, 531 / p.trimScale);
    for (auto _ : state) {
        AdjustmentValues v{120, 200, -100, 300, 250, 50, -40, 30, 150};
        AdjustmentForce f{};
        Picture out = RenderOutput(Photo(), p, v, f);
        benchmark::DoNotOptimize(out.Image().constBits());
    }
    state.counters["target_ms"] = 40;
}

void BM_OutputBlockUntilted(benchmark::State& state) { Output(state, 0); }
void BM_OutputBlockTilted(benchmark::State& state) { Output(state, 3); }
void BM_OutputBlockOval(benchmark::State& state) { Output(state, 3, kShapeOval); }

// A cut of the photo: the block, the display picture or a large part of the photo.
Picture Cut(int w, int h)
{
    Picture p = Photo();
    imaging::TrimBitmap(p, 1000, 500, w, h);
    return p;
}

// One frame shape on a fresh copy of `base` per iteration; the copy is not timed.
void Shape(benchmark::State& state, const Picture& base, int shape)
{
    gOvalShape = 10;
    gOvalBlur = 10;
    for (auto _ : state) {
        state.PauseTiming();
        Picture p = base;
        p.Pixels().detach();
        state.ResumeTiming();
        MakeShapeFrame(p, shape);
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

const Picture& Block()
{
    static const Picture p = Cut(413, 531);
    return p;
}

void BM_ShapeBlock(benchmark::State& state) { Shape(state, Block(), int(state.range(0))); }
void BM_OvalDisplay(benchmark::State& state) { Shape(state, DisplayCopy(), kShapeOval); }
void BM_OvalCut(benchmark::State& state)
{
    static const Picture cut = Cut(2000, 2600);
    Shape(state, cut, kShapeOval);
}

vtbench::CountingPrompter* gPrompter = nullptr;

// The workspace window over a client area of 1280 x 720 pixels with the 24 MP photo tilted by
// 3 degrees under the frame of a 30 x 40 mm format, then trimmed or not. Both are made when
// the first resize benchmark starts, after the redraws: once their pictures are in the
// process, every display-sized picture of a redraw comes from freshly mapped pages, whose
// page faults would be timed with it.
TrimAndRotate& PhotoWindow(bool trimmed)
{
    auto make = [](bool trim) {
        auto* w = new TrimAndRotate;
        w->SetHostClientSize(QSize(1280, 720));
        w->EndProgram = [] {};
        w->Form_Load();
        w->LeadSource->SetBitmap(Photo());
        w->Image_Transfer();
        w->RotateSlider->setValue(3);
        if (trim) w->LeadDispl_dblClick();
        return w;
    };
    static TrimAndRotate* trimmedWindow = make(true);
    static TrimAndRotate* untrimmedWindow = make(false);
    return trimmed ? *trimmedWindow : *untrimmedWindow;
}

// One step of a resize: the client area changes between two sizes a window manager's live
// resize passes through; `wide` tells which of them the window has.
void ResizeStep(TrimAndRotate& w, bool& wide)
{
    wide = !wide;
    w.FitToHostClient(wide ? QSize(1296, 729) : QSize(1280, 720));
}

bool gTrimmedWide = false, gUntrimmedWide = false;

void BM_ResizeTrimmed(benchmark::State& state)
{
    TrimAndRotate& w = PhotoWindow(true);
    for (auto _ : state) ResizeStep(w, gTrimmedWide);
}

void BM_ResizeUntrimmed(benchmark::State& state)
{
    TrimAndRotate& w = PhotoWindow(false);
    for (auto _ : state) ResizeStep(w, gUntrimmedWide);
}

// The two in turns, each timed on its own, for their ratio.
void BM_ResizeInTurns(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    TrimAndRotate& trimmed = PhotoWindow(true);
    TrimAndRotate& untrimmed = PhotoWindow(false);
    Clock::duration t{}, u{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ResizeStep(trimmed, gTrimmedWide);
        const auto t1 = Clock::now();
        ResizeStep(untrimmed, gUntrimmedWide);
        const auto t2 = Clock::now();
        t += t1 - t0;
        u += t2 - t1;
    }
    state.counters["trimmed_per_untrimmed"] =
        std::chrono::duration<double>(t).count() / std::max(1e-12, std::chrono::duration<double>(u).count());
}

}  // namespace

BENCHMARK(BM_CopyPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawTables)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawAllValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawBlackAndWhite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputBlockUntilted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputBlockTilted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawOval)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputBlockOval)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeBlock)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OvalDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OvalCut)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeTrimmed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeUntrimmed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResizeInTurns)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// One line per target: the time, its ratio to a baseline when one is named, met or MISSED. The
// ratio is `ratioFigure` when that was measured (the two timed in turns), else the quotient of
// the two runs.
void PrintTarget(const vtbench::MedianReporter& rep, const char* what, const std::string& name, double targetMs,
                 const char* base = nullptr, double targetRatio = 0, const char* ratioFigure = nullptr)
{
    const auto a = rep.ms.find(name + "/real_time");
    if (a == rep.ms.end()) {
        std::printf("%-44s not measured\n", what);
        return;
    }
    std::string ratio;
    bool met = a->second <= targetMs;
    if (base) {
        const auto b = rep.ms.find(std::string(base) + "/real_time");
        const double* inTurns = ratioFigure ? rep.Find(ratioFigure) : nullptr;
        if (inTurns || (b != rep.ms.end() && b->second > 0)) {
            const double r = inTurns ? *inTurns : a->second / b->second;
            char text[96];
            if (targetRatio > 0)
                std::snprintf(text, sizeof text, "  %6.2fx %s (<= %.2fx)", r, base, targetRatio);
            else
                std::snprintf(text, sizeof text, "  %6.2fx %s", r, base);
            ratio = text;
            if (targetRatio > 0) met = met && r <= targetRatio;
        } else if (targetRatio > 0) {
            met = false;  // a ratio target without its baseline is not met
        }
    }
    std::printf("%-44s %8.2f ms%s (target <= %.0f ms) %s\n", what, a->second, ratio.c_str(), targetMs,
                met ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir settingsDir, programDir;
    gPrompter = vtbench::SetUpWorkspaceSurroundings(settingsDir.path(), programDir.path(), 2);
    gAimingFrameType = QStringLiteral("1");
    gColorMode = true;

    vtbench::InitializeRepeated(argc, argv);
    Photo();
    DisplayCopy();
    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    PrintTarget(reporter, "display redraw, tables", "BM_DisplayRedrawTables", 50);
    PrintTarget(reporter, "display redraw, all values", "BM_DisplayRedrawAllValues", 50);
    PrintTarget(reporter, "display redraw, black and white", "BM_DisplayRedrawBlackAndWhite", 16,
                "BM_DisplayRedrawTables", 1.25, "BM_DisplayRedrawInTurns/real_time:bw_per_tables");
    PrintTarget(reporter, "display redraw with the oval", "BM_DisplayRedrawOval", 50);
    PrintTarget(reporter, "output block", "BM_OutputBlockUntilted", 40);
    PrintTarget(reporter, "output block, tilted", "BM_OutputBlockTilted", 40);
    PrintTarget(reporter, "output block, tilted, with the oval", "BM_OutputBlockOval", 40);
    static const char* shapes[] = {"right corner", "left corner", "oval", "right quarter circle",
                                   "left quarter circle"};
    for (int shape = 1; shape <= 5; ++shape)
        PrintTarget(reporter, (std::string("block 413x531, ") + shapes[shape - 1]).c_str(),
                    "BM_ShapeBlock/" + std::to_string(shape), 3);
    PrintTarget(reporter, "oval on the display picture 1600x1067", "BM_OvalDisplay", 10, "BM_CopyDisplay");
    PrintTarget(reporter, "oval on a 2000x2600 cut", "BM_OvalCut", 40);
    PrintTarget(reporter, "resize with a trimmed, tilted photo", "BM_ResizeTrimmed", 16, "BM_ResizeUntrimmed", 2.0,
                "BM_ResizeInTurns/real_time:trimmed_per_untrimmed");
    if (gPrompter->prompts > 0) std::printf("%d unexpected prompts: figures not valid\n", gPrompter->prompts);
    benchmark::Shutdown();
    return 0;
}
