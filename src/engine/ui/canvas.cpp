/*
 * Keeps one list of enabled canvases for the program, fits screen-space roots to the screen or a
 * camera's view, and numbers the graphics under a canvas in drawing order. Enabling a canvas lists
 * it, hooks the rebuild and places it at once; UpdateRootCanvases then repeats the placement at
 * the start of a rebuild. Root and parent are not stored but found by climbing the transforms, so
 * a nested canvas reads its scale, pixel rectangle and camera from whichever root is above it at
 * that moment.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/screen_size.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/canvas_update_registry.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/ui/ui_behaviour.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_ENUM(RenderMode, "RenderMode") {
    type.Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
}

// Reads use the same getters as code does, so a nested canvas can show an inherited scaleFactor,
// sortingOrder or sortingLayerID here instead of its stored one.
ENGINE_REGISTER_TYPE(Canvas, "Canvas") {
    type.Base<Component>();
    SetterField<RenderMode>(type, "renderMode", &Canvas::renderMode, &Canvas::set_renderMode);
    SetterObjectField<Camera>(type, "worldCamera", &Canvas::worldCamera, &Canvas::set_worldCamera);
    SetterField<float>(type, "planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance);
    SetterField<int>(type, "sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder);
    SetterField<bool>(type, "overrideSorting", &Canvas::overrideSorting, &Canvas::set_overrideSorting);
    SetterField<int>(type, "sortingLayerID", &Canvas::sortingLayerID, &Canvas::set_sortingLayerID);
    SetterField<float>(type, "scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor);
    SetterField<float>(type, "referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit);
    type.Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .Property("pixelRect", &Canvas::pixelRect)
        .Property("renderOrder", &Canvas::renderOrder)
        .StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
}

namespace {
// Never freed: canvases destroyed during static destruction still unlist themselves.
std::vector<Canvas*>& Enabled() {
    static auto* list = new std::vector<Canvas*>;
    return *list;
}

// Looks at the component's own enabled flag, not at isActiveAndEnabled.
Canvas* EnabledCanvasOn(const GameObject* go) {
    for (auto& c : go->components())
        if (auto* canvas = dynamic_cast<Canvas*>(c.get()); canvas && !canvas->IsDestroyed() && canvas->enabled())
            return canvas;
    return nullptr;
}

// A zero divisor gives 0, which keeps infinities and NaN out of sizes and scales.
float SafeDiv(float a, float b) { return b == 0 ? 0.0f : a / b; }
}  // namespace

Canvas::Canvas() = default;
Canvas::~Canvas() { Unlist(); }

void Canvas::set_renderMode(RenderMode m) {
    if (m == renderMode_) return;
    renderMode_ = m;
    // Switching to WorldSpace leaves the transform as last placed, because PlaceRoot returns early
    // in that mode.
    if (isActiveAndEnabled()) PlaceRoot();
}

void Canvas::set_worldCamera(Camera* c) {
    worldCamera_ = Ref<Camera>(c);
    if (isActiveAndEnabled()) PlaceRoot();
}

void Canvas::set_planeDistance(float d) {
    planeDistance_ = d;
    if (isActiveAndEnabled()) PlaceRoot();
}

void Canvas::set_overrideSorting(bool on) {
    if (on == overrideSorting_) return;
    overrideSorting_ = on;
    Transform::HierarchyChanged();
}

void Canvas::set_scaleFactor(float s) {
    // Written as a negated test so that NaN is refused too; a refused value leaves the old scale
    // in place.
    if (!(s > 0) || !std::isfinite(s)) return;
    scaleFactor_ = s;
    if (isActiveAndEnabled()) PlaceRoot();
}

Canvas* Canvas::parentCanvas() const {
    if (!transform()) return nullptr;
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = EnabledCanvasOn(t->gameObject())) return c;
    return nullptr;
}

bool Canvas::isRootCanvas() const { return parentCanvas() == nullptr; }

Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    if (!transform()) return root;
    // Does not stop at the first hit: the last canvas found is the topmost. With none above, the
    // canvas is its own root, so the result is never null.
    for (Transform* t = transform()->parent(); t; t = t->parent())
        if (Canvas* c = EnabledCanvasOn(t->gameObject())) root = c;
    return root;
}

// Example: a root with order 5 holds an overriding canvas with order 2, which holds this one. The
// climb stops at the middle canvas and gives 2; if that one did not override, it would go on to
// the root and give 5.
int Canvas::sortingOrder() const {
    if (overrideSorting_) return sortingOrder_;
    const Canvas* c = this;
    // The nearest canvas up the chain that is a root or overrides sorting.
    while (Canvas* p = c->parentCanvas()) {
        c = p;
        if (c->overrideSorting_) break;
    }
    return c->sortingOrder_;
}

// Follows the same climb as sortingOrder; keep the two in step, or layer and order could come from
// different canvases.
int Canvas::sortingLayerID() const {
    if (overrideSorting_) return sortingLayerID_;
    const Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) {
        c = p;
        if (c->overrideSorting_) break;
    }
    return c->sortingLayerID_;
}

float Canvas::scaleFactor() const {
    const Canvas* root = rootCanvas();
    return root->scaleFactor_;
}

Rect Canvas::pixelRect() const {
    const Canvas* root = rootCanvas();
    // A world-space root with a camera also reports that camera's rectangle; without one it falls
    // back to the whole screen.
    if (root->renderMode_ != RenderMode::ScreenSpaceOverlay)
        if (Camera* cam = root->worldCamera_.get()) return cam->pixelRect();
    return {0, 0, static_cast<float>(ScreenSize::width()), static_cast<float>(ScreenSize::height())};
}

Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    switch (root->renderMode_) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return root->worldCamera_.get();
        case RenderMode::WorldSpace: return root->worldCamera_ ? root->worldCamera_.get() : Camera::main();
    }
    return nullptr;
}

// Counts the roots listed before this canvas's root. For a list of root A, B nested in A, then
// root C, both A and B give 0 and C gives 1. Sorting order plays no part.
int Canvas::renderOrder() const {
    const Canvas* root = rootCanvas();
    int i = 0;
    for (Canvas* c : Enabled()) {
        if (c == root) return i;
        if (c->isActiveAndEnabled() && c->isRootCanvas()) ++i;
    }
    return i;
}

// This is the live list, so enabling or disabling a canvas while looping over it invalidates the
// loop's iterators.
const std::vector<Canvas*>& Canvas::All() { return Enabled(); }

void Canvas::OnEnable() {
    auto& list = Enabled();
    // Listed once at most, or renderOrder would count it twice. A canvas enabled again goes to the
    // end, since OnDisable took it out.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    Transform::HierarchyChanged();
    CanvasUpdateRegistry::EnsureHooked();
    PlaceRoot();
    NotifyHierarchy();
}

void Canvas::OnDisable() {
    Unlist();
    Transform::HierarchyChanged();
    NotifyHierarchy();
}

void Canvas::OnDestroy() { Unlist(); }

void Canvas::Unlist() {
    auto& list = Enabled();
    // Keeps the others in enable order, which renderOrder depends on. Erasing a canvas that is no
    // longer listed does nothing, so OnDisable, OnDestroy and the destructor may all call this.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void Canvas::NotifyHierarchy() {
    GameObject* root = gameObject();
    if (IsNull(root)) return;
    NotifyUIBehaviours(root, &UIBehaviour::OnCanvasHierarchyChanged);
}

void Canvas::PlaceRoot() {
    if (renderMode_ == RenderMode::WorldSpace || !isActiveAndEnabled() || !isRootCanvas()) return;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // An overlay canvas ignores a camera that is set, and a camera canvas without one is laid out
    // like an overlay.
    Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.get() : nullptr;
    Rect screen = cam ? cam->pixelRect()
                      : Rect{0, 0, static_cast<float>(ScreenSize::width()), static_cast<float>(ScreenSize::height())};
    // An enabled scaler overwrites the stored scale at each placement, so a value from
    // set_scaleFactor lasts only without one. An unusable result keeps the previous scale.
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled()) {
        float s = scaler->ComputeScaleFactor({screen.width, screen.height});
        if (s > 0 && std::isfinite(s)) scaleFactor_ = s;
        referencePixelsPerUnit_ = scaler->referencePixelsPerUnit;
    }
    const float scale = scaleFactor_;
    // A 1920 by 1080 screen at scale 2 gives a rectangle of 960 by 540 units.
    Vector2 size{SafeDiv(screen.width, scale), SafeDiv(screen.height, scale)};
    if (rt->anchorMin() != Vector2::zero()) rt->set_anchorMin(Vector2::zero());
    if (rt->anchorMax() != Vector2::zero()) rt->set_anchorMax(Vector2::zero());
    // The centred pivot makes the position set below the middle of the view.
    rt->set_pivot({0.5f, 0.5f});
    rt->set_sizeDelta(size);
    Vector3 position;
    Quaternion rotation;
    float worldScale = scale;
    if (cam) {
        const Transform* ct = cam->transform();
        float distance = planeDistance_;
        // Height of the view at the plane: fixed for an orthographic camera, growing with distance
        // for a perspective one. A 60 degree view at distance 100 is about 115.5 high.
        float viewHeight = cam->orthographic ? 2 * cam->orthographicSize
                                             : 2 * distance * std::tan(cam->fieldOfView * kDeg2Rad * 0.5f);
        rotation = ct->rotation();
        position = ct->position() + ct->forward() * distance;
        // World units per canvas unit. With that 115.5 view, 1080 pixels and scale 2, this is
        // about 0.214, and the 540 units of height fill the view again.
        worldScale = SafeDiv(viewHeight, screen.height) * scale;
    } else {
        position = {screen.x + screen.width * 0.5f, screen.y + screen.height * 0.5f, 0};
    }
    rt->set_position(position);
    rt->set_rotation(rotation);
    // Divides out the parent's scale so the canvas ends at worldScale: under a parent scaled by 2,
    // a world scale of 1 needs a local 0.5.
    Vector3 parentScale = rt->parent() ? rt->parent()->lossyScale() : Vector3::one();
    rt->set_localScale({SafeDiv(worldScale, parentScale.x), SafeDiv(worldScale, parentScale.y), SafeDiv(worldScale, parentScale.z)});
}

void Canvas::UpdateRootCanvases() {
    // Works on a copy, since a placement may change the list; each handle is tested again before
    // use.
    std::vector<Ref<Canvas>> canvases(Enabled().begin(), Enabled().end());
    for (auto& c : canvases)
        if (c) Player::Guarded([&] { c->PlaceRoot(); });
}

void Canvas::ForceUpdateCanvases() { CanvasUpdateRegistry::PerformUpdate(); }

const std::vector<Graphic*>& Canvas::OrderedGraphics() {
    // Both stored versions start at the largest value, so the first call builds the list. The
    // result refers to a member that the next rebuild overwrites.
    if (orderedHierarchy_ == Transform::hierarchyVersion() && orderedGraphics_ == graphicsVersion_) return ordered_;
    orderedHierarchy_ = Transform::hierarchyVersion();
    orderedGraphics_ = graphicsVersion_;
    // Depths from an earlier order read as -1 through the serial, so stale entries are never touched.
    orderSerial_ = ++nextOrderSerial_;
    ordered_.clear();
    GameObject* root = gameObject();
    // The versions are already stored, so the empty list stays cached until one changes; OnEnable
    // reports a hierarchy change for this reason.
    if (IsNull(root) || !isActiveAndEnabled()) return ordered_;
    // Depth first, children in order, without recursion; a nested canvas keeps its own subtree.
    std::vector<GameObject*> stack{root};
    while (!stack.empty()) {
        GameObject* g = stack.back();
        stack.pop_back();
        if (!g->activeInHierarchy()) continue;
        // The starting object carries this canvas itself and must not be skipped as nested.
        if (g != root && EnabledCanvasOn(g)) continue;
        for (auto& c : g->components())
            if (auto* graphic = dynamic_cast<Graphic*>(c.get()); graphic && !graphic->IsDestroyed() && graphic->IsActive()) {
                graphic->depth_ = static_cast<int>(ordered_.size());
                graphic->depthSerial_ = orderSerial_;
                ordered_.push_back(graphic);
            }
        Transform* t = g->transform();
        // Pushed last to first so that child 0 is popped first. For children A (with child A1) and
        // B, the order is A, A1, B.
        for (int i = t->childCount() - 1; i >= 0; --i) stack.push_back(t->GetChild(i)->gameObject());
    }
    return ordered_;
}

}  // namespace engine
