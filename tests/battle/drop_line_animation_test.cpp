// The loot-drop hop: rise, bounce back, slide, switch off; and the kill when switched off mid-hop.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/drop_line_animation.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"

namespace {

// Starts the loot 30 above its parent's origin and hands that position to the animation. The tween
// engine's state is shared by the whole process, so it is cleared before and after each test to
// keep the playing count exact.
struct DropLineTest : ::testing::Test {
    void SetUp() override {
        engine::DOTween::Clear();
        obj = engine::GameObject::Create("loot");
        obj->transform()->set_localPosition({0, 30, 0});
        drop = obj->AddComponent<DropLineAnimation>();
        drop->orgLocalPosition = obj->transform()->localPosition();
    }
    void TearDown() override { engine::DOTween::Clear(); }
    engine::Vector3 At() const { return obj->transform()->localPosition(); }
    engine::Player player;
    engine::GameObject* obj = nullptr;
    DropLineAnimation* drop = nullptr;
};

}  // namespace

TEST_F(DropLineTest, DefaultsRiseFallWithABounceAndEndAtTheDistance) {
    drop->PlayAnim();
    for (int i = 0; i < 4; ++i) player.Step(0.05);  // 0.2 s: the top of the hop
    // The hop rises 100 from the start height of 30.
    EXPECT_NEAR(At().y, 130, 1e-3);
    EXPECT_GT(At().x, 0);
    EXPECT_LT(At().x, 200);
    // Samples 0 to 39 fall at 0.21 s to 0.60 s and samples 40 to 59 at 0.61 s to 0.80 s, which is
    // how the two ranges below separate the fall from the bounce.
    std::vector<float> ys;
    for (int i = 0; i < 79; ++i) {  // to 0.99 s
        player.Step(0.01);
        ys.push_back(At().y);
        EXPECT_TRUE(drop->enabled());
    }
    // Down to the ground by 0.6 s, then up again in a bounce.
    EXPECT_NEAR(*std::min_element(ys.begin(), ys.begin() + 40), 30, 1.5f);
    EXPECT_GT(*std::max_element(ys.begin() + 40, ys.begin() + 60), 40);
    // From 0.99 s this step crosses the end of the one-second hop, so the final position is exact
    // and the component turns itself off.
    player.Step(0.05);
    EXPECT_NEAR(At().x, 200, 1e-3);
    EXPECT_NEAR(At().y, 30, 1e-3);
    EXPECT_FALSE(drop->enabled());  // AutoClose
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
}

TEST_F(DropLineTest, DisablingKillsTheHopWhereItIsWithoutCompleting) {
    drop->AutoClose = false;
    drop->PlayAnim();
    player.Step(0.1);
    engine::Vector3 mid = At();
    drop->set_enabled(false);
    EXPECT_FALSE(drop->seq->IsActive());
    EXPECT_FALSE(drop->seq->IsComplete());
    // These 1.5 s outlast a full hop, so a tween that was still alive would have moved the object.
    for (int i = 0; i < 30; ++i) player.Step(0.05);
    EXPECT_EQ(At(), mid);
    drop->set_enabled(true);  // stays on: nothing completed to switch it off
    EXPECT_TRUE(drop->enabled());
}

TEST_F(DropLineTest, WithoutAutoCloseStaysOnAndADestroyedObjectEndsTheHop) {
    drop->AutoClose = false;
    drop->PlayAnim();
    for (int i = 0; i < 25; ++i) player.Step(0.05);
    EXPECT_TRUE(drop->enabled());
    EXPECT_NEAR(At().x, 200, 1e-3);

    // A finished hop can be played again; this one is cut off by destroying its object, and no
    // tween may be left playing.
    drop->PlayAnim();
    player.Step(0.1);
    engine::Object::DestroyImmediate(obj);
    for (int i = 0; i < 25; ++i) player.Step(0.05);
    EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
}
