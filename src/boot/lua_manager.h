// The Lua host component on the boot object: owns the loader and the updater, carries log lines and
// worker-thread actions over to the main thread, and runs the teardown.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/callback.h"
#include "services/component_singleton.h"
#include "boot/lua_loader.h"

class LuaUpdater;

class LuaManager : public services::ComponentSingleton<LuaManager> {
public:
    std::shared_ptr<LuaLoader> loader;
    engine::Ref<LuaUpdater> luaUpdater;

    // Builds the VM, loads every module, requires "Main", hands the descriptors to GameMain.Start and
    // binds the per-frame globals. A failing GameMain.Start propagates (start-up ends there).
    void InitLua();
    // The loader's VM, or none.
    std::shared_ptr<script::Env> Env() const;

    // Any thread. Error lines become engine console errors on the next frame step; ordinary ones are
    // dropped.
    void AddLog(const std::string& msg, bool isError);
    // Any thread: the action runs on the main thread in the next frame step, in posting order.
    static void PostToMainThread(std::function<void()> action);
    // Calls GameMain.Sdk(channel, message); throws when there is no live VM or no such function.
    void SdkEngineToLua(int game, const std::string& code);

    // Raised during teardown before GameMain.Dispose, then emptied. Any thread may subscribe.
    static void AddLuaEvnDispose(const Delegate<void()>& handler);
    static void RemoveLuaEvnDispose(const Delegate<void()>& handler);
    static Delegate<void()> OnLuaEvnDispose();
    // Counts the teardowns that emptied the event: a handler added since the count last changed is
    // still subscribed unless it was removed (a check that costs nothing however many subscribe).
    static std::uint64_t LuaEvnDisposeGeneration();

    void Update() override;
    void OnDestroy() override;

    // Drops the actions still queued (teardown, tests).
    static void ClearMainThreadActions();

private:
    void RunQueuedWork();

    std::mutex logLock_;
    std::vector<std::string> netMsg_;
    std::vector<std::string> netErrorMsg_;
};
