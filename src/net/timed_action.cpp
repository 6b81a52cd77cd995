/*
 * Alternates on a worker thread between posting a shared action and a wait that can be cut short;
 * one mutex guards the stop flag, and destruction goes through Stop.
 */
#include "net/timed_action.h"

#include <chrono>

namespace net {

TimedAction::TimedAction(int intervalMs, std::shared_ptr<Action> action,
                         std::function<void(std::shared_ptr<Action>)> post)
    : action_(std::move(action)) {
    thread_ = std::thread([this, fn = action_, intervalMs, post = std::move(post)] {
        std::unique_lock l(lock_);
        while (!stop_) {
            // The lock is dropped around the callback, so Stop can set the flag while a post is
            // still in progress.
            l.unlock();
            post(fn);
            l.lock();
            cv_.wait_for(l, std::chrono::milliseconds(intervalMs), [&] { return stop_; });
        }
    });
}

TimedAction::~TimedAction() { Stop(); }

std::shared_ptr<TimedAction::Action> TimedAction::Stop() {
    {
        std::lock_guard l(lock_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
    return std::move(action_);
}

}  // namespace net
