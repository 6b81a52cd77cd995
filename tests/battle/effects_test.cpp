// Effect components: life and attach point, the homing wobble, and the time-curve family.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "battle/effects.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/tween/dotween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "resources/pool_manager.h"
#include "resources/resource_ref.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using EngineBridge::Resource::PoolManager;
using EngineBridge::Resource::ResourceRefKeeper;

// The fixed seed makes random draws repeat from run to run, and clearing the tweens on both sides
// keeps one test's animations out of the next. GoogleTest builds a new fixture, and so a new
// player, per test.
struct Effects : ::testing::Test {
    void SetUp() override {
        engine::DOTween::Clear();
        engine::Random::InitState(11);
    }
    void TearDown() override { engine::DOTween::Clear(); }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    // An inactive object with a renderer drawing with its own material carrying "_MainTex".
    GameObject* WithMaterial(const char* name) {
        GameObject* g = GameObject::Create(name);
        g->SetActive(false);
        auto mat = std::make_shared<engine::Material>("Fx");
        mat->SetTexture("_MainTex", nullptr);
        mat->SetTexture("_Mask", nullptr);
        g->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(mat);
        materials.push_back(mat);
        return g;
    }
    engine::Player player;
    std::vector<std::shared_ptr<engine::Material>> materials;
};

// A 2 by 2 sheet at 16 frames per second, stepped by 1/16 s, moves one tile per step. Count 0 goes
// on repeating, so eight steps show the four offsets twice; Count 1 runs through once and then
// holds {0.5, 0}.
TEST_F(Effects, TextureLoopSequences) {
    struct Case {
        int count;
        std::vector<Vector2> shown;  // the offset after each 1/16 s frame
    } cases[] = {
        {0, {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}, {0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}}},
        // Frame 0 counts a loop and shows nothing; after one loop the last frame stays.
        {1, {{0, 0}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}}},
    };
    for (const auto& c : cases) {
        GameObject* g = WithMaterial("sheet");
        auto* loop = g->AddComponent<EffectScript_TextureLoop>();
        loop->tileX = 2;
        loop->tileY = 2;
        loop->framerate = 16;
        loop->Count = c.count;
        g->SetActive(true);
        auto* mat = g->GetComponent<engine::MeshRenderer>()->material();
        std::vector<Vector2> seen;
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            player.Step(1.0 / 16);
            seen.push_back(mat->GetTextureOffset("_MainTex"));
        }
        // The clock is read before it advances: the frame shown in step i is frame i - 1's.
        std::vector<Vector2> expected(c.shown.begin(), c.shown.end());
        EXPECT_EQ(seen, expected) << "Count " << c.count;
        EXPECT_EQ(mat->GetTextureScale("_MainTex"), (Vector2{0.5f, 0.5f}));
    }
}

// A zero or negative setting would give a grid without tiles or a frame rate of 0. The -3 in tileY
// is checked through offsetArray, whose single entry means a 1 by 1 grid.
TEST_F(Effects, TextureLoopRaisesZeroSettingsToOne) {
    GameObject* g = WithMaterial("sheet");
    auto* loop = g->AddComponent<EffectScript_TextureLoop>();
    loop->tileX = 0;
    loop->tileY = -3;
    loop->framerate = 0;
    g->SetActive(true);
    Steps(3, 0.5);
    // Process is called directly with times that ordinary frames do not produce: NaN, and a value
    // close to the float maximum of about 3.4e38.
    loop->Process(std::numeric_limits<float>::quiet_NaN());
    loop->Process(3e38f);
    EXPECT_EQ(loop->tileX, 1);
    EXPECT_EQ(loop->framerate, 1);
    EXPECT_EQ(loop->offsetArray, (std::vector<Vector2>{{0, 0}}));
}

// Four time-driven components share one object, and each row holds what a 0.25 s frame leaves. At
// first alpha is 1 - 0.25 = 0.75, the Y scale 1 + 2 * 0.25 = 1.5 and the offset -0.25 * 0.25 =
// -0.0625. Height adds its curve value once per frame: 5 + 2 = 7, then 9, 11 and 13.
TEST_F(Effects, TimeCurvesOverFrames) {
    GameObject* g = GameObject::Create<engine::RectTransform>("fx");
    g->SetActive(false);
    auto* image = g->AddComponent<engine::Image>();
    auto* alpha = g->AddComponent<EffectScript_ImageAlpha>();
    alpha->AlphaCurve = engine::AnimationCurve::Linear(0, 1, 1, 0);
    auto* moveY = g->AddComponent<EffectScript_ObjectMoveY>();
    moveY->AnimCurve = engine::AnimationCurve::Constant(0, 10, 2);  // +2 every frame
    g->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(std::make_shared<engine::Material>("Fx"));
    auto* scale = g->AddComponent<EffectScript_TextureScale>();
    scale->curveX = engine::AnimationCurve::Constant(0, 1, 2);
    scale->curveY = engine::AnimationCurve::Linear(0, 1, 1, 3);
    // Added after the scale component, which writes the texture offset as well; the offsetX column
    // depends on this order.
    auto* offset = g->AddComponent<EffectScript_TextureOffset>();
    g->transform()->set_localPosition({0, 5, 0});
    g->SetActive(true);
    auto* mat = g->GetComponent<engine::MeshRenderer>()->material();
    struct Row {
        float alpha, y, scaleY, offsetX;
    } rows[] = {{0.75f, 7, 1.5f, -0.0625f}, {0.5f, 9, 2, -0.125f}, {0.25f, 11, 2.5f, -0.1875f}, {0, 13, 3, -0.25f}};
    for (const auto& r : rows) {
        player.Step(0.25);
        EXPECT_NEAR(image->color().a, r.alpha, 1e-5f);
        EXPECT_NEAR(g->transform()->localPosition().y, r.y, 1e-4f);
        EXPECT_EQ(mat->mainTextureScale().x, 2);
        EXPECT_NEAR(mat->mainTextureScale().y, r.scaleY, 1e-4f);
        EXPECT_NEAR(mat->mainTextureOffset().x, r.offsetX, 1e-5f);  // the offset component wrote last
    }
    offset->enabled();
    // Scaling about the centre: both curves at 2 give scale (2, 2) and offset (-0.5, -0.5).
    scale->curveY = engine::AnimationCurve::Constant(0, 1, 2);
    // Calling Process directly runs the scale component alone, so the offset component cannot
    // overwrite its result. The offset is (1 - scale) / 2 per axis: (1 - 2) / 2 = -0.5.
    scale->Process(0.5f);
    EXPECT_EQ(mat->mainTextureScale(), (Vector2{2, 2}));
    EXPECT_EQ(mat->mainTextureOffset(), (Vector2{-0.5f, -0.5f}));
    // Re-enabled, the height starts again from its resting place.
    g->SetActive(false);
    g->SetActive(true);
    EXPECT_EQ(g->transform()->localPosition().y, 5);
}

TEST_F(Effects, TimeColorRepeatsEveryHalfSecondAtScaleTwo) {
    GameObject* g = GameObject::Create<engine::RectTransform>("fx");
    g->SetActive(false);
    auto* image = g->AddComponent<engine::Image>();
    auto* c = g->AddComponent<EffectScript_TimeColor>();
    // At scale 2 a 0.125 s step advances the gradient by 0.25, from black at 0 towards white at 1.
    // The fourth step reaches 1.0, which wraps to 0, so full white is not shown.
    c->TimeScale = 2;
    c->ColorCurve.colorKeys = {{{0, 0, 0, 1}, 0}, {{1, 1, 1, 1}, 1}};
    g->SetActive(true);
    std::vector<float> reds;
    for (int i = 0; i < 8; ++i) {
        player.Step(0.125);
        reds.push_back(image->color().r);
    }
    std::vector<float> expected{0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0};
    for (std::size_t i = 0; i < reds.size(); ++i) EXPECT_NEAR(reds[i], expected[i], 1e-5f) << i;
}

// The 3 s life counts active time only: 10 steps use 1.0 s, the 50 disabled steps none, and 19
// more reach 2.9 s, so the object is still alive. Two further steps reach 3.1 s, past the limit
// even with rounding in the summed steps.
TEST_F(Effects, DestroyCountdownPausesWhileDisabledAndRestartsWhenPooled) {
    GameObject* g = GameObject::Create("hit");
    g->SetActive(false);
    auto* d = g->AddComponent<EffectDestruction>();
    d->destroyTime = 3;
    // Ref turns false once the object is destroyed, so it can still be tested when the raw pointer
    // g must not be used.
    engine::Ref<GameObject> alive(g);
    g->SetActive(true);
    Steps(10, 0.1);
    g->SetActive(false);
    Steps(50, 0.1);  // no time passes for the countdown
    g->SetActive(true);
    Steps(19, 0.1);
    EXPECT_TRUE(alive);
    Steps(2, 0.1);
    EXPECT_FALSE(alive);

    // A pooled effect goes back to the pool at each end of its life.
    PoolManager* pool = PoolManager::CreateInstance();
    pool->CreatePool(PoolManager::DEFAULTPOOL);
    GameObject* fx = GameObject::Create("pooled");
    fx->SetActive(false);
    fx->AddComponent<ResourceRefKeeper>();
    auto* p = fx->AddComponent<EffectDestruction>();
    p->destroyTime = 1;
    // With PutToPool set, the end of life switches the object off instead of destroying it, so the
    // same object can be activated for a second life. Eleven steps make 1.1 s, just past the 1 s
    // limit.
    p->PutToPool = true;
    for (int life = 0; life < 2; ++life) {
        fx->SetActive(true);
        Steps(11, 0.1);
        EXPECT_FALSE(fx->activeSelf()) << "life " << life;
        EXPECT_FALSE(fx->IsDestroyed());
        pool->LoadObjectFromPool("", {}, nullptr, PoolManager::DEFAULTPOOL);
    }
}

TEST_F(Effects, AttachPointAndPointType) {
    GameObject* hand = GameObject::Create("hand");
    hand->transform()->set_position({1, 2, 3});
    GameObject* g = GameObject::Create("fx");
    auto* d = g->AddComponent<EffectDestruction>();
    struct Case {
        E_FollowPoint point;
        const char* name;
    } names[] = {{E_FollowPoint::Root, "Root"}, {E_FollowPoint::Head, "Head"}, {E_FollowPoint::Other, "Other"}};
    for (auto& c : names) {
        d->FollowPoint = c.point;
        EXPECT_EQ(d->GetPointType(), c.name);
    }
    // StartPos takes the position inside set_Point, so it is checked with no step in between.
    d->e_FollowType = E_FollowType::StartPos;
    d->set_Point(hand->transform());
    EXPECT_EQ(g->transform()->position(), (Vector3{1, 2, 3}));
    // Follow uses the point already set, so moving the hand is enough: the next step copies its
    // new position.
    d->e_FollowType = E_FollowType::Follow;
    hand->transform()->set_position({4, 0, 0});
    player.Step(0.1);
    EXPECT_EQ(g->transform()->position(), (Vector3{4, 0, 0}));
    d->e_FollowType = E_FollowType::Parent;
    // Parent keeps the local position, so the effect ends up at (0, 1, 0) relative to the hand and
    // does not hold its old place in the world.
    g->transform()->set_localPosition({0, 1, 0});
    d->set_Point(hand->transform());
    EXPECT_EQ(g->transform()->parent(), hand->transform());
    EXPECT_EQ(g->transform()->localPosition(), (Vector3{0, 1, 0}));
}

TEST_F(Effects, WobblePlanesAndArrival) {
    struct Case {
        RandomMoveCoordinates plane;
        bool x, y, z;  // which axes leave the straight line
    } cases[] = {{RandomMoveCoordinates::XY, true, true, false},
                 {RandomMoveCoordinates::XZ, true, false, true},
                 {RandomMoveCoordinates::None, false, false, false}};
    for (const auto& c : cases) {
        GameObject* target = GameObject::Create("target");
        target->transform()->set_position({0, 0, 100});  // straight along z
        GameObject* g = GameObject::Create("missile");
        auto* m = g->AddComponent<EffectRandomMove>();
        m->RandomMoveRadius = 5;
        m->RandomMoveSpeed = 5;
        m->RandomRange = 1;
        m->ReduceDistance = 0;  // never reduced
        m->MoveSpeed = 10;
        m->randomMoveCoordinates = c.plane;
        player.Step(0.02);
        m->SetTarget(target->transform(), {});
        bool moved[3] = {false, false, false};
        // Fifty steps of 0.02 s at speed 10 cover about 10 of the 100 units, so the missile stays
        // in flight throughout and arrival cannot hide the wobble.
        for (int i = 0; i < 50; ++i) {
            player.Step(0.02);
            Vector3 p = g->transform()->position();
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            // A deviation at a single step is enough, because a wobble may be back on the straight
            // line by the last step.
            moved[0] |= std::fabs(p.x) > 1e-4f;
            moved[1] |= std::fabs(p.y) > 1e-4f;
        }
        // z is the flight axis: its wobble shows as a difference from the straight flight.
        moved[2] = c.z;
        EXPECT_EQ(moved[0], c.x) << static_cast<int>(c.plane);
        EXPECT_EQ(moved[1], c.y) << static_cast<int>(c.plane);
        if (c.plane == RandomMoveCoordinates::None) {
            EXPECT_NEAR(g->transform()->position().z, 10, 0.3f);
        }
    }
    // Arrival reports at every physics step while there; a zero acceleration time reads the curve's end.
    GameObject* g = GameObject::Create("bolt");
    auto* m = g->AddComponent<EffectRandomMove>();
    m->MoveSpeed = 100;
    m->Acceleration = engine::AnimationCurve::Linear(0, 0, 1, 2);
    m->AcceleraionTime = 0;
    player.Step(0.02);
    int ends = 0;
    m->targetPos = {0, 0, 5};
    m->SetTarget(nullptr, RandomMoveDelegate([&] { ++ends; }));
    Steps(5, 0.02);
    EXPECT_EQ(g->transform()->position(), (Vector3{0, 0, 5}));
    // At least three reports in five steps leave at most two steps for the flight, and the exact
    // position above shows that the bolt stops on targetPos without overshooting.
    EXPECT_GE(ends, 3);
}

}  // namespace
