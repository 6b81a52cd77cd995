/*
 * Keeps a process-wide, mutex-guarded list of callbacks that Post appends to and Drain takes out
 * and runs as one batch.
 */
#include "engine/main_thread_queue.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace engine {

namespace {

struct Queue {
    std::mutex lock;
    std::vector<std::function<void()>> actions;
};

Queue& TheQueue() {
    static Queue q;
    return q;
}

}  // namespace

void MainThreadQueue::Post(std::function<void()> action) {
    if (!action) return;
    Queue& q = TheQueue();
    std::lock_guard lock(q.lock);
    q.actions.push_back(std::move(action));
}

void MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        Queue& q = TheQueue();
        std::lock_guard lock(q.lock);
        // Swapped out under the lock and run without it: an action may then call Post, which would
        // otherwise lock a mutex its own thread already holds. What it posts lands in the emptied
        // list, not in this batch.
        batch.swap(q.actions);
    }
    for (auto& action : batch) {
        try {
            action();
        } catch (const std::exception& e) {
            Debug::LogError(e.what());
        } catch (...) {
            Debug::LogError("unknown exception in a main-thread action");
        }
    }
}

void MainThreadQueue::Clear() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.lock);
    q.actions.clear();
}

std::size_t MainThreadQueue::Pending() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.lock);
    return q.actions.size();
}

}  // namespace engine
