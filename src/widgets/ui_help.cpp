/*
 * Offers scripts a set of static helpers for converting between screen, world and rectangle
 * coordinates, testing whether the pointer is over UI, placing rectangles and attaching floating
 * items. The conversions get their cameras through lazily filled caches and report a missing
 * camera or rectangle in the log, returning zero or false instead of stopping. The pointer test
 * keeps its raycast hits in results for the rest of the frame. ResetCaches drops both kinds of
 * stored state.
 */
#include "widgets/ui_help.h"

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/ui/events/event_system.h"
#include "engine/log.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform_utility.h"
#include "widgets/floating_item_handler.h"

using namespace engine;

namespace {
// Scripts get a value type's out parameter back as an extra result.
template <class V, class F, class... A>
bool Out(std::shared_ptr<V>& out, F f, A... args) {
    // The object is made before the call because f writes through a reference to it. A script
    // therefore gets a point even when f returns false; the functions wrapped here zero it before
    // they can fail.
    out = std::make_shared<V>();
    return f(args..., *out);
}
}  // namespace

ENGINE_REGISTER_TYPE(UIHelp, "UIHelp") {
    type.NoConstructor()
        .StaticField("results", &UIHelp::results)
        .StaticField("resultsFrame", &UIHelp::resultsFrame)
        .StaticProperty("UICamera", &UIHelp::UICamera)
        .StaticProperty("Camera3D", &UIHelp::Camera3D)
        .StaticMethod("GetTouchPosition", +[](std::shared_ptr<Vector2>& touch) { return Out(touch, &UIHelp::GetTouchPosition); })
        .StaticMethod("IsPointerOverUIObject", &UIHelp::IsPointerOverUIObject)
        .StaticMethod("ScreenToWorldPointCollider",
                      +[](Collider* c, Vector2 p, Camera* cam, std::shared_ptr<Vector3>& point) {
                          return Out(point, &UIHelp::ScreenToWorldPointCollider, c, p, cam);
                      })
        .StaticMethod("ScreenToWorldPointColliderApply",
                      +[](Transform* t, Collider* c, Vector2 p, Camera* cam, std::shared_ptr<Vector3>& point) {
                          return Out(point, &UIHelp::ScreenToWorldPointColliderApply, t, c, p, cam);
                      })
        .StaticMethod("SetAnchoredPosition", &UIHelp::SetAnchoredPosition)
        .StaticMethod("SetSizeDelta", &UIHelp::SetSizeDelta)
        .StaticMethod("SetAnchoredPositionAndScale", &UIHelp::SetAnchoredPositionAndScale)
        .StaticMethod("SetAnchoredPositionAndDelta", &UIHelp::SetAnchoredPositionAndDelta)
        .StaticMethod("SetRTFillInParent", &UIHelp::SetRTFillInParent)
        .StaticMethod("ScreenToWorldPointByUICamera", &UIHelp::ScreenToWorldPointByUICamera)
        .StaticMethod("ScreenToWorldPointBy3DCamera", &UIHelp::ScreenToWorldPointBy3DCamera)
        .StaticMethod("WorldPointToScreenLocalPointInRectangle", &UIHelp::WorldPointToScreenLocalPointInRectangle)
        .StaticMethod("WorldPointToLocalPoint", +[](RectTransform* t, Vector3 w, std::shared_ptr<Vector2>& local) {
            return Out(local, &UIHelp::WorldPointToLocalPoint, t, w);
        })
        .StaticMethod("ScreenPointToLocalPoint", +[](RectTransform* t, Vector2 s, std::shared_ptr<Vector2>& local) {
            return Out(local, &UIHelp::ScreenPointToLocalPoint, t, s);
        })
        .StaticMethod("ScreenPointToLocalPointApply", +[](RectTransform* t, Vector2 s, std::shared_ptr<Vector2>& local) {
            return Out(local, &UIHelp::ScreenPointToLocalPointApply, t, s);
        })
        .StaticMethod("RectTransformToScreenSpace", &UIHelp::RectTransformToScreenSpace)
        .StaticMethod("AddFloatingUIItem", &UIHelp::AddFloatingUIItem);
}

std::vector<RaycastResult> UIHelp::results;
int UIHelp::resultsFrame = 0;
Ref<Camera> UIHelp::_mainCamera;
Ref<Camera> UIHelp::_uiCamera;
Ref<Camera> UIHelp::_Camera3D;
Ref<Canvas> UIHelp::_mainCanvas;

namespace {

// The cached object while it lives; else `find`'s answer, cached when there is one.
template <class T, class F>
T* Cached(Ref<T>& cache, F&& find) {
    // A miss is not remembered, so the search runs again on the next call. This lets a camera or
    // canvas that appears later be found, at the price of a search per call until then.
    if (T* live = cache.get()) return live;
    T* found = find();
    cache = found ? Ref<T>(found) : Ref<T>();
    return found;
}

template <class T>
T* AtPath(const char* path) {
    GameObject* go = GameObject::Find(path);
    return go ? go->GetComponent<T>() : nullptr;
}

// Callers pass their own name so that the shared message tells which helper was misused.
bool Usable(const RectTransform* rt, const char* call) {
    if (!IsNull(rt)) return true;
    Debug::LogError(std::string(call) + ": the rectangle is missing");
    return false;
}

// Passes the camera through unchanged and only adds the log entry, so callers still have to handle
// null.
Camera* Need(Camera* cam, const char* which, const char* call) {
    if (!cam) Debug::LogError(std::string(call) + ": there is no " + which);
    return cam;
}

RectTransform* ParentRect(RectTransform* target, const char* call) {
    // The cast gives null both for a target without a parent and for a parent that is a plain
    // Transform. The target itself is dereferenced, so callers check it with Usable first.
    auto* parent = dynamic_cast<RectTransform*>(target->parent());
    if (!parent) Debug::LogError(std::string(call) + ": '" + target->gameObject()->name() + "' has no parent rectangle");
    return parent;
}

}  // namespace

Camera* UIHelp::MainCamera() { return Cached(_mainCamera, [] { return Camera::main(); }); }
// This camera, the 3D camera and the canvas are found by fixed scene paths; renaming or moving
// those objects makes the lookups fail.
Camera* UIHelp::UICamera() { return Cached(_uiCamera, [] { return AtPath<Camera>("UIManager/DefaultUI/UICamera"); }); }
Camera* UIHelp::Camera3D() { return Cached(_Camera3D, [] { return AtPath<Camera>("3DCamera"); }); }
Canvas* UIHelp::MainCanvas() { return Cached(_mainCanvas, [] { return AtPath<Canvas>("Canvas"); }); }

void UIHelp::ResetCaches() {
    _mainCamera.reset();
    _uiCamera.reset();
    _Camera3D.reset();
    _mainCanvas.reset();
    results.clear();
    // Clearing the frame number along with the hits makes the next pointer test raycast again,
    // even within the frame of the last one.
    resultsFrame = 0;
}

// Gives the first touch on a phone and the mouse position on desktop. False means there is no
// pointer to read, and touch is then (0, 0), which is also a valid position, so callers must check
// the result.
bool UIHelp::GetTouchPosition(Vector2& touch) {
    touch = Vector2::zero();
    switch (Application::platform()) {
        case RuntimePlatform::IPhonePlayer:
        case RuntimePlatform::Android:
            // With a phone platform reported inside the editor, the mouse stands in for the
            // finger.
            if (!Application::isEditor()) {
                if (Input::touchCount() <= 0) return false;
                touch = Input::GetTouch(0).position;
                return true;
            }
            break;
        case RuntimePlatform::OSXEditor:
        case RuntimePlatform::WindowsEditor:
        case RuntimePlatform::LinuxEditor:
        case RuntimePlatform::OSXPlayer:
        case RuntimePlatform::WindowsPlayer:
            break;
        default:
            // Platforms not listed above have a pointer here only when running in the editor.
            if (!Application::isEditor()) return false;
    }
    Vector3 mouse = Input::mousePosition();
    touch = {mouse.x, mouse.y};
    return true;
}

int UIHelp::IsPointerOverUIObject() {
    const int frame = Time::frameCount();
    // The first call in a frame does the raycast and later calls reuse its answer, so UI shown or
    // hidden in between counts from the next frame.
    if (frame == resultsFrame) return results.empty() ? 0 : 1;
    // Stored before the early exits so that a frame without a pointer or event system is
    // remembered too. Those exits leave results empty, which makes repeated calls answer 0.
    resultsFrame = frame;
    Vector2 position;
    if (!GetTouchPosition(position)) {
        results.clear();
        return 0;
    }
    results.clear();
    EventSystem* system = EventSystem::current();
    if (!system) return 0;
    PointerEventData data;
    data.position = position;
    system->RaycastAll(data, results);
    return results.empty() ? 0 : 1;
}

// Casts a ray from the camera through the screen point against this one collider, so other objects
// in front do not block it. A null camera means the main camera, looked up directly and not
// through the cache.
bool UIHelp::ScreenToWorldPointCollider(Collider* collider, Vector2 screenPos, Camera* camera, Vector3& point) {
    point = Vector3::zero();
    if (!camera) camera = Camera::main();
    if (!camera || IsNull(camera)) {
        Debug::LogError("ScreenToWorldPointCollider: there is no camera");
        return false;
    }
    if (IsNull(collider)) {
        Debug::LogError("ScreenToWorldPointCollider: the collider is missing");
        return false;
    }
    RaycastHit hit;
    if (!collider->Raycast(camera->ScreenPointToRay({screenPos.x, screenPos.y, 0}), hit, 3.4028235e38f)) return false;
    point = hit.point;
    return true;
}

bool UIHelp::ScreenToWorldPointColliderApply(Transform* target, Collider* collider, Vector2 screenPos, Camera* camera,
                                             Vector3& point) {
    if (!ScreenToWorldPointCollider(collider, screenPos, camera, point)) return false;
    if (IsNull(target))
        Debug::LogError("ScreenToWorldPointColliderApply: the target is missing");
    else
        target->set_position(point);
    // True says that the ray hit and point is valid, even when there was no target to move.
    return true;
}

void UIHelp::SetAnchoredPosition(RectTransform* target, float x, float y) {
    if (Usable(target, "SetAnchoredPosition")) target->set_anchoredPosition({x, y});
}

void UIHelp::SetSizeDelta(RectTransform* target, float x, float y) {
    if (Usable(target, "SetSizeDelta")) target->set_sizeDelta({x, y});
}

void UIHelp::SetAnchoredPositionAndScale(RectTransform* target, float x, float y, float xScale, float yScale) {
    if (!Usable(target, "SetAnchoredPositionAndScale")) return;
    target->set_anchoredPosition({x, y});
    // The z scale is set to 1, whatever it was before.
    target->set_localScale({xScale, yScale, 1});
}

// The last two values become sizeDelta, a size relative to the anchors, and are not an offset
// added to the position.
void UIHelp::SetAnchoredPositionAndDelta(RectTransform* target, float x, float y, float xDelta, float yDelta) {
    if (!Usable(target, "SetAnchoredPositionAndDelta")) return;
    target->set_anchoredPosition({x, y});
    target->set_sizeDelta({xDelta, yDelta});
}

void UIHelp::SetRTFillInParent(RectTransform* rect) {
    if (IsNull(rect)) {
        Debug::LogWarning("rect is null");
        return;
    }
    rect->set_pivot({0.5f, 0.5f});
    // With the anchors on the parent's corners, sizeDelta is the difference from the parent's
    // size, so the zero at the end makes both equally large. The centred pivot and the zero
    // position then line up their centres.
    rect->set_anchorMax({1, 1});
    rect->set_anchorMin({0, 0});
    rect->set_localScale({1, 1, 1});
    rect->set_localRotation(Quaternion::identity());
    rect->set_anchoredPosition({0, 0});
    rect->set_sizeDelta({0, 0});
}

Vector3 UIHelp::ScreenToWorldPointByUICamera(Vector2 posV2) {
    Camera* ui = Need(UICamera(), "UI camera", "ScreenToWorldPointByUICamera");
    return ui ? ui->ScreenToWorldPoint({posV2.x, posV2.y, 0}) : Vector3::zero();
}

// Finds where the UI camera sees the same screen spot as the 3D camera: world point to screen
// pixel through one, pixel back to world through the other. Both cameras are looked up before the
// test, so the log names each one that is missing.
Vector3 UIHelp::ScreenToWorldPointBy3DCamera(Vector3 posV3) {
    Camera* world = Need(Camera3D(), "3D camera", "ScreenToWorldPointBy3DCamera");
    Camera* ui = Need(UICamera(), "UI camera", "ScreenToWorldPointBy3DCamera");
    if (!world || !ui) return Vector3::zero();
    Vector3 p = ui->ScreenToWorldPoint(world->WorldToScreenPoint(posV3));
    // Puts the result on the z = 0 plane, dropping the depth that came through the two
    // conversions.
    p.z = 0;
    return p;
}

// Measures in rectParent itself and uses the main camera for both conversions, whereas
// WorldPointToLocalPoint measures in the target's parent and passes no camera for the second. A
// result of (0, 0) can also mean failure.
Vector2 UIHelp::WorldPointToScreenLocalPointInRectangle(RectTransform* rectParent, Vector3 posV3) {
    Camera* main = Need(MainCamera(), "main camera", "WorldPointToScreenLocalPointInRectangle");
    if (!main || !Usable(rectParent, "WorldPointToScreenLocalPointInRectangle")) return Vector2::zero();
    Vector3 s = main->WorldToScreenPoint(posV3);
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectParent, {s.x, s.y}, main, local)) return Vector2::zero();
    return local;
}

bool UIHelp::WorldPointToLocalPoint(RectTransform* target, Vector3 worldPoint, Vector2& localPoint) {
    localPoint = Vector2::zero();
    Camera* main = Need(MainCamera(), "main camera", "WorldPointToLocalPoint");
    if (!main || !Usable(target, "WorldPointToLocalPoint")) return false;
    RectTransform* parent = ParentRect(target, "WorldPointToLocalPoint");
    if (!parent) return false;
    Vector3 s = main->WorldToScreenPoint(worldPoint);
    // The parent's space is used because the target is positioned within it; the target's own
    // space would move along with it.
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, {s.x, s.y}, nullptr, localPoint);
}

bool UIHelp::ScreenPointToLocalPoint(RectTransform* target, Vector2 screenPoint, Vector2& localPoint) {
    localPoint = Vector2::zero();
    if (!Usable(target, "ScreenPointToLocalPoint")) return false;
    RectTransform* parent = ParentRect(target, "ScreenPointToLocalPoint");
    if (!parent) return false;
    return RectTransformUtility::ScreenPointToLocalPointInRectangle(parent, screenPoint, nullptr, localPoint);
}

bool UIHelp::ScreenPointToLocalPointApply(RectTransform* target, Vector2 screenPoint, Vector2& localPoint) {
    if (!ScreenPointToLocalPoint(target, screenPoint, localPoint)) return false;
    // The point counts from the parent's pivot and anchoredPosition from the target's anchors, so
    // the target lands on the point when its anchors sit at that pivot.
    target->set_anchoredPosition(localPoint);
    return true;
}

// Takes the world position as screen pixels, as fits an overlay canvas, and ignores rotation. A
// 100 x 50 rectangle at scale 2 with a centred pivot at (300, 200) gives size 200 x 100 and corner
// (200, 150).
Rect UIHelp::RectTransformToScreenSpace(RectTransform* transform) {
    if (!Usable(transform, "RectTransformToScreenSpace")) return {};
    Rect r = transform->rect();
    Vector3 scale = transform->lossyScale();
    Vector2 size{r.width * scale.x, r.height * scale.y};
    Vector3 p = transform->position();
    Vector2 pivot = transform->pivot();
    return {p.x - size.x * pivot.x, p.y - size.y * pivot.y, size.x, size.y};
}

// Makes displayUIObject follow posTarget through a FloatingItemHandler on its game object. Returns
// null when the display object is missing or no handler could be made.
FloatingItemHandler* UIHelp::AddFloatingUIItem(Transform* posTarget, RectTransform* displayUIObject, Vector2 offset,
                                               Vector3 world_offset) {
    if (IsNull(displayUIObject)) {
        Debug::LogError("AddFloatingUiItem fail with 'displayUIObject == null'.");
        return nullptr;
    }
    Camera* cam = MainCamera();
    Canvas* canvas = MainCanvas();
    FloatingItemHandler* h = displayUIObject->gameObject()->GetComponent<FloatingItemHandler>();
    // An existing handler is pointed at the new target, camera and canvas, so calling this again
    // for the same item does not add a second one.
    if (h) {
        h->set_FloatingTarget(posTarget);
        h->WorkCamera = Ref<Camera>(cam);
        h->canvas = Ref<Canvas>(canvas);
    } else {
        h = FloatingItemHandler::CreateFloatingItemHandler(posTarget, displayUIObject, cam, canvas);
        if (!h) return nullptr;
    }
    // Set after both branches, so a reused handler does not keep the offsets of its former target.
    h->SrceenOffset = offset;
    h->WorldOffset = world_offset;
    return h;
}
