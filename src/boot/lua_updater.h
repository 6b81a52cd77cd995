// Calls the Lua globals "Update", "LateUpdate" and "FixedUpdate", each in its own guard.
#pragma once

#include <memory>

#include "services/callback.h"
#include "engine/component.h"

namespace script {
class Env;
}

class LuaUpdater : public engine::Component {
public:
    Delegate<void(float, float)> luaUpdate;
    Delegate<void()> luaLateUpdate;
    Delegate<void(float)> luaFixedUpdate;

    void OnInit(const std::shared_ptr<script::Env>& env) { Restart(env); }
    // Reads the globals once; a global that Lua replaces later is not picked up.
    void Restart(const std::shared_ptr<script::Env>& env);
    void OnDispose();

    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnDestroy() override { OnDispose(); }
};
