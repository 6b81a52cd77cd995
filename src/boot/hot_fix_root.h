// A second, minimal Lua host that a scene can carry: its own VM built by the same loader as the boot
// host, which requires "HotfixLoader" and calls _clientEnv.LoadHotfix. Only a scene creates it.
#pragma once

#include <memory>

#include "engine/component.h"
#include "boot/lua_loader.h"

class LuaUpdater;

class HotFixRoot : public engine::Component {
public:
    std::shared_ptr<LuaLoader> loader;
    engine::Ref<LuaUpdater> luaUpdater;
    // Set in the scene; forced on outside the editor.
    bool UsedAssetBundle = false;

    std::shared_ptr<script::Env> env() const { return loader ? loader->env : nullptr; }

    void Awake() override;
    // A missing or failing _clientEnv.LoadHotfix ends this step with its error, before the updater is bound.
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};
