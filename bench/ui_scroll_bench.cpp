// One frame of dragging a scroll view, beside a bare loop that moves the same quads, in one run:
//  - host: a vertical scroll rect whose content holds 1,000 images (decorative, and again as raycast
//    targets, which the pointer move then tests one by one); each iteration
//    moves the finger 2 px along the drag and steps one frame: the pointer move (a raycast over the
//    canvas), the drag into the scroll rect, its late update (velocity, bounds, value-changed), and
//    the canvas rebuild.
//  - reference: translating the 4,000 vertices of the same 1,000 quads by the same offset in a
//    plain vector.
// The ratio printed at the end (host / reference, per image) comes from the median rows when the
// run has repetitions (--benchmark_repetitions=N), else from the single rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/input_module.h"
#include "engine/ui/graphic_raycaster.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/vertex_helper.h"

class BenchViewport : public engine::MaskableGraphic {};

namespace {

constexpr int kImages = 1000;

struct ScrollScene {
    std::unique_ptr<engine::Player> player = std::make_unique<engine::Player>();
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    float y = 500;
    float step = -2;

    explicit ScrollScene(bool imagesTakeHits) {
        engine::Application::settings().screenWidth = 800;
        engine::Application::settings().screenHeight = 600;
        engine::GameObject* es = engine::GameObject::Create("EventSystem");
        es->AddComponent<engine::EventSystem>();
        es->AddComponent<engine::StandaloneInputModule>();
        engine::GameObject* canvasGo = engine::GameObject::Create<engine::RectTransform>("Canvas");
        canvasGo->AddComponent<engine::Canvas>();
        canvasGo->AddComponent<engine::GraphicRaycaster>();
        auto* view = Rect("view", canvasGo->transform(), {400, 600});
        view->gameObject()->AddComponent<BenchViewport>();
        content = Rect("content", view, {400, kImages * 40.0f});
        content->set_anchorMin({0.5f, 1});
        content->set_anchorMax({0.5f, 1});
        content->set_pivot({0.5f, 1});
        content->set_anchoredPosition({0, 0});
        for (int i = 0; i < kImages; ++i) {
            auto* row = Rect("image", content, {380, 36});
            row->set_anchorMin({0.5f, 1});
            row->set_anchorMax({0.5f, 1});
            row->set_anchoredPosition({0, -20.0f - 40.0f * i});
            row->gameObject()->AddComponent<engine::Image>()->raycastTarget = imagesTakeHits;
        }
        scroll = view->gameObject()->AddComponent<engine::ScrollRect>();
        scroll->set_content(content);
        scroll->horizontal = false;
        scroll->inertia = false;
        player->Step(0.016);
        // Press and move past the drag threshold, so every measured frame is a drag frame.
        Finger(engine::TouchPhase::Began);
        for (int i = 0; i < 8; ++i) Move();
    }
    ~ScrollScene() {
        engine::Input::Reset();
        player.reset();
        engine::Application::Reset();
    }
    static engine::RectTransform* Rect(const char* name, engine::Transform* parent, engine::Vector2 size) {
        engine::GameObject* go = engine::GameObject::Create<engine::RectTransform>(name);
        auto* rt = static_cast<engine::RectTransform*>(go->transform());
        rt->SetParent(parent, false);
        rt->set_sizeDelta(size);
        return rt;
    }
    void Finger(engine::TouchPhase phase) {
        engine::Touch t;
        t.position = {400, y};
        t.deltaPosition = {0, phase == engine::TouchPhase::Began ? 0 : step};
        t.phase = phase;
        engine::Input::Feed().touches = {t};
        player->Step(0.016);
    }
    // Up the list and back, staying inside the content.
    void Move() {
        if (y < 120 || y > 560) step = -step;
        y += step;
        Finger(engine::TouchPhase::Moved);
    }
};

void DragFrames(benchmark::State& state, bool imagesTakeHits) {
    ScrollScene scene(imagesTakeHits);
    const float before = scene.content->anchoredPosition().y;
    for (auto _ : state) scene.Move();
    if (!scene.scroll->dragging() || scene.content->anchoredPosition().y == before)
        state.SkipWithError("the content did not follow the drag");
    state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_DragFrame(benchmark::State& state) { DragFrames(state, false); }
void BM_DragFrameImagesTakeHits(benchmark::State& state) { DragFrames(state, true); }

void BM_BareQuadTranslate(benchmark::State& state) {
    std::vector<engine::UIVertex> vertices(static_cast<std::size_t>(kImages) * 4);
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i].position = {static_cast<float>(i % 4) * 10, -static_cast<float>(i / 4) * 40, 0};
    float step = 2;
    for (auto _ : state) {
        step = -step;
        for (engine::UIVertex& v : vertices) v.position.y += step;
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kImages);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_BareQuadTranslate", &BM_BareQuadTranslate)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DragFrame", &BM_DragFrame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_DragFrameImagesTakeHits", &BM_DragFrameImagesTakeHits)->Unit(benchmark::kMicrosecond);
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper image (host / reference), from the median rows when repeated:\n");
    reporter.PrintTimeRatio("drag frame / translate quads", "BM_DragFrame", "BM_BareQuadTranslate");
    reporter.PrintTimeRatio("images take hits / translate quads", "BM_DragFrameImagesTakeHits", "BM_BareQuadTranslate");
    benchmark::Shutdown();
    return 0;
}
