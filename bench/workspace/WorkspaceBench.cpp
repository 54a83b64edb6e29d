// Display redraw and output rendering of the workspace pipelines.
//   BM_CopyPhoto / BM_CopyDisplay   copy baselines (24 MP photo, display-sized copy)
//   BM_DisplayRedraw*               a profile change redrawn through the display-sized copy (target 50 ms)
//   BM_OutputBlock*                 a trimmed 35 x 45 mm block at 300 dpi from the 24 MP source (target 40 ms)

#include "workspace/DisplayPipeline.h"

#include "imaging/Transform.h"

#include <benchmark/benchmark.h>

#include <cstring>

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

void Redraw(benchmark::State& state, AdjustmentValues profile, bool colour)
{
    DisplayParams p;
    p.colourMode = colour;
    p.untrimmed = true;
    p.shadeOutside = true;
    p.frame = QRectF(500, 200, 600, 800);
    AdjustmentValues monitor{20, 0, 30, 0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        AdjustmentValues pv = profile, mv = monitor;
        AdjustmentForce pf{}, mf{};
        DisplayPictures out = RenderDisplay(DisplayCopy(), p, pv, pf, mv, mf);
        benchmark::DoNotOptimize(out.shown.Image().constBits());
    }
    state.counters["target_ms"] = 50;
}

void BM_DisplayRedrawTables(benchmark::State& state)
{
    Redraw(state, {120, 200, -100, 0, 0, 50, -40, 30, 150}, true);
}

void BM_DisplayRedrawAllValues(benchmark::State& state)
{
    Redraw(state, {120, 200, -100, 300, 250, 50, -40, 30, 150}, true);
}

void BM_DisplayRedrawBlackAndWhite(benchmark::State& state)
{
    Redraw(state, {120, 200, -100, 0, 0, 20, 0, -20, 150}, false);
}

void Output(benchmark::State& state, int tilt)
{
    // 35 x 45 mm at 300 dpi is 413 x 531 pixels of the source.
    OutputParams p;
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

}  // namespace

BENCHMARK(BM_CopyPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawTables)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawAllValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayRedrawBlackAndWhite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputBlockUntilted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OutputBlockTilted)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
