// Battle effects advanced by whole player frames: damage pop-ups (their rise and shrink tweens, rebound
// when they end), sprite-sheet loops and homing wobbles, beside a bare loop that does the same tween,
// sheet and wobble arithmetic on plain structs, at three sizes; ratios from medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/damage_numbers.h"
#include "battle/effects.h"
#include "bench_ratio.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/tween/dotween.h"
#include "engine/ui/rect_transform.h"

namespace {

using engine::Vector2;
using engine::Vector3;

// Fills a scene with three kinds of effect, n of each, and times player.Step plus the revival of
// finished pop-ups; the bare loop then runs the matching formulas over three arrays. Both sides
// seed engine::Random with 3 and use the same frame time, and both count n * 3 items, so the
// printed figure is time per single effect. The tween engine is global state, so it is cleared
// before the scene is built and again after the last frame. main pairs the two benchmarks by run
// name and size.
constexpr double kDt = 1.0 / 60;

// n pop-ups, n sheet loops and n wobbling missiles.
struct Scene {
    // Plain pointers to components on the scene's objects; Rebind walks them after each step, so
    // the objects have to outlive the loop.
    std::vector<BattleNumEffect*> popups;
    std::vector<std::shared_ptr<engine::Material>> materials;
    explicit Scene(int n) {
        engine::Random::InitState(3);
        for (int i = 0; i < n; ++i) {
            auto* g = engine::GameObject::Create<engine::RectTransform>("num");
            auto* e = g->AddComponent<BattleNumEffect>();
            // Odd indices are the crit kind, the same split as crit = i % 2 in the bare loop.
            e->ShowType = i % 2 ? BattleNumEffect::eShowType::cirtDamge : BattleNumEffect::eShowType::phyDamge;
            e->BindEvent({}, {static_cast<float>(i % 50), 0, 0});
            popups.push_back(e);

            auto* sheet = engine::GameObject::Create("sheet");
            // The object stays inactive until the material, tile counts and frame rate are set, so
            // the loop component does not become active with half its settings.
            sheet->SetActive(false);
            auto mat = std::make_shared<engine::Material>("Fx");
            mat->SetTexture("_MainTex", nullptr);
            materials.push_back(mat);
            auto* r = sheet->AddComponent<engine::MeshRenderer>();
            r->set_material(mat);
            auto* loop = sheet->AddComponent<EffectScript_TextureLoop>();
            loop->tileX = 4;
            loop->tileY = 4;
            loop->framerate = 24;
            sheet->SetActive(true);

            auto* missile = engine::GameObject::Create("missile");
            auto* m = missile->AddComponent<EffectRandomMove>();
            m->RandomMoveRadius = 2;
            m->RandomMoveSpeed = 3;
            m->RandomRange = 1;
            m->randomMoveCoordinates = RandomMoveCoordinates::XY;
            m->MoveSpeed = 1;
            // At speed 1 a missile covers 1/60 of a unit per frame, so a target 1e7 away keeps it
            // in flight for the whole run.
            m->targetPos = {0, 0, 1e7f};
            m->SetTarget(nullptr, {});
        }
    }
    // Pop-ups that ended are shown again.
    void Rebind() {
        // An ended pop-up is recognised by its inactive object. It has to be activated before
        // BindEvent starts it again; without this the load would shrink as pop-ups finish.
        for (auto* e : popups)
            if (!e->gameObject()->activeSelf()) {
                e->gameObject()->SetActive(true);
                e->BindEvent({}, {0, 0, 0});
            }
    }
};

void BM_BattleFxFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Player player;
    player.set_fixedDeltaTime(static_cast<float>(kDt));  // one physics step per frame
    engine::DOTween::Clear();
    Scene scene(n);
    player.Step(kDt);
    for (auto _ : state) {
        player.Step(kDt);
        // Inside the timed loop on purpose: restarting pop-ups is part of the cost per frame, as
        // the reset of elapsed is in the bare loop.
        scene.Rebind();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n * 3);
    engine::DOTween::Clear();
}

// The same arithmetic on plain structs.
struct BarePopUp {
    bool crit = false;
    double elapsed = 0;
    float startY = 0, scale = 1, y = 0;
};
struct BareSheet {
    float time = 0, secPerFrame = 1.0f / 24;
    // -1 matches no real index, so the first frame writes its offset.
    int oldIndex = -1;
    std::vector<Vector2> offsets;
    Vector2 shown{};
};
struct BareMissile {
    Vector3 pos{}, target{0, 0, 1e7f}, smooth{}, oldSmooth{};
    float startTime = 0, deltaSpeed = 0, randomSpeed = 0, rx = 0, ry = 0, d1 = 1, d2 = 1, d3 = 1, speed = 1;
};

void BM_BareFxLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Random::InitState(3);
    std::vector<BarePopUp> popups(static_cast<size_t>(n));
    std::vector<BareSheet> sheets(static_cast<size_t>(n));
    std::vector<BareMissile> missiles(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        popups[static_cast<size_t>(i)].crit = i % 2;
        auto& s = sheets[static_cast<size_t>(i)];
        // Offsets run left to right from the top row down: r = 1, c = 0 gives (0, 0.75) and r = 4,
        // c = 3 gives (0.75, 0).
        for (int r = 1; r <= 4; ++r)
            for (int c = 0; c < 4; ++c) s.offsets.push_back({c / 4.0f, 1 - r / 4.0f});
        auto& m = missiles[static_cast<size_t>(i)];
        // Range(1, 1001) makes this run from about -0.997 to 2.003, so the inner sine can turn
        // either way.
        m.deltaSpeed = 3 * engine::Random::Range(1.0f, 1001.0f) / 1000 - 1;
        m.rx = engine::Random::Range(0.1f, 200.0f) / 100;
        m.ry = engine::Random::Range(0.1f, 200.0f) / 100;
        m.randomSpeed = engine::Random::Range(0.15f, 300.0f) / 100;
    }
    const float dt = static_cast<float>(kDt);
    const engine::Ease ease = engine::DOTween::defaultEaseType();
    double now = 0;
    for (auto _ : state) {
        // A plain running time: passed through DoNotOptimize, GCC kept a garbage value in its place and
        // the wobble ran at a time near zero (sines of denormals). The stored results keep the work.
        now += dt;
        for (auto& p : popups) {
            p.elapsed += dt;
            const float rise = p.crit ? 0.5f : 0.6f;
            // Clamped to 1 so that the last frame, which usually oversteps the duration, lands on
            // the end value.
            const float u = std::min(1.0f, static_cast<float>(p.elapsed / rise));
            p.y = p.startY + (p.crit ? 80.0f : 60.0f) * engine::EvaluateEase(ease, u);
            // The scale goes from 6 down to 1: eased progress 0 gives 6, 0.5 gives 3.5 and 1 gives
            // 1. It ends after 0.3 s, before the 0.5 s rise does.
            if (p.crit) p.scale = 6 + (1 - 6) * engine::EvaluateEase(ease, std::min(1.0f, static_cast<float>(p.elapsed / 0.3)));
            // Starts the pop-up over, standing in for Rebind; a plain one restarts about every 36
            // frames.
            if (u >= 1) p.elapsed = 0;
        }
        for (auto& s : sheets) {
            // At time 0.1 s, 0.1 * 24 = 2.4 floors to 2; after 16 sheet frames, about 0.67 s, the
            // remainder brings the index back to 0.
            const int index = static_cast<int>(std::fmod(std::floor(s.time / s.secPerFrame), static_cast<float>(s.offsets.size())));
            if (index != s.oldIndex) {
                s.oldIndex = index;
                s.shown = s.offsets[static_cast<size_t>(index)];
            }
            // Advanced after the lookup, so the first frame shows index 0.
            s.time += dt;
        }
        for (auto& m : missiles) {
            const float t = static_cast<float>(now) - m.startTime;
            const float a = std::sin(t * m.randomSpeed) * m.d2 * m.rx;
            const float b = std::sin(std::sin(t * m.deltaSpeed) + t * m.randomSpeed + t * m.d1 * 1.5707963f) * m.d3 * m.ry;
            m.smooth = {a, b, 0};
            Vector3 d = m.target - m.pos;
            const float len = d.magnitude();
            // A missile within one step of its target lands on it. The same test covers len = 0,
            // which would otherwise divide by zero.
            Vector3 p = len <= m.speed * dt ? m.target : m.pos + d / len * (m.speed * dt);
            // Adding the change in wobble since the last frame, not the wobble itself, keeps the
            // offset from piling up. The factor fades it out over the last unit of distance: at
            // len 0.5 half of the change is applied.
            m.pos = p + (m.smooth - m.oldSmooth) * std::min(len / 1.0f, 1.0f);
            m.oldSmooth = m.smooth;
        }
        benchmark::DoNotOptimize(popups.data());
        benchmark::DoNotOptimize(sheets.data());
        benchmark::DoNotOptimize(missiles.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n * 3);
}

}  // namespace

BENCHMARK(BM_BattleFxFrame)->Arg(500)->Arg(2000)->Arg(8000);
BENCHMARK(BM_BareFxLoop)->Arg(500)->Arg(2000)->Arg(8000);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper effect and frame, frame step / bare loop (medians, same run):\n");
    for (const char* n : {"500", "2000", "8000"})
        reporter.PrintTimeRatio(std::string("effects x3 ") + n, std::string("BM_BattleFxFrame/") + n,
                                std::string("BM_BareFxLoop/") + n);
    benchmark::Shutdown();
    return 0;
}
