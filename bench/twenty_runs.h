#pragma once
// Twenty single runs of a benchmark, reported as their mean, median and
// spread (min, max) only: the figures of the README.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace rqpa::bench {

inline void twentyRuns(benchmark::internal::Benchmark* bench)
{
    bench->Iterations(1)
        ->Repetitions(20)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

// Measures the program (`measure(true)`) and its reference
// (`measure(false)`) one after the other, each first in turn, so that
// neither always runs on the warmer machine: {program, reference}.
template <typename Measure>
auto inTurn(bool& programFirst, Measure measure)
{
    decltype(measure(true)) program{};
    decltype(measure(true)) reference{};
    if (programFirst) {
        program = measure(true);
        reference = measure(false);
    } else {
        reference = measure(false);
        program = measure(true);
    }
    programFirst = !programFirst;
    return std::pair{program, reference};
}

} // namespace rqpa::bench
