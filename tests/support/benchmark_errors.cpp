// A benchmark program for the test of the benchmarks' run
// (tests/scripts/benchmark_errors.sh), one benchmark for each way a
// benchmark ends: Measured measures, Refused reports an error, as a
// benchmark does when what it measured went wrong, and Crashed ends the
// program. BENCHMARK_FILTER picks them.

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

void Measured(benchmark::State& state)
{
    int sum = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sum += 1);
    }
}
BENCHMARK(Measured)->Iterations(1);

void Refused(benchmark::State& state)
{
    for (auto _ : state) {
        state.SkipWithError("the answer never came");
        break;
    }
}
BENCHMARK(Refused)->Iterations(1);

void Crashed(benchmark::State& state)
{
    for (auto _ : state) {
        std::abort();
    }
}
BENCHMARK(Crashed)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
