/*
 * Steps a simulated player over a recording subclass of QuilUIComponent and compares the order of
 * its hooks with an expected trace. The awake hook is recorded as soon as the component is added,
 * while set-up, drawing and updating wait for the player's steps. A dirty flag, raised through the
 * subclass, decides whether a step draws before it updates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/player.h"
#include "widgets/quil_ui_component.h"

using namespace engine;
using EngineBridge::UI::QuilUIComponent;

namespace {

class Probe : public QuilUIComponent {
public:
    std::vector<std::string> trace;
    bool initResult = true;
    bool redirtyInDraw = false;
    int initCalls = 0;

    void MarkDirty() { _isDirty = true; }
    bool isInit() const { return _isInit; }

protected:
    void DrawUI() override {
        trace.push_back("draw");
        if (redirtyInDraw) _isDirty = true;
    }
    void OnAwake() override { trace.push_back("awake"); }
    bool Initialization() override {
        ++initCalls;
        trace.push_back("init");
        // The base set-up runs first and unconditionally, so a forced failure changes the reported
        // result and not the work done.
        bool base = QuilUIComponent::Initialization();
        return initResult && base;
    }
    void OnUpdate() override { trace.push_back("update"); }
};

using Trace = std::vector<std::string>;

struct QuilUIComponentTest : ::testing::Test {
    Player player;
    GameObject* go = GameObject::Create("view");
};

}  // namespace

TEST_F(QuilUIComponentTest, DrawsOnceAfterStartThenOnlyWhenMarkedDirty) {
    auto* p = go->AddComponent<Probe>();
    EXPECT_EQ(p->trace, (Trace{"awake"}));
    player.Step(0.02);
    player.Step(0.02);
    EXPECT_EQ(p->trace, (Trace{"awake", "init", "draw", "update", "update"}));
    EXPECT_TRUE(p->isInit());

    // Many changes in one frame: one redraw at the next frame step.
    p->trace.clear();
    // The mark is a flag and not a counter, so three marks collapse into one draw and the second
    // step just updates.
    p->MarkDirty();
    p->MarkDirty();
    p->MarkDirty();
    player.Step(0.02);
    player.Step(0.02);
    EXPECT_EQ(p->trace, (Trace{"draw", "update", "update"}));
}

TEST_F(QuilUIComponentTest, DirtyingInsideDrawIsOverruled) {
    auto* p = go->AddComponent<Probe>();
    p->redirtyInDraw = true;
    player.Step(0.02);
    player.Step(0.02);
    player.Step(0.02);
    // DrawUI raised the flag again, yet no second draw follows: the flag must still be lowered
    // after DrawUI returns, or every step would redraw.
    EXPECT_EQ(p->trace, (Trace{"awake", "init", "draw", "update", "update", "update"}));
}

TEST_F(QuilUIComponentTest, FailedInitializationIsNotRetriedButFrameStepsGoOn) {
    auto* p = go->AddComponent<Probe>();
    p->initResult = false;
    player.Step(0.02);
    player.Step(0.02);
    p->MarkDirty();
    player.Step(0.02);
    EXPECT_FALSE(p->isInit());
    EXPECT_EQ(p->initCalls, 1);
    // A false result keeps isInit() false, but it blocks neither the first draw nor the one asked
    // for by the later mark.
    EXPECT_EQ(p->trace, (Trace{"awake", "init", "draw", "update", "update", "draw", "update"}));
}

TEST_F(QuilUIComponentTest, DisabledBeforeStartInitialisesAtFirstEnable) {
    auto* p = go->AddComponent<Probe>();
    p->set_enabled(false);
    player.Step(0.02);
    player.Step(0.02);
    EXPECT_EQ(p->trace, (Trace{"awake"}));
    EXPECT_FALSE(p->isInit());

    p->set_enabled(true);
    player.Step(0.02);
    EXPECT_EQ(p->trace, (Trace{"awake", "init", "draw", "update"}));

    // Disabled after start: no frame steps, and enabling again does not set up again.
    p->set_enabled(false);
    p->MarkDirty();
    // This step must leave no entry; the single draw in the trace belongs to the step after
    // enabling.
    player.Step(0.02);
    p->set_enabled(true);
    player.Step(0.02);
    EXPECT_EQ(p->initCalls, 1);
    EXPECT_EQ(p->trace, (Trace{"awake", "init", "draw", "update", "draw", "update"}));
}
