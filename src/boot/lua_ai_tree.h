// A debug component that logs the AI state of the Lua object on its scene object every frame.
#pragma once

#include "engine/component.h"
#include "script/lua_ref.h"

class LuaAITree : public engine::Component {
public:
    script::LuaTable owner;
    script::LuaTable aiTree;

    void Start() override;
    void Update() override;
};
