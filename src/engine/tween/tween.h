// Tweens: values driven over time by an ease, on scaled or unscaled time, stepped once per frame in
// the player's Tweens phase. A tween is a shared handle that scripts may hold; the manager keeps every
// running top-level tween, a sequence keeps its nested ones. A tween bound to a target object dies
// quietly once the target is destroyed.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation_curve.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/tween/ease.h"
#include "engine/type_info.h"

namespace engine {

enum class LoopType { Restart, Yoyo, Incremental };
enum class RotateMode { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };
enum class PathType { Linear, CatmullRom };

using TweenCallback = std::function<void()>;

class Sequence;
class TweenManager;

namespace tween_detail {
// Value tweens the frame step renders without a virtual call; everything else is Other.
enum class Kind : std::uint8_t { Other, Float, Vector2, Vector3, Vector4, Color };
template <class T> inline constexpr Kind KindOf = Kind::Other;
template <> inline constexpr Kind KindOf<float> = Kind::Float;
template <> inline constexpr Kind KindOf<Vector2> = Kind::Vector2;
template <> inline constexpr Kind KindOf<Vector3> = Kind::Vector3;
template <> inline constexpr Kind KindOf<Vector4> = Kind::Vector4;
template <> inline constexpr Kind KindOf<Color> = Kind::Color;
}  // namespace tween_detail

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Without `complete` OnComplete never runs; OnKill runs either way.
    void Kill(bool complete = false);
    // Jumps to the end (of the current loop when the loops never end) and completes.
    void Complete();
    void Pause();
    void Play();
    // Back to the start values and playing again, delay included.
    void Restart();

    bool IsActive() const { return active_; }
    bool IsPlaying() const { return active_ && playing_ && !complete_; }
    bool IsComplete() const { return complete_; }
    // Seconds played after the delay, all loops or the current one.
    float Elapsed(bool includeLoops = true) const;
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const { return static_cast<int>(completedLoops_); }
    float Delay() const { return delay_; }
    Ease ease() const { return ease_; }
    bool easedByCurve() const { return curve_ != nullptr; }

    // Unset takes the default ease.
    Tween* SetEase(Ease ease);
    Tween* SetEase(Ease ease, float overshoot);
    Tween* SetEase(Ease ease, float overshoot, float period);
    // Numbers are truncated; numbers and names outside the list give the default ease with a warning.
    // The curve's value at the progress (0..1) is the eased progress; a curve without keys is Linear.
    Tween* SetEase(const AnimationCurve& curve);
    Tween* SetEaseNumber(double ease);
    Tween* SetEaseName(const std::string& name);
    // -1 loops forever (once when nested in a sequence).
    Tween* SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween* SetDelay(float seconds);
    Tween* SetAutoKill(bool autoKill = true);
    // True: runs on unscaled time.
    Tween* SetUpdate(bool isIndependentUpdate);
    Tween* SetRelative(bool relative = true);
    Tween* SetSnapping(bool snapping = true);
    Tween* SetTarget(Object* target);
    Tween* SetId(Variant id);
    Tween* OnStart(TweenCallback cb);
    Tween* OnUpdate(TweenCallback cb);
    Tween* OnStepComplete(TweenCallback cb);
    Tween* OnComplete(TweenCallback cb);
    Tween* OnKill(TweenCallback cb);

    // The target, or none (also once destroyed).
    Object* target() const { return target_.get(); }
    const Variant& id() const;
    bool isIndependentUpdate() const { return independent_; }
    bool isNested() const { return nested_; }

protected:
    Tween();
    // Reads the start values at the first update after the delay; false makes the tween die quietly.
    virtual bool Startup() { return true; }
    // Shows `position` seconds into loop `loopIndex`; false when the tween cannot go on.
    virtual bool Render(double position, long long loopIndex, bool backward) = 0;
    // Returns to the start values (restart).
    virtual void Rewind() { Render(0, 0, false); }
    // Drops what the tween holds (setters, callbacks) once nothing can call it any more.
    virtual void Release();
    // Kills without any callback.
    virtual void KillQuiet();

    bool TargetGone() const { return target_.HasTarget() && !target_.get(); }
    long long EffectiveLoops() const { return nested_ && loops_ < 0 ? 1 : loops_; }
    double FullDuration() const;
    double FullPosition() const { return static_cast<double>(completedLoops_) * duration_ + PositionNow(); }
    // Moves to `full` seconds after the delay; false once the tween is dead.
    bool GotoFull(double full, bool forceComplete = false);
    bool Update(float dt);
    void SetDuration(float seconds);
    // The eased progress at `t`, by the curve when one is set.
    float EaseAt(float t) const {
        if (curve_) return curve_->length() ? curve_->Evaluate(t) : t;
        return EvaluateEase(ease_, t, overshoot_, period_);
    }

    friend class Sequence;
    friend class TweenManager;

    // What a running frame reads comes first, so a value tween's step touches few cache lines.
    double position_ = 0;
    long long completedLoops_ = 0;
    float duration_ = 0, delay_ = 0, elapsedDelay_ = 0;
    float overshoot_ = kDefaultOvershoot, period_ = kDefaultPeriod;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_;
    bool active_ = true, playing_ = true, complete_ = false, started_ = false, startupDone_ = false;
    bool autoKill_ = true, independent_ = false, relative_ = false, snapping_ = false, nested_ = false;
    tween_detail::Kind kind_ = tween_detail::Kind::Other;
    // The manager's float lane that holds this tween's clock while it runs simply; -1 when none.
    std::int32_t lane_ = -1;
    std::shared_ptr<const AnimationCurve> curve_;
    // Takes the clock back from the lane: every change of timing, ease or callbacks goes through here.
    void Unlane() {
        if (lane_ >= 0) UnlaneSlow();
    }
    double PositionNow() const;

private:
    struct Extras {
        TweenCallback onStart, onUpdate, onStepComplete, onComplete, onKill;
        Variant id;
    };
    Extras& extras();
    void Fire(TweenCallback Extras::*which);
    void UnlaneSlow();
    std::unique_ptr<Extras> extras_;

protected:
    Ref<Object> target_;
};

// A tween of one value read and written through a getter and a setter.
class Tweener : public Tween {
protected:
    Tweener() = default;
};

namespace tween_detail {
inline float Add(float a, float b) { return a + b; }
inline Vector2 Add(Vector2 a, Vector2 b) { return a + b; }
inline Vector3 Add(Vector3 a, Vector3 b) { return a + b; }
inline Vector4 Add(Vector4 a, Vector4 b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Color Add(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
inline float Sub(float a, float b) { return a - b; }
inline Vector2 Sub(Vector2 a, Vector2 b) { return a - b; }
inline Vector3 Sub(Vector3 a, Vector3 b) { return a - b; }
inline Vector4 Sub(Vector4 a, Vector4 b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Color Sub(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
inline float Mul(float a, float s) { return a * s; }
inline Vector2 Mul(Vector2 a, float s) { return a * s; }
inline Vector3 Mul(Vector3 a, float s) { return a * s; }
inline Vector4 Mul(Vector4 a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Color Mul(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }
inline float Snap(float a) { return std::round(a); }
inline Vector2 Snap(Vector2 a) { return {std::round(a.x), std::round(a.y)}; }
inline Vector3 Snap(Vector3 a) { return {std::round(a.x), std::round(a.y), std::round(a.z)}; }
inline Vector4 Snap(Vector4 a) { return {std::round(a.x), std::round(a.y), std::round(a.z), std::round(a.w)}; }
inline Color Snap(Color a) { return a; }  // colours are fractions: nothing to round
}  // namespace tween_detail

// A value tween of T: the start is read at the first update after the delay.
template <class T>
class TweenerOf final : public Tweener {
public:
    TweenerOf(std::function<T()> getter, std::function<void(T)> setter, T end, float duration)
        : setter_(std::move(setter)), end_(end), getter_(std::move(getter)) {
        SetDuration(duration);
        kind_ = tween_detail::KindOf<T>;
    }
    T startValue() const { return start_; }
    T endValue() const { return end_; }

protected:
    bool Startup() override {
        if (!getter_ || !setter_) return false;
        start_ = getter_();
        if (relative_) end_ = tween_detail::Add(start_, end_);
        change_ = tween_detail::Sub(end_, start_);
        return true;
    }
    bool Render(double position, long long loopIndex, bool backward) override {
        return RenderValue(position, loopIndex, backward);
    }
    void Release() override {
        getter_ = nullptr;
        setter_ = nullptr;
        Tween::Release();
    }

private:
    friend class TweenManager;
    friend class Tween;
    bool RenderValue(double position, long long loopIndex, bool backward) {
        if (TargetGone()) return false;
        return Show(position, loopIndex, backward);
    }
    // RenderValue once the target is known to live.
    bool Show(double position, long long loopIndex, bool backward) {
        if (!setter_) return false;
        float t = duration_ > 0 ? static_cast<float>(position) / duration_ : 1;
        if (t > 1) t = 1;
        if (backward) t = 1 - t;
        float e = EaseAt(t);
        if (loopType_ == LoopType::Incremental) e += static_cast<float>(loopIndex);
        T v = tween_detail::Add(start_, tween_detail::Mul(change_, e));
        if (snapping_) v = tween_detail::Snap(v);
        setter_(v);
        return true;
    }

    // What every frame reads first, so it shares the base's last cache line.
    std::function<void(T)> setter_;
    T start_{}, change_{}, end_{};
    std::function<T()> getter_;
};

// Whole numbers: the value is rounded to the nearest integer on every update.
template <>
class TweenerOf<int> final : public Tweener {
public:
    TweenerOf(std::function<int()> getter, std::function<void(int)> setter, int end, float duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {
        SetDuration(duration);
    }

protected:
    bool Startup() override;
    bool Render(double position, long long loopIndex, bool backward) override;
    void Release() override;

private:
    std::function<int()> getter_;
    std::function<void(int)> setter_;
    double start_ = 0, end_ = 0;
};

// A rotation: towards Euler angles (per RotateMode) or, from a quaternion end, along the shortest arc.
class RotationTweener final : public Tweener {
public:
    RotationTweener(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Vector3 endEuler,
                    float duration, RotateMode mode);
    RotationTweener(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter, Quaternion end,
                    float duration);

protected:
    bool Startup() override;
    bool Render(double position, long long loopIndex, bool backward) override;
    void Release() override;

private:
    std::function<Quaternion()> getter_;
    std::function<void(Quaternion)> setter_;
    Vector3 endEuler_, startEuler_, change_;
    Quaternion start_, end_;
    RotateMode mode_ = RotateMode::Fast;
    bool slerp_ = false;
};

// A position moved along waypoints from where it stands at the first update, at constant speed.
class PathTweener final : public Tweener {
public:
    PathTweener(std::function<Vector3()> getter, std::function<void(Vector3)> setter, std::vector<Vector3> waypoints,
                float duration, PathType type, int resolution, bool closed);
    // The point at `t` (0..1 of the path's length); valid after the first update.
    Vector3 PointAt(float t) const;
    float length() const { return totalLength_; }

protected:
    bool Startup() override;
    bool Render(double position, long long loopIndex, bool backward) override;
    void Release() override;

private:
    Vector3 SegmentPoint(int segment, float u) const;
    std::function<Vector3()> getter_;
    std::function<void(Vector3)> setter_;
    std::vector<Vector3> waypoints_, points_;
    PathType type_;
    int resolution_;
    bool closed_;
    // Arc-length table: cumulative length at each sample (resolution samples per segment).
    std::vector<float> lengths_;
    float totalLength_ = 0;
};

// A timeline of nested tweens and callbacks, played as one tween.
class Sequence final : public Tween {
public:
    Sequence();
    Sequence* Append(std::shared_ptr<Tween> t);
    // At the start of the item added last.
    Sequence* Join(std::shared_ptr<Tween> t);
    Sequence* Insert(float atPosition, std::shared_ptr<Tween> t);
    Sequence* AppendInterval(float seconds);
    Sequence* AppendCallback(TweenCallback cb);
    Sequence* InsertCallback(float atPosition, TweenCallback cb);

protected:
    bool Render(double position, long long loopIndex, bool backward) override;
    void Rewind() override;
    void Release() override;
    void KillQuiet() override;

private:
    struct Item {
        double start = 0;
        std::shared_ptr<Tween> tween;
        TweenCallback callback;
    };
    bool CanAdd(const char* what);
    bool Adopt(const std::shared_ptr<Tween>& t, double at);
    void Place(Item item);
    bool RenderSpan(double from, double to, bool callbacks);
    void FireItem(Item& item);
    std::vector<Item> items_;
    double lastStart_ = 0;
    double renderedS_ = -1;  // the timeline point shown last; -1 before the loop's start
    long long renderedLoop_ = 0;
};

// Every running top-level tween, stepped in creation order.
class TweenManager {
public:
    static TweenManager& Get();
    // Starts stepping `t` from the next Tweens phase.
    void Add(std::shared_ptr<Tween> t);
    // One frame: each playing tween advances by `dt`, or by `unscaledDt` on unscaled time.
    void Update(float dt, float unscaledDt);
    int KillAll(bool complete);
    int KillTarget(const Object* target, bool complete);
    int KillId(const Variant& id, bool complete);
    int TotalPlaying() const;
    int TotalActive() const;
    // Drops every tween without callbacks.
    void Clear();

private:
    friend class Tween;
    friend class Sequence;
    // The hot state of a float tween that runs in its first loop with nothing but its setter to call,
    // contiguous so a frame of many such tweens reads no tween object. The lanes are resized only by
    // the outer frame pass and by compaction, never while a setter of theirs runs.
    struct FloatLane {
        // What a lane rarely has, so the common lane is tested once for all of it.
        enum Rare : std::uint8_t { kTargeted = 1, kSnapping = 2, kIncremental = 4 };
        double position;
        float duration, start, change, overshoot, period;
        std::uint8_t ease;  // an Ease, small so a lane fills fewer cache lines
        std::uint8_t rare;
        bool independent;
        TweenerOf<float>* tween;  // null once the tween took its clock back
        std::function<void(float)> setter;  // a copy of the tween's
    };
    static_assert(kEaseCount <= 256);
    void EnsureHook();
    void Compact();
    // Moves a float tween's clock into a lane when it runs simply; the tween at index `i`.
    void TryLane(size_t i);
    // Steps the tween on lane `lane`; false when it has to take the generic path instead.
    // `steps` are the frame's scaled and unscaled steps, negative ones as 0.
    bool StepLane(std::int32_t lane, const double (&steps)[2]);
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::int32_t> laneOf_;  // beside tweens_: each one's lane, or -1
    std::vector<FloatLane> lanes_;
    size_t deadLanes_ = 0;
    std::weak_ptr<int> hook_;
    bool updating_ = false;
    bool dirty_ = false;
    int firing_ = 0;  // callbacks running: nothing may be released
};

}  // namespace engine
