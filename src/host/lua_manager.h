// The Lua host component on the boot object: owns the loader and the updater, carries log lines and
// worker-thread actions over to the main thread, and runs the teardown.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/component_singleton.h"

class LuaManager : public ComponentSingleton<LuaManager> {
public:
    // Any thread. Error lines become engine console errors on the next frame step; ordinary ones are
    // dropped.
    void AddLog(const std::string& msg, bool isError);
    // Any thread: the action runs on the main thread in the next frame step, in posting order.
    static void PostToMainThread(std::function<void()> action);

    void Update() override;

    // Drops the actions still queued (teardown, tests).
    static void ClearMainThreadActions();

private:
    void RunQueuedWork();

    std::mutex logLock_;
    std::vector<std::string> netMsg_;
    std::vector<std::string> netErrorMsg_;
};
