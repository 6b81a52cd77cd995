/*
 * Keeps nested canvases and particle effects sorted relative to the canvas that holds them, and
 * passes pointer events on to bound delegates. The two sorting keepers work alike: Start and later
 * enables lead to Set, which finds the holding canvas, captures the element's own order once and
 * writes the sum of both. PointerItem keeps its delegates until it is destroyed or the Lua
 * environment is disposed of, whichever comes first.
 */
#include "widgets/ui_keepers.h"

#include "boot/lua_manager.h"
#include "engine/game_object.h"
#include "engine/delegate_type.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/type_registry.h"

using namespace engine;

ENGINE_REGISTER_TYPE(AutosortingOrder, "AutosortingOrder") {
    type.Base<Component>()
        .Field("parentCanvas", &AutosortingOrder::parentCanvas)
        .Field("effect", &AutosortingOrder::effect)
        .Field("startOrder", &AutosortingOrder::startOrder)
        .Method("Set", &AutosortingOrder::Set);
}
ENGINE_REGISTER_TYPE(UIParticle, "UIParticle") {
    type.Base<Component>()
        .Field("parentCanvas", &UIParticle::parentCanvas)
        .Field("effect", &UIParticle::effect)
        .Field("startOrder", &UIParticle::startOrder)
        .Method("Set", &UIParticle::Set);
}
ENGINE_REGISTER_TYPE(OnPointerDownDelegate, "OnPointerDownDelegate") { engine::RegisterDelegateType(type); }
ENGINE_REGISTER_TYPE(OnPointerUpDelegate, "OnPointerUpDelegate") { engine::RegisterDelegateType(type); }
ENGINE_REGISTER_TYPE(PointerItem, "PointerItem") {
    type.Base<Component>()
        .Field("m_onPointerDownDelegate", &PointerItem::m_onPointerDownDelegate)
        .Field("m_onPointerUpDelegate", &PointerItem::m_onPointerUpDelegate)
        .Field("m_onPointerClickDelegate", &PointerItem::m_onPointerClickDelegate)
        .Method("BindDragEvent", &PointerItem::BindDragEvent)
        .Method("OnLuaDeleteDelegate", &PointerItem::OnLuaDeleteDelegate)
        .Method("OnPointerDown", &PointerItem::OnPointerDown)
        .Method("OnPointerUp", &PointerItem::OnPointerUp)
        .Method("OnPointerClick", &PointerItem::OnPointerClick);
}
ENGINE_REGISTER_TYPE(AttributeView, "AttributeView") {
    type.Base<Component>()
        .Field("attribute", &AttributeView::attribute)
        .Field("image", &AttributeView::image)
        .Field("value", &AttributeView::value);
}
ENGINE_REGISTER_TYPE(CloneNodeHide, "CloneNodeHide") { type.Base<Component>(); }

namespace {
// The nearest enabled canvas from `from` upwards.
Canvas* CanvasAbove(Transform* from) {
    // The search includes `from` itself and steps over disabled canvases; a null `from` gives
    // null.
    for (Transform* t = from; t; t = t->parent())
        if (GameObject* go = t->gameObject())
            if (auto* c = go->GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}
}  // namespace

void AutosortingOrder::OnEnable() {
    // The first application waits for Start, as the template's values are set by then.
    if (started()) Set();
}

// Does not follow the holder by itself: after the holder's order changes, Set has to run again, by
// a call or by enabling the component anew.
void AutosortingOrder::Set() {
    effect = Ref<Canvas>(GetComponent<Canvas>());
    Canvas* own = effect.get();
    if (!own) return Debug::LogError("AutosortingOrder '" + name() + "' has no Canvas of its own");
    // The search starts at the parent, since this object's own canvas would otherwise be found as
    // its holder. A canvas that is already assigned and still alive is kept.
    if (!parentCanvas) {
        Transform* t = transform();
        parentCanvas = Ref<Canvas>(CanvasAbove(t ? t->parent() : nullptr));
    }
    // Captured once, because the own order includes the holder's after the first pass. With an own
    // order of 3 and a holder at 10 the result is 13; when the holder moves to 20 it becomes 23,
    // where a second capture would give 33. The capture also replaces whatever startOrder held
    // before.
    if (!captured_) {
        startOrder = own->sortingOrder();
        captured_ = true;
    }
    Canvas* holder = parentCanvas.get();
    if (!holder) return Debug::LogError("AutosortingOrder '" + name() + "' has no canvas above it");
    own->set_sortingOrder(holder->sortingOrder() + startOrder);
}

void UIParticle::OnEnable() {
    if (started()) Set();
}

void UIParticle::Set() {
    effect = Ref<ParticleSystemRenderer>(GetComponent<ParticleSystemRenderer>());
    ParticleSystemRenderer* own = effect.get();
    if (!own) return Debug::LogError("UIParticle '" + name() + "' has no ParticleSystemRenderer");
    // Unlike AutosortingOrder, the search starts at this object, as a canvas beside the particle
    // renderer is a valid holder.
    if (!parentCanvas) parentCanvas = Ref<Canvas>(CanvasAbove(transform()));
    if (!captured_) {
        startOrder = own->sortingOrder;
        captured_ = true;
    }
    Canvas* holder = parentCanvas.get();
    if (!holder) return Debug::LogError("UIParticle '" + name() + "' has no canvas above it");
    own->sortingOrder = holder->sortingOrder() + startOrder;
}

// Replaces all three delegates at once, so an empty argument unbinds that event.
void PointerItem::BindDragEvent(const OnPointerDownDelegate& onPointerDown, const OnPointerUpDelegate& onPointerUp,
                                const OnPointerClickDelegate& onPointerClick) {
    m_onPointerDownDelegate = onPointerDown;
    m_onPointerUpDelegate = onPointerUp;
    m_onPointerClickDelegate = onPointerClick;
    // The handler is created once and kept, so that the check below and the removal in OnDestroy
    // refer to the same delegate. It holds a weak handle, so a call after this component is gone
    // does nothing.
    if (!disposeHandler_) {
        Ref<PointerItem> self(this);
        disposeHandler_ = Delegate<void()>([self] {
            if (PointerItem* p = self.get()) p->OnLuaDeleteDelegate();
        });
    }
    // Binding again must not enter the handler a second time.
    if (!LuaManager::OnLuaEvnDispose().Contains(disposeHandler_)) LuaManager::AddLuaEvnDispose(disposeHandler_);
}

void PointerItem::OnLuaDeleteDelegate() {
    m_onPointerDownDelegate = nullptr;
    m_onPointerUpDelegate = nullptr;
    m_onPointerClickDelegate = nullptr;
}

void PointerItem::OnPointerDown(PointerEventData& eventData) {
    // Called through a copy, because the callback may rebind or clear the member while it runs.
    if (auto call = m_onPointerDownDelegate) call(&eventData);
}
void PointerItem::OnPointerUp(PointerEventData& eventData) {
    if (auto call = m_onPointerUpDelegate) call(&eventData);
}
void PointerItem::OnPointerClick(PointerEventData& eventData) {
    if (auto call = m_onPointerClickDelegate) call(&eventData);
}

void PointerItem::OnDestroy() {
    // The delegates are dropped first, then the dispose handler, which has nothing left to
    // release.
    OnLuaDeleteDelegate();
    if (disposeHandler_) LuaManager::RemoveLuaEvnDispose(disposeHandler_);
}

void CloneNodeHide::Awake() {
    if (GameObject* go = gameObject()) go->SetActive(false);
}
