// The input bridge: reads the device input once per frame and reports it to Lua through three
// static hooks: two-finger rotate and pinch gestures, the primary mouse button (which on a touch
// device also follows the first finger) as press, hold, release, click and long press, and the keys
// A and D. Presses that begin over UI are the UI's and are not reported.
#pragma once

#include <optional>

#include "engine/math.h"
#include "services/callback.h"
#include "services/component_singleton.h"

class InputReceiver : public services::ComponentSingleton<InputReceiver> {
public:
    enum class Status { click = 0, rotate = 1, scale = 2, waitFinger = 3 };

    InputReceiver();

    Status status = Status::click;
    std::optional<engine::Vector2> oldTouchPos1, oldTouchPos2;
    static inline Delegate<void(int key, int state)> OnKeyCodeEvent;
    static inline Delegate<void(int code)> OnMouseEvent;
    static inline Delegate<void(int kind, float value)> OnFingerEvent;
    float mouseClickTime = 0.3f;
    float mouseClickTimer = 0;
    float touchThreshold = 10;
    engine::Vector3 downMousePos;
    bool simulation = false;
    engine::Vector2 simulationPos;
    bool mouseClickUI = false;

    // -1 when a.x * b.y - a.y * b.x > 0, else 1.
    static int Cross(engine::Vector2 a, engine::Vector2 b);

    void Update() override;

private:
    // True when the frame was a two-finger frame or a finger still holds a finished gesture.
    bool TwoFingers();
    void TwoFingerFrame(engine::Vector2 p1, engine::Vector2 p2);
    // False when the press belongs to the UI (the rest of the frame is skipped).
    bool Mouse();
    void Keys();
};
