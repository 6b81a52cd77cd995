// Scrolling a virtualised list by one viewport per frame, beside a bare loop doing the same useful
// work, in one run:
//  - host: a vertical DynamicListRenderer (viewport 400, cells 100, one column) of N rows with a
//    C++ item renderer that stores the index it is given; each iteration moves the content one
//    viewport down (wrapping at the end) and re-renders: the overlap set, unbinding the items that
//    left, binding and placing free items on the cells that came in, and the renderer calls.
//  - reference: the same visible range computed from the scroll offset, the same five item objects
//    activated, placed at the same positions and their indices stored.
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

struct ListScene {
    std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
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
        auto* scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
        scroll->set_content(content);
        scroll->inertia = false;
        scroll->movementType = engine::ScrollRect::MovementType::Unrestricted;
        auto* tmpl = Rect("cell", nullptr, {kCell, kCell});
        tmpl->gameObject()->AddComponent<IDynamicItem>();
        tmpl->gameObject()->SetActive(false);
        list = view->gameObject()->AddComponent<DynamicListRenderer>();
        list->mScrollRect = engine::Ref<engine::ScrollRect>(scroll);
        list->cellSize = {kCell, kCell};
        list->itemTemplate = engine::Ref<engine::GameObject>(tmpl->gameObject());
        filled.assign(static_cast<size_t>(rows), -1);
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
    const float end = rows * kCell - kView;
    float s = 0;
    for (auto _ : state) {
        s += kView;
        if (s > end) s = 0;
        scene.content->set_anchoredPosition({0, s});
        scene.list->UpdateRender();
    }
    if (!scene.list->TryFindItem(static_cast<int>(s / kCell)) || scene.filled[static_cast<size_t>(s / kCell)] < 0)
        state.SkipWithError("the shown cells were not rendered");
    state.SetItemsProcessed(state.iterations());
}

void BM_BareVisibleRange(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
    engine::RectTransform* content = Rect("content", nullptr, {kView, rows * kCell});
    std::vector<engine::RectTransform*> items;
    for (int i = 0; i < 5; ++i) items.push_back(Rect("cell", content, {kCell, kCell}));
    std::vector<int> bound(items.size(), -1);
    std::vector<int> filled(static_cast<size_t>(rows), -1);
    const float end = rows * kCell - kView;
    float s = 0;
    for (auto _ : state) {
        s += kView;
        if (s > end) s = 0;
        const int first = static_cast<int>(std::floor(s / kCell));
        const int last = std::min(rows - 1, static_cast<int>(std::ceil((s + kView) / kCell)) - 1);
        for (size_t k = 0; k < items.size(); ++k) {
            const int index = first + static_cast<int>(k);
            const bool shown = index <= last;
            if (items[k]->gameObject()->activeSelf() != shown) items[k]->gameObject()->SetActive(shown);
            if (!shown || bound[k] == index) continue;
            bound[k] = index;
            items[k]->set_anchoredPosition({0, -index * kCell});
            filled[static_cast<size_t>(index)] = index;
        }
        benchmark::DoNotOptimize(filled.data());
    }
    state.SetItemsProcessed(state.iterations());
    engine::Application::Reset();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (int rows : {1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("BM_BareVisibleRange", &BM_BareVisibleRange)->Arg(rows)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_DynamicListScroll", &BM_DynamicListScroll)->Arg(rows)->Unit(benchmark::kMicrosecond);
    }
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper frame, from the median rows when repeated:\n");
    for (const char* rows : {"1000", "10000", "100000"})
        reporter.PrintTimeRatio(std::string("list / bare loop, ") + rows + " rows", std::string("BM_DynamicListScroll/") + rows,
                                std::string("BM_BareVisibleRange/") + rows);
    reporter.PrintTimeRatio("list, 100,000 / 1,000 rows", "BM_DynamicListScroll/100000", "BM_DynamicListScroll/1000");
    benchmark::Shutdown();
    return 0;
}
