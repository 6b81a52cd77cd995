// The input receiver's frame step: two-finger gestures, the primary button's press, hold, release,
// click and long press, presses over UI, and the A and D keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "boot/lua_hooks.h"
#include "ui_input_fixture.h"
#include "widgets/input_receiver.h"

using namespace engine;
using Status = InputReceiver::Status;

namespace {

// Records the receiver's three kinds of report in plain vectors, so a test can compare whole
// sequences. The hooks are static and capture this fixture, so the destructor clears them; a hook
// left set would write into vectors that no longer exist.
struct ReceiverTest : uiinput::UIInputTest {
    ReceiverTest() {
        receiver = InputReceiver::CreateInstance();
        InputReceiver::OnMouseEvent = [this](int code) { mouse.push_back(code); };
        InputReceiver::OnFingerEvent = [this](int kind, float value) { fingers.emplace_back(kind, value); };
        InputReceiver::OnKeyCodeEvent = [this](int key, int state) { keys.emplace_back(key, state); };
    }
    ~ReceiverTest() override { boot::LuaHookRegistry::ClearAll(); }
    // Sends one frame with two touches that share a phase. The second gets finger id 1, so it
    // stays distinct from the first, which keeps its default id.
    void Two(Vector2 a, Vector2 b, TouchPhase phase = TouchPhase::Moved) {
        Touch t0, t1;
        t0.position = a;
        t1.fingerId = 1;
        t1.position = b;
        t0.phase = t1.phase = phase;
        Touches({t0, t1});
    }
    InputReceiver* receiver = nullptr;
    std::vector<int> mouse;
    std::vector<std::pair<int, float>> fingers;
    std::vector<std::pair<int, int>> keys;
};

}  // namespace

TEST_F(ReceiverTest, TwoFingerSequencesDecideAGestureThenReportIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<Vector2, Vector2>> frames;  // finger 0, finger 1
        Status status;
        std::vector<std::pair<int, float>> reports;
    };
    // The first frame only gives a starting position and the second decides the gesture, so
    // reports begin with the third. In the pinch the gap grows 200, 212, 224, 236: four frames,
    // two reports of -12. In the turn both fingers travel 15 between the last two frames, and 15
    // is reported. In the undecided case one finger moves 12 across and 8.4 up, about 35 degrees
    // off the line between the fingers.
    const Case cases[] = {
        {"apart along the line: pinch values are negative",
         {{{300, 300}, {500, 300}}, {{300, 300}, {512, 300}}, {{300, 300}, {524, 300}}, {{300, 300}, {536, 300}}},
         Status::scale,
         {{1, -12.0f}, {1, -12.0f}}},
        {"turning counter-clockwise about the midpoint: positive values",
         {{{300, 300}, {500, 300}}, {{300, 285}, {500, 315}}, {{300, 270}, {500, 330}}},
         Status::rotate,
         {{0, 15.0f}}},
        {"between the bands: undecided, nothing reported",
         {{{300, 300}, {500, 300}}, {{300, 300}, {512, 308.4f}}, {{300, 300}, {512, 308.4f}}},
         Status::waitFinger,
         {}},
        {"fingers meeting at one point: a zero vector decides rotate, never NaN",
         {{{400, 300}, {424, 300}}, {{412, 300}, {412, 300}}, {{420, 300}, {404, 300}}},
         Status::rotate,
         {{0, 8.0f}}},
    };
    for (const Case& c : cases) {
        fingers.clear();
        for (size_t i = 0; i < c.frames.size(); ++i)
            Two(c.frames[i].first, c.frames[i].second, i == 0 ? TouchPhase::Began : TouchPhase::Moved);
        EXPECT_EQ(receiver->status, c.status) << c.what;
        ASSERT_EQ(fingers.size(), c.reports.size()) << c.what;
        for (size_t i = 0; i < fingers.size(); ++i) {
            EXPECT_EQ(fingers[i].first, c.reports[i].first) << c.what;
            EXPECT_NEAR(fingers[i].second, c.reports[i].second, 1e-3) << c.what;
        }
        // The state must be back at click with no old touch position before the next case, which
        // would otherwise be measured from this one's fingers.
        Lift();
        Lift();
        EXPECT_EQ(receiver->status, Status::click) << c.what;
        EXPECT_FALSE(receiver->oldTouchPos1) << c.what;
    }
}

TEST_F(ReceiverTest, TapsClickAndHeldPressesLongPressOnce) {
    Finger({100, 100}, TouchPhase::Began);
    Finger({100, 100}, TouchPhase::Stationary, 9);
    // The release lands 3 across and 4 up from the press, 5 pixels away, and still counts as a
    // click.
    Finger({103, 104}, TouchPhase::Ended);
    Lift();
    // Expected codes: 0 for the press, nine 1s for the hold, then 2 for the release and 3 for the
    // click.
    std::vector<int> tap{0};
    tap.insert(tap.end(), 9, 1);
    tap.insert(tap.end(), {2, 3});
    EXPECT_EQ(mouse, tap);

    mouse.clear();
    Finger({100, 100}, TouchPhase::Began);
    Finger({102, 101}, TouchPhase::Stationary, 24);
    Finger({102, 101}, TouchPhase::Ended);
    Lift();
    ASSERT_EQ(std::count(mouse.begin(), mouse.end(), 4), 1);
    const auto at = std::find(mouse.begin(), mouse.end(), 4) - mouse.begin();
    EXPECT_GE(std::count(mouse.begin(), mouse.begin() + at, 1), 14) << "the long press comes after 0.3 s";
    EXPECT_EQ(mouse.front(), 0);
    EXPECT_EQ(mouse.back(), 2);
    // A long press uses up the click: the release still reports 2, but no 3 follows.
    EXPECT_EQ(std::count(mouse.begin(), mouse.end(), 3), 0);

    mouse.clear();
    Finger({400, 300}, TouchPhase::Began);  // on the panel: the UI's press
    Finger({400, 300}, TouchPhase::Stationary, 3);
    Finger({400, 300}, TouchPhase::Ended);
    Lift();
    EXPECT_TRUE(mouse.empty());
    // The flag must drop on release, or the next press would still count as the UI's.
    EXPECT_FALSE(receiver->mouseClickUI);
}

TEST_F(ReceiverTest, NoMouseReportUntilTheLastOfTwoFingersIsLifted) {
    Finger({100, 100}, TouchPhase::Began);
    Two({100, 100}, {200, 100}, TouchPhase::Began);
    Two({100, 100}, {200, 100});
    // Drops the reports of the first finger's own press, so that what follows comes from the
    // finger left behind.
    mouse.clear();
    Finger({100, 100}, TouchPhase::Stationary, 5);
    EXPECT_TRUE(mouse.empty());
    EXPECT_EQ(receiver->status, Status::waitFinger);
    Lift();
    EXPECT_EQ(receiver->status, Status::click);
    EXPECT_EQ(mouse.front(), 2);
}

TEST_F(ReceiverTest, KeysAAndDAreReportedWhileHeldAndOnRelease) {
    auto hold = [](std::vector<KeyCode> k) { Input::Feed().keysHeld = std::move(k); };
    hold({KeyCode::A});
    player.Step(0.02);
    hold({KeyCode::A, KeyCode::D});
    player.Step(0.02);
    hold({KeyCode::D});
    player.Step(0.02);
    hold({});
    player.Step(0.02);
    player.Step(0.02);
    // With both keys held only A (97) is reported; D (100) appears once it is held alone.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{97, 1}, {97, 1}, {100, 1}, {97, 2}}));
    // A counter-clockwise quarter turn gives -1 and a clockwise one 1. Zero vectors give 1 rather
    // than 0.
    EXPECT_EQ(InputReceiver::Cross({1, 0}, {0, 1}), -1);
    EXPECT_EQ(InputReceiver::Cross({0, 1}, {1, 0}), 1);
    EXPECT_EQ(InputReceiver::Cross({0, 0}, {0, 0}), 1);
    boot::LuaHookRegistry::ClearAll();
    EXPECT_FALSE(InputReceiver::OnKeyCodeEvent);
    EXPECT_FALSE(InputReceiver::OnMouseEvent);
    EXPECT_FALSE(InputReceiver::OnFingerEvent);
}
