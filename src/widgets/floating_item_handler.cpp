/*
 * Keeps a UI rectangle over a scene object by projecting the object's position to the screen and
 * converting that point into canvas space. Start, OnEnable and LateUpdate all lead to
 * UpdatePosOnScreen, which does the placing. That method first stores the camera and target
 * positions and the field of view. LateUpdate compares against these to spot a change, and
 * InCamera and InCameraFarward compute from them, so both go by the target position of the last
 * update and not by the live one.
 */
#include "widgets/floating_item_handler.h"

#include <memory>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform_utility.h"

using namespace engine;

ENGINE_REGISTER_TYPE(FloatingItemHandler, "FloatingItemHandler") {
    type.Base<Component>()
        .StaticProperty("defaultItemScale", [] { return FloatingItemHandler::defaultItemScale; })
        .Field("_FloatingTarget", &FloatingItemHandler::_FloatingTarget)
        .Field("SrceenOffset", &FloatingItemHandler::SrceenOffset)
        .Field("WorldOffset", &FloatingItemHandler::WorldOffset)
        .Field("WorkCamera", &FloatingItemHandler::WorkCamera)
        .Field("canvas", &FloatingItemHandler::canvas)
        .Field("UseScaleByDistance", &FloatingItemHandler::UseScaleByDistance)
        .Field("ItemScaleDef", &FloatingItemHandler::ItemScaleDef)
        .Field("cameraLastPosition", &FloatingItemHandler::cameraLastPosition)
        .Field("itemLastPosition", &FloatingItemHandler::itemLastPosition)
        .Field("cameraLastFOV", &FloatingItemHandler::cameraLastFOV)
        .Field("_CanvasGroup", &FloatingItemHandler::_CanvasGroup)
        .Field("_rectT", &FloatingItemHandler::_rectT)
        .Property("FloatingTarget", &FloatingItemHandler::FloatingTarget, &FloatingItemHandler::set_FloatingTarget)
        .Method("UpdatePosOnScreen", &FloatingItemHandler::UpdatePosOnScreen)
        .Method("InCamera", +[](FloatingItemHandler* h, std::shared_ptr<Vector3>& screenPos) {
            screenPos = std::make_shared<Vector3>();
            return h->InCamera(*screenPos);
        })
        .Method("GetAnchoredPosition", &FloatingItemHandler::GetAnchoredPosition)
        .Method("InCameraFarward", &FloatingItemHandler::InCameraFarward)
        .StaticMethod("CreateFloatingItemHandler",
                      +[](Transform* t, RectTransform* d, Camera* c, Canvas* cv) {
                          // The name has two overloads, so its bare address would be ambiguous; a
                          // lambda per parameter list picks one.
                          return FloatingItemHandler::CreateFloatingItemHandler(t, d, c, cv);
                      })
        .StaticMethod("CreateFloatingItemHandler",
                      +[](Transform* t, RectTransform* d, Camera* c, Canvas* cv, Vector2 o, bool s, float k) {
                          return FloatingItemHandler::CreateFloatingItemHandler(t, d, c, cv, o, s, k);
                      });
    // Write-only: reading gives none.
    PropertyInfo alpha;
    alpha.name = "Alpha";
    alpha.bindGet = [](void*, const std::shared_ptr<void>&, ValueWriter& w) { w.Nil(); };
    alpha.bindSet = [](void* self, ValueReader& r, int s) {
        static_cast<FloatingItemHandler*>(self)->set_Alpha(Marshal<bool>::Read(r, s));
    };
    alpha.set = [](Object* o, const Variant& v) {
        if (auto* h = dynamic_cast<FloatingItemHandler*>(o)) h->set_Alpha(detail::FromVariant<bool>(v));
    };
    type.info().properties.push_back(std::move(alpha));
}

namespace {
bool Moved(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    // Compares squared lengths to spare the root: 1e-10 is the square of 0.00001, so smaller
    // shifts count as standing still.
    return Vector3::Dot(d, d) >= 1e-10f;
}
}  // namespace

FloatingItemHandler* FloatingItemHandler::CreateFloatingItemHandler(Transform* floatingTarget, RectTransform* displayUITarget,
                                                                    Camera* workCamera, Canvas* canvas) {
    // Distance scaling is off here, so the default scale of 80 is only stored and takes effect if
    // UseScaleByDistance is switched on later.
    return CreateFloatingItemHandler(floatingTarget, displayUITarget, workCamera, canvas, {0, 0}, false, defaultItemScale);
}

// Puts the handler on the display object itself and then fills its fields. Only the display object
// is checked here: with a missing target or camera the caller still gets a handler, and Start
// reports it and deactivates the object unless both are set by then.
FloatingItemHandler* FloatingItemHandler::CreateFloatingItemHandler(Transform* floatingTarget, RectTransform* displayUITarget,
                                                                    Camera* workCamera, Canvas* canvas, Vector2 srceenOffset,
                                                                    bool UseScaleByZDistance, float ItemScaleDef) {
    if (IsNull(displayUITarget) || IsNull(displayUITarget->gameObject())) {
        Debug::LogError("CreateFloatingItemHandler: the display object is missing");
        return nullptr;
    }
    auto* h = displayUITarget->gameObject()->AddComponent<FloatingItemHandler>();
    if (!h) return nullptr;
    h->set_FloatingTarget(floatingTarget);
    h->SrceenOffset = srceenOffset;
    h->WorkCamera = Ref<Camera>(workCamera);
    h->canvas = Ref<Canvas>(canvas);
    h->UseScaleByDistance = UseScaleByZDistance;
    h->ItemScaleDef = ItemScaleDef;
    return h;
}

void FloatingItemHandler::set_FloatingTarget(Transform* target) {
    _FloatingTarget = Ref<Transform>(target);
    itemLastPosition = Vector3::zero();
}

// Needs _CanvasGroup, which this class reads but never assigns; while it is empty the call logs an
// error and changes nothing.
void FloatingItemHandler::set_Alpha(bool on) {
    EXCanvasGroup* g = _CanvasGroup.get();
    if (!g) {
        Debug::LogError("FloatingItemHandler: no canvas group on '" + name() + "'");
        return;
    }
    g->set_Alpha(on ? 1.0f : 0.0f);
    g->set_Interactable(on);
    g->set_BlocksRaycasts(on);
}

void FloatingItemHandler::Awake() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) {
        Debug::LogError("FloatingItemHandler: '" + name() + "' has no rectangle");
        return;
    }
    _rectT = Ref<RectTransform>(rt);
    // Both anchors at the parent's centre make anchoredPosition an offset from there, with no
    // stretching, whatever the parent's size.
    rt->set_anchorMin({0.5f, 0.5f});
    rt->set_anchorMax({0.5f, 0.5f});
}

// The first placement ignores the screen check, so an item whose target starts off screen still
// gets a position. Without a target or camera the whole object is switched off, not just this
// component.
void FloatingItemHandler::Start() {
    if (Ready()) {
        UpdatePosOnScreen(true);
        return;
    }
    Debug::LogError("参数不足");
    if (GameObject* go = gameObject()) go->SetActive(false);
}

void FloatingItemHandler::OnEnable() {
    // LateUpdate does not run while the component is disabled, so the last placement may be out of
    // date by now.
    if (Ready()) UpdatePosOnScreen(true);
}

void FloatingItemHandler::LateUpdate() {
    // A destroyed target or camera ends the following quietly.
    Camera* cam = WorkCamera.get();
    Transform* target = _FloatingTarget.get();
    if (!cam || !target) return;
    if (Moved(cam->transform()->position(), cameraLastPosition) || Moved(target->position(), itemLastPosition) ||
        cam->fieldOfView != cameraLastFOV)
        UpdatePosOnScreen(false);
}

bool FloatingItemHandler::InCamera(Vector3& screenPos) {
    screenPos = Vector3::zero();
    Camera* cam = WorkCamera.get();
    if (!cam) return false;
    screenPos = cam->WorldToScreenPoint(itemLastPosition + WorldOffset);
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    // On a 1920 by 1080 screen the margin is 192, so x may run from -192 to 2112 and y from -192
    // to 1272, both ends excluded.
    const float margin = 0.1f * w;  // of the width on both axes
    return screenPos.x > -margin && screenPos.x < w + margin && screenPos.y > -margin && screenPos.y < h + margin;
}

Vector2 FloatingItemHandler::GetAnchoredPosition(Vector3 screenPos) const {
    Canvas* c = canvas.get();
    auto* rect = c ? dynamic_cast<RectTransform*>(c->transform()) : nullptr;
    if (!rect) return Vector2::zero();
    Camera* cam = nullptr;
    if (c->renderMode() == RenderMode::ScreenSpaceCamera || c->renderMode() == RenderMode::WorldSpace) cam = c->worldCamera();
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, {screenPos.x, screenPos.y}, cam, local);
    return local;
}

void FloatingItemHandler::UpdatePosOnScreen(bool ignCheck) {
    Camera* cam = WorkCamera.get();
    Transform* target = _FloatingTarget.get();
    RectTransform* rt = _rectT.get();
    if (!cam || !target || !rt) return;
    // Stored before the screen check for two reasons: InCamera projects itemLastPosition, and an
    // off-screen target then counts as seen, so LateUpdate does not repeat the work until
    // something changes again.
    cameraLastPosition = cam->transform()->position();
    itemLastPosition = target->position();
    cameraLastFOV = cam->fieldOfView;
    Vector3 screenPos;
    if (!InCamera(screenPos) && !ignCheck) return;  // keeps its last placement
    if (!canvas) {
        Debug::LogError("FloatingItemHandler: '" + name() + "' has no canvas");
        return;
    }
    Vector2 p = GetAnchoredPosition(screenPos);
    if (!UseScaleByDistance) {
        rt->set_anchoredPosition(p + SrceenOffset);
        return;
    }
    // With ItemScaleDef 80, a target 16 units away gets scale 5 and one 40 away gets 2. The offset
    // is multiplied by the same factor, so an offset of 10 becomes 50 or 20 and keeps its
    // proportion to the item.
    float distance = (cameraLastPosition - itemLastPosition).magnitude();
    // At zero distance the item keeps its scale.
    float s = distance > 0 ? ItemScaleDef / distance : rt->localScale().x;
    if (distance > 0) rt->set_localScale({s, s, s});
    rt->set_anchoredPosition(p + SrceenOffset * s);
}

bool FloatingItemHandler::InCameraFarward() const {
    Camera* cam = WorkCamera.get();
    if (!cam) return false;
    // The vector runs from target to camera, so a target ahead gives a negative product: with the
    // camera at the origin looking along z and the target at z = 10, d is (0, 0, -1) and the
    // product -1. Coinciding positions have no direction and return false.
    Vector3 d = (cameraLastPosition - itemLastPosition).normalized();
    if (d == Vector3::zero()) return false;
    return Vector3::Dot(d, cam->transform()->forward()) < 0;
}
