// One step of the adjustment window's result pane: the pane-sized working copy copied, both
// value sets (the edited values and the monitor adjustment, all nine values non-zero)
// applied, and the pane repainted offscreen. Target: at most 4 ms for a 640 x 480 pane.
//   BM_CopyPane         copy baseline of the pane picture
//   BM_ResultPaneStep   the step as a slider change runs it

#include "correction/ImageAdjustment.h"
#include "correction/ImageAdjustmentWindow.h"

#include "workspace/SettingsLoader.h"

#include <QApplication>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kWidth = 640, kHeight = 480;

imaging::Picture MakePane()
{
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < kWidth; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return imaging::Picture(img);
}

void BM_CopyPane(benchmark::State& state)
{
    const imaging::Picture pane = MakePane();
    QImage dst(pane.Image().size(), pane.Image().format());
    for (auto _ : state) {
        std::memcpy(dst.bits(), pane.Image().constBits(), std::size_t(pane.Image().sizeInBytes()));
        benchmark::DoNotOptimize(dst.bits());
        benchmark::ClobberMemory();
    }
}

void BM_ResultPaneStep(benchmark::State& state)
{
    gColorMode = true;
    ImageAdjustment window;
    window.show();
    window.LeadDst->resize(kWidth, kHeight);
    window.LeadMain->resize(kWidth, kHeight);
    window.LeadMain->SetBitmap(MakePane());
    const vt::correction::AdjustmentValues edited{120, 200, -100, 300, 250, 50, -40, 30, 150};
    const vt::correction::AdjustmentValues monitor{20, 40, 30, -200, 100, 10, 5, -5, 20};
    int step = 0;
    for (auto _ : state) {
        // A slider step: one value moves, everything is rendered anew.
        window.EditValues = edited;
        window.EditValues[0] = std::int16_t(edited[0] + (step++ & 1));
        gDisplayAdj = monitor;
        window.RenderResultPane();
        window.LeadDst->repaint();
        benchmark::DoNotOptimize(window.LeadDst->Picture().Image().constBits());
    }
    window.close();
}

}  // namespace

BENCHMARK(BM_CopyPane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultPaneStep)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Repeated runs by default: the target line takes the median, steadier on a busy machine.
    vtbench::InitializeRepeated(argc, argv);
    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    const auto step = reporter.ms.find("BM_ResultPaneStep/real_time");
    const auto copy = reporter.ms.find("BM_CopyPane/real_time");
    if (step == reporter.ms.end()) {
        std::printf("%-40s not measured\n", "result-pane step (640x480)");
    } else {
        const double base = copy == reporter.ms.end() ? 0 : copy->second;
        std::printf("%-40s %9.2f ms  %6.1fx copy  (target <= 4.00 ms) %s\n", "result-pane step (640x480)", step->second,
                    base > 0 ? step->second / base : 0.0, step->second <= 4.0 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
