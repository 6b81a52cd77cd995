// An orientation switch of a canvas whose widgets follow it (500 per-orientation rectangles and 500
// safe-area matches), beside the same 1,000 rectangle writes made directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "widgets/ui_orientation.h"

using namespace engine;

namespace {

// Widgets of each kind; an iteration therefore counts kEach * 2 = 1,000 items in both benchmarks.
constexpr int kEach = 500;

// Both benchmarks build this same tree, so the direct writes land on rectangles with the same
// parent and components as the ones the controller drives. An index i means the same widget data
// in both vectors.
struct Scene {
    Player player;
    UIOrientationController* controller = nullptr;
    std::vector<RectTransform*> oriented, matched;
    Scene() {
        Application::settings().platform = RuntimePlatform::LinuxPlayer;  // no Java query
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>();
        controller = root->AddComponent<UIOrientationController>();
        // This 80 reappears as the constant added to x in BM_DirectRectangleWrites; the two have
        // to stay equal.
        controller->set_SafeOffset(80);
        for (int i = 0; i < kEach; ++i) {
            auto* rt = static_cast<RectTransform*>(GameObject::Create<RectTransform>("o")->transform());
            rt->SetParent(root->transform(), false);
            auto* o = rt->gameObject()->AddComponent<UIOrientation>();
            // Positions depend on i, and the direct loop recomputes them by the same formulas:
            // widget 3 is at (3, 10) when horizontal and at (10, 3) when vertical.
            o->horPos = {float(i), 10, 0};
            o->verPos = {10, float(i), 0};
            o->horWidth = 100, o->horHeight = 40, o->verWidth = 40, o->verHeight = 100;
            oriented.push_back(rt);
            auto* mt = static_cast<RectTransform*>(GameObject::Create<RectTransform>("m")->transform());
            mt->SetParent(root->transform(), false);
            auto* m = mt->gameObject()->AddComponent<UIMatch>();
            m->matchType = UIMatch::MatchType::left;
            m->startPos = {float(i), 5};
            matched.push_back(mt);
        }
        player.Step(0.016);  // the widgets start and subscribe
    }
};

void BM_OrientationSwitch(benchmark::State& state) {
    Scene scene;
    bool hor = true;
    for (auto _ : state) {
        // Flipping before the call makes the first switch go to vertical, and each later call
        // passes the opposite of the one before, so no two in a row ask for the same orientation.
        hor = !hor;
        scene.controller->ChangeOrientation(hor);
        benchmark::DoNotOptimize(scene.oriented.back()->sizeDelta());
        benchmark::ClobberMemory();
    }
    // hor still holds the last value passed, so the first oriented widget must be 100 wide after a
    // horizontal switch and 40 after a vertical one. Any other width means the switch did not
    // reach it, and the timing is reported as an error.
    if (scene.oriented.front()->sizeDelta().x != (hor ? 100 : 40)) state.SkipWithError("the widgets did not follow");
    state.SetItemsProcessed(state.iterations() * kEach * 2);
}

// The same writes: a 3D position and a size per oriented rectangle, a position per matched one.
void BM_DirectRectangleWrites(benchmark::State& state) {
    Scene scene;
    bool hor = true;
    for (auto _ : state) {
        hor = !hor;
        for (int i = 0; i < kEach; ++i) {
            scene.oriented[i]->set_anchoredPosition3D(hor ? Vector3{float(i), 10, 0} : Vector3{10, float(i), 0});
            scene.oriented[i]->set_sizeDelta(hor ? Vector2{100, 40} : Vector2{40, 100});
            // The matched position does not depend on hor: widget 3 gets (83, 5) on each pass,
            // from its start x of 3 plus the safe offset.
            scene.matched[i]->set_anchoredPosition({float(i) + 80, 5});
        }
        benchmark::DoNotOptimize(scene.oriented.back()->sizeDelta());
        benchmark::ClobberMemory();
    }
    // Items are rectangles, not setter calls: the 1,000 items of an iteration take 1,500 calls,
    // since an oriented rectangle needs two.
    state.SetItemsProcessed(state.iterations() * kEach * 2);
}

}  // namespace

// Registered without arguments, so the result names are the bare function names that main asks
// for.
BENCHMARK(BM_OrientationSwitch);
BENCHMARK(BM_DirectRectangleWrites);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper widget, orientation switch / direct writes (medians, same run; goal within 3x):\n");
    reporter.PrintTimeRatio("1,000 widgets", "BM_OrientationSwitch", "BM_DirectRectangleWrites");
    benchmark::Shutdown();
    return 0;
}
