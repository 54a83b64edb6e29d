#pragma once
// A console reporter that also keeps each benchmark's real time per iteration (ms) for the
// target lines: the median when the run was repeated (--benchmark_repetitions), which the
// load of a shared machine disturbs far less than the mean.

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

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
                    medians.insert(name);
                }
            } else if (!medians.count(name)) {
                ms[name] = r.GetAdjustedRealTime();  // the last repetition until the median comes
            }
        }
    }
    std::map<std::string, double> ms;
    std::set<std::string> medians;
};

// Initialises the library with five repetitions and only their aggregates reported, unless
// the command line asks for repetitions itself.
inline void InitializeRepeated(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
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
