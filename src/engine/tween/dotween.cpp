/*
 * Builds tweens and offers them to C++ and to scripts. A transform shortcut checks its object,
 * wraps a getter and a setter around a weak reference, and passes them to a DOTween::To overload,
 * or straight to StartTweener for paths. That makes the tweener and hands it to DOTween::Start,
 * after which the object is set as the tween's target so that Kill can find it. Killing and
 * counting are passed on to the one TweenManager; the state kept here is the default ease. The
 * registrations at the end expose the same functions to scripts, with one entry for each argument
 * count a script may use.
 */
#include "engine/tween/dotween.h"

#include <string>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

namespace engine {

namespace {
// The storage behind defaultEaseType. As a function-local static it is set up on first use, so
// code running during static initialization can already read or change it. It is returned by
// reference because set_defaultEaseType assigns through it.
Ease& DefaultEase() {
    static Ease e = Ease::OutQuad;
    return e;
}

// Makes a tweener of type T and starts it at once, so whatever a caller sets on the result, such
// as target or snapping, is applied to a tween that has already been started. T is given
// explicitly and the remaining arguments go to its constructor unchanged.
template <class T, class... A>
std::shared_ptr<Tweener> StartTweener(A&&... args) {
    // The cast comes before Start so that each kind of tweener leaves here as the same
    // shared_ptr<Tweener>, which lets the To overloads and the shortcuts share one return type.
    return DOTween::Start(std::static_pointer_cast<Tweener>(std::make_shared<T>(std::forward<A>(args)...)));
}

// Accessors of a transform that do nothing once it is gone (the tween dies before it writes).
template <class Get>
auto Reader(Transform* t, Get get) {
    // Captures a Ref and not the pointer, because the tween can outlive the transform; the Ref is
    // asked again on each call. The return type is spelled out since the empty braces of the
    // fallback give the compiler nothing to deduce from. For a position getter that fallback is a
    // default Vector3.
    return [ref = Ref<Transform>(t), get]() -> decltype(get(*t)) {
        if (Transform* p = ref.get()) return get(*p);
        return {};
    };
}
// V has to be named by the caller, as in Writer<Vector3>, since it can't be deduced from the
// setter. It fixes the parameter type of the returned lambda, which must fit the setter type of
// the To overload being called.
template <class V, class Set>
auto Writer(Transform* t, Set set) {
    return [ref = Ref<Transform>(t), set](V v) {
        if (Transform* p = ref.get()) set(*p, v);
    };
}

// Last step of the transform shortcuts. The target set here is what DOTween::Kill(transform)
// matches on, so a shortcut that skipped it could not be stopped through its transform. Snapping
// is touched only when asked for, otherwise the tweener's own setting stands.
std::shared_ptr<Tweener> Targeted(std::shared_ptr<Tweener> tw, Transform* t, bool snapping) {
    tw->SetTarget(t);
    if (snapping) tw->SetSnapping(true);
    return tw;
}

// Shared refusal of the shortcuts: logs the shortcut's name and returns null. Callers of a
// shortcut therefore have to expect a null tween before they chain settings onto it.
std::shared_ptr<Tweener> MissingTransform(const char* what) {
    Debug::LogWarning(std::string(what) + ": no transform (none or destroyed); no tween started");
    return nullptr;
}

// Tweens one coordinate as a float: axis 0 is x, 1 is y and any other value z. With local set,
// both reading and writing use the parent's space, otherwise world space.
std::shared_ptr<Tweener> MoveAxis(Transform* t, int axis, bool local, float end, float duration, bool snapping) {
    auto get = [axis, local](Transform& tr) {
        Vector3 p = local ? tr.localPosition() : tr.position();
        return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    };
    // Reads the whole position anew on each write and replaces one coordinate, so tweens on
    // different axes of the same transform can run together. With axis 1, a position of (3, 4, 5)
    // and v = 10, it writes (3, 10, 5). Capturing the position once would undo what other tweens
    // or scripts did to the other two axes. The read and the write must use the same space, or the
    // untouched coordinates would shift under a moved parent.
    auto set = [axis, local](Transform& tr, float v) {
        Vector3 p = local ? tr.localPosition() : tr.position();
        (axis == 0 ? p.x : axis == 1 ? p.y : p.z) = v;
        local ? tr.set_localPosition(p) : tr.set_position(p);
    };
    // The accessors would convert to the int overload of To as well, as float and int convert to
    // each other; it is the float type of end that selects the float one.
    return Targeted(DOTween::To(Reader(t, get), Writer<float>(t, set), end, duration), t, snapping);
}
}  // namespace

Ease DOTween::defaultEaseType() { return DefaultEase(); }

// Accepts only values from 0 up to but not including kEaseCount, and never Unset. Anything else
// leaves the current default in place and logs a warning. A number can reach this through a cast
// or a script, so the range is checked even though the parameter is an enum.
void DOTween::set_defaultEaseType(Ease ease) {
    int n = static_cast<int>(ease);
    if (ease == Ease::Unset || n < 0 || n >= kEaseCount) {
        // The refused value is printed as a number because one outside the range has no enumerator
        // to name. EaseName is used just for the kept default, which is the initial OutQuad or a
        // value that passed this check.
        Debug::LogWarning("DOTween.defaultEaseType: " + std::to_string(n) + " is not a usable ease; kept " +
                          EaseName(DefaultEase()));
        return;
    }
    DefaultEase() = ease;
}

// Each To overload pairs a value type with the tweener that interpolates it. The two accessors are
// moved, so whatever they captured now lives in the tweener.
std::shared_ptr<Tweener> DOTween::To(std::function<float()> g, std::function<void(float)> s, float end, float d) {
    return StartTweener<TweenerOf<float>>(std::move(g), std::move(s), end, d);
}
std::shared_ptr<Tweener> DOTween::To(std::function<int()> g, std::function<void(int)> s, int end, float d) {
    return StartTweener<TweenerOf<int>>(std::move(g), std::move(s), end, d);
}
std::shared_ptr<Tweener> DOTween::To(std::function<Vector2()> g, std::function<void(Vector2)> s, Vector2 end,
                                     float d) {
    return StartTweener<TweenerOf<Vector2>>(std::move(g), std::move(s), end, d);
}
std::shared_ptr<Tweener> DOTween::To(std::function<Vector3()> g, std::function<void(Vector3)> s, Vector3 end,
                                     float d) {
    return StartTweener<TweenerOf<Vector3>>(std::move(g), std::move(s), end, d);
}
std::shared_ptr<Tweener> DOTween::To(std::function<Vector4()> g, std::function<void(Vector4)> s, Vector4 end,
                                     float d) {
    return StartTweener<TweenerOf<Vector4>>(std::move(g), std::move(s), end, d);
}
std::shared_ptr<Tweener> DOTween::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float d) {
    return StartTweener<TweenerOf<Color>>(std::move(g), std::move(s), end, d);
}
// Rotations go to RotationTweener instead of TweenerOf. A quaternion end names an orientation and
// not a number of turns, so this form takes no RotateMode.
std::shared_ptr<Tweener> DOTween::To(std::function<Quaternion()> g, std::function<void(Quaternion)> s,
                                     Quaternion end, float d) {
    return StartTweener<RotationTweener>(std::move(g), std::move(s), end, d);
}
// The end stays in Euler angles all the way into the tweener. Turned into a quaternion here, 360
// degrees about y would become the same orientation as 0, and the mode would have no full turns
// left to tell apart.
std::shared_ptr<Tweener> DOTween::To(std::function<Quaternion()> g, std::function<void(Quaternion)> s,
                                     Vector3 endEuler, float d, RotateMode mode) {
    return StartTweener<RotationTweener>(std::move(g), std::move(s), endEuler, d, mode);
}

// The type is written engine::Sequence because inside DOTween the plain name means this method.
// The sequence is started while still empty; callers append to it afterwards.
std::shared_ptr<engine::Sequence> DOTween::Sequence() { return Start(std::make_shared<engine::Sequence>()); }

// An object may serve as a tween's target or as its id, so a value holding an object reference is
// looked up both ways and the two counts are added. A value of another kind, such as a string,
// skips the target pass and is matched as an id only.
int DOTween::Kill(const Variant& targetOrId, bool complete) {
    int n = 0;
    if (auto* r = std::get_if<Ref<Object>>(&targetOrId)) n += TweenManager::Get().KillTarget(r->raw(), complete);
    return n + TweenManager::Get().KillId(targetOrId, complete);
}

int DOTween::KillAll(bool complete) { return TweenManager::Get().KillAll(complete); }
int DOTween::TotalPlayingTweens() { return TweenManager::Get().TotalPlaying(); }
void DOTween::Clear() { TweenManager::Get().Clear(); }

// ----- Transform shortcuts

std::shared_ptr<Tweener> TransformTweens::DOMove(Transform* t, Vector3 end, float duration, bool snapping) {
    if (IsNull(t)) return MissingTransform("DOMove");
    return Targeted(DOTween::To(Reader(t, [](Transform& tr) { return tr.position(); }),
                                Writer<Vector3>(t, [](Transform& tr, Vector3 v) { tr.set_position(v); }), end, duration),
                    t, snapping);
}
// Differs from DOMove in the accessor pair: end is measured in the parent's space, so the tween
// keeps its course relative to a parent that moves meanwhile. DOMove rewrites the world position
// and so holds its world course under a moving parent.
std::shared_ptr<Tweener> TransformTweens::DOLocalMove(Transform* t, Vector3 end, float duration, bool snapping) {
    if (IsNull(t)) return MissingTransform("DOLocalMove");
    return Targeted(DOTween::To(Reader(t, [](Transform& tr) { return tr.localPosition(); }),
                                Writer<Vector3>(t, [](Transform& tr, Vector3 v) { tr.set_localPosition(v); }), end,
                                duration),
                    t, snapping);
}
// The six single-axis shortcuts, this one to DOLocalMoveZ, differ only in the axis number and the
// local flag they give MoveAxis. Each checks for null first, since MoveAxis doesn't.
std::shared_ptr<Tweener> TransformTweens::DOMoveX(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOMoveX") : MoveAxis(t, 0, false, end, d, snapping);
}
std::shared_ptr<Tweener> TransformTweens::DOMoveY(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOMoveY") : MoveAxis(t, 1, false, end, d, snapping);
}
std::shared_ptr<Tweener> TransformTweens::DOMoveZ(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOMoveZ") : MoveAxis(t, 2, false, end, d, snapping);
}
std::shared_ptr<Tweener> TransformTweens::DOLocalMoveX(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOLocalMoveX") : MoveAxis(t, 0, true, end, d, snapping);
}
std::shared_ptr<Tweener> TransformTweens::DOLocalMoveY(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOLocalMoveY") : MoveAxis(t, 1, true, end, d, snapping);
}
std::shared_ptr<Tweener> TransformTweens::DOLocalMoveZ(Transform* t, float end, float d, bool snapping) {
    return IsNull(t) ? MissingTransform("DOLocalMoveZ") : MoveAxis(t, 2, true, end, d, snapping);
}
// Works on the local scale, the one scale a transform lets callers set; lossyScale is read-only.
// There is no snapping choice, so Targeted is told false.
std::shared_ptr<Tweener> TransformTweens::DOScale(Transform* t, Vector3 end, float duration) {
    if (IsNull(t)) return MissingTransform("DOScale");
    return Targeted(DOTween::To(Reader(t, [](Transform& tr) { return tr.localScale(); }),
                                Writer<Vector3>(t, [](Transform& tr, Vector3 v) { tr.set_localScale(v); }), end,
                                duration),
                    t, false);
}
// Uniform scale: an end of 2 becomes (2, 2, 2). The missing-transform check and its warning are
// left to the vector form.
std::shared_ptr<Tweener> TransformTweens::DOScale(Transform* t, float end, float duration) {
    return DOScale(t, Vector3{end, end, end}, duration);
}
// Turns the world rotation. The Vector3 end selects the Euler overload of To, which is the one
// that takes the mode. Values are written through set_rotation, so the transform's rule of
// refusing zero-length or non-finite rotations holds during the tween too.
std::shared_ptr<Tweener> TransformTweens::DORotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode) {
    if (IsNull(t)) return MissingTransform("DORotate");
    return Targeted(DOTween::To(Reader(t, [](Transform& tr) { return tr.rotation(); }),
                                Writer<Quaternion>(t, [](Transform& tr, Quaternion q) { tr.set_rotation(q); }),
                                endEuler, duration, mode),
                    t, false);
}
// As DORotate, but reads and writes the rotation relative to the parent, so the parent's own
// turning is added on top while the tween runs.
std::shared_ptr<Tweener> TransformTweens::DOLocalRotate(Transform* t, Vector3 endEuler, float duration,
                                                        RotateMode mode) {
    if (IsNull(t)) return MissingTransform("DOLocalRotate");
    return Targeted(DOTween::To(Reader(t, [](Transform& tr) { return tr.localRotation(); }),
                                Writer<Quaternion>(t, [](Transform& tr, Quaternion q) { tr.set_localRotation(q); }),
                                endEuler, duration, mode),
                    t, false);
}
// Calls StartTweener directly, as no To overload takes a list of points. The points are world
// positions, and the list is taken by value and moved into the tweener, so later changes to the
// caller's list don't affect the path.
std::shared_ptr<Tweener> TransformTweens::DOPath(Transform* t, std::vector<Vector3> path, float duration,
                                                 PathType type, int resolution, bool closed) {
    if (IsNull(t)) return MissingTransform("DOPath");
    return Targeted(StartTweener<PathTweener>(Reader(t, [](Transform& tr) { return tr.position(); }),
                                              Writer<Vector3>(t, [](Transform& tr, Vector3 v) { tr.set_position(v); }),
                                              std::move(path), duration, type, resolution, closed),
                    t, false);
}
// The points are in the parent's space, so the whole path moves, turns and scales along with the
// parent.
std::shared_ptr<Tweener> TransformTweens::DOLocalPath(Transform* t, std::vector<Vector3> path, float duration,
                                                      PathType type, int resolution, bool closed) {
    if (IsNull(t)) return MissingTransform("DOLocalPath");
    return Targeted(
        StartTweener<PathTweener>(Reader(t, [](Transform& tr) { return tr.localPosition(); }),
                                  Writer<Vector3>(t, [](Transform& tr, Vector3 v) { tr.set_localPosition(v); }),
                                  std::move(path), duration, type, resolution, closed),
        t, false);
}

// Reader and Writer serve transforms only, so this repeats their pattern by hand for a camera: a
// captured Ref checked on every call, and null with a warning when there is no camera to begin
// with.
std::shared_ptr<Tweener> DOOrthoSize(Camera* camera, float end, float duration) {
    if (IsNull(camera)) {
        Debug::LogWarning("DOOrthoSize: no camera (none or destroyed); no tween started");
        return nullptr;
    }
    Ref<Camera> ref(camera);
    auto t = DOTween::To(
        [ref] {
            // The fallback is a float literal so that the conditional, and with it the lambda,
            // returns a float. It is what the tween reads once the camera is gone.
            Camera* c = ref.get();
            return c ? c->orthographicSize : 0.0f;
        },
        [ref](float v) {
            if (Camera* c = ref.get()) c->orthographicSize = v;
        },
        end, duration);
    // The target is the camera component itself, so DOTween::Kill has to be given the camera;
    // passing its transform would not match this target.
    t->SetTarget(camera);
    return t;
}

// ----- Script surface

ENGINE_REGISTER_ENUM(Ease, "Ease") {
    // Takes the script names from EaseName, so an ease reads the same in scripts as in log
    // messages, and raising kEaseCount with a new ease registers it without a change here.
    for (int i = 0; i < kEaseCount; ++i) type.Value(EaseName(static_cast<Ease>(i)), static_cast<Ease>(i));
}
// Unlike Ease, the names of this enum and the two below are listed by hand, so a new enumerator
// needs its own Value call before scripts can use its name.
ENGINE_REGISTER_ENUM(LoopType, "LoopType") {
    type.Value("Restart", LoopType::Restart).Value("Yoyo", LoopType::Yoyo).Value("Incremental", LoopType::Incremental);
}
ENGINE_REGISTER_ENUM(RotateMode, "RotateMode") {
    type.Value("Fast", RotateMode::Fast)
        .Value("FastBeyond360", RotateMode::FastBeyond360)
        .Value("WorldAxisAdd", RotateMode::WorldAxisAdd)
        .Value("LocalAxisAdd", RotateMode::LocalAxisAdd);
}
ENGINE_REGISTER_ENUM(PathType, "PathType") {
    type.Value("Linear", PathType::Linear).Value("CatmullRom", PathType::CatmullRom);
}

// Scripts can't construct a tween; they get one from DOTween or from a shortcut. A method that may
// be called with fewer arguments has one lambda per form, because a member pointer carries no
// default arguments. Those registered by plain member pointer have a single form and need all
// their arguments.
ENGINE_REGISTER_TYPE(Tween, "Tween") {
    type.NoConstructor()
        .Method("Kill", [](Tween* t) { t->Kill(); })
        .Method("Kill", [](Tween* t, bool complete) { t->Kill(complete); })
        .Method("Complete", &Tween::Complete)
        .Method("Pause", &Tween::Pause)
        .Method("Play", &Tween::Play)
        .Method("Restart", &Tween::Restart)
        .Method("IsActive", &Tween::IsActive)
        .Method("IsPlaying", &Tween::IsPlaying)
        .Method("IsComplete", &Tween::IsComplete)
        .Method("Elapsed", [](Tween* t) { return t->Elapsed(); })
        .Method("Elapsed", [](Tween* t, bool includeLoops) { return t->Elapsed(includeLoops); })
        .Method("Duration", [](Tween* t) { return t->Duration(); })
        .Method("Duration", [](Tween* t, bool includeLoops) { return t->Duration(includeLoops); })
        .Method("CompletedLoops", &Tween::CompletedLoops)
        .Method("SetEase", [](Tween* t, double ease) { return t->SetEaseNumber(ease); })
        .Method("SetEase", [](Tween* t, std::string name) { return t->SetEaseName(name); })
        .Method("SetEase", [](Tween* t, const AnimationCurve& curve) { return t->SetEase(curve); })
        .Method("SetEase", [](Tween* t, double ease, float overshoot) {
            // The number has to be applied first: ease() then gives back the ease now in effect,
            // which the overshoot form takes as its argument. In the other order the overshoot
            // would be set along with the previous ease.
            t->SetEaseNumber(ease);
            return t->SetEase(t->ease(), overshoot);
        })
        .Method("SetEase", [](Tween* t, double ease, float overshoot, float period) {
            // Same order as the form above, for the same reason, with the period passed along too.
            t->SetEaseNumber(ease);
            return t->SetEase(t->ease(), overshoot, period);
        })
        .Method("SetLoops", [](Tween* t, int loops) { return t->SetLoops(loops); })
        .Method("SetLoops", [](Tween* t, int loops, LoopType type) { return t->SetLoops(loops, type); })
        .Method("SetDelay", &Tween::SetDelay)
        .Method("SetAutoKill", [](Tween* t) { return t->SetAutoKill(true); })
        .Method("SetAutoKill", [](Tween* t, bool autoKill) { return t->SetAutoKill(autoKill); })
        .Method("SetUpdate", &Tween::SetUpdate)
        .Method("SetRelative", [](Tween* t) { return t->SetRelative(true); })
        .Method("SetRelative", [](Tween* t, bool relative) { return t->SetRelative(relative); })
        .Method("SetSnapping", &Tween::SetSnapping)
        .Method("SetTarget", &Tween::SetTarget)
        .Method("SetId", &Tween::SetId)
        .Method("OnStart", &Tween::OnStart)
        .Method("OnUpdate", &Tween::OnUpdate)
        .Method("OnStepComplete", &Tween::OnStepComplete)
        .Method("OnComplete", &Tween::OnComplete)
        .Method("OnKill", &Tween::OnKill)
        .Property("target", &Tween::target);
}

// Adds no methods of its own. It is registered so that the Tweener pointers returned by To and the
// shortcuts have a script type that inherits everything from Tween.
ENGINE_REGISTER_TYPE(Tweener, "Tweener") { type.Base<Tween>().NoConstructor(); }

ENGINE_REGISTER_TYPE(Sequence, "Sequence") {
    // Base<Tween> supplies loops, delay, callbacks and the rest, so only the calls that build up a
    // sequence are listed. Scripts obtain one from DOTween.Sequence().
    type.Base<Tween>()
        .NoConstructor()
        .Method("Append", &Sequence::Append)
        .Method("Join", &Sequence::Join)
        .Method("Insert", &Sequence::Insert)
        .Method("AppendInterval", &Sequence::AppendInterval)
        .Method("AppendCallback", &Sequence::AppendCallback)
        .Method("InsertCallback", &Sequence::InsertCallback);
}

// Of the To overloads only the float one is offered to scripts; vectors and rotations are reached
// through the transform shortcuts. Kill and KillAll appear twice so that a script can leave out
// complete, in which case the default from the C++ declaration applies.
ENGINE_REGISTER_TYPE(DOTween, "DOTween") {
    type.NoConstructor()
        .StaticMethod("To",
                      [](std::function<float()> getter, std::function<void(float)> setter, float end, float duration) {
                          return DOTween::To(std::move(getter), std::move(setter), end, duration);
                      })
        .StaticMethod("Sequence", [] { return DOTween::Sequence(); })
        .StaticMethod("Kill", [](Variant targetOrId) { return DOTween::Kill(targetOrId); })
        .StaticMethod("Kill", [](Variant targetOrId, bool complete) { return DOTween::Kill(targetOrId, complete); })
        .StaticMethod("KillAll", [] { return DOTween::KillAll(); })
        .StaticMethod("KillAll", [](bool complete) { return DOTween::KillAll(complete); })
        .StaticMethod("TotalPlayingTweens", &DOTween::TotalPlayingTweens)
        .StaticMethod("Clear", &DOTween::Clear)
        .StaticProperty("defaultEaseType", &DOTween::defaultEaseType, &DOTween::set_defaultEaseType);
}

// Puts the free function on the camera, so a script calls it as a method and the camera it is
// called on becomes the first argument.
ENGINE_REGISTER_TYPE(Camera, "Camera") {
    type.Method("DOOrthoSize", [](Camera* c, float e, float d) { return DOOrthoSize(c, e, d); });
}

// The shortcuts as methods of the transform itself, as scripts call them.
ENGINE_REGISTER_TYPE(Transform, "Transform") {
    using T = TransformTweens;
    // Each shortcut has one entry per argument count, and the arguments left out take the defaults
    // of TransformTweens. The two DOScale entries have the same count and are told apart by the
    // type of the end value, a Vector3 or a single number. The path entries go up to the
    // resolution; closed isn't among their arguments, so it keeps its default. A new optional
    // parameter in C++ needs another entry here before scripts can pass it.
    type.Method("DOMove", [](Transform* t, Vector3 e, float d) { return T::DOMove(t, e, d); })
        .Method("DOMove", [](Transform* t, Vector3 e, float d, bool s) { return T::DOMove(t, e, d, s); })
        .Method("DOMoveX", [](Transform* t, float e, float d) { return T::DOMoveX(t, e, d); })
        .Method("DOMoveX", [](Transform* t, float e, float d, bool s) { return T::DOMoveX(t, e, d, s); })
        .Method("DOMoveY", [](Transform* t, float e, float d) { return T::DOMoveY(t, e, d); })
        .Method("DOMoveY", [](Transform* t, float e, float d, bool s) { return T::DOMoveY(t, e, d, s); })
        .Method("DOMoveZ", [](Transform* t, float e, float d) { return T::DOMoveZ(t, e, d); })
        .Method("DOMoveZ", [](Transform* t, float e, float d, bool s) { return T::DOMoveZ(t, e, d, s); })
        .Method("DOLocalMove", [](Transform* t, Vector3 e, float d) { return T::DOLocalMove(t, e, d); })
        .Method("DOLocalMove", [](Transform* t, Vector3 e, float d, bool s) { return T::DOLocalMove(t, e, d, s); })
        .Method("DOLocalMoveX", [](Transform* t, float e, float d) { return T::DOLocalMoveX(t, e, d); })
        .Method("DOLocalMoveX", [](Transform* t, float e, float d, bool s) { return T::DOLocalMoveX(t, e, d, s); })
        .Method("DOLocalMoveY", [](Transform* t, float e, float d) { return T::DOLocalMoveY(t, e, d); })
        .Method("DOLocalMoveY", [](Transform* t, float e, float d, bool s) { return T::DOLocalMoveY(t, e, d, s); })
        .Method("DOLocalMoveZ", [](Transform* t, float e, float d) { return T::DOLocalMoveZ(t, e, d); })
        .Method("DOLocalMoveZ", [](Transform* t, float e, float d, bool s) { return T::DOLocalMoveZ(t, e, d, s); })
        .Method("DOScale", [](Transform* t, Vector3 e, float d) { return T::DOScale(t, e, d); })
        .Method("DOScale", [](Transform* t, float e, float d) { return T::DOScale(t, e, d); })
        .Method("DORotate", [](Transform* t, Vector3 e, float d) { return T::DORotate(t, e, d); })
        .Method("DORotate", [](Transform* t, Vector3 e, float d, RotateMode m) { return T::DORotate(t, e, d, m); })
        .Method("DOLocalRotate", [](Transform* t, Vector3 e, float d) { return T::DOLocalRotate(t, e, d); })
        .Method("DOLocalRotate",
                [](Transform* t, Vector3 e, float d, RotateMode m) { return T::DOLocalRotate(t, e, d, m); })
        .Method("DOPath", [](Transform* t, std::vector<Vector3> p, float d) { return T::DOPath(t, std::move(p), d); })
        .Method("DOPath", [](Transform* t, std::vector<Vector3> p, float d,
                             PathType k) { return T::DOPath(t, std::move(p), d, k); })
        .Method("DOPath", [](Transform* t, std::vector<Vector3> p, float d, PathType k,
                             int r) { return T::DOPath(t, std::move(p), d, k, r); })
        .Method("DOLocalPath",
                [](Transform* t, std::vector<Vector3> p, float d) { return T::DOLocalPath(t, std::move(p), d); })
        .Method("DOLocalPath", [](Transform* t, std::vector<Vector3> p, float d,
                                  PathType k) { return T::DOLocalPath(t, std::move(p), d, k); })
        .Method("DOLocalPath", [](Transform* t, std::vector<Vector3> p, float d, PathType k,
                                  int r) { return T::DOLocalPath(t, std::move(p), d, k, r); });
}

}  // namespace engine
