// Two sides of a comparison timed in turn, one round of each after the
// other, so that whatever the machine does meanwhile meets both alike. Each
// benchmark's counters carry the median of each side and their ratio.
#ifndef BENCH_IN_TURN_H
#define BENCH_IN_TURN_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct InTurnResult {
    std::string first, second;
    double firstMs = 0, secondMs = 0;
};

// The last result of every in-turn benchmark by its label, in label order.
inline std::map<std::string, InTurnResult> &InTurnResults()
{
    static std::map<std::string, InTurnResult> results;
    return results;
}

inline double MedianMs(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template<class F> double TimeMs(F &f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Each iteration of the state runs `a` once and then `b` once; `label`
// names the pair in the closing lines.
template<class A, class B>
void InTurn(benchmark::State &state, const std::string &label, const char *nameA, A a,
    const char *nameB, B b)
{
    std::vector<double> ta, tb;
    for (auto _ : state) {
        ta.push_back(TimeMs(a));
        tb.push_back(TimeMs(b));
    }
    InTurnResult r {nameA, nameB, MedianMs(ta), MedianMs(tb)};
    state.counters[std::string(nameA) + "_ms"] = r.firstMs;
    state.counters[std::string(nameB) + "_ms"] = r.secondMs;
    if (r.secondMs > 0)
        state.counters["ratio"] = r.firstMs / r.secondMs;
    InTurnResults()[label] = r;
}

// After the run: one line per in-turn benchmark with both medians and the ratio.
inline void PrintInTurnRatios()
{
    for (const auto &[name, r] : InTurnResults())
        if (r.secondMs > 0)
            std::printf("%s: %s %.3f ms, %s %.3f ms, ratio %.2f\n", name.c_str(), r.first.c_str(),
                r.firstMs, r.second.c_str(), r.secondMs, r.firstMs / r.secondMs);
}

} // namespace bench

#endif
