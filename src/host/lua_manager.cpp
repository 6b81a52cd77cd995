/*
 * Brings work and log lines from other threads to the main thread. Actions wait in one
 * process-wide queue, log lines in lists of each component, and Update empties both through
 * RunQueuedWork, actions first. As the queue belongs to no component, actions can be posted before
 * a LuaManager exists.
 */
#include "host/lua_manager.h"

#include "engine/log.h"

ENGINE_REGISTER_TYPE(LuaManager, "LuaManager") { type.Base<engine::Component>(); }

namespace {

struct ActionQueue {
    std::mutex lock;
    std::vector<std::function<void()>> actions;
};

ActionQueue& MainThreadActions() {
    // Built at first use, which C++ makes thread-safe.
    static ActionQueue q;
    return q;
}

}  // namespace

void LuaManager::AddLog(const std::string& msg, bool isError) {
    std::lock_guard lock(logLock_);
    (isError ? netErrorMsg_ : netMsg_).push_back(msg);
}

void LuaManager::PostToMainThread(std::function<void()> action) {
    // An empty function is refused here, since calling it later would throw.
    if (!action) return;
    auto& q = MainThreadActions();
    std::lock_guard lock(q.lock);
    q.actions.push_back(std::move(action));
}

void LuaManager::ClearMainThreadActions() {
    auto& q = MainThreadActions();
    std::lock_guard lock(q.lock);
    q.actions.clear();
}

void LuaManager::Update() {
    // Seam (Lua host): tick the VM first.
    RunQueuedWork();
}

void LuaManager::RunQueuedWork() {
    std::vector<std::function<void()>> batch;
    {
        auto& q = MainThreadActions();
        std::lock_guard lock(q.lock);
        // Taken out under the lock and run without it, so an action may itself post without
        // deadlock; what it posts waits for the next call.
        batch.swap(q.actions);
    }
    for (auto& action : batch) {
        // Guarded one by one, so an action that throws does not cost the others their turn.
        try {
            action();
        } catch (const std::exception& e) {
            engine::Debug::LogError(e.what());
        } catch (...) {
            engine::Debug::LogError("unknown exception in a main-thread action");
        }
    }
    std::vector<std::string> lines, errors;
    {
        std::lock_guard lock(logLock_);
        lines.swap(netMsg_);
        errors.swap(netErrorMsg_);
    }
    for (auto& line : errors) engine::Debug::LogError(line);
}
