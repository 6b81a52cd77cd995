// The static battle helpers the Lua battle scripts call by name: fighters and their positions,
// picking by touch, animator shortcuts, shortcut tweens, parabolic flights, coordinate conversions,
// dice physics, sprites and labels, and pooled effects. Checked cases fail with an error raised to
// the Lua caller; what a member did before the failing step stays done.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/tween/dotween.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "resources/resource_ref.h"
#include "services/callback.h"

class QuilImage;
class GridData;

namespace battle::detail {
// The ease of a name: the exact name of the list, or a decimal text of 0..35; none otherwise.
std::optional<engine::Ease> EaseOfName(const std::string& name);
// The first component of a kind in an object: its own, else the first among its active children.
template <class T>
T* FirstIn(engine::GameObject* g) {
    if (engine::IsNull(g)) return nullptr;
    if (T* own = g->GetComponent<T>()) return own;
    return g->GetComponentInChildren<T>();
}
// Throws the member's error for a missing target.
template <class T>
T* Need(T* p, const char* member, const char* what) {
    bool missing = false;
    if constexpr (std::is_base_of_v<engine::Object, T>) missing = engine::IsNull(p);
    else missing = p == nullptr;
    if (missing) throw std::runtime_error(std::string(member) + ": no " + what + " (none or destroyed)");
    return p;
}
// A completion callback that runs the Lua callback when one was given.
engine::TweenCallback Completion(const services::CallBack<>& callback);
// Runs `callback` when `t` completes; nothing without either.
inline void OnDone(const std::shared_ptr<engine::Tween>& t, const services::CallBack<>& callback) {
    if (t && callback) t->OnComplete(Completion(callback));
}
// A value tween whose running value lives in the closure the tween owns.
template <class V>
std::shared_ptr<engine::Tweener> ValueTween(V start, V end, float duration, std::function<void(V)> onValue) {
    auto current = std::make_shared<V>(start);
    return engine::DOTween::To(std::function<V()>([current] { return *current; }),
                               std::function<void(V)>([current, onValue](V v) {
                                   *current = v;
                                   if (onValue) onValue(v);
                               }),
                               end, duration);
}
}  // namespace battle::detail

class CombatHelp {
public:
    using Tween = std::shared_ptr<engine::Tween>;
    static inline std::shared_ptr<EngineBridge::Resource::ResourceRef> textureRef;

    // Targets, names and tags.
    static std::optional<std::vector<engine::GameObject*>> GetRolesWithTag(const std::string& tag);
    static std::vector<engine::Vector3> GetRolePoints(const std::string& roleName, int num);
    static std::optional<std::vector<engine::Vector3>> GetTeamPoints(int teamNum);
    static engine::Vector3 GetPositionByName(const std::string& name);
    static engine::GameObject* GetChildGo(engine::GameObject* obj, const std::string& childName);
    static bool IsHavTag(engine::GameObject* obj, const std::string& tag);
    static void SetTag(engine::GameObject* obj, const std::string& tag);

    // Touch picking: the first touch must exist.
    static engine::Vector3 ScreenToObject(engine::GameObject* cameraObject, const std::string& objectName);
    static std::vector<engine::GameObject*> GetTeamTargetsByMouse(engine::GameObject* cameraObject);

    // Animation.
    static void PlayAnim(engine::GameObject* obj, const std::string& animName);
    static void PlayAnimByBool(engine::GameObject* obj, const std::string& animName, bool state);
    static void PlayAnimNumber(engine::GameObject* obj, const std::string& animName, int num);
    static bool IsAnimEnd(engine::Animator* animator, const std::string& animName);
    static float GetAnimLength(engine::GameObject* obj, const std::string& animName);
    static float GetAnimLengthByName(engine::Animator* animator, const std::string& name);

    // Geometry.
    static float GetOffset(engine::GameObject* obj);
    static engine::Vector3 GetOffsetX(engine::GameObject* obj);
    static engine::Vector3 GetRotate(engine::GameObject* obj);
    static void LookAtTarget(engine::GameObject* obj, engine::Vector3 point);

    // Setters.
    static void SetRotation(engine::Transform* t, engine::Quaternion rotation);
    static void SetLocalRotation(engine::Transform* t, engine::Vector3 euler);
    static void SetRotateY(engine::Transform* t, float angle);
    static void SetPosition(engine::Transform* t, engine::Vector3 p);
    static void SetLocalPosition(engine::Transform* t, engine::Vector3 p);
    static void SetAnchoredPosition(engine::GameObject* obj, engine::Vector2 p);
    static engine::Vector2 GetAnchoredPosition(engine::GameObject* obj);
    static void SetActive(engine::GameObject* obj, bool active);
    static void Destroy(engine::GameObject* obj);

    // Tweens.
    static Tween Tween_To(int current, int target, float duration, services::CallBack<int> onValue, const std::string& easeName);
    static Tween Tween_ToFloat(float current, float target, float duration, services::CallBack<float> onValue,
                               const std::string& easeName);
    static Tween DoMove(engine::Transform* t, engine::Vector3 end, float duration, services::CallBack<> callback, bool snapping, float ease);
    static Tween DoMoveX(engine::Transform* t, float end, float duration, float ease, bool snapping);
    static Tween DoMoveY(engine::Transform* t, float end, float duration, float ease, bool snapping);
    static Tween DoMoveYLoop(engine::Transform* t, float endY, float duration, bool snapping);
    static Tween DoLocalRotateLoop(engine::Transform* t, engine::Vector3 endEuler, float duration);
    static Tween DoLocalMoveX(engine::Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping);
    static Tween DoLocalMoveY(engine::Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping);
    static Tween DoLocalMoveZ(engine::Transform* t, float end, float duration, float ease, services::CallBack<> callback, bool snapping);
    static Tween DoLocalMove(engine::Transform* t, engine::Vector3 end, float duration, services::CallBack<> callback, bool snapping,
                             float ease);
    static Tween Delay(float duration, services::CallBack<> callback);
    static Tween DoCameraSize(engine::Camera* camera, float endSize, float duration);
    static Tween DoAnchorPosX(engine::RectTransform* rt, float end, float duration, float ease);
    static Tween DoAnchorPosY(engine::RectTransform* rt, float end, float duration, float ease);
    static Tween DoAnchorPos(engine::RectTransform* rt, engine::Vector2 end, float duration);
    static Tween DoScale(engine::Transform* t, engine::Vector3 end, float duration, float ease, services::CallBack<> callback);
    static Tween DoScale(engine::RectTransform* rt, engine::Vector3 end, float duration, float ease, services::CallBack<> callback);
    static Tween DoScaleLoop(engine::Transform* t, float endScale, float duration);

    // Parabolic flights.
    static engine::Vector3 Parabola(engine::Vector3 start, engine::Vector3 end, float height, float t);
    static void ParabolaMove(engine::GameObject* obj, float minTime, float maxTime, float height, engine::Vector3 offset,
                             services::CallBack<> callback);
    static Tween DoParabolaUI(engine::GameObject* obj, engine::Vector2 offset, float height, float duration);
    static void DoDropLine(engine::GameObject* obj, float distance, float height);

    // Coordinates.
    static engine::Vector2 WorldToUIPos(engine::Vector3 world, engine::Camera* camera, engine::Camera* uiCamera,
                                        engine::RectTransform* parent);
    static engine::Vector3 WorldToScreenAndToUIWorld(engine::Vector3 world, engine::GameObject* cameraObject,
                                                     engine::Camera* uiCamera);

    // Physics.
    static void AddCapsuleCollider(engine::GameObject* obj);
    static void ThrowDice(engine::GameObject* obj, float explosionForce, float torque);

    // Sprites and labels.
    static void LoadImage(engine::GameObject* holder, engine::GameObject* obj, const std::string& spriteName);
    static void SetSpriteColor(engine::GameObject* obj, engine::Color color);
    static void LoadImageBySprite(engine::GameObject* obj, const std::string& spritePath, const std::string& spriteName);
    static void LoadIconAndColor(QuilImage* image, const std::string& iconName, engine::Color color);
    static void SetMeshText(engine::GameObject* obj, const std::string& text);

    // Recorded map data: the recorder's own lists, shared with the caller.
    static std::shared_ptr<std::vector<engine::Vector3>> GetMapDots(engine::GameObject* obj);
    static std::shared_ptr<std::vector<std::shared_ptr<GridData>>> GetPlanetsMapData(engine::GameObject* obj);

    // Effects, pool, light and time.
    static void PoolToLoadEffect(const std::string& templatePath, engine::Transform* parent);
    static void PutInPool(engine::GameObject* effect);
    static void LinkEffect(engine::GameObject* effect, engine::Vector3 point1, engine::Vector3 point2);
    static void SetLightShadow(engine::GameObject* obj, int shadowType);
    static void FixedTime(float scale);
};
