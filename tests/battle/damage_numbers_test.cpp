// Floating damage numbers: the preset and camp pop-up, and the pooled pop-up's two animations.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "battle/damage_numbers.h"
#include "boot/lua_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/tween/dotween.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

using engine::GameObject;
using engine::Vector3;

struct DamageNumbers : ::testing::Test {
    void SetUp() override { engine::DOTween::Clear(); }
    void TearDown() override { engine::DOTween::Clear(); }
    void Steps(int n, double dt) {
        for (int i = 0; i < n; ++i) player.Step(dt);
    }
    // A pop-up under a UI parent, deactivated as the pool keeps it.
    BattleNumEffect* PopUp(BattleNumEffect::eShowType type) {
        GameObject* parent = GameObject::Create<engine::RectTransform>("numbers");
        GameObject* g = GameObject::Create<engine::RectTransform>("num");
        g->transform()->SetParent(parent->transform(), false);
        auto* e = g->AddComponent<BattleNumEffect>();
        e->ShowType = type;
        return e;
    }
    engine::Player player;
};

TEST_F(DamageNumbers, CriticalShrinksFromSixAndRisesEighty) {
    BattleNumEffect* e = PopUp(BattleNumEffect::eShowType::cirtDamge);
    std::vector<std::string> order;
    e->BindEvent(BattleNumEffect::BattleNumDelegate([&](GameObject* g) {
                     order.push_back(g == e->gameObject() && g->activeSelf() ? "report while active" : "wrong");
                 }),
                 {0, 100, 0});
    engine::Transform* t = e->transform();
    EXPECT_EQ(t->localScale(), (Vector3{6, 6, 6}));
    EXPECT_EQ(t->position().y, 100);
    EXPECT_NE(e->rt(), nullptr);
    Steps(3, 0.1);
    EXPECT_NEAR(t->localScale().x, 1, 1e-5f);
    Steps(2, 0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"report while active"}));
    EXPECT_FALSE(e->gameObject()->activeSelf());
    EXPECT_EQ(t->position(), (Vector3{0, 0, 0}));  // a critical pop-up is parked at the origin
}

TEST_F(DamageNumbers, NormalRisesSixtyAndRebindingRestartsCleanly) {
    BattleNumEffect* e = PopUp(BattleNumEffect::eShowType::heal);
    int reports = 0;
    BattleNumEffect::BattleNumDelegate count([&](GameObject*) { ++reports; });
    e->BindEvent(count, {5, 10, 0});
    Steps(6, 0.1);
    Steps(1, 0.001);
    EXPECT_NEAR(e->transform()->position().y, 70, 1e-4f);
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(e->gameObject()->activeSelf());

    // Rebound half way: the first animation neither reports nor switches the new number off.
    e->gameObject()->SetActive(true);
    e->BindEvent(count, {0, 0, 0});
    Steps(3, 0.1);
    e->BindEvent(count, {0, 200, 0});
    EXPECT_EQ(e->RunningTweens(), 1);
    Steps(4, 0.1);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(e->gameObject()->activeSelf());
    Steps(2, 0.1);
    Steps(1, 0.001);
    EXPECT_EQ(reports, 2);
    EXPECT_NEAR(e->transform()->position().y, 260, 1e-3f);
}

TEST_F(DamageNumbers, ManyBindsOneShutdownSubscription) {
    const std::size_t before = LuaManager::OnLuaEvnDispose().targetCount();
    BattleNumEffect* e = PopUp(BattleNumEffect::eShowType::phyDamge);
    int reports = 0;
    for (int i = 0; i < 5; ++i) e->BindEvent(BattleNumEffect::BattleNumDelegate([&](GameObject*) { ++reports; }), {});
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), before + 1);
    // The shutdown drops the callback: the number still ends and switches off.
    LuaManager::OnLuaEvnDispose()();
    Steps(7, 0.1);
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(e->gameObject()->activeSelf());
    engine::Object::DestroyImmediate(e->gameObject());
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), before);
}

TEST_F(DamageNumbers, PopUpDestroyedMidFlightEndsItsTweensQuietly) {
    // Its tweens write its transform directly: they must stop before touching it once it is gone.
    int reports = 0;
    for (auto type : {BattleNumEffect::eShowType::cirtDamge, BattleNumEffect::eShowType::phyDamge}) {
        BattleNumEffect* e = PopUp(type);
        e->BindEvent(BattleNumEffect::BattleNumDelegate([&](GameObject*) { ++reports; }), {0, 10, 0});
        Steps(2, 0.1);
        ASSERT_GT(engine::DOTween::TotalPlayingTweens(), 0);
        engine::Object::DestroyImmediate(e->transform()->parent()->gameObject());
        Steps(8, 0.1);
        EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
    }
    EXPECT_EQ(reports, 0);
}

struct DamageText : DamageNumbers {
    // A component with four presets (label "Label") and two camp colours.
    DamageTextAnim* Anim() {
        GameObject* canvas = GameObject::Create<engine::RectTransform>("canvas");
        GameObject* g = GameObject::Create<engine::RectTransform>("damage");
        g->transform()->SetParent(canvas->transform(), false);
        GameObject* label = GameObject::Create<engine::RectTransform>("Label");
        label->transform()->SetParent(g->transform(), false);
        text = label->AddComponent<engine::Text>();
        text->set_color({0.5f, 0.5f, 0.5f, 1});
        g->SetActive(false);
        auto* a = g->AddComponent<DamageTextAnim>();
        for (int size : {30, 40, 50, 60}) {
            DamageTextAnim::DamageText d;
            d.textPath = "Label";
            d.textSize = size;
            d.duration = 1;
            d.yMovingLocation = 50;
            d.movingCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
            d.scalingCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
            a->damageTexts.push_back(d);
        }
        a->campsColor = {{1, 0, 0, 1}, {0, 0, 1, 1}};
        g->SetActive(true);
        return a;
    }
    engine::Text* text = nullptr;
};

TEST_F(DamageText, PresetCampAndReport) {
    DamageTextAnim* a = Anim();
    std::vector<GameObject*> reported;
    a->onComplete = services::CallBack<GameObject*>([&](GameObject* g) { reported.push_back(g); });
    a->PlayDamageTextAnim({0, 0, 0}, 120, 4, 2);
    EXPECT_EQ(text->text(), "+120");
    EXPECT_EQ(text->fontSize(), 60);
    EXPECT_EQ(text->color(), (engine::Color{0, 0, 1, 1}));
    Steps(5, 0.1);
    // Rise and growth follow their curves (linear here) over the preset's second.
    EXPECT_NEAR(text->transform()->localPosition().y, 25, 1e-3f);
    EXPECT_NEAR(text->transform()->localScale().x, 1.5f, 1e-3f);
    // A second number while the first plays: both run to their ends and each reports.
    a->PlayDamageTextAnim({0, 0, 0}, 120, 1, 0);
    EXPECT_EQ(text->text(), "120");
    EXPECT_EQ(text->fontSize(), 30);
    EXPECT_EQ(text->color(), (engine::Color{0, 0, 1, 1}));  // camp 0 keeps the colour
    Steps(12, 0.1);
    EXPECT_EQ(reported, (std::vector<GameObject*>{a->gameObject(), a->gameObject()}));
}

TEST_F(DamageText, BadStateOrCampFails) {
    DamageTextAnim* a = Anim();
    text->set_text("before");
    for (int state : {0, 5, -1, 2147483647}) {
        EXPECT_THROW(a->PlayDamageTextAnim({0, 0, 0}, 7, state, 1), std::out_of_range) << state;
        EXPECT_EQ(text->text(), "before");
        EXPECT_EQ(text->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    }
    // A camp beyond the colours fails once the number is shown, before the colour and size change.
    EXPECT_THROW(a->PlayDamageTextAnim({0, 0, 0}, 7, 1, 3), std::out_of_range);
    EXPECT_EQ(text->text(), "7");
    EXPECT_EQ(text->color(), (engine::Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
    a->ClearSequences();  // nothing held: nothing happens
}

}  // namespace
