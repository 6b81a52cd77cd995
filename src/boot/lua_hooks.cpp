/*
 * Keeps one clearing function per slot and a tween killer, which owners register at start-up and
 * ClearAll runs.
 */
#include "boot/lua_hooks.h"

#include <array>

namespace {

struct Hooks {
    // Slots count from 1, so index 0 stays unused.
    std::array<std::function<void()>, boot::LuaHookRegistry::kSlotCount + 1> clear;
    std::function<void()> killTweens;
};

Hooks& State() {
    // Built on first use, so static initialisers in other files can register in any order.
    static Hooks h;
    return h;
}

}  // namespace

bool boot::LuaHookRegistry::Register(Slot slot, std::function<void()> clear) {
    if (slot >= 1 && slot <= kSlotCount) State().clear[slot] = std::move(clear);
    return true;
}

bool boot::LuaHookRegistry::RegisterTweenKiller(std::function<void()> killAll) {
    State().killTweens = std::move(killAll);
    return true;
}

void boot::LuaHookRegistry::ClearAll() {
    auto& s = State();
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (s.clear[slot]) s.clear[slot]();
    if (s.killTweens) s.killTweens();
}
