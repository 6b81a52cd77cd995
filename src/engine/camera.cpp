/*
 * Converts points between world, viewport and screen space and keeps the list of enabled cameras.
 * Matrices and pixel sizes are worked out on each call from the settings, the transform and the
 * screen size, so there is no cache to refresh after a change. Going forward, a point passes
 * through the view and projection matrices and then the pixel rect. Going back, the viewport point
 * becomes a line between the near and far planes, from which a point or a ray is taken.
 */
#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/json_types.h"
#include "engine/screen_size.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Camera, "Camera") {
    type.Base<Component>()
        .Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("rect", &Camera::rect)
        .Property("aspect", &Camera::aspect, &Camera::set_aspect)
        .Property("pixelRect", &Camera::pixelRect, &Camera::set_pixelRect)
        .Property("pixelWidth", &Camera::pixelWidth)
        .Property("pixelHeight", &Camera::pixelHeight)
        .Property("projectionMatrix", &Camera::projectionMatrix, &Camera::set_projectionMatrix)
        .Property("worldToCameraMatrix", &Camera::worldToCameraMatrix)
        .Method("ResetAspect", &Camera::ResetAspect)
        .Method("ResetProjectionMatrix", &Camera::ResetProjectionMatrix)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
        .Method("WorldToViewportPoint", &Camera::WorldToViewportPoint)
        .Method("ViewportToWorldPoint", &Camera::ViewportToWorldPoint)
        .Method("ScreenToViewportPoint", &Camera::ScreenToViewportPoint)
        .Method("ViewportToScreenPoint", &Camera::ViewportToScreenPoint)
        .Method("ScreenPointToRay", &Camera::ScreenPointToRay)
        .Method("ViewportPointToRay", &Camera::ViewportPointToRay)
        .StaticProperty("main", &Camera::main)
        .StaticProperty("allCamerasCount", &Camera::allCamerasCount)
        .StaticProperty("allCameras", [] { return Camera::allCameras(); });
}

namespace {
// Never freed: cameras destroyed during static destruction still unlist themselves.
std::vector<Camera*>& Enabled() {
    static auto* list = new std::vector<Camera*>;
    return *list;
}
}  // namespace

Camera::Camera() = default;
Camera::~Camera() { Unlist(); }

void Camera::OnEnable() {
    auto& list = Enabled();
    // The search keeps a camera from being listed twice, which would also inflate allCamerasCount.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}
void Camera::OnDisable() { Unlist(); }
void Camera::OnDestroy() { Unlist(); }
// Does nothing when the camera is not listed, so disabling, destroying and the destructor can all
// call it.
void Camera::Unlist() {
    auto& list = Enabled();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Goes by the order of enabling and ignores depth. Disabling and re-enabling a camera moves it to
// the end, which can change the answer.
Camera* Camera::main() {
    for (Camera* c : Enabled())
        if (!c->IsDestroyed() && c->gameObject() && c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
}

// This is the live list: enabling or disabling a camera while looping over it invalidates the
// iterators, so copy it first if the loop may do so.
const std::vector<Camera*>& Camera::allCameras() { return Enabled(); }

// On a 1920 by 1080 screen, a rect of {0.5, 0, 0.5, 1} gives {960, 0, 960, 1080}.
Rect Camera::pixelRect() const {
    float w = static_cast<float>(ScreenSize::width()), h = static_cast<float>(ScreenSize::height());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

void Camera::set_pixelRect(Rect r) {
    float w = static_cast<float>(ScreenSize::width()), h = static_cast<float>(ScreenSize::height());
    // A screen without size cannot be divided by, so the old rect stays.
    if (w <= 0 || h <= 0) return;
    rect = {r.x / w, r.y / h, r.width / w, r.height / h};
}

// Rounds instead of truncating, so a float product of 639.9999 still counts as 640 pixels.
int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
    // A set aspect wins and no longer follows the screen until ResetAspect. Otherwise a 960 by
    // 1080 pixel rect gives about 0.89, and an empty one gives 1 to avoid dividing by zero.
    if (aspect_) return *aspect_;
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    // While a matrix is set, the planes, field of view, size and aspect have no effect on the
    // projection.
    if (projection_) return *projection_;
    if (orthographic) {
        float a = aspect();
        // With a size of 5 and an aspect of 1.6, the view spans -8 to 8 across and -5 to 5 up.
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize,
                                nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Unit scale keeps a scaled object from distorting its camera's view. The camera must be
    // attached to a game object, because the transform is dereferenced unchecked.
    Matrix4x4 pose = Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one());
    // The flip turns +z forward into -z forward: a point 10 units ahead has z = 10 in the pose's
    // space and -10 in view space.
    return Matrix4x4::Scale({1, 1, -1}) * pose.inverse();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Matrix4x4 view = worldToCameraMatrix();
    Vector3 v = view.MultiplyPoint(world);
    Vector4 clip = projectionMatrix() * Vector4{v.x, v.y, v.z, 1};
    // Depth is measured from the camera, not the near plane, and is negative for a point behind
    // it.
    float depth = -v.z;
    // A zero w cannot be divided by, so the point is placed at the centre of the viewport.
    if (clip.w == 0) return {0.5f, 0.5f, depth};
    // After the divide, -1..1 maps to 0..1, so 0.5 becomes 0.75.
    return {(clip.x / clip.w + 1) * 0.5f, (clip.y / clip.w + 1) * 0.5f, depth};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    Rect r = pixelRect();
    return {r.x + vp.x * r.width, r.y + vp.y * r.height, vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 sp) const {
    Rect r = pixelRect();
    // An empty pixel rect gives 0 on that axis instead of dividing by zero.
    return {r.width != 0 ? (sp.x - r.x) / r.width : 0, r.height != 0 ? (sp.y - r.y) / r.height : 0, sp.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

void Camera::ViewportLine(Vector3 vp, Vector3& nearPoint, Vector3& farPoint) const {
    // Undoes the projection and view in one step. A viewport x of 0.75 becomes 0.5 in clip space,
    // where z = -1 is the near plane and z = 1 the far one.
    Matrix4x4 inv = (projectionMatrix() * worldToCameraMatrix()).inverse();
    float x = vp.x * 2 - 1, y = vp.y * 2 - 1;
    Vector4 n = inv * Vector4{x, y, -1, 1}, f = inv * Vector4{x, y, 1, 1};
    Vector3 eye = transform()->position();
    // A singular projection has no line: both ends sit at the camera.
    nearPoint = n.w != 0 ? Vector3{n.x / n.w, n.y / n.w, n.z / n.w} : eye;
    farPoint = f.w != 0 ? Vector3{f.x / f.w, f.y / f.w, f.z / f.w} : eye;
}

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    Vector3 nearPoint, farPoint;
    ViewportLine(vp, nearPoint, farPoint);
    Vector3 eye = transform()->position(), forward = transform()->forward();
    // Depths are taken along the forward axis, so vp.z is the distance from the camera's plane and
    // not the length along a slanted ray.
    float dn = Vector3::Dot(nearPoint - eye, forward), df = Vector3::Dot(farPoint - eye, forward);
    if (df == dn) return nearPoint;
    // Interpolates by depth, which serves both projections. With planes at 0.3 and 1000, a z of 10
    // gives 9.7 / 999.7, about 0.0097 of the way. A z outside the planes extrapolates along the
    // same line.
    return nearPoint + (farPoint - nearPoint) * ((vp.z - dn) / (df - dn));
}

Ray Camera::ViewportPointToRay(Vector3 vp) const {
    Vector3 nearPoint, farPoint;
    ViewportLine(vp, nearPoint, farPoint);
    Vector3 dir = (farPoint - nearPoint).normalized();
    // When both ends coincide there is no direction to take, so the ray falls back to the camera's
    // forward.
    return {nearPoint, dir == Vector3{} ? transform()->forward() : dir};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

}  // namespace engine
