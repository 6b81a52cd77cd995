#include "engine/ui/graphic.h"

#include <cmath>
#include <memory>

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

Graphic::Graphic() = default;
Graphic::~Graphic() = default;
MaskableGraphic::~MaskableGraphic() = default;
BaseMeshEffect::~BaseMeshEffect() = default;

Asset* Graphic::defaultMaterial() {
    // Made once and kept for the process (never freed: graphics may outlive static destruction).
    static std::shared_ptr<Object>* keep = [] {
        const TypeInfo* t = TypeRegistry::Get().Find("Material");
        auto* made = new std::shared_ptr<Object>(t && t->factory ? t->factory() : nullptr);
        if (*made) (*made)->set_name("Default UI Material");
        return made;
    }();
    return dynamic_cast<Asset*>(keep->get());
}

void Graphic::set_color(Color c) {
    if (c == color_) return;
    color_ = c;
    SetVerticesDirty();
}

Asset* Graphic::material() const {
    Asset* m = material_.get();
    return m ? m : defaultMaterial();
}

void Graphic::set_material(Asset* m) {
    if (material_ == m && (m == nullptr) == material_.IsNull()) return;
    material_ = Ref<Asset>(m);
    SetMaterialDirty();
}

RectTransform* Graphic::rectTransform() const {
    const Transform* t = transform();
    if (t != rectOf_) {
        rectOf_ = t;
        rect_ = dynamic_cast<RectTransform*>(const_cast<Transform*>(t));
    }
    return rect_;
}
Transform* Graphic::elementTransform() const { return transform(); }

Canvas* Graphic::canvas() const {
    if (canvasVersion_ == Transform::hierarchyVersion() && (canvas_.IsNull() == !canvas_.HasTarget())) return canvas_.get();
    canvasVersion_ = Transform::hierarchyVersion();
    canvas_.reset();
    for (Transform* t = transform(); t; t = t->parent())
        for (auto& c : t->gameObject()->components())
            if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && !cv->IsDestroyed() && cv->isActiveAndEnabled()) {
                canvas_ = Ref<Canvas>(cv);
                return cv;
            }
    return nullptr;
}

int Graphic::depth() const {
    Canvas* c = canvas();
    if (!c) return -1;
    c->OrderedGraphics();
    return depthSerial_ == c->orderSerial() ? depth_ : -1;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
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
    Color32 c = Color32::From(color_);
    vh.AddVert({r.x, r.y, 0}, c, Vector2{0, 0});
    vh.AddVert({r.x, r.y + r.height, 0}, c, Vector2{0, 1});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, Vector2{1, 1});
    vh.AddVert({r.x + r.width, r.y, 0}, c, Vector2{1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

bool Graphic::Raycast(Vector2 sp, Camera* eventCamera) {
    if (!isActiveAndEnabled()) return false;
    bool ignoreParentGroups = false;
    for (Transform* t = transform(); t; t = t->parent()) {
        bool stopAfter = false;
        const auto& comps = t->gameObject()->components();
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component* c = comps[i].get();
            if (c->IsDestroyed()) continue;
            if (auto* cv = dynamic_cast<Canvas*>(c); cv && cv->enabled() && cv->overrideSorting()) stopAfter = true;
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c);
            if (!filter || !c->isActiveAndEnabled()) continue;
            bool valid = true;
            if (auto* group = dynamic_cast<CanvasGroup*>(c)) {
                if (!ignoreParentGroups && group->ignoreParentGroups()) {
                    ignoreParentGroups = true;
                    valid = filter->IsRaycastLocationValid(sp, eventCamera);
                } else if (!ignoreParentGroups) {
                    valid = filter->IsRaycastLocationValid(sp, eventCamera);
                }
            } else {
                valid = filter->IsRaycastLocationValid(sp, eventCamera);
            }
            if (!valid) return false;
        }
        if (stopAfter) break;
    }
    return true;
}

namespace {
Routine FadeTint(CanvasRenderer& renderer, Color from, Color to, float duration, bool unscaled) {
    float elapsed = 0;
    while (elapsed < duration) {
        co_await NextFrame{};
        elapsed += unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
        float t = elapsed < duration ? elapsed / duration : 1.0f;
        renderer.SetColor(Color::Lerp(from, to, t));
    }
}
}  // namespace

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB) {
    if (!useRGB && !useAlpha) return;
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
    CrossFadeColor({1, 1, 1, alpha}, duration, ignoreTimeScale, true, false);
}

void Graphic::OnEnable() {
    Canvas::GraphicsChanged();
    SetAllDirty();
}

void Graphic::OnDisable() {
    Canvas::GraphicsChanged();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    vertsDirty_ = materialDirty_ = false;
    canvasRenderer_.Clear();
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::OnDestroy() {
    Canvas::GraphicsChanged();
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
}

void Graphic::OnRectTransformDimensionsChange() {
    if (!gameObject() || !gameObject()->activeInHierarchy()) return;
    SetVerticesDirty();
    if (!CanvasUpdateRegistry::IsRebuildingLayout()) SetLayoutDirty();
}

void Graphic::OnTransformParentChanged() {
    if (!IsActive()) return;
    Canvas::GraphicsChanged();
    SetAllDirty();
}

void Graphic::OnCanvasHierarchyChanged() { Canvas::GraphicsChanged(); }

}  // namespace engine
