// One step of the adjustment window's result pane: the pane-sized working copy copied, both
// value sets (the edited values and the monitor adjustment, all nine values non-zero)
// applied, and the pane repainted offscreen. Target: at most 4 ms for a 640 x 480 pane.
//   BM_CopyPane         copy baseline of the pane picture
//   BM_ResultPaneStep   the step as a slider change runs it
// One value step of the live corrections window: the workspace's 1600 x 1200 working copy
// rebuilt with the eight slider values and the nine monitor values, and the display
// repainted. Targets: at most 16 ms and at most 1.5x the adjustment alone (what is not the
// adjustment, the copy and the repaint, costs at most half as much again), and the same time
// whether a 6 MP or a 27 MP photo lies behind the working copy (27 MP / 6 MP at most 1.1: the
// step never reads the full photo).
//   BM_CopyDisplay          copy baseline of the 1600 x 1200 working copy
//   BM_AdjustDisplay        baseline: the same two value sets applied to the same working
//                           copy in place (its fresh copy is not timed)
//   BM_LiveSliderStep/6     the step over a 6 MP photo
//   BM_LiveSliderStep/27    the step over a 27 MP photo

#include "correction/ImageAdjustment.h"
#include "correction/ImageAdjustmentWindow.h"
#include "correction/frmAdjust.h"

#include "workspace/AppGlobals.h"
#include "workspace/SettingsLoader.h"
#include "workspace/TrimAndRotate.h"

#include "settings/Settings.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QTemporaryDir>

#include "BenchReport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <utility>

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kDisplayWidth = 1600, kDisplayHeight = 1200;

imaging::Picture MakePicture(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb((x * 7 + y) & 255, (y * 5 + x / 3) & 255, (x ^ y) & 255);
    }
    return imaging::Picture(img);
}

imaging::Picture MakePane()
{
    return MakePicture(kWidth, kHeight);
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

void BM_CopyDisplay(benchmark::State& state)
{
    const imaging::Picture copy = MakePicture(kDisplayWidth, kDisplayHeight);
    QImage dst(copy.Image().size(), copy.Image().format());
    for (auto _ : state) {
        std::memcpy(dst.bits(), copy.Image().constBits(), std::size_t(copy.Image().sizeInBytes()));
        benchmark::DoNotOptimize(dst.bits());
        benchmark::ClobberMemory();
    }
}

// The values the live step works with: the window's eight (its black threshold is 0) and the
// monitor's nine.
constexpr vt::correction::AdjustmentValues kLiveProfile{120, 200, -100, 300, 250, 50, -40, 30, 150};
constexpr vt::correction::AdjustmentValues kLiveMonitor{20, 40, 30, -200, 100, 10, 5, -5, 20};

void BM_AdjustDisplay(benchmark::State& state)
{
    const imaging::Picture copy = MakePicture(kDisplayWidth, kDisplayHeight);
    vt::correction::AdjustmentValues sliders = kLiveProfile;
    sliders[vt::correction::kBlackThreshold] = 0;
    for (auto _ : state) {
        state.PauseTiming();
        imaging::Picture p = copy;
        p.OwnPixels();
        vt::correction::AdjustmentValues a = sliders, m = kLiveMonitor;
        vt::correction::AdjustmentForce af{}, mf{};
        state.ResumeTiming();
        vt::correction::ApplyImageAdjustments(p, {{&a, &af, false}, {&m, &mf, false}});
        benchmark::DoNotOptimize(p.Image().constBits());
    }
}

// A photo of about `megapixels` million pixels in 3:2.
imaging::Picture MakePhoto(int megapixels)
{
    const int height = int(std::lround(std::sqrt(megapixels * 1e6 / 1.5)));
    return MakePicture(int(std::lround(height * 1.5)), height);
}

void BM_LiveSliderStep(benchmark::State& state)
{
    QTemporaryDir folder;
    settings::SetStoreFolder(folder.path());
    gAppPath = folder.path();
    gColorMode = true;
    gShapeType = 0;
    TrimAndRotate workspace;
    workspace.resize(kDisplayWidth + 40, kDisplayHeight + 40);
    workspace.show();
    // The display shows the whole working copy, pixel for pixel.
    for (QWidget* area : {static_cast<QWidget*>(workspace.frDisplay), static_cast<QWidget*>(workspace.frDisplBack)})
        area->setGeometry(0, 0, kDisplayWidth, kDisplayHeight);
    workspace.LeadDispl->setGeometry(0, 0, kDisplayWidth, kDisplayHeight);
    workspace.LeadDispl->show();
    workspace.LeadSource->SetBitmap(MakePhoto(int(state.range(0))));
    workspace.LeadTemp->SetBitmap(MakePicture(kDisplayWidth, kDisplayHeight));
    gImageAdj = kLiveProfile;
    gDisplayAdj = kLiveMonitor;

    auto* window = new frmAdjust(&workspace, nullptr);
    window->Form_Load();
    ui::ShowModeless(window, nullptr);
    int step = 0;
    for (auto _ : state) {
        // One slider moves by its small change, the next one the next time; each moves up and
        // back down in turn, so the values stay where they are.
        const int index = step % 8;
        QScrollBar* slider = window->Slider(index);
        slider->setValue(slider->value() + ((step / 8) % 2 == 0 ? slider->singleStep() : -slider->singleStep()));
        ++step;
        workspace.LeadDispl->repaint();
        benchmark::DoNotOptimize(workspace.LeadDispl->Picture().Image().constBits());
    }
    window->btnCancel_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

BENCHMARK(BM_CopyPane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResultPaneStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AdjustDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
// The two steps are compared with each other within a tenth: more runs than the rest take.
BENCHMARK(BM_LiveSliderStep)->Arg(6)->Arg(27)->Repetitions(15)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    const auto live6 = reporter.ms.find("BM_LiveSliderStep/6/repeats:15/real_time");
    const auto live27 = reporter.ms.find("BM_LiveSliderStep/27/repeats:15/real_time");
    const auto adjust = reporter.ms.find("BM_AdjustDisplay/real_time");
    const auto display = reporter.ms.find("BM_CopyDisplay/real_time");
    if (live6 == reporter.ms.end() || live27 == reporter.ms.end() || adjust == reporter.ms.end() ||
        adjust->second <= 0) {
        std::printf("%-40s not measured\n", "live slider step (1600x1200)");
    } else {
        const double base = adjust->second;
        const double copy = display == reporter.ms.end() ? 0 : display->second;
        std::printf("%-40s %9.2f ms  (copy %.2f ms, no target)\n", "adjustment alone (1600x1200)", base, copy);
        for (const auto& [what, ms] : {std::pair{"live slider step, 6 MP photo", live6->second},
                                       std::pair{"live slider step, 27 MP photo", live27->second}}) {
            const double ratio = ms / base;
            std::printf("%-40s %9.2f ms  %6.2fx adjustment  (target <= 16.00 ms, <= 1.50x) %s\n", what, ms, ratio,
                        ms <= 16.0 && ratio <= 1.5 ? "met" : "MISSED");
        }
        const double worst = std::max(live6->second, live27->second);
        const double ratio = live6->second > 0 ? live27->second / live6->second : 0.0;
        std::printf("%-40s %9.2f     (target <= 1.10) %s\n", "live slider step, 27 MP / 6 MP", ratio,
                    ratio <= 1.1 && worst > 0 ? "met" : "MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
