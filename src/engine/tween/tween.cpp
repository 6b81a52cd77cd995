/*
 * Moves tweens forward by frame time and hands the eased values to their setters. The manager's
 * pass steps a tween through Update, which takes a short path in the middle of a single loop and
 * otherwise goes to GotoFull for startup, loops, callbacks and completion; a render that returns
 * false ends the tween. Plain float tweens in flight are copied into packed lanes, and while a
 * tween has a lane its current position is the lane's, so methods that change what a lane copied
 * call Unlane first. A sequence takes its children out of the manager's list and places them
 * itself by absolute position. Kills mark a tween inactive, and Compact later removes and releases
 * it, once no pass or callback is running.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/tween/dotween.h"

namespace engine {

namespace {
// A frame that spans more loops than this reports only this many step completions, so a tiny
// duration on endless loops cannot stall the frame.
constexpr long long kMaxStepCallbacksPerFrame = 100;

// NaN becomes 0 with a warning and a negative number becomes 0 silently; infinity passes through
// unchanged.
float Seconds(float s, const char* what) {
    if (std::isnan(s)) {
        Debug::LogWarning(std::string("tween ") + what + " is not a number; using 0");
        return 0;
    }
    return s > 0 ? s : 0;
}

// Shortest signed difference between two angles in degrees.
float AngleDelta(float from, float to) {
    // fmod keeps the sign of the difference and leaves it within (-360, 360); the two corrections
    // then bring it to -180..180. From 350 to 10 the difference is -340, which becomes +20.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// `t` is not clamped: overshooting eases and incremental loops pass values outside 0..1 and
// continue along the same arc.
Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (dot < 0) {
        // A quaternion and its negation are the same rotation, so flipping one of them picks the
        // shorter of the two arcs.
        b = {-b.x, -b.y, -b.z, -b.w};
        dot = -dot;
    }
    float wa, wb;
    if (dot > 0.9995f) {
        // For nearly equal rotations sin(theta) approaches 0 and the division below would lose all
        // precision. Plain linear weights are close enough here, and the normalisation afterwards
        // restores unit length.
        wa = 1 - t;
        wb = t;
    } else {
        float theta = std::acos(std::min(dot, 1.0f));
        float s = std::sin(theta);
        wa = std::sin((1 - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quaternion q{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
    float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero length, or one that is NaN, fails the test and gives identity rather than a division
    // by zero.
    return n > 0 ? Quaternion{q.x / n, q.y / n, q.z / n, q.w / n} : Quaternion::identity();
}

// An unset id matches nothing, not even another unset one, so a kill by id cannot hit tweens that
// were given none. Integers and doubles compare by value, so 3 matches 3.0; otherwise both must
// hold the same alternative.
bool SameId(const Variant& a, const Variant& b) {
    if (std::holds_alternative<std::monostate>(a) || std::holds_alternative<std::monostate>(b)) return false;
    auto number = [](const Variant& v, double& out) {
        if (auto* i = std::get_if<std::int64_t>(&v)) return out = static_cast<double>(*i), true;
        if (auto* d = std::get_if<double>(&v)) return out = *d, true;
        return false;
    };
    double x, y;
    if (number(a, x) && number(b, y)) return x == y;
    if (a.index() != b.index()) return false;
    if (auto* s = std::get_if<std::string>(&a)) return *s == std::get<std::string>(b);
    if (auto* f = std::get_if<bool>(&a)) return *f == std::get<bool>(b);
    if (auto* r = std::get_if<Ref<Object>>(&a)) return *r == std::get<Ref<Object>>(b);
    return false;
}
}  // namespace

// ----- Tween

Tween::Tween() : ease_(DOTween::defaultEaseType()) {}
Tween::~Tween() = default;

// Allocated on first use, so a tween without an id or callbacks carries no Extras. Readers must
// allow for null, both before that first use and after Release.
Tween::Extras& Tween::extras() {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

const Variant& Tween::id() const {
    // The result is a reference, so the answer for a tween without Extras needs an object that
    // outlives the call.
    static const Variant none;
    return extras_ ? extras_->id : none;
}

void Tween::Fire(TweenCallback Extras::*which) {
    if (!extras_ || !(extras_.get()->*which)) return;
    // A copy: the callback may replace itself or the tween's other callbacks.
    TweenCallback cb = extras_.get()->*which;
    TweenManager& m = TweenManager::Get();
    // Compact does nothing while this count is above zero. A callback that kills its own tween
    // therefore cannot have the tween released while Fire and its callers are still on the stack.
    ++m.firing_;
    Player::Guarded(cb);
    --m.firing_;
}

void Tween::SetDuration(float seconds) { duration_ = Seconds(seconds, "duration"); }

// Infinite for endless loops, even when one loop lasts 0 seconds. The product is taken in double
// so that many loops keep their precision.
double Tween::FullDuration() const {
    long long loops = EffectiveLoops();
    if (loops < 0) return std::numeric_limits<double>::infinity();
    return static_cast<double>(duration_) * static_cast<double>(loops);
}

float Tween::Elapsed(bool includeLoops) const {
    return static_cast<float>(includeLoops ? FullPosition() : PositionNow());
}

float Tween::Duration(bool includeLoops) const {
    return includeLoops ? static_cast<float>(FullDuration()) : duration_;
}

Tween* Tween::SetEase(const AnimationCurve& curve) {
    // A lane holds copies of the ease numbers and cannot evaluate a curve. Giving it up makes the
    // next step go through Update, which reads the fields of the tween.
    Unlane();
    curve_ = std::make_shared<const AnimationCurve>(curve);
    return this;
}

Tween* Tween::SetEase(Ease ease) {
    Unlane();
    // A curve set earlier would otherwise go on taking part beside the named ease.
    curve_.reset();
    int n = static_cast<int>(ease);
    ease_ = ease == Ease::Unset || n < 0 || n >= kEaseCount ? DOTween::defaultEaseType() : ease;
    return this;
}
Tween* Tween::SetEase(Ease ease, float overshoot) {
    // No Unlane is needed before this write: SetEase below gives the lane up, and the next lane
    // copies the new overshoot.
    overshoot_ = overshoot;
    return SetEase(ease);
}
Tween* Tween::SetEase(Ease ease, float overshoot, float period) {
    overshoot_ = overshoot;
    period_ = period;
    return SetEase(ease);
}
Tween* Tween::SetEaseNumber(double ease) { return SetEase(EaseFromNumber(ease, DOTween::defaultEaseType())); }
Tween* Tween::SetEaseName(const std::string& name) {
    auto e = EaseFromName(name);
    if (!e) Debug::LogWarning("no ease named \"" + name + "\"; using " + EaseName(DOTween::defaultEaseType()));
    // An unknown name becomes Unset, which SetEase resolves to the default ease named in the
    // warning.
    return SetEase(e.value_or(Ease::Unset));
}

Tween* Tween::SetLoops(int loops, LoopType type) {
    if (startupDone_) return this;  // the timing of a started tween stays as it began
    // Any negative count means endless and is stored as -1; 0 is taken as one loop. No Unlane is
    // needed, since a tween gets a lane only after it has started and the check above has then
    // returned.
    loops_ = loops < 0 ? -1 : loops == 0 ? 1 : loops;
    int t = static_cast<int>(type);
    loopType_ = t >= 0 && t <= 2 ? type : LoopType::Restart;
    return this;
}
Tween* Tween::SetDelay(float seconds) {
    if (!startupDone_) delay_ = Seconds(seconds, "delay");
    return this;
}
Tween* Tween::SetAutoKill(bool autoKill) {
    autoKill_ = autoKill;
    return this;
}
Tween* Tween::SetUpdate(bool isIndependentUpdate) {
    // The lane keeps its own copy of which clock to use, so it has to be given up before the
    // switch.
    Unlane();
    independent_ = isIndependentUpdate;
    return this;
}
Tween* Tween::SetRelative(bool relative) {
    // Startup is what reads this flag, so a later change could have no consistent effect.
    if (!startupDone_) relative_ = relative;
    return this;
}
Tween* Tween::SetSnapping(bool snapping) {
    Unlane();
    snapping_ = snapping;
    return this;
}
Tween* Tween::SetTarget(Object* target) {
    Unlane();
    target_ = Ref<Object>(target);
    return this;
}
Tween* Tween::SetId(Variant id) {
    extras().id = std::move(id);
    return this;
}
Tween* Tween::OnStart(TweenCallback cb) {
    extras().onStart = std::move(cb);
    return this;
}
Tween* Tween::OnUpdate(TweenCallback cb) {
    // The lane step fires no callbacks. TryLane refuses tweens with an onUpdate, so one that gains
    // it in flight must leave its lane.
    Unlane();
    extras().onUpdate = std::move(cb);
    return this;
}
Tween* Tween::OnStepComplete(TweenCallback cb) {
    extras().onStepComplete = std::move(cb);
    return this;
}
Tween* Tween::OnComplete(TweenCallback cb) {
    extras().onComplete = std::move(cb);
    return this;
}
Tween* Tween::OnKill(TweenCallback cb) {
    extras().onKill = std::move(cb);
    return this;
}

// Fires onKill once, after the tween is already inactive. With `complete` it first jumps to the
// end; a nested tween skips that jump, because its sequence decides its position.
void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete && !nested_) Complete();
    // Completing may already have killed the tween through autoKill or a callback; without this
    // second check onKill would fire twice.
    if (!active_) return;
    KillQuiet();
    Fire(&Extras::onKill);
}

// Ends the tween without callbacks. It stays in the manager's list, marked inactive, until Compact
// takes it out, so this can be called in the middle of a pass.
void Tween::KillQuiet() {
    Unlane();
    if (!active_) return;
    active_ = false;
    playing_ = false;
    TweenManager::Get().dirty_ = true;
}

// Frees what the callbacks captured now rather than with the last shared_ptr. This also breaks the
// cycle of a callback that holds its own tween.
void Tween::Release() {
    Unlane();
    extras_.reset();
}

void Tween::Complete() {
    if (!active_ || complete_ || nested_) return;
    // For endless loops the full duration is infinite, but the forced path of GotoFull ignores the
    // position and finishes the loop under way.
    GotoFull(FullDuration(), true);
}

void Tween::Pause() {
    // StepLane does not look at playing_, so a tween left in its lane would keep moving while
    // paused.
    Unlane();
    if (active_ && !nested_) playing_ = false;
}

void Tween::Play() {
    // A completed tween stays stopped here; Restart is what clears complete_ and sends it round
    // again.
    if (active_ && !nested_ && !complete_) playing_ = true;
}

void Tween::Restart() {
    Unlane();
    if (!active_ || nested_) return;
    // Only a tween that has read its start values has something to go back to. The delay is waited
    // for again, while startupDone_ and started_ are not cleared here.
    if (startupDone_) Rewind();
    position_ = 0;
    completedLoops_ = 0;
    elapsedDelay_ = 0;
    complete_ = false;
    playing_ = true;
}

bool Tween::Update(float dt) {
    Unlane();
    if (TargetGone()) {
        KillQuiet();
        return false;
    }
    // Written as a negated test so that NaN, as well as a negative step, counts as standing still.
    if (!(dt > 0)) dt = 0;
    if (elapsedDelay_ < delay_) {
        elapsedDelay_ += dt;
        if (elapsedDelay_ < delay_) return true;
        // The part of the step beyond the delay goes to the tween, so no time is lost. With a
        // delay of 0.5, 0.4 already waited and a step of 0.3, the tween moves by about 0.2 in this
        // same frame.
        dt = elapsedDelay_ - delay_;
        elapsedDelay_ = delay_;
    }
    // Most frames of a started single-loop tween: no loop or completion bookkeeping.
    if (started_ && loops_ == 1 && completedLoops_ == 0) {
        double full = position_ + dt;
        // Strictly less: reaching the end exactly has to go through GotoFull, which counts the
        // loop and fires the completion callbacks. On this path the loop index is 0 and the
        // direction forward, as there is one loop.
        if (full < duration_) {
            position_ = full;
            bool shown;
            // The value kinds are final: rendered without a virtual call.
            switch (kind_) {
                case tween_detail::Kind::Float:
                    shown = static_cast<TweenerOf<float>*>(this)->RenderValue(full, 0, false);
                    break;
                case tween_detail::Kind::Vector2:
                    shown = static_cast<TweenerOf<Vector2>*>(this)->RenderValue(full, 0, false);
                    break;
                case tween_detail::Kind::Vector3:
                    shown = static_cast<TweenerOf<Vector3>*>(this)->RenderValue(full, 0, false);
                    break;
                case tween_detail::Kind::Vector4:
                    shown = static_cast<TweenerOf<Vector4>*>(this)->RenderValue(full, 0, false);
                    break;
                case tween_detail::Kind::Color:
                    shown = static_cast<TweenerOf<Color>*>(this)->RenderValue(full, 0, false);
                    break;
                default:
                    // Kinds without a case above, sequences among them, go through the virtual
                    // Render.
                    shown = Render(full, 0, false);
                    break;
            }
            // The render refuses when the target is gone or there is no setter; the tween then
            // ends without onKill.
            if (!shown) {
                KillQuiet();
                return false;
            }
            if (extras_) Fire(&Extras::onUpdate);
            // The update callback may have killed the tween.
            return active_;
        }
    }
    return GotoFull(FullPosition() + dt);
}

// Places the tween at `full` seconds counted over all loops, forwards or backwards, and fires the
// callbacks that are due. The delay is not considered: Update has already used it up, and a
// sequence adds it to the child's start. Returns whether the tween is still active.
bool Tween::GotoFull(double full, bool forceComplete) {
    Unlane();
    if (!active_) return false;
    if (TargetGone()) {
        KillQuiet();
        return false;
    }
    if (!startupDone_) {
        // Set before Startup runs, so a getter that comes back into this tween does not start it a
        // second time.
        startupDone_ = true;
        if (!Startup()) {
            KillQuiet();
            return false;
        }
    }
    if (!started_) {
        started_ = true;
        // Fires after the start values are read and before the first value is written.
        Fire(&Extras::onStart);
        if (!active_) return false;
    }
    const long long loops = EffectiveLoops();
    const long long prevLoops = completedLoops_;
    const double d = duration_;
    // Also turns NaN into 0.
    if (!(full > 0)) full = 0;
    bool complete = false;
    long long newLoops;
    double pos;
    if (forceComplete) {
        // Forcing an endless tween ends it after the current loop: with 3 loops done, the count
        // becomes 4.
        newLoops = loops < 0 ? prevLoops + 1 : loops;
        pos = d;
        complete = true;
    } else if (d <= 0) {
        // A zero duration cannot be divided by. A finite tween completes at once, while an endless
        // one counts one loop per step and does not complete.
        newLoops = loops < 0 ? prevLoops + 1 : loops;
        pos = 0;
        complete = loops >= 0;
    } else if (loops >= 0 && full >= d * static_cast<double>(loops)) {
        newLoops = loops;
        // The end belongs to the last loop, not to the start of another one. With 3 loops of 2
        // seconds, 6 seconds gives loop count 3 at position 2.
        pos = d;
        complete = true;
    } else {
        // With a duration of 2, 5 seconds gives 2 whole loops and position 1 in the third.
        double whole = std::floor(full / d);
        // Converting a double too large for long long is undefined, hence the cap.
        newLoops = whole < 9e15 ? static_cast<long long>(whole) : 9000000000000000LL;
        pos = full - whole * d;
        // Rounding in the subtraction can leave a value slightly below 0.
        if (pos < 0) pos = 0;
    }
    const bool atLoopEnd = complete || d <= 0;
    // The loop being shown, counted from 0. At a loop's end that is the loop just finished: a Yoyo
    // tween with 2 loops ends on index 1, which runs backward, and so comes to rest at its start
    // value.
    const long long loopIndex = atLoopEnd ? std::max(newLoops - 1, 0LL) : newLoops;
    const bool backward = loopType_ == LoopType::Yoyo && loopIndex % 2 == 1;
    // A sequence can move a child back before its end; clearing the flag lets onComplete fire
    // again when the end is reached again.
    if (!complete) complete_ = false;
    // The new state is stored before rendering, so a setter that asks for the tween's progress
    // gets the position it is being given.
    completedLoops_ = newLoops;
    position_ = atLoopEnd ? d : pos;
    if (!Render(position_, loopIndex, backward)) {
        KillQuiet();
        return false;
    }
    Fire(&Extras::onUpdate);
    if (!active_) return false;
    // Moving backwards makes newLoops smaller than prevLoops, and no step callback fires.
    for (long long i = prevLoops; i < newLoops && i - prevLoops < kMaxStepCallbacksPerFrame; ++i) {
        Fire(&Extras::onStepComplete);
        if (!active_) return false;
    }
    // Being placed at the end repeatedly fires onComplete once.
    if (complete && !complete_) {
        complete_ = true;
        if (!nested_) playing_ = false;
        Fire(&Extras::onComplete);
        if (!active_) return false;
        // A nested tween is kept alive after completion because its sequence may play it again in
        // a later loop. For the others onKill follows onComplete.
        if (autoKill_ && !nested_) Kill(false);
    }
    return active_;
}

// ----- Tweeners

bool TweenerOf<int>::Startup() {
    if (!getter_ || !setter_) return false;
    // The start value is read at the first update, not when the tween is made, so changes during
    // the delay count. A relative end becomes absolute here: start 5 and end 3 give 8.
    start_ = getter_();
    if (relative_) end_ += start_;
    return true;
}

bool TweenerOf<int>::Render(double position, long long loopIndex, bool backward) {
    if (TargetGone() || !setter_) return false;
    // A zero duration shows the finished state, which for a backward loop is the start value.
    float t = duration_ > 0 ? static_cast<float>(position / duration_) : 1;
    if (t > 1) t = 1;
    if (backward) t = 1 - t;
    double e = EaseAt(t);
    // Each finished loop adds one whole change. From 10 to 20, halfway through loop index 2,
    // progress is 2.5 and the value 35.
    if (loopType_ == LoopType::Incremental) e += static_cast<double>(loopIndex);
    double v = std::round(start_ + (end_ - start_) * e);
    constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    // Overshoot and incremental loops can leave the range of int, where the cast would be
    // undefined, so the value is clamped first.
    setter_(static_cast<int>(std::clamp(v, lo, hi)));
    return true;
}

// Drops the closures together with whatever they captured. Render tests the setter, so a released
// tween that is still held somewhere renders nothing.
void TweenerOf<int>::Release() {
    getter_ = nullptr;
    setter_ = nullptr;
    Tween::Release();
}

RotationTweener::RotationTweener(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                                 Vector3 endEuler, float duration, RotateMode mode)
    : getter_(std::move(getter)), setter_(std::move(setter)), endEuler_(endEuler) {
    int m = static_cast<int>(mode);
    // Numbers outside the listed modes fall back to Fast, so the switches in Startup and Render
    // need no error case.
    mode_ = m >= 0 && m <= 3 ? mode : RotateMode::Fast;
    SetDuration(duration);
}

// With slerp_ set, the mode and the Euler fields play no part.
RotationTweener::RotationTweener(std::function<Quaternion()> getter, std::function<void(Quaternion)> setter,
                                 Quaternion end, float duration)
    : getter_(std::move(getter)), setter_(std::move(setter)), end_(end), slerp_(true) {
    SetDuration(duration);
}

bool RotationTweener::Startup() {
    if (!getter_ || !setter_) return false;
    start_ = getter_();
    if (slerp_) {
        // Multiplying on the right applies the relative rotation about the axes of the start
        // rotation.
        if (relative_) end_ = start_ * end_;
        return true;
    }
    startEuler_ = start_.eulerAngles();
    switch (mode_) {
        case RotateMode::Fast: {
            Vector3 end = relative_ ? startEuler_ + endEuler_ : endEuler_;
            if (relative_) {
                // A relative turn is taken in full, even beyond 180 degrees; an absolute one takes
                // the shortest way on each axis separately, so 350 to 10 turns by +20.
                change_ = endEuler_;
            } else {
                change_ = {AngleDelta(startEuler_.x, end.x), AngleDelta(startEuler_.y, end.y),
                           AngleDelta(startEuler_.z, end.z)};
            }
            break;
        }
        case RotateMode::FastBeyond360:
            // The difference is not reduced, so going from 0 to 720 makes two whole turns.
            change_ = relative_ ? endEuler_ : endEuler_ - startEuler_;
            break;
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
            // These modes add to the start rotation by nature, so relative_ changes nothing.
            change_ = endEuler_;
            break;
    }
    return true;
}

bool RotationTweener::Render(double position, long long loopIndex, bool backward) {
    if (TargetGone() || !setter_) return false;
    float t = duration_ > 0 ? static_cast<float>(position / duration_) : 1;
    if (t > 1) t = 1;
    if (backward) t = 1 - t;
    float e = EaseAt(t);
    if (loopType_ == LoopType::Incremental) e += static_cast<float>(loopIndex);
    Quaternion q;
    if (slerp_) {
        q = Slerp(start_, end_, e);
    } else {
        switch (mode_) {
            // On the left the turn is about the axes of the space the getter reads in; on the
            // right, in the next case, it is about the object's own axes.
            case RotateMode::WorldAxisAdd: q = Quaternion::Euler(change_ * e) * start_; break;
            case RotateMode::LocalAxisAdd: q = start_ * Quaternion::Euler(change_ * e); break;
            default: q = Quaternion::Euler(startEuler_ + change_ * e); break;
        }
    }
    setter_(q);
    return true;
}

void RotationTweener::Release() {
    getter_ = nullptr;
    setter_ = nullptr;
    Tween::Release();
}

// Any type but CatmullRom is drawn as Linear. Resolution is held to 1..1000: it is a divisor in
// Startup and PointAt, and it sets the size of the length table.
PathTweener::PathTweener(std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                         std::vector<Vector3> waypoints, float duration, PathType type, int resolution, bool closed)
    : getter_(std::move(getter)),
      setter_(std::move(setter)),
      waypoints_(std::move(waypoints)),
      type_(static_cast<int>(type) == 1 ? PathType::CatmullRom : PathType::Linear),
      resolution_(std::clamp(resolution, 1, 1000)),
      closed_(closed) {
    SetDuration(duration);
}

// The point at `u` (0..1) of one segment. Open paths need at least two points, as the ends are
// extended from their neighbours; Startup sees to that.
Vector3 PathTweener::SegmentPoint(int segment, float u) const {
    const int n = static_cast<int>(points_.size());
    auto at = [&](int i) {
        // In C++ the remainder of a negative number is negative, so n is added before the second
        // modulo: index -1 of 4 points becomes 3.
        if (closed_) return points_[static_cast<size_t>(((i % n) + n) % n)];
        // Open ends continue the first and last segment's direction.
        if (i < 0) return points_[0] + (points_[0] - points_[1]);
        if (i >= n) return points_[static_cast<size_t>(n - 1)] + (points_[static_cast<size_t>(n - 1)] - points_[static_cast<size_t>(n - 2)]);
        return points_[static_cast<size_t>(i)];
    };
    Vector3 p1 = at(segment), p2 = at(segment + 1);
    if (type_ == PathType::Linear) return p1 + (p2 - p1) * u;
    Vector3 p0 = at(segment - 1), p3 = at(segment + 2);
    float u2 = u * u, u3 = u2 * u;
    // The Catmull-Rom curve passes through its inner points: at u = 0 the terms reduce to p1, at u
    // = 1 to p2. p0 and p3 only shape the direction there.
    return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 + (p1 * 3 - p0 - p2 * 3 + p3) * u3) * 0.5f;
}

// Builds the point list and a table of the distance travelled at each sample, which PointAt uses
// to move at even speed however long the segments are.
bool PathTweener::Startup() {
    if (!getter_ || !setter_) return false;
    Vector3 from = getter_();
    points_.clear();
    points_.push_back(from);
    // Relative waypoints are all offsets from the start position, not from the waypoint before.
    for (const Vector3& w : waypoints_) points_.push_back(relative_ ? from + w : w);
    // An empty path gets the start twice: one segment of no length, on which the object stays put.
    if (points_.size() < 2) points_.push_back(from);
    if (closed_ && points_.size() < 3) closed_ = false;
    // Closing adds the segment back to the start: 4 points make 3 segments open and 4 closed.
    int segments = static_cast<int>(points_.size()) - (closed_ ? 0 : 1);
    // The leading 0 makes lengths_[i] the distance at sample i. Samples then count from k = 1,
    // since a segment's first point is the last one of the segment before.
    lengths_.assign(1, 0.0f);
    lengths_.reserve(static_cast<size_t>(segments * resolution_) + 1);
    Vector3 prev = points_[0];
    float total = 0;
    for (int s = 0; s < segments; ++s)
        for (int k = 1; k <= resolution_; ++k) {
            Vector3 p = SegmentPoint(s, static_cast<float>(k) / static_cast<float>(resolution_));
            total += (p - prev).magnitude();
            lengths_.push_back(total);
            prev = p;
        }
    totalLength_ = total;
    return true;
}

// Finds the sample interval holding the wanted distance and interpolates within it. With lengths
// 0, 1, 3 and t = 0.5 the target is 1.5, a quarter into the second interval, so sample 1.25; at
// resolution 1 that is segment 1, u 0.25.
Vector3 PathTweener::PointAt(float t) const {
    if (points_.empty()) return {};
    const int samples = static_cast<int>(lengths_.size()) - 1;
    if (samples <= 0 || !(totalLength_ > 0)) return points_[0];
    // Eases that overshoot stop at the ends of the path.
    t = std::clamp(t, 0.0f, 1.0f);
    float target = t * totalLength_;
    auto it = std::lower_bound(lengths_.begin(), lengths_.end(), target);
    // Distance 0 finds entry 0, which has no entry before it; the lower bound of 1 keeps i - 1
    // valid.
    int i = std::clamp(static_cast<int>(it - lengths_.begin()), 1, samples);
    float a = lengths_[static_cast<size_t>(i - 1)], b = lengths_[static_cast<size_t>(i)];
    // Repeated waypoints give equal neighbouring lengths, which must not be divided by.
    float local = b > a ? (target - a) / (b - a) : 0;
    float sample = static_cast<float>(i - 1) + local;  // in samples from the path's start
    // The very end would fall in a segment past the last. With 3 segments of 10 samples, sample 30
    // gives 3, is held to 2, and u becomes 1.
    int segment = std::min(static_cast<int>(sample / static_cast<float>(resolution_)), samples / resolution_ - 1);
    float u = sample / static_cast<float>(resolution_) - static_cast<float>(segment);
    return SegmentPoint(segment, std::clamp(u, 0.0f, 1.0f));
}

// The loop index is ignored, so Incremental loops repeat the same path.
bool PathTweener::Render(double position, long long, bool backward) {
    if (TargetGone() || !setter_) return false;
    float t = duration_ > 0 ? static_cast<float>(position / duration_) : 1;
    if (t > 1) t = 1;
    if (backward) t = 1 - t;
    Vector3 p = PointAt(EaseAt(t));
    if (snapping_) p = tween_detail::Snap(p);
    setter_(p);
    return true;
}

void PathTweener::Release() {
    getter_ = nullptr;
    setter_ = nullptr;
    Tween::Release();
}

// ----- Sequence

Sequence::Sequence() { ease_ = Ease::Linear; }

// The timeline is fixed once it starts: RenderSpan walks items_ while callbacks run and relies on
// the list not growing.
bool Sequence::CanAdd(const char* what) {
    if (!active_ || startupDone_) {
        Debug::LogWarning(std::string("Sequence.") + what + ": the sequence has started or was killed; nothing added");
        return false;
    }
    return true;
}

bool Sequence::Adopt(const std::shared_ptr<Tween>& t, double at) {
    if (!t || t.get() == this || !t->active_ || t->nested_ || t->startupDone_) {
        Debug::LogWarning("Sequence: only a live tween that has not started and is in no sequence can be added");
        return false;
    }
    t->nested_ = true;
    // A child that was paused before being added would otherwise count as paused inside the
    // sequence.
    t->playing_ = true;
    // The child's own delay becomes part of its start time, because GotoFull, which drives it from
    // here on, does not wait for delays.
    double start = at + t->delay_;
    Place({start, t, nullptr});
    // Without the delay, so a joined tween lines up with the slot and not with the delayed start.
    // Appending a 2 second tween with delay 0.5 at length 3 starts it at 3.5 and extends the
    // length to 5.5; a Join then goes in at 3.
    lastStart_ = at;
    double end = start + t->FullDuration();
    if (end > duration_) duration_ = static_cast<float>(end);
    TweenManager::Get().dirty_ = true;  // the manager drops it; this sequence steps it from now on
    return true;
}

Sequence* Sequence::Append(std::shared_ptr<Tween> t) {
    if (CanAdd("Append")) Adopt(t, duration_);
    return this;
}

Sequence* Sequence::Join(std::shared_ptr<Tween> t) {
    if (CanAdd("Join")) Adopt(t, lastStart_);
    return this;
}

Sequence* Sequence::Insert(float atPosition, std::shared_ptr<Tween> t) {
    if (CanAdd("Insert")) Adopt(t, Seconds(atPosition, "insert position"));
    return this;
}

Sequence* Sequence::AppendInterval(float seconds) {
    if (CanAdd("AppendInterval")) {
        // A tween joined after an interval starts with the interval, not after it.
        lastStart_ = duration_;
        duration_ += Seconds(seconds, "interval");
    }
    return this;
}

Sequence* Sequence::AppendCallback(TweenCallback cb) {
    if (CanAdd("AppendCallback") && cb) {
        Place({duration_, nullptr, std::move(cb)});
        lastStart_ = duration_;
    }
    return this;
}

Sequence* Sequence::InsertCallback(float atPosition, TweenCallback cb) {
    if (CanAdd("InsertCallback") && cb) {
        double at = Seconds(atPosition, "insert position");
        Place({at, nullptr, std::move(cb)});
        lastStart_ = at;
        // Without extending the length, a callback placed past the end would not be reached.
        if (at > duration_) duration_ = static_cast<float>(at);
    }
    return this;
}

void Sequence::Place(Item item) {
    // In time order, ties in the order added, so one long step still plays the timeline in order.
    auto at = std::upper_bound(items_.begin(), items_.end(), item.start,
                               [](double start, const Item& i) { return start < i.start; });
    items_.insert(at, std::move(item));
}

void Sequence::FireItem(Item& item) {
    // The callback may kill this sequence. The count keeps Compact from releasing it and clearing
    // items_ while RenderSpan is still walking them.
    TweenCallback cb = item.callback;
    TweenManager& m = TweenManager::Get();
    ++m.firing_;
    Player::Guarded(cb);
    --m.firing_;
}

// Plays the timeline from `from` to `to`, placing the children the span touches and firing the
// callbacks in it if asked. Going back walks the items in reverse, so where several children write
// the same property the earliest has the last word. Returns false once the sequence has been
// killed.
bool Sequence::RenderSpan(double from, double to, bool callbacks) {
    const size_t n = items_.size();
    if (to >= from) {
        for (size_t i = 0; i < n; ++i) {
            Item& item = items_[i];
            if (item.tween) {
                Tween& c = *item.tween;
                if (!c.active_) continue;
                double end = item.start + c.FullDuration();
                // Leaves out children not yet reached and those already finished before this span.
                if (to < item.start || from >= end) continue;
                // The timeline's end is every child's end (its length is kept in single precision).
                bool atEnd = to >= duration_ || end - to <= 1e-6;
                // At the end the child gets exactly its full duration, since a rounding error just
                // below would leave it uncompleted.
                c.GotoFull(atEnd ? end - item.start : std::min(to - item.start, end - item.start));
            } else if (callbacks && from < item.start && item.start <= to) {
                // The span excludes `from` and includes `to`, so a callback on the border of two
                // steps fires once. Starting from -1 lets one at time 0 fire.
                FireItem(item);
            }
            if (!active_) return false;
        }
    } else {
        for (size_t i = n; i-- > 0;) {
            Item& item = items_[i];
            if (item.tween) {
                Tween& c = *item.tween;
                if (!c.active_) continue;
                double end = item.start + c.FullDuration();
                // Leaves out children this span had not entered and those that remain finished.
                if (from <= item.start || to >= end) continue;
                // Moving to before the child's start puts it at its first value.
                c.GotoFull(std::max(to - item.start, 0.0));
            } else if (callbacks && to <= item.start && item.start < from) {
                FireItem(item);
            }
            if (!active_) return false;
        }
    }
    return true;
}

bool Sequence::Render(double position, long long loopIndex, bool backward) {
    const double d = duration_;
    // `position` runs forward even in a backward loop; `s` is the mirrored place on the timeline.
    double s = backward ? d - position : position;
    if ((curve_ || ease_ != Ease::Linear) && d > 0)
        s = d * EaseAt(static_cast<float>(s / d));
    if (loopIndex != renderedLoop_) {
        // Finish the loop shown last, then move to where the new loop begins.
        bool prevBackward = loopType_ == LoopType::Yoyo && renderedLoop_ % 2 == 1;
        double endS = prevBackward ? 0 : d;
        // What was left of the previous loop is played with its callbacks. Loops that lie wholly
        // within one long step are not played one by one.
        if (!RenderSpan(renderedS_, endS, true)) return false;
        double startS = backward ? d : 0;
        // A restarting loop jumps back to its start without callbacks. A Yoyo loop begins where
        // the last one ended, so there is nothing to move.
        if (startS != endS && !RenderSpan(endS, startS, false)) return false;
        // -1 stands for just before the start, so items at time 0 belong to the new loop's first
        // span. A backward loop starts at the end itself, and a callback exactly there does not
        // fire a second time.
        renderedS_ = startS == 0 ? -1 : startS;
        renderedLoop_ = loopIndex;
    }
    if (!RenderSpan(renderedS_, s, true)) return false;
    renderedS_ = s;
    return true;
}

void Sequence::Rewind() {
    // Puts the children back silently; the callbacks passed on the way do not fire.
    if (renderedS_ > 0) RenderSpan(renderedS_, 0, false);
    renderedS_ = -1;
    renderedLoop_ = 0;
}

void Sequence::KillQuiet() {
    if (!active_) return;
    // The sequence goes inactive first, then its children; no onKill fires for them.
    Tween::KillQuiet();
    for (Item& item : items_)
        if (item.tween) item.tween->KillQuiet();
}

void Sequence::Release() {
    // The children have left the manager's list, so their release is up to the sequence.
    for (Item& item : items_)
        if (item.tween) item.tween->Release();
    items_.clear();
    Tween::Release();
}

// ----- TweenManager

TweenManager& TweenManager::Get() {
    // Never freed: tweens may be killed during static destruction.
    static TweenManager* m = new TweenManager;
    return *m;
}

void TweenManager::EnsureHook() {
    // The token lives as long as the player keeps the hook. When it expires, the next Add hooks
    // into the current player; with no player the tween is listed all the same and a later Add
    // tries again.
    if (!hook_.expired()) return;
    Player* p = Player::Current();
    if (!p) return;
    auto token = std::make_shared<int>(0);
    if (p->AddPhaseHook(Phase::Tweens, [token] { Get().Update(Time::deltaTime(), Time::unscaledDeltaTime()); }))
        hook_ = token;
}

void TweenManager::Add(std::shared_ptr<Tween> t) {
    if (!t) return;
    EnsureHook();
    tweens_.push_back(std::move(t));
    // laneOf_ runs parallel to tweens_; -1 means no lane.
    laneOf_.push_back(-1);
}

// Steps one lane without touching its tween in the usual case. On false nothing has been advanced,
// and the caller sends the tween through Update with the same step.
inline bool TweenManager::StepLane(std::int32_t lane, const double (&steps)[2]) {
    FloatLane& l = lanes_[static_cast<size_t>(lane)];
    if (!l.tween) return false;
    if ((l.rare & FloatLane::kTargeted) && l.tween->TargetGone()) {
        l.tween->Unlane();
        return false;
    }
    // The steps of Tween::Update's first path and TweenerOf<float>::Render, on the lane's copies.
    const double full = l.position + steps[l.independent];
    if (!(full < l.duration)) {
        // Reaching the end needs the bookkeeping of GotoFull. Unlane writes back the position
        // before this step, so Update adds the step once.
        l.tween->Unlane();
        return false;
    }
    l.position = full;
    float t = static_cast<float>(full) / l.duration;
    if (t > 1) t = 1;
    float e = EvaluateEase(static_cast<Ease>(l.ease), t, l.overshoot, l.period);
    float v;
    if (l.rare) [[unlikely]] {
        if (l.rare & FloatLane::kIncremental) e += 0.0f;
        v = l.start + l.change * e;
        if (l.rare & FloatLane::kSnapping) v = tween_detail::Snap(v);
    } else {
        v = l.start + l.change * e;
    }
    // Nothing of the lane is read after: the setter may take the clock back or start tweens.
    l.setter(v);
    return true;
}

void TweenManager::Update(float dt, float unscaledDt) {
    // A setter may step the player again: the outer pass still owns the list.
    const bool outer = !updating_;
    // While this is set Compact returns at once, so indexes and the raw pointers taken from the
    // list stay good throughout the pass.
    updating_ = true;
    // Tweens added during the pass start next frame; removals wait for the end of the pass.
    const size_t n = tweens_.size();
    // As Tween::Update takes them: a negative step stands still.
    const double steps[2] = {dt > 0 ? dt : 0.0f, unscaledDt > 0 ? unscaledDt : 0.0f};
    for (size_t i = 0; i < n; ++i) {
        if (std::int32_t lane = laneOf_[i]; lane >= 0) {
            try {
                if (StepLane(lane, steps)) continue;
            } catch (...) {
                LogCallbackException();
                tweens_[i]->KillQuiet();
                continue;
            }
            // The lane was given up, now or earlier; the tween continues below as an ordinary one.
            laneOf_[i] = -1;
        }
        Tween* t = tweens_[i].get();
        if (!t->active_ || !t->playing_ || t->nested_) continue;
        try {
            const float step = t->independent_ ? unscaledDt : dt;
            t->Update(step);
            // Lanes are made in the outer pass alone: an inner pass runs inside some setter,
            // perhaps one called from a lane, and growing lanes_ would move that lane.
            if (outer && t->kind_ == tween_detail::Kind::Float) TryLane(i);
        } catch (...) {
            // A getter or setter that throws ends its tween; the others go on.
            LogCallbackException();
            t->KillQuiet();
        }
    }
    if (!outer) return;
    updating_ = false;
    // Tweens that keep leaving and re-entering their lane (an ease set every frame) leave holes.
    if (deadLanes_ > lanes_.size() / 2 + 64) dirty_ = true;
    if (dirty_) Compact();
}

// Gives tween `i` a lane if it is in the plain middle of a single loop: started, playing, past its
// delay, with a listed ease, no curve and no onUpdate. The caller must have checked that its kind
// is Float, as the cast relies on it.
void TweenManager::TryLane(size_t i) {
    if (i >= tweens_.size() || laneOf_[i] >= 0) return;
    auto* t = static_cast<TweenerOf<float>*>(tweens_[i].get());
    if (t->lane_ >= 0 || !t->active_ || !t->playing_ || t->nested_ || t->complete_ || !t->started_ ||
        t->loops_ != 1 || t->completedLoops_ != 0 || t->elapsedDelay_ < t->delay_ || t->curve_ || !t->setter_ ||
        static_cast<unsigned>(t->ease_) >= static_cast<unsigned>(kEaseCount) ||
        (t->extras_ && t->extras_->onUpdate) || !(t->position_ < t->duration_) || lanes_.size() >= INT32_MAX)
        return;
    FloatLane l{};
    l.position = t->position_;
    l.duration = t->duration_;
    l.start = t->start_;
    l.change = t->change_;
    l.overshoot = t->overshoot_;
    l.period = t->period_;
    l.ease = static_cast<std::uint8_t>(t->ease_);
    l.independent = t->independent_;
    // Collects the uncommon needs into one byte, so the usual lane tests a single value.
    l.rare = static_cast<std::uint8_t>((t->snapping_ ? FloatLane::kSnapping : 0) |
                                       (t->loopType_ == LoopType::Incremental ? FloatLane::kIncremental : 0) |
                                       (t->target_.HasTarget() ? FloatLane::kTargeted : 0));
    l.setter = t->setter_;
    l.tween = t;
    t->lane_ = static_cast<std::int32_t>(lanes_.size());
    laneOf_[i] = t->lane_;
    lanes_.push_back(std::move(l));
}

double Tween::PositionNow() const {
    if (lane_ < 0) return position_;
    // While a tween is in a lane, its own position_ is out of date.
    return TweenManager::Get().lanes_[static_cast<size_t>(lane_)].position;
}

// Requires a lane. The slot is emptied but not erased, because the other tweens refer to theirs by
// index; Compact closes the gaps.
void Tween::UnlaneSlow() {
    TweenManager::FloatLane& l = TweenManager::Get().lanes_[static_cast<size_t>(lane_)];
    position_ = l.position;
    l.tween = nullptr;
    lane_ = -1;
    ++TweenManager::Get().deadLanes_;
}

void TweenManager::Compact() {
    // dirty_ stays set, so the work is done by a later call.
    if (updating_ || firing_ > 0) return;
    // Cleared before anything is released: teardown that kills further tweens marks the list
    // again.
    dirty_ = false;
    std::vector<std::shared_ptr<Tween>> gone;
    // Stable, so the remaining tweens keep the order in which they are stepped.
    auto keep = std::stable_partition(tweens_.begin(), tweens_.end(),
                                      [](const std::shared_ptr<Tween>& t) { return t->active_ && !t->nested_; });
    for (auto it = keep; it != tweens_.end(); ++it) {
        (*it)->Unlane();
        // Nested tweens leave the list too, but a live one is not released, as its sequence still
        // plays it.
        if (!(*it)->active_) gone.push_back(*it);
    }
    tweens_.erase(keep, tweens_.end());
    // The lanes again in list order, without the ones given back.
    std::vector<FloatLane> lanes;
    laneOf_.assign(tweens_.size(), -1);
    for (size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = *tweens_[i];
        if (t.lane_ < 0) continue;
        FloatLane& l = lanes_[static_cast<size_t>(t.lane_)];
        // Renumbers the tween's lane and the parallel index together; the two must agree.
        t.lane_ = laneOf_[i] = static_cast<std::int32_t>(lanes.size());
        lanes.push_back(std::move(l));
    }
    lanes.swap(lanes_);  // `lanes` now holds the setter copies of the lanes given back
    deadLanes_ = 0;
    // Released after the list is settled: dropping a script callback may run arbitrary teardown.
    for (auto& t : gone) t->Release();
    // Last, because destroying setter copies can run teardown as well.
    lanes.clear();
}

namespace {
// A completing kill runs setters: one that throws ends its tween and the kill goes on to the next.
void KillGuarded(Tween& t, bool complete) {
    try {
        t.Kill(complete);
    } catch (...) {
        LogCallbackException();
        // The second attempt skips completion and so runs no setters. If the tween had already
        // become inactive it does nothing.
        t.Kill(false);
    }
}
}  // namespace

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    // Callbacks may add tweens while this runs; those live on.
    const size_t n = tweens_.size();
    // Setters run by a completing kill may themselves cause a Compact, which shortens the list;
    // hence the second bound.
    for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
        // A copy of the pointer keeps the tween alive even if its own callbacks remove it from the
        // list.
        std::shared_ptr<Tween> t = tweens_[i];
        // Children are killed with their sequence, which counts as one.
        if (!t->active_ || t->nested_) continue;
        KillGuarded(*t, complete);
        ++killed;
    }
    if (dirty_) Compact();
    return killed;
}

int TweenManager::KillTarget(const Object* target, bool complete) {
    // A null target kills nothing.
    if (!target) return 0;
    int killed = 0;
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
        std::shared_ptr<Tween> t = tweens_[i];
        // Compares addresses only.
        if (!t->active_ || t->nested_ || t->target_.raw() != target) continue;
        KillGuarded(*t, complete);
        ++killed;
    }
    if (dirty_) Compact();
    return killed;
}

int TweenManager::KillId(const Variant& id, bool complete) {
    int killed = 0;
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
        std::shared_ptr<Tween> t = tweens_[i];
        if (!t->active_ || t->nested_ || !SameId(t->id(), id)) continue;
        KillGuarded(*t, complete);
        ++killed;
    }
    if (dirty_) Compact();
    return killed;
}

int TweenManager::TotalPlaying() const {
    int n = 0;
    for (const auto& t : tweens_) n += t->IsPlaying() && !t->nested_;
    return n;
}

int TweenManager::TotalActive() const {
    int n = 0;
    for (const auto& t : tweens_) n += t->active_ && !t->nested_;
    return n;
}

void TweenManager::Clear() {
    // KillQuiet runs no callbacks, so the list cannot change under this loop. Called from within a
    // pass or a callback, the removal itself waits for a later Compact.
    for (auto& t : tweens_) t->KillQuiet();
    Compact();
}

}  // namespace engine
