/*
 * Polls input in Update and turns it into three steps: MoveScroll starts a drag, OnDrag places the
 * knob and stores _dir, and OnEndDrag resets both. Touch 0 drives them on Android and iOS, the
 * mouse elsewhere. Start has to find the canvas and the camera first, because Update does nothing
 * until _init is set. MoveScroll sets draging and OnEndDrag clears it.
 */
#include "widgets/scroll_circle.h"

#include <cmath>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform_utility.h"

using namespace engine;

ENGINE_REGISTER_TYPE(ScrollCircle, "ScrollCircle") {
    using S = ScrollCircle;
    type.Base<Component>()
        .Field("defaultAlpha", &S::defaultAlpha)
        .Field("joyCenter", &S::joyCenter)
        .Field("dragThreshold", &S::dragThreshold)
        .Field("widthRatio", &S::widthRatio)
        .Field("heightRatio", &S::heightRatio)
        .Field("joyRadius", &S::joyRadius)
        .Field("BeginWorldPos", &S::BeginWorldPos)
        .Field("alpha", &S::alpha)
        .Field("canvas", &S::canvas)
        .Field("UICamera", &S::UICamera)
        .Field("rectTransform", &S::rectTransform)
        .Field("draging", &S::draging)
        .Field("lastmousePosition", &S::lastmousePosition)
        .Property("DirX", &S::DirX)
        .Property("DirY", &S::DirY)
        .Method("MoveScroll", &S::MoveScroll)
        .Method("OnDrag", &S::OnDrag)
        .Method("OnEndDrag", &S::OnEndDrag);
}

namespace {
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void ScrollCircle::SetAlpha(float a) {
    if (CanvasGroup* g = alpha.get()) g->set_alpha(a);
}

void ScrollCircle::Start() {
    rectTransform = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    alpha = Ref<CanvasGroup>(GetComponent<CanvasGroup>());
    // The ring is 70% of half the width: a width of 200 gives a radius of 70. This replaces a
    // joyRadius set beforehand.
    if (RectTransform* rt = rectTransform.get()) joyRadius = rt->rect().width * 0.5f * 0.7f;
    SetAlpha(defaultAlpha);
    // OnEndDrag returns the joystick here, so the rest position must be taken before a press can
    // move it.
    if (Transform* t = transform()) BeginWorldPos = t->position();
    GameObject* root = GameObject::Find("Canvas");
    canvas = Ref<Canvas>(root ? root->GetComponent<Canvas>() : nullptr);
    UICamera = Ref<Camera>(root ? root->GetComponentInChildren<Camera>(false) : nullptr);
    if (!canvas || !UICamera) {
        Debug::LogError("ScrollCircle '" + name() + "' needs the scene object \"Canvas\" with a camera below it");
        return;
    }
    _init = true;
}

void ScrollCircle::Update() {
    if (!_init || !canvas || !UICamera) return;
    const RuntimePlatform p = Application::platform();
    if (p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer) {
        if (Input::touchCount() > 0) {
            Touch touch = Input::GetTouch(0);
            // Dragging is handled before the press, so the frame of the press only places the
            // joystick and the knob first moves in a later frame.
            if (draging) OnDrag(touch.position, touch.deltaPosition);
            if (touch.phase == TouchPhase::Began) MoveScroll(touch.position);
            // A cancelled touch ends like a release, so the joystick never stays pushed.
            if (draging && (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled)) OnEndDrag();
        } else if (draging) {
            // The finger vanished without an end.
            OnEndDrag();
        }
        return;
    }
    Vector3 mouse = Input::mousePosition();
    // The mouse reports no delta here, so it is taken from the position stored at the end of the
    // previous Update.
    if (draging) OnDrag({mouse.x, mouse.y}, {mouse.x - lastmousePosition.x, mouse.y - lastmousePosition.y});
    if (Input::GetMouseButtonDown(0)) MoveScroll({mouse.x, mouse.y});
    if (Input::GetMouseButtonUp(0)) OnEndDrag();
    lastmousePosition = mouse;
}

void ScrollCircle::MoveScroll(Vector2 pos) {
    Canvas* c = canvas.get();
    Camera* cam = UICamera.get();
    if (!c || !cam || !Finite(pos)) return;
    Rect pixels = c->pixelRect();
    // On a canvas of 1920 x 1080 pixels the default ratios accept x below 960 and y below 756.
    if (!(pos.x < pixels.width * widthRatio && pos.y < pixels.height * heightRatio)) return;
    SetAlpha(1);
    if (Transform* t = transform()) {
        Vector3 world = cam->ScreenToWorldPoint({pos.x, pos.y, 0});
        // Keeps the joystick at its own depth; only x and y follow the finger.
        world.z = t->position().z;
        t->set_position(world);
    }
    draging = true;
}

void ScrollCircle::OnDrag(Vector2 position, Vector2 delta) {
    // A NaN delta would fail both comparisons below and so pass as a large move.
    if (!Finite(position) || !Finite(delta)) return;
    // Skipped moves lose nothing, because the knob is placed from the absolute position and not by
    // adding up deltas.
    if (std::fabs(delta.x) < dragThreshold && std::fabs(delta.y) < dragThreshold) return;
    RectTransform* rt = rectTransform.get();
    if (!rt) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, position, UICamera.get(), local)) return;
    const float radius = joyRadius > 0 ? joyRadius : 0.0f;
    // With a radius of 70, a local point (60, 80) has length 100 and is pulled back to (42, 56).
    // The direction is (0.6, 0.8), and it would be the same for (6, 8): _dir tells where, not how
    // far.
    Vector2 knob = local.magnitude() > radius ? local.normalized() * radius : local;
    if (RectTransform* k = joyCenter.get()) k->set_anchoredPosition(knob);
    // A knob at the centre has no direction: (0, 0), never NaN.
    _dir = knob.normalized();
}

void ScrollCircle::OnEndDrag() {
    draging = false;
    _dir = Vector2::zero();
    SetAlpha(defaultAlpha);
    if (Transform* t = transform()) t->set_position(BeginWorldPos);
    if (RectTransform* k = joyCenter.get()) k->set_localPosition(Vector3::zero());
    lastmousePosition = Vector3::zero();
}

void ScrollCircle::OnDisable() {
    // Update would not see the release while the component is disabled, so the drag ends here.
    if (draging) OnEndDrag();
}
