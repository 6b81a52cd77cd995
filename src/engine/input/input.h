// Input polling: touches, mouse, keys, scroll and device orientation as they stood at the start of
// the frame, with edges against the previous frame. Tests and the player set the state a frame
// will see through Input::Feed() before stepping it; the running player's Input phase takes it as the
// frame's snapshot (its hook joins the phase at the first use of Input, so users that must see the
// snapshot in the same phase call Attach() before adding their own hook).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

enum class DeviceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6
};

// Keys by the engine's key codes (letters and digits are their lower-case ASCII codes).
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273, DownArrow = 274, RightArrow = 275, LeftArrow = 276,
    F1 = 282, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    RightShift = 303, LeftShift = 304, RightControl = 305, LeftControl = 306, RightAlt = 307, LeftAlt = 308,
    Mouse0 = 323, Mouse1 = 324, Mouse2 = 325
};

// What one frame sees. Touch phases and deltas are given as they are meant to be read.
struct InputState {
    std::vector<Touch> touches;
    Vector3 mousePosition;
    bool mouseButtons[3] = {false, false, false};
    std::vector<KeyCode> keysHeld;
    Vector2 mouseScrollDelta;
    DeviceOrientation deviceOrientation = DeviceOrientation::Portrait;
};

class Input {
public:
    static int touchCount();
    // Touch i of this frame; a default touch with a console error when i is out of range.
    static Touch GetTouch(int index);
    static bool touchSupported();
    static void set_touchSupported(bool on);
    // Whether touch 0 also drives the mouse position and button 0 (on by default).
    static bool simulateMouseWithTouches();
    static void set_simulateMouseWithTouches(bool on);

    static Vector3 mousePosition();
    // False on the phone platforms unless set.
    static bool mousePresent();
    static void set_mousePresent(bool on);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector2 mouseScrollDelta();

    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // "Mouse ScrollWheel" (scroll y), "Mouse X"/"Mouse Y" (mouse delta); 0 for other names.
    static float GetAxis(std::string_view axisName);

    static DeviceOrientation deviceOrientation();

    // The state the next frame's input phase takes as its snapshot; it stays in force until changed.
    static InputState& Feed();
    // Clears fed and current state and restores the default flags (between tests).
    static void Reset();
    // Joins the running player's Input phase, once per player.
    static void Attach();
};

}  // namespace engine
