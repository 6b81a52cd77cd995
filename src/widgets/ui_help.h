// UI services: the cameras and the main canvas of the running scene (found by path, cached by weak
// handle and found again once destroyed), conversions between screen, world and rectangle spaces,
// rectangle geometry in one call, and floating items attached to world targets.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/math.h"
#include "engine/physics/collider.h"
#include "engine/ui/canvas.h"
#include "engine/ui/events/event_data.h"
#include "engine/ui/rect_transform.h"

class FloatingItemHandler;

class UIHelp {
public:
    // The hits of the last pointer raycast, and the frame it ran in.
    static std::vector<engine::RaycastResult> results;
    static int resultsFrame;

    // The camera tagged as main.
    static engine::Camera* MainCamera();
    // The camera of "UIManager/DefaultUI/UICamera".
    static engine::Camera* UICamera();
    // The camera of "3DCamera".
    static engine::Camera* Camera3D();
    // The canvas of "Canvas".
    static engine::Canvas* MainCanvas();

    // The pointer: the mouse in the editor and the desktop players of macOS and Windows, touch 0 on
    // iOS and Android while a touch is down; (0, 0) and false otherwise.
    static bool GetTouchPosition(engine::Vector2& touch);
    // 1 when a UI raycast at the pointer hits anything, else 0; raycasts at most once per frame.
    static int IsPointerOverUIObject();

    static void SetAnchoredPosition(engine::RectTransform* target, float x, float y);
    static void SetSizeDelta(engine::RectTransform* target, float x, float y);
    static void SetAnchoredPositionAndScale(engine::RectTransform* target, float x, float y, float xScale, float yScale);
    static void SetAnchoredPositionAndDelta(engine::RectTransform* target, float x, float y, float xDelta, float yDelta);
    // Makes the rectangle fill its parent exactly.
    static void SetRTFillInParent(engine::RectTransform* rect);

    static engine::Vector3 ScreenToWorldPointByUICamera(engine::Vector2 posV2);
    // Places a UI point over a world position of the 3D scene; z is 0.
    static engine::Vector3 ScreenToWorldPointBy3DCamera(engine::Vector3 posV3);
    static engine::Vector2 WorldPointToScreenLocalPointInRectangle(engine::RectTransform* rectParent, engine::Vector3 posV3);
    static bool WorldPointToLocalPoint(engine::RectTransform* target, engine::Vector3 worldPoint, engine::Vector2& localPoint);
    static bool ScreenPointToLocalPoint(engine::RectTransform* target, engine::Vector2 screenPoint, engine::Vector2& localPoint);
    static bool ScreenPointToLocalPointApply(engine::RectTransform* target, engine::Vector2 screenPoint,
                                             engine::Vector2& localPoint);
    // Casts the camera's ray (the main camera when null) through the screen point against this one
    // collider; `point` is the hit point, or zero.
    static bool ScreenToWorldPointCollider(engine::Collider* collider, engine::Vector2 screenPos, engine::Camera* camera,
                                           engine::Vector3& point);
    // The same; on a hit also moves the target there.
    static bool ScreenToWorldPointColliderApply(engine::Transform* target, engine::Collider* collider,
                                                engine::Vector2 screenPos, engine::Camera* camera, engine::Vector3& point);
    // The rectangle's world span (screen pixels on an overlay canvas).
    static engine::Rect RectTransformToScreenSpace(engine::RectTransform* transform);

    static FloatingItemHandler* AddFloatingUIItem(engine::Transform* posTarget, engine::RectTransform* displayUIObject,
                                                  engine::Vector2 offset, engine::Vector3 world_offset);

    // Forgets the cached cameras and canvas.
    static void ResetCaches();

private:
    static engine::Ref<engine::Camera> _mainCamera;
    static engine::Ref<engine::Camera> _uiCamera;
    static engine::Ref<engine::Camera> _Camera3D;
    static engine::Ref<engine::Canvas> _mainCanvas;
};
