/*
 * Turns a circle drawn with finger or mouse into a Lua event and keeps the debug panel in step
 * with GameRoot. On each update TestDebug adds the pointer position to a trail and judges it; a
 * finished gesture reaches TestRoot through its singleton, and TestRoot passes the event on to
 * Lua. The GUI chain is static, so callbacks can join it before a TestRoot exists and stay after
 * one is gone.
 */
#include "devtools/test_root.h"

#include <cmath>

#include "boot/boot_steps.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "boot/game_root.h"
#include "boot/zorn_event_lua_helper.h"

ENGINE_REGISTER_TYPE(TestRoot, "TestRoot") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return TestRoot::Instance(); })
        .StaticMethod("CreateInstance", +[] { return TestRoot::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return TestRoot::CreateInstance(parent); })
        .Method("DestroySelf", &TestRoot::DestroySelf)
        .Field("m_OpenOnGUI", &TestRoot::m_OpenOnGUI)
        .Field("isrunInBackground", &TestRoot::isrunInBackground)
        .Field("DebugLogManager", &TestRoot::DebugLogManager)
        .Field("show_debug", &TestRoot::show_debug)
        .Field("canvasGroup", &TestRoot::canvasGroup)
        .Field("guide_Key", &TestRoot::guide_Key)
        // Read-only for the scripts: assigning the chain would drop the host's subscribers.
        .StaticProperty("s_OnApplicationOnGUI", [] { return TestRoot::s_OnApplicationOnGUI; })
        .Method("ShowDebugWindow", &TestRoot::ShowDebugWindow)
        .Method("StartGuide", &TestRoot::StartGuide);
    // How the memory monitor, below this library, joins the root's GUI chain.
    boot::BootSteps::Installed().appendDeveloperGUI = [](const services::ApplicationVoidCallback& cb) { TestRoot::s_OnApplicationOnGUI += cb; };
}
ENGINE_REGISTER_TYPE(TestDebug, "TestDebug") {
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return TestDebug::Instance(); })
        .StaticMethod("CreateInstance", +[] { return TestDebug::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return TestDebug::CreateInstance(parent); })
        .Method("DestroySelf", &TestDebug::DestroySelf)
        .Field("show", &TestDebug::show)
        .Field("numOfCircleToShow", &TestDebug::numOfCircleToShow)
        .Field("gestureDetector", &TestDebug::gestureDetector)
        .Field("gestureSum", &TestDebug::gestureSum)
        .Field("gestureLength", &TestDebug::gestureLength)
        .Field("gestureCount", &TestDebug::gestureCount)
        .Method("doShow", &TestDebug::doShow)
        .Method("isGestureDone", &TestDebug::isGestureDone);
}

void TestRoot::Start() {
    engine::Application::runInBackground = isrunInBackground;
    ZornEventLuaHelper::AddLuaCallEvent("TestGuide");
    ZornEventLuaHelper::AddLuaCallEvent("ShowDebugWindow");
    ZornEventLuaHelper::AddLuaCallEvent("HideDebugWindow");
}

// The group's alpha doubles as the record of what was last applied: while it equals the wanted 0
// or 1, nothing is written.
void TestRoot::Update() {
    GameRoot* root = GameRoot::Instance().get();
    if (!root) return;
    engine::CanvasGroup* group = canvasGroup.get();
    if (!group) return;
    const float shown = root->showDebug ? 1.0f : 0.0f;
    if (group->alpha() == shown) return;
    group->set_alpha(shown);
    group->set_blocksRaycasts(root->showDebug);
}

void TestRoot::OnGUI() {
    // An empty chain is tested first, so OnGUI may run before anything has subscribed.
    if (m_OpenOnGUI && s_OnApplicationOnGUI) s_OnApplicationOnGUI();
}

void TestRoot::ShowDebugWindow() { ZornEventLuaHelper::DispatchEventToLua("ShowDebugWindow", {}); }

void TestRoot::StartGuide() { ZornEventLuaHelper::DispatchEventToLua("TestGuide", {guide_Key}); }

// Setting show switches the detector off: the gesture is then not even sampled.
void TestDebug::Update() {
    if (!show && isGestureDone()) doShow();
}

void TestDebug::doShow() {
    if (TestRoot* root = TestRoot::Instance().get()) root->ShowDebugWindow();
}

// Keeps a point only when it lies more than 10 units from the last one kept, so jitter adds no
// steps. From (0, 0), a move to (6, 8) is exactly 10 and is dropped, while (8, 8) at about 11.3 is
// kept.
void TestDebug::AddPoint(engine::Vector2 p) {
    if (gestureDetector.empty()) {
        gestureDetector.push_back(p);
        return;
    }
    engine::Vector2 last = gestureDetector.back();
    float dx = p.x - last.x, dy = p.y - last.y;
    if (std::sqrt(dx * dx + dy * dy) > 10) gestureDetector.push_back(p);
}

// Samples the pointer once, then measures the whole trail again. The sums are rebuilt from zero on
// each call, so only the trail and gestureCount carry over between calls.
bool TestDebug::isGestureDone() {
    using engine::Input;
    engine::RuntimePlatform platform = engine::Application::platform();
    if (platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer) {
        // A second finger, or none, ends the series as well as the trail. Lifting the single
        // finger clears just the trail; the count goes once a call sees no touch.
        if (Input::touchCount() != 1) {
            gestureDetector.clear();
            gestureCount = 0;
        } else {
            engine::Touch touch = Input::GetTouch(0);
            if (touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled)
                gestureDetector.clear();
            else if (touch.phase == engine::TouchPhase::Moved)
                AddPoint(touch.position);
        }
    } else if (Input::GetMouseButtonUp(0)) {
        gestureDetector.clear();
        gestureCount = 0;
    } else if (Input::GetMouseButton(0)) {
        engine::Vector3 m = Input::mousePosition();
        AddPoint(engine::Vector2{m.x, m.y});
    }
    if (gestureDetector.size() < 10) return false;
    gestureSum = engine::Vector2{0, 0};
    gestureLength = 0;
    // A zero start makes the first dot product 0, so the first step can't count as a reversal.
    engine::Vector2 prev{0, 0};
    // The step into the newest point is not examined.
    for (size_t i = 0; i + 2 < gestureDetector.size(); ++i) {
        engine::Vector2 step{gestureDetector[i + 1].x - gestureDetector[i].x, gestureDetector[i + 1].y - gestureDetector[i].y};
        gestureLength += std::sqrt(step.x * step.x + step.y * step.y);
        gestureSum = engine::Vector2{gestureSum.x + step.x, gestureSum.y + step.y};
        // A negative dot product means a turn of more than 90 degrees between two steps, which is
        // a scribble rather than an arc. Step (12, 0) followed by (-11, 3) gives -132 and drops
        // both trail and count.
        if (prev.x * step.x + prev.y * step.y < 0) {
            gestureDetector.clear();
            gestureCount = 0;
            return false;
        }
        prev = step;
    }
    // A circle is a long path that ends near its start. On a 1920 by 1080 screen span is 3000, so
    // the path must exceed 750 while the net displacement stays under 375.
    const int span = engine::Screen::width() + engine::Screen::height();
    float sum = std::sqrt(gestureSum.x * gestureSum.x + gestureSum.y * gestureSum.y);
    if (gestureLength > static_cast<float>(span / 4) && sum < static_cast<float>(span / 8)) {
        // Clearing the trail makes the next circle start from new points, so one loop isn't
        // counted twice.
        gestureDetector.clear();
        gestureCount += 1;
        return gestureCount >= numOfCircleToShow;
    }
    return false;
}
