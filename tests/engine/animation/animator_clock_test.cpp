// The animator's clock on a looping clip: it keeps moving after days of play, and a huge speed or a
// huge step delivers a bounded number of events without overflowing a conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

namespace {

using engine::Animator;
using engine::AnimatorController;

class Counting : public engine::Component, public engine::AnimationEventTarget {
public:
    int heard = 0;
    // The comma expression counts the event first and then answers true, which marks it as taken.
    bool OnAnimationEvent(const std::string&, const engine::AnimationEvent&) override { return ++heard, true; }
};

struct AnimatorClock : ::testing::Test {
    void SetUp() override {
        // The clip lasts one second and has a single event, so the number of events heard equals
        // the number of times the clock passed 0.5.
        controller = AnimatorController::FromJson("Loop", engine::Json::parse(R"({
          "clips": [{"name": "spin", "length": 1, "loop": true, "events": [{"time": 0.5, "functionName": "Tick"}]}],
          "states": [{"name": "Spin", "clip": "spin"}]})"));
        auto* obj = engine::GameObject::Create("model");
        anim = obj->AddComponent<Animator>();
        anim->set_controller(controller.get());
        anim->set_enabled(false);  // advanced by hand
        counter = obj->AddComponent<Counting>();
    }
    // The whole part counts finished cycles and the fraction is the place within the clip.
    double Normalized() const { return anim->GetCurrentAnimatorStateInfo().normalizedTime; }

    engine::Player player;
    engine::LogCapture log;
    // The animator is handed a raw pointer, so the fixture keeps the controller alive.
    std::shared_ptr<AnimatorController> controller;
    Animator* anim = nullptr;
    Counting* counter = nullptr;
};

TEST_F(AnimatorClock, ALoopThatHasRunForDaysStillMovesAndDeliversEvents) {
    // 50 frames a second: a week of play in one step, and a start ten million cycles in.
    for (auto start : {std::pair{0.0f, 7.0f * 24 * 3600}, std::pair{1e7f, 0.0f}}) {
        ASSERT_TRUE(anim->Play("Spin", start.first));
        // A week is 604800 seconds. A float has steps of 0.0625 there, so adding 0.02 to a float
        // clock would change nothing; near 1e7 the steps are a whole cycle.
        if (start.second > 0) anim->Update(start.second);
        counter->heard = 0;
        const double before = Normalized();
        for (int i = 0; i < 100; ++i) anim->Update(0.02f);  // two seconds
        EXPECT_EQ(counter->heard, 2) << start.first;
        EXPECT_GT(Normalized(), before) << start.first;
        // Two seconds are two whole cycles, so the fraction must come back to where it began, give
        // or take rounding.
        EXPECT_NEAR(std::fmod(Normalized(), 1.0), std::fmod(before, 1.0), 1e-2) << start.first;
    }
}

TEST_F(AnimatorClock, HugeSpeedsDeliverABoundedNumberOfEventsAndBadOnesHoldTheClock) {
    ASSERT_TRUE(anim->Play("Spin", 0));
    // At 1e21 a step of 0.02 covers 2e19 cycles, more than a 64-bit integer can hold, so the cycle
    // count cannot simply be converted. The negative speed asks the same of running backwards.
    for (float speed : {1e21f, 3e38f, -1e21f}) {
        anim->speed = speed;
        counter->heard = 0;
        anim->Update(0.02f);
        EXPECT_LE(counter->heard, 65) << speed;
        EXPECT_TRUE(std::isfinite(Normalized())) << speed;
    }
    anim->speed = 1;
    counter->heard = 0;
    // Fifty steps of 0.02 make one full cycle, which passes 0.5 once wherever the huge speeds left
    // the clock.
    for (int i = 0; i < 50; ++i) anim->Update(0.02f);
    EXPECT_EQ(counter->heard, 1);
    for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        anim->speed = bad;
        const double held = Normalized();
        anim->Update(0.02f);
        EXPECT_EQ(Normalized(), held);
    }
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "not finite; the clock holds still"));
    anim->speed = 1;
    // Passes if Play refuses the NaN start or if it accepts it and still keeps a usable clock.
    EXPECT_FALSE(anim->Play("Spin", std::numeric_limits<float>::quiet_NaN()) && std::isnan(Normalized()));
}

}  // namespace
