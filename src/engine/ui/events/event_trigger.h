// A component that takes every event the event system sends to its object and calls the callbacks of
// the entries registered for that event's type, in entry order.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/ui/events/event_data.h"

namespace engine {

// The numbers are written out, so inserting an enumerator does not shift the others.
// event_trigger.cpp registers each one by name as well.
enum class EventTriggerType {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16
};

// Implements every handler interface, so ExecuteEvents counts an enabled trigger as a receiver of
// each event even when no entry matches. Events sent up the hierarchy therefore stop at its
// object: with only a PointerClick entry on a child of a scrolling parent, a scroll over the child
// ends at the child and the parent hears nothing. Enter and exit are sent along the whole chain by
// the input module and are not held up this way.
class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler,
                     public IScrollHandler,
                     public IUpdateSelectedHandler,
                     public ISelectHandler,
                     public IDeselectHandler,
                     public IMoveHandler,
                     public ISubmitHandler,
                     public ICancelHandler {
public:
    // The listeners of one entry, called in the order added.
    class TriggerEvent {
    public:
        using Listener = Delegate<void(BaseEventData*)>;
        void AddListener(const Listener& listener) { listeners_ += listener; }
        void RemoveListener(const Listener& listener) { listeners_ -= listener; }
        void RemoveAllListeners() { listeners_ = nullptr; }
        // An empty delegate is skipped, so Invoke works before the first AddListener and after
        // RemoveAllListeners.
        void Invoke(BaseEventData* eventData) const {
            if (listeners_) listeners_(eventData);
        }
        const Listener& listeners() const { return listeners_; }

    private:
        Listener listeners_;
    };

    // Copies of an entry share its callback.
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerClick;
        // Each new entry starts with its own empty callback, so listeners can be added at once. It
        // may be set to null; Run then passes the entry over.
        std::shared_ptr<TriggerEvent> callback = std::make_shared<TriggerEvent>();
    };

    // Run reads this afresh for each event, so adding or removing entries takes effect from the
    // next event on.
    std::vector<Entry> triggers;

    // Each override only pairs its event with the enumerator; the data goes on as its base class.
    // A listener that needs pointer fields has to cast the BaseEventData back down.
    void OnPointerEnter(PointerEventData& eventData) override { Run(EventTriggerType::PointerEnter, eventData); }
    void OnPointerExit(PointerEventData& eventData) override { Run(EventTriggerType::PointerExit, eventData); }
    void OnPointerDown(PointerEventData& eventData) override { Run(EventTriggerType::PointerDown, eventData); }
    void OnPointerUp(PointerEventData& eventData) override { Run(EventTriggerType::PointerUp, eventData); }
    void OnPointerClick(PointerEventData& eventData) override { Run(EventTriggerType::PointerClick, eventData); }
    void OnInitializePotentialDrag(PointerEventData& eventData) override {
        Run(EventTriggerType::InitializePotentialDrag, eventData);
    }
    void OnBeginDrag(PointerEventData& eventData) override { Run(EventTriggerType::BeginDrag, eventData); }
    void OnDrag(PointerEventData& eventData) override { Run(EventTriggerType::Drag, eventData); }
    void OnEndDrag(PointerEventData& eventData) override { Run(EventTriggerType::EndDrag, eventData); }
    void OnDrop(PointerEventData& eventData) override { Run(EventTriggerType::Drop, eventData); }
    void OnScroll(PointerEventData& eventData) override { Run(EventTriggerType::Scroll, eventData); }
    void OnUpdateSelected(BaseEventData& eventData) override { Run(EventTriggerType::UpdateSelected, eventData); }
    void OnSelect(BaseEventData& eventData) override { Run(EventTriggerType::Select, eventData); }
    void OnDeselect(BaseEventData& eventData) override { Run(EventTriggerType::Deselect, eventData); }
    void OnMove(AxisEventData& eventData) override { Run(EventTriggerType::Move, eventData); }
    void OnSubmit(BaseEventData& eventData) override { Run(EventTriggerType::Submit, eventData); }
    void OnCancel(BaseEventData& eventData) override { Run(EventTriggerType::Cancel, eventData); }

private:
    void Run(EventTriggerType id, BaseEventData& eventData);
};

}  // namespace engine
