/*
 * Turns pointer, touch and wheel input into movement of UI objects and registers the four types
 * with the type registry. The tracker latches one pointer at drag start and, for that pointer
 * alone, converts screen positions to world positions and passes them to the view found through
 * the static _instance, so that view's Awake must have run before a drag can move anything. The
 * view keeps two objects: one follows the pointer, the other tweens from a screen position back to
 * an item. Picture zoom and the edge widget use neither of these and carry their own state from
 * one frame or drag event to the next.
 */
#include "widgets/drag_helpers.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/game_object.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform_utility.h"
#include "widgets/lua_input_bridges.h"
#include "widgets/ui_help.h"

using engine::Debug;
using engine::PointerEventData;
using engine::Vector2;
using engine::Vector3;

namespace {
// The function-local static is built on first use and is returned by reference, so Instance and
// ResetInstance replace the same pointer in place.
std::shared_ptr<DragTackingManager>& TrackerSlot() {
    static std::shared_ptr<DragTackingManager> instance;
    return instance;
}

// Stream formatting drops trailing zeros: 1.5 becomes "1.5", where std::to_string would give
// "1.500000".
std::string FloatText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A NaN or infinity in either component fails the test. Callers check before writing to a
// transform, because a NaN added to a position stays there through every later addition.
bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// ---- DragTackingManager ----

std::shared_ptr<DragTackingManager> DragTackingManager::Instance() {
    auto& slot = TrackerSlot();
    // Also builds a fresh tracker on the first call after a reset. Callers share ownership, so a
    // pointer taken before the reset still leads to the old tracker and its old state.
    if (!slot) slot = std::make_shared<DragTackingManager>();
    return slot;
}

void DragTackingManager::ResetInstance() { TrackerSlot().reset(); }

void DragTackingManager::OnBeginDrag(PointerEventData* eventData) {
    // A second finger that starts dragging during a tracked drag is ignored, so _touchId stays
    // with the first pointer until that one ends.
    if (!eventData || _isTouchDown) return;
    engine::GameObject* pressed = eventData->pointerPressRaycast.gameObject.get();
    // The raw press object is the fallback when the press raycast holds no object. A press on
    // something without a DragItem leaves the tracker idle, and the later drag events are then
    // dropped by Tracked.
    if (!pressed) pressed = eventData->rawPointerPress.get();
    if (!pressed || !pressed->GetComponent<DragItem>()) return;
    _isTouchDown = true;
    _touchId = eventData->pointerId;
}

void DragTackingManager::OnDrag(PointerEventData* eventData) {
    if (!Tracked(eventData)) return;
    DragingImgView* view = DragingImgView::_instance.get();
    if (!view) {
        Debug::LogError("DragTackingManager.OnDrag: there is no DragingImgView");
        return;
    }
    Vector3 world = UIHelp::ScreenToWorldPointByUICamera(eventData->position);
    // The preview keeps its own depth; only x and y follow the pointer.
    world.z = view->transform()->position().z;
    view->SetPosition(world);
}

void DragTackingManager::OnEndDrag(PointerEventData* eventData) {
    if (!Tracked(eventData)) return;
    if (engine::GameObject* under = eventData->pointerCurrentRaycast.gameObject.get()) Debug::Log(under->name());
    if (DragingImgView* view = DragingImgView::_instance.get()) view->DisableDragingImage();
    // Cleared even when there is no view, otherwise OnBeginDrag would refuse every later drag. The
    // flag is what ends tracking: an event whose id happens to be -1 is still rejected.
    _isTouchDown = false;
    _touchId = -1;
}

void DragTackingManager::OnPointerEnter(PointerEventData* eventData) {
    if (!Tracked(eventData)) return;
    if (engine::GameObject* entered = eventData->pointerEnter.get()) Debug::Log(entered->name());
}

// ---- DragingImgView ----

engine::Ref<DragingImgView> DragingImgView::_instance;

namespace {
// Prepares a preview object: a centred rectangle at the bottom-left anchor, its first image and
// label found, neither taking pointer hits, the image keeping its aspect.
void Prepare(engine::GameObject* item, engine::Ref<engine::Image>& img, engine::Ref<engine::TextMeshProUGUI>& text,
             bool placeRect) {
    // Only the drag object is re-anchored; the fly-back object passes false and keeps the layout
    // it was given. A plain transform fails the cast, so a rectangle is added in its place.
    if (placeRect) {
        auto* rt = dynamic_cast<engine::RectTransform*>(item->transform());
        if (!rt) rt = item->AddComponent<engine::RectTransform>();
        if (rt) {
            rt->set_pivot({0.5f, 0.5f});
            rt->set_anchorMin({0, 0});
            rt->set_anchorMax({0, 0});
            rt->set_anchoredPosition({0, 0});
        }
    }
    img = engine::Ref<engine::Image>(item->GetComponentInChildren<engine::Image>(true));
    text = engine::Ref<engine::TextMeshProUGUI>(item->GetComponentInChildren<engine::TextMeshProUGUI>(true));
    if (engine::Image* i = img.get()) {
        // The preview sits under the pointer, so if it took hits it would be reported in place of
        // the object beneath it.
        i->raycastTarget = false;
        i->set_preserveAspect(true);
    }
    if (engine::TextMeshProUGUI* t = text.get()) t->raycastTarget = false;
}
}  // namespace

void DragingImgView::Awake() {
    // The view that woke last becomes the one the tracker moves.
    _instance = engine::Ref<DragingImgView>(this);
    // An image assigned beforehand skips the whole preparation, so its raycast, aspect and enabled
    // settings stay as they were.
    if (!m_dragImg) {
        if (engine::GameObject* item = m_dragItem.get()) {
            Prepare(item, m_dragImg, m_dragText, true);
            if (engine::Image* i = m_dragImg.get()) i->set_enabled(false);
            if (engine::TextMeshProUGUI* t = m_dragText.get()) t->set_enabled(false);
        } else {
            Debug::LogError("DragingImgView: m_dragItem is not set");
        }
    }
    if (!m_animImg) {
        if (engine::GameObject* item = m_animItem.get()) {
            Prepare(item, m_animImg, m_animText, false);
            // The copy is hidden by deactivating the whole object, whereas the drag object stays
            // active with its image and label disabled. CreateFlyBackObj and ShowDragingImage each
            // undo the matching kind of hiding.
            item->SetActive(false);
        } else {
            Debug::LogError("DragingImgView: m_animItem is not set");
        }
    }
}

void DragingImgView::OnDestroy() {
    // Stops the flight where it is, without jumping to its end.
    if (FlyBackAnim) FlyBackAnim->Kill(false);
    FlyBackAnim.reset();
    // Cleared only if it still points here, so destroying an older view does not unregister a
    // newer one.
    if (_instance.get() == this) _instance.reset();
}

void DragingImgView::SetPosition(Vector3 pos) {
    if (engine::GameObject* item = m_dragItem.get()) item->transform()->set_position(pos);
}

void DragingImgView::ShowDragingImage(engine::Sprite* sprite, int level) {
    if (engine::Image* img = m_dragImg.get()) {
        img->set_enabled(true);
        img->set_sprite(sprite);
    }
    if (engine::TextMeshProUGUI* text = m_dragText.get()) {
        text->set_text(std::to_string(level));
        // Level 0 is shown as "0"; a negative level such as -1 hides the label.
        text->set_enabled(level >= 0);
    }
}

void DragingImgView::ShowDragingImage(engine::Sprite* sprite, int level, engine::RectTransform* rect) {
    engine::Image* img = m_dragImg.get();
    // The size is copied before the sprite is shown and SetNativeSize runs last, so the copied
    // size remains only when the sprite is null.
    if (img && !engine::IsNull(rect))
        if (auto* own = dynamic_cast<engine::RectTransform*>(img->transform()))
            own->set_sizeDelta({rect->rect().width, rect->rect().height});
    ShowDragingImage(sprite, level);
    if (img && sprite) img->SetNativeSize();
}

void DragingImgView::DisableDragingImage() {
    if (engine::Image* img = m_dragImg.get()) {
        img->set_enabled(false);
        // The hidden image lets go of the finished drag's sprite.
        img->set_sprite(nullptr);
    }
    if (engine::TextMeshProUGUI* text = m_dragText.get()) text->set_enabled(false);
}

void DragingImgView::CreateFlyBackObj(DragItem* view, Vector2 screenPos) {
    engine::GameObject* item = m_animItem.get();
    // Checked before the kill below, so a refused call leaves a flight already under way
    // undisturbed.
    if (!item || engine::IsNull(view) || !Finite(screenPos)) {
        Debug::LogError("DragingImgView.CreateFlyBackObj: no fly-back object, no item or a broken position");
        return;
    }
    // One object serves every flight. If the earlier tween lived on, both would move the same
    // transform and the earlier completion would hide the copy in mid-flight.
    if (FlyBackAnim) FlyBackAnim->Kill(false);
    FlyBackAnim.reset();
    item->SetActive(true);
    Vector3 start = UIHelp::ScreenToWorldPointByUICamera(screenPos);
    start.z = 0;
    item->transform()->set_position(start);
    engine::Ref<DragingImgView> self(this);
    engine::Ref<engine::GameObject> anim(item);
    // The target is read once here; if the item moves during the 0.2 seconds, the copy still lands
    // where the item was.
    auto tween = engine::TransformTweens::DOMove(item->transform(), view->transform()->position(), 0.2f);
    tween->SetEase(engine::Ease::Linear);
    // The callback holds references rather than raw pointers and checks each again, since the view
    // or the copy may be gone when the flight ends. Resetting FlyBackAnim means the field holds no
    // tween that has already finished.
    tween->OnComplete([self, anim] {
        if (engine::GameObject* a = anim.get()) {
            a->SetActive(false);
            if (auto* rt = dynamic_cast<engine::RectTransform*>(a->transform())) rt->set_anchoredPosition({0, 0});
        }
        if (DragingImgView* v = self.get()) v->FlyBackAnim.reset();
    });
    FlyBackAnim = tween;
}

// ---- PictureZoom ----

void PictureZoom::Awake() {
    engine::Transform* parent = transform()->parent();
    // The cast gives null both for a missing parent and for one that is not a rectangle, so one
    // test covers both.
    auto* panel = dynamic_cast<engine::RectTransform*>(parent);
    panelRectTransform = engine::Ref<engine::RectTransform>(panel);
    if (!panel) {
        Debug::LogError("PictureZoom on '" + name() + "' needs a parent rectangle");
        return;
    }
    parentRectTransform = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(panel->parent()));
}

void PictureZoom::Grow(float step) {
    engine::RectTransform* img = image.get();
    if (!img || !std::isfinite(step)) return;
    const Vector3 s = img->localScale();
    // The limits are ordered first because std::clamp is undefined when the low bound exceeds the
    // high one, and both are settable fields.
    const float lo = std::min(minExtend, maxExtend), hi = std::max(minExtend, maxExtend);
    // The step is added, not multiplied: scale 1 with step 0.25 gives 1.25, and 9.9 with the same
    // step stops at the default limit of 10. A non-finite scale restarts from 1 and ignores the
    // step.
    auto grow = [&](float v) { return std::clamp(std::isfinite(v) ? v + step : 1.0f, lo, hi); };
    img->set_localScale({grow(s.x), grow(s.y), 1});
}

namespace {
float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
}  // namespace

void PictureZoom::LateUpdate() {
    using engine::Input;
    using engine::TouchPhase;
    const int touches = Input::touchCount();
    if (touches > 1) {
        const engine::Touch t0 = Input::GetTouch(0), t1 = Input::GetTouch(1);
        // The pinch starts from the distance at which the second finger lands, so the first step
        // is 0. Without this baseline the picture would jump by the difference from the previous
        // pinch.
        if (t1.phase == TouchPhase::Began) {
            isTwoTouch = true;
            firstTouch = t0.position;
            secondTouch = t1.position;
            lastDistance = Distance(firstTouch, secondTouch);
        }
        if (isTwoTouch) {
            firstTouch = t0.position;
            secondTouch = t1.position;
            const float d = Distance(firstTouch, secondTouch);
            if (std::isfinite(d) && std::isfinite(lastDistance)) {
                // 100 units of finger travel change the scale by 1: moving from 200 to 250 apart
                // gives a step of 0.5, so scale 1 becomes 1.5. The baseline then moves on, so each
                // frame adds only its own change.
                Grow((d - lastDistance) / 100);
                lastDistance = d;
            }
        }
        // Comes after the zoom step, so movement reported in the lifting frame still counts.
        if (t1.phase == TouchPhase::Ended) {
            isTwoTouch = false;
            firstTouch = secondTouch = Vector2{0, 0};
        }
    } else if (touches == 1) {
        const engine::Touch t0 = Input::GetTouch(0);
        if (t0.phase == TouchPhase::Began) {
            if (engine::Image* tint = images.get()) tint->set_color({0, 1, 0, 1});
            OnPointerDown(t0.position, pressEventCamera.get());
        }
    }
}

void PictureZoom::OnPointerDown(Vector2, engine::Camera*) {
    engine::RectTransform* panel = panelRectTransform.get();
    if (!panel) return;
    // The counter is static and shared by all pictures, so each press asks for a higher index than
    // the one before, whichever panel it hits. It stops at the largest int because signed overflow
    // is undefined.
    if (siblingIndex < std::numeric_limits<int>::max()) ++siblingIndex;
    panel->SetSiblingIndex(siblingIndex);
}

void PictureZoom::MouseExtend() {
    using engine::Input;
    // The switch turns off the click handling below as well as the wheel.
    if (!isScrollWheel) return;
    const float reading = Input::GetAxis("Mouse ScrollWheel");
    if (std::isfinite(reading) && reading != 0) {
        // Readings in one direction build up and speed the zoom. With scaleFactor 3, two readings
        // of 0.1 raise the sum to 0.3 and then 0.6, giving steps of 0.003 and 0.006. A reversal
        // starts again from zero; otherwise a reading of -0.1 would leave 0.3 and the picture
        // would still grow.
        if (reading < 0 && mouseExtendScale > 0) mouseExtendScale = 0;
        if (reading > 0 && mouseExtendScale < 0) mouseExtendScale = 0;
        mouseExtendScale += reading * static_cast<float>(scaleFactor);
        scrollScaleCal = true;
        Grow(mouseExtendScale / 100);
    }
    if (Input::GetMouseButtonDown(0)) {
        const Vector3 m = Input::mousePosition();
        OnPointerDown({m.x, m.y}, pressEventCamera.get());
    }
}

// ---- AutoAdsorptiontoEdge ----

void AutoAdsorptiontoEdge::Start() {
    rectTransform = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
    engine::GameObject* cameraObject = engine::GameObject::Find("UIManager/DefaultUI/UICamera");
    engine::Camera* cam = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
    // The drag handlers test this reference first, so an empty one switches the widget off.
    camera = engine::Ref<engine::Camera>(cam);
    if (!cam) Debug::LogError("AutoAdsorptiontoEdge: no camera at UIManager/DefaultUI/UICamera; the widget stays put");
}

namespace {
bool InsideScreen(Vector2 p) {
    // The borders count as inside. A NaN coordinate fails its comparisons and so counts as
    // outside.
    return p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(engine::Screen::width()) &&
           p.y <= static_cast<float>(engine::Screen::height());
}
}  // namespace

void AutoAdsorptiontoEdge::OnBeginDrag(PointerEventData& eventData) {
    engine::Camera* cam = camera.get();
    engine::RectTransform* rt = rectTransform.get();
    if (!cam || !rt || !InsideScreen(eventData.position)) return;
    const float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
    Vector3 low, high;
    // The edges lie one fifteenth of the screen in from each side: on a 1500 by 900 screen the
    // points are (100, 60) and (1400, 840). Both must convert to world space before a field is
    // written, so a failure keeps the previous edges as a whole set. Doing this at each drag start
    // picks up a changed screen size.
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, {w / 15, h / 15}, cam, low) ||
        !engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rt, {14 * w / 15, 14 * h / 15}, cam, high))
        return;
    LeftAdsorptiontoX = low.x;
    DownAdsorptionY = low.y;
    RightAdsorptiontoX = high.x;
    UpAdsorptiontoY = high.y;
    engine::Camera* enter = eventData.enterEventCamera();
    Debug::Log(std::string("enterEventCamera ") + (enter ? enter->name() : std::string("null")));
    Debug::Log(FloatText(LeftAdsorptiontoX) + " " + FloatText(RightAdsorptiontoX) + " " + FloatText(DownAdsorptionY) +
               " " + FloatText(UpAdsorptiontoY));
}

void AutoAdsorptiontoEdge::OnDrag(PointerEventData& eventData) {
    // A pointer outside the screen leaves the widget where it is; movement resumes when the
    // pointer returns.
    if (!camera || !InsideScreen(eventData.position) || !Finite(eventData.delta)) return;
    const Vector3 p = transform()->localPosition();
    transform()->set_localPosition({p.x + eventData.delta.x, p.y + eventData.delta.y, 0});
}

void AutoAdsorptiontoEdge::OnEndDrag(PointerEventData&) {
    if (!camera) return;
    // The side is chosen by the sign of the local x, with exactly 0 going left. The target is a
    // world x, matching both the stored edges and DOMove, and the height at release is kept.
    const float targetX = transform()->localPosition().x > 0 ? RightAdsorptiontoX : LeftAdsorptiontoX;
    engine::TransformTweens::DOMove(transform(), {targetX, transform()->position().y, 0}, 0.4f);
}

// ---- registration ----

ENGINE_REGISTER_TYPE(DragTackingManager, "DragTackingManager") {
    using M = DragTackingManager;
    // Scripts cannot construct a tracker. Instance is read through a function rather than stored,
    // so after a reset the next read yields the new tracker.
    type.NoConstructor()
        .StaticProperty("Instance", [] { return M::Instance(); })
        .Field("_touchId", &M::_touchId)
        .Field("_isTouchDown", &M::_isTouchDown)
        .Property("IsTouchDown", &M::IsTouchDown)
        .Method("OnBeginDrag", &M::OnBeginDrag)
        .Method("OnDrag", &M::OnDrag)
        .Method("OnEndDrag", &M::OnEndDrag)
        .Method("OnPointerEnter", &M::OnPointerEnter);
}

ENGINE_REGISTER_TYPE(DragingImgView, "DragingImgView") {
    using V = DragingImgView;
    // The casts further down choose between the two ShowDragingImage overloads, whose address
    // would otherwise be ambiguous; both are registered under one name.
    type.Base<engine::Component>()
        .StaticField("_instance", &V::_instance)
        .Field("m_dragItem", &V::m_dragItem)
        .Field("m_dragImg", &V::m_dragImg)
        .Field("m_dragText", &V::m_dragText)
        .Field("m_animItem", &V::m_animItem)
        .Field("m_animImg", &V::m_animImg)
        .Field("m_animText", &V::m_animText)
        .Method("SetPosition", &V::SetPosition)
        .Method("ShowDragingImage", static_cast<void (V::*)(engine::Sprite*, int)>(&V::ShowDragingImage))
        .Method("ShowDragingImage",
                static_cast<void (V::*)(engine::Sprite*, int, engine::RectTransform*)>(&V::ShowDragingImage))
        .Method("DisableDragingImage", &V::DisableDragingImage)
        .Method("CreateFlyBackObj", &V::CreateFlyBackObj);
}

ENGINE_REGISTER_TYPE(PictureZoom, "PictureZoom") {
    using Z = PictureZoom;
    // siblingIndex is registered as static, so a script that writes it changes the stacking
    // counter for every picture.
    type.Base<engine::Component>()
        .Field("lastDistance", &Z::lastDistance)
        .Field("twoTouchDistance", &Z::twoTouchDistance)
        .Field("image", &Z::image)
        .Field("firstTouch", &Z::firstTouch)
        .Field("secondTouch", &Z::secondTouch)
        .Field("isTwoTouch", &Z::isTwoTouch)
        .Field("minExtend", &Z::minExtend)
        .Field("maxExtend", &Z::maxExtend)
        .Field("panelRectTransform", &Z::panelRectTransform)
        .Field("parentRectTransform", &Z::parentRectTransform)
        .StaticField("siblingIndex", &Z::siblingIndex)
        .Field("pressEventCamera", &Z::pressEventCamera)
        .Field("images", &Z::images)
        .Field("isScrollWheel", &Z::isScrollWheel)
        .Field("mouseExtendScale", &Z::mouseExtendScale)
        .Field("scrollScaleCal", &Z::scrollScaleCal)
        .Field("scaleFactor", &Z::scaleFactor)
        .Method("OnPointerDown", &Z::OnPointerDown)
        .Method("MouseExtend", &Z::MouseExtend);
}

ENGINE_REGISTER_TYPE(AutoAdsorptiontoEdge, "AutoAdsorptiontoEdge") {
    using A = AutoAdsorptiontoEdge;
    type.Base<engine::Component>()
        .Field("rectTransform", &A::rectTransform)
        .Field("LeftAdsorptiontoX", &A::LeftAdsorptiontoX)
        .Field("RightAdsorptiontoX", &A::RightAdsorptiontoX)
        .Field("UpAdsorptiontoY", &A::UpAdsorptiontoY)
        .Field("DownAdsorptionY", &A::DownAdsorptionY)
        .Field("camera", &A::camera);
}
