// The Lua host's hook teardown and the scene-switching resource clear end every running tween
// without completing it.
#include <gtest/gtest.h>

#include "engine/player.h"
#include "engine/tween/dotween.h"
#include "boot/lua_load_manager.h"
#include "boot/lua_loader.h"

namespace {

// The tween calls are static, so the fixture clears on both sides of a test and none inherits
// running tweens from its neighbours.
struct TweenTeardownTest : ::testing::Test {
    void SetUp() override { engine::DOTween::Clear(); }
    void TearDown() override { engine::DOTween::Clear(); }
    engine::Player player;
};

}  // namespace

TEST_F(TweenTeardownTest, DeleteDelegateAndClearResourcesKillAllTweensWithoutCompleting) {
    // Pass 0 goes through the hook teardown, pass 1 through the resource clear, with fresh tweens
    // and counters each time.
    for (int pass = 0; pass < 2; ++pass) {
        float v = 0;
        int completes = 0, kills = 0;
        auto a = engine::DOTween::To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 1);
        a->OnComplete([&] { ++completes; })->OnKill([&] { ++kills; });
        auto seq = engine::DOTween::Sequence();
        seq->AppendInterval(1)->OnComplete([&] { ++completes; });
        // Half of the one-second duration leaves both tweens unfinished when they are killed.
        player.Step(0.5);
        float before = v;
        if (pass == 0)
            LuaLoader::DeleteDelegate();
        else
            LuaLoadManager::ClearResources("Nowhere");
        EXPECT_FALSE(a->IsActive());
        EXPECT_FALSE(seq->IsActive());
        EXPECT_EQ(completes, 0);
        EXPECT_EQ(kills, 1);
        // A whole further second would move v if its setter were still being called.
        player.Step(1);
        EXPECT_EQ(v, before);
        EXPECT_EQ(engine::DOTween::TotalPlayingTweens(), 0);
    }
}
