// The static scene helpers the Lua scripts call: transform and UI-rectangle setters, parenting and
// creation, component lookups and deep searches, shortcut tweens, counting labels, the curved UI
// flight and the burst flight of reward items, layers and static batching, the tutorial highlight,
// the debugger window, solo animation, additive scenes, a sound shortcut and the device's address.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "services/callback.h"

// Only pointers to it appear in this header, so the incomplete type is enough here; code that uses
// the component's members needs its full definition.
class GuideHeightLightComponent;

// Every function is static and the class declares no data members, so nothing has to be created
// before a call.
class GoHelp {
public:
    using Tween = std::shared_ptr<engine::Tween>;

    // Transforms and UI rectangles.
    static void SetRectWidthAndHeight(engine::Transform* t, float w, float h);
    static void ResetAnchors(engine::Transform* t);
    static void SetPosition(engine::Transform* t, float x, float y, float z);
    static void SetLocalPosition(engine::Transform* t, float x, float y, float z);
    // The compiler picks between the two overloads by the declared pointer type: a UI object held
    // as a Transform* goes to the one above, and only a RectTransform* reaches this one.
    static void SetLocalPosition(engine::RectTransform* t, float x, float y, float z);
    // The parameter is a plain Transform, so the compiler does not check that the object has a UI
    // rectangle; the two size setters further down do ask for a RectTransform.
    static void SetAnchoredPosition(engine::Transform* t, float x, float y, float z);
    static void SetLocalScale(engine::Transform* t, float x, float y, float z);
    static void SetLocalScaleXYZ(engine::Transform* t, float s);
    static void SetLocalScaleToOne(engine::Transform* t);
    static engine::Quaternion GetLookCameraRotation(engine::Transform* t);
    static void SetRotationLookCamera(engine::Transform* t, engine::Transform* cameraTransform);
    static void SetRotationToIdentity(engine::Transform* t);
    // A zero-length or non-finite quaternion fails and changes nothing.
    static void SetRotation(engine::Transform* t, float x, float y, float z, float w);
    static void SetEulerAngles(engine::Transform* t, float x, float y, float z);
    static void SetLocalEulerAngles(engine::Transform* t, float x, float y, float z);
    static void SetSizeWithCurrentAnchors(engine::RectTransform* rt, float size);
    static void SetSizeWihCurrentAnchorsHorizontal(engine::RectTransform* rt, float size);
    static void ResetPRS(engine::Transform* t);

    // Objects, parents and components.
    static void SetActive(engine::GameObject* obj, bool active);
    // worldPositionStays has no default in either overload, so each caller has to decide whether
    // the object keeps its place in the world or its local values under the new parent.
    static void SetParent(engine::Transform* t, engine::Transform* parent, bool worldPositionStays);
    static void SetParent(engine::GameObject* obj, engine::Transform* parent, bool worldPositionStays);
    static engine::GameObject* CreateGo(const std::string& name, engine::Transform* parent);
    static void SetVector(engine::GameObject* obj, float x, float y);
    // The wanted type is a run-time TypeInfo instead of a template argument, so this lookup and
    // the ones below return the base Component pointer, and C++ callers have to cast it.
    static engine::Component* MustGetComponent(engine::GameObject* obj, const engine::TypeInfo* type);
    static engine::Component* GetComponent(engine::GameObject* obj, const engine::TypeInfo* type);
    static engine::Component* FindComponent(engine::GameObject* obj, const std::string& path, const engine::TypeInfo* type);
    static void DestroyLuaComponent(engine::GameObject* obj);
    static engine::Transform* DeepFind(engine::Transform* parent, const std::string& name);
    static engine::Component* DeepFindType(engine::Transform* parent, const engine::TypeInfo* type);
    // The result comes out through list, and it holds transforms, whereas DeepFindType returns the
    // component itself.
    static void DeepFindTypes(engine::Transform* parent, const engine::TypeInfo* type, std::vector<engine::Transform*>& list);
    static void DestroyAllChild(engine::Transform* t);
    static void SetLayer(engine::GameObject* obj, int layer);
    static void StaticCombine(engine::GameObject* root);

    // Animation, highlight, debugger, scenes, sound, network.
    static void CrossAnimator(engine::Animator* animator, const std::string& stateName, float speed);
    static void BeginSolo(engine::Animator* animator);
    // No animator is passed here, so a caller cannot say which solo it means to stop.
    static void StopSolo();
    static GuideHeightLightComponent* AddGuideHeightLightComponent(engine::GameObject* obj, int order);
    // Removal goes by the object, so the pointer returned by AddGuideHeightLightComponent need not
    // be kept for it.
    static void DelGuideHeightLightComponent(engine::GameObject* obj);
    static void ShowDebugger(bool show);
    // Nothing is returned, so the build index is what a caller keeps to name the scene again in
    // RemoveScene.
    static void AddScene(int buildIndex);
    static void RemoveScene(int buildIndex);
    static void PlayMusic(const std::string& name, int channel);
    static std::string GetIp();

    // Tweens and flights.
    static Tween DoMove(engine::Transform* t, float x, float y, float z, float duration, services::CallBack<> callback, bool snapping,
                        float ease);
    // The ease arrives as a float, not as an engine::Ease value. The returned tween is shared, so
    // a caller can hold on to it after the call.
    static Tween DoLocalMove(engine::Transform* t, float x, float y, float z, float duration, services::CallBack<> callback,
                             bool snapping, float ease);
    static Tween DoScale(engine::Transform* t, float x, float y, float z, float duration, services::CallBack<> callback, bool snapping,
                         float ease);
    // Unlike the three tweens above, it has no duration or ease parameter, so the caller cannot
    // set the timing.
    static Tween DoCombinesCardMove(engine::Transform* t, int index, float x, float y, float z, services::CallBack<> callback,
                                    bool snapping);
    static void TextDOValue(engine::GameObject* obj, const std::string& prefix, int now, int end, float time,
                            services::CallBack<> callback);
    // Both counting helpers take int values, so with a 32-bit int the numbers passed here also end
    // at 2,147,483,647.
    static void TextDOValueLong(engine::GameObject* obj, const std::string& prefix, int now, int end, float time,
                                services::CallBack<> callback);
    // Brings the item into view through the navigator that woke last.
    static void MoveScrollViewToTarget(engine::RectTransform* item, float time);
    // A non-finite start or end fails before any tween exists.
    static void SliderDOValue(engine::GameObject* obj, float start, float end, float time, services::CallBack<> callback);
    static void CanvasAlphaDOValue(engine::GameObject* obj, float start, float end, float time, services::CallBack<> callback);
    static void RotationDO(engine::GameObject* obj, float targetAngle, float time, services::CallBack<> callback);
    static void UIFly(engine::Transform* start, engine::Transform* end, float time, float offset, int segment,
                      engine::Vector3 direction, services::CallBack<> callback);
    // onArrive receives a Transform, unlike the argument-free callbacks of the other helpers, so a
    // handler written for those does not fit here.
    static void UIBoomFly(engine::Transform* start, engine::Transform* end, const std::vector<engine::Transform*>& items,
                          float r, float boomTime, float flySpeed, services::CallBack<engine::Transform*> onArrive, float scale);
    // Differs from UIBoomFly only in taking its two ends as points, which lets a caller use places
    // that have no object of their own.
    static void UIBoomPosFly(engine::Vector3 start, engine::Vector3 end, const std::vector<engine::Transform*>& items,
                             float r, float boomTime, float flySpeed, services::CallBack<engine::Transform*> onArrive, float scale);

private:
    static std::string NumberUnit(int num);
    static std::string Permil(int num, const std::string& suffix);
    // The optional tells a missing unit from an empty one, a difference the plain suffix of Permil
    // cannot express.
    static std::string Permil2(int num, const std::optional<std::string>& unit);
    static void Recursive(engine::GameObject* obj, int layer);
};
