// The retouching dabs on a 6000 x 4000 photo at 100 %, offscreen, each with the painting of its
// screen rectangle:
//   BM_CloneDab      a clone dab of a 100 px brush (target 3 ms)
//   BM_PatchDab/4    a blur patch dab of 200 px at 100 % strength (target 3 ms)
//   BM_PatchDab/10   a red-eye patch dab of 200 px (target 3 ms)
// Each iteration is one mouse move within a stroke, far enough for a dab to be due.

#include "EditorBenchSupport.h"

#include "BenchReport.h"

#include "settings/Settings.h"
#include "ui/Units.h"
#include "workspace/AppGlobals.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double kTwips = 15;

frmEditor& Editor()
{
    static frmEditor* editor = [] {
        auto* source = new imaging::LeadControl;
        source->SetBitmap(vtbench::PatternPhoto(6000, 4000));
        frmEditor& e = vtbench::BenchEditor();
        e.LoadImage(source);
        e.ApplyZoom(100);
        return &e;
    }();
    return *editor;
}

bool gEveryMoveDabbed = true;

// Presses at (x, y), then moves `step` pixels at a time back and forth across the view, one
// dab per iteration; the stroke ends after the loop.
void Stroke(benchmark::State& state, frmEditor& e, int step, int shift = 0)
{
    int x = 200, y = 400, dx = step;
    e.LeadMain_MouseDown(1, shift, x * kTwips, y * kTwips);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (x + dx < 200 || x + dx > 1400) dx = -dx;
        x += dx;
        const long before = e.DabPixX;
        e.LeadMain_MouseMove(1, 0, x * kTwips, y * kTwips);
        QCoreApplication::processEvents();
        gEveryMoveDabbed &= e.DabPixX != before;
    }
    e.LeadMain_MouseUp(1, 0, x * kTwips, y * kTwips);
    QCoreApplication::processEvents();
}

void BM_CloneDab(benchmark::State& state)
{
    frmEditor& e = Editor();
    e.ToolDiameter[2] = 100;
    e.ToolIntensity[2] = 80;
    e.ToolHardness[2] = 50;
    e.SetToolValue(2);
    // The source 300 pixels below the strokes.
    e.LeadMain_MouseDown(1, 4, 200 * kTwips, 700 * kTwips);
    e.LeadMain_MouseUp(1, 4, 200 * kTwips, 700 * kTwips);
    Stroke(state, e, int(e.OutlineWidthPix / 10) + 1);
}

void BM_PatchDab(benchmark::State& state)
{
    frmEditor& e = Editor();
    const int tool = int(state.range(0));
    e.ToolDiameter[std::size_t(tool)] = 200;
    e.ToolIntensity[4] = -1000;
    e.SetToolValue(tool);
    Stroke(state, e, int(e.OutlineWidthPix / 5) + 1);
}

BENCHMARK(BM_CloneDab)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);
BENCHMARK(BM_PatchDab)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    vtbench::SetUpEditorBench(home);
    vtbench::InitializeRepeated(argc, argv);
    Editor();
    vtbench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nTargets\n");
    const struct {
        const char* what;
        const char* name;
    } targets[] = {
        {"clone dab, 100 px brush, 6000x4000", "BM_CloneDab/iterations:300/real_time"},
        {"blur patch dab, 200 px, 6000x4000", "BM_PatchDab/4/iterations:300/real_time"},
        {"red-eye patch dab, 200 px, 6000x4000", "BM_PatchDab/10/iterations:300/real_time"},
    };
    for (const auto& t : targets) {
        const double* ms = reporter.Find(t.name);
        if (ms == nullptr)
            std::printf("%-44s not measured\n", t.what);
        else
            std::printf("%-44s %9.3f ms  (target < 3 ms) %s\n", t.what, *ms, *ms < 3 ? "met" : "MISSED");
    }
    std::printf("%-44s %9s (target: every move) %s\n", "a dab laid at every move", gEveryMoveDabbed ? "yes" : "no",
                gEveryMoveDabbed ? "met" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
