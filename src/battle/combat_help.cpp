/*
 * Binds a set of stateless static calls into the engine's type registry and carries them out on
 * scene objects. A call typically resolves its target with Need, which throws, or with FirstIn,
 * which returns null, and then reads or changes one component. Tween calls build an engine tween,
 * set its ease, attach the callback through OnDone and hand the tween back so that the script can
 * stop it. Sprite loads finish in a callback, where Hold keeps the sprite alive and the shared
 * textureRef keeps the latest resource handle. That handle is the one piece of state the calls
 * share, so a new load from either asynchronous loader replaces the previous one.
 */
#include "battle/combat_help.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "battle/drop_line_animation.h"
#include "boot/lua_load_manager.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/player.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/transform.h"
#include "engine/tween/dotween.h"
#include "engine/type_registry.h"
#include "engine/ui/rect_transform_utility.h"
#include "engine/ui/sprite_renderer.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "engine/ui/ui_tweens.h"
#include "lists/save_level_dot.h"
#include "resources/pool_manager.h"
#include "resources/resources_manager.h"
#include "services/ref_storage.h"
#include "widgets/quil_image.h"

using EngineBridge::Resource::PoolManager;
using EngineBridge::Resource::ResourceRef;
using EngineBridge::Resource::ResourceRefKeeper;
using EngineBridge::Resource::ResourcesManager;
using battle::detail::FirstIn;
using battle::detail::Need;
using battle::detail::OnDone;
using battle::detail::ValueTween;
using engine::GameObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

namespace {

// Keeps a delivered sprite alive for the renderer or image that shows it (they hold sprites weakly).
class SpriteHold : public engine::Component {
public:
    // The owning reference. An object carries one such component through Hold, so this field
    // follows the sprite currently shown and lets go of the one before it.
    std::shared_ptr<engine::Sprite> sprite;
};

// Reuses the object's SpriteHold or adds one on first use. Callers give the renderer its new
// sprite before calling this, because the assignment here may drop the last reference to the old
// sprite while the renderer would still point at it. A null sprite simply empties the hold.
void Hold(GameObject* g, std::shared_ptr<engine::Sprite> sprite) {
    auto* hold = g->GetComponent<SpriteHold>();
    if (!hold) hold = g->AddComponent<SpriteHold>();
    hold->sprite = std::move(sprite);
}

// The ease number of a float parameter, truncated toward zero.
std::shared_ptr<engine::Tween> Eased(std::shared_ptr<engine::Tweener> t, double ease) {
    // A null tweener is passed through as null, and OnDone ignores null too, so the tween
    // shortcuts need no test between the two calls.
    if (t) t->SetEaseNumber(ease);
    return t;
}

}  // namespace

namespace battle::detail {

// Names are tried first, then the whole text as a number. "12" gives ease 12, while "12x" is
// refused because parsing stops before the end of the text. "-1" parses but fails the range test,
// and a leading space or plus sign is refused because from_chars does not skip them.
std::optional<engine::Ease> EaseOfName(const std::string& name) {
    if (auto e = engine::EaseFromName(name)) return e;
    int n = -1;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (ec != std::errc() || end != name.data() + name.size() || name.empty() || n < 0 || n >= engine::kEaseCount)
        return std::nullopt;
    // The cast checks nothing itself; the range test above is what guarantees that the number
    // names an existing ease.
    return static_cast<engine::Ease>(n);
}

// The closure owns a copy of the callback, so it stays valid after the call that created the tween
// has returned. An empty callback gives a completion that does nothing.
engine::TweenCallback Completion(const services::CallBack<>& callback) {
    return [callback] {
        if (callback) callback();
    };
}

}  // namespace battle::detail

// Scripts find members by the strings given here, so renaming a C++ method must leave its string
// alone, and a new method cannot be called until it is listed. DoScale appears twice under one
// name; the casts are needed because the address of an overloaded function is ambiguous without a
// target type.
ENGINE_REGISTER_TYPE(CombatHelp, "CombatHelp") {
    using C = CombatHelp;
    type.NoConstructor()
        .StaticField("textureRef", &C::textureRef)
        .StaticMethod("GetRolesWithTag", &C::GetRolesWithTag)
        .StaticMethod("GetRolePoints", &C::GetRolePoints)
        .StaticMethod("GetTeamPoints", &C::GetTeamPoints)
        .StaticMethod("GetPositionByName", &C::GetPositionByName)
        .StaticMethod("GetChildGo", &C::GetChildGo)
        .StaticMethod("IsHavTag", &C::IsHavTag)
        .StaticMethod("SetTag", &C::SetTag)
        .StaticMethod("ScreenToObject", &C::ScreenToObject)
        .StaticMethod("GetTeamTargetsByMouse", &C::GetTeamTargetsByMouse)
        .StaticMethod("PlayAnim", &C::PlayAnim)
        .StaticMethod("PlayAnimByBool", &C::PlayAnimByBool)
        .StaticMethod("PlayAnimNumber", &C::PlayAnimNumber)
        .StaticMethod("IsAnimEnd", &C::IsAnimEnd)
        .StaticMethod("GetAnimLength", &C::GetAnimLength)
        .StaticMethod("GetAnimLengthByName", &C::GetAnimLengthByName)
        .StaticMethod("GetOffset", &C::GetOffset)
        .StaticMethod("GetOffsetX", &C::GetOffsetX)
        .StaticMethod("GetRotate", &C::GetRotate)
        .StaticMethod("LookAtTarget", &C::LookAtTarget)
        .StaticMethod("SetRotation", &C::SetRotation)
        .StaticMethod("SetLocalRotation", &C::SetLocalRotation)
        .StaticMethod("SetRotateY", &C::SetRotateY)
        .StaticMethod("SetPosition", &C::SetPosition)
        .StaticMethod("SetLocalPosition", &C::SetLocalPosition)
        .StaticMethod("SetAnchoredPosition", &C::SetAnchoredPosition)
        .StaticMethod("GetAnchoredPosition", &C::GetAnchoredPosition)
        .StaticMethod("SetActive", &C::SetActive)
        .StaticMethod("Destroy", &C::Destroy)
        .StaticMethod("Tween_To", &C::Tween_To)
        .StaticMethod("Tween_ToFloat", &C::Tween_ToFloat)
        .StaticMethod("DoMove", &C::DoMove)
        .StaticMethod("DoMoveX", &C::DoMoveX)
        .StaticMethod("DoMoveY", &C::DoMoveY)
        .StaticMethod("DoMoveYLoop", &C::DoMoveYLoop)
        .StaticMethod("DoLocalRotateLoop", &C::DoLocalRotateLoop)
        .StaticMethod("DoLocalMoveX", &C::DoLocalMoveX)
        .StaticMethod("DoLocalMoveY", &C::DoLocalMoveY)
        .StaticMethod("DoLocalMoveZ", &C::DoLocalMoveZ)
        .StaticMethod("DoLocalMove", &C::DoLocalMove)
        .StaticMethod("Delay", &C::Delay)
        .StaticMethod("DoCameraSize", &C::DoCameraSize)
        .StaticMethod("DoAnchorPosX", &C::DoAnchorPosX)
        .StaticMethod("DoAnchorPosY", &C::DoAnchorPosY)
        .StaticMethod("DoAnchorPos", &C::DoAnchorPos)
        .StaticMethod("DoScale", static_cast<C::Tween (*)(engine::RectTransform*, Vector3, float, float, services::CallBack<>)>(&C::DoScale))
        .StaticMethod("DoScale", static_cast<C::Tween (*)(Transform*, Vector3, float, float, services::CallBack<>)>(&C::DoScale))
        .StaticMethod("DoScaleLoop", &C::DoScaleLoop)
        .StaticMethod("Parabola", &C::Parabola)
        .StaticMethod("ParabolaMove", &C::ParabolaMove)
        .StaticMethod("DoParabolaUI", &C::DoParabolaUI)
        .StaticMethod("DoDropLine", &C::DoDropLine)
        .StaticMethod("WorldToUIPos", &C::WorldToUIPos)
        .StaticMethod("WorldToScreenAndToUIWorld", &C::WorldToScreenAndToUIWorld)
        .StaticMethod("AddCapsuleCollider", &C::AddCapsuleCollider)
        .StaticMethod("ThrowDice", &C::ThrowDice)
        .StaticMethod("LoadImage", &C::LoadImage)
        .StaticMethod("SetSpriteColor", &C::SetSpriteColor)
        .StaticMethod("LoadImageBySprite", &C::LoadImageBySprite)
        .StaticMethod("LoadIconAndColor", &C::LoadIconAndColor)
        .StaticMethod("SetMeshText", &C::SetMeshText)
        .StaticMethod("GetMapDots", &C::GetMapDots)
        .StaticMethod("GetPlanetsMapData", &C::GetPlanetsMapData)
        .StaticMethod("PoolToLoadEffect", &C::PoolToLoadEffect)
        .StaticMethod("PutInPool", &C::PutInPool)
        .StaticMethod("LinkEffect", &C::LinkEffect)
        .StaticMethod("SetLightShadow", &C::SetLightShadow)
        .StaticMethod("FixedTime", &C::FixedTime);
}

// ---- targets ----

std::optional<std::vector<GameObject*>> CombatHelp::GetRolesWithTag(const std::string& tag) {
    auto found = GameObject::FindGameObjectsWithTag(tag);
    // No match gives an empty optional, not an empty list, so callers test for a missing value
    // before they look at the size.
    if (found.empty()) return std::nullopt;
    return found;
}

// Looks up objects by name with a counter that starts at 1: "Enemy" with num 3 reads Enemy1,
// Enemy2 and Enemy3, so entry 0 of the result belongs to Enemy1. One missing object fails the
// whole call and no partial list comes back. A num of zero or less gives an empty list.
std::vector<Vector3> CombatHelp::GetRolePoints(const std::string& roleName, int num) {
    std::vector<Vector3> out;
    for (int i = 1; i <= num; ++i) {
        GameObject* g = GameObject::Find(roleName + std::to_string(i));
        out.push_back(Need(g, "CombatHelp.GetRolePoints", ("object " + roleName + std::to_string(i)).c_str())->transform()->position());
    }
    return out;
}

// Works like GetRolePoints, but the object names are the bare numbers "1", "2" and so on. A
// teamNum below 1 gives no value at all, where GetRolePoints would give an empty list.
std::optional<std::vector<Vector3>> CombatHelp::GetTeamPoints(int teamNum) {
    if (teamNum < 1) return std::nullopt;
    std::vector<Vector3> out;
    for (int i = 1; i <= teamNum; ++i) {
        GameObject* g = GameObject::Find(std::to_string(i));
        out.push_back(Need(g, "CombatHelp.GetTeamPoints", ("object " + std::to_string(i)).c_str())->transform()->position());
    }
    return out;
}

// An unknown name gives the zero vector, which a caller cannot tell apart from an object standing
// at the origin.
Vector3 CombatHelp::GetPositionByName(const std::string& name) {
    GameObject* g = GameObject::Find(name);
    return g ? g->transform()->position() : Vector3{};
}

// A missing parent raises an error, while a missing child is an ordinary result and comes back as
// null.
GameObject* CombatHelp::GetChildGo(GameObject* obj, const std::string& childName) {
    Transform* t = Need(obj, "CombatHelp.GetChildGo", "object")->transform()->Find(childName);
    return t ? t->gameObject() : nullptr;
}

bool CombatHelp::IsHavTag(GameObject* obj, const std::string& tag) { return Need(obj, "CombatHelp.IsHavTag", "object")->tag() == tag; }

void CombatHelp::SetTag(GameObject* obj, const std::string& tag) { Need(obj, "CombatHelp.SetTag", "object")->set_tag(tag); }

// ---- touch picking ----

namespace {
// Shared first step of both picking calls; member is the caller's name and appears in the error
// text. The camera is checked before the touch. Reading touch 0 needs at least one touch, so a
// call made with no finger down raises an error instead of returning no hits.
std::vector<engine::RaycastHit> TouchHits(GameObject* cameraObject, const char* member) {
    auto* camera = Need(Need(cameraObject, member, "camera object")->GetComponent<engine::Camera>(), member, "camera");
    if (engine::Input::touchCount() < 1) throw std::runtime_error(std::string(member) + ": there is no touch on the screen");
    Vector2 p = engine::Input::GetTouch(0).position;
    // Every hit at any distance on all layers, in the order the query reports them.
    return engine::Physics::RaycastAll(camera->ScreenPointToRay({p.x, p.y, 0}), engine::Physics::kInfinity,
                                       engine::Physics::AllLayers);
}
}  // namespace

// Returns the point where the ray meets the collider, not the object's position. With several
// objects of the same name, the first one the query reports wins, which need not be the nearest.
// No match gives the zero vector.
Vector3 CombatHelp::ScreenToObject(GameObject* cameraObject, const std::string& objectName) {
    for (const auto& hit : TouchHits(cameraObject, "CombatHelp.ScreenToObject"))
        if (auto* c = hit.collider(); c && c->gameObject()->name() == objectName) return hit.point;
    return {};
}

// Collects one entry per matching hit, so an object with two colliders under the finger is listed
// twice. With a touch but no matching hit the list is empty.
std::vector<GameObject*> CombatHelp::GetTeamTargetsByMouse(GameObject* cameraObject) {
    std::vector<GameObject*> out;
    for (const auto& hit : TouchHits(cameraObject, "CombatHelp.GetTeamTargetsByMouse"))
        if (auto* c = hit.collider(); c && (c->gameObject()->CompareTag("PlayerUnit") || c->gameObject()->CompareTag("Player")))
            out.push_back(c->gameObject());
    return out;
}

// ---- animation ----

void CombatHelp::PlayAnim(GameObject* obj, const std::string& animName) {
    // Without an object or an animator nothing happens, whereas PlayAnimByBool raises an error in
    // the same situation. A script that must know whether the animator exists cannot learn it from
    // this call.
    if (auto* a = FirstIn<engine::Animator>(obj)) a->SetTrigger(animName);
}

// The inner Need reports a missing object and the outer one a missing animator, so the error text
// tells the two cases apart.
void CombatHelp::PlayAnimByBool(GameObject* obj, const std::string& animName, bool state) {
    Need(FirstIn<engine::Animator>(Need(obj, "CombatHelp.PlayAnimByBool", "object")), "CombatHelp.PlayAnimByBool", "animator")
        ->SetBool(animName, state);
}

// Returns quietly when no animator is found, and does so before the log line, which reads the name
// of the object that owns the animator.
void CombatHelp::PlayAnimNumber(GameObject* obj, const std::string& animName, int num) {
    auto* a = FirstIn<engine::Animator>(obj);
    if (!a) return;
    engine::Debug::Log(a->gameObject()->name() + "  " + animName + " " + std::to_string(num));
    a->SetInteger(animName, num);
}

// Looks at layer 0 only. Normalized time counts passes through the state, so 0.5 is halfway and
// 1.02 is just past the first full pass. The test is strict, so exactly 1 still counts as playing.
// False also means that another state is current, so a script that polls too late, after the
// animator has moved on, does not see the end.
bool CombatHelp::IsAnimEnd(engine::Animator* animator, const std::string& animName) {
    auto info = Need(animator, "CombatHelp.IsAnimEnd", "animator")->GetCurrentAnimatorStateInfo(0);
    if (!info.IsName(animName) || !(info.normalizedTime > 1)) return false;
    engine::Debug::Log("hit播完----------------------" + std::to_string(info.normalizedTime));
    return true;
}

// An object without an animator gets past the check here and fails inside GetAnimLengthByName, so
// the error carries that method's name.
float CombatHelp::GetAnimLength(GameObject* obj, const std::string& animName) {
    return GetAnimLengthByName(FirstIn<engine::Animator>(Need(obj, "CombatHelp.GetAnimLength", "object")), animName);
}

// Matches the names of the controller's clips, not of its states, and returns the clip's own
// length without applying any playback speed. Zero means no controller or no clip of that name, so
// a wait based on the result ends at once in those cases.
float CombatHelp::GetAnimLengthByName(engine::Animator* animator, const std::string& name) {
    auto* controller = Need(animator, "CombatHelp.GetAnimLengthByName", "animator")->runtimeAnimatorController.get();
    if (!controller) return 0;
    for (const auto& clip : controller->animationClips())
        if (clip && clip->name() == name) return clip->length;
    return 0;
}

// ---- geometry ----

float CombatHelp::GetOffset(GameObject* obj) {
    auto* r = Need(FirstIn<engine::SkinnedMeshRenderer>(Need(obj, "CombatHelp.GetOffset", "object")), "CombatHelp.GetOffset",
                   "skinned-mesh renderer");
    // Half the height of the mesh bounds: a size of 1.8 along y gives 0.9.
    return r->bounds().size().y / 2;
}

// Despite its name, the offset lies along y and is the full height, twice what GetOffset returns:
// a bounds height of 1.8 gives (0, 1.8, 0).
Vector3 CombatHelp::GetOffsetX(GameObject* obj) {
    auto* r = Need(FirstIn<engine::SkinnedMeshRenderer>(Need(obj, "CombatHelp.GetOffsetX", "object")), "CombatHelp.GetOffsetX",
                   "skinned-mesh renderer");
    return {0, r->bounds().size().y, 0};
}

Vector3 CombatHelp::GetRotate(GameObject* obj) { return Need(obj, "CombatHelp.GetRotate", "object")->transform()->eulerAngles(); }

void CombatHelp::LookAtTarget(GameObject* obj, Vector3 point) { Need(obj, "CombatHelp.LookAtTarget", "object")->transform()->LookAt(point); }

// ---- setters ----

namespace {
bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// Passes the vector through so that the check can sit inside a setter's argument. The member name
// goes into the error raised for NaN or infinity.
Vector3 CheckedVector(Vector3 v, const char* member) {
    if (!Finite(v)) throw std::runtime_error(std::string(member) + ": the vector is not finite");
    return v;
}
}  // namespace

void CombatHelp::SetRotation(Transform* t, engine::Quaternion q) {
    // The length serves both as check and as divisor. A NaN or infinite component makes it
    // non-finite, and a near-zero one would blow up the division below. Any other input is scaled
    // to unit length, so (0, 0, 0, 2) is stored as (0, 0, 0, 1).
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!std::isfinite(len) || len < 1e-6f)
        throw std::runtime_error("CombatHelp.SetRotation: the rotation is not a finite, non-zero quaternion");
    Need(t, "CombatHelp.SetRotation", "transform")->set_rotation({q.x / len, q.y / len, q.z / len, q.w / len});
}

void CombatHelp::SetLocalRotation(Transform* t, Vector3 euler) {
    Need(t, "CombatHelp.SetLocalRotation", "transform")->set_localEulerAngles(CheckedVector(euler, "CombatHelp.SetLocalRotation"));
}

// Replaces the whole rotation with a turn about the up axis, so any tilt the transform had about x
// or z is lost.
void CombatHelp::SetRotateY(Transform* t, float angle) {
    if (!std::isfinite(angle)) throw std::runtime_error("CombatHelp.SetRotateY: the angle is not finite");
    Need(t, "CombatHelp.SetRotateY", "transform")->set_rotation(engine::Quaternion::AngleAxis(angle, Vector3::up()));
}

void CombatHelp::SetPosition(Transform* t, Vector3 p) { Need(t, "CombatHelp.SetPosition", "transform")->set_position(p); }

void CombatHelp::SetLocalPosition(Transform* t, Vector3 p) {
    Need(t, "CombatHelp.SetLocalPosition", "transform")->set_localPosition(p);
}

namespace {
// The cast tells UI objects from plain ones: an object whose transform is not a RectTransform
// raises an error, because it has no anchored position to work with.
engine::RectTransform* RectOf(GameObject* obj, const char* member) {
    return Need(dynamic_cast<engine::RectTransform*>(Need(obj, member, "object")->transform()), member, "UI rectangle");
}
}  // namespace

void CombatHelp::SetAnchoredPosition(GameObject* obj, Vector2 p) { RectOf(obj, "CombatHelp.SetAnchoredPosition")->set_anchoredPosition(p); }

Vector2 CombatHelp::GetAnchoredPosition(GameObject* obj) { return RectOf(obj, "CombatHelp.GetAnchoredPosition")->anchoredPosition(); }

// A missing or destroyed object only logs a warning here, unlike in the neighbouring setters, so
// scripts can switch off something that may already be gone.
void CombatHelp::SetActive(GameObject* obj, bool active) {
    if (engine::IsNull(obj)) {
        engine::Debug::LogWarning("GameObject 为空");
        return;
    }
    obj->SetActive(active);
}

void CombatHelp::Destroy(GameObject* obj) { engine::Object::Destroy(Need(obj, "CombatHelp.Destroy", "object")); }

// ---- tweens ----

CombatHelp::Tween CombatHelp::Tween_To(int current, int target, float duration, services::CallBack<int> onValue, const std::string& easeName) {
    // The ease is resolved before the tween is created, so an unknown name raises the error
    // without leaving a tween running.
    auto ease = battle::detail::EaseOfName(easeName);
    if (!ease) throw std::runtime_error("CombatHelp.Tween_To: \"" + easeName + "\" is not an ease");
    // The lambda is never empty even when the script gave no callback, so the null test inside
    // ValueTween does not cover that case and the test in here is needed.
    auto t = ValueTween<int>(current, target, duration, [onValue](int v) {
        if (onValue) onValue(v);
    });
    t->SetEase(*ease);
    return t;
}

// The float counterpart of Tween_To, with the same early ease check and the same tolerance of an
// absent callback.
CombatHelp::Tween CombatHelp::Tween_ToFloat(float current, float target, float duration, services::CallBack<float> onValue,
                                            const std::string& easeName) {
    auto ease = battle::detail::EaseOfName(easeName);
    if (!ease) throw std::runtime_error("CombatHelp.Tween_ToFloat: \"" + easeName + "\" is not an ease");
    auto t = ValueTween<float>(current, target, duration, [onValue](float v) {
        if (onValue) onValue(v);
    });
    t->SetEase(*ease);
    return t;
}

// Argument order differs within this family: here and in DoLocalMove the callback comes before
// snapping and ease, while the single-axis local moves take ease, callback, snapping. Scripts pass
// arguments by position, so reordering a signature breaks its callers.
CombatHelp::Tween CombatHelp::DoMove(Transform* t, Vector3 end, float duration, services::CallBack<> callback, bool snapping, float ease) {
    auto tw = Eased(engine::TransformTweens::DOMove(Need(t, "CombatHelp.DoMove", "transform"), end, duration, snapping), ease);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::DoMoveX(Transform* t, float end, float duration, float ease, bool snapping) {
    return Eased(engine::TransformTweens::DOMoveX(Need(t, "CombatHelp.DoMoveX", "transform"), end, duration, snapping), ease);
}

CombatHelp::Tween CombatHelp::DoMoveY(Transform* t, float end, float duration, float ease, bool snapping) {
    return Eased(engine::TransformTweens::DOMoveY(Need(t, "CombatHelp.DoMoveY", "transform"), end, duration, snapping), ease);
}

// A loop count of -1 repeats without end, and Yoyo plays every second pass backwards, so the
// object swings between its starting height and endY. The tween never completes by itself; the
// returned handle is the caller's way to stop it.
CombatHelp::Tween CombatHelp::DoMoveYLoop(Transform* t, float endY, float duration, bool snapping) {
    auto tw = engine::TransformTweens::DOMoveY(Need(t, "CombatHelp.DoMoveYLoop", "transform"), endY, duration, snapping);
    tw->SetEase(engine::Ease::Linear)->SetLoops(-1, engine::LoopType::Yoyo);
    return tw;
}

// Swings between the current local rotation and endEuler without end, so it too has to be stopped
// by the caller.
CombatHelp::Tween CombatHelp::DoLocalRotateLoop(Transform* t, Vector3 endEuler, float duration) {
    auto tw = engine::TransformTweens::DOLocalRotate(Need(t, "CombatHelp.DoLocalRotateLoop", "transform"), endEuler, duration);
    tw->SetEase(engine::Ease::Linear)->SetLoops(-1, engine::LoopType::Yoyo);
    return tw;
}

CombatHelp::Tween CombatHelp::DoLocalMoveX(Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping) {
    auto tw = Eased(engine::TransformTweens::DOLocalMoveX(Need(t, "CombatHelp.DoLocalMoveX", "transform"), end, duration, snapping), ease);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::DoLocalMoveY(Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping) {
    auto tw = Eased(engine::TransformTweens::DOLocalMoveY(Need(t, "CombatHelp.DoLocalMoveY", "transform"), end, duration, snapping), ease);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::DoLocalMoveZ(Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping) {
    auto tw = Eased(engine::TransformTweens::DOLocalMoveZ(Need(t, "CombatHelp.DoLocalMoveZ", "transform"), end, duration, snapping), ease);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::DoLocalMove(Transform* t, Vector3 end, float duration, services::CallBack<> callback, bool snapping, float ease) {
    auto tw = Eased(engine::TransformTweens::DOLocalMove(Need(t, "CombatHelp.DoLocalMove", "transform"), end, duration, snapping), ease);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::Delay(float duration, services::CallBack<> callback) {
    static const std::function<void(float)> nothing = [](float) {};
    // Runs a tween whose getter stays at 0 and whose setter discards the value; its duration alone
    // matters. Since the delay is a normal tween, a script can kill the returned handle to cancel
    // the callback.
    auto tw = engine::DOTween::To([] { return 0.0f; }, nothing, 1.0f, duration);
    tw->SetEase(engine::Ease::Linear);
    OnDone(tw, callback);
    return tw;
}

CombatHelp::Tween CombatHelp::DoCameraSize(engine::Camera* camera, float endSize, float duration) {
    auto tw = engine::DOOrthoSize(Need(camera, "CombatHelp.DoCameraSize", "camera"), endSize, duration);
    tw->SetEase(engine::Ease::Linear);
    return tw;
}

CombatHelp::Tween CombatHelp::DoAnchorPosX(engine::RectTransform* rt, float end, float duration, float ease) {
    return Eased(engine::UITweens::DOAnchorPosX(Need(rt, "CombatHelp.DoAnchorPosX", "UI rectangle"), end, duration, false), ease);
}

CombatHelp::Tween CombatHelp::DoAnchorPosY(engine::RectTransform* rt, float end, float duration, float ease) {
    return Eased(engine::UITweens::DOAnchorPosY(Need(rt, "CombatHelp.DoAnchorPosY", "UI rectangle"), end, duration, false), ease);
}

// Takes no ease and runs linearly, unlike the single-axis versions, which take an ease number.
CombatHelp::Tween CombatHelp::DoAnchorPos(engine::RectTransform* rt, Vector2 end, float duration) {
    auto tw = engine::UITweens::DOAnchorPos(Need(rt, "CombatHelp.DoAnchorPos", "UI rectangle"), end, duration, false);
    tw->SetEase(engine::Ease::Linear);
    return tw;
}

CombatHelp::Tween CombatHelp::DoScale(Transform* t, Vector3 end, float duration, float ease, services::CallBack<> callback) {
    auto tw = Eased(engine::TransformTweens::DOScale(Need(t, "CombatHelp.DoScale", "transform"), end, duration), ease);
    OnDone(tw, callback);
    return tw;
}

// The cast selects the Transform overload. Without it the call would resolve to this same overload
// and recurse without end.
CombatHelp::Tween CombatHelp::DoScale(engine::RectTransform* rt, Vector3 end, float duration, float ease, services::CallBack<> callback) {
    return DoScale(static_cast<Transform*>(rt), end, duration, ease, std::move(callback));
}

CombatHelp::Tween CombatHelp::DoScaleLoop(Transform* t, float endScale, float duration) {
    auto tw = engine::TransformTweens::DOScale(Need(t, "CombatHelp.DoScaleLoop", "transform"), Vector3{endScale, endScale, endScale},
                                               duration);
    // Four Yoyo passes go out, back, out and back, so the object finishes at its original scale.
    // From 1 to an endScale of 1.2 it runs 1, 1.2, 1, 1.2, 1, and a duration of 0.5 takes 2
    // seconds in total, since the duration counts per pass.
    tw->SetEase(engine::Ease::Linear)->SetLoops(4, engine::LoopType::Yoyo);
    return tw;
}

// ---- parabolic flights ----

Vector3 CombatHelp::Parabola(Vector3 start, Vector3 end, float height, float t) {
    // An arch that is 0 at x = 0 and x = 1 and reaches height at x = 0.5. With height 2 the
    // midpoint gives -2 + 4 = 2, and x = 0.25 gives -0.5 + 2 = 1.5.
    auto f = [height](float x) { return -4 * height * x * x + 4 * height * x; };
    const float c = std::clamp(t, 0.0f, 1.0f);
    Vector3 mid = start + (end - start) * c;
    // The arch is added to the straight line between the two heights, so start and end may differ:
    // from y 0 to y 4 with height 2, the midpoint lies at 2 + 0 + 2 = 4. The arch takes t
    // unclamped while the line uses the clamped value, so past 1 the x and z stay at the end and y
    // keeps falling; t = 1.5 with height 2 adds -6.
    return {mid.x, f(t) + start.y + (end.y - start.y) * c, mid.z};
}

// Flies the object to its current position plus offset, in a random time between minTime and
// maxTime. Both end points are fixed at the call, so each step overwrites whatever else moves the
// object meanwhile. No tween is returned, which leaves the callback as the caller's one sign that
// the flight is over.
void CombatHelp::ParabolaMove(GameObject* obj, float minTime, float maxTime, float height, Vector3 offset, services::CallBack<> callback) {
    Transform* t = Need(obj, "CombatHelp.ParabolaMove", "object")->transform();
    const Vector3 start = t->position();
    const Vector3 target = start + offset;
    // The closure holds this checked reference instead of the raw pointer because the object may
    // be destroyed in mid-flight; the step is then skipped.
    engine::Ref<Transform> ref(t);
    auto tw = ValueTween<float>(0, 1, engine::Random::Range(minTime, maxTime), [ref, start, target, height](float v) {
        if (Transform* live = ref.get()) live->set_position(Parabola(start, target, height, v));
    });
    // Linear ease keeps the horizontal speed even, leaving the curve to Parabola. Setting the
    // target ties the tween to the transform, so operations that select tweens by target can find
    // it.
    tw->SetEase(engine::Ease::Linear)->SetTarget(t);
    OnDone(tw, callback);
}

// The same flight in anchored UI coordinates, with a fixed duration and a returned tween. Starting
// at (0, 0) with offset (100, 0) and height 50, the halfway position is (50, 50).
CombatHelp::Tween CombatHelp::DoParabolaUI(GameObject* obj, Vector2 offset, float height, float duration) {
    engine::RectTransform* rt = RectOf(obj, "CombatHelp.DoParabolaUI");
    const Vector2 start = rt->anchoredPosition();
    const Vector2 target = start + offset;
    engine::Ref<engine::RectTransform> ref(rt);
    auto tw = ValueTween<float>(0, 1, duration, [ref, start, target, height](float v) {
        if (auto* live = ref.get()) {
            Vector3 p = Parabola({start.x, start.y, 0}, {target.x, target.y, 0}, height, v);
            live->set_anchoredPosition({p.x, p.y});
        }
    });
    tw->SetEase(engine::Ease::Linear)->SetTarget(rt);
    return tw;
}

void CombatHelp::DoDropLine(GameObject* obj, float distance, float height) {
    auto* d = Need(Need(obj, "CombatHelp.DoDropLine", "object")->GetComponent<DropLineAnimation>(), "CombatHelp.DoDropLine",
                   "DropLineAnimation");
    // The values are stored before PlayAnim so that the animation starts with those of this call.
    // The origin is wherever the object stands at this moment. The component must already be on
    // the object, as none is added here.
    d->Distance = distance;
    d->Height = height;
    d->orgLocalPosition = obj->transform()->localPosition();
    d->PlayAnim();
}

// ---- coordinates ----

Vector2 CombatHelp::WorldToUIPos(Vector3 world, engine::Camera* camera, engine::Camera* uiCamera, engine::RectTransform* parent) {
    // Goes from world to screen with the scene camera, then from screen to the parent's local
    // space with the UI camera. The result of the second conversion is not tested, and local
    // starts as zero in case nothing is written to it.
    Vector3 screen = Need(camera, "CombatHelp.WorldToUIPos", "camera")->WorldToScreenPoint(world);
    Vector2 local{};
    engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(Need(parent, "CombatHelp.WorldToUIPos", "UI parent"),
                                                                    {screen.x, screen.y}, uiCamera, local);
    return local;
}

// A missing camera object or UI camera gives the zero vector, but an existing camera object
// without a Camera component raises an error.
Vector3 CombatHelp::WorldToScreenAndToUIWorld(Vector3 world, GameObject* cameraObject, engine::Camera* uiCamera) {
    if (engine::IsNull(cameraObject) || engine::IsNull(uiCamera)) return {};
    auto* camera = Need(cameraObject->GetComponent<engine::Camera>(), "CombatHelp.WorldToScreenAndToUIWorld", "camera");
    Vector3 screen = camera->WorldToScreenPoint(world);
    // The screen depth is replaced by 0, so the result keeps the on-screen place of the point but
    // not its distance from the scene camera.
    return uiCamera->ScreenToWorldPoint({screen.x, screen.y, 0});
}

// ---- physics ----

void CombatHelp::AddCapsuleCollider(GameObject* obj) {
    // A new collider is added on every call, with no look for an existing one, so call it once per
    // object. The sizes are fixed and take no account of the model.
    auto* c = Need(obj, "CombatHelp.AddCapsuleCollider", "object")->AddComponent<engine::CapsuleCollider>();
    c->height = 2;
    c->radius = 0.4f;
    c->center = {0, 1, 0};
    c->direction = 1;
}

void CombatHelp::ThrowDice(GameObject* obj, float explosionForce, float torque) {
    auto* body = Need(Need(obj, "CombatHelp.ThrowDice", "object")->GetComponent<engine::Rigidbody>(), "CombatHelp.ThrowDice",
                      "rigid body");
    Vector3 p = obj->transform()->position();
    // The blast centre sits 0.5 below the object's position, within the radius of 1, so the push
    // is mainly upward. The height comes from that placement, as the upward modifier is 0.
    body->AddExplosionForce(explosionForce, {p.x, p.y - 0.5f, p.z}, 1, 0, engine::ForceMode::Impulse);
    // A random unit direction times torque gives a spin about a different axis on each throw,
    // while its strength stays the same.
    body->AddTorque(engine::Random::onUnitSphere() * torque, engine::ForceMode::Impulse);
}

// ---- sprites and labels ----

void CombatHelp::LoadImage(GameObject* holder, GameObject* obj, const std::string& spriteName) {
    auto* storage = Need(Need(holder, "CombatHelp.LoadImage", "holder")->GetComponent<RefStorage>(), "CombatHelp.LoadImage",
                         "RefStorage");
    auto sprite = storage->GetSprite(spriteName);
    // An unknown sprite name leaves the current picture in place. This return comes before obj is
    // checked, so a missing obj goes unreported in that case.
    if (!sprite) return;
    auto* r = Need(FirstIn<engine::SpriteRenderer>(Need(obj, "CombatHelp.LoadImage", "object")), "CombatHelp.LoadImage",
                   "sprite renderer");
    r->set_sprite(sprite.get());
    Hold(r->gameObject(), sprite);
}

void CombatHelp::SetSpriteColor(GameObject* obj, engine::Color color) {
    Need(FirstIn<engine::SpriteRenderer>(Need(obj, "CombatHelp.SetSpriteColor", "object")), "CombatHelp.SetSpriteColor",
         "sprite renderer")
        ->color = color;
}

// The object is checked now, so that a bad argument fails in the calling script, and looked up
// again through the reference on delivery, when it may have been destroyed.
void CombatHelp::LoadImageBySprite(GameObject* obj, const std::string& spritePath, const std::string& spriteName) {
    Need(obj, "CombatHelp.LoadImageBySprite", "object");
    auto* manager = Need(ResourcesManager::Instance().get(), "CombatHelp.LoadImageBySprite", "resource manager");
    engine::Ref<GameObject> target(obj);
    manager->LoadSprite(spritePath, spriteName, [target](std::shared_ptr<ResourceRef> ref, std::shared_ptr<engine::Sprite> sprite) {
        // Overwriting the handle gives the earlier one's count back.
        if (textureRef && textureRef != ref) textureRef->release();
        // The handle is stored before the target is looked up, so textureRef changes even when the
        // object is gone and nothing is drawn.
        textureRef = std::move(ref);
        auto* r = FirstIn<engine::SpriteRenderer>(target.get());
        if (!r) return;
        // The raw pointer has to be taken before the next line moves the sprite into the hold,
        // since moving leaves the local pointer empty.
        r->set_sprite(sprite.get());
        Hold(r->gameObject(), std::move(sprite));
    });
}

// Follows the same steps as LoadImageBySprite and writes the same textureRef, so an icon load also
// replaces the handle kept by a sprite load. The colour is applied on delivery together with the
// sprite; until then the image keeps its old look.
void CombatHelp::LoadIconAndColor(QuilImage* image, const std::string& iconName, engine::Color color) {
    Need(image, "CombatHelp.LoadIconAndColor", "image");
    auto* manager = Need(ResourcesManager::Instance().get(), "CombatHelp.LoadIconAndColor", "resource manager");
    engine::Ref<QuilImage> target(image);
    manager->GetSpritePath(iconName, [target, color](std::shared_ptr<ResourceRef> ref, std::shared_ptr<engine::Sprite> sprite) {
        if (textureRef && textureRef != ref) textureRef->release();
        textureRef = std::move(ref);
        QuilImage* live = target.get();
        if (!live) return;
        live->set_sprite(sprite.get());
        Hold(live->gameObject(), std::move(sprite));
        live->set_color(color);
    });
}

void CombatHelp::SetMeshText(GameObject* obj, const std::string& text) {
    Need(FirstIn<engine::TextMeshProUGUI>(Need(obj, "CombatHelp.SetMeshText", "object")), "CombatHelp.SetMeshText",
         "text-mesh label")
        ->set_text(text);
}

// ---- recorded maps ----

std::shared_ptr<std::vector<engine::Vector3>> CombatHelp::GetMapDots(GameObject* obj) {
    SaveLevelDot* dots = FirstIn<SaveLevelDot>(obj);
    if (!dots) return nullptr;
    // The returned pointer addresses the list but shares ownership of the whole recorder, so the
    // list stays valid for as long as the caller holds it. Nothing is copied, so changes made
    // through it reach the recorder.
    return {dots->shared_from_this(), &dots->dotsPos};
}

// Stricter than GetMapDots: the recorder must be on the object itself, children are not searched,
// and its absence raises an error instead of giving null.
std::shared_ptr<std::vector<std::shared_ptr<GridData>>> CombatHelp::GetPlanetsMapData(GameObject* obj) {
    auto* dots = Need(Need(obj, "CombatHelp.GetPlanetsMapData", "object")->GetComponent<SaveLevelDot>(),
                      "CombatHelp.GetPlanetsMapData", "map-dot recorder");
    return {dots->shared_from_this(), &dots->grids};
}

// ---- effects, pool, light, time ----

void CombatHelp::PoolToLoadEffect(const std::string& templatePath, Transform* parent) {
    auto* pool = Need(PoolManager::Instance().get(), "CombatHelp.PoolToLoadEffect", "pool manager");
    // Nothing is returned here; the loaded object goes to the Lua load handler passed along. The
    // pool name matches the one in PutInPool, so effects go back to the pool they came from.
    pool->LoadObjectFromPool(templatePath, LuaLoadManager::HostCallLuaLoad, parent, PoolManager::DEFAULTPOOL);
}

// The pool receives the effect's ResourceRefKeeper component, not the object itself.
void CombatHelp::PutInPool(GameObject* effect) {
    auto* pool = Need(PoolManager::Instance().get(), "CombatHelp.PutInPool", "pool manager");
    pool->PutInPool(Need(effect, "CombatHelp.PutInPool", "effect")->GetComponent<ResourceRefKeeper>(), PoolManager::DEFAULTPOOL);
}

void CombatHelp::LinkEffect(GameObject* effect, Vector3 point1, Vector3 point2) {
    auto* line = Need(Need(effect, "CombatHelp.LinkEffect", "effect")->GetComponent<engine::LineRenderer>(), "CombatHelp.LinkEffect",
                      "line renderer");
    // Points 0 and 1 must exist before they are set. A line that already has more points keeps its
    // count, and those after the second stay where they were.
    if (line->positionCount() < 2) line->set_positionCount(2);
    line->SetPosition(0, point1);
    line->SetPosition(1, point2);
}

void CombatHelp::SetLightShadow(GameObject* obj, int shadowType) {
    auto* light = Need(Need(obj, "CombatHelp.SetLightShadow", "object")->GetComponent<engine::Light>(), "CombatHelp.SetLightShadow",
                       "light");
    // An int cast to the enum would accept any number, so the range is tested first and a bad
    // value leaves the light unchanged.
    if (shadowType < 0 || shadowType > 2)
        throw std::runtime_error("CombatHelp.SetLightShadow: " + std::to_string(shadowType) + " is not a shadow type (0, 1, 2)");
    light->set_shadows(static_cast<engine::LightShadows>(shadowType));
}

// Sets the global time scale, so it affects everything that runs on scaled time, not one object.
// NaN and infinity are refused before they reach the clock.
void CombatHelp::FixedTime(float scale) {
    if (!std::isfinite(scale)) throw std::runtime_error("CombatHelp.FixedTime: the time scale is not finite");
    engine::Time::set_timeScale(scale);
}
