// The tween service's entry points: value tweens over a getter and a setter, sequences, kills and the
// default ease; and the transform shortcuts (moves, scales, rotations, paths) bound to their transform.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/tween.h"

namespace engine {

class Camera;
class Transform;

class DOTween {
public:
    // The ease of tweens that state none; OutQuad unless set.
    static Ease defaultEaseType();
    // Unset and numbers outside the list are refused with a warning.
    static void set_defaultEaseType(Ease ease);

    static std::shared_ptr<Tweener> To(std::function<float()> getter, std::function<void(float)> setter, float end,
                                       float duration);
    static std::shared_ptr<Tweener> To(std::function<int()> getter, std::function<void(int)> setter, int end,
                                       float duration);
    static std::shared_ptr<Tweener> To(std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                                       Vector2 end, float duration);
    static std::shared_ptr<Tweener> To(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                                       Vector3 end, float duration);
    static std::shared_ptr<Tweener> To(std::function<Vector4()> getter, std::function<void(Vector4)> setter,
                                       Vector4 end, float duration);
    static std::shared_ptr<Tweener> To(std::function<Color()> getter, std::function<void(Color)> setter, Color end,
                                       float duration);
    // Along the shortest arc.
    static std::shared_ptr<Tweener> To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                                       Quaternion end, float duration);
    // Towards Euler angles in degrees.
    static std::shared_ptr<Tweener> To(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                                       Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<engine::Sequence> Sequence();

    // Kill by target object or by id; the number of tweens killed.
    static int Kill(const Variant& targetOrId, bool complete = false);
    static int KillAll(bool complete = false);
    static int TotalPlayingTweens();
    // Drops every tween at once, without callbacks.
    static void Clear();

    // Starts a tween: the manager steps it from the next Tweens phase.
    template <class T>
    static std::shared_ptr<T> Start(std::shared_ptr<T> t) {
        TweenManager::Get().Add(t);
        return t;
    }
};

// The transform shortcuts; each tween targets its transform.
struct TransformTweens {
    static std::shared_ptr<Tweener> DOMove(Transform* t, Vector3 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOMoveX(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOMoveY(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOMoveZ(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMove(Transform* t, Vector3 end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMoveX(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMoveY(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOLocalMoveZ(Transform* t, float end, float duration, bool snapping = false);
    static std::shared_ptr<Tweener> DOScale(Transform* t, Vector3 end, float duration);
    static std::shared_ptr<Tweener> DOScale(Transform* t, float end, float duration);
    static std::shared_ptr<Tweener> DORotate(Transform* t, Vector3 endEuler, float duration,
                                             RotateMode mode = RotateMode::Fast);
    static std::shared_ptr<Tweener> DOLocalRotate(Transform* t, Vector3 endEuler, float duration,
                                                  RotateMode mode = RotateMode::Fast);
    // Through `path` from the position at the first update; `resolution` samples per segment.
    static std::shared_ptr<Tweener> DOPath(Transform* t, std::vector<Vector3> path, float duration,
                                           PathType type = PathType::Linear, int resolution = 10, bool closed = false);
    static std::shared_ptr<Tweener> DOLocalPath(Transform* t, std::vector<Vector3> path, float duration,
                                                PathType type = PathType::Linear, int resolution = 10,
                                                bool closed = false);
};

// The camera's orthographic size, targeting the camera.
std::shared_ptr<Tweener> DOOrthoSize(Camera* camera, float end, float duration);

}  // namespace engine
