// Frame-spanning routines as C++20 coroutines, hosted by a component. A routine's first step runs at
// once when it is started; `co_await` suspends it until its wait is satisfied by the player loop.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;
struct RoutineState;

// Shared, immutable wait descriptors; caching one and yielding it from many routines is safe.
class YieldInstruction {
public:
    virtual ~YieldInstruction() = default;
};
class WaitForEndOfFrame final : public YieldInstruction {};
class WaitForFixedUpdate final : public YieldInstruction {};
class WaitForSeconds final : public YieldInstruction {
public:
    explicit WaitForSeconds(float seconds) : seconds_(seconds) {}
    float seconds() const { return seconds_; }

private:
    float seconds_;
};
// Counts unscaled time; the countdown restarts each time it is yielded.
class WaitForSecondsRealtime final : public YieldInstruction {
public:
    explicit WaitForSecondsRealtime(float seconds) : seconds_(seconds) {}
    float seconds() const { return seconds_; }
    void set_seconds(float s) { seconds_ = s; }

private:
    float seconds_;
};
// Resumes on the next frame's routine pass.
struct NextFrame {};

// An operation that completes no earlier than the frame after it was started (or at once when forced).
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    explicit AsyncOperation(std::function<void()> work = nullptr);
    virtual ~AsyncOperation() = default;

    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    void set_progress(float p) { progress_ = p; }
    int startFrame() const { return startFrame_; }
    // Runs the remaining work now (reading a pending result does this).
    void ForceComplete();
    // The work that completing runs (set before Begin).
    void SetWork(std::function<void()> work) { work_ = std::move(work); }
    // Callbacks run once, when the operation completes (at once when it already has).
    void OnCompleted(std::function<void(AsyncOperation&)> cb);

    // Registers with the running player, which completes it on a later frame.
    static std::shared_ptr<AsyncOperation> Start(std::function<void()> work);
    void Begin();
    // Whether the player may complete it now; operations finished elsewhere (a worker) say when.
    virtual bool ReadyToComplete() const { return true; }

private:
    friend class Player;
    std::function<void()> work_;
    std::vector<std::function<void(AsyncOperation&)>> completed_;
    bool done_ = false;
    float progress_ = 0;
    int startFrame_ = 0;
};

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        RoutineState* state = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct Awaiter {
            RoutineState* target = nullptr;
            int kind = 0;
            double seconds = 0;
            std::shared_ptr<AsyncOperation> op;
            Handle nested{};
            bool await_ready() const noexcept;
            bool await_suspend(Handle h);
            void await_resume() const noexcept {}
        };
        Awaiter await_transform(NextFrame);
        Awaiter await_transform(const YieldInstruction& y);
        Awaiter await_transform(const std::shared_ptr<YieldInstruction>& y) { return await_transform(*y); }
        Awaiter await_transform(std::shared_ptr<AsyncOperation> op);
        template <class T>
        Awaiter await_transform(const std::shared_ptr<T>& p) {
            if constexpr (std::is_base_of_v<AsyncOperation, T>)
                return await_transform(std::static_pointer_cast<AsyncOperation>(p));
            else
                return await_transform(static_cast<const YieldInstruction&>(*p));
        }
        Awaiter await_transform(Routine&& nested);
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// A started routine; reads as not running once it ended or was stopped.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    const std::shared_ptr<RoutineState>& state() const { return state_; }
    bool operator==(const RoutineHandle& o) const { return state_ == o.state_; }

private:
    std::shared_ptr<RoutineState> state_;
};

enum class WaitKind { None, NextFrame, EndOfFrame, FixedStep, Seconds, Realtime, Nested, Async };

struct RoutineState {
    Routine::Handle handle;
    Component* host = nullptr;
    WaitKind wait = WaitKind::None;
    double until = 0;
    int frameSet = 0;
    unsigned long long waitSerial = 0;
    std::shared_ptr<RoutineState> child;
    std::shared_ptr<AsyncOperation> op;
    bool running = false;
    bool done = false;
    bool stopped = false;
    // The host's other unfinished routines, so stopping a host's routines visits only those.
    RoutineState* prevOfHost = nullptr;
    RoutineState* nextOfHost = nullptr;
};

}  // namespace engine
