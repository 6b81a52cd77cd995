// The event system: the component that owns selection, asks every enabled raycaster what lies under a
// pointer and sorts the hits, and lets the input module on its object turn the frame's input into
// pointer events. The running player's Input phase, right after the input snapshot, processes the
// current event system's module.
#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/input/input.h"
#include "engine/ui/events/event_data.h"

namespace engine {

class BaseInputModule;

class EventSystem : public Component {
public:
    // The first enabled event system, or null.
    static EventSystem* current();
    static void set_current(EventSystem* system);

    // Screen pixels a pointer must move from its press position before a drag begins.
    int pixelDragThreshold = 10;

    GameObject* currentSelectedGameObject() const { return currentSelected_.get(); }
    bool alreadySelecting() const { return selecting_; }
    // Sends deselect to the old selection and select to the new one; a call from inside one of those
    // handlers is refused with a console error.
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected);

    // Every enabled raycaster's hits at the data's position, best first.
    void RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& raycastResults);
    static bool RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

    // Whether the pointer (the left mouse button by default) is over an object that got enter.
    bool IsPointerOverGameObject() const { return IsPointerOverGameObject(-1); }
    bool IsPointerOverGameObject(int pointerId) const;

    // The first enabled input module on this object, or null.
    BaseInputModule* currentInputModule() const;

    // Runs one pointer through the module's touch path at once, outside the frame's input: a press
    // (Began), a move (Moved, Stationary) or a release (Ended, Canceled) at a screen position. False
    // with a console error when there is no pointer input module.
    bool InjectPointer(int pointerId, Vector2 position, TouchPhase phase);

    // The current system's module processes the frame's input (the player's Input phase).
    static void ProcessCurrent();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void Unlist();
    Ref<GameObject> currentSelected_;
    bool selecting_ = false;
    std::shared_ptr<BaseEventData> dummyData_;
};

}  // namespace engine
