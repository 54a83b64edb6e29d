#pragma once
// What the benchmark programs share: each benchmark is run five times unless the command
// line says how often, and a reporter keeps every figure's real time per iteration in
// milliseconds (the median of the repetitions, which the load of a shared machine disturbs far
// less than the mean) for the target lines printed after the runs.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vtbench {

class MedianReporter : public benchmark::ConsoleReporter {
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
                    for (const auto& [counter, value] : r.counters) ms[name + ":" + counter] = value.value;
                    medians.insert(name);
                }
            } else if (!medians.count(name)) {
                ms[name] = r.GetAdjustedRealTime();  // the last repetition until the median comes
                for (const auto& [counter, value] : r.counters) ms[name + ":" + counter] = value.value;
            }
        }
    }
    // The figure of a run name ("BM_Name/real_time", a counter as "BM_Name/real_time:counter"),
    // or nullptr when it was not measured.
    const double* Find(const std::string& name) const
    {
        const auto it = ms.find(name);
        return it == ms.end() ? nullptr : &it->second;
    }
    std::map<std::string, double> ms;
    std::set<std::string> medians;
};

// benchmark::Initialize with five repetitions reported as aggregates added unless
// --benchmark_repetitions is given.
inline void InitializeRepeated(int argc, char** argv)
{
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        args.push_back(repetitions);
        args.push_back(aggregatesOnly);
    }
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
}

}  // namespace vtbench

namespace vtbench {

// "<what>  <ms>  (target <= <ms>) met|MISSED" for a figure of `rep`.
inline void PrintTimeTarget(const MedianReporter& rep, const char* what, const char* name, double targetMs)
{
    const double* t = rep.Find(name);
    if (!t) {
        std::printf("%-44s not measured\n", what);
        return;
    }
    std::printf("%-44s %9.2f ms  (target <= %.0f ms) %s\n", what, *t, targetMs, *t <= targetMs ? "met" : "MISSED");
}

// The same for a figure against another one: "<what>  <ms>  <ratio>x <base>  (target <= <ratio>x)".
inline void PrintRatioTarget(const MedianReporter& rep, const char* what, const char* name, const char* base,
                             const char* baseWhat, double target)
{
    const double *a = rep.Find(name), *b = rep.Find(base);
    if (!a || !b || *b <= 0) {
        std::printf("%-44s not measured\n", what);
        return;
    }
    const double ratio = *a / *b;
    std::printf("%-44s %9.2f ms  %6.2fx %-20s (target <= %.2fx) %s\n", what, *a, ratio, baseWhat, target,
                ratio <= target ? "met" : "MISSED");
}

}  // namespace vtbench
