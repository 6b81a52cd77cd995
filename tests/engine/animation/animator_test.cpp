// Animators stepped by hand: triggers and exit times move between states, clip events reach their
// receivers in clip-time order, and bad controller data is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"

using namespace engine;

namespace {

// Takes only Hit and Shake. The false answer for other names leaves the clip's third event without
// a taker, which the test expects to find in the log.
struct Receiver : Component, AnimationEventTarget {
    std::vector<std::string> heard;
    bool OnAnimationEvent(const std::string& functionName, const AnimationEvent& e) override {
        if (functionName != "Hit" && functionName != "Shake") return false;
        // to_string writes 0.2 as 0.200000, and the first three characters cut that back to 0.2.
        heard.push_back(functionName + "@" + std::to_string(e.time).substr(0, 3));
        return true;
    }
};

struct AnimatorTest : ::testing::Test {
    void SetUp() override {
        // Shake at 0.5 is listed before Hit at 0.2, so the order heard tells clip time from list
        // order. Idle leaves only on the trigger, and Skill only on reaching its exit time.
        controller = AnimatorController::FromJson("Model", Json::parse(R"({
          "parameters": [{"name": "attack", "type": "Trigger"}],
          "clips": [{"name": "idle", "length": 1, "loop": true},
                    {"name": "skill", "length": 1, "events": [{"time": 0.5, "functionName": "Shake"},
                                                              {"time": 0.2, "functionName": "Hit"},
                                                              {"time": 0.7, "functionName": "Nobody"}]}],
          "states": [{"name": "Idle", "clip": "idle", "transitions": [{"to": "Skill", "conditions": [{"parameter": "attack"}]}]},
                     {"name": "Skill", "clip": "skill", "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]}]})"));
        GameObject* go = GameObject::Create("Model");
        // Activation waits until the controller and the receiver are both in place.
        go->SetActive(false);
        animator = go->AddComponent<Animator>();
        animator->set_controller(controller.get());
        receiver = go->AddComponent<Receiver>();
        animator->set_enabled(false);  // stepped by hand
        go->SetActive(true);
    }
    Player player;
    LogCapture log;
    // Held here because the animator gets only a raw pointer to it.
    std::shared_ptr<AnimatorController> controller;
    Animator* animator = nullptr;
    Receiver* receiver = nullptr;
};

}  // namespace

TEST_F(AnimatorTest, ATriggerPlaysTheSkillWhoseEventsArriveInClipOrderThenItExitsToIdle) {
    // With no trigger set, the animator enters the first listed state and stays there.
    animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
    animator->SetTrigger("attack");
    animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Skill"));
    // Eight steps of 0.1 carry the skill past its last event at 0.7 but not to its exit time of 1.
    for (int i = 0; i < 8; ++i) animator->Update(0.1f);
    EXPECT_EQ(receiver->heard, (std::vector<std::string>{"Hit@0.2", "Shake@0.5"}));
    EXPECT_TRUE(log.Contains(LogType::Error, "Nobody"));  // an event nobody takes is reported
    // Three more steps go past 1, so the exit transition fires without any condition.
    for (int i = 0; i < 3; ++i) animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("Idle"));
    EXPECT_FALSE(animator->Play("Missing"));
}

TEST_F(AnimatorTest, ControllerDataOfTheWrongShapeIsRefused) {
    // Each text breaks one rule: states that are no list, a length that is no number, a negative
    // length, and a transition to a state that is not declared.
    const char* bad[] = {
        R"({"states": 3})",
        R"({"clips": [{"name": "a", "length": "long"}]})",
        R"({"clips": [{"name": "a", "length": -1}]})",
        R"({"states": [{"name": "S", "transitions": [{"to": "Nowhere"}]}]})",
    };
    // The texts are well-formed JSON, so the throw comes from FromJson and not from the parser.
    for (const char* text : bad) EXPECT_ANY_THROW(AnimatorController::FromJson("Bad", Json::parse(text))) << text;
}
