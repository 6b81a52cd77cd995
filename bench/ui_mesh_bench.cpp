// Image mesh generation per call through the image's mesh fill, each beside a bare writer of the
// same mesh into plain vectors: a simple image beside one quad (4 vertices, 6 indices), a sliced
// image beside a nine-slice grid (36 vertices, 54 indices) computed from the same border, rectangle
// and UVs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/asset_types.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

using namespace engine;

namespace {

// Fill passes the caller's helper straight to OnPopulateMesh, so the benchmark times the mesh fill
// alone, with no canvas update started around it.
struct BenchImage : Image {
    void Fill(VertexHelper& vh) { OnPopulateMesh(vh); }
};

// One canvas with one 200 x 120 image under it, built before the timed loop. The player is
// declared first, so it exists before the constructor body creates game objects, and it is
// destroyed after the sprite and texture pointers.
struct Scene {
    Player player;
    std::shared_ptr<Texture2D> texture = std::make_shared<Texture2D>("t", 64, 64);
    std::shared_ptr<Sprite> sprite = std::make_shared<Sprite>();
    BenchImage* image = nullptr;
    explicit Scene(Image::Type type) {
        sprite->set_texture(texture);
        sprite->set_rect({0, 0, 64, 64});
        sprite->set_textureRect({0, 0, 64, 64});
        // A border of 8 on the 64-pixel sprite is what BM_BareNineSlice repeats as border and tex;
        // the 200 x 120 size below is repeated there too. Change them together or the two meshes
        // stop matching.
        sprite->set_border({8, 8, 8, 8});
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        GameObject* go = GameObject::Create<RectTransform>("Image");
        go->transform()->SetParent(root->transform(), false);
        static_cast<RectTransform*>(go->transform())->set_sizeDelta({200, 120});
        image = go->AddComponent<BenchImage>();
        // The image is handed a raw pointer; the scene's shared_ptr member is what the scene
        // itself holds the sprite by.
        image->set_sprite(sprite.get());
        image->set_type(type);
    }
};

void RunImage(benchmark::State& state, Image::Type type) {
    Scene scene(type);
    // One helper serves all the calls, as the references keep their vectors outside the timed
    // loop.
    VertexHelper vh;
    const int calls = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i) {
            scene.image->Fill(vh);
            // Makes the vertex pointer count as used. Together with the ClobberMemory below, it
            // keeps the compiler from dropping the mesh writes as dead stores.
            benchmark::DoNotOptimize(vh.vertices().data());
        }
        benchmark::ClobberMemory();
    }
    // Counts meshes rather than loop iterations: with an argument of 1000, each iteration adds
    // 1000 items.
    state.SetItemsProcessed(state.iterations() * calls);
}

void BM_SlicedImageMesh(benchmark::State& state) { RunImage(state, Image::Type::Sliced); }
void BM_SimpleImageMesh(benchmark::State& state) { RunImage(state, Image::Type::Simple); }

// The reference: one quad over the rectangle, written straight into reused vectors.
void BM_BareQuad(benchmark::State& state) {
    std::vector<UIVertex> verts;
    std::vector<int> indices;
    const int calls = static_cast<int>(state.range(0));
    float w = 200, h = 120;
    // The sizes pass through DoNotOptimize so that the compiler cannot treat them as constants and
    // fold the corner positions at compile time.
    benchmark::DoNotOptimize(w);
    benchmark::DoNotOptimize(h);
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i) {
            // clear() keeps the capacity, so only the first mesh pays for growing the vectors.
            verts.clear();
            indices.clear();
            Color32 c{255, 255, 255, 255};
            UIVertex v;
            v.color = c;
            // The rectangle is centred on the origin, so this corner is (-100, -60). The corners
            // follow as lower left, upper left, upper right, lower right, with UVs from 0 to 1 in
            // step.
            v.position = {-w / 2, -h / 2, 0};
            v.uv0 = {0, 0, 0, 0};
            verts.push_back(v);
            v.position = {-w / 2, h / 2, 0};
            v.uv0 = {0, 1, 0, 0};
            verts.push_back(v);
            v.position = {w / 2, h / 2, 0};
            v.uv0 = {1, 1, 0, 0};
            verts.push_back(v);
            v.position = {w / 2, -h / 2, 0};
            v.uv0 = {1, 0, 0, 0};
            verts.push_back(v);
            // Two triangles, 0-1-2 and 2-3-0, share the diagonal between the first and third
            // corners.
            for (int k : {0, 1, 2, 2, 3, 0}) indices.push_back(k);
            benchmark::DoNotOptimize(verts.data());
            benchmark::DoNotOptimize(indices.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

// The sliced reference: the 4 x 4 grid of edges from the border and rectangle, then nine quads.
void BM_BareNineSlice(benchmark::State& state) {
    std::vector<UIVertex> verts;
    std::vector<int> indices;
    const int calls = static_cast<int>(state.range(0));
    float w = 200, h = 120, border = 8, ppu = 1, tex = 64;
    benchmark::DoNotOptimize(w);
    benchmark::DoNotOptimize(h);
    benchmark::DoNotOptimize(border);
    benchmark::DoNotOptimize(ppu);
    benchmark::DoNotOptimize(tex);
    for (auto _ : state) {
        for (int i = 0; i < calls; ++i) {
            verts.clear();
            indices.clear();
            // With border 8 and ppu 1, b is 8, so xs becomes -100, -92, 92, 100 and ys becomes
            // -60, -52, 52, 60. The corner cells keep their 8-unit size and the middle ones
            // stretch.
            float b = border / ppu;
            float xs[4] = {-w / 2, -w / 2 + b, w / 2 - b, w / 2};
            float ys[4] = {-h / 2, -h / 2 + b, h / 2 - b, h / 2};
            // The inner UV edges are 8 / 64 = 0.125 and 0.875. One array serves both axes because
            // the texture is square and its four borders are equal.
            float us[4] = {0, border / tex, 1 - border / tex, 1};
            Color32 c{255, 255, 255, 255};
            for (int x = 0; x < 3; ++x)
                for (int y = 0; y < 3; ++y) {
                    // Cells do not share vertices, so each one's indices are offset by the
                    // vertices already written: the third cell starts at 8. Nine cells of four
                    // vertices and six indices give the 36 and 54.
                    int start = static_cast<int>(verts.size());
                    UIVertex v;
                    v.color = c;
                    v.position = {xs[x], ys[y], 0};
                    v.uv0 = {us[x], us[y], 0, 0};
                    verts.push_back(v);
                    v.position = {xs[x], ys[y + 1], 0};
                    v.uv0 = {us[x], us[y + 1], 0, 0};
                    verts.push_back(v);
                    v.position = {xs[x + 1], ys[y + 1], 0};
                    v.uv0 = {us[x + 1], us[y + 1], 0, 0};
                    verts.push_back(v);
                    v.position = {xs[x + 1], ys[y], 0};
                    v.uv0 = {us[x + 1], us[y], 0, 0};
                    verts.push_back(v);
                    for (int k : {0, 1, 2, 2, 3, 0}) indices.push_back(start + k);
                }
            benchmark::DoNotOptimize(verts.data());
            benchmark::DoNotOptimize(indices.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

// The library appends the argument to the function name, as in BM_SlicedImageMesh/1000. The loop
// in main looks the results up by those names, so a size changed here must change there too.
BENCHMARK(BM_SlicedImageMesh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleImageMesh)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareQuad)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNineSlice)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The reporter receives the results while the benchmarks run, so the ratios can only be
    // printed after RunSpecifiedBenchmarks returns.
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per mesh, ours / reference (medians of one run; references: a bare nine-slice writer of "
                "the same 36 vertices, a bare quad writer):\n");
    for (int n : {1000, 10000, 100000}) {
        std::string a = "/";
        a += std::to_string(n);  // appended: GCC 12 misreads a literal prefixed to a temporary
        reporter.PrintTimeRatio("sliced image / bare nine-slice" + a, "BM_SlicedImageMesh" + a, "BM_BareNineSlice" + a);
        reporter.PrintTimeRatio("simple image / bare quad" + a, "BM_SimpleImageMesh" + a, "BM_BareQuad" + a);
    }
    benchmark::Shutdown();
    return 0;
}
