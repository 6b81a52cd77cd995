// The static host-to-Lua hooks that the Lua host's teardown clears, in their fixed order. Each owner
// registers how to clear its hook when its type is set up; slots whose owner is not built in leave a
// gap in the order.
#pragma once

#include <functional>

namespace boot {
class LuaHookRegistry {
public:
    enum Slot {
        luaComponent_luaOnEnable = 1,
        luaComponent_luaStart,
        luaComponent_luaDisable,
        luaComponent_luaOnDestory,
        UIGoTable_luaOnBtnClick,
        UIGoTable_luaOnBtnQuitClick,
        UIGoTable_luaOnBtnLoopClick,
        LuaLoadManager_HostCallLuaLoad,
        AnimationEventReceiver_OnEventReceived,
        UIEventReceiver_OnEventReceived,
        InputReceiver_OnKeyCodeEvent,
        InputReceiver_OnMouseEvent,
        InputReceiver_OnFingerEvent,
        TextExt_lanaguage,
        ZornEventLuaHelper_HostDispatchEventToLuaHandler,
        kSlotCount = ZornEventLuaHelper_HostDispatchEventToLuaHandler
    };

    // Returns true so owners can register from a static initialiser.
    static bool Register(Slot slot, std::function<void()> clear);
    // The tweening library's kill-all (without completing), run after the hooks are cleared.
    static bool RegisterTweenKiller(std::function<void()> killAll);
    // Clears every registered hook in slot order, then kills all tweens.
    static void ClearAll();
};
}  // namespace boot
