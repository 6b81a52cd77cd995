// The player: scenes, the creation-ordered component list, the frame loop and the clocks.
// Step(dt) runs one frame as a sequence of named phases (Phase below): clocks; fixed steps
// (FixedUpdate, Physics, FixedRoutines, once per fixed step due); Input; Start; Update; Routines
// (finished operations, then next-frame, scaled and real-time waits); Tweens; LateUpdate;
// CanvasRebuild; Audio; PreRender; GUI; EndOfFrameRoutines; EndOfFrame; then deferred destroys and
// scene loads. Audio runs after the canvas rebuild, so sources started anywhere earlier in the frame
// advance in it. A phase runs its own work, then its hooks in the order added.
#pragma once

#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name, int handle) : name_(std::move(name)), handle_(handle) {}
    const std::string& name() const { return name_; }
    int handle() const { return handle_; }
    // Its place in the app's scene list (the setting "scenes"); -1 when it is not listed.
    int buildIndex() const { return buildIndex_; }
    std::vector<GameObject*> GetRootGameObjects() const;

private:
    friend class GameObject;
    friend class Transform;
    friend class Player;
    friend void DontDestroyOnLoad(GameObject* obj);
    std::string name_;
    int handle_;
    int buildIndex_ = -1;
    SiblingList roots_;
};

// The names of the frame's phases, in step order; the first three run once per fixed step.
struct Phase {
    static constexpr const char* FixedUpdate = "FixedUpdate";
    static constexpr const char* Physics = "Physics";
    static constexpr const char* FixedRoutines = "FixedRoutines";
    static constexpr const char* Input = "Input";
    static constexpr const char* Start = "Start";
    static constexpr const char* Update = "Update";
    static constexpr const char* Routines = "Routines";
    static constexpr const char* Tweens = "Tweens";
    static constexpr const char* LateUpdate = "LateUpdate";
    static constexpr const char* CanvasRebuild = "CanvasRebuild";
    static constexpr const char* Audio = "Audio";
    static constexpr const char* PreRender = "PreRender";
    static constexpr const char* GUI = "GUI";
    static constexpr const char* EndOfFrameRoutines = "EndOfFrameRoutines";
    static constexpr const char* EndOfFrame = "EndOfFrame";
};

class Player {
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The player of this process, or null.
    static Player* Current();

    void Step(double dt);
    // Steps with the measured wall-clock time between frames until `keepRunning` says no.
    void RunRealtime(const std::function<bool()>& keepRunning, double targetFrameTime = 1.0 / 60.0);
    // The same with the frame time asked for before each frame (a setting scripts may change).
    void RunRealtime(const std::function<bool()>& keepRunning, const std::function<double()>& targetFrameTime);

    // Clocks.
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void set_fixedDeltaTime(float d) { fixedDeltaTime_ = d; }
    float timeScale() const { return timeScale_; }
    void set_timeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realtime_; }
    int frameCount() const { return frameCount_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Scenes.
    Scene* activeScene() const { return activeScene_; }
    Scene* dontDestroyScene() const { return ddolScene_.get(); }
    Scene* CreateScene(const std::string& name);
    void SetActiveScene(Scene* s) { activeScene_ = s; }
    std::vector<Scene*> scenes() const;
    // Replaces every scene but the survivors' at the end of the frame; the loader builds the new one.
    void LoadScene(const std::string& name);
    using SceneLoader = std::function<bool(const std::string& name, Scene& into)>;
    void SetSceneLoader(SceneLoader loader) { sceneLoader_ = std::move(loader); }
    // Builds a scene at once (the player's boot scene); false when the loader fails.
    bool LoadSceneNow(const std::string& name);
    int AddSceneLoadedHandler(std::function<void(Scene&)> h);
    // The app's scene list, by build index; until one is set, the first scene loaded by name alone.
    const std::vector<std::string>& buildScenes() const { return buildScenes_; }
    void SetBuildScenes(std::vector<std::string> names) { buildScenes_ = std::move(names); }
    // Adds the scene of that build index beside the loaded ones at the end of the frame (the
    // scene-loaded handlers run for it); false with a console error for an index outside the list.
    bool LoadSceneAdditive(int buildIndex);
    // Starts unloading the loaded scene of that build index (the last one loaded when several are);
    // its objects go when the operation completes. Null with a console error when none is loaded or
    // it is the only scene left.
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);

    // Asynchronous operations; held ones wait until released.
    void HoldAsyncOperations(bool hold) { holdAsync_ = hold; }
    bool asyncHeld() const { return holdAsync_; }

    // Application events raised by the platform or by tests.
    void Pause(bool paused);
    void Focus(bool focused);
    // Runs the quit callbacks, then destroys every object; the player stops stepping.
    void Quit();
    bool hasQuit() const { return quit_; }
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void LowMemory();
    int AddLowMemoryHandler(std::function<void()> h);
    int AddQuitHandler(std::function<void()> h);
    void RemoveHandler(int id);

    // Runs `hook` in the named phase, after the phase's own work and earlier hooks; 0 with a
    // console error when there is no such phase.
    int AddPhaseHook(std::string_view phase, std::function<void()> hook);
    void RemovePhaseHook(int id);
    // A new, empty phase right after `after` (in the same sequence, per frame or per fixed step);
    // false with a console error when `after` is unknown or `name` is taken.
    bool AddPhase(std::string name, std::string_view after);
    // The phase names in step order: the fixed-step ones, then the per-frame ones.
    std::vector<std::string> PhaseNames() const;

    // Internal to the engine layer.
    void RegisterComponent(Component* c);
    void UnregisterComponent(Component* c);
    void QueueStart(Component* c);
    void QueueDestroy(Object* o);
    void QueueDestroyAfter(Object* o, double seconds);
    void Bury(std::shared_ptr<Object> o);
    RoutineHandle StartRoutine(Component* host, Routine::Handle h);
    void StopRoutine(RoutineState& r);
    void StopRoutines(Component* host);
    void SetWait(RoutineState& r, WaitKind kind, double seconds);
    void TrackAsync(std::shared_ptr<AsyncOperation> op);
    int instantiateDepth = 0;  // while > 0 added components do not wake

    template <class F>
    static void Guarded(F&& f);

private:
    struct PhaseEntry {
        std::string name;
        std::function<void()> work;
        std::vector<std::pair<int, std::function<void()>>> hooks;
    };
    void BuildPhases();
    void RunPhases(std::vector<PhaseEntry>& phases);
    void RunFixedSteps();
    void RunStarts();
    template <int Phase, class F>
    void CallPhase(F&& f);
    void ResumeRoutines(WaitKind kind);
    void Resume(const std::shared_ptr<RoutineState>& r);
    void Finish(RoutineState& r);
    void Unlink(RoutineState& r);
    void CompleteAsyncOperations();
    void EndOfFrame();
    void CompactLists();
    void DestroyAll();

    static Player* current_;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, fixedDeltaTime_ = 0.02f, timeScale_ = 1;
    double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0;
    int frameCount_ = 0;
    bool inFixedStep_ = false;
    unsigned long long waitSerial_ = 0;

    // Creation order; destroyed components and, per call list (update, late, fixed, GUI), those that
    // lack the callback drop out at the end of the frame, before the destroyed are freed.
    std::vector<Component*> components_;
    std::vector<Component*> phaseLists_[4];
    bool listsDirty_ = false;
    std::vector<PhaseEntry> fixedPhases_, framePhases_;
    std::vector<Ref<Component>> pendingStarts_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<std::pair<double, Ref<Object>>> timedDestroys_;  // (scaled time due, object)
    std::vector<std::shared_ptr<Object>> graveyard_;
    std::vector<std::shared_ptr<RoutineState>> routines_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
    bool holdAsync_ = false;

    std::vector<std::unique_ptr<Scene>> scenes_;
    std::unique_ptr<Scene> ddolScene_;
    Scene* activeScene_ = nullptr;
    int nextSceneHandle_ = 1;
    SceneLoader sceneLoader_;
    std::string pendingScene_;
    bool sceneLoadPending_ = false;
    std::vector<int> pendingAdditive_;
    std::vector<std::string> buildScenes_;
    bool RunSceneLoader(Scene& scene);

    int nextHandlerId_ = 1;
    std::map<int, std::function<void()>> lowMemoryHandlers_;
    std::map<int, std::function<void()>> quitHandlers_;
    std::map<int, std::function<void(Scene&)>> sceneLoadedHandlers_;
    bool quit_ = false;
    bool quitRequested_ = false;
};

// The running player's clocks.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void set_fixedDeltaTime(float d);
    static float timeScale();
    static void set_timeScale(float s);
    static float time();
    static float unscaledTime();
    static double realtimeSinceStartup();
    static int frameCount();
};

void LogCallbackException();

template <class F>
void Player::Guarded(F&& f) {
    try {
        f();
    } catch (...) {
        LogCallbackException();
    }
}

}  // namespace engine
