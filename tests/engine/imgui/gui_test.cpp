/*
 * Runs GUI code inside a Player frame and checks the calls that GUIPass recorded for it. A test
 * hands a function to Draw, steps the player and then reads the kinds, rects and values of the
 * recorded calls. Presses go the other way: they are queued on GUIPass between steps and answered
 * by the controls in the next pass. Recorded calls and the skin live outside the Player, so the
 * fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/imgui/gui.h"
#include "engine/log.h"
#include "engine/player.h"

using namespace engine;

namespace {

// Runs whatever the test gives it on each GUI pass.
struct Drawer : Component {
    // Empty until Draw assigns it. Calling an empty std::function throws, which is why OnGUI tests
    // it first.
    std::function<void()> draw;
    void OnGUI() override {
        if (draw) draw();
    }
};

struct GUITest : ::testing::Test {
    void SetUp() override {
        GUIPass::Reset();
        GUI::ResetSkin();
    }
    void TearDown() override { GUIPass::Reset(); }
    // The tests pass lambdas that capture locals by reference, so those locals must live until the
    // last Step of the test.
    Drawer* Draw(std::function<void()> f) {
        auto* d = GameObject::Create("drawer")->AddComponent<Drawer>();
        d->draw = std::move(f);
        return d;
    }
    Player player;
    LogCapture log;
};

std::vector<std::string> Kinds() {
    std::vector<std::string> out;
    for (const GUICall& c : GUIPass::Calls()) out.push_back(GUICallKindName(c.kind));
    return out;
}

}  // namespace

TEST_F(GUITest, EachPassRecordsItsCallsInOrderInsideTheirWindow) {
    int variant = 0;
    Draw([&] {
        GUI::Window(7, Rect{100, 50, 400, 300}, [&](int id) {
            EXPECT_EQ(id, 7);
            GUILayout::Label("title");
            GUILayout::BeginHorizontal();
            GUILayout::Button("left");
            GUILayout::Button("right");
            GUILayout::EndHorizontal();
            GUI::Label(Rect{5, 5, 10, 10}, "placed");
        }, "Win");
        // Drawn outside the window function and in the second frame only, to show that the
        // recorded list is rebuilt in each pass.
        if (variant == 1) GUI::Box(Rect{0, 0, 50, 20}, "second pass only");
    });
    player.Step(0.016);
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"Window", "Label", "BeginHorizontal", "Button", "Button",
                                                 "EndHorizontal", "Label"}));
    const GUICall* window = GUIPass::Find(GUICallKind::Window, "Win");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowId, 7);
    for (const GUICall& c : GUIPass::Calls()) {
        // The window call itself and EndHorizontal are left out of the window id and bounds checks
        // that follow.
        if (c.kind == GUICallKind::Window || c.kind == GUICallKind::EndHorizontal) continue;
        EXPECT_EQ(c.windowId, 7) << c.text;
        // Recorded rects include the window's origin: a window at (100, 50) that is 400 wide holds
        // x from 100 to 500.
        EXPECT_GE(c.rect.x, 100) << c.text;
        EXPECT_GE(c.rect.y, 50) << c.text;
        EXPECT_LE(c.rect.x + c.rect.width, 500) << c.text;
    }
    const GUICall* left = GUIPass::Find(GUICallKind::Button, "left");
    const GUICall* right = GUIPass::Find(GUICallKind::Button, "right");
    EXPECT_EQ(left->rect.y, right->rect.y);  // one row
    // The + 1 lets the two rects overlap by less than one unit.
    EXPECT_LT(left->rect.x + left->rect.width, right->rect.x + 1);
    EXPECT_GT(left->rect.y, GUIPass::Find(GUICallKind::Label, "title")->rect.y);
    // The label's own x of 5 plus the window's x of 100.
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "placed")->rect.x, 105);

    variant = 1;
    player.Step(0.016);
    EXPECT_EQ(Kinds().size(), 8u);  // the earlier pass's calls are gone
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Box, "second pass only"));
}

TEST_F(GUITest, QueuedPressesAnswerTheNextPassOnly) {
    std::vector<std::string> pressed;
    bool toggle = false;
    Draw([&] {
        // Button has recorded its call by the time it returns, so the number added is that
        // button's place in the pass: A is 1 and the two B buttons are 2 and 3. A press on the
        // second B therefore reads "B3".
        for (const char* name : {"A", "B", "B"})
            if (GUILayout::Button(name)) pressed.push_back(name + std::to_string(GUIPass::Calls().size()));
        toggle = GUILayout::Toggle(toggle, "T");
    });
    player.Step(0.016);
    EXPECT_TRUE(pressed.empty());

    // Two buttons share the label, so the zero-based index picks one of them.
    GUIPass::PressButton("B", 1);  // the second "B"
    GUIPass::PressButton("T");
    player.Step(0.016);
    EXPECT_EQ(pressed, (std::vector<std::string>{"B3"}));
    EXPECT_TRUE(toggle);
    EXPECT_TRUE(GUIPass::Calls()[2].value);  // the press is recorded on the call

    player.Step(0.016);  // used up
    EXPECT_EQ(pressed.size(), 1u);

    GUIPass::PressButton("missing");
    player.Step(0.016);
    // Aims one unit inside the first call's rect, which is button A, so the entry is "A1".
    GUIPass::PressAt(Vector2{GUIPass::Calls()[0].rect.x + 1, GUIPass::Calls()[0].rect.y + 1});
    player.Step(0.016);
    EXPECT_EQ(pressed, (std::vector<std::string>{"B3", "A1"}));  // the unanswered press was dropped
}

TEST_F(GUITest, ScrollViewsPlaceTheirContentAndLayoutMistakesAreLogged) {
    Draw([&] {
        GUILayout::BeginScrollView(Vector2{0, 30}, {GUILayout::Height(100)});
        GUILayout::Label("inside");
        GUILayout::EndScrollView();
        GUILayout::Label("after");
        GUILayout::EndVertical();  // no Begin
    });
    player.Step(0.016);
    const GUICall* view = GUIPass::Find(GUICallKind::BeginScrollView, "");
    ASSERT_NE(view, nullptr);
    // A scroll offset of 30 shifts the content up by 30, while the fixed height of 100 decides
    // where the next control outside the view begins.
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "inside")->rect.y, view->rect.y - 30);
    EXPECT_EQ(GUIPass::Find(GUICallKind::Label, "after")->rect.y, view->rect.y + 100);
    EXPECT_TRUE(log.Contains(LogType::Error, "an End call without its Begin"));
}

TEST_F(GUITest, SkinStylesAreFoundByNameInAnyCase) {
    GUI::skin().customStyles.push_back(GUIStyle("Memory"));
    EXPECT_EQ(GUI::skin().FindStyle("Box"), &GUI::skin().box);
    // Comparing addresses shows that the stored style itself is returned and not a copy.
    EXPECT_EQ(GUI::skin().FindStyle("memory"), &GUI::skin().customStyles[0]);
    // An unknown name still yields a style that carries the requested name, along with a logged
    // error.
    EXPECT_EQ(GUI::skin().GetStyle("nothing").name, "nothing");
    EXPECT_TRUE(log.Contains(LogType::Error, "Unable to find style 'nothing'"));
}
