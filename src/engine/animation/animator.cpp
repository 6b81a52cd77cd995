/*
 * Builds animator controllers from JSON and plays them. A step first binds to the current
 * controller, then moves the clock, delivers the events it crossed and last tries the transitions.
 * Event receivers run in the middle of a step and may call back into the animator, so the step
 * compares state_ with the state it began in before going on. state_ points into the controller's
 * states vector, which therefore must not be resized while an animator plays it.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/asset_hooks.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

namespace {

// Deliveries of one event per advance, so a huge step on a short looping clip stays bounded.
constexpr long kMaxCyclesPerStep = 64;

// Names are case-sensitive, and an unknown one aborts the load instead of falling back to a
// default.
AnimatorCondition::Mode ModeOf(const std::string& s) {
    using M = AnimatorCondition::Mode;
    static const std::map<std::string, M> modes{{"If", M::If},         {"IfNot", M::IfNot},   {"Greater", M::Greater},
                                                {"Less", M::Less},     {"Equals", M::Equals}, {"NotEqual", M::NotEqual}};
    auto it = modes.find(s);
    if (it == modes.end()) throw std::runtime_error("unknown condition mode \"" + s + "\"");
    return it->second;
}

AnimatorController::ParameterType TypeOfParameter(const std::string& s) {
    using T = AnimatorController::ParameterType;
    if (s == "Float") return T::Float;
    if (s == "Int") return T::Int;
    if (s == "Bool") return T::Bool;
    if (s == "Trigger") return T::Trigger;
    throw std::runtime_error("unknown parameter type \"" + s + "\"");
}

// The constant exists for its initializer, which registers the loader during static initialization
// without an explicit call.
const bool kKindRegistered = [] {
    RegisterAssetKind("AnimatorController", AssetKind{[](const std::string& name, std::string data, const std::string&) {
        return std::static_pointer_cast<Asset>(AnimatorController::FromJson(name, Json::parse(data)));
    }, false, {}});
    return true;
}();

}  // namespace

// upper_bound puts a new event behind those with the same time, so equal times keep the order they
// were added in. Advance relies on this sorting to deliver in time order.
void AnimationClip::AddEvent(AnimationEvent e) {
    auto at = std::upper_bound(events.begin(), events.end(), e.time,
                               [](float t, const AnimationEvent& x) { return t < x.time; });
    events.insert(at, std::move(e));
}

// With duplicate names the first state wins. The result points into states and is invalid once
// that vector reallocates.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (auto& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

// Lists clips by first use in the states, each once by identity; a clip that no state plays is
// absent.
std::vector<std::shared_ptr<AnimationClip>> AnimatorController::animationClips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    for (auto& s : states)
        if (s.clip && std::find(out.begin(), out.end(), s.clip) == out.end()) out.push_back(s.clip);
    return out;
}

// Clips are read before states because states look them up by name.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const std::string& name, const Json& data) {
    auto c = std::make_shared<AnimatorController>();
    c->set_name(name);
    std::map<std::string, std::shared_ptr<AnimationClip>> clips;
    for (const auto& j : data.value("clips", Json::array())) {
        auto clip = std::make_shared<AnimationClip>();
        clip->set_name(j.at("name").get<std::string>());
        clip->length = j.value("length", 1.0f);
        // Written as a negation so that NaN fails too. Playback divides by the length, so zero
        // must not get through.
        if (!(clip->length > 0) || !std::isfinite(clip->length))
            throw std::runtime_error("clip \"" + clip->name() + "\" has no positive length");
        clip->loop = j.value("loop", false);
        for (const auto& e : j.value("events", Json::array()))
            clip->AddEvent({e.value("time", 0.0f), e.at("functionName").get<std::string>(), e.value("stringParameter", "")});
        clips[clip->name()] = clip;
    }
    for (const auto& j : data.value("parameters", Json::array()))
        c->parameters.push_back({j.at("name").get<std::string>(), TypeOfParameter(j.value("type", "Trigger")),
                                 j.value("default", 0.0f)});
    for (const auto& j : data.value("states", Json::array())) {
        AnimatorState s;
        s.name = j.at("name").get<std::string>();
        // A missing or unknown clip name is no error: the state stays without a clip and is timed
        // as if it lasted one second.
        if (auto it = clips.find(j.value("clip", "")); it != clips.end()) s.clip = it->second;
        s.speed = j.value("speed", 1.0f);
        for (const auto& t : j.value("transitions", Json::array())) {
            AnimatorTransition tr;
            tr.destination = t.at("to").get<std::string>();
            tr.hasExitTime = t.value("hasExitTime", false);
            tr.exitTime = t.value("exitTime", 1.0f);
            tr.duration = t.value("duration", 0.0f);
            for (const auto& k : t.value("conditions", Json::array()))
                tr.conditions.push_back({ModeOf(k.value("mode", "If")), k.at("parameter").get<std::string>(), k.value("threshold", 0.0f)});
            s.transitions.push_back(std::move(tr));
        }
        c->states.push_back(std::move(s));
    }
    // Destinations are checked only after all states are read, since a transition may name a state
    // further down.
    for (auto& s : c->states)
        for (auto& t : s.transitions)
            if (!c->FindState(t.destination)) throw std::runtime_error("transition to unknown state \"" + t.destination + "\"");
    return c;
}

// Clearing state_ makes the next step enter the default state, even when the same controller is
// set again. Parameter values survive in that case, because EnsureState resets them only for a
// different controller.
void Animator::set_controller(AnimatorController* c) {
    runtimeAnimatorController = Ref<AnimatorController>(c);
    state_ = nullptr;
}

// Binds lazily to the controller. Comparing with stateOwner_ also notices a direct assignment to
// the public field, and dropping state_ then keeps it from pointing into the former controller.
void Animator::EnsureState() {
    AnimatorController* c = runtimeAnimatorController.get();
    if (c != stateOwner_) {
        state_ = nullptr;
        stateOwner_ = c;
        values_.clear();
        // Triggers start unset whatever default the data gives them.
        if (c)
            for (auto& p : c->parameters) values_[p.name] = p.type == AnimatorController::ParameterType::Trigger ? 0 : p.defaultValue;
    }
    if (!state_ && c && !c->states.empty()) Enter(c->states.front(), 0, 0);
}

void Animator::Enter(const AnimatorState& s, float normalizedTime, float fade) {
    state_ = &s;
    double length = s.clip ? s.clip->length : 1;
    double at = std::isfinite(normalizedTime) ? normalizedTime : 0;
    cycles_ = 0;
    time_ = at * length;
    if (s.clip && s.clip->loop && length > 0) {
        cycles_ = std::floor(at);
        time_ = (at - cycles_) * length;
    }
    // Events are matched strictly after the old time, which would miss one at exactly 0; this flag
    // lets the first step include it.
    fresh_ = time_ == 0 && cycles_ == 0;
    // The fade is only a countdown read by IsInTransition. The new state is current at once, and a
    // fade of 0 ends one still running.
    transitionLeft_ = fade;
}

void Animator::Update() { Advance(Time::deltaTime(), fireEvents); }

void Animator::Advance(float dt, bool deliverEvents) {
    EnsureState();
    if (!state_) return;
    // The fade runs on the plain time step, unaffected by either speed.
    if (transitionLeft_ > 0) transitionLeft_ = std::max(0.0f, transitionLeft_ - dt);
    const AnimatorState* s = state_;
    double step = static_cast<double>(dt) * speed * s->speed;
    // A NaN or infinity in time_ would never leave it again. The step becomes 0 instead, so
    // transitions are still tried, and the warning appears once per animator.
    if (!std::isfinite(step)) {
        if (!warnedStep_) Debug::LogWarning("Animator on '" + (gameObject() ? gameObject()->name() : std::string()) +
                                            "': a speed or time step that is not finite; the clock holds still");
        warnedStep_ = true;
        step = 0;
    }
    const double before = time_;
    const double after = time_ + step;
    AnimationClip* clip = s->clip.get();
    const double len = clip ? clip->length : 1;
    const bool loops = clip && clip->loop && len > 0;
    // Whole cycles ended by this step (loops only), bounded before any conversion.
    const double ended = loops ? std::floor(after / len) : 0;
    // Only forward steps deliver events; playing backwards moves the clock silently.
    if (clip && deliverEvents && step > 0 && !clip->events.empty()) {
        const bool bounded = ended > kMaxCyclesPerStep;
        // The cap is decided on the double, since converting a value too large for long is
        // undefined.
        const long last = bounded ? kMaxCyclesPerStep : static_cast<long>(ended);
        const double endInLast = loops ? after - ended * len : after;
        auto events = clip->events;  // a receiver may change the clip
        // Cycle 0 is the one the step starts in (when not cut short), the last the one it ends in;
        // a clip that does not loop plays its events once.
        for (long c = 0; c <= last; ++c) {
            for (auto& e : events) {
                const double t = e.time;
                // The old time is excluded and the new one included, so an event on the border of
                // two steps fires once. With steps 0.5 to 0.75 and 0.75 to 1, an event at 0.75
                // belongs to the first.
                bool from = c == 0 && !bounded ? t > before || (fresh_ && t == 0 && before == 0) : t >= 0;
                bool to = c == last ? t <= endInLast : t <= len;
                // Once a receiver has moved to another state, the remaining events of this one are
                // dropped.
                if (from && to && state_ == s) Deliver(e);
            }
        }
    }
    if (step > 0) fresh_ = false;
    if (state_ != s) return;  // a receiver switched the state
    if (loops) {
        // floor makes ended negative for backward steps. With length 2, going from 0.5 by -1 gives
        // after -0.5 and ended -1, so time_ becomes 1.5 and one cycle is taken off.
        cycles_ += ended;
        time_ = after - ended * len;
        if (!(time_ >= 0 && time_ < len)) time_ = std::fmod(std::fmod(after, len) + len, len);  // rounding at huge steps
    } else {
        // Time runs on past the end of a clip that plays once, so exit times above 1 can still be
        // reached.
        time_ = after;
    }
    if (state_ != s) return;  // a receiver switched the state
    // At most one transition per step.
    double length = s->clip ? s->clip->length : 1;
    // Completed cycles are part of the value, so an exit time of 2.5 on a looping clip means
    // halfway through the third pass.
    double normalized = cycles_ + time_ / length;
    // List order is priority: the first transition that passes is taken.
    for (auto& t : s->transitions) {
        if (t.hasExitTime && normalized < t.exitTime) continue;
        // With neither exit time nor conditions nothing would hold the transition back, so it is
        // ignored.
        if (!t.hasExitTime && t.conditions.empty()) continue;
        if (!ConditionsHold(t)) continue;
        // Taking a transition uses up the triggers it tested; other parameter types keep their
        // values, as do triggers it did not test.
        for (auto& k : t.conditions)
            if (auto it = values_.find(k.parameter); it != values_.end() && stateOwner_) {
                for (auto& p : stateOwner_->parameters)
                    if (p.name == k.parameter && p.type == AnimatorController::ParameterType::Trigger) it->second = 0;
            }
        if (const AnimatorState* next = stateOwner_->FindState(t.destination)) Enter(*next, 0, t.duration);
        break;
    }
}

// All conditions must hold, and an empty list does, which lets transitions with only an exit time
// through. A parameter with no stored value reads as 0, so IfNot passes on it and If fails.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (auto& k : t.conditions) {
        auto it = values_.find(k.parameter);
        float v = it == values_.end() ? 0 : it->second;
        using M = AnimatorCondition::Mode;
        bool ok = false;
        switch (k.mode) {
        case M::If: ok = v != 0; break;
        case M::IfNot: ok = v == 0; break;
        case M::Greater: ok = v > k.threshold; break;
        case M::Less: ok = v < k.threshold; break;
        case M::Equals: ok = v == k.threshold; break;
        case M::NotEqual: ok = v != k.threshold; break;
        }
        if (!ok) return false;
    }
    return true;
}

// The event counts as delivered even if nobody takes it. Every enabled target is asked, not just
// the first that accepts.
void Animator::Deliver(const AnimationEvent& e) {
    GameObject* obj = gameObject();
    if (!obj) return;
    ++eventsDelivered_;
    bool taken = false;
    // A snapshot: a receiver may add or destroy components.
    std::vector<Ref<Component>> targets;
    for (auto& c : obj->components()) targets.emplace_back(c.get());
    for (auto& ref : targets) {
        // Resolved anew for each target, as an earlier receiver may have destroyed it.
        // dynamic_cast turns a null pointer into null, so one test covers both a lost component
        // and one that takes no events.
        Component* c = ref.get();
        auto* target = dynamic_cast<AnimationEventTarget*>(c);
        if (!target || !c->enabled()) continue;
        // The call stands left of the "or" so that short-circuiting can't skip it after an earlier
        // target took the event.
        Player::Guarded([&] { taken = target->OnAnimationEvent(e.functionName, e) || taken; });
    }
    if (!taken)
        Debug::LogError("AnimationEvent '" + e.functionName + "' on animating object '" + obj->name() +
                        "' has no receiver! Are you missing a component?");
}

// All parameter kinds share one float map, and no setter checks the declared type. A trigger is a
// 1 that stays until a transition testing it is taken or something overwrites it.
void Animator::SetTrigger(const std::string& name) { values_[name] = 1; }
void Animator::ResetTrigger(const std::string& name) { values_[name] = 0; }
void Animator::SetBool(const std::string& name, bool v) { values_[name] = v ? 1.0f : 0.0f; }
bool Animator::GetBool(const std::string& name) const {
    auto it = values_.find(name);
    return it != values_.end() && it->second != 0;
}
// Stored as float, so integers are exact only up to 16777216 in magnitude.
void Animator::SetInteger(const std::string& name, int v) { values_[name] = static_cast<float>(v); }
int Animator::GetInteger(const std::string& name) const {
    auto it = values_.find(name);
    // The cast cuts toward zero: a stored 2.7 reads as 2.
    return it == values_.end() ? 0 : static_cast<int>(it->second);
}
void Animator::SetFloat(const std::string& name, float v) { values_[name] = v; }
float Animator::GetFloat(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
}

bool Animator::Play(const std::string& state, float normalizedTime) {
    // Binding first makes the lookup use the current controller, even before the first update.
    EnsureState();
    const AnimatorState* s = stateOwner_ ? stateOwner_->FindState(state) : nullptr;
    if (!s) return false;
    Enter(*s, normalizedTime, 0);
    return true;
}

bool Animator::CrossFade(const std::string& state, float duration) {
    EnsureState();
    const AnimatorState* s = stateOwner_ ? stateOwner_->FindState(state) : nullptr;
    if (!s) return false;
    // A negative or NaN duration fails the comparison and becomes 0.
    Enter(*s, 0, duration > 0 ? duration : 0);
    return true;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    AnimatorStateInfo info;
    // After a controller swap state_ still belongs to the former one until the next step, so
    // defaults are returned instead of reading through it.
    if (!state_ || runtimeAnimatorController.get() != stateOwner_) return info;
    info.name = state_->name;
    info.length = state_->clip ? state_->clip->length : 0;
    // Without a clip the length is reported as 0, yet the time is divided by 1.
    info.normalizedTime = static_cast<float>(cycles_ + time_ / (state_->clip ? state_->clip->length : 1));
    info.speed = state_->speed;
    return info;
}

ENGINE_REGISTER_TYPE(AnimationClip, "AnimationClip") {
    type.Base<Asset>().Field("length", &AnimationClip::length).Field("loop", &AnimationClip::loop);
}
ENGINE_REGISTER_TYPE(AnimatorController, "AnimatorController") {
    type.Base<Asset>().Property("animationClips", &AnimatorController::animationClips);
}
ENGINE_REGISTER_TYPE(AnimatorStateInfo, "AnimatorStateInfo") {
    type.Field("normalizedTime", &AnimatorStateInfo::normalizedTime)
        .Field("length", &AnimatorStateInfo::length)
        .Field("speed", &AnimatorStateInfo::speed)
        .Method("IsName", [](AnimatorStateInfo* i, const std::string& n) { return i->IsName(n); });
}
// Scripts get the manual Update, which delivers events regardless of fireEvents.
ENGINE_REGISTER_TYPE(Animator, "Animator") {
    type.Base<Component>()
        .Field("runtimeAnimatorController", &Animator::runtimeAnimatorController)
        .Field("fireEvents", &Animator::fireEvents)
        .Field("speed", &Animator::speed)
        .Method("Update", [](Animator* a, float dt) { a->Update(dt); })
        .Method("SetTrigger", &Animator::SetTrigger)
        .Method("ResetTrigger", &Animator::ResetTrigger)
        .Method("SetBool", &Animator::SetBool)
        .Method("GetBool", &Animator::GetBool)
        .Method("SetInteger", &Animator::SetInteger)
        .Method("GetInteger", &Animator::GetInteger)
        .Method("SetFloat", &Animator::SetFloat)
        .Method("GetFloat", &Animator::GetFloat)
        .Method("Play", [](Animator* a, const std::string& s) { return a->Play(s); })
        .Method("CrossFade", &Animator::CrossFade)
        .Method("IsInTransition", &Animator::IsInTransition)
        .Method("GetCurrentAnimatorStateInfo", [](Animator* a, int layer) {
            // The script receives a snapshot that doesn't follow the animator afterwards.
            return std::make_shared<AnimatorStateInfo>(a->GetCurrentAnimatorStateInfo(layer));
        });
}

}  // namespace engine
