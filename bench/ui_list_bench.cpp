// Scrolling a virtualised list by one viewport per frame, beside a bare loop doing the same useful
// work, in one run:
//  - host: a vertical DynamicListRenderer (viewport 400, cells 100, one column) of N rows with a
//    C++ item renderer that stores the index it is given; each iteration moves the content one
//    viewport down (wrapping at the end) and re-renders: the overlap set, unbinding the items that
//    left, binding and placing free items on the cells that came in, and the renderer calls.
//  - reference: the same visible range computed from the scroll offset, five item objects in the
//    same canvas, viewport and content, placed at the same positions and their indices stored. The
//    list hides an item when it leaves the window and shows it when it is bound again (its
//    components hear the disable and enable), so the reference does too; the position-only loop is
//    kept beside it as the floor.
// Both scenes run one player frame after their first scroll steps, as a game would: the items'
// components then have had their start, and showing them again queues nothing.
// Rows: 1,000, 10,000 and 100,000. The ratios printed at the end come from the median rows when the
// run has repetitions (--benchmark_repetitions=N), else from the single rows.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "lists/dynamic_list_renderer.h"

namespace {

constexpr float kView = 400, kCell = 100;

engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>(name);
    auto* rt = static_cast<engine::RectTransform*>(go->transform());
    if (parent) rt->SetParent(parent, false);
    rt->set_sizeDelta(size);
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
    rt->set_pivot({0, 1});
    return rt;
}

// The canvas, the 400 x 400 viewport with its scroll rect, and the content both loops move.
struct ListScene {
    std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    DynamicListRenderer* list = nullptr;
    std::vector<int> filled;  // the index each renderer call was given, by cell

    explicit ListScene(int rows) {
        engine::Application::settings().screenWidth = 800;
        engine::Application::settings().screenHeight = 600;
        engine::GameObject* canvasGo = engine::GameObject::Create<engine::RectTransform>("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        auto* view = Rect("view", canvasGo->transform(), {kView, kView});
        content = Rect("content", view, {kView, 0});
        scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
        scroll->set_content(content);
        scroll->inertia = false;
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        filled.assign(static_cast<size_t>(rows), -1);
    }
    void AddList(int rows) {
        auto* tmpl = Rect("cell", nullptr, {kCell, kCell});
        tmpl->gameObject()->AddComponent<IDynamicItem>();
        tmpl->gameObject()->SetActive(false);
        list = scroll->gameObject()->AddComponent<DynamicListRenderer>();
        list->mScrollRect = engine::Ref<engine::ScrollRect>(scroll);
        list->cellSize = {kCell, kCell};
        list->itemTemplate = engine::Ref<engine::GameObject>(tmpl->gameObject());
        list->itemRenderer = [this](int i, engine::GameObject*) { filled[static_cast<size_t>(i)] = i; };
        list->set_numItems(rows);
    }
    ~ListScene() {
        player.reset();
        engine::Application::Reset();
    }
};

void BM_DynamicListScroll(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    ListScene scene(rows);
    scene.AddList(rows);
    const float end = rows * kCell - kView;
    float s = 0;
    auto step = [&] {
        s += kView;
        if (s > end) s = 0;
        scene.content->set_anchoredPosition({0, s});
        scene.list->UpdateRender();
    };
    // Every pool item has been shown once; the frame gives their components their start.
    step();
    scene.player->Step(1.0 / 60);
    for (auto _ : state) step();
    if (!scene.list->TryFindItem(static_cast<int>(s / kCell)) || scene.filled[static_cast<size_t>(s / kCell)] < 0)
        state.SkipWithError("the shown cells were not rendered");
    state.SetItemsProcessed(state.iterations());
}

// `rebind`: an item that moves to another cell is hidden and shown again, as the list does.
void BareVisibleRange(benchmark::State& state, bool rebind) {
    const int rows = static_cast<int>(state.range(0));
    ListScene scene(rows);
    scene.content->set_sizeDelta({kView, rows * kCell});
    std::vector<engine::RectTransform*> items;
    for (int i = 0; i < 5; ++i) {
        items.push_back(Rect("cell", scene.content, {kCell, kCell}));
        items.back()->gameObject()->SetActive(false);  // pooled: shown only while bound
    }
    std::vector<int> bound(items.size(), -1);
    std::vector<int>& filled = scene.filled;
    const float end = rows * kCell - kView;
    float s = 0;
    auto step = [&] {
        s += kView;
        if (s > end) s = 0;
        scene.content->set_anchoredPosition({0, s});
        const int first = static_cast<int>(std::floor(s / kCell));
        const int last = std::min(rows - 1, static_cast<int>(std::ceil((s + kView) / kCell)) - 1);
        for (size_t k = 0; k < items.size(); ++k) {
            const int index = first + static_cast<int>(k);
            const int target = index <= last ? index : -1;
            if (bound[k] == target) continue;
            engine::GameObject* go = items[k]->gameObject();
            if (bound[k] >= 0 && (rebind || target < 0)) go->SetActive(false);
            bound[k] = target;
            if (target < 0) continue;
            if (!go->activeSelf()) go->SetActive(true);
            items[k]->set_anchoredPosition({0, -index * kCell});
            filled[static_cast<size_t>(index)] = index;
        }
        benchmark::DoNotOptimize(filled.data());
    };
    step();
    scene.player->Step(1.0 / 60);
    for (auto _ : state) step();
    state.SetItemsProcessed(state.iterations());
}

void BM_BareVisibleRange(benchmark::State& state) { BareVisibleRange(state, false); }
void BM_BareVisibleRangeRebind(benchmark::State& state) { BareVisibleRange(state, true); }

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int rows : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("BM_BareVisibleRange", &BM_BareVisibleRange)->Arg(rows)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_BareVisibleRangeRebind", &BM_BareVisibleRangeRebind)->Arg(rows)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DynamicListScroll", &BM_DynamicListScroll)->Arg(rows)->Unit(benchmark::kMicrosecond);
    }
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper frame, from the median rows when repeated:\n");
    for (const char* rows : {"1000", "10000", "100000"}) {
        reporter.PrintTimeRatio(std::string("list / bare loop, ") + rows + " rows", std::string("BM_DynamicListScroll/") + rows,
                                std::string("BM_BareVisibleRange/") + rows);
        reporter.PrintTimeRatio(std::string("list / rebinding loop, ") + rows + " rows",
                                std::string("BM_DynamicListScroll/") + rows, std::string("BM_BareVisibleRangeRebind/") + rows);
    }
    reporter.PrintTimeRatio("list, 100,000 / 1,000 rows", "BM_DynamicListScroll/100000", "BM_DynamicListScroll/1000");
    benchmark::Shutdown();
    return 0;
}
