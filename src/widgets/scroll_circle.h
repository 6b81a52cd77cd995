// A floating virtual joystick: a press in the lower-left zone of the screen moves the joystick under
// the finger; dragging moves its knob within a ring and sets the direction that Lua polls; the
// release puts it back at rest with direction (0, 0).
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

class ScrollCircle : public engine::Component {
public:
    float defaultAlpha = 0.5f;
    engine::Ref<engine::RectTransform> joyCenter;
    float dragThreshold = 3;
    float widthRatio = 0.5f;
    float heightRatio = 0.7f;
    float joyRadius = 0;
    engine::Vector2 _dir;
    engine::Vector3 BeginWorldPos;
    engine::Ref<engine::CanvasGroup> alpha;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Camera> UICamera;
    engine::Ref<engine::RectTransform> rectTransform;
    bool draging = false;
    bool _init = false;
    engine::Vector3 lastmousePosition;

    float DirX() const { return _dir.x; }
    float DirY() const { return _dir.y; }

    // Starts a drag when `pos` lies in the lower-left zone.
    void MoveScroll(engine::Vector2 pos);
    // Moves the knob towards `position`, within the ring; small moves are ignored.
    void OnDrag(engine::Vector2 position, engine::Vector2 delta);
    void OnEndDrag();

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void SetAlpha(float a);
};
