/*
 * Answers polls for touches, mouse, keys, scroll and orientation from one process-wide record that
 * holds a fed state and two snapshots. Callers edit the fed state through Feed; when the player
 * runs its Input phase, the hook installed by Attach moves the current snapshot to previous and
 * copies the fed state into current. The state queries read those snapshots, so an edit stays
 * unseen until the next Input phase, and the down and up queries compare two consecutive
 * snapshots. The registrations at the end publish the same methods and enums by name.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "engine/log.h"
#include "engine/screen_size.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

struct InputWing {
    // A snapshot copies this and does not clear it, so a key, touch or scroll delta left here is
    // seen again in the next frame until the feeder removes it.
    InputState fed;
    // This frame's and the previous frame's snapshots, mouse simulation applied.
    InputState current, previous;
    bool touchSupported = true;
    bool simulateMouse = true;
    std::optional<bool> mousePresent;  // unset: by platform
    // Owned by the Input phase hook: expires with the player that runs it.
    std::weak_ptr<int> hook;
    // Compared by address and not dereferenced here. The address alone would not prove that the
    // hook is in place, since a new player can be allocated where a destroyed one was; Attach
    // therefore also checks that the weak token is alive.
    const Player* hooked = nullptr;
};

// Never freed: reads during static destruction stay valid.
InputWing& Wing() {
    static InputWing* w = new InputWing;
    return *w;
}

// Both phases mean the finger has left the screen, so TakeSnapshot stops holding the simulated
// button for them.
bool Ends(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

void TakeSnapshot() {
    InputWing& w = Wing();
    // This must come before the copy below, or the last frame's state would be lost and no edge
    // could be found. The moved-from vectors need no care, as the next line replaces the whole
    // state.
    w.previous = std::move(w.current);
    w.current = w.fed;
    // Simulation changes the snapshot and leaves the fed state alone, so the fed mouse position
    // and buttons show again as soon as no touch is fed.
    if (w.simulateMouse && !w.current.touches.empty()) {
        const Touch& t = w.current.touches.front();
        w.current.mousePosition = Vector3{t.position.x, t.position.y, 0};
        // An ended touch leaves button 0 as it was fed. With no fed button, a touch that is Began
        // in one frame and Ended in the next gives GetMouseButtonDown(0) in the first and
        // GetMouseButtonUp(0) in the second.
        if (!Ends(t.phase)) w.current.mouseButtons[0] = true;
    }
}

// Mouse keys are answered from the button array, so GetKey(Mouse0) also sees a simulated touch,
// and a Mouse0 entry placed in keysHeld has no effect.
bool Held(const InputState& s, KeyCode key) {
    switch (key) {
        case KeyCode::Mouse0: return s.mouseButtons[0];
        case KeyCode::Mouse1: return s.mouseButtons[1];
        case KeyCode::Mouse2: return s.mouseButtons[2];
        default: return std::find(s.keysHeld.begin(), s.keysHeld.end(), key) != s.keysHeld.end();
    }
}

// Callers must test this before they index mouseButtons; the short-circuit in their conditions
// keeps a bad index such as 3 from reading past the array.
bool ValidButton(int button) {
    if (button >= 0 && button < 3) return true;
    Debug::LogError("Input: invalid mouse button index " + std::to_string(button));
    return false;
}

}  // namespace

void Input::Attach() {
    InputWing& w = Wing();
    Player* p = Player::Current();
    // Without a current player nothing is installed and the next call tries again.
    if (!p || (!w.hook.expired() && w.hooked == p)) return;
    // The hook's closure keeps the one lasting strong reference to this token. When the player
    // drops the hook the token dies, the weak pointer expires, and the next call installs a new
    // hook.
    auto token = std::make_shared<int>(0);
    if (p->AddPhaseHook(Phase::Input, [token] { TakeSnapshot(); })) {
        w.hook = token;
        w.hooked = p;
    }
}

int Input::touchCount() {
    Attach();
    return static_cast<int>(Wing().current.touches.size());
}

Touch Input::GetTouch(int index) {
    Attach();
    const auto& touches = Wing().current.touches;
    if (index < 0 || static_cast<std::size_t>(index) >= touches.size()) {
        Debug::LogError("Input.GetTouch: index " + std::to_string(index) + " out of bounds (touchCount " +
                        std::to_string(touches.size()) + ")");
        return Touch{};
    }
    return touches[static_cast<std::size_t>(index)];
}

bool Input::touchSupported() { return Wing().touchSupported; }
void Input::set_touchSupported(bool on) { Wing().touchSupported = on; }
bool Input::simulateMouseWithTouches() { return Wing().simulateMouse; }
void Input::set_simulateMouseWithTouches(bool on) { Wing().simulateMouse = on; }

Vector3 Input::mousePosition() {
    Attach();
    return Wing().current.mousePosition;
}

bool Input::mousePresent() {
    if (Wing().mousePresent) return *Wing().mousePresent;
    return DeviceTraits::hasMouse();
}
// Once set, this answer replaces the platform's until Reset clears it.
void Input::set_mousePresent(bool on) { Wing().mousePresent = on; }

bool Input::GetMouseButton(int button) {
    Attach();
    return ValidButton(button) && Wing().current.mouseButtons[button];
}

bool Input::GetMouseButtonDown(int button) {
    Attach();
    // A press and release both fed between two Input phases leave no edge, because just the state
    // at each snapshot is compared.
    return ValidButton(button) && Wing().current.mouseButtons[button] && !Wing().previous.mouseButtons[button];
}

bool Input::GetMouseButtonUp(int button) {
    Attach();
    return ValidButton(button) && !Wing().current.mouseButtons[button] && Wing().previous.mouseButtons[button];
}

Vector2 Input::mouseScrollDelta() {
    Attach();
    return Wing().current.mouseScrollDelta;
}

bool Input::GetKey(KeyCode key) {
    Attach();
    return Held(Wing().current, key);
}

bool Input::GetKeyDown(KeyCode key) {
    Attach();
    return Held(Wing().current, key) && !Held(Wing().previous, key);
}

bool Input::GetKeyUp(KeyCode key) {
    Attach();
    return !Held(Wing().current, key) && Held(Wing().previous, key);
}

float Input::GetAxis(std::string_view axisName) {
    Attach();
    const InputWing& w = Wing();
    if (axisName == "Mouse ScrollWheel") return w.current.mouseScrollDelta.y;
    // Plain difference of the two snapshots, with no scaling or smoothing: x going from 100 to 130
    // gives 30.
    if (axisName == "Mouse X") return w.current.mousePosition.x - w.previous.mousePosition.x;
    if (axisName == "Mouse Y") return w.current.mousePosition.y - w.previous.mousePosition.y;
    return 0;
}

DeviceOrientation Input::deviceOrientation() {
    Attach();
    return Wing().current.deviceOrientation;
}

// The reference points into the process-wide record and stays valid; no lock guards it.
InputState& Input::Feed() {
    Attach();
    return Wing().fed;
}

// The installed hook and its player are kept. Clearing previous along with current stops a key
// held before the reset from showing up as released afterwards.
void Input::Reset() {
    InputWing& w = Wing();
    w.fed = InputState{};
    w.current = InputState{};
    w.previous = InputState{};
    w.touchSupported = true;
    w.simulateMouse = true;
    w.mousePresent.reset();
}

ENGINE_REGISTER_ENUM(TouchPhase, "TouchPhase") {
    type.Value("Began", TouchPhase::Began)
        .Value("Moved", TouchPhase::Moved)
        .Value("Stationary", TouchPhase::Stationary)
        .Value("Ended", TouchPhase::Ended)
        .Value("Canceled", TouchPhase::Canceled);
}

ENGINE_REGISTER_ENUM(DeviceOrientation, "DeviceOrientation") {
    type.Value("Unknown", DeviceOrientation::Unknown)
        .Value("Portrait", DeviceOrientation::Portrait)
        .Value("PortraitUpsideDown", DeviceOrientation::PortraitUpsideDown)
        .Value("LandscapeLeft", DeviceOrientation::LandscapeLeft)
        .Value("LandscapeRight", DeviceOrientation::LandscapeRight)
        .Value("FaceUp", DeviceOrientation::FaceUp)
        .Value("FaceDown", DeviceOrientation::FaceDown);
}

ENGINE_REGISTER_ENUM(KeyCode, "KeyCode") {
    using K = KeyCode;
    type.Value("None", K::None)
        .Value("Backspace", K::Backspace)
        .Value("Tab", K::Tab)
        .Value("Return", K::Return)
        .Value("Escape", K::Escape)
        .Value("Space", K::Space)
        .Value("Delete", K::Delete)
        .Value("UpArrow", K::UpArrow)
        .Value("DownArrow", K::DownArrow)
        .Value("RightArrow", K::RightArrow)
        .Value("LeftArrow", K::LeftArrow)
        .Value("RightShift", K::RightShift)
        .Value("LeftShift", K::LeftShift)
        .Value("RightControl", K::RightControl)
        .Value("LeftControl", K::LeftControl)
        .Value("RightAlt", K::RightAlt)
        .Value("LeftAlt", K::LeftAlt)
        .Value("Mouse0", K::Mouse0)
        .Value("Mouse1", K::Mouse1)
        .Value("Mouse2", K::Mouse2);
    // Names are appended: GCC 12 misreads a literal prefixed to a temporary as an overlapping copy.
    for (int i = 0; i <= 9; ++i)
        type.Value(std::string("Alpha").append(std::to_string(i)), static_cast<K>(static_cast<int>(K::Alpha0) + i));
    // Relies on the letters being consecutive in KeyCode: i = 2 registers "C" as 97 + 2 = 99.
    for (int i = 0; i < 26; ++i)
        type.Value(std::string(1, static_cast<char>('A' + i)), static_cast<K>(static_cast<int>(K::A) + i));
    for (int i = 0; i < 12; ++i)
        type.Value(std::string("F").append(std::to_string(i + 1)), static_cast<K>(static_cast<int>(K::F1) + i));
}

ENGINE_REGISTER_TYPE(Touch, "Touch") {
    type.Constructor<>()
        .Field("fingerId", &Touch::fingerId)
        .Field("position", &Touch::position)
        .Field("deltaPosition", &Touch::deltaPosition)
        .Field("deltaTime", &Touch::deltaTime)
        .Field("tapCount", &Touch::tapCount)
        .Field("phase", &Touch::phase);
}

ENGINE_REGISTER_TYPE(Input, "Input") {
    type.NoConstructor()
        .StaticProperty("touchCount", [] { return Input::touchCount(); })
        .StaticProperty("touchSupported", [] { return Input::touchSupported(); },
                        [](bool on) { Input::set_touchSupported(on); })
        .StaticProperty("simulateMouseWithTouches", [] { return Input::simulateMouseWithTouches(); },
                        [](bool on) { Input::set_simulateMouseWithTouches(on); })
        .StaticProperty("mousePosition", [] { return Input::mousePosition(); })
        .StaticProperty("mousePresent", [] { return Input::mousePresent(); })
        .StaticProperty("mouseScrollDelta", [] { return Input::mouseScrollDelta(); })
        .StaticProperty("deviceOrientation", [] { return Input::deviceOrientation(); })
        .StaticProperty("touches", [] {
            // A new list is built on each read, so edits to it do not reach the snapshot.
            std::vector<Touch> all;
            for (int i = 0; i < Input::touchCount(); ++i) all.push_back(Input::GetTouch(i));
            return all;
        })
        .StaticMethod("GetTouch", +[](int index) { return Input::GetTouch(index); })
        .StaticMethod("GetMouseButton", +[](int button) { return Input::GetMouseButton(button); })
        .StaticMethod("GetMouseButtonDown", +[](int button) { return Input::GetMouseButtonDown(button); })
        .StaticMethod("GetMouseButtonUp", +[](int button) { return Input::GetMouseButtonUp(button); })
        .StaticMethod("GetKey", +[](KeyCode key) { return Input::GetKey(key); })
        .StaticMethod("GetKeyDown", +[](KeyCode key) { return Input::GetKeyDown(key); })
        .StaticMethod("GetKeyUp", +[](KeyCode key) { return Input::GetKeyUp(key); })
        .StaticMethod("GetAxis", +[](const std::string& name) { return Input::GetAxis(name); })
        .StaticMethod("GetAxisRaw", +[](const std::string& name) { return Input::GetAxis(name); });
}

}  // namespace engine
