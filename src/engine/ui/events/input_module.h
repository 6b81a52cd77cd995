// Input modules: components beside the event system that turn the frame's input into events. The
// pointer module keeps one event record per pointer id for as long as the pointer exists and runs
// the pointer sequence on it (enter and exit along the hovered chain, down, potential drag, begin
// drag past the threshold, drag, up, click, drop, end drag, scroll); the standalone module feeds it
// from Input: touches when there are any, else the mouse's three buttons.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/input/input.h"
#include "engine/ui/events/event_data.h"

namespace engine {

class EventSystem;

class BaseInputModule : public Component {
public:
    EventSystem* eventSystem() const;
    virtual void Process() = 0;
    virtual void UpdateModule() {}
    virtual bool IsPointerOverGameObject(int pointerId) const { return false; }

    // The first hit that has an object, or an empty result.
    static RaycastResult FindFirstRaycast(const std::vector<RaycastResult>& candidates);
    // The deepest object that is `a` or an ancestor of it and also `b` or an ancestor of it.
    static GameObject* FindCommonRoot(GameObject* a, GameObject* b);

protected:
    // Sends exit to the hovered objects the pointer left and enter to those it reached, walking from
    // each target up to their common ancestor.
    void HandlePointerExitAndEnter(PointerEventData& currentPointerData, GameObject* newEnterTarget);

    std::vector<RaycastResult> raycastResultCache_;
};

class PointerInputModule : public BaseInputModule {
public:
    static constexpr int kMouseLeftId = -1;
    static constexpr int kMouseRightId = -2;
    static constexpr int kMouseMiddleId = -3;

    bool IsPointerOverGameObject(int pointerId) const override;
    // The record of a pointer that exists now, or null.
    std::shared_ptr<PointerEventData> GetLastPointerEventData(int id) const;

    // The touch path for one pointer: press on Began (or a pointer seen for the first time), release
    // on Ended and Canceled (after which its record is dropped), move and drag otherwise.
    void ProcessTouchPointer(int pointerId, Vector2 position, TouchPhase phase);

protected:
    // The record of `id`; `created` tells whether it was made now.
    std::shared_ptr<PointerEventData> GetPointerData(int id, bool create, bool& created);
    void RemovePointerData(int id);
    // Releases and drops the records of pointers that vanished without an end (no click).
    void ReleaseVanished(const std::vector<int>& ids);

    void ProcessTouchPress(PointerEventData& pointerEvent, bool pressed, bool released);
    // A touch press also moves the hover to the pressed object first.
    void ProcessPress(PointerEventData& pointerEvent, GameObject* currentOverGo, bool touch);
    void ProcessRelease(PointerEventData& pointerEvent, GameObject* currentOverGo, bool touch);
    void ProcessMove(PointerEventData& pointerEvent);
    void ProcessDrag(PointerEventData& pointerEvent);
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& pointerEvent);
    void Raycast(PointerEventData& pointerEvent);

    void OnDisable() override;

    std::map<int, std::shared_ptr<PointerEventData>> pointerData_;
    std::vector<int> touchIds_;  // the ids of the previous frame's touches that have not ended
};

class StandaloneInputModule : public PointerInputModule {
public:
    void Process() override;

protected:
    bool ProcessTouchEvents();
    void ProcessMouseEvent();

private:
    std::shared_ptr<BaseEventData> baseEventData_;
};

}  // namespace engine
