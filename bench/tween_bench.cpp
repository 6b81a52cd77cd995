// Running float tweens stepped by whole player frames (the Tweens phase: timing, ease, setter), beside
// a bare loop that advances the same clocks and evaluates the same eases into the same floats, at
// three sizes; ratios from medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/player.h"
#include "engine/tween/dotween.h"

namespace {

// Measures what a running float tween costs per player frame against a bare loop over plain
// structs. One benchmark registers n tweens that write into a shared float array and steps the
// player once per iteration; the other keeps n clocks itself and calls the ease function directly.
// Both pick eases by the same index rule, and main pairs their results by benchmark name and size.
constexpr double kDt = 1.0 / 60;
constexpr float kDuration = 1e5f;  // never ends while measured

// Cycles through ease values 1 to kEaseCount - 1, leaving out 0: i = 0 gives 1, and i = kEaseCount
// - 1 wraps back to 1.
engine::Ease EaseOf(int i) { return static_cast<engine::Ease>(1 + i % (engine::kEaseCount - 1)); }

void BM_TweenFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    engine::DOTween::Clear();
    std::vector<float> values(static_cast<size_t>(n));
    // The tween lambdas keep this raw pointer, so the vector must not be resized while they exist.
    float* out = values.data();
    for (int i = 0; i < n; ++i) {
        auto t = engine::DOTween::To([out, i] { return out[i]; }, [out, i](float v) { out[i] = v; },
                                     static_cast<float>(i % 100), kDuration);
        t->SetEase(EaseOf(i));
    }
    // One untimed frame, so first-step work stays out of the measurement.
    player.Step(kDt);
    for (auto _ : state) {
        player.Step(kDt);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    if (engine::DOTween::TotalPlayingTweens() != n) state.SkipWithError("a tween ended while measured");
    state.SetItemsProcessed(state.iterations() * n);
    // The setters point into values, which is destroyed before player, so the tweens are cleared
    // first.
    engine::DOTween::Clear();
}

struct BareTween {
    double elapsed = 0;
    float duration = kDuration, start = 0, change = 0;
    engine::Ease ease = engine::Ease::Linear;
};

void BM_BareEaseLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<BareTween> tweens(static_cast<size_t>(n));
    std::vector<float> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        tweens[static_cast<size_t>(i)].change = static_cast<float>(i % 100);
        tweens[static_cast<size_t>(i)].ease = EaseOf(i);
    }
    float dt = static_cast<float>(kDt);
    for (auto _ : state) {
        // Makes the compiler treat the step as unknown, so it can't fold the constant into the
        // loop.
        benchmark::DoNotOptimize(dt);
        for (size_t i = 0; i < tweens.size(); ++i) {
            BareTween& t = tweens[i];
            t.elapsed += dt;
            float u = static_cast<float>(t.elapsed / t.duration);
            values[i] = t.start + t.change * engine::EvaluateEase(t.ease, u);
        }
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_TweenFrame)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_BareEaseLoop)->Arg(1000)->Arg(10000)->Arg(100000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper running tween and frame, frame step / bare ease loop (medians, same run):\n");
    // These strings must match the registered names plus "/" and the argument.
    for (const char* n : {"1000", "10000", "100000"})
        reporter.PrintTimeRatio(std::string("tweens ") + n, std::string("BM_TweenFrame/") + n,
                                std::string("BM_BareEaseLoop/") + n);
    benchmark::Shutdown();
    return 0;
}
