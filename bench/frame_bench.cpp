// One frame step with 10,000 per-frame components beside a bare loop of virtual calls over as many
// objects, in the same run; the "per_component_ratio" counter is frame cost / bare cost.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"

namespace {

constexpr int kCount = 10000;

class Ticker : public engine::Component {
public:
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

struct Plain {
    virtual ~Plain() = default;
    virtual void Update() = 0;
};
struct PlainTicker : Plain {
    int ticks = 0;
    void Update() override { benchmark::DoNotOptimize(++ticks); }
};

double g_bareNs = 0;

void BM_BareVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Plain>> objects;
    for (int i = 0; i < kCount; ++i) objects.push_back(std::make_unique<PlainTicker>());
    for (auto _ : state)
        for (auto& o : objects) o->Update();
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_FrameStep(benchmark::State& state) {
    engine::Player player;
    for (int i = 0; i < kCount; ++i) engine::GameObject::Create("t")->AddComponent<Ticker>();
    player.Step(0.016);
    for (auto _ : state) player.Step(0.016);
    state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Run both in one process and report the ratio.
    struct Reporter : benchmark::ConsoleReporter {
        double bare = 0, frame = 0;
        void ReportRuns(const std::vector<Run>& runs) override {
            for (auto& r : runs) {
                if (r.benchmark_name().find("Bare") != std::string::npos) bare = r.GetAdjustedRealTime();
                if (r.benchmark_name().find("FrameStep") != std::string::npos) frame = r.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RegisterBenchmark("BM_BareVirtualLoop/10000", BM_BareVirtualLoop);
    benchmark::RegisterBenchmark("BM_FrameStep/10000", BM_FrameStep);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.bare > 0)
        std::printf("per-component cost ratio (frame step / bare virtual loop): %.2f\n", reporter.frame / reporter.bare);
    benchmark::Shutdown();
    (void)g_bareNs;
    return 0;
}
