// Pointer dispatch through nested UI rectangles, beside a bare loop of the same hit tests, in one run:
//  - host: one press and one release at the screen centre through an overlay canvas whose N graphics
//    (raycast targets) are nested in one chain, every one under the pointer; the handler of down, up
//    and click sits on the outermost, so the press bubbles through the whole chain, and the pointer
//    enters and leaves every rectangle. That is two raycasts over the canvas, the sort of the hits,
//    and the event walks up and down the chain.
//  - host, dispatch alone: the same press and release with the canvas's raycaster swapped for one that
//    hands back the N hits it found once, so the event system's own share shows (the sort of the
//    hits and the walks along the chain).
//  - reference, hit tests: the same rectangle hit tests (screen point in rectangle) over the same N
//    rectangles, twice, in a plain loop: the floor, since it delivers nothing.
//  - reference, hit tests and delivery: the same hit tests, each pass storing its hits deepest first,
//    then what the press and release deliver, written plainly: enter on every hit, the down, up and
//    click each walking up from the deepest hit to the one object that takes it, exit on every hit;
//    each delivery is a virtual call on a per-object target, as the host's handlers are.
// Nested rectangles make each hit test walk its chain, so the sizes stop at 3,000. The loops pass each
// rectangle through the read-only DoNotOptimize: GCC 12 miscompiled the read-write form on a pointer
// held in a register, handing the hit test the loop's bound instead.
// The ratios printed at the end (host / reference, per rectangle) come from the median rows when the
// run has repetitions (--benchmark_repetitions=N), else from the single rows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/graphic.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rect_transform_utility.h"

// Outside an anonymous namespace and not inlined, so the calls cannot be resolved at compile time.
class BenchQuad : public engine::MaskableGraphic {};
class BenchClicks : public engine::Component,
                    public engine::IPointerDownHandler,
                    public engine::IPointerUpHandler,
                    public engine::IPointerClickHandler {
public:
    long events = 0;
    __attribute__((noinline)) void OnPointerDown(engine::PointerEventData&) override { benchmark::DoNotOptimize(++events); }
    __attribute__((noinline)) void OnPointerUp(engine::PointerEventData&) override { benchmark::DoNotOptimize(++events); }
    __attribute__((noinline)) void OnPointerClick(engine::PointerEventData&) override { benchmark::DoNotOptimize(++events); }
};

// A plain per-object event target: only the outermost takes down, up and click.
class BareTarget {
public:
    virtual ~BareTarget() = default;
    long events = 0;
    bool takesClicks = false;
    __attribute__((noinline)) virtual void Enter() { benchmark::DoNotOptimize(++events); }
    __attribute__((noinline)) virtual void Exit() { benchmark::DoNotOptimize(++events); }
    __attribute__((noinline)) virtual bool Press(int) {
        if (!takesClicks) return false;
        benchmark::DoNotOptimize(++events);
        return true;
    }
};

// Hands back a fixed hit list: what the graphic raycaster found once.
class RecordedRaycaster : public engine::BaseRaycaster {
public:
    std::vector<engine::RaycastResult> hits;
    __attribute__((noinline)) void Raycast(engine::PointerEventData&, std::vector<engine::RaycastResult>& out) override {
        out.insert(out.end(), hits.begin(), hits.end());
    }
    engine::Camera* eventCamera() const override { return nullptr; }
};

namespace {

const engine::Vector2 kCentre{400, 300};

struct NestedCanvas {
    std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
    engine::EventSystem* system = nullptr;
    BenchClicks* clicks = nullptr;
    engine::GameObject* canvasGo = nullptr;
    std::vector<engine::RectTransform*> rects;

    explicit NestedCanvas(int n) {
        engine::Application::settings().screenWidth = 800;
        engine::Application::settings().screenHeight = 600;
        engine::GameObject* es = engine::GameObject::Create("EventSystem");
        system = es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        canvasGo = engine::GameObject::Create<engine::RectTransform>("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        engine::Transform* parent = canvasGo->transform();
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>("rect");
            auto* rt = static_cast<engine::RectTransform*>(go->transform());
            rt->SetParent(parent, false);
            rt->set_sizeDelta({200, 200});
            go->AddComponent<BenchQuad>();
            if (i == 0) clicks = go->AddComponent<BenchClicks>();
            rects.push_back(rt);
            parent = rt;
        }
        player->Step(0.016);
    }
    ~NestedCanvas() { engine::Application::Reset(); }

    // Swaps the graphic raycaster for one that replays its hits.
    void RecordHits() {
        auto* graphics = canvasGo->GetComponent<engine::GraphicRaycaster>();
        engine::PointerEventData data;
        data.position = kCentre;
        std::vector<engine::RaycastResult> hits;
        graphics->Raycast(data, hits);
        auto* recorded = canvasGo->AddComponent<RecordedRaycaster>();
        for (engine::RaycastResult& r : hits) r.module = engine::Ref<engine::BaseRaycaster>(recorded);
        recorded->hits = std::move(hits);
        graphics->set_enabled(false);
    }
};

void PressAndRelease(benchmark::State& state, NestedCanvas& scene, int n) {
    for (auto _ : state) {
        scene.system->InjectPointer(0, kCentre, engine::TouchPhase::Began);
        scene.system->InjectPointer(0, kCentre, engine::TouchPhase::Ended);
    }
    if (scene.clicks->events != 3L * static_cast<long>(state.iterations())) state.SkipWithError("the click got lost");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BareHitTests(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NestedCanvas scene(n);
    long hits = 0;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass)
            for (engine::RectTransform* rt : scene.rects) {
                benchmark::DoNotOptimize(std::as_const(rt));
                hits += engine::RectTransformUtility::RectangleContainsScreenPoint(rt, kCentre, nullptr);
            }
        benchmark::DoNotOptimize(hits);
    }
    if (hits != 2L * n * static_cast<long>(state.iterations())) state.SkipWithError("a rectangle missed the pointer");
    state.SetItemsProcessed(state.iterations() * n);
}

struct BareHit {
    engine::RectTransform* rect;
    BareTarget* target;
    int depth;
};

void BM_BareHitTestsAndDelivery(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NestedCanvas scene(n);
    std::vector<std::unique_ptr<BareTarget>> targets;
    for (int i = 0; i < n; ++i) {
        targets.push_back(std::make_unique<BareTarget>());
        targets.back()->takesClicks = i == 0;
    }
    std::vector<BareHit> hits;
    hits.reserve(n);
    long misses = 0;
    // Walks up from the deepest hit to the first target that takes the event.
    auto deliver = [&](int kind) {
        for (const BareHit& h : hits)
            if (h.target->Press(kind)) return;
        ++misses;
    };
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            hits.clear();
            for (int i = 0; i < n; ++i) {
                engine::RectTransform* rt = scene.rects[static_cast<std::size_t>(i)];
                benchmark::DoNotOptimize(std::as_const(rt));
                if (engine::RectTransformUtility::RectangleContainsScreenPoint(rt, kCentre, nullptr))
                    hits.push_back({rt, targets[static_cast<std::size_t>(i)].get(), i});
            }
            std::sort(hits.begin(), hits.end(), [](const BareHit& a, const BareHit& b) { return a.depth > b.depth; });
            if (pass == 0) {
                for (const BareHit& h : hits) h.target->Enter();
                deliver(0);
            } else {
                deliver(1);
                deliver(2);
                for (const BareHit& h : hits) h.target->Exit();
            }
        }
        benchmark::DoNotOptimize(hits.data());
    }
    // The outermost hears enter, exit, down, up and click.
    if (misses || targets[0]->events != 5L * static_cast<long>(state.iterations()))
        state.SkipWithError("a delivery got lost");
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PressAndRelease(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NestedCanvas scene(n);
    PressAndRelease(state, scene, n);
}

void BM_DispatchRecordedHits(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    NestedCanvas scene(n);
    scene.RecordHits();
    PressAndRelease(state, scene, n);
}

constexpr int kSizes[] = {100, 1000, 3000};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (auto fn : {std::make_pair("BM_BareHitTests", &BM_BareHitTests),
                    std::make_pair("BM_BareHitTestsAndDelivery", &BM_BareHitTestsAndDelivery),
                    std::make_pair("BM_PressAndRelease", &BM_PressAndRelease),
                    std::make_pair("BM_DispatchRecordedHits", &BM_DispatchRecordedHits)}) {
        auto* b = benchmark::RegisterBenchmark(fn.first, fn.second);
        for (int size : kSizes) b->Arg(size);
        b->Unit(benchmark::kMicrosecond);
    }
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper rectangle (host / reference), from the median rows when repeated:\n");
    for (int size : kSizes) {
        std::string arg = "/";
        arg += std::to_string(size);
        reporter.PrintTimeRatio("BM_PressAndRelease" + arg + " / hit tests", "BM_PressAndRelease" + arg, "BM_BareHitTests" + arg);
        reporter.PrintTimeRatio("BM_PressAndRelease" + arg + " / hit tests and delivery", "BM_PressAndRelease" + arg,
                                "BM_BareHitTestsAndDelivery" + arg);
        reporter.PrintTimeRatio("BM_DispatchRecordedHits" + arg, "BM_DispatchRecordedHits" + arg, "BM_BareHitTests" + arg);
    }
    benchmark::Shutdown();
    return 0;
}
