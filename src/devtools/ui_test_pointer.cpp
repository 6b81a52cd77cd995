/*
 * Holds one Lua callback for pointer entry and drops it when either the Lua host or the component
 * goes away.
 */
#include "devtools/ui_test_pointer.h"

#include "engine/type_registry.h"
#include "boot/lua_manager.h"

ENGINE_REGISTER_TYPE(UITestPointer, "UITestPointer") {
    type.Base<engine::Component>()
        .Field("callback", &UITestPointer::callback)
        .Method("BindEvent", &UITestPointer::BindEvent)
        .Method("OnLuaDeleteDelegate", &UITestPointer::OnLuaDeleteDelegate);
}

void UITestPointer::BindEvent(const services::CallBack0& call) {
    callback = call;
    // One subscription serves later binds too, because the handler clears the member and not a
    // particular callback.
    if (disposeHandler_) return;
    engine::Ref<UITestPointer> self(this);
    disposeHandler_ = Delegate<void()>([self] {
        if (UITestPointer* p = self.get()) p->OnLuaDeleteDelegate();
    });
    LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void UITestPointer::OnPointerEnter(engine::PointerEventData&) {
    services::CallBack0 call = callback;  // the callback may rebind itself
    if (call) call();
}

void UITestPointer::OnDestroy() {
    OnLuaDeleteDelegate();
    // Removal needs the same handler that was added, so it comes before the reset.
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
    disposeHandler_ = nullptr;
}
