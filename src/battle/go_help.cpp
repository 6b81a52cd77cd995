/*
 * Gathers static helpers for transforms, objects, animation, tweens and number texts, and
 * registers them by name under the type GoHelp. Methods that cannot work without their object pass
 * it through Need, which names the member and the thing wanted, while lookups and some clean-up
 * calls quietly accept a null. Tweens that set a value step by step hold their component in a Ref
 * and ask it at each step, since it may be destroyed before the tween ends. Reward flights are
 * handed to FlyItem, and the number formatters at the end feed the counting labels.
 */
#include "battle/go_help.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "battle/animator_ctr.h"
#include "battle/combat_help.h"
#include "battle/draw_render.h"
#include "battle/fly_item.h"
#include "boot/lua_behaviour.h"
#include "engine/log.h"
#include "engine/physics/rigidbody2d.h"
#include "engine/platform/network.h"
#include "engine/platform/platform_standins.h"
#include "engine/player.h"
#include "engine/renderer.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "lists/scroll_helpers.h"
#include "services/transform_extends.h"
#include "sound/audio_play_manager.h"
#include "widgets/guide_height_light_component.h"

using battle::detail::Need;
using battle::detail::OnDone;
using battle::detail::ValueTween;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

using RT = engine::RectTransform;

// The two checks tell a null transform apart from one that exists but is not a UI rectangle.
// Callers dereference the result directly, so they rely on Need not returning for a null.
RT* RectOf(Transform* t, const char* member) {
    return Need(dynamic_cast<RT*>(Need(t, member, "transform")), member, "UI rectangle");
}

engine::Ref<engine::DebuggerWindow>& Debugger() {
    static engine::Ref<engine::DebuggerWindow> window;
    return window;
}

}  // namespace

ENGINE_REGISTER_TYPE(GoHelp, "GoHelp") {
    using G = GoHelp;
    // SetLocalPosition and SetParent are overloaded, so each is registered twice, with a
    // static_cast that picks the function whose address is taken.
    type.NoConstructor()
        .StaticMethod("SetRectWidthAndHeight", &G::SetRectWidthAndHeight)
        .StaticMethod("ResetAnchors", &G::ResetAnchors)
        .StaticMethod("SetPosition", &G::SetPosition)
        .StaticMethod("SetLocalPosition", static_cast<void (*)(engine::RectTransform*, float, float, float)>(&G::SetLocalPosition))
        .StaticMethod("SetLocalPosition", static_cast<void (*)(Transform*, float, float, float)>(&G::SetLocalPosition))
        .StaticMethod("SetAnchoredPosition", &G::SetAnchoredPosition)
        .StaticMethod("SetLocalScale", &G::SetLocalScale)
        .StaticMethod("SetLocalScaleXYZ", &G::SetLocalScaleXYZ)
        .StaticMethod("SetLocalScaleToOne", &G::SetLocalScaleToOne)
        .StaticMethod("GetLookCameraRotation", &G::GetLookCameraRotation)
        .StaticMethod("SetRotationLookCamera", &G::SetRotationLookCamera)
        .StaticMethod("SetRotationToIdentity", &G::SetRotationToIdentity)
        .StaticMethod("SetRotation", &G::SetRotation)
        .StaticMethod("SetEulerAngles", &G::SetEulerAngles)
        .StaticMethod("SetLocalEulerAngles", &G::SetLocalEulerAngles)
        .StaticMethod("SetSizeWithCurrentAnchors", &G::SetSizeWithCurrentAnchors)
        .StaticMethod("SetSizeWihCurrentAnchorsHorizontal", &G::SetSizeWihCurrentAnchorsHorizontal)
        .StaticMethod("ResetPRS", &G::ResetPRS)
        .StaticMethod("SetActive", &G::SetActive)
        .StaticMethod("SetParent", static_cast<void (*)(Transform*, Transform*, bool)>(&G::SetParent))
        .StaticMethod("SetParent", static_cast<void (*)(GameObject*, Transform*, bool)>(&G::SetParent))
        .StaticMethod("CreateGo", &G::CreateGo)
        .StaticMethod("SetVector", &G::SetVector)
        .StaticMethod("MustGetComponent", &G::MustGetComponent)
        .StaticMethod("GetComponent", &G::GetComponent)
        .StaticMethod("FindComponent", &G::FindComponent)
        .StaticMethod("DestroyLuaComponent", &G::DestroyLuaComponent)
        .StaticMethod("DeepFind", &G::DeepFind)
        .StaticMethod("DeepFindType", &G::DeepFindType)
        .StaticMethod("DeepFindTypes", &G::DeepFindTypes)
        .StaticMethod("DestroyAllChild", &G::DestroyAllChild)
        .StaticMethod("SetLayer", &G::SetLayer)
        .StaticMethod("StaticCombine", &G::StaticCombine)
        .StaticMethod("CrossAnimator", &G::CrossAnimator)
        .StaticMethod("BeginSolo", &G::BeginSolo)
        .StaticMethod("StopSolo", &G::StopSolo)
        .StaticMethod("AddGuideHeightLightComponent", &G::AddGuideHeightLightComponent)
        .StaticMethod("DelGuideHeightLightComponent", &G::DelGuideHeightLightComponent)
        .StaticMethod("ShowDebugger", &G::ShowDebugger)
        .StaticMethod("AddScene", &G::AddScene)
        .StaticMethod("RemoveScene", &G::RemoveScene)
        .StaticMethod("PlayMusic", &G::PlayMusic)
        .StaticMethod("GetIp", &G::GetIp)
        .StaticMethod("DoMove", &G::DoMove)
        .StaticMethod("DoLocalMove", &G::DoLocalMove)
        .StaticMethod("DoScale", &G::DoScale)
        .StaticMethod("DoCombinesCardMove", &G::DoCombinesCardMove)
        .StaticMethod("TextDOValue", &G::TextDOValue)
        .StaticMethod("TextDOValueLong", &G::TextDOValueLong)
        .StaticMethod("MoveScrollViewToTarget", &G::MoveScrollViewToTarget)
        .StaticMethod("SliderDOValue", &G::SliderDOValue)
        .StaticMethod("CanvasAlphaDOValue", &G::CanvasAlphaDOValue)
        .StaticMethod("RotationDO", &G::RotationDO)
        .StaticMethod("UIFly", &G::UIFly)
        .StaticMethod("UIBoomFly", &G::UIBoomFly)
        .StaticMethod("UIBoomPosFly", &G::UIBoomPosFly);
}

// DeepFind as a member of transforms.
ENGINE_REGISTER_TYPE(engine::Transform, "Transform") {
    type.Method("DeepFind", +[](Transform* t, const std::string& name) { return GoHelp::DeepFind(t, name); });
}

// ---- transforms ----

void GoHelp::SetRectWidthAndHeight(Transform* t, float w, float h) { RectOf(t, "GoHelp.SetRectWidthAndHeight")->set_sizeDelta({w, h}); }

void GoHelp::ResetAnchors(Transform* t) {
    RT* rt = RectOf(t, "GoHelp.ResetAnchors");
    // Anchors are fractions of the parent's rectangle. With the minimum and maximum both at 0.5
    // they meet at its centre, so the item no longer stretches with the parent.
    rt->set_anchorMin({0.5f, 0.5f});
    rt->set_anchorMax({0.5f, 0.5f});
    rt->set_anchoredPosition({0.5f, 0.5f});
}

void GoHelp::SetPosition(Transform* t, float x, float y, float z) { Need(t, "GoHelp.SetPosition", "transform")->set_position({x, y, z}); }

void GoHelp::SetLocalPosition(Transform* t, float x, float y, float z) {
    Need(t, "GoHelp.SetLocalPosition", "transform")->set_localPosition({x, y, z});
}

void GoHelp::SetLocalPosition(engine::RectTransform* t, float x, float y, float z) { SetLocalPosition(static_cast<Transform*>(t), x, y, z); }

void GoHelp::SetAnchoredPosition(Transform* t, float x, float y, float) { RectOf(t, "GoHelp.SetAnchoredPosition")->set_anchoredPosition({x, y}); }

void GoHelp::SetLocalScale(Transform* t, float x, float y, float z) { Need(t, "GoHelp.SetLocalScale", "transform")->set_localScale({x, y, z}); }

void GoHelp::SetLocalScaleXYZ(Transform* t, float s) { Need(t, "GoHelp.SetLocalScaleXYZ", "transform")->set_localScale({s, s, s}); }

void GoHelp::SetLocalScaleToOne(Transform* t) { Need(t, "GoHelp.SetLocalScaleToOne", "transform")->set_localScale({1, 1, 1}); }

// Rebuilds the rotation from the transform's own forward and up axes. An object given the result
// faces the same way as the camera, parallel to its view, instead of turning towards the camera's
// position.
engine::Quaternion GoHelp::GetLookCameraRotation(Transform* t) {
    Need(t, "GoHelp.GetLookCameraRotation", "transform");
    return engine::Quaternion::LookRotation(t->forward(), t->up());
}

void GoHelp::SetRotationLookCamera(Transform* t, Transform* cameraTransform) {
    Need(t, "GoHelp.SetRotationLookCamera", "transform")->set_rotation(GetLookCameraRotation(cameraTransform));
}

void GoHelp::SetRotationToIdentity(Transform* t) { Need(t, "GoHelp.SetRotationToIdentity", "transform")->set_rotation({}); }

void GoHelp::SetRotation(Transform* t, float x, float y, float z, float w) {
    Need(t, "GoHelp.SetRotation", "transform");
    // Doubles keep the squares from overflowing: 1e20 squared is beyond a float but not a double.
    // A NaN or infinite part makes the length non-finite, and the lower bound refuses a quaternion
    // with no usable direction. The length need not be 1: (0, 0, 0, 2) passes and is handed on as
    // given.
    const double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
    if (!std::isfinite(len) || len < 1e-6)
        throw std::runtime_error("GoHelp.SetRotation: (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) +
                                 ", " + std::to_string(w) + ") is not a finite, non-zero quaternion");
    t->set_rotation({x, y, z, w});
}

void GoHelp::SetEulerAngles(Transform* t, float x, float y, float z) { Need(t, "GoHelp.SetEulerAngles", "transform")->set_eulerAngles({x, y, z}); }

void GoHelp::SetLocalEulerAngles(Transform* t, float x, float y, float z) {
    Need(t, "GoHelp.SetLocalEulerAngles", "transform")->set_localEulerAngles({x, y, z});
}

void GoHelp::SetSizeWithCurrentAnchors(engine::RectTransform* rt, float size) {
    Need(rt, "GoHelp.SetSizeWithCurrentAnchors", "UI rectangle")->SetSizeWithCurrentAnchors(RT::Axis::Vertical, size);
}

void GoHelp::SetSizeWihCurrentAnchorsHorizontal(engine::RectTransform* rt, float size) {
    Need(rt, "GoHelp.SetSizeWihCurrentAnchorsHorizontal", "UI rectangle")->SetSizeWithCurrentAnchors(RT::Axis::Horizontal, size);
}

// Position and scale are reset relative to the parent, but the rotation is reset in world space,
// so under a tilted parent the object stands straight in the world and not in line with its
// parent.
void GoHelp::ResetPRS(Transform* t) {
    Need(t, "GoHelp.ResetPRS", "transform")->set_localPosition({0, 0, 0});
    t->set_rotation({});
    t->set_localScale({1, 1, 1});
}

// ---- objects ----

void GoHelp::SetActive(GameObject* obj, bool active) { CombatHelp::SetActive(obj, active); }

void GoHelp::SetParent(Transform* t, Transform* parent, bool stays) {
    Need(t, "GoHelp.SetParent", "transform");
    // Refuses a move that would close a loop in the hierarchy; the tree walks below, such as
    // DeepSearch, would never finish on one. A null parent skips the test and is passed on.
    if (parent && (parent == t || parent->IsChildOf(t)))
        throw std::runtime_error("GoHelp.SetParent: '" + t->name() + "' cannot go under itself or its own child");
    t->SetParent(parent, stays);
}

void GoHelp::SetParent(GameObject* obj, Transform* parent, bool stays) {
    SetParent(Need(obj, "GoHelp.SetParent", "object")->transform(), parent, stays);
}

GameObject* GoHelp::CreateGo(const std::string& name, Transform* parent) {
    GameObject* g = GameObject::Create(name);
    if (parent) {
        // Under the parent keeping its world rotation; then placed at the parent's origin at unit scale.
        const engine::Quaternion world = g->transform()->rotation();
        g->transform()->SetParent(parent, true);
        g->transform()->set_rotation(world);
    }
    // These must follow the parenting: SetParent with true keeps the world placement by working
    // out new local values, which would overwrite a position or scale set earlier. Without a
    // parent the object ends at the world origin.
    g->transform()->set_localPosition({0, 0, 0});
    g->transform()->set_localScale({1, 1, 1});
    return g;
}

void GoHelp::SetVector(GameObject* obj, float x, float y) {
    Need(Need(obj, "GoHelp.SetVector", "object")->GetComponent<engine::Rigidbody2D>(), "GoHelp.SetVector", "2D rigid body")
        ->set_velocity({x, y});
}

// Returns the component already there, or adds one, so a second call with the same type does not
// stack another. Unlike GetComponent below, it never answers null: a missing type or a failed add
// throws.
engine::Component* GoHelp::MustGetComponent(GameObject* obj, const engine::TypeInfo* type) {
    Need(obj, "GoHelp.MustGetComponent", "object");
    if (!type) throw std::runtime_error("GoHelp.MustGetComponent: no component type");
    if (engine::Component* c = obj->GetComponent(*type)) return c;
    engine::Component* c = obj->AddComponent(*type);
    if (!c) throw std::runtime_error("GoHelp.MustGetComponent: '" + type->fullName + "' cannot be added");
    return c;
}

engine::Component* GoHelp::GetComponent(GameObject* obj, const engine::TypeInfo* type) {
    if (engine::IsNull(obj) || !type) return nullptr;
    return obj->GetComponent(*type);
}

// A null object, a null type, a path that leads nowhere and a child without the component all give
// null, so the caller cannot tell these cases apart.
engine::Component* GoHelp::FindComponent(GameObject* obj, const std::string& path, const engine::TypeInfo* type) {
    if (engine::IsNull(obj) || !type) return nullptr;
    Transform* t = obj->transform()->Find(path);
    return t ? t->gameObject()->GetComponent(*type) : nullptr;
}

void GoHelp::DestroyLuaComponent(GameObject* obj) {
    if (engine::IsNull(obj)) return;
    // Removed at once instead of by the deferred Destroy, so a lookup made right after this call
    // no longer meets this behaviour.
    if (auto* b = obj->GetComponent<LuaBehaviour>()) engine::Object::DestroyImmediate(b);
}

namespace {
// Depth first without recursion (trees may be deep): each child is tested, then searched, before the
// next child. The start itself is never tested.
template <class Match>
auto DeepSearch(Transform* parent, Match match) -> decltype(match(parent)) {
    struct Frame {
        Transform* t;
        int next;
    };
    // Each frame remembers which child comes next, so the walk can resume a parent after finishing
    // a subtree. With children A and B, and A1 under A, the order is A, A1, B.
    std::vector<Frame> stack{{parent, 0}};
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= f.t->childCount()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the push below. That push may reallocate the stack and leave f
        // dangling, so f must not be used after it.
        Transform* child = f.t->GetChild(f.next++);
        if (auto found = match(child)) return found;
        stack.push_back({child, 0});
    }
    return nullptr;
}
}  // namespace

Transform* GoHelp::DeepFind(Transform* parent, const std::string& name) {
    if (engine::IsNull(parent)) return nullptr;
    // The name must match exactly. Where several descendants share it, the first in depth-first
    // order wins, even if another lies nearer the top.
    return DeepSearch(parent, [&](Transform* c) -> Transform* { return c->gameObject()->name() == name ? c : nullptr; });
}

// Only descendants are tested: a component on the parent itself is not found, whereas
// DeepFindTypes does include the parent.
engine::Component* GoHelp::DeepFindType(Transform* parent, const engine::TypeInfo* type) {
    if (engine::IsNull(parent) || !type) return nullptr;
    return DeepSearch(parent, [&](Transform* c) -> engine::Component* { return c->gameObject()->GetComponent(*type); });
}

void GoHelp::DeepFindTypes(Transform* parent, const engine::TypeInfo* type, std::vector<Transform*>& list) {
    if (engine::IsNull(parent) || !type) return;
    // Pre-order, the parent itself included.
    std::vector<Transform*> stack{parent};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        // Matches are appended and the list is not cleared, so a caller that reuses a list keeps
        // its earlier entries.
        if (t->gameObject()->GetComponent(*type)) list.push_back(t);
        // Children are pushed last to first because the stack pops the newest first. For children
        // A, B, C the pushes are C, B, A, so A and its whole subtree come before B.
        for (int i = t->childCount(); i-- > 0;) stack.push_back(t->GetChild(i));
    }
}

void GoHelp::DestroyAllChild(Transform* t) {
    if (engine::IsNull(t)) return;
    TransformExtends::DisposeChildren(t);
}

void GoHelp::SetLayer(GameObject* obj, int layer) { Recursive(Need(obj, "GoHelp.SetLayer", "object"), layer); }

// Walks with its own stack in spite of its name, so a deep tree cannot exhaust the call stack. The
// object itself gets the layer too. It does not check for null; SetLayer does that before calling.
void GoHelp::Recursive(GameObject* obj, int layer) {
    std::vector<Transform*> stack{obj->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->set_layer(layer);
        for (int i = t->childCount(); i-- > 0;) stack.push_back(t->GetChild(i));
    }
}

void GoHelp::StaticCombine(GameObject* root) { engine::StaticBatchingUtility::Combine(Need(root, "GoHelp.StaticCombine", "root object")); }

// ---- animation, highlight, debugger, scenes, sound, network ----

void GoHelp::CrossAnimator(engine::Animator* animator, const std::string& stateName, float speed) {
    if (engine::IsNull(animator)) return;
    // The transition lasts 0.2 of the target state's length.
    float length = 0;
    // A missing controller, an unknown state or a state without a clip leaves the length at 0, and
    // CrossFade is still called, with a transition of 0. A clip of length 1.5 gives 0.3.
    if (auto* c = animator->runtimeAnimatorController.get())
        if (const auto* s = c->FindState(stateName); s && s->clip) length = s->clip->length;
    animator->CrossFade(stateName, 0.2f * length);
    // This is the speed of the animator, not of the one state, so it remains in force for later
    // states until something sets it again.
    animator->speed = speed;
}

void GoHelp::BeginSolo(engine::Animator* animator) {
    Need(AnimatorCtr::Instance().get(), "GoHelp.BeginSolo", "animation stepper")->BeginSolo(animator);
}

void GoHelp::StopSolo() { Need(AnimatorCtr::Instance().get(), "GoHelp.StopSolo", "animation stepper")->StopSolo(); }

GuideHeightLightComponent* GoHelp::AddGuideHeightLightComponent(GameObject* obj, int order) {
    auto* h = Need(obj, "GoHelp.AddGuideHeightLightComponent", "object")->AddComponent<GuideHeightLightComponent>();
    h->order = order;
    return h;
}

void GoHelp::DelGuideHeightLightComponent(GameObject* obj) {
    auto* h = Need(Need(obj, "GoHelp.DelGuideHeightLightComponent", "object")->GetComponent<GuideHeightLightComponent>(),
                   "GoHelp.DelGuideHeightLightComponent", "highlight");
    // The guide is cleared while the component is still valid; Destroy comes last because h must
    // not be relied on after it.
    h->ClearGuide();
    engine::Object::Destroy(h);
}

void GoHelp::ShowDebugger(bool show) {
    auto& window = Debugger();
    // The window is sought in three steps: the reference kept from an earlier call, an object
    // named debugger, then a new object. If the named object lacks the component, the reference
    // stays empty and the last step runs. Hiding a window that does not exist yet therefore
    // creates it first.
    if (!window)
        if (GameObject* g = GameObject::Find("debugger")) window = engine::Ref<engine::DebuggerWindow>(g->GetComponent<engine::DebuggerWindow>());
    if (!window) window = engine::Ref<engine::DebuggerWindow>(GameObject::Create("debugger")->AddComponent<engine::DebuggerWindow>());
    window->gameObject()->SetActive(show);
}

void GoHelp::AddScene(int buildIndex) {
    Need(engine::Player::Current(), "GoHelp.AddScene", "player")->LoadSceneAdditive(buildIndex);
}

void GoHelp::RemoveScene(int buildIndex) {
    Need(engine::Player::Current(), "GoHelp.RemoveScene", "player")->UnloadSceneAsync(buildIndex);
}

// The sound goes through the effects call PlaySFX2D with fixed settings; the integer argument is
// accepted but has no influence.
void GoHelp::PlayMusic(const std::string& name, int) { AudioPlayManager::PlaySFX2D(name, 1, 0, 1, ""); }

std::string GoHelp::GetIp() {
    std::string result;
    for (const auto& n : engine::NetworkInterfaces::GetAllNetworkInterfaces()) {
        if (n.operationalStatus != engine::OperationalStatus::Up) continue;
        if (n.type != engine::NetworkInterfaceType::Wireless80211 && n.type != engine::NetworkInterfaceType::Ethernet) continue;
        // Each address overwrites the one before, so the last address of the last matching
        // interface is returned. With two addresses on wireless and then one on Ethernet, the
        // Ethernet one wins. An interface without addresses leaves the result alone, and with no
        // match at all the text is empty.
        for (const auto& a : n.unicastAddresses) result = a.address;
    }
    return result;
}

// ---- tweens and flights ----

GoHelp::Tween GoHelp::DoMove(Transform* t, float x, float y, float z, float duration, services::CallBack<> callback, bool snapping, float ease) {
    // The target is a world position here, while DoLocalMove takes one relative to the parent. The
    // tween is returned so that the caller can adjust or stop it.
    auto tw = engine::TransformTweens::DOMove(Need(t, "GoHelp.DoMove", "transform"), {x, y, z}, duration, snapping);
    tw->SetEaseNumber(ease);
    OnDone(tw, callback);
    return tw;
}

GoHelp::Tween GoHelp::DoLocalMove(Transform* t, float x, float y, float z, float duration, services::CallBack<> callback, bool snapping,
                                  float ease) {
    auto tw = engine::TransformTweens::DOLocalMove(Need(t, "GoHelp.DoLocalMove", "transform"), {x, y, z}, duration, snapping);
    tw->SetEaseNumber(ease);
    OnDone(tw, callback);
    return tw;
}

GoHelp::Tween GoHelp::DoScale(Transform* t, float x, float y, float z, float duration, services::CallBack<> callback, bool, float ease) {
    auto tw = engine::TransformTweens::DOScale(Need(t, "GoHelp.DoScale", "transform"), Vector3{x, y, z}, duration);
    tw->SetEaseNumber(ease);
    OnDone(tw, callback);
    return tw;
}

GoHelp::Tween GoHelp::DoCombinesCardMove(Transform* t, int index, float x, float y, float z, services::CallBack<> callback, bool snapping) {
    Need(t, "GoHelp.DoCombinesCardMove", "transform");
    const Vector3 lp = t->localPosition();
    // Two tweens run side by side for 0.4, one per axis, so that each can have its own easing.
    // From local (100, 50), index 1 leads to (-200, 200); any other index goes right, to (400,
    // 200).
    auto side = engine::TransformTweens::DOLocalMoveX(t, lp.x + (index == 1 ? -300.0f : 300.0f), 0.4f, snapping);
    side->SetEase(engine::Ease::Linear);
    auto up = engine::TransformTweens::DOLocalMoveY(t, lp.y + 150, 0.4f, snapping);
    up->SetEase(engine::Ease::InCubic);
    engine::Ref<Transform> ref(t);
    const Vector3 end{x, y, z};
    // The last leg starts only when the rise completes, and it goes to a world position although
    // the first two legs were local. If the card has been destroyed by then, the chain stops and
    // the callback is not run.
    up->OnComplete([ref, end, callback] {
        Transform* live = ref.get();
        if (!live) return;
        auto last = engine::TransformTweens::DOMove(live, end, 0.2f, false);
        last->SetEase(engine::Ease::Linear);
        OnDone(last, callback);
    });
    // Only the sideways tween is returned; the rise and the last leg stay out of the caller's
    // reach.
    return side;
}

namespace {
void CountingLabel(GameObject* obj, const char* member, const std::string& prefix, int now, int end, float time,
                   const services::CallBack<>& callback, std::string (*format)(int)) {
    auto* label = Need(battle::detail::FirstIn<engine::TextMeshProUGUI>(Need(obj, member, "object")), member, "text-mesh label");
    engine::Ref<engine::TextMeshProUGUI> ref(label);
    // The closure owns copies of the prefix and the Ref, as it runs long after this function has
    // returned. Stepping over int means that only whole values reach the formatter.
    auto tw = ValueTween<int>(now, end, time, [ref, prefix, format](int v) {
        if (auto* live = ref.get()) live->set_text(prefix + format(v));
    });
    tw->SetTarget(label);
    OnDone(tw, callback);
}
}  // namespace

void GoHelp::TextDOValue(GameObject* obj, const std::string& prefix, int now, int end, float time, services::CallBack<> callback) {
    // The running number is shortened as it grows: 12345 shows as 12K here, but as 12,345 in
    // TextDOValueLong.
    CountingLabel(obj, "GoHelp.TextDOValue", prefix, now, end, time, callback, &GoHelp::NumberUnit);
}

void GoHelp::TextDOValueLong(GameObject* obj, const std::string& prefix, int now, int end, float time, services::CallBack<> callback) {
    CountingLabel(obj, "GoHelp.TextDOValueLong", prefix, now, end, time, callback,
                  [](int v) { return Permil2(v, std::nullopt); });
}

void GoHelp::MoveScrollViewToTarget(engine::RectTransform* item, float time) {
    Need(item, "GoHelp.MoveScrollViewToTarget", "item");
    Need(ScrollViewNevigation::instance.get(), "GoHelp.MoveScrollViewToTarget", "scroll-view navigator")->Nevigate(item, time);
}

void GoHelp::SliderDOValue(GameObject* obj, float start, float end, float time, services::CallBack<> callback) {
    auto* slider =
        Need(battle::detail::FirstIn<engine::Slider>(Need(obj, "GoHelp.SliderDOValue", "object")), "GoHelp.SliderDOValue", "slider");
    // The slider refuses NaN at every update; fail once, here.
    if (!std::isfinite(start) || !std::isfinite(end))
        throw std::runtime_error("GoHelp.SliderDOValue: the values run from " + std::to_string(start) + " to " +
                                 std::to_string(end) + "; both must be finite");
    engine::Ref<engine::Slider> ref(slider);
    auto tw = ValueTween<float>(start, end, time, [ref](float v) {
        if (auto* live = ref.get()) live->set_value(v);
    });
    tw->SetTarget(slider);
    OnDone(tw, callback);
}

void GoHelp::CanvasAlphaDOValue(GameObject* obj, float start, float end, float time, services::CallBack<> callback) {
    auto* group = Need(battle::detail::FirstIn<engine::CanvasGroup>(Need(obj, "GoHelp.CanvasAlphaDOValue", "object")),
                       "GoHelp.CanvasAlphaDOValue", "canvas group");
    engine::Ref<engine::CanvasGroup> ref(group);
    auto tw = ValueTween<float>(start, end, time, [ref](float v) {
        if (auto* live = ref.get()) live->set_alpha(v);
    });
    tw->SetTarget(group);
    OnDone(tw, callback);
}

void GoHelp::RotationDO(GameObject* obj, float targetAngle, float time, services::CallBack<> callback) {
    RT* rt = RectOf(Need(obj, "GoHelp.RotationDO", "object")->transform(), "GoHelp.RotationDO");
    // fmod keeps the sign of its input, so a negative angle is lifted by 360 below: -90 becomes
    // 270, and the start lies in 0 to 360.
    float start = std::fmod(rt->rotation().eulerAngles().z, 360.0f);
    if (start < 0) start += 360;
    engine::Ref<RT> ref(rt);
    // The angle runs as a plain number and does not look for the shorter way round. From 350 to 10
    // it turns back through 340 degrees; a target of 370 turns 20 degrees forward to the same
    // pose.
    auto tw = ValueTween<float>(start, targetAngle, time, [ref](float v) {
        // Each step replaces the whole world rotation with a turn about the forward axis, so a
        // tilt about x or y is lost at the first step.
        if (auto* live = ref.get()) live->set_rotation(engine::Quaternion::AngleAxis(v, Vector3::forward()));
    });
    tw->SetEase(engine::Ease::InOutQuart)->SetTarget(rt);
    OnDone(tw, callback);
}

void GoHelp::UIFly(Transform* start, Transform* end, float time, float offset, int segment, Vector3 direction, services::CallBack<> callback) {
    Need(start, "GoHelp.UIFly", "start transform");
    Need(end, "GoHelp.UIFly", "end transform");
    // Both positions are read once, here, so the path does not follow an end that moves later. The
    // start transform is itself the thing that flies.
    DrawRender curve(start->position(), end->position(), direction, offset, segment);
    auto tw = engine::TransformTweens::DOPath(start, curve.DrawWire(), time, engine::PathType::CatmullRom, 10);
    OnDone(tw, callback);
}

void GoHelp::UIBoomFly(Transform*, Transform* end, const std::vector<Transform*>& items, float, float, float,
                       services::CallBack<Transform*> onArrive, float scale) {
    // An empty list returns before the end transform is checked, so a null end is accepted when
    // there is nothing to fly. The start and the three unnamed numbers have no effect, as each
    // item bursts from where it stands.
    if (items.empty()) return;
    const Vector3 p = Need(end, "GoHelp.UIBoomFly", "end transform")->position();
    UIBoomPosFly({}, p, items, 0, 0, 0, std::move(onArrive), scale);
}

void GoHelp::UIBoomPosFly(Vector3, Vector3 end, const std::vector<Transform*>& items, float, float, float,
                          services::CallBack<Transform*> onArrive, float scale) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = Need(Need(*it, "GoHelp.UIBoomFly", "item")->gameObject()->GetComponent<FlyItem>(), "GoHelp.UIBoomFly",
                          "FlyItem component");
        // This sets the goal but does not start a flight: FlyItem does that when it is enabled,
        // and an item already flying turns to the new point. Every item receives the same report,
        // called with its own transform on arrival, so it must be passed on without being moved
        // from. The z of the end is dropped because the flight is two-dimensional.
        item->SetTarget({end.x, end.y}, onArrive, scale);
    }
}

// ---- number texts ----

std::string GoHelp::Permil(int num, const std::string& suffix) {
    std::string text;
    // Only the last three digits are split off, so there is at most one comma: 1234567 gives
    // 1234,567. That is enough for NumberUnit, which passes at most 9999. Negative numbers take
    // the other branch and get no comma.
    if (num >= 1000) {
        char group[8];
        std::snprintf(group, sizeof group, "%03d", num % 1000);
        text = std::to_string(num / 1000) + "," + group;
    } else {
        text = std::to_string(num);
    }
    return suffix.empty() ? text : text + suffix;
}

std::string GoHelp::NumberUnit(int num) {
    // Each limit leaves up to four digits before the unit changes: 9999 gives 9,999, then 10000
    // gives 10K; 9999999 gives 9,999K, then 10000000 gives 10M. Integer division cuts off the
    // rest, so 10999 is also 10K. Negative numbers stop here, without a unit.
    if (num <= 9999) return Permil(num, "");
    if (num <= 9999999) return Permil(num / 1000, "K");
    return Permil(num / 1000000, "M");
}

std::string GoHelp::Permil2(int num, const std::optional<std::string>& unit) {
    std::vector<int> groups;
    // Groups are split off from the right, then read back in reverse. 1234567 stores 567 and 234
    // and leaves 1, giving 1,234,567. A negative number fails the test at once and is written
    // without commas.
    while (num / 1000 > 0) {
        groups.push_back(num % 1000);
        num /= 1000;
    }
    std::string text = std::to_string(num);
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        char group[8];
        // Padding to three digits keeps inner zeros: 1005 becomes 1,005 and not 1,5.
        std::snprintf(group, sizeof group, "%03d", *it);
        text += std::string(",") + group;
    }
    if (unit) text += *unit;
    return text;
}
