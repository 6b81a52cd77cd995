// The battle helper API as the battle scripts use it.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/combat_help.h"
#include "engine/animation/animator.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/tween/dotween.h"
#include "engine/ui/sprite_renderer.h"
#include "lists/save_level_dot.h"
#include "resources/fixture.h"

namespace {

using engine::GameObject;
using engine::Vector3;

// Tweens and input are static state shared by the whole test program, so both are cleared before
// and after each test. The player is a member and therefore exists before SetUp and until after
// TearDown.
struct Combat : ::testing::Test {
    void SetUp() override {
        engine::DOTween::Clear();
        engine::Input::Reset();
        engine::Input::Attach();
    }
    void TearDown() override {
        engine::DOTween::Clear();
        engine::Input::Reset();
    }
    engine::Player player;
};

// Three objects stand in a row on the ray through the screen's centre, at depths 5, 8 and 11. Team
// picking goes by tag, while ScreenToObject goes by name and returns the hit point.
TEST_F(Combat, PickingByTouchInHitOrder) {
    GameObject* cam = GameObject::Create("3DCamera");
    cam->AddComponent<engine::Camera>();
    auto box = [](const char* name, const char* tag, float z) {
        GameObject* g = GameObject::Create(name);
        g->set_tag(tag);
        g->transform()->set_position({0, 0, z});
        return g;
    };
    GameObject* hero = box("hero", "PlayerUnit", 5);
    hero->AddComponent<engine::BoxCollider>();
    auto* second = hero->AddComponent<engine::SphereCollider>();  // hit through two colliders
    // The sphere's front lies at 4.8 and the box's at 4.5, so both are hit ahead of the rock.
    second->radius = 0.2f;
    GameObject* rock = box("rock", "Untagged", 8);
    rock->AddComponent<engine::BoxCollider>();
    GameObject* ally = box("ally", "Player", 11);
    ally->AddComponent<engine::BoxCollider>();

    // Without a touch both calls throw, which differs from a touch that hits nothing: that gives
    // an empty list or a zero vector.
    EXPECT_THROW(CombatHelp::GetTeamTargetsByMouse(cam), std::runtime_error);  // no touch
    EXPECT_THROW(CombatHelp::ScreenToObject(cam, "rock"), std::runtime_error);
    auto size = engine::Application::settings();
    engine::Touch touch;
    touch.position = {static_cast<float>(size.screenWidth) / 2, static_cast<float>(size.screenHeight) / 2};
    engine::Input::Feed().touches = {touch};
    // The step turns the fed touch into the current input; the queries below read it from there.
    player.Step(0.016);
    // hero is listed once per collider, so duplicates are kept. Both PlayerUnit and Player count
    // as team tags, and the untagged rock between them is left out without blocking ally.
    EXPECT_EQ(CombatHelp::GetTeamTargetsByMouse(cam), (std::vector<GameObject*>{hero, hero, ally}));
    Vector3 p = CombatHelp::ScreenToObject(cam, "rock");
    // The unit box around depth 8 has its near face at 7.5.
    EXPECT_NEAR(p.z, 7.5f, 1e-4f);
    EXPECT_EQ(CombatHelp::ScreenToObject(cam, "nobody"), (Vector3{0, 0, 0}));
    // All three leave the ray with no step in between, so the query has to see the new positions
    // at once.
    rock->transform()->set_position({50, 0, 0});
    hero->transform()->set_position({50, 0, 0});
    ally->transform()->set_position({50, 0, 0});
    EXPECT_TRUE(CombatHelp::GetTeamTargetsByMouse(cam).empty());
}

TEST_F(Combat, ParabolaPositions) {
    const Vector3 a{0, 1, 0}, b{4, 3, 8};
    struct Case {
        float t;
        Vector3 expected;
    } cases[] = {{0, {0, 1, 0}}, {0.5f, {2, 2 + 10, 4}}, {1, {4, 3, 8}}, {1.5f, {4, 3 - 30, 8}}, {-0.5f, {0, 1 - 30, 0}}};
    for (const auto& c : cases) {
        Vector3 p = CombatHelp::Parabola(a, b, 10, c.t);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4f) << c.t;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4f) << c.t;
        EXPECT_NEAR(p.z, c.expected.z, 1e-4f) << c.t;
    }
}

TEST_F(Combat, AnimationEndLengthAndNumbers) {
    auto controller = engine::AnimatorController::FromJson("hero", engine::Json::parse(R"({
        "clips": [{"name": "hit", "length": 1.0}, {"name": "idle", "length": 2.5}],
        "states": [{"name": "Hit", "clip": "hit"}, {"name": "Idle", "clip": "idle"}],
        "parameters": [{"name": "combo", "type": "Int"}]})"));
    GameObject* g = GameObject::Create("hero");
    GameObject* model = GameObject::Create("model");
    // The animator sits on a child, so the calls that take the parent object have to search below
    // it.
    model->transform()->SetParent(g->transform());
    auto* a = model->AddComponent<engine::Animator>();
    a->set_controller(controller.get());
    a->enabled();
    // Switched off so that only the explicit Update calls below move its time.
    a->set_enabled(false);
    EXPECT_FLOAT_EQ(CombatHelp::GetAnimLength(g, "idle"), 2.5f);
    // A clip name the controller does not have gives length 0, not an exception.
    EXPECT_EQ(CombatHelp::GetAnimLengthByName(a, "run"), 0);
    engine::LogCapture log;
    a->Update(1.0f);
    // The end test is strict: a time of exactly 1.0 is not finished yet, and 1.01 is.
    EXPECT_FALSE(CombatHelp::IsAnimEnd(a, "Hit"));  // exactly at 1.0
    a->Update(0.01f);
    // A state that is not the current one is never at its end, whatever the time.
    EXPECT_FALSE(CombatHelp::IsAnimEnd(a, "Idle"));
    EXPECT_TRUE(CombatHelp::IsAnimEnd(a, "Hit"));
    // Of the three queries only the one that returned true writes the line.
    EXPECT_EQ(log.Count("hit播完----------------------"), 1u);
    CombatHelp::PlayAnimNumber(g, "combo", 3);
    EXPECT_EQ(a->GetInteger("combo"), 3);
    EXPECT_TRUE(log.Contains("model  combo 3"));
    CombatHelp::PlayAnim(nullptr, "x");  // nothing for a missing object
    // An object without an animator is accepted here, while PlayAnimByBool below throws for the
    // same case.
    CombatHelp::PlayAnimNumber(GameObject::Create("bare"), "combo", 1);
    EXPECT_THROW(CombatHelp::PlayAnimByBool(GameObject::Create("bare2"), "b", true), std::runtime_error);
}

// The lambda makes a new object at the same place on each call, so the seed is the only thing that
// differs. The forces are read before any physics step runs.
TEST_F(Combat, DiceImpulsesFollowTheSeed) {
    auto impulses = [](std::uint32_t seed) {
        engine::Random::InitState(seed);
        GameObject* g = GameObject::Create("dice");
        g->transform()->set_position({0, 1, 0});
        auto* body = g->AddComponent<engine::Rigidbody>();
        CombatHelp::ThrowDice(g, 10, 2);
        return body->appliedForces();
    };
    auto first = impulses(5);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].mode, engine::ForceMode::Impulse);
    EXPECT_GT(first[0].value.y, 0);  // pushed up from below its centre
    // The second entry's length equals the last argument, 2, so the seed can change only its
    // direction.
    EXPECT_NEAR(first[1].value.magnitude(), 2, 1e-4f);
    // The same seed must repeat both entries exactly; another seed must give a different second
    // one.
    EXPECT_EQ(first, impulses(5));
    EXPECT_NE(first[1].value, impulses(6)[1].value);
    EXPECT_THROW(CombatHelp::ThrowDice(GameObject::Create("no body"), 1, 1), std::runtime_error);
}

TEST_F(Combat, EasesByNumberAndName) {
    GameObject* g = GameObject::Create("mover");
    auto t = CombatHelp::DoMove(g->transform(), {1, 0, 0}, 1, {}, false, 13.7f);
    // Numeric eases are cut down to their whole part: 13.7 selects 13, InOutQuart, and 2.9 selects
    // 2, InSine.
    EXPECT_EQ(t->ease(), engine::Ease::InOutQuart);
    EXPECT_EQ(CombatHelp::DoMoveX(g->transform(), 1, 1, 2.9f, false)->ease(), engine::Ease::InSine);
    std::vector<int> values;
    // The text form takes either an exact ease name or a whole number; 35, InOutFlash, is the last
    // number accepted.
    auto counted = CombatHelp::Tween_To(0, 10, 1, services::CallBack<int>([&](int v) { values.push_back(v); }), "Linear");
    EXPECT_EQ(counted->ease(), engine::Ease::Linear);
    EXPECT_EQ(CombatHelp::Tween_ToFloat(0, 1, 1, {}, "35")->ease(), engine::Ease::InOutFlash);
    const int before = engine::DOTween::TotalPlayingTweens();
    // The refused texts cover wrong case, numbers past the end, a negative, a fraction, an empty
    // text, a trailing space and hexadecimal.
    for (const char* bad : {"linear", "36", "37", "-1", "1.5", "", "Linear ", "0x1"})
        EXPECT_THROW(CombatHelp::Tween_To(0, 1, 1, {}, bad), std::runtime_error) << bad;
    // The ease is checked before the tween is created, so a refused call leaves nothing playing.
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), before);  // no tween made
    for (int i = 0; i < 6; ++i) player.Step(0.1);
    // Six steps of 0.1 on a linear run from 0 to 10 over one second end at 6.
    EXPECT_EQ(values.back(), 6);
}

TEST_F(Combat, LoopsEndWhereTheyShould) {
    GameObject* g = GameObject::Create("pulse");
    g->transform()->set_localScale({1, 1, 1});
    // One way takes 0.5 seconds. After 1.25 seconds the scale has gone up to 2, back to 1 and half
    // way up again, which is 1.5.
    CombatHelp::DoScaleLoop(g->transform(), 2, 0.5f);
    for (int i = 0; i < 5; ++i) player.Step(0.25);
    EXPECT_NEAR(g->transform()->localScale().x, 1.5f, 1e-4f);  // grown, back, half way up again
    for (int i = 0; i < 5; ++i) player.Step(0.25);
    // At 2.5 seconds a loop still running would be at its peak of 2, so a scale of 1 shows that it
    // has ended at its starting size.
    EXPECT_EQ(g->transform()->localScale(), (Vector3{1, 1, 1}));
    int done = 0;
    CombatHelp::Delay(0.3f, services::CallBack<>([&] { ++done; }));
    // Four steps reach 0.4 seconds, past the 0.3 delay, and the callback must have run just once.
    for (int i = 0; i < 4; ++i) player.Step(0.1);
    EXPECT_EQ(done, 1);
}

TEST_F(Combat, EmptyAndMissingTargets) {
    // The empty results differ: role points come back as an empty list, while team points and tag
    // searches come back without a value.
    EXPECT_TRUE(CombatHelp::GetRolePoints("hero", 0).empty());
    EXPECT_FALSE(CombatHelp::GetTeamPoints(0).has_value());
    EXPECT_FALSE(CombatHelp::GetRolesWithTag("Nobody").has_value());
    // Team points are found through objects named 1, 2 and so on up to the count, and are returned
    // in that order. One missing name fails the whole call.
    GameObject::Create("1")->transform()->set_position({1, 0, 0});
    GameObject::Create("2")->transform()->set_position({2, 0, 0});
    EXPECT_EQ(CombatHelp::GetTeamPoints(2), (std::vector<Vector3>{{1, 0, 0}, {2, 0, 0}}));
    EXPECT_THROW(CombatHelp::GetTeamPoints(3), std::runtime_error);  // "3" does not exist
    EXPECT_EQ(CombatHelp::GetPositionByName("nobody"), (Vector3{0, 0, 0}));
    engine::LogCapture log;
    // A null target is reported in the log and does not throw.
    CombatHelp::SetActive(nullptr, true);
    EXPECT_TRUE(log.Contains("GameObject 为空"));
    GameObject* g = GameObject::Create("t");
    // A rotation of zero length or with a NaN part is refused before it is applied, so the
    // transform keeps its identity rotation.
    for (engine::Quaternion bad : {engine::Quaternion{0, 0, 0, 0}, engine::Quaternion{NAN, 0, 0, 1}})
        EXPECT_THROW(CombatHelp::SetRotation(g->transform(), bad), std::runtime_error);
    EXPECT_EQ(g->transform()->rotation(), (engine::Quaternion{0, 0, 0, 1}));
    auto* line = g->AddComponent<engine::LineRenderer>();
    CombatHelp::LinkEffect(g, {1, 2, 3}, {4, 5, 6});
    // Index 1 is the line's second point, which takes the last argument.
    EXPECT_EQ(line->GetPosition(1), (Vector3{4, 5, 6}));
    auto* light = g->AddComponent<engine::Light>();
    // The number selects the shadow mode: 1 is Hard, and 9 is outside the modes and throws.
    CombatHelp::SetLightShadow(g, 1);
    EXPECT_EQ(light->shadows(), engine::LightShadows::Hard);
    EXPECT_THROW(CombatHelp::SetLightShadow(g, 9), std::runtime_error);
}

// Sprite loads from bundles: each delivery replaces the held handle and gives the earlier one back.
struct SpriteLoads : restest::ManagerTest {};

TEST_F(SpriteLoads, TheLastDeliveryHoldsTheHandle) {
    for (const char* name : {"hero", "mage"}) {
        auto& art = bundles_.Add(std::string("Art/Icon/Hero/") + name + ".png");
        art.AddTexture(name, 4, 4);
        art.AddSprite(name, name, {0, 0, 4, 4});
    }
    auto& atlas = bundles_.Add("Sprite/icons.spriteatlas");
    atlas.AddTexture("sheet", 8, 8);
    atlas.AddSprite("coin", "sheet", {0, 0, 4, 4});
    atlas.AddSpriteAtlas("icons", {"coin"});
    auto* m = Boot();
    GameObject* g = GameObject::Create("unit");
    auto* r = g->AddComponent<engine::SpriteRenderer>();
    // The handle is a static field, so one left by an earlier test is dropped first.
    CombatHelp::textureRef.reset();
    CombatHelp::LoadImageBySprite(g, "Art/Icon/Hero/hero", "");
    // Requested before any step, so both loads are pending together and the later request has to
    // win.
    CombatHelp::LoadImageBySprite(g, "Art/Icon/Hero/mage", "");
    Step(10);
    ASSERT_NE(CombatHelp::textureRef, nullptr);
    ASSERT_NE(r->sprite(), nullptr);
    EXPECT_EQ(r->sprite()->name(), "mage");
    // Just one reference to mage remains, the one held by textureRef.
    EXPECT_EQ(CountOf(m, "Art/Icon/Hero/mage"), 1);
    EXPECT_LE(CountOf(m, "Art/Icon/Hero/hero"), 0);  // given back: unloaded or going
    // An atlas sprite comes without a handle, which empties the field; the sprite stays shown.
    CombatHelp::LoadImageBySprite(g, "icons", "coin");
    Step(10);
    EXPECT_EQ(CombatHelp::textureRef, nullptr);
    ASSERT_NE(r->sprite(), nullptr);
    // An atlas hands out a copy of the sprite, which is why the name carries the clone suffix.
    EXPECT_EQ(r->sprite()->name(), "coin(Clone)");
    EXPECT_LE(CountOf(m, "Art/Icon/Hero/mage"), 0);
}

// The recorded map comes back as the recorder's own lists: what the script changes, the template keeps.
TEST_F(Combat, MapDataIsTheRecordersOwnList) {
    GameObject* map = GameObject::Create("map");
    // Without a recorder, GetMapDots answers null and GetPlanetsMapData throws; a null object is
    // treated the same way by each.
    EXPECT_EQ(CombatHelp::GetMapDots(map), nullptr);
    EXPECT_EQ(CombatHelp::GetMapDots(nullptr), nullptr);
    EXPECT_THROW(CombatHelp::GetPlanetsMapData(map), std::runtime_error);
    EXPECT_THROW(CombatHelp::GetPlanetsMapData(nullptr), std::runtime_error);
    GameObject* inner = GameObject::Create("inner");
    inner->transform()->SetParent(map->transform(), false);
    auto* dots = inner->AddComponent<SaveLevelDot>();
    dots->dotsPos = {{1, 2, 3}};
    auto list = CombatHelp::GetMapDots(map);  // a recorder among the children counts
    ASSERT_NE(list, nullptr);
    // The returned pointer leads to the recorder's own vector, not to a copy, so the push below
    // shows up in dotsPos.
    EXPECT_EQ(list.get(), &dots->dotsPos);
    list->push_back({4, 5, 6});
    EXPECT_EQ(dots->dotsPos.size(), 2u);
    EXPECT_THROW(CombatHelp::GetPlanetsMapData(map), std::runtime_error);  // only the object's own
    dots->grids = {std::make_shared<GridData>(2, "7", engine::Vector2{}, engine::Vector2{}, Vector3{1, 1, 1})};
    // Asked on the object that carries the recorder, the call succeeds and again returns the
    // recorder's own list.
    auto grids = CombatHelp::GetPlanetsMapData(inner);
    EXPECT_EQ(grids.get(), &dots->grids);
    EXPECT_EQ(grids->at(0)->name, "7");
}

}  // namespace
