// Work that worker threads hand to the main thread: posted from any thread, run on the main thread
// in posting order. The player drains it in its update phase, after the components' updates; a
// component may drain it earlier in its own update to run the work at a fixed point of its step.
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    // Any thread. An empty action is ignored.
    static void Post(std::function<void()> action);
    // Main thread. Runs the actions posted before the call, oldest first; one posted while they run
    // waits for the next drain. An action's exception is logged and the rest still run.
    static void Drain();
    // Drops the actions still queued (teardown, tests).
    static void Clear();
    static std::size_t Pending();
};

}  // namespace engine
