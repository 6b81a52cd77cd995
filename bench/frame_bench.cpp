// The engine core beside bare references, at 1,000, 10,000 and 100,000 objects, in one run:
//  - a frame step over per-frame components of two types, beside a loop of virtual calls over as many
//    plain objects of two types;
//  - destroying a parent of N children, beside freeing as many plain objects;
//  - hiding and showing a parent of N children with 1,000 routines running elsewhere, beside a loop of
//    two virtual calls per plain object.
// The ratios printed at the end (host / reference, per object) come from the median rows when the
// run has repetitions (--benchmark_repetitions=N), else from the single rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/player.h"

// Outside an anonymous namespace and not inlined, so neither loop's dispatch can be resolved at
// compile time.
class TickerA : public engine::Component {
public:
    int ticks = 0;
    __attribute__((noinline)) void Update() override { benchmark::DoNotOptimize(++ticks); }
};
class TickerB : public engine::Component {
public:
    int ticks = 0;
    __attribute__((noinline)) void Update() override { benchmark::DoNotOptimize(ticks += 2); }
};
class Toggled : public engine::Component {
public:
    int flips = 0;
    __attribute__((noinline)) void OnEnable() override { benchmark::DoNotOptimize(++flips); }
    __attribute__((noinline)) void OnDisable() override { benchmark::DoNotOptimize(++flips); }
};
class RoutineHost : public engine::Component {
public:
    engine::Routine Loop() {
        for (;;) co_await engine::NextFrame{};
    }
};

struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
    virtual void Disable() = 0;
};
struct PlainA : Plain {
    int ticks = 0;
    __attribute__((noinline)) void Update() override { benchmark::DoNotOptimize(++ticks); }
    __attribute__((noinline)) void Disable() override { benchmark::DoNotOptimize(--ticks); }
};
struct PlainB : Plain {
    int ticks = 0;
    __attribute__((noinline)) void Update() override { benchmark::DoNotOptimize(ticks += 2); }
    __attribute__((noinline)) void Disable() override { benchmark::DoNotOptimize(ticks -= 2); }
};

namespace {

std::vector<std::unique_ptr<Plain>> MakePlain(int n) {
    std::vector<std::unique_ptr<Plain>> objects;
    objects.reserve(n);
    for (int i = 0; i < n; ++i) {
        if (i % 2)
            objects.push_back(std::make_unique<PlainB>());
        else
            objects.push_back(std::make_unique<PlainA>());
    }
    benchmark::DoNotOptimize(objects.data());
    return objects;
}

void BM_BareVirtualLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objects = MakePlain(n);
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_FrameStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* go = engine::GameObject::Create("t");
        if (i % 2)
            go->AddComponent<TickerB>();
        else
            go->AddComponent<TickerA>();
    }
    player.Step(0.016);
    for (auto _ : state) player.Step(0.016);
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BareFree(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto objects = MakePlain(n);
        state.ResumeTiming();
        objects.clear();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_DestroyParent(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    for (auto _ : state) {
        state.PauseTiming();
        engine::GameObject* parent = engine::GameObject::Create("parent");
        for (int i = 0; i < n; ++i) {
            engine::GameObject* child = engine::GameObject::Create("child");
            child->transform()->SetParent(parent->transform(), false);
            child->AddComponent<TickerA>();
        }
        player.Step(0.016);
        state.ResumeTiming();
        // The destroy and the frame end that frees it.
        engine::Object::DestroyImmediate(parent);
        player.Step(0.016);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BareToggle(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto objects = MakePlain(n);
    for (auto _ : state) {
        for (auto& o : objects) o->Disable();
        for (auto& o : objects) o->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_HideShow(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    engine::GameObject* parent = engine::GameObject::Create("parent");
    for (int i = 0; i < n; ++i) {
        engine::GameObject* child = engine::GameObject::Create("widget");
        child->transform()->SetParent(parent->transform(), false);
        child->AddComponent<Toggled>();
    }
    for (int i = 0; i < 1000; ++i) {
        auto* host = engine::GameObject::Create("routines")->AddComponent<RoutineHost>();
        host->StartCoroutine(host->Loop());
    }
    player.Step(0.016);
    for (auto _ : state) {
        parent->SetActive(false);
        parent->SetActive(true);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

constexpr int kSizes[] = {1000, 10000, 100000};

// Host benchmark -> its reference.
const std::map<std::string, std::string> kPairs = {
    {"BM_FrameStep", "BM_BareVirtualLoop"},
    {"BM_DestroyParent", "BM_BareFree"},
    {"BM_HideShow", "BM_BareToggle"},
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (auto fn : {std::make_pair("BM_BareVirtualLoop", &BM_BareVirtualLoop), std::make_pair("BM_FrameStep", &BM_FrameStep),
                    std::make_pair("BM_BareFree", &BM_BareFree), std::make_pair("BM_DestroyParent", &BM_DestroyParent),
                    std::make_pair("BM_BareToggle", &BM_BareToggle), std::make_pair("BM_HideShow", &BM_HideShow)}) {
        auto* b = benchmark::RegisterBenchmark(fn.first, fn.second);
        for (int size : kSizes) b->Arg(size);
        b->Unit(benchmark::kMicrosecond);
    }
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper object (host / reference), from the median rows when repeated:\n");
    for (auto& [host, ref] : kPairs)
        for (int size : kSizes) {
            std::string arg = "/";
            arg += std::to_string(size);
            reporter.PrintTimeRatio(host + arg, host + arg, ref + arg);
        }
    benchmark::Shutdown();
    return 0;
}
