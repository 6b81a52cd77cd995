/*
 * Dispatches one event to the trigger entries whose eventID matches, and registers the trigger,
 * its entries, their callbacks and the event types with the type registry. The handler overrides
 * in the class all end in Run.
 */
#include "engine/ui/events/event_trigger.h"

#include "engine/type_registry.h"

namespace engine {

void EventTrigger::Run(EventTriggerType id, BaseEventData& eventData) {
    // By index on a snapshot of the matching entries: a callback may add or remove entries.
    std::vector<std::shared_ptr<TriggerEvent>> matching;
    // The copied shared_ptr keeps a callback alive when its entry is erased during dispatch, so it
    // still fires this time; an entry added meanwhile waits for the next event. Entries with a
    // null callback are skipped.
    for (const Entry& e : triggers)
        if (e.eventID == id && e.callback) matching.push_back(e.callback);
    for (const auto& callback : matching) callback->Invoke(&eventData);
}

ENGINE_REGISTER_ENUM(EventTriggerType, "EventTriggerType") {
    using T = EventTriggerType;
    // Names are listed by hand, so a new enumerator needs its own line here to be registered.
    type.Value("PointerEnter", T::PointerEnter)
        .Value("PointerExit", T::PointerExit)
        .Value("PointerDown", T::PointerDown)
        .Value("PointerUp", T::PointerUp)
        .Value("PointerClick", T::PointerClick)
        .Value("Drag", T::Drag)
        .Value("Drop", T::Drop)
        .Value("Scroll", T::Scroll)
        .Value("UpdateSelected", T::UpdateSelected)
        .Value("Select", T::Select)
        .Value("Deselect", T::Deselect)
        .Value("Move", T::Move)
        .Value("InitializePotentialDrag", T::InitializePotentialDrag)
        .Value("BeginDrag", T::BeginDrag)
        .Value("EndDrag", T::EndDrag)
        .Value("Submit", T::Submit)
        .Value("Cancel", T::Cancel);
}

ENGINE_REGISTER_TYPE(EventTrigger::TriggerEvent, "EventTrigger.TriggerEvent") {
    using E = EventTrigger::TriggerEvent;
    type.Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke);
}

ENGINE_REGISTER_TYPE(EventTrigger::Entry, "EventTrigger.Entry") {
    type.Constructor<>().Field("eventID", &EventTrigger::Entry::eventID).Field("callback", &EventTrigger::Entry::callback);
}

ENGINE_REGISTER_TYPE(EventTrigger, "EventTrigger") {
    type.Base<Component>().Field("triggers", &EventTrigger::triggers);
}

}  // namespace engine
