#pragma once
// A benchmark's time against its floor measured in the same run, printed as a ratio beside the target the
// ratio should stay within: the console report as usual, then one line per pair.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace ventrix::bench {

struct Ratio {
    std::string measured; // benchmark names as the report prints them: "renderChart/Cylinders"
    std::string floor;
    double target; // measured / floor at most this
};

// The console report, keeping each benchmark's real time per iteration in seconds, by its name and
// arguments ("BM_CylinderCore/7200", "renderChart/Cylinders"), without options such as min_time. With
// --benchmark_repetitions the least of the repetitions counts: on a busy machine other work only adds.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += '/' + run.run_name.args;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto [at, added] = realTime.emplace(name, seconds);
            if (!added)
                at->second = std::min(at->second, seconds);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTime;
};

// One line per pair whose two benchmarks ran (a filter may have left them out).
inline void printRatios(const TimesReporter& times, const std::vector<Ratio>& ratios) {
    for (const Ratio& r : ratios) {
        const auto measured = times.realTime.find(r.measured);
        const auto floor = times.realTime.find(r.floor);
        if (measured == times.realTime.end() || floor == times.realTime.end() || !(floor->second > 0))
            continue;
        const double ratio = measured->second / floor->second;
        std::printf("ratio %s / %s = %.2f  (floor 1.00, target <= %.2f)%s\n", r.measured.c_str(),
                    r.floor.c_str(), ratio, r.target, ratio <= r.target ? "" : "  above the target");
    }
}

} // namespace ventrix::bench
