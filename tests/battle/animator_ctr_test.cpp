// The animation stepper's frame step, solo play and the receiver's relay of clip events to Lua.
#include <gtest/gtest.h>

#include <functional>

#include "battle/animator_ctr.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/boot_steps.h"
#include "boot/lua_hooks.h"
#include "script/env.h"

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::GameObject;

// Fixture with a running player, a root object and one stepper below it. Models are added per test
// and advance only through Frame.
class StepperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skill clip lists its events out of time order on purpose: Shake at 0.5, Hit at 0.2,
        // OnEvent at 0.9, Nobody at 0.3. The trigger leads from Idle to Skill, and Skill returns
        // to Idle at its end.
        controller_ = AnimatorController::FromJson("Model", engine::Json::parse(R"({
          "parameters": [{"name": "attack", "type": "Trigger"}],
          "clips": [{"name": "idle", "length": 1, "loop": true},
                    {"name": "skill", "length": 1, "events": [{"time": 0.5, "functionName": "Shake"},
                      {"time": 0.2, "functionName": "Hit"}, {"time": 0.9, "functionName": "OnEvent", "stringParameter": "SoloEnd"},
                      {"time": 0.3, "functionName": "Nobody"}]}],
          "states": [{"name": "Idle", "clip": "idle", "transitions": [{"to": "Skill", "conditions": [{"parameter": "attack"}]}]},
                     {"name": "Skill", "clip": "skill", "transitions": [{"to": "Idle", "hasExitTime": true, "exitTime": 1}]}]})"));
        root_ = GameObject::Create("GameRoot");
        ctr_ = AnimatorCtr::CreateInstance(root_->transform());
    }
    void TearDown() override {
        // The hook is static and would carry over into the next test. The player goes while the
        // fixture still holds the controller, which the animators were given as a raw pointer.
        AnimationEventReceiver::OnEventReceived = nullptr;
        player_.reset();
    }
    // A model under the stepper's object with an animator and, when asked, a receiver.
    GameObject* Model(const std::string& name, bool receiver = true, bool send = true) {
        auto* obj = GameObject::Create(name);
        // Built inactive, so the parent, animator, controller and message flag are all in place
        // when the final activation enables the receiver.
        obj->SetActive(false);
        obj->transform()->SetParent(ctr_->transform());
        auto* anim = obj->AddComponent<Animator>();
        anim->set_controller(controller_.get());
        if (receiver) obj->AddComponent<AnimationEventReceiver>()->SendMsgToLua = send;
        obj->SetActive(true);
        return obj;
    }
    // Both clips last one second, so the normalized time also reads as seconds played in the
    // state.
    static float Time(GameObject* obj) { return obj->GetComponent<Animator>()->GetCurrentAnimatorStateInfo().normalizedTime; }
    void Frame(double dt = 0.1) { player_->Step(dt); }

    std::unique_ptr<engine::Player> player_ = std::make_unique<engine::Player>();
    std::shared_ptr<AnimatorController> controller_;
    GameObject* root_ = nullptr;
    AnimatorCtr* ctr_ = nullptr;
};

TEST_F(StepperTest, RegistrationSwitchesAnimatorsOffAndListsThemOnceInOrder) {
    EXPECT_EQ(ctr_->transform()->parent(), root_->transform());
    auto* a = Model("a");
    auto* b = Model("b");
    auto* animA = a->GetComponent<Animator>();
    // Registration turns off the animator's own update and its event firing, leaving both to the
    // stepper.
    EXPECT_FALSE(animA->enabled());
    EXPECT_FALSE(animA->fireEvents);
    // Adding a listed animator again and removing null must both leave the list as it is.
    ctr_->Add(animA);
    ctr_->Remove(nullptr);
    ASSERT_EQ(ctr_->animators.size(), 2u);
    // Deactivating takes the model off the list and activating appends it, so b moves to the
    // front.
    a->SetActive(false);
    a->SetActive(true);
    ASSERT_EQ(ctr_->animators.size(), 2u);
    EXPECT_EQ(ctr_->animators[0].get(), b->GetComponent<Animator>()) << "re-enabled models go to the end";
    EXPECT_EQ(ctr_->animators[1].get(), animA);
    Frame();
    Frame();
    // Two frames of 0.1 give 0.2; an animator that also updated itself would be further on.
    EXPECT_NEAR(Time(a), 0.2f, 1e-5) << "advanced by the stepper alone";
}

TEST_F(StepperTest, SoloAdvancesOnlyItsTargetAndEndsWhenTheTargetIsDestroyed) {
    auto* a = Model("a");
    auto* b = Model("b");
    auto* c = Model("c");
    auto* loose = GameObject::Create("loose")->AddComponent<Animator>();
    loose->set_controller(controller_.get());
    // Switched off and never registered, so it can move only as a solo target.
    loose->set_enabled(false);
    Frame();
    ctr_->BeginSolo(b->GetComponent<Animator>());
    Frame();
    EXPECT_NEAR(Time(a), 0.1f, 1e-5);
    EXPECT_NEAR(Time(b), 0.2f, 1e-5);
    EXPECT_NEAR(Time(c), 0.1f, 1e-5);
    // A new solo replaces the running one without a StopSolo in between; b stays at 0.2 from here
    // on.
    ctr_->BeginSolo(loose);
    Frame();
    EXPECT_NEAR(loose->GetCurrentAnimatorStateInfo().normalizedTime, 0.1f, 1e-5) << "a target need not be listed";
    EXPECT_NEAR(Time(b), 0.2f, 1e-5);

    ctr_->BeginSolo(c->GetComponent<Animator>());
    // The stepper notices the loss in its next frame, which only ends solo. Normal stepping
    // resumes one frame later, taking a from 0.1 to 0.2 and b from 0.2 to 0.3.
    engine::Object::DestroyImmediate(c);
    Frame();
    EXPECT_FALSE(ctr_->solo);
    EXPECT_NEAR(Time(a), 0.1f, 1e-5) << "nothing stepped in the frame that ends solo";
    Frame();
    EXPECT_NEAR(Time(a), 0.2f, 1e-5);
    EXPECT_NEAR(Time(b), 0.3f, 1e-5);
    ctr_->BeginSolo(b->GetComponent<Animator>());
    ctr_->StopSolo();
    EXPECT_FALSE(ctr_->soloTarget);
}

TEST_F(StepperTest, ClipEventsReachLuaInClipTimeOrderOnceEach) {
    script::Env env;
    env.DoString(R"(
      heard = {}
      Host.AnimationEventReceiver.OnEventReceived = function(id, msg) heard[#heard + 1] = id .. ":" .. msg end)");
    auto* hero = Model("hero");
    // Has a receiver, but with the relay to Lua switched off.
    auto* mute = Model("mute", true, false);
    Frame();
    hero->GetComponent<Animator>()->SetTrigger("attack");
    mute->GetComponent<Animator>()->SetTrigger("attack");
    engine::LogCapture log;
    // With hero solo, mute does not advance, so its pending trigger cannot add a second report of
    // Nobody to the log.
    ctr_->BeginSolo(hero->GetComponent<Animator>());
    for (int i = 0; i < 12; ++i) Frame();  // Skill runs to its end and returns to Idle
    const std::string id = std::to_string(hero->GetInstanceID());
    // Clip time decides the order, not the list in the JSON. Hit and Shake arrive under their
    // function names, while OnEvent passes on its string parameter.
    EXPECT_EQ(env.Eval<std::string>("return table.concat(heard, ',')", "read"),
              id + ":Hit," + id + ":Shake," + id + ":SoloEnd");
    EXPECT_TRUE(hero->GetComponent<Animator>()->GetCurrentAnimatorStateInfo().IsName("Idle"));
    EXPECT_EQ(log.Count("'Nobody'"), 1u) << "an event without a receiving method is reported";

    // Destroying one model leaves the hook serving the others; the Lua host's teardown clears it.
    ctr_->StopSolo();
    engine::Object::DestroyImmediate(mute);
    hero->GetComponent<Animator>()->SetTrigger("attack");
    env.DoString("heard = {}");
    // Four frames are about 0.4 seconds: past Hit at 0.2 but short of Shake at 0.5, so a single
    // message is expected.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(env.Eval<std::string>("return table.concat(heard, ',')", "read"), id + ":Hit");
    boot::LuaHookRegistry::ClearAll();
    EXPECT_FALSE(AnimationEventReceiver::OnEventReceived);
}

// The search for a stepper complains once, when the receiver is added. Switching the object off
// and on does not repeat it, and the animator keeps running by itself.
TEST_F(StepperTest, AReceiverWithoutAStepperAboveRegistersNothing) {
    engine::LogCapture log;
    auto* obj = GameObject::Create("stray");
    auto* anim = obj->AddComponent<Animator>();
    obj->AddComponent<AnimationEventReceiver>();
    EXPECT_EQ(log.Count("没找到AnimatorCtr"), 1u);
    obj->SetActive(false);
    obj->SetActive(true);
    EXPECT_TRUE(anim->enabled());
    EXPECT_TRUE(ctr_->animators.empty());
    EXPECT_EQ(log.Count("没找到AnimatorCtr"), 1u);
}

TEST_F(StepperTest, TheBootMakesTheStepperThroughItsInstalledStep) {
    const auto& make = boot::BootSteps::Installed().createAnimationStepper;
    ASSERT_TRUE(make);
    auto* other = GameObject::Create("Other");
    // With a stepper already present, the step must move that one under the given parent instead
    // of making a second.
    make(other->transform());
    EXPECT_EQ(AnimatorCtr::Instance().get(), ctr_) << "one stepper";
    EXPECT_EQ(ctr_->transform()->parent(), other->transform());
}

}  // namespace
