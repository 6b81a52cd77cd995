// Cameras: the view of the scene from a transform, perspective or orthographic. A camera looks down
// its transform's +z with y up; screen pixels count from the bottom-left of the screen.
#pragma once

#include <optional>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"

namespace engine {

class Camera : public Component {
public:
    Camera();
    ~Camera() override;

    // Settings (the camera's serialised fields).
    bool orthographic = false;
    float fieldOfView = 60;  // vertical, degrees
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;
    Rect rect{0, 0, 1, 1};  // the viewport as a fraction of the screen

    // Width over height of the pixel rect unless set; ResetAspect goes back to that.
    float aspect() const;
    void set_aspect(float a) { aspect_ = a; }
    void ResetAspect() { aspect_.reset(); }

    // The viewport in pixels.
    Rect pixelRect() const;
    void set_pixelRect(Rect r);
    int pixelWidth() const;
    int pixelHeight() const;

    // From the settings above unless set; ResetProjectionMatrix goes back to that.
    Matrix4x4 projectionMatrix() const;
    void set_projectionMatrix(const Matrix4x4& m) { projection_ = m; }
    void ResetProjectionMatrix() { projection_.reset(); }
    // World to view space; view space looks down -z, as the projection expects.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }

    // Screen pixels (x, y) and z = depth in world units in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // Viewport coordinates (0..1 over the pixel rect), z as above.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane through the screen point (z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ViewportPointToRay(Vector3 viewport) const;

    // The first enabled camera whose object is tagged "MainCamera", or null.
    static Camera* main();
    // Enabled cameras in an active tree, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();
    static int allCamerasCount() { return static_cast<int>(allCameras().size()); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // The world points on the near and far planes through a viewport point.
    void ViewportLine(Vector3 viewport, Vector3& nearPoint, Vector3& farPoint) const;
    void Unlist();

    std::optional<float> aspect_;
    std::optional<Matrix4x4> projection_;
};

}  // namespace engine
