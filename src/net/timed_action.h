// A timer thread that hands an action to the main thread at once and then every interval until it
// is stopped. The thread only keeps time and posts; the action always runs, and is released, on the
// main thread.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace net {

class TimedAction {
public:
    using Action = std::function<void()>;

    // `post` takes each run to the main thread (any thread may call it).
    TimedAction(int intervalMs, std::shared_ptr<Action> action, std::function<void(std::shared_ptr<Action>)> post);
    ~TimedAction();  // stops and joins
    TimedAction(const TimedAction&) = delete;
    TimedAction& operator=(const TimedAction&) = delete;

    // Stops the timer and waits for its thread; returns the action so the caller can release it
    // where it must.
    std::shared_ptr<Action> Stop();

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::shared_ptr<Action> action_;
    std::thread thread_;
};

}  // namespace net
