// A floating item: a UI rectangle (a name plate, a health bar) that follows an object of the 3D
// scene on the screen. It projects its target with a work camera, places itself in the canvas with
// a screen offset, optionally scales itself by the distance to the camera, and places itself again
// only when the camera, the target or the field of view changed.
#pragma once

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/math.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "widgets/ex_canvas_group.h"

class FloatingItemHandler : public engine::Component {
public:
    static constexpr float defaultItemScale = 80;

    engine::Ref<engine::Transform> _FloatingTarget;
    engine::Vector2 SrceenOffset;
    engine::Vector3 WorldOffset;
    engine::Ref<engine::Camera> WorkCamera;
    engine::Ref<engine::Canvas> canvas;
    bool UseScaleByDistance = false;
    float ItemScaleDef = defaultItemScale;
    engine::Vector3 cameraLastPosition;
    engine::Vector3 itemLastPosition;
    float cameraLastFOV = 0;
    engine::Ref<EXCanvasGroup> _CanvasGroup;
    engine::Ref<engine::RectTransform> _rectT;

    static FloatingItemHandler* CreateFloatingItemHandler(engine::Transform* floatingTarget,
                                                          engine::RectTransform* displayUITarget,
                                                          engine::Camera* workCamera, engine::Canvas* canvas);
    static FloatingItemHandler* CreateFloatingItemHandler(engine::Transform* floatingTarget,
                                                          engine::RectTransform* displayUITarget,
                                                          engine::Camera* workCamera, engine::Canvas* canvas,
                                                          engine::Vector2 srceenOffset, bool UseScaleByZDistance,
                                                          float ItemScaleDef);

    engine::Transform* FloatingTarget() const { return _FloatingTarget.get(); }
    // Also forgets the last target position, so the next late step places the item again.
    void set_FloatingTarget(engine::Transform* target);
    // True shows the item and lets it take pointers; false hides it and lets them through.
    void set_Alpha(bool on);

    void UpdatePosOnScreen(bool ignCheck);
    // The work camera's screen point of the target (with the world offset); true when it lies within
    // the screen widened by 10 % of the screen width on every side.
    bool InCamera(engine::Vector3& screenPos);
    // The screen point in the canvas rectangle's space (through the canvas's camera for camera and
    // world-space canvases); zero without a canvas.
    engine::Vector2 GetAnchoredPosition(engine::Vector3 screenPos) const;
    // True when the target lay in front of the camera at the last placement.
    bool InCameraFarward() const;

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    bool Ready() const { return _FloatingTarget && WorkCamera; }
};
