// Keeps each benchmark's time per iteration (the median of repetitions when
// there are some) while printing the runs as usual, so that a benchmark
// program can print its ratios at the end.
#ifndef BENCH_RATIO_REPORTER_H
#define BENCH_RATIO_REPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times[r.run_name.str()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `a` over the time of `b`; 0 when either did not run.
    double Ratio(const std::string &a, const std::string &b) const
    {
        auto x = times.find(a), y = times.find(b);
        if (x == times.end() || y == times.end() || y->second <= 0)
            return 0;
        return x->second / y->second;
    }
};

} // namespace bench

#endif
