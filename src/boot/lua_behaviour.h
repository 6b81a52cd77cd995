// A component that ties a Lua object to a scene object and reports its lifecycle to Lua through four
// static hooks, keyed by the component's instance id.
#pragma once

#include <memory>
#include <string>

#include "services/delegate.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "script/lua_ref.h"

// Holder of the Lua table; the hooks are shared by every component and cleared only with the Lua host.
class luaComponent {
public:
    luaComponent() = default;
    // The ids are not kept: the component owns them.
    luaComponent(engine::GameObject* obj, int goID, int componentID);

    engine::Ref<engine::GameObject> obj;
    script::LuaTable selfTable;

    static inline Delegate<void(int)> luaOnEnable;
    static inline Delegate<void(int)> luaStart;
    static inline Delegate<void(int)> luaDisable;
    static inline Delegate<void(int, int)> luaOnDestory;

    void Dispose() {}
};

class LuaBehaviour : public engine::Component {
public:
    std::shared_ptr<luaComponent> lua_component;
    int goID = 0;
    int componentID = 0;
    std::string className;
    bool hasEnable = false;

    // One component per class name and scene object: a duplicate logs "重复添加：" and returns the
    // existing component with its table untouched.
    static LuaBehaviour* AddLuaBehaviour(engine::GameObject* obj, const script::LuaTable& table,
                                         const std::string& className);
    static LuaBehaviour* GetLuaBehaviour(engine::GameObject* obj, int componentID);
    static void DestroyLuaBehaviour(engine::GameObject* obj, int componentID);

    // Replays the enable that happened before the table was attached.
    void OnCreate();

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;
};
