/*
 * Feeds raw device state through Input::Feed, steps a Player and checks what the Input queries
 * answer. The fed state becomes visible when a step takes its snapshot, and the down and up edges
 * and the mouse axes come from comparing that snapshot with the previous one. All of this is
 * static state shared by every Player, so each test has to begin from a reset.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/player.h"

using namespace engine;

namespace {

struct InputTest : ::testing::Test {
    // Input outlives the fixture, so it is reset on both sides: held keys would otherwise show up
    // as edges in the next test.
    InputTest() { Input::Reset(); }
    ~InputTest() override { Input::Reset(); }
    Player player;
};

Touch MakeTouch(int id, Vector2 pos, TouchPhase phase) {
    Touch t;
    t.fingerId = id;
    t.position = pos;
    t.phase = phase;
    return t;
}

// Gathers the three answers for one button or key so that a frame's whole state is compared at
// once.
struct Edges {
    bool held, down, up;
    bool operator==(const Edges&) const = default;
};

Edges MouseEdges(int button) {
    return {Input::GetMouseButton(button), Input::GetMouseButtonDown(button), Input::GetMouseButtonUp(button)};
}
Edges KeyEdges(KeyCode key) { return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)}; }

}  // namespace

TEST_F(InputTest, EdgesCompareWithThePreviousFrame) {
    struct Frame {
        bool pressed;
        Edges expected;
    };
    // One entry per frame: idle, press, hold, release, idle, press. The down edge lasts for the
    // first pressed frame only, and the up edge for the first frame after the release.
    const Frame frames[] = {
        {false, {false, false, false}}, {true, {true, true, false}},  {true, {true, false, false}},
        {false, {false, false, true}},  {false, {false, false, false}}, {true, {true, true, false}},
    };
    for (const Frame& f : frames) {
        Input::Feed().mouseButtons[1] = f.pressed;
        if (f.pressed)
            Input::Feed().keysHeld = {KeyCode::A};
        else
            Input::Feed().keysHeld.clear();
        player.Step(0.016);
        EXPECT_EQ(MouseEdges(1), f.expected) << "frame " << player.frameCount();
        EXPECT_EQ(KeyEdges(KeyCode::A), f.expected) << "frame " << player.frameCount();
        // Mouse button 1 can also be asked for as a key and must give the same edges.
        EXPECT_EQ(KeyEdges(KeyCode::Mouse1), f.expected) << "frame " << player.frameCount();
        EXPECT_EQ(MouseEdges(0), (Edges{false, false, false}));
        EXPECT_EQ(KeyEdges(KeyCode::D), (Edges{false, false, false}));
    }
}

TEST_F(InputTest, FedStateIsSeenFromTheNextInputPhaseOn) {
    // A component reading input in its update sees the snapshot, not what is fed during the frame.
    struct Reader : Component {
        // Frame 1 reads false and then feeds the press, frame 2 sees it as an edge, and in frame 3
        // the button is merely held: false, true, false.
        std::vector<bool> seen;
        void Update() override {
            seen.push_back(Input::GetMouseButtonDown(0));
            Input::Feed().mouseButtons[0] = true;
        }
    };
    auto* r = GameObject::Create("reader")->AddComponent<Reader>();
    player.Step(0.016);
    player.Step(0.016);
    player.Step(0.016);
    EXPECT_EQ(r->seen, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(Input::GetMouseButton(0));
}

TEST_F(InputTest, TouchZeroDrivesTheMouseWhenSimulating) {
    struct Case {
        bool simulate;
        std::vector<Touch> touches;
        Vector3 mouse;
        Edges button0;
    };
    // Touch zero is the first in the list, whatever its fingerId: finger 3 drives the mouse and
    // finger 4 does not. The cases run in order, because the edges depend on the frame before.
    const Case cases[] = {
        {true, {MakeTouch(3, {10, 20}, TouchPhase::Began), MakeTouch(4, {90, 90}, TouchPhase::Began)},
         {10, 20, 0}, {true, true, false}},
        {true, {MakeTouch(3, {12, 22}, TouchPhase::Moved)}, {12, 22, 0}, {true, false, false}},
        {true, {MakeTouch(3, {14, 24}, TouchPhase::Ended)}, {14, 24, 0}, {false, false, true}},
        {true, {}, {14, 24, 0}, {false, false, false}},
        {false, {MakeTouch(3, {50, 60}, TouchPhase::Began)}, {14, 24, 0}, {false, false, false}},
    };
    // The real mouse rests where the simulated one ends. In the last case simulation is off, so
    // the touch at (50, 60) moves neither the position nor button 0.
    Input::Feed().mousePosition = {14, 24, 0};
    for (const Case& c : cases) {
        Input::set_simulateMouseWithTouches(c.simulate);
        Input::Feed().touches = c.touches;
        player.Step(0.016);
        EXPECT_EQ(Input::touchCount(), static_cast<int>(c.touches.size()));
        EXPECT_EQ(Input::mousePosition(), c.mouse);
        EXPECT_EQ(MouseEdges(0), c.button0);
        if (!c.touches.empty()) {
            EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
        }
    }
}

TEST_F(InputTest, OutOfRangeQueriesLogAndReturnDefaults) {
    Input::Feed().touches = {MakeTouch(7, {1, 2}, TouchPhase::Stationary)};
    Input::Feed().mouseButtons[0] = true;
    player.Step(0.016);
    // Created after the step, so the count below covers the queries alone.
    LogCapture log;
    // One touch was fed, so 1 is the first index out of range; the others cover negative values
    // and both integer limits.
    for (int index : {1, -1, INT_MAX, INT_MIN}) {
        Touch t = Input::GetTouch(index);
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.position, Vector2{});
    }
    EXPECT_EQ(log.Count("Input.GetTouch: index"), 4u);
    for (int button : {3, -1, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(Input::GetMouseButton(button));
        EXPECT_FALSE(Input::GetMouseButtonDown(button));
        EXPECT_FALSE(Input::GetMouseButtonUp(button));
    }
    EXPECT_TRUE(log.Contains(LogType::Error, "invalid mouse button index 2147483647"));
    EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(INT_MAX)));
    // The rejected queries must leave the valid touch as it was.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 7);
}

TEST_F(InputTest, AxesScrollAndOrientation) {
    // The first frame sets the position that the next one is measured from: 103 - 100 = 3 for X
    // and 46 - 50 = -4 for Y.
    Input::Feed().mousePosition = {100, 50, 0};
    player.Step(0.016);
    Input::Feed().mousePosition = {103, 46, 0};
    Input::Feed().mouseScrollDelta = {0, -2};
    Input::Feed().deviceOrientation = DeviceOrientation::LandscapeLeft;
    player.Step(0.016);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 3);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -4);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), -2);
    // The explicit length keeps the zero and the text after it in the name: 7 + 1 + 4 = 12
    // characters. A comparison that stopped at the zero would match "Mouse X" and give 3.
    EXPECT_FLOAT_EQ(Input::GetAxis(std::string_view("Mouse X\0junk", 12)), 0);
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0);
    EXPECT_EQ(Input::mouseScrollDelta(), (Vector2{0, -2}));
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::LandscapeLeft);

    Input::Reset();
    EXPECT_EQ(Input::mousePosition(), Vector3{});
    EXPECT_EQ(Input::deviceOrientation(), DeviceOrientation::Portrait);
    player.Step(0.016);
    // Reset also drops the previous position; otherwise the jump from 103 to 0 would read as
    // movement.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
}

TEST_F(InputTest, ANewPlayerTakesSnapshotsToo) {
    {
        Player other;
        Input::Feed().keysHeld = {KeyCode::Space};
        other.Step(0.016);
        EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    }
    // The key was held under the other player, yet this one reports its release, so the previous
    // frame belongs to Input and not to a player.
    Player third;
    Input::Feed().keysHeld.clear();
    third.Step(0.016);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputTest, FloodOfTouchesIsKeptWhole) {
    std::vector<Touch> many;
    // The ids follow the list order, so finding id 9999 at index 9999 shows that the list was
    // neither cut nor reordered.
    for (int i = 0; i < 10000; ++i) many.push_back(MakeTouch(i, {float(i), 0}, TouchPhase::Moved));
    Input::Feed().touches = many;
    player.Step(0.016);
    EXPECT_EQ(Input::touchCount(), 10000);
    EXPECT_EQ(Input::GetTouch(9999).fingerId, 9999);
}
