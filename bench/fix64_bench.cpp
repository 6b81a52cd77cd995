// Fixed-point multiply, divide, square root and sine per call beside the float operations over the
// same operands, at three array sizes. Both sides store every result, so neither measures only the
// latency of a running sum. The ratios (fixed / float) are printed from the medians.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

#include "battle/fix64.h"
#include "bench_ratio.h"

namespace {

// Each benchmark fetches a shared set of operand pairs for its size, and a runner applies one
// operation index by index into an output vector. Every pair is kept in both formats, so fa[i] and
// a[i] come from the same draw and the two runners work on matching inputs. The reporter collects
// the results, and main then looks them up by benchmark name to print the ratios.
struct Operands {
    std::vector<Fix64> fa, fb;
    std::vector<float> a, b;
};

// Fills the set for a size on first request and reuses it afterwards. Adding another size to a
// std::map does not move existing entries, so a returned reference stays valid.
const Operands& Data(std::size_t n) {
    static std::map<std::size_t, Operands> cache;
    auto& d = cache[n];
    if (d.a.empty()) {
        // The fixed seed restarts for each size, so the 1000 pairs are also the first 1000 of the
        // 10000 set.
        std::mt19937 rng(7);
        // The range stays above zero, which keeps the float divisors nonzero and the square root
        // inputs positive.
        std::uniform_real_distribution<float> value(0.5f, 1000.0f);
        for (std::size_t i = 0; i < n; ++i) {
            float x = value(rng), y = value(rng);
            d.a.push_back(x);
            d.b.push_back(y);
            d.fa.push_back(Fix64::FromFloatSilent(x));
            d.fb.push_back(Fix64::FromFloatSilent(y));
        }
    }
    return d;
}

template <class Op>
void RunFix(benchmark::State& state, Op op) {
    const Operands& d = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<Fix64> out(d.fa.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.fa.size(); ++i) out[i] = op(d.fa[i], d.fb[i]);
        // Exposes the buffer to the optimizer; with the clobber below, the stores count as
        // observed and cannot be dropped.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts single operations, not passes: 50 iterations at size 1000 give 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <class Op>
void RunFloat(benchmark::State& state, Op op) {
    const Operands& d = Data(static_cast<std::size_t>(state.range(0)));
    std::vector<float> out(d.a.size());
    for (auto _ : state) {
        for (std::size_t i = 0; i < d.a.size(); ++i) out[i] = op(d.a[i], d.b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Fix64Mul(benchmark::State& s) { RunFix(s, [](Fix64 a, Fix64 b) { return a * b; }); }
void BM_FloatMul(benchmark::State& s) { RunFloat(s, [](float a, float b) { return a * b; }); }
void BM_Fix64Div(benchmark::State& s) { RunFix(s, [](Fix64 a, Fix64 b) { return a / b; }); }
void BM_FloatDiv(benchmark::State& s) { RunFloat(s, [](float a, float b) { return a / b; }); }
void BM_Fix64Sqrt(benchmark::State& s) { RunFix(s, [](Fix64 a, Fix64) { return Fix64::Sqrt(a); }); }
void BM_FloatSqrt(benchmark::State& s) { RunFloat(s, [](float a, float) { return std::sqrt(a); }); }
void BM_Fix64Sin(benchmark::State& s) { RunFix(s, [](Fix64 a, Fix64) { return Fix64::Sin(a); }); }
// std::sin takes radians, so the operand is scaled first (90 becomes about 1.5708), and that
// multiplication is part of the float time.
void BM_FloatSin(benchmark::State& s) { RunFloat(s, [](float a, float) { return std::sin(a * 0.017453292f); }); }

#define SIZES ->Arg(1000)->Arg(10000)->Arg(100000)
BENCHMARK(BM_Fix64Mul) SIZES;
BENCHMARK(BM_FloatMul) SIZES;
BENCHMARK(BM_Fix64Div) SIZES;
BENCHMARK(BM_FloatDiv) SIZES;
BENCHMARK(BM_Fix64Sqrt) SIZES;
BENCHMARK(BM_FloatSqrt) SIZES;
BENCHMARK(BM_Fix64Sin) SIZES;
BENCHMARK(BM_FloatSin) SIZES;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper call, fixed / float, reference: the float operation storing each result (medians, same run):\n");
    // The names must match the registered ones plus their size suffix: "Mul" and "1000" look up
    // BM_Fix64Mul/1000 and BM_FloatMul/1000.
    for (const char* op : {"Mul", "Div", "Sqrt", "Sin"})
        for (const char* n : {"1000", "10000", "100000"})
            reporter.PrintTimeRatio(std::string(op) + " at " + n, std::string("BM_Fix64") + op + "/" + n,
                                std::string("BM_Float") + op + "/" + n);
    benchmark::Shutdown();
    return 0;
}
