/*
 * Runs the game loop and keeps the state that lives through it: scenes, component lists, routines,
 * asynchronous operations and deferred destruction. Step advances the clocks, catches up on fixed
 * steps, runs the frame phases in order, and ends with EndOfFrame, which carries out queued
 * destruction and scene loads. Removal is mostly deferred: components, routines and buried objects
 * are marked during the frame and dropped at its end, which lets the passes walk their lists by
 * index while callbacks add to them. Exceptions from component callbacks and handlers are logged,
 * so one failing callback does not stop the others.
 */
#include "engine/player.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/log.h"
#include "engine/thread.h"

namespace engine {

Player* Player::current_ = nullptr;

// Call it only from inside a catch block: it rethrows the current exception to learn its type, and
// a bare throw with no exception in flight ends the process.
void LogCallbackException() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogException(e);
    } catch (...) {
        Debug::Write(LogType::Exception, "unknown exception");
    }
}

// Gives a separate list of pointers, so callers can destroy roots while walking it without
// disturbing the scene's own container.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    const auto& items = roots_.items();
    std::vector<GameObject*> out;
    out.reserve(items.size());
    for (auto& r : items) out.push_back(r.get());
    return out;
}

Player::Player() {
    SetMainThread();
    current_ = this;
    // Kept outside scenes_, which is why LoadSceneNow does not touch its objects. DestroyAll still
    // reaches them, because scenes() appends this scene last.
    ddolScene_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    activeScene_ = CreateScene("Untitled");
    BuildPhases();
}

Player::~Player() {
    DestroyAll();
    // A newer player may have taken over the pointer, and it must stay current.
    if (current_ == this) current_ = nullptr;
}

Player* Player::Current() { return current_; }

Scene* Player::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name, nextSceneHandle_++));
    return scenes_.back().get();
}

std::vector<Scene*> Player::scenes() const {
    std::vector<Scene*> out;
    for (auto& s : scenes_) out.push_back(s.get());
    out.push_back(ddolScene_.get());
    return out;
}

// ---- frame ----

void Player::Step(double dt) {
    if (quit_) return;
    if (dt < 0) dt = 0;
    ++frameCount_;
    unscaledDeltaTime_ = static_cast<float>(dt);
    // Scaled and unscaled clocks part here. With dt 0.02 and a time scale of 0.5, deltaTime_ is
    // 0.01 and time_ grows by 0.01, while unscaledTime_ and realtime_ grow by 0.02.
    deltaTime_ = static_cast<float>(dt * timeScale_);
    time_ += dt * timeScale_;
    unscaledTime_ += dt;
    realtime_ += dt;

    // Comes after the clocks, because the number of fixed steps depends on the new time_, and
    // before the frame phases, so Update sees the results of this frame's fixed steps.
    RunFixedSteps();
    RunPhases(framePhases_);
    EndOfFrame();
}

void Player::BuildPhases() {
    auto entry = [](const char* name, std::function<void()> work = nullptr) {
        return PhaseEntry{name, std::move(work), {}};
    };
    fixedPhases_.clear();
    // Pending Starts run here as well as in the frame's Start phase, so a component queued before
    // a fixed step gets Start before its first FixedUpdate.
    fixedPhases_.push_back(entry(Phase::FixedUpdate, [this] {
        RunStarts();
        CallPhase<2>([](Component* c) { c->FixedUpdate(); });
    }));
    // An entry without work is a named place in the order, where only hooks added through
    // AddPhaseHook run.
    fixedPhases_.push_back(entry(Phase::Physics));
    fixedPhases_.push_back(entry(Phase::FixedRoutines, [this] { ResumeRoutines(WaitKind::FixedStep); }));
    framePhases_.clear();
    framePhases_.push_back(entry(Phase::Input));
    framePhases_.push_back(entry(Phase::Start, [this] { RunStarts(); }));
    framePhases_.push_back(entry(Phase::Update, [this] { CallPhase<0>([](Component* c) { c->Update(); }); }));
    framePhases_.push_back(entry(Phase::Routines, [this] {
        // Completing operations first lets a routine that waits on one go on in the same frame.
        CompleteAsyncOperations();
        ResumeRoutines(WaitKind::NextFrame);
    }));
    framePhases_.push_back(entry(Phase::Tweens));
    framePhases_.push_back(entry(Phase::LateUpdate, [this] { CallPhase<1>([](Component* c) { c->LateUpdate(); }); }));
    framePhases_.push_back(entry(Phase::CanvasRebuild));
    framePhases_.push_back(entry(Phase::Audio));
    framePhases_.push_back(entry(Phase::PreRender));
    framePhases_.push_back(entry(Phase::GUI, [this] { CallPhase<3>([](Component* c) { c->OnGUI(); }); }));
    framePhases_.push_back(entry(Phase::EndOfFrameRoutines, [this] { ResumeRoutines(WaitKind::EndOfFrame); }));
    framePhases_.push_back(entry(Phase::EndOfFrame));
}

void Player::RunPhases(std::vector<PhaseEntry>& phases) {
    // By index: a hook may add a phase.
    for (size_t i = 0; i < phases.size(); ++i) {
        if (phases[i].work) phases[i].work();
        if (phases[i].hooks.empty()) continue;
        // The hooks are copied before any runs, so a hook may add or remove hooks, or add a phase
        // that moves the entries. A hook removed by an earlier one in this round still runs once
        // more.
        std::vector<std::function<void()>> run;
        run.reserve(phases[i].hooks.size());
        for (auto& [id, hook] : phases[i].hooks) run.push_back(hook);
        for (auto& h : run) Guarded(h);
    }
}

// Hooks run after the phase's own work, in the order added. Their ids come from the counter that
// the other handlers use too, so an id is not shared between the two kinds. An unknown phase gives
// 0.
int Player::AddPhaseHook(std::string_view phase, std::function<void()> hook) {
    for (auto* list : {&fixedPhases_, &framePhases_})
        for (auto& entry : *list)
            if (entry.name == phase) {
                entry.hooks.emplace_back(nextHandlerId_, std::move(hook));
                return nextHandlerId_++;
            }
    Debug::LogError("AddPhaseHook: there is no phase '" + std::string(phase) + "'");
    return 0;
}

void Player::RemovePhaseHook(int id) {
    for (auto* list : {&fixedPhases_, &framePhases_})
        for (auto& entry : *list) std::erase_if(entry.hooks, [id](auto& h) { return h.first == id; });
}

// The name must be new across both lists, since hooks find their phase by name alone.
bool Player::AddPhase(std::string name, std::string_view after) {
    for (auto* list : {&fixedPhases_, &framePhases_})
        for (auto& entry : *list)
            if (entry.name == name) {
                Debug::LogError("AddPhase: the phase '" + name + "' exists already");
                return false;
            }
    for (auto* list : {&fixedPhases_, &framePhases_})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].name == after) {
                // Inserts directly behind the named phase, so later additions come first: adding A
                // and then B after Update gives the order Update, B, A.
                list->insert(list->begin() + static_cast<std::ptrdiff_t>(i) + 1, PhaseEntry{std::move(name), nullptr, {}});
                return true;
            }
    Debug::LogError("AddPhase: there is no phase '" + std::string(after) + "' to follow");
    return false;
}

std::vector<std::string> Player::PhaseNames() const {
    std::vector<std::string> out;
    for (auto* list : {&fixedPhases_, &framePhases_})
        for (auto& entry : *list) out.push_back(entry.name);
    return out;
}

void Player::RunRealtime(const std::function<bool()>& keepRunning, double targetFrameTime) {
    using clock = std::chrono::steady_clock;
    auto last = clock::now();
    while (!quit_ && keepRunning()) {
        auto frameStart = clock::now();
        // Measured from one frame start to the next, so the sleep below counts as frame time; the
        // first dt is close to zero. With a target of 0.016 s, a step of 0.010 s sleeps for 0.006
        // s, and one of 0.020 s does not sleep.
        double dt = std::chrono::duration<double>(frameStart - last).count();
        last = frameStart;
        Step(dt);
        auto elapsed = std::chrono::duration<double>(clock::now() - frameStart).count();
        if (elapsed < targetFrameTime)
            std::this_thread::sleep_for(std::chrono::duration<double>(targetFrameTime - elapsed));
    }
}

void Player::RunFixedSteps() {
    if (fixedDeltaTime_ <= 0) return;
    float savedDelta = deltaTime_;
    int guard = 0;
    // Runs one step for each whole interval behind time_; the remainder waits for later frames.
    // With fixedTime_ 0.02, an interval of 0.02 and time_ 0.07, steps run at 0.04 and 0.06, and
    // 0.01 is left over. The 1e-9 keeps rounding from delaying a step that is due.
    while (fixedTime_ + fixedDeltaTime_ <= time_ + 1e-9 && guard++ < 1000) {
        fixedTime_ += fixedDeltaTime_;
        inFixedStep_ = true;
        // Code that reads deltaTime during a fixed step gets the fixed interval; the frame's value
        // is put back after the loop.
        deltaTime_ = fixedDeltaTime_;
        RunPhases(fixedPhases_);
        inFixedStep_ = false;
    }
    // After 1000 steps in one frame the backlog is given up, so a huge dt does not burden the
    // following frames.
    if (guard >= 1000) fixedTime_ = time_;
    deltaTime_ = savedDelta;
}

void Player::RunStarts() {
    if (pendingStarts_.empty()) return;
    // Taking the queue away first means that components queued by a Start land in an empty list
    // and wait for the next pass.
    auto pending = std::move(pendingStarts_);
    pendingStarts_.clear();
    for (auto& ref : pending) {
        Component* c = ref.get();
        // A component skipped here also leaves the queue, so it gets its Start only if QueueStart
        // is called for it again.
        if (!c || c->started() || !c->componentAwoken_ || !c->isActiveAndEnabled()) continue;
        // Marked before the call, so a Start that throws is not repeated, and a second queue entry
        // for the same component is skipped.
        c->SetStarted(true);
        Guarded([&] { c->Start(); });
    }
}

template <class F>
static inline void CallEach(std::vector<Component*>& list, F&& f) {
    // The count is fixed beforehand, so components registered by a callback are not called in this
    // pass.
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!c || c->IsDestroyed() || !c->started() || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
        try {
            f(c);
        } catch (...) {
            LogCallbackException();
        }
    }
}

namespace {
// One bit per phase list, in the order Update, LateUpdate, FixedUpdate, OnGUI. A set bit in
// callGate_ keeps the component out of that phase and lets CompactLists drop it from that list.
constexpr unsigned char kPhaseMissingBit[4] = {1, 2, 4, 8};
constexpr unsigned char kGateStarted = Object::kGateStarted, kGateEnabled = Object::kGateEnabled;
}

template <int Phase, class F>
void Player::CallPhase(F&& f) {
    auto& list = phaseLists_[Phase];
    // For phase 2 the bit is 4: a component is called when its started and enabled bits are set
    // and bit 4 is clear, all settled by one comparison.
    constexpr unsigned char bit = kPhaseMissingBit[Phase];
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        // Started implies awake; OnEnable having run means enabled and active in the hierarchy.
        if (!c || (c->callGate_ & (kGateStarted | kGateEnabled | bit)) != (kGateStarted | kGateEnabled)) continue;
        try {
            f(c);
        } catch (...) {
            LogCallbackException();
        }
        // The bit was clear before the call, so it was set during it; the component leaves this
        // list at the next compaction.
        if (c->callGate_ & bit) listsDirty_ = true;
    }
}

// ---- components ----

void Player::RegisterComponent(Component* c) {
    components_.push_back(c);
    // Each component enters all four lists at first; CompactLists thins them out later.
    for (auto& list : phaseLists_) list.push_back(c);
}

// The lists drop the component at the end of the frame; until then its gate keeps it from being called.
void Player::UnregisterComponent(Component*) { listsDirty_ = true; }

void Player::QueueStart(Component* c) { pendingStarts_.emplace_back(c); }

void Player::QueueDestroy(Object* o) {
    // The flag keeps an object from being queued twice.
    if (o->destroyQueued_) return;
    o->destroyQueued_ = true;
    destroyQueue_.emplace_back(o);
}

// Holds a destroyed object until the frame ends, so that raw pointers to it in the component lists
// can still be read until CompactLists removes them.
void Player::Bury(std::shared_ptr<Object> o) { graveyard_.push_back(std::move(o)); }

// ---- routines ----

RoutineHandle Player::StartRoutine(Component* host, Routine::Handle h) {
    if (!h) return {};
    auto state = std::make_shared<RoutineState>();
    state->handle = h;
    state->host = host;
    h.promise().state = state.get();
    if (host) {
        state->nextOfHost = host->routines_;
        if (host->routines_) host->routines_->prevOfHost = state.get();
        host->routines_ = state.get();
    }
    routines_.push_back(state);
    // Runs the routine up to its first wait before returning, so the handle given back may belong
    // to one that has already finished.
    Resume(state);
    return RoutineHandle(state);
}

void Player::Finish(RoutineState& r) {
    // Only marks the state; EndOfFrame erases it from routines_, which keeps the indexes valid for
    // loops in progress.
    r.done = true;
    Unlink(r);
}

void Player::Unlink(RoutineState& r) {
    if (!r.host) return;
    if (r.prevOfHost)
        r.prevOfHost->nextOfHost = r.nextOfHost;
    else if (r.host->routines_ == &r)
        r.host->routines_ = r.nextOfHost;
    if (r.nextOfHost) r.nextOfHost->prevOfHost = r.prevOfHost;
    r.prevOfHost = r.nextOfHost = nullptr;
    // Clearing the host makes a second Unlink do nothing, which StopRoutines relies on when
    // StopRoutine has already unlinked the state.
    r.host = nullptr;
}

void Player::SetWait(RoutineState& r, WaitKind kind, double seconds) {
    r.wait = kind;
    r.frameSet = frameCount_;
    // Each wait gets a higher number than those before it, which lets ResumeRoutines tell waits
    // set during its pass from older ones.
    r.waitSerial = ++waitSerial_;
    if (kind == WaitKind::Seconds) r.until = time_ + seconds;
    if (kind == WaitKind::Realtime) r.until = realtime_ + seconds;
}

void Player::Resume(const std::shared_ptr<RoutineState>& r) {
    if (r->done || !r->handle) return;
    r->running = true;
    r->wait = WaitKind::None;
    r->child.reset();
    r->op.reset();
    r->handle.resume();
    r->running = false;
    if (r->handle.done()) {
        // An error that escaped the routine is logged and goes no further, so a routine waiting on
        // this one continues as after a normal end.
        if (auto error = r->handle.promise().error) Debug::LogException(error);
        r->handle.destroy();
        r->handle = {};
        Finish(*r);
        // A routine waiting on this one goes on at once.
        for (size_t i = 0; i < routines_.size(); ++i) {
            // Copied, because resuming the waiter may start routines and move the list's elements.
            // Only the first waiter goes on here; ResumeRoutines finds others through their
            // finished child.
            auto waiter = routines_[i];
            if (waiter->wait == WaitKind::Nested && waiter->child == r && !waiter->running && !waiter->done) {
                Resume(waiter);
                break;
            }
        }
    } else if (r->stopped) {
        // The routine was stopped while it ran. A coroutine can be destroyed only when suspended,
        // so StopRoutine just set the flag and the frame is released here.
        r->handle.destroy();
        r->handle = {};
        Finish(*r);
    }
}

void Player::StopRoutine(RoutineState& r) {
    if (r.done) return;
    r.stopped = true;
    if (!r.running && r.handle) {
        // The handle is taken out and the state finished before the frame is destroyed, because
        // destructors of the routine's locals may call back into the player and must find it
        // already done.
        auto h = std::exchange(r.handle, {});
        Finish(r);
        h.destroy();
    }
}

void Player::StopRoutines(Component* host) {
    if (!host || !host->routines_) return;
    // The states stay owned by the routine list until the frame ends, so these pointers hold.
    std::vector<RoutineState*> hosted;
    for (RoutineState* r = host->routines_; r; r = r->nextOfHost) hosted.push_back(r);
    for (RoutineState* r : hosted) {
        StopRoutine(*r);
        Unlink(*r);  // one still running ends when it returns, without its host
    }
}

void Player::ResumeRoutines(WaitKind pass) {
    if (routines_.empty()) return;
    // Waits numbered above this were set during the pass and are left alone. If the limit is 7 and
    // a resumed routine waits again with number 8, it is not resumed twice.
    unsigned long long serialLimit = waitSerial_;
    for (size_t i = 0, n = routines_.size(); i < n; ++i) {
        std::shared_ptr<RoutineState> r = routines_[i];
        if (r->done || r->stopped || r->running || r->waitSerial > serialLimit) continue;
        bool ready = false;
        // Timed and next-frame waits need a later frame than the one they were set in, so even a
        // wait of zero seconds skips to the next frame. A wait of 0.5 set at time 2.0 with frames
        // at 2.2, 2.4 and 2.6 resumes at 2.6.
        bool earlier = r->frameSet < frameCount_;
        switch (pass) {
            case WaitKind::EndOfFrame: ready = r->wait == WaitKind::EndOfFrame; break;
            case WaitKind::FixedStep: ready = r->wait == WaitKind::FixedStep; break;
            default:
                switch (r->wait) {
                    case WaitKind::NextFrame: ready = earlier; break;
                    case WaitKind::Seconds: ready = earlier && time_ >= r->until; break;
                    case WaitKind::Realtime: ready = earlier && realtime_ >= r->until; break;
                    case WaitKind::Nested: ready = !r->child || r->child->done; break;
                    case WaitKind::Async: ready = !r->op || r->op->isDone(); break;
                    default: break;
                }
        }
        if (ready) Resume(r);
    }
}

// ---- asynchronous operations ----

void Player::TrackAsync(std::shared_ptr<AsyncOperation> op) { asyncOps_.push_back(std::move(op)); }

void Player::CompleteAsyncOperations() {
    if (asyncOps_.empty() || holdAsync_) return;
    // Works on a copy, since completing an operation may run code that tracks new ones.
    auto ops = asyncOps_;
    for (auto& op : ops)
        if (!op->isDone() && op->startFrame() < frameCount_ && op->ReadyToComplete()) op->ForceComplete();
    std::erase_if(asyncOps_, [](auto& op) { return op->isDone(); });
}

// ---- end of frame, scenes ----

void Player::EndOfFrame() {
    // Repeats until the queue stays empty, because destroying an object may queue others.
    while (!destroyQueue_.empty()) {
        auto queue = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& ref : queue)
            if (Object* o = ref.get()) Object::DestroyImmediate(o);
    }
    if (sceneLoadPending_) {
        // Cleared before loading, so a LoadScene call made during the load stays pending for the
        // end of the next frame.
        sceneLoadPending_ = false;
        std::string name = std::move(pendingScene_);
        LoadSceneNow(name);
    }
    // Must come before the graveyard is cleared: compaction reads each component's state, and
    // buried ones are freed on the next line.
    CompactLists();
    graveyard_.clear();
    std::erase_if(routines_, [](auto& r) { return r->done; });
}

void Player::CompactLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    std::erase_if(components_, [](Component* c) { return c->IsDestroyed(); });
    // Components without a phase's callback leave only that phase's list; they stay in
    // components_, which Pause, Focus and Quit walk.
    for (int p = 0; p < 4; ++p)
        std::erase_if(phaseLists_[p], [p](Component* c) { return c->IsDestroyed() || (c->callGate_ & kPhaseMissingBit[p]); });
}

// Only notes the name, and EndOfFrame does the loading. With several calls in one frame, the last
// name wins.
void Player::LoadScene(const std::string& name) {
    pendingScene_ = name;
    sceneLoadPending_ = true;
}

bool Player::LoadSceneNow(const std::string& name) {
    // Every scene but the survivors' goes.
    std::vector<std::unique_ptr<Scene>> old = std::move(scenes_);
    // The old scenes live on in the local list until this function returns, so activeScene_ still
    // points to a living scene while their objects are destroyed.
    scenes_.clear();
    for (auto& s : old) {
        auto roots = s->GetRootGameObjects();
        for (GameObject* g : roots) Object::DestroyImmediate(g);
    }
    Scene* scene = CreateScene(name);
    activeScene_ = scene;
    // Stays true without a loader, so the new empty scene counts as loaded and the handlers run.
    bool ok = true;
    if (sceneLoader_) {
        try {
            ok = sceneLoader_(name, *scene);
        } catch (...) {
            LogCallbackException();
            ok = false;
        }
    }
    if (ok) {
        // A copy, so handlers may add or remove handlers while they run.
        auto handlers = sceneLoadedHandlers_;
        for (auto& [id, h] : handlers) Guarded([&] { h(*scene); });
    }
    return ok;
}

int Player::AddSceneLoadedHandler(std::function<void(Scene&)> h) {
    sceneLoadedHandlers_[nextHandlerId_] = std::move(h);
    return nextHandlerId_++;
}

// ---- application events ----

void Player::Pause(bool paused) {
    CallEach(components_, [&](Component* c) { c->OnApplicationPause(paused); });
}

void Player::Focus(bool focused) {
    CallEach(components_, [&](Component* c) { c->OnApplicationFocus(focused); });
}

void Player::Quit() {
    if (quit_) return;
    CallEach(components_, [](Component* c) { c->OnApplicationQuit(); });
    // Components and quit handlers run while the objects still exist; destruction follows once
    // quit_ is set, and from then on Step returns at once.
    auto handlers = quitHandlers_;
    for (auto& [id, h] : handlers) Guarded(h);
    quit_ = true;
    DestroyAll();
}

void Player::LowMemory() {
    auto handlers = lowMemoryHandlers_;
    for (auto& [id, h] : handlers) Guarded(h);
}

int Player::AddLowMemoryHandler(std::function<void()> h) {
    lowMemoryHandlers_[nextHandlerId_] = std::move(h);
    return nextHandlerId_++;
}

int Player::AddQuitHandler(std::function<void()> h) {
    quitHandlers_[nextHandlerId_] = std::move(h);
    return nextHandlerId_++;
}

// The id does not tell its kind, so all three maps are tried; an unknown id does nothing. Phase
// hooks are removed through RemovePhaseHook instead.
void Player::RemoveHandler(int id) {
    lowMemoryHandlers_.erase(id);
    quitHandlers_.erase(id);
    sceneLoadedHandlers_.erase(id);
}

void Player::DestroyAll() {
    for (auto& s : scenes()) {
        auto roots = s->GetRootGameObjects();
        for (GameObject* g : roots) Object::DestroyImmediate(g);
    }
    // Stops what destroying the objects left running, such as routines without a host.
    for (auto& r : routines_) StopRoutine(*r);
    routines_.clear();
    asyncOps_.clear();
    pendingStarts_.clear();
    destroyQueue_.clear();
    CompactLists();
    graveyard_.clear();
}

// ---- Time ----

float Time::deltaTime() { return Player::Current() ? Player::Current()->deltaTime() : 0; }
float Time::unscaledDeltaTime() { return Player::Current() ? Player::Current()->unscaledDeltaTime() : 0; }
// Without a player the time values are 0, except for this interval and the time scale of 1, which
// stay usable as divisors.
float Time::fixedDeltaTime() { return Player::Current() ? Player::Current()->fixedDeltaTime() : 0.02f; }
float Time::timeScale() { return Player::Current() ? Player::Current()->timeScale() : 1; }
// Without a player the new scale is dropped, not kept for one created later.
void Time::set_timeScale(float s) {
    if (Player::Current()) Player::Current()->set_timeScale(s);
}
float Time::time() { return Player::Current() ? static_cast<float>(Player::Current()->time()) : 0; }
float Time::unscaledTime() { return Player::Current() ? static_cast<float>(Player::Current()->unscaledTime()) : 0; }
double Time::realtimeSinceStartup() { return Player::Current() ? Player::Current()->realtimeSinceStartup() : 0; }
int Time::frameCount() { return Player::Current() ? Player::Current()->frameCount() : 0; }

}  // namespace engine
