// Mesh generation of sliced images with a mirror effect and an eight-way outline, beside plain
// simple quads written into one vector.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "widgets/mirror_image.h"
#include "widgets/modified_shadow.h"

using namespace engine;

namespace {

// A canvas with n sliced images that share one sprite. player is declared first, so it exists
// before the constructor body creates any game object.
struct Scene {
    Player player;
    std::shared_ptr<Sprite> sprite;
    std::vector<Image*> images;
    explicit Scene(int n) {
        sprite = std::make_shared<Sprite>();
        sprite->set_texture(std::make_shared<Texture2D>("bench", 64, 64));
        sprite->set_rect({0, 0, 64, 64});
        sprite->set_textureRect({0, 0, 64, 64});
        // A border of 8 on every side of the 64 by 64 sprite leaves a 48 by 48 middle, hence the
        // nine slices that the vertex check in the benchmark counts on.
        sprite->set_border({8, 8, 8, 8});
        GameObject* root = GameObject::Create<RectTransform>("Canvas");
        root->AddComponent<Canvas>();
        images.reserve(n);
        for (int i = 0; i < n; ++i) {
            GameObject* go = GameObject::Create<RectTransform>("Sliced");
            go->transform()->SetParent(root->transform(), false);
            // Widths run from 40 to 52 and heights from 30 to 36. As 13 and 7 share no factor, the
            // pairs repeat only after 91 images; image 20 is 47 by 36. BM_PlainSimpleQuad uses the
            // same formula.
            static_cast<RectTransform*>(go->transform())->set_sizeDelta({40.0f + i % 13, 30.0f + i % 7});
            auto* image = go->AddComponent<Image>();
            // The image gets a raw pointer; the shared_ptr in Scene keeps the sprite alive while
            // the benchmark runs.
            image->set_sprite(sprite.get());
            image->set_type(Image::Type::Sliced);
            go->AddComponent<MirrorImage>()->_mirrorType = MirrorType::HORIZONTAL;
            go->AddComponent<Outline8>();
            images.push_back(image);
        }
        // Does the first build here, so the timed loop measures rebuilding and not the initial
        // setup.
        CanvasUpdateRegistry::PerformUpdate();
    }
};

void BM_SlicedMirrorOutline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Scene scene(n);
    for (auto _ : state) {
        // Marks every image again in each iteration, so that the update has meshes to rebuild. The
        // marking is part of the measured time.
        for (Image* image : scene.images) image->SetVerticesDirty();
        CanvasUpdateRegistry::PerformUpdate();
        benchmark::DoNotOptimize(scene.images.back()->mesh().vertices.data());
        benchmark::ClobberMemory();
    }
    // Nine slices, mirrored, each in nine copies.
    if (scene.images.front()->mesh().vertices.size() != 9 * 6 * 2 * 9) state.SkipWithError("unexpected mesh");
    // Counts images, not vertices, so both benchmarks give a rate per image. One image here holds
    // 9 * 6 * 2 * 9 = 972 vertices, against 4 for the plain quad.
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_PlainSimpleQuad(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Rect> rects(n);
    for (int i = 0; i < n; ++i) {
        float w = 40.0f + i % 13, h = 30.0f + i % 7;
        // Centres the rectangle on the origin: image 0, 40 by 30, starts at (-20, -15).
        rects[i] = {-w / 2, -h / 2, w, h};
    }
    std::vector<UIVertex> vertices;
    std::vector<int> indices;
    for (auto _ : state) {
        // clear keeps the capacity, so once the vectors have grown, later iterations measure the
        // writes without allocation.
        vertices.clear();
        indices.clear();
        for (int i = 0; i < n; ++i) {
            const Rect& r = rects[i];
            // Must be read before the four corners are pushed. It equals 4 * i, so the second quad
            // gets the indices 4, 5, 6, 6, 7, 4.
            int base = static_cast<int>(vertices.size());
            // One vertex is reused for all four corners; only position and uv0 change between
            // pushes.
            UIVertex v;
            v.position = {r.x, r.y, 0};
            v.uv0 = {0, 0, 0, 0};
            vertices.push_back(v);
            v.position = {r.x, r.y + r.height, 0};
            v.uv0 = {0, 1, 0, 0};
            vertices.push_back(v);
            v.position = {r.x + r.width, r.y + r.height, 0};
            v.uv0 = {1, 1, 0, 0};
            vertices.push_back(v);
            v.position = {r.x + r.width, r.y, 0};
            v.uv0 = {1, 0, 0, 0};
            vertices.push_back(v);
            // Two triangles that share the diagonal between corners 0 and 2.
            for (int k : {0, 1, 2, 2, 3, 0}) indices.push_back(base + k);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

// These sizes must match the strings in main, which finds the rows by names such as
// BM_SlicedMirrorOutline/100.
BENCHMARK(BM_SlicedMirrorOutline)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainSimpleQuad)->Arg(100)->Arg(1000)->Arg(10000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The reporter receives the rows during the run and is asked for the ratios afterwards, so it
    // has to outlive RunSpecifiedBenchmarks.
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper image, sliced + mirror + outline / plain simple quad (medians, same run):\n");
    for (const char* n : {"100", "1000", "10000"})
        reporter.PrintTimeRatio(std::string("images ") + n, std::string("BM_SlicedMirrorOutline/") + n,
                                std::string("BM_PlainSimpleQuad/") + n);
    benchmark::Shutdown();
    return 0;
}
