// Canvas rebuild of dirty quads, beside the same quads written into plain per-object meshes (a
// rebuild gives every graphic a mesh of its own, so the reference keeps one per quad too).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

namespace {

// Adds nothing to its base, so the mesh being timed is the one MaskableGraphic builds by default.
struct BenchQuad : MaskableGraphic {};

// A flat canvas with n quads directly under its root. The quads vector keeps raw pointers in
// creation order for the benchmark to mark and inspect.
struct Scene {
    Player player;
    std::vector<BenchQuad*> quads;
    explicit Scene(int n) {
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        quads.reserve(n);
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create<RectTransform>("Quad");
            go->transform()->SetParent(root->transform(), false);
            auto* rt = static_cast<RectTransform*>(go->transform());
            // Sizes vary with i so that the quads are not all alike: quad 20 is 17 x 26.
            // BM_PlainPerObjectMeshes repeats the size and colour formulas and must be changed
            // along with them.
            rt->set_sizeDelta({10.0f + i % 13, 20.0f + i % 7});
            auto* q = go->AddComponent<BenchQuad>();
            q->set_color({(i % 255) / 255.0f, 0.5f, 0.25f, 1});
            quads.push_back(q);
        }
        // Runs the first update here, so that the work left pending by building the scene is not
        // charged to the first timed iteration.
        CanvasUpdateRegistry::PerformUpdate();
    }
};

void BM_CanvasRebuild(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n);
    for (auto _ : state) {
        // Marking is part of the measured time. It has to be repeated in each iteration, because
        // the update that follows is meant to find all n quads dirty again.
        for (BenchQuad* q : scene.quads) q->SetVerticesDirty();
        CanvasUpdateRegistry::PerformUpdate();
        benchmark::DoNotOptimize(scene.quads.back()->mesh().vertices.data());
        benchmark::ClobberMemory();
    }
    // Checks that a quad really came out with its four vertices; otherwise a fast time could just
    // mean that nothing was rebuilt. front() needs at least one quad, which the registered sizes
    // give.
    if (scene.quads.front()->mesh().vertices.size() != 4) state.SkipWithError("no mesh was built");
    state.SetItemsProcessed(state.iterations() * n);
}

// The same quads from the same rectangles and colours, each written into its own reused mesh.
void BM_PlainPerObjectMeshes(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Rect> rects(n);
    std::vector<Color> colors(n);
    for (int i = 0; i < n; ++i) {
        float w = 10.0f + i % 13, h = 20.0f + i % 7;
        // Centred on the origin: for quad 20 this is x -8.5, y -13, width 17, height 26.
        rects[i] = {-w / 2, -h / 2, w, h};
        colors[i] = {(i % 255) / 255.0f, 0.5f, 0.25f, 1};
    }
    struct PlainMesh {
        std::vector<UIVertex> vertices;
        std::vector<int> indices;
    };
    // The meshes live outside the timed loop and are cleared without giving up their capacity, so
    // their vectors allocate in the first iteration and are reused after it.
    std::vector<PlainMesh> meshes(n);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            PlainMesh& m = meshes[i];
            m.vertices.clear();
            m.indices.clear();
            const Rect& r = rects[i];
            // The conversion to byte colour is done per quad inside the timed loop, so it counts
            // towards the reference's time.
            Color32 c = Color32::From(colors[i]);
            UIVertex v;
            v.color = c;
            v.position = {r.x, r.y, 0};
            v.uv0 = {0, 0, 0, 0};
            m.vertices.push_back(v);
            v.position = {r.x, r.y + r.height, 0};
            v.uv0 = {0, 1, 0, 0};
            m.vertices.push_back(v);
            v.position = {r.x + r.width, r.y + r.height, 0};
            v.uv0 = {1, 1, 0, 0};
            m.vertices.push_back(v);
            v.position = {r.x + r.width, r.y, 0};
            v.uv0 = {1, 0, 0, 0};
            m.vertices.push_back(v);
            // Indices start at 0 for every quad because each mesh stands alone; a shared buffer
            // would need an offset per quad.
            for (int k : {0, 1, 2, 2, 3, 0}) m.indices.push_back(k);
            benchmark::DoNotOptimize(m.vertices.data());
            benchmark::DoNotOptimize(m.indices.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// These sizes also appear as strings in main, which builds the result names from them.
BENCHMARK(BM_CanvasRebuild)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PlainPerObjectMeshes)->Arg(1000)->Arg(10000)->Arg(100000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper quad, canvas rebuild / plain per-object meshes (medians, same run):\n");
    for (const char* n : {"1000", "10000", "100000"})
        reporter.PrintTimeRatio(std::string("quads ") + n, std::string("BM_CanvasRebuild/") + n,
                                std::string("BM_PlainPerObjectMeshes/") + n);
    benchmark::Shutdown();
    return 0;
}
