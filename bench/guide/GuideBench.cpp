// The demonstration guide waits most of its time; waiting must not keep a processor busy.
//   BM_PacedSection   a 2-s pause, a 300-px glide at 3 ms per step and a wait for a photo that
//                     times out after 2 s, at the script's own pace (target: CPU <= 5 % of real time)
//   BM_WholeDemonstration  the whole demonstration on the real windows with the real clock at
//                     pacing 0, from the prompt to the final question (target: under 60 s), with
//                     the time of each stage

#include "DemonstrationSetup.h"
#include "guide/GuideRuntime.h"
#include "workspace/TrimAndRotate.h"

#include "core/NumberedError.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace {

TrimAndRotate& Workspace()
{
    static TrimAndRotate* w = [] {
        auto* ws = new TrimAndRotate;
        ws->resize(1280, 720);
        ws->show();
        ws->activateWindow();
        ws->SetGuideRuntime(vt::guide::MakeGuideRuntime(1.0));
        QApplication::processEvents();
        return ws;
    }();
    return *w;
}

void BM_PacedSection(benchmark::State& state)
{
    TrimAndRotate& w = Workspace();
    vt::guide::GuideClock& clock = *w.GuideRt().Clock;
    const QPoint from = w.mapToGlobal(QPoint(100, 300));
    for (auto _ : state) {
        w.GuideStopRequested = false;
        w.GuidePause(2);
        w.GuidePutCursor(from);
        w.GuideMoveCursor(from.x(), from.y(), from.x() + 300, from.y(), 2, 3);
        try {
            w.GuideWaitForPhoto(clock.Now(), 2.0);
        } catch (const vt::NumberedError& e) {
            if (e.Number() != 20618) state.SkipWithError("the wait failed otherwise");
        }
    }
}

BENCHMARK(BM_PacedSection)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(1);

// The last whole run: its length, the start of each stage, and how it ended.
vtbench::DemonstrationRun gWholeRun;

void BM_WholeDemonstration(benchmark::State& state)
{
    // The workspace of the paced section stays out of the way of the demonstration's windows.
    for (QWidget* top : QApplication::topLevelWidgets()) top->hide();
    for (auto _ : state) gWholeRun = vtbench::PlayWholeDemonstration();
    if (!gWholeRun.Complete()) state.SkipWithError(gWholeRun.failure.toStdString().c_str());
}

BENCHMARK(BM_WholeDemonstration)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);

// Keeps the paced section's real and processor time (the median when repeated).
class ShareReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.iterations <= 0) continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            if (r.run_name.function_name != "BM_PacedSection") continue;
            real = r.GetAdjustedRealTime();
            cpu = r.GetAdjustedCPUTime();
        }
    }
    double real = 0, cpu = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=3";
    if (!repetitionsGiven) args.push_back(repetitions);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    ShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.real <= 0) {
        std::printf("%-40s not measured\n", "paced section");
    } else {
        const double share = 100.0 * reporter.cpu / reporter.real;
        std::printf("%-40s %9.0f ms real %7.1f ms CPU %5.2f%% (target <= 5.00%%) %s\n", "paced section", reporter.real,
                    reporter.cpu, share, share <= 5.0 ? "met" : "MISSED");
    }
    vtbench::ReportWholeDemonstration(gWholeRun, 60.0);
    benchmark::Shutdown();
    return 0;
}
