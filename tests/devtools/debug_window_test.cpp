/*
 * Drives the debug window's gesture detection, the TestRoot panel and its GUI chain, and several
 * small test components. The gesture tests feed one pointer position per frame, and TestDebug
 * turns the path into a ShowDebugWindow event that a recording handler collects in place of the
 * Lua side. GestureTest::Arrange has to run before a path is traced, because it picks the
 * platform, creates both roots and installs that handler. The remaining tests call their
 * components directly and check logs, callbacks and type lookups.
 */
#include <cmath>

#include "devtools/editor_tool.h"
#include "devtools/test_components.h"
#include "devtools/ui_test_pointer.h"
#include "engine/ui/canvas_group.h"
#include "devtools_fixture.h"
#include "boot/lua_manager.h"

using namespace devtest;
using engine::GUICallKind;
using engine::GUIPass;
using engine::Input;

namespace {

enum class Pointer { Touch, Mouse };

// Fixture that plays a finger or a mouse against freshly created roots and keeps the names of the
// dispatched events in `posted`. It only points at the roots, whose game objects belong to the
// engine.
struct GestureTest : DevtoolsTest {
    TestRoot* root = nullptr;
    TestDebug* debug = nullptr;
    std::vector<std::string> posted;

    void Arrange(Pointer pointer) {
        // Chosen ahead of Boot and the roots, so that everything created afterwards already sees
        // the platform whose input is going to be fed.
        engine::Application::settings().platform =
            pointer == Pointer::Touch ? engine::RuntimePlatform::Android : engine::RuntimePlatform::WindowsPlayer;
        posted.clear();
        Boot();
        root = TestRoot::CreateInstance();
        debug = TestDebug::CreateInstance();
        ZornEventLuaHelper::HostDispatchEventToLuaHandler =
            boot::HostDispatchEventToLua([this](const std::string& name, const services::EventArgs&) { posted.push_back(name); });
        Frame();
    }
    // One frame with the pointer held at `p`.
    void Hold(Pointer pointer, engine::Vector2 p, bool first) {
        auto& feed = Input::Feed();
        if (pointer == Pointer::Touch) {
            engine::Touch t;
            t.position = p;
            // Only a touch carries a phase; for the mouse `first` has no effect, and holding the
            // button over successive frames is what continues the stroke.
            t.phase = first ? engine::TouchPhase::Began : engine::TouchPhase::Moved;
            feed.touches = {t};
        } else {
            feed.mousePosition = engine::Vector3{p.x, p.y, 0};
            feed.mouseButtons[0] = true;
        }
        Frame();
    }
    // Clears touches and button alike, then runs a frame so that the lift is noticed before the
    // next stroke.
    void Release(Pointer pointer) {
        auto& feed = Input::Feed();
        feed.touches.clear();
        feed.mouseButtons[0] = false;
        Frame();
    }
    // Leaves the pointer down after the last point, so a caller can either lift it with Release or
    // carry on with the same stroke.
    void Trace(Pointer pointer, const std::vector<engine::Vector2>& path) {
        for (size_t i = 0; i < path.size(); ++i) Hold(pointer, path[i], i == 0);
    }
};

// Returns points + 1 positions around (960, 540). The default of 1.05 turns runs slightly past the
// starting point, so the path really closes.
std::vector<engine::Vector2> Circle(float radius, int points, float turns = 1.05f) {
    std::vector<engine::Vector2> out;
    for (int i = 0; i <= points; ++i) {
        float a = 2 * 3.14159265f * turns * static_cast<float>(i) / static_cast<float>(points);
        out.push_back({960 + radius * std::cos(a), 540 + radius * std::sin(a)});
    }
    return out;
}

// Both ends are included, which makes points + 1 positions.
std::vector<engine::Vector2> Line(engine::Vector2 from, engine::Vector2 to, int points) {
    std::vector<engine::Vector2> out;
    for (int i = 0; i <= points; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(points);
        out.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    return out;
}

}  // namespace

TEST_F(GestureTest, ACircleAsksLuaForTheDebugWindowAndALineNever) {
    for (Pointer pointer : {Pointer::Touch, Pointer::Mouse}) {
        SCOPED_TRACE(pointer == Pointer::Touch ? "touch" : "mouse");
        // Running the fixture's own teardown and setup gives the second pointer kind a fresh state
        // within a single test.
        TearDown();
        SetUp();
        Arrange(pointer);
        Trace(pointer, Line({100, 100}, {1800, 100}, 60));  // long, but its sum is its length
        Release(pointer);
        EXPECT_TRUE(posted.empty());
        Trace(pointer, Circle(150, 48));  // 990 px around, more than (1920 + 1080) / 4, ends near its start
        Release(pointer);
        EXPECT_EQ(posted, (std::vector<std::string>{"ShowDebugWindow"}));
        // The roots are removed before the next round creates new ones through CreateInstance.
        engine::Object::DestroyImmediate(root->gameObject());
        engine::Object::DestroyImmediate(debug->gameObject());
    }
}

TEST_F(GestureTest, ASharpTurnCancelsTheGestureAndTheCount) {
    Arrange(Pointer::Mouse);
    // With two circles required, the first one only raises the count and posts nothing.
    debug->numOfCircleToShow = 2;
    Trace(Pointer::Mouse, Circle(150, 48));
    EXPECT_EQ(debug->gestureCount, 1);
    auto back = Line({960, 540}, {1260, 540}, 20);
    auto forth = Line({1260, 540}, {960, 540}, 20);
    // The way back starts on the point where the way out ended; skipping it avoids a repeated
    // position at the turn.
    back.insert(back.end(), forth.begin() + 1, forth.end());
    // The button was not lifted after the circle, so this continues the same stroke. The reversal
    // at (1260, 540) is what drops the count from 1 to 0.
    for (auto p : back) Hold(Pointer::Mouse, p, false);
    EXPECT_EQ(debug->gestureCount, 0);
    EXPECT_TRUE(posted.empty());
    // Two circles in a row, drawn without lifting, are asked for now.
    Trace(Pointer::Mouse, Circle(150, 96, 2.1f));
    // 2.1 turns in 96 points take the same step as 1.05 turns in 48, and the two circles together
    // lead to a single event.
    EXPECT_EQ(posted, (std::vector<std::string>{"ShowDebugWindow"}));
}

TEST_F(GestureTest, TestRootRegistersItsEventsAndPostsTheGuide) {
    Arrange(Pointer::Mouse);
    auto names = ZornEventLuaHelper::EnumName();
    for (const char* n : {"TestGuide", "ShowDebugWindow", "HideDebugWindow"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    root->guide_Key = "guide-7";
    std::vector<std::string> args;
    // Replaces the handler from Arrange, because this test also needs the arguments.
    ZornEventLuaHelper::HostDispatchEventToLuaHandler = boot::HostDispatchEventToLua([&](const std::string& name, const services::EventArgs& a) {
        posted.push_back(name);
        // The cast throws unless the event carries exactly a std::string, so the payload type is
        // checked along with its value.
        if (!a.empty()) args.push_back(std::any_cast<std::string>(a[0]));
    });
    root->StartGuide();
    Frame();
    EXPECT_EQ(posted, (std::vector<std::string>{"TestGuide"}));
    EXPECT_EQ(args, (std::vector<std::string>{"guide-7"}));
}

TEST_F(GestureTest, PanelFollowsShowDebugOnTheNextFrame) {
    Arrange(Pointer::Mouse);
    auto* group = root->gameObject()->AddComponent<engine::CanvasGroup>();
    root->canvasGroup = engine::Ref<engine::CanvasGroup>(group);
    Frame();
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_FALSE(group->blocksRaycasts());
    // Only the flag is set here; the next frame brings both alpha and raycast blocking into line
    // with it.
    GameRoot::Instance()->showDebug = true;
    Frame();
    EXPECT_EQ(group->alpha(), 1);
    EXPECT_TRUE(group->blocksRaycasts());
    group->set_blocksRaycasts(false);  // left alone while the alpha already matches
    Frame();
    EXPECT_FALSE(group->blocksRaycasts());
    GameRoot::Instance()->showDebug = false;
    Frame();
    EXPECT_EQ(group->alpha(), 0);
}

TEST_F(GestureTest, TestRootRunsItsGUIChainWithTheMemoryBoxInTheEditor) {
    // Set before Arrange, which creates TestRoot and runs its first frame.
    engine::Application::settings().isEditor = true;
    Arrange(Pointer::Mouse);
    Frame();
    EXPECT_FALSE(GUIPass::Texts(GUICallKind::Box).size());  // m_OpenOnGUI is off
    root->m_OpenOnGUI = true;
    Frame();
    auto boxes = GUIPass::Texts(GUICallKind::Box);
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 is a prefix test; the figure after the last label is left open.
    EXPECT_EQ(boxes[0].rfind("总内存：0M\n使用内存：0M\n空闲内存：0M\n内存阈值：-1M\n已加载资源：", 0), 0u) << boxes[0];
    EXPECT_EQ(GUIPass::Find(GUICallKind::Box, boxes[0])->style.fontSize, 20);
}

TEST_F(GestureTest, MemoryBoxStaysOffTheChainOutsideTheEditor) {
    Arrange(Pointer::Mouse);
    root->m_OpenOnGUI = true;
    Frame();
    EXPECT_TRUE(GUIPass::Texts(GUICallKind::Box).empty());
    // The chain itself is empty, so the box is not merely left undrawn.
    EXPECT_FALSE(TestRoot::s_OnApplicationOnGUI);
}

TEST_F(DevtoolsTest, PointerCallbackRunsTheLatestBindingAndLeavesNoSubscription) {
    auto* pointer = engine::GameObject::Create("pointer")->AddComponent<UITestPointer>();
    std::vector<int> calls;
    pointer->BindEvent(services::CallBack0([&] { calls.push_back(1); }));
    pointer->BindEvent(services::CallBack0([&] { calls.push_back(2); }));
    // Binding again replaces the earlier callback and does not add a second subscription to the
    // dispose event.
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), 1u);
    engine::PointerEventData data;
    static_cast<engine::IPointerEnterHandler*>(pointer)->OnPointerEnter(data);
    EXPECT_EQ(calls, (std::vector<int>{2}));
    engine::Object::DestroyImmediate(pointer->gameObject());
    // Destruction has to unsubscribe, or the event would keep a target belonging to a destroyed
    // component.
    EXPECT_EQ(LuaManager::OnLuaEvnDispose().targetCount(), 0u);
}

TEST_F(DevtoolsTest, TestComponentsLogAndDriveTheAnimator) {
    // The leading :: is needed: inside a fixture, plain Test names the gtest base class.
    auto* test = engine::GameObject::Create("test")->AddComponent<::Test>();
    test->Log();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Test2", "Test1"}));
    // Without its button the method logs an error and returns, so the test can go on and set one.
    test->TestAnchoredPosition();
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "btnStart is not set"));
    auto* button = engine::GameObject::Create("btn")->AddComponent<ChangeUITest>();
    button->transform()->set_localPosition({1.5f, -2, 0});
    test->btnStart = engine::Ref<engine::Component>(button);
    test->TestAnchoredPosition();
    EXPECT_TRUE(log.Contains("位置:(1.50, -2.00, 0.00)"));
}

TEST_F(DevtoolsTest, EditorToolFindsEnumerationsByName) {
    int index = EditorTool::GetAllEnumTypeIndex("AppMode");
    // Must stop the test on -1, which the cast to size_t below would turn into a huge index.
    ASSERT_GE(index, 0);
    EXPECT_EQ(EditorTool::GetAllEnumType()[static_cast<size_t>(index)], "AppMode");
    // A nested enumeration is listed under its outer type, joined by a dot.
    EXPECT_EQ(EditorTool::GetAllEnumTypeIndex("DevelopReplayManager.DevMenuEnum") >= 0, true);
    EXPECT_EQ(EditorTool::GetAllEnumTypeIndex("TestRoot"), -1);  // a class, not an enumeration
    EXPECT_EQ(EditorTool::GetType("TestRoot"), engine::TypeOf<TestRoot>());
    EXPECT_EQ(EditorTool::GetType("NoSuchType"), nullptr);
}
