/*
 * Turns dirty marks into a mesh and a material, and tells whether a screen point reaches a
 * graphic. Setters and lifecycle callbacks set a flag and register with CanvasUpdateRegistry;
 * Rebuild later consumes the flags, filling one vertex helper shared by the whole process and
 * moving the result into the graphic's renderer. Raycast climbs from the object to the root asking
 * filters, and an open RaycastPass lets graphics under the same ancestors share verdicts through
 * g_climbScope. Passes nest like a stack and must close in reverse order of opening. The helper
 * and the scopes are unlocked globals, so the code relies on running on one thread. Fades change
 * only the renderer's tint and need no rebuild.
 */
#include "engine/ui/graphic.h"

#include <cmath>
#include <memory>
#include <vector>

#include "engine/class_answers.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/layout/layout_rebuilder.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/setter_field.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Graphic, "Graphic") {
    type.Base<UIBehaviour>();
    SetterField<Color>(type, "color", &Graphic::color, &Graphic::set_color);
    SetterObjectField<Asset>(type, "material", &Graphic::material, &Graphic::set_material);
    // Registered as a plain member, unlike color and material, which go through their setters:
    // writing it marks nothing dirty.
    type.Field("raycastTarget", &Graphic::raycastTarget)
        .Property("depth", &Graphic::depth)
        .Property("canvas", &Graphic::canvas)
        .Property("rectTransform", &Graphic::rectTransform)
        .Property("materialForRendering", &Graphic::materialForRendering)
        .StaticProperty("defaultMaterial", &Graphic::defaultMaterial)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetLayoutDirty", &Graphic::SetLayoutDirty)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .Method("Raycast", &Graphic::Raycast)
        .Method("CrossFadeColor", +[](Graphic* g, Color c, float d, bool ignoreTimeScale, bool useAlpha) {
            // A member pointer carries no default arguments, so this four-argument form supplies
            // useRGB = true by calling through C++; the five-argument form is registered next to
            // it.
            g->CrossFadeColor(c, d, ignoreTimeScale, useAlpha);
        })
        .Method("CrossFadeColor", &Graphic::CrossFadeColor)
        .Method("CrossFadeAlpha", &Graphic::CrossFadeAlpha);
}
ENGINE_REGISTER_TYPE(MaskableGraphic, "MaskableGraphic") {
    type.Base<Graphic>().Field("maskable", &MaskableGraphic::maskable);
}
ENGINE_REGISTER_TYPE(BaseMeshEffect, "BaseMeshEffect") {
    type.Base<UIBehaviour>().Property("graphic", &BaseMeshEffect::graphic);
}

Graphic::Graphic() { preRenderOwner_ = this; }
// The destructors are declared pure to keep the classes abstract, yet still need bodies because
// derived destructors call them.
Graphic::~Graphic() = default;
MaskableGraphic::~MaskableGraphic() = default;
BaseMeshEffect::~BaseMeshEffect() = default;

Asset* Graphic::defaultMaterial() {
    // Made once and kept for the process (never freed: graphics may outlive static destruction).
    static std::shared_ptr<Object>* keep = [] {
        const TypeInfo* t = TypeRegistry::Get().Find("Material");
        // The lookup happens on the first call only. If "Material" is not registered by then, the
        // null made here is kept and later calls return null too.
        auto* made = new std::shared_ptr<Object>(t && t->factory ? t->factory() : nullptr);
        if (*made) (*made)->set_name("Default UI Material");
        return made;
    }();
    return dynamic_cast<Asset*>(keep->get());
}

void Graphic::set_color(Color c) {
    // The colour is baked into the vertices, so a real change costs a mesh rebuild; setting the
    // same value again costs nothing.
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

Asset* Graphic::material() const {
    Asset* m = material_.get();
    return m ? m : defaultMaterial();
}

void Graphic::set_material(Asset* m) {
    // The second test separates a reference that is truly null from one that only compares equal
    // to null, so that setting null on the latter still replaces it and marks the material dirty.
    if (material_ == m && (m == nullptr) == material_.IsNull()) return;
    material_ = Ref<Asset>(m);
    SetMaterialDirty();
}

RectTransform* Graphic::rectTransform() const {
    const Transform* t = transform();
    // The dynamic_cast is repeated only when the transform pointer changes. A failed cast is
    // cached as well, so callers must expect null for an object without a RectTransform.
    if (t != rectOf_) {
        rectOf_ = t;
        rect_ = dynamic_cast<RectTransform*>(const_cast<Transform*>(t));
    }
    return rect_;
}
Transform* Graphic::elementTransform() const { return transform(); }

Canvas* Graphic::canvas() const {
    // The cached answer holds while the tree version is unchanged and the reference is either null
    // or still has its target. A reference that is set but has lost its target makes the two tests
    // disagree and forces a new climb.
    if (canvasVersion_ == Transform::hierarchyVersion() && (canvas_.IsNull() == !canvas_.HasTarget())) return canvas_.get();
    canvasVersion_ = Transform::hierarchyVersion();
    canvas_.reset();
    for (Transform* t = transform(); t; t = t->parent()) {
        const Graphic* known = nullptr;
        for (auto& c : t->gameObject()->components()) {
            if (IsOfClass<Canvas>(c.get())) {
                auto* cv = static_cast<Canvas*>(c.get());
                if (!cv->IsDestroyed() && cv->isActiveAndEnabled()) {
                    canvas_ = Ref<Canvas>(cv);
                    return cv;
                }
            } else if (!known && t != transform() && IsOfClass<Graphic>(c.get())) {
                known = static_cast<const Graphic*>(c.get());
            }
        }
        // A graphic above that found its canvas in this same tree has the answer from here up.
        if (known && !known->IsDestroyed() && known->canvasVersion_ == canvasVersion_ &&
            known->canvas_.IsNull() == !known->canvas_.HasTarget()) {
            // Used only after every component of this object was checked, so a canvas beside that
            // graphic wins over its cached answer. A cached null is taken too: it means the climb
            // from there found no canvas.
            canvas_ = known->canvas_;
            return canvas_.get();
        }
    }
    return nullptr;
}

const Ref<GameObject>& Graphic::gameObjectRef() const {
    if (owner_.raw() != gameObject()) owner_ = Ref<GameObject>(gameObject());
    return owner_;
}

int Graphic::depth() const {
    Canvas* c = canvas();
    if (!c) return -1;
    // Brings the drawing order up to date before the serials are compared. A depth_ left from an
    // earlier order, or from another canvas with a different serial, then reads as -1.
    c->OrderedGraphics();
    return depthSerial_ == c->orderSerial() ? depth_ : -1;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    // Marks on an inactive graphic are dropped, here and in the two setters below; OnEnable makes
    // up for it by marking everything.
    if (!IsActive()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetVerticesDirty() {
    if (!IsActive()) return;
    vertsDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetMaterialDirty() {
    if (!IsActive()) return;
    materialDirty_ = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::Rebuild(CanvasUpdate executing) {
    if (executing != CanvasUpdate::PreRender) return;
    if (vertsDirty_) {
        // Cleared before the work, so a mark made while the mesh is being filled survives and is
        // not wiped afterwards. The material flag follows the same order.
        vertsDirty_ = false;
        UpdateGeometry();
    }
    if (materialDirty_) {
        materialDirty_ = false;
        UpdateMaterial();
    }
}

namespace {
// One helper reused for every rebuild: its buffers keep their capacity between graphics.
VertexHelper& SharedHelper() {
    static auto* vh = new VertexHelper;
    return *vh;
}
}  // namespace

void Graphic::UpdateGeometry() {
    VertexHelper& vh = SharedHelper();
    vh.Clear();
    OnPopulateMesh(vh);
    GameObject* go = gameObject();
    // The live count covers modifiers anywhere in the process, so a single one elsewhere is enough
    // to make this object's components be searched.
    if (go && IMeshModifier::liveCount() > 0) {
        const auto& comps = go->components();
        // Index loop: a modifier may add components.
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            auto* m = dynamic_cast<IMeshModifier*>(c);
            if (m && !c->IsDestroyed() && c->enabled()) Player::Guarded([&] { m->ModifyMesh(vh); });
        }
    }
    vh.MoveToMesh(canvasRenderer_.mesh());
}

void Graphic::UpdateMaterial() { canvasRenderer_.SetMaterial(materialForRendering()); }

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    // Corners are in the rectangle's own space: x -50, y -20, width 100, height 40 gives a quad
    // from (-50, -20) to (50, 20), with texture coordinates running from 0 to 1 across it.
    vh.AddQuad({r.x, r.y}, {r.x + r.width, r.y + r.height}, Color32::From(color_), {0, 0}, {1, 1});
}

namespace {

// What one object on the climb adds: whether its filters let the point through, whether the climb
// stops after it, and whether groups above it are no longer asked.
struct ClimbStep {
    bool valid = true;
    bool stopAfter = false;
    bool ignoreParentGroups = false;
};

ClimbStep StepAt(Transform* t, Vector2 sp, Camera* eventCamera, bool ignoreParentGroups) {
    ClimbStep step;
    step.ignoreParentGroups = ignoreParentGroups;
    const auto& comps = t->gameObject()->components();
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->IsDestroyed()) continue;
        if (IsOfClass<Canvas>(c)) {
            auto* cv = static_cast<Canvas*>(c);
            // Only notes the stop: the remaining filters on this object are still asked, and the
            // climb ends after it.
            if (cv->enabled() && cv->overrideSorting()) step.stopAfter = true;
        }
        if (!IsOfClass<ICanvasRaycastFilter>(c) || !c->isActiveAndEnabled()) continue;
        auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
        bool valid = true;
        if (IsOfClass<CanvasGroup>(c)) {
            auto* group = static_cast<CanvasGroup*>(c);
            if (!step.ignoreParentGroups && group->ignoreParentGroups()) {
                // The group that ignores its parents is still asked itself. From here on, later
                // groups on this object and those above are skipped, while filters that are not
                // groups keep being asked.
                step.ignoreParentGroups = true;
                valid = filter->IsRaycastLocationValid(sp, eventCamera);
            } else if (!step.ignoreParentGroups) {
                valid = filter->IsRaycastLocationValid(sp, eventCamera);
            }
        } else {
            valid = filter->IsRaycastLocationValid(sp, eventCamera);
        }
        if (!valid) {
            step.valid = false;
            return step;
        }
    }
    return step;
}

// The verdicts of one raycast, by object on the climb and by whether parent groups are still asked:
// graphics nested in one another share their ancestors, whose filters are asked once. Reused across
// raycasts; a generation number empties it.
class ClimbMemo {
public:
    // 0 unknown, 1 valid, 2 turned down.
    std::uint8_t Get(const Transform* t, bool ignore) const {
        // Also guards the table before its first growth, when slots_ is empty and has nothing to
        // index.
        if (used_ == 0) return 0;
        for (std::size_t i = Hash(t) & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            // A slot of another generation counts as empty and ends the probe. Set keeps the table
            // at most half full, so such a slot is always met and the loop ends.
            if (s.generation != generation_) return 0;
            if (s.key == t) return s.verdict[ignore];
        }
    }
    void Set(const Transform* t, bool ignore, bool valid) {
        // With 64 slots, 32 entries fit (32 * 2 = 64); the next Set sees 33 * 2 = 66 and doubles
        // the table first.
        if ((used_ + 1) * 2 > slots_.size()) Grow();
        for (std::size_t i = Hash(t) & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.generation != generation_) {
                s = Slot{t, generation_, {0, 0}};
                ++used_;
            } else if (s.key != t) {
                continue;
            }
            // The two verdicts are kept apart because the same object may pass when parent groups
            // are ignored and fail when they are asked.
            s.verdict[ignore] = valid ? 1 : 2;
            return;
        }
    }
    void Clear() {
        // Makes every slot stale at once without touching the storage.
        ++generation_;
        used_ = 0;
    }

private:
    struct Slot {
        const Transform* key = nullptr;
        std::uint64_t generation = 0;
        std::uint8_t verdict[2] = {0, 0};
    };
    static std::size_t Hash(const Transform* t) {
        // The product is shifted down so that the mask picks from bits the multiplication has
        // mixed, not from its lowest ones.
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(t) >> 6) * 0x9E3779B97F4A7C15ull >> 20);
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        // Sizes start at 64 and double, so they stay powers of two, which the mask and the
        // wrap-around in the probes depend on.
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        const std::uint64_t live = generation_;
        ++generation_;
        used_ = 0;
        for (const Slot& s : old)
            if (s.generation == live) {
                // Re-inserting goes through Set but cannot grow again: the live entries filled at
                // most half of the old table, a quarter of the new one.
                for (int k = 0; k < 2; ++k)
                    if (s.verdict[k]) Set(s.key, k == 1, s.verdict[k] == 1);
            }
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
    std::uint64_t generation_ = 1;
};

// The raycast the climbs belong to: its point and camera, and the tree it saw.
struct ClimbScope {
    Vector2 point;
    Camera* camera = nullptr;
    std::uint64_t hierarchy = 0;
    ClimbMemo memo;
};
ClimbScope* g_climbScope = nullptr;

// A raycast started from a filter gets its own scope; scopes are reused across raycasts.
std::vector<std::unique_ptr<ClimbScope>>& ScopePool() {
    static auto* pool = new std::vector<std::unique_ptr<ClimbScope>>;
    return *pool;
}
std::size_t g_openScopes = 0;

}  // namespace

Graphic::RaycastPass::RaycastPass(Vector2 screenPoint, Camera* eventCamera) : outer_(g_climbScope) {
    auto& pool = ScopePool();
    // The pool holds pointers, so outer scopes keep their address when it grows. A pass opened
    // inside another takes pool[1] while pool[0] stays intact; closing it brings the count back to
    // 1 and the outer scope back into use.
    if (pool.size() <= g_openScopes) pool.push_back(std::make_unique<ClimbScope>());
    ClimbScope* scope = pool[g_openScopes++].get();
    scope->point = screenPoint;
    scope->camera = eventCamera;
    scope->hierarchy = Transform::hierarchyVersion();
    // A pooled scope still carries the verdicts of its last raycast, which were for another point
    // or camera.
    scope->memo.Clear();
    g_climbScope = scope;
}

Graphic::RaycastPass::~RaycastPass() {
    g_climbScope = static_cast<ClimbScope*>(outer_);
    --g_openScopes;
}

// Without an open pass at the same point and camera the climb still works, but remembers nothing.
// The raycastTarget flag is not consulted here.
bool Graphic::Raycast(Vector2 sp, Camera* eventCamera) {
    if (!isActiveAndEnabled()) return false;
    ClimbScope* scope = g_climbScope;
    // The memo holds only for the raycast's own point and camera, over the tree it saw.
    if (scope && (scope->point.x != sp.x || scope->point.y != sp.y || scope->camera != eventCamera)) scope = nullptr;
    if (scope && scope->hierarchy != Transform::hierarchyVersion()) {
        scope->hierarchy = Transform::hierarchyVersion();
        scope->memo.Clear();
    }
    // The objects passed, with the flag they were reached with, take the verdict found above them.
    struct Passed {
        const Transform* t;
        bool ignore;
    };
    // Climbs of up to 16 objects need no allocation; a climb of 20 puts the last four into far.
    Passed near[16];
    std::vector<Passed> far;
    std::size_t count = 0;
    bool ignoreParentGroups = false;
    bool verdict = true;
    for (Transform* t = transform(); t; t = t->parent()) {
        if (scope) {
            // A stored verdict covers the whole climb from that object up, so it ends this one. If
            // A and B share parent P, testing A stores verdicts for A, P and everything above;
            // testing B asks B's own filters, then finds P. The flag must match too: a climb that
            // reaches P with parent groups ignored looks up its other verdict.
            if (std::uint8_t known = scope->memo.Get(t, ignoreParentGroups)) {
                verdict = known == 1;
                break;
            }
            if (count < 16)
                near[count] = {t, ignoreParentGroups};
            else
                far.push_back({t, ignoreParentGroups});
            ++count;
        }
        ClimbStep step = StepAt(t, sp, eventCamera, ignoreParentGroups);
        if (!step.valid) {
            verdict = false;
            break;
        }
        ignoreParentGroups = step.ignoreParentGroups;
        if (step.stopAfter) break;
    }
    // A filter asked on the way may run code that opens a pass or changes the tree, so verdicts
    // are stored only if this scope is still current and its tree version matches. The object that
    // turned the point down is among those passed, so it and everything below it are stored as
    // turned down.
    if (scope && scope == g_climbScope && scope->hierarchy == Transform::hierarchyVersion())
        for (std::size_t i = 0; i < count; ++i) {
            const Passed& p = i < 16 ? near[i] : far[i - 16];
            scope->memo.Set(p.t, p.ignore, verdict);
        }
    return verdict;
}

namespace {
Routine FadeTint(CanvasRenderer& renderer, Color from, Color to, float duration, bool unscaled) {
    float elapsed = 0;
    while (elapsed < duration) {
        // Waits before the first step, so the tint does not move in the frame the fade starts.
        co_await NextFrame{};
        elapsed += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        // The last step lands exactly on the target even when a frame overshoots: a duration of
        // 0.5 with frames of 0.2 gives 0.4, 0.8 and then 1.
        float t = elapsed < duration ? elapsed / duration : 1.0f;
        renderer.SetColor(Color::Lerp(from, to, t));
    }
}
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    // With neither part chosen the call does nothing, and a running fade goes on.
    if (!useRGB && !useAlpha) return;
    // Starts from the tint as it is now, so a fade that replaces another continues without a jump.
    // Parts not chosen keep their present value: fading alpha to 0 from (0.5, 0.5, 0.5, 1) heads
    // for (0.5, 0.5, 0.5, 0).
    Color now = canvasRenderer_.GetColor();
    Color next = useRGB ? Color{target.r, target.g, target.b, now.a} : now;
    if (useAlpha) next.a = target.a;
    if (fade_.IsRunning()) StopCoroutine(fade_);
    fade_ = RoutineHandle();
    GameObject* go = gameObject();
    // A duration that is not a positive number (NaN included) means no fade at all.
    if (!(duration > 0) || !std::isfinite(duration) || !go || !go->activeInHierarchy() || IsDestroyed()) {
        canvasRenderer_.SetColor(next);
        return;
    }
    // The routine lives no longer than this graphic (it stops with its host), so it may hold the renderer.
    fade_ = StartCoroutine(FadeTint(canvasRenderer_, now, next, duration, ignoreTimeScale));
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // The white is a placeholder: with useRGB false the tint keeps its own colour.
    CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::OnEnable() {
    Canvas::GraphicsChanged();
    SetAllDirty();
}

void Graphic::OnDisable() {
    Canvas::GraphicsChanged();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    // Pending work is dropped along with the registration, and the mesh is cleared so nothing
    // stale stays in the renderer; its tint and material are kept.
    vertsDirty_ = materialDirty_ = false;
    canvasRenderer_.Clear();
    // Called directly because SetLayoutDirty returns early for a graphic that is not active, while
    // the layout still has to close the gap.
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy() {
    Canvas::GraphicsChanged();
    // The registry was given this graphic by pointer, so it is taken out here as well before the
    // object goes away.
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
}

void Graphic::OnRectTransformDimensionsChange() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    SetVerticesDirty();
    // During a layout rebuild the size change comes from the layout itself, and marking it again
    // would ask for another pass. The mesh is marked either way, since its corners come from the
    // rectangle.
    if (!CanvasUpdateRegistry::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() {
    if (!IsActive()) return;
    // A new parent can mean another canvas and another place in the drawing order, so the order is
    // reported as changed and the graphic is marked for a full rebuild.
    Canvas::GraphicsChanged();
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged() { Canvas::GraphicsChanged(); }

}  // namespace engine
