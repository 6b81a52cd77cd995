/*
 * Turns touches, mouse and keys into numbered events for three static hooks. Update asks the
 * sources in a fixed order: a two-finger gesture takes the whole frame, then the mouse runs, and
 * keys are read only if the pointer is not held by the UI. Gestures go through `status`, from
 * click to waitFinger to either rotate or scale, and return to click when all fingers are lifted.
 * The previous finger positions carry over from frame to frame, so every finger event is a
 * difference between two frames.
 */
#include "widgets/input_receiver.h"

#include <cmath>

#include "boot/lua_hooks.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "widgets/ui_help.h"

using engine::Input;
using engine::Vector2;

namespace {

const bool kHooksRegistered = [] {
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::InputReceiver_OnKeyCodeEvent, [] { InputReceiver::OnKeyCodeEvent = nullptr; });
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::InputReceiver_OnMouseEvent, [] { InputReceiver::OnMouseEvent = nullptr; });
    boot::LuaHookRegistry::Register(boot::LuaHookRegistry::InputReceiver_OnFingerEvent, [] { InputReceiver::OnFingerEvent = nullptr; });
    return true;
}();

float Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A zero (or broken) vector normalises to zero rather than to NaN.
Vector2 Normalised(Vector2 v) {
    const float len = Length(v);
    // Written as a negated test so that a NaN length also fails it.
    if (!(len > 1e-5f) || !std::isfinite(len)) return {0, 0};
    return {v.x / len, v.y / len};
}

// Each hook is read afresh: a hook may clear or replace itself.
void Mouse(int code) {
    auto hook = InputReceiver::OnMouseEvent;
    if (hook) hook(code);
}
void Key(int key, int state) {
    auto hook = InputReceiver::OnKeyCodeEvent;
    if (hook) hook(key, state);
}
void Finger(int kind, float value) {
    auto hook = InputReceiver::OnFingerEvent;
    if (hook) hook(kind, value);
}

}  // namespace

InputReceiver::InputReceiver()
    : simulationPos(static_cast<float>(engine::Screen::width() / 2), static_cast<float>(engine::Screen::height() / 2)) {}

// Gives only the sign of the cross product, reversed: a = (1, 0) and b = (0, 1) yield -1. Parallel
// vectors yield 1, never 0.
int InputReceiver::Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x > 0 ? -1 : 1; }

void InputReceiver::Update() {
    if (TwoFingers()) return;
    if (!Mouse()) return;
    Keys();
}

bool InputReceiver::TwoFingers() {
    const int touches = Input::touchCount();
    const bool mouseHeld = Input::GetMouseButton(0);
    if (touches > 1 || (simulation && mouseHeld)) {
        // In simulation the fixed simulationPos plays the first finger and the mouse the second.
        const Vector2 p1 = simulation ? simulationPos : Input::GetTouch(0).position;
        const engine::Vector3 mouse = Input::mousePosition();
        const Vector2 p2 = simulation ? Vector2{mouse.x, mouse.y} : Input::GetTouch(1).position;
        TwoFingerFrame(p1, p2);
        return true;
    }
    if (status == Status::click) return false;
    oldTouchPos1.reset();
    oldTouchPos2.reset();
    if (touches == 0 || (simulation && !mouseHeld)) {
        status = Status::click;
        return false;
    }
    return true;  // a finger still rests: nothing else until all are lifted
}

void InputReceiver::TwoFingerFrame(Vector2 p1, Vector2 p2) {
    if (!oldTouchPos1 || !oldTouchPos2) {
        oldTouchPos1 = p1;
        oldTouchPos2 = p2;
        status = Status::waitFinger;
        return;
    }
    const Vector2 old1 = *oldTouchPos1, old2 = *oldTouchPos2;
    const Vector2 d1 = p1 - old1, d2 = p2 - old2, s = p1 - p2;
    // The finger that moved further in this frame drives the gesture; a tie goes to the first.
    const bool second = Length(d1) < Length(d2);
    const Vector2 m = second ? d2 : d1;
    switch (status) {
        case Status::rotate: {
            const Vector2 mid{(old1.x + old2.x) / 2, (old1.y + old2.y) / 2};
            const Vector2 r = (second ? old2 : old1) - mid;
            // A finger at r = (100, 0) from the midpoint that moves by (0, 5) has a cross product
            // of -500, so the event carries +5; the opposite motion sends -5.
            Finger(0, Length(m) * static_cast<float>(Cross(m, r)));
            break;
        }
        // Fingers going from 200 to 230 apart send -30, so spreading is negative and pinching
        // positive.
        case Status::scale: Finger(1, Length(old1 - old2) - Length(s)); break;
        case Status::waitFinger:
            if (Length(d1) >= touchThreshold || Length(d2) >= touchThreshold) {
                const Vector2 a = Normalised(m), b = Normalised(s);
                // Cosine between the movement and the line joining the fingers. Moving across that
                // line gives about 0 and means rotate, moving along it gives about 1 or -1 and
                // means scale; from 0.75 to 0.93 in size neither is clear, so the status stays and
                // a later frame decides.
                const float c = a.x * b.x + a.y * b.y;
                if (c > -0.75f && c < 0.75f)
                    status = Status::rotate;
                else if (c > 0.93f || c < -0.93f)
                    status = Status::scale;
            }
            break;
        case Status::click: break;
    }
    // The old positions advance with each frame, so touchThreshold above measures one frame's
    // movement, not the total since the fingers came down.
    oldTouchPos1 = p1;
    oldTouchPos2 = p2;
}

bool InputReceiver::Mouse() {
    const float now = engine::Time::time();
    const engine::Vector3 pos = Input::mousePosition();
    auto still = [&] {
        return std::fabs(pos.x - downMousePos.x) < touchThreshold && std::fabs(pos.y - downMousePos.y) < touchThreshold;
    };
    if (Input::GetMouseButtonDown(0)) {
        // A press on the UI is remembered until its release, so a drag that leaves the UI still
        // sends nothing.
        if (UIHelp::IsPointerOverUIObject() != 0) {
            mouseClickUI = true;
            return false;
        }
        ::Mouse(0);
        mouseClickTimer = now;
        downMousePos = pos;
    } else if (Input::GetMouseButtonUp(0)) {
        if (mouseClickUI) {
            mouseClickUI = false;
            return false;
        }
        ::Mouse(2);
        if (now < mouseClickTimer + mouseClickTime && still()) ::Mouse(3);
        mouseClickTimer = 0;
    } else if (Input::GetMouseButton(0)) {
        if (mouseClickUI) return false;
        ::Mouse(1);
        // Zeroing the timer makes this check happen once per press: code 4 is sent if the pointer
        // is still near its start at that moment, and otherwise not at all for this press.
        if (mouseClickTimer != 0 && now > mouseClickTimer + mouseClickTime) {
            if (still()) ::Mouse(4);
            mouseClickTimer = 0;
        }
    }
    return true;
}

void InputReceiver::Keys() {
    using engine::KeyCode;
    // The chain sends one report a frame at most; with both keys held, A wins.
    if (Input::GetKey(KeyCode::A))
        Key(97, 1);
    else if (Input::GetKey(KeyCode::D))
        Key(100, 1);
    else if (Input::GetKeyUp(KeyCode::A) || Input::GetKeyUp(KeyCode::D))
        Key(97, 2);
}

ENGINE_REGISTER_ENUM(InputReceiver::Status, "InputReceiver.Status") {
    using S = InputReceiver::Status;
    type.Value("click", S::click).Value("rotate", S::rotate).Value("scale", S::scale).Value("waitFinger", S::waitFinger);
}

ENGINE_REGISTER_TYPE(InputReceiver, "InputReceiver") {
    using R = InputReceiver;
    type.Base<engine::Component>()
        .StaticProperty("Instance", [] { return R::Instance(); })
        .StaticMethod("CreateInstance", [] { return R::CreateInstance(); })
        .Field("status", &R::status)
        .Field("oldTouchPos1", &R::oldTouchPos1)
        .Field("oldTouchPos2", &R::oldTouchPos2)
        .StaticField("OnKeyCodeEvent", &R::OnKeyCodeEvent)
        .StaticField("OnMouseEvent", &R::OnMouseEvent)
        .StaticField("OnFingerEvent", &R::OnFingerEvent)
        .Field("mouseClickTime", &R::mouseClickTime)
        .Field("mouseClickTimer", &R::mouseClickTimer)
        .Field("touchThreshold", &R::touchThreshold)
        .Field("downMousePos", &R::downMousePos)
        .Field("simulation", &R::simulation)
        .Field("simulationPos", &R::simulationPos)
        .Field("mouseClickUI", &R::mouseClickUI)
        .StaticMethod("Cross", &R::Cross);
}
