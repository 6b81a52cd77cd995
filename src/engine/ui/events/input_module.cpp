/*
 * Turns touches, mouse state and injected pointers into enter, exit, down, up, click, drag, drop
 * and scroll events. Each pointer id has a record that carries its press, drag and hover state
 * from frame to frame. A pointer is first raycast, then goes through press, release, move and drag
 * in that order, each step reading what the earlier ones left in the record. Touch records are
 * removed on release, while the mouse records stay, which lets repeated clicks be counted.
 * Handlers run in the middle of nearly every step, so state is copied or settled before they are
 * called.
 */
#include "engine/ui/events/input_module.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "engine/player.h"
#include "engine/transform.h"
#include "engine/type_registry.h"
#include "engine/ui/events/event_system.h"
#include "engine/ui/events/execute_events.h"

namespace engine {

namespace {

// A second press of the same target within this many real seconds counts as a repeated click.
constexpr double kDoubleClickTime = 0.3;

// Null for a null object and for a root, which is what ends the upward walks below.
GameObject* ParentObject(GameObject* go) {
    Transform* t = go ? go->transform() : nullptr;
    return t && t->parent() ? t->parent()->gameObject() : nullptr;
}

// The press target, keeping the one before it as the last press.
void SetPointerPress(PointerEventData& data, GameObject* press) {
    // Without this early return, setting the same target again would make it its own last press
    // and lose the earlier one.
    if (data.pointerPress.get() == press) return;
    data.lastPress = data.pointerPress;
    data.pointerPress = Ref<GameObject>(press);
}

bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold) {
    if (!useDragThreshold) return true;
    Vector2 d = pressPos - currentPos;
    // Squared lengths are compared, which spares the root. With a threshold of 10, a move of (6,
    // 8) gives 100 and starts the drag, while (7, 7) gives 98 and does not.
    return d.x * d.x + d.y * d.y >= threshold * threshold;
}

// Keeps a component alive across handler calls that may destroy it.
template <class T>
std::shared_ptr<Object> Keep(T* self) {
    return self ? self->shared_from_this() : nullptr;
}

}  // namespace

// ---- base ----

EventSystem* BaseInputModule::eventSystem() const { return GetComponent<EventSystem>(); }

// Expects candidates sorted best first, as RaycastAll leaves them. Hits without an object are
// passed over, and an empty result comes back when none is left.
RaycastResult BaseInputModule::FindFirstRaycast(const std::vector<RaycastResult>& candidates) {
    for (const RaycastResult& r : candidates)
        if (r.gameObject) return r;
    return RaycastResult{};
}

// The deepest object found in both chains, a and b included. For Canvas/Panel/Button and
// Canvas/Panel/Label it is Panel; if one object is an ancestor of the other it is that ancestor;
// under different roots it is null.
GameObject* BaseInputModule::FindCommonRoot(GameObject* a, GameObject* b) {
    if (!a || !b) return nullptr;
    // Both chains end at their roots: walk them down from there while they agree.
    std::vector<GameObject*> chainA, chainB;
    for (GameObject* g = a; g; g = ParentObject(g)) chainA.push_back(g);
    for (GameObject* g = b; g; g = ParentObject(g)) chainB.push_back(g);
    GameObject* common = nullptr;
    for (auto ia = chainA.rbegin(), ib = chainB.rbegin(); ia != chainA.rend() && ib != chainB.rend() && *ia == *ib;
         ++ia, ++ib)
        common = *ia;
    return common;
}

// Moves the hover of one pointer to newEnterTarget, or to nothing when that is null. Exits go out
// before enters, both from the child upwards, and ancestors shared by the old and new targets get
// neither. Going from a button to a label in the same panel, the button gets exit, the label gets
// enter and the panel hears nothing.
void BaseInputModule::HandlePointerExitAndEnter(PointerEventData& data, GameObject* newEnterTarget) {
    Ref<GameObject> target(newEnterTarget);
    if (!newEnterTarget || !data.pointerEnter) {
        // Taken out of the record before the handlers run, so one that starts a new hover on this
        // record fills a fresh list and does not disturb this loop.
        std::vector<Ref<GameObject>> left = std::move(data.hovered);
        data.hovered.clear();
        for (const Ref<GameObject>& h : left)
            ExecuteEvents::Execute<IPointerExitHandler>(h.get(), data, &IPointerExitHandler::OnPointerExit);
        // The list keeps its room for the next chain entered (unless a handler started a new one).
        if (data.hovered.empty()) {
            left.clear();
            data.hovered.swap(left);
        }
        if (!target) {
            data.pointerEnter = Ref<GameObject>();
            return;
        }
    }
    // The usual case for a pointer that stays on one object: no events.
    if (data.pointerEnter.get() == target.get()) return;

    Ref<GameObject> commonRoot(FindCommonRoot(data.pointerEnter.get(), target.get()));
    if (GameObject* oldEnter = data.pointerEnter.get()) {
        std::vector<Ref<GameObject>> exited;
        for (Ref<GameObject> g(oldEnter); g && g.get() != commonRoot.get();) {
            // The parent is read before the call, because the handler may destroy or reparent the
            // object. The enter loop below does the same.
            Ref<GameObject> parent(ParentObject(g.get()));
            ExecuteEvents::Execute<IPointerExitHandler>(g.get(), data, &IPointerExitHandler::OnPointerExit);
            exited.push_back(std::move(g));
            g = std::move(parent);
        }
        // One pass: a long chain must not cost a search of the list per object.
        std::vector<const GameObject*> gone;
        gone.reserve(exited.size());
        for (const auto& g : exited) gone.push_back(g.raw());
        std::sort(gone.begin(), gone.end());
        std::erase_if(data.hovered, [&](const Ref<GameObject>& h) {
            return !h || std::binary_search(gone.begin(), gone.end(), h.raw());
        });
    }

    // Set before the enter events, so their handlers already find the new target in the record.
    data.pointerEnter = target;
    for (Ref<GameObject> g = target; g && g.get() != commonRoot.get();) {
        Ref<GameObject> parent(ParentObject(g.get()));
        ExecuteEvents::Execute<IPointerEnterHandler>(g.get(), data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.push_back(std::move(g));
        g = std::move(parent);
    }
}

// ---- pointer module ----

std::shared_ptr<PointerEventData> PointerInputModule::GetPointerData(int id, bool create, bool& created) {
    // Tells the caller that the record is new and holds no earlier position, so that it can seed
    // one and get a zero first delta.
    created = false;
    auto it = pointerData_.find(id);
    if (it != pointerData_.end()) return it->second;
    if (!create) return nullptr;
    auto data = std::make_shared<PointerEventData>();
    data->pointerId = id;
    pointerData_.emplace(id, data);
    created = true;
    return data;
}

// Drops only the map's share: a caller still holding the shared pointer can go on using the
// record.
void PointerInputModule::RemovePointerData(int id) { pointerData_.erase(id); }

std::shared_ptr<PointerEventData> PointerInputModule::GetLastPointerEventData(int id) const {
    auto it = pointerData_.find(id);
    return it == pointerData_.end() ? nullptr : it->second;
}

bool PointerInputModule::IsPointerOverGameObject(int pointerId) const {
    auto data = GetLastPointerEventData(pointerId);
    return data && data->pointerEnter;
}

void PointerInputModule::Raycast(PointerEventData& data) {
    EventSystem* system = eventSystem();
    if (!system) {
        data.pointerCurrentRaycast.Clear();
        return;
    }
    system->RaycastAll(data, raycastResultCache_);
    data.pointerCurrentRaycast = FindFirstRaycast(raycastResultCache_);
    // Emptied at once, so the member keeps its capacity but no hits between calls.
    raycastResultCache_.clear();
}

void PointerInputModule::DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData& data) {
    EventSystem* system = eventSystem();
    if (!system) return;
    // Nothing selected and no selection under way: clearing it would do nothing, so the walk is spared.
    if (!system->currentSelectedGameObject() && !system->alreadySelecting()) return;
    // The selection survives when the nearest select handler at or above the pressed object is the
    // selected object itself, as with a press on its label. Otherwise it is cleared, also for a
    // press on empty space. Selecting something new is left to the handlers.
    GameObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    if (selectHandler != system->currentSelectedGameObject()) system->SetSelectedGameObject(nullptr, &data);
}

void PointerInputModule::ProcessTouchPointer(int pointerId, Vector2 position, TouchPhase phase) {
    auto keep = Keep(this);
    bool created = false;
    std::shared_ptr<PointerEventData> data = GetPointerData(pointerId, true, created);
    data->Reset();
    // An id without a record counts as pressed whatever its phase. A touch first seen as Ended
    // therefore gets both a press and a release in this one call.
    bool pressed = created || phase == TouchPhase::Began;
    bool released = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (created) data->position = position;
    // Must be worked out before the position is overwritten: going from x 100 to x 112 gives 12.
    data->delta = pressed ? Vector2{} : position - data->position;
    data->position = position;
    data->button = InputButton::Left;
    // With the hit cleared, the release finds no click handler and no drop target. A cancelled
    // touch still sends up, end drag and exits, but neither click nor drop.
    if (phase == TouchPhase::Canceled)
        data->pointerCurrentRaycast.Clear();
    else
        Raycast(*data);

    ProcessTouchPress(*data, pressed, released);
    if (released) {
        // A handler may have started a new record for this id.
        if (GetLastPointerEventData(pointerId) == data) RemovePointerData(pointerId);
        return;
    }
    ProcessMove(*data);
    ProcessDrag(*data);
}

// Ends pointers whose touches disappeared without a final phase, in the way ProcessTouchPointer
// ends a cancelled one. Ids without a record are skipped.
void PointerInputModule::ReleaseVanished(const std::vector<int>& ids) {
    for (int id : ids) {
        std::shared_ptr<PointerEventData> data = GetLastPointerEventData(id);
        if (!data) continue;
        data->Reset();
        data->delta = Vector2{};
        data->pointerCurrentRaycast.Clear();
        ProcessTouchPress(*data, false, true);
        if (GetLastPointerEventData(id) == data) RemovePointerData(id);
    }
}

void PointerInputModule::ProcessTouchPress(PointerEventData& data, bool pressed, bool released) {
    // Copied out, so a handler that replaces the raycast in the record does not change the object
    // given to the release.
    Ref<GameObject> over = data.pointerCurrentRaycast.gameObject;
    if (pressed) ProcessPress(data, over.get(), true);
    if (released) ProcessRelease(data, over.get(), true);
}

// Starts a press: resets the drag state, clears an outdated selection, sends down, counts the
// click and picks the drag target. Down goes to the nearest handler up the hierarchy, so the press
// target may be an ancestor of currentOverGo.
void PointerInputModule::ProcessPress(PointerEventData& data, GameObject* currentOverGo, bool touch) {
    Ref<GameObject> over(currentOverGo);
    data.eligibleForClick = true;
    data.delta = Vector2{};
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = data.position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;
    // Comes before the down event, so that a handler selecting its object in OnPointerDown does
    // not have the selection cleared again afterwards.
    DeselectIfSelectionChanged(over.get(), data);
    // A finger has no hover before it lands, so its enter is sent here, ahead of the down. The
    // mouse gets its enter from ProcessMove.
    if (touch && data.pointerEnter.get() != over.get()) HandlePointerExitAndEnter(data, over.get());

    GameObject* newPressed =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over.get(), data, &IPointerDownHandler::OnPointerDown);
    // Nothing takes the down: the click handler still becomes the press target.
    if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.get());

    double time = Time::realtimeSinceStartup();
    // The previous release moved its target into lastPress, which is why that field is compared.
    // Presses of one target at 5.0 and 5.2 seconds give a count of 2; another at 5.6 starts again
    // at 1.
    if (newPressed && newPressed == data.lastPress.get()) {
        data.clickCount = time - data.clickTime < kDoubleClickTime ? data.clickCount + 1 : 1;
    } else {
        data.clickCount = 1;
    }
    SetPointerPress(data, newPressed);
    data.rawPointerPress = over;
    data.clickTime = time;

    // Looked up apart from the press target and often a different object, such as a scrolling
    // panel around a button. It is only told of a possible drag here; ProcessDrag decides when one
    // begins.
    data.pointerDrag = Ref<GameObject>(ExecuteEvents::GetEventHandler<IDragHandler>(over.get()));
    if (data.pointerDrag)
        ExecuteEvents::Execute<IInitializePotentialDragHandler>(data.pointerDrag.get(), data,
                                                               &IInitializePotentialDragHandler::OnInitializePotentialDrag);
}

// The order is up, click, drop, end drag, then hover changes. Press and drag fields are cleared
// only after the handlers that may need to read them.
void PointerInputModule::ProcessRelease(PointerEventData& data, GameObject* currentOverGo, bool touch) {
    Ref<GameObject> over(currentOverGo);
    ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);

    // A click needs the release to lead to the object that was pressed. Pressing a button and
    // releasing over its label still clicks; releasing over another button does not.
    GameObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over.get());
    GameObject* press = data.pointerPress.get();
    if (press && press == clickHandler && data.eligibleForClick)
        ExecuteEvents::Execute<IPointerClickHandler>(press, data, &IPointerClickHandler::OnPointerClick);
    // Drop comes while pointerDrag and dragging are still set, so the receiver can see what was
    // dropped on it.
    if (data.pointerDrag && data.dragging)
        ExecuteEvents::ExecuteHierarchy<IDropHandler>(over.get(), data, &IDropHandler::OnDrop);

    data.eligibleForClick = false;
    // Also moves the press target into lastPress, against which the next press is compared.
    SetPointerPress(data, nullptr);
    data.rawPointerPress = Ref<GameObject>();
    if (data.pointerDrag && data.dragging)
        ExecuteEvents::Execute<IEndDragHandler>(data.pointerDrag.get(), data, &IEndDragHandler::OnEndDrag);
    data.dragging = false;
    data.pointerDrag = Ref<GameObject>();

    if (touch) {
        // A lifted finger hovers nothing: every object it entered gets its exit.
        HandlePointerExitAndEnter(data, nullptr);
    } else if (over.get() != data.pointerEnter.get()) {
        HandlePointerExitAndEnter(data, nullptr);
        HandlePointerExitAndEnter(data, over.get());
    }
}

void PointerInputModule::ProcessMove(PointerEventData& data) {
    HandlePointerExitAndEnter(data, data.pointerCurrentRaycast.gameObject.get());
}

void PointerInputModule::ProcessDrag(PointerEventData& data) {
    // Without movement in this frame nothing is sent, so a drag held still gets no OnDrag.
    if (!data.IsPointerMoving() || !data.pointerDrag) return;
    EventSystem* system = eventSystem();
    // Without an event system the threshold is 0 and any movement starts the drag.
    float threshold = system ? static_cast<float>(system->pixelDragThreshold) : 0.0f;
    if (!data.dragging && ShouldStartDrag(data.pressPosition, data.position, threshold, data.useDragThreshold)) {
        // OnBeginDrag still sees dragging as false. The flag is set afterwards, and the first
        // OnDrag follows in the same call.
        ExecuteEvents::Execute<IBeginDragHandler>(data.pointerDrag.get(), data, &IBeginDragHandler::OnBeginDrag);
        data.dragging = true;
    }
    if (!data.dragging) return;
    // A drag on another object than the press target ends the press: no click.
    if (data.pointerPress.get() != data.pointerDrag.get()) {
        ExecuteEvents::Execute<IPointerUpHandler>(data.pointerPress.get(), data, &IPointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        SetPointerPress(data, nullptr);
        data.rawPointerPress = Ref<GameObject>();
    }
    ExecuteEvents::Execute<IDragHandler>(data.pointerDrag.get(), data, &IDragHandler::OnDrag);
}

void PointerInputModule::OnDisable() {
    // Pointers do not survive a disabled module: what they hover gets its exit.
    auto keep = Keep(this);
    // The records are copied and the map emptied before any exit is sent, so a handler that adds
    // or removes records cannot upset the loop.
    std::vector<std::shared_ptr<PointerEventData>> records;
    for (auto& [id, data] : pointerData_) records.push_back(data);
    pointerData_.clear();
    touchIds_.clear();
    for (auto& data : records) HandlePointerExitAndEnter(*data, nullptr);
}

// ---- standalone module ----

void StandaloneInputModule::Process() {
    EventSystem* system = eventSystem();
    if (!system) return;
    auto keep = Keep(this);
    // The selected object gets its update before this frame's pointer events, which may change the
    // selection.
    if (GameObject* selected = system->currentSelectedGameObject()) {
        if (!baseEventData_) baseEventData_ = std::make_shared<BaseEventData>();
        baseEventData_->Reset();
        ExecuteEvents::Execute<IUpdateSelectedHandler>(selected, *baseEventData_, &IUpdateSelectedHandler::OnUpdateSelected);
    }
    // ProcessTouchEvents runs even with no touches, because it also releases the vanished ones.
    // The mouse is handled only in frames without touches.
    if (!ProcessTouchEvents() && Input::mousePresent()) ProcessMouseEvent();
}

bool StandaloneInputModule::ProcessTouchEvents() {
    int count = Input::touchCount();
    std::vector<int> alive;
    alive.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Touch touch = Input::GetTouch(i);
        if (touch.phase != TouchPhase::Ended && touch.phase != TouchPhase::Canceled) alive.push_back(touch.fingerId);
        ProcessTouchPointer(touch.fingerId, touch.position, touch.phase);
    }
    // Only ids that came from touches can vanish; injected pointers and the mouse stay.
    std::unordered_set<int> current(alive.begin(), alive.end());
    std::vector<int> vanished;
    for (int id : touchIds_)
        if (!current.count(id)) vanished.push_back(id);
    // Replaced before the releases run their handlers. With 1 and 2 known and only 2 still down, 1
    // is in the vanished list; if it ended normally above, its record is already gone and
    // ReleaseVanished skips it.
    touchIds_ = std::move(alive);
    if (!vanished.empty()) ReleaseVanished(vanished);
    return count > 0;
}

void StandaloneInputModule::ProcessMouseEvent() {
    bool created = false;
    std::shared_ptr<PointerEventData> left = GetPointerData(kMouseLeftId, true, created);
    left->Reset();
    Vector3 mouse = Input::mousePosition();
    Vector2 pos{mouse.x, mouse.y};
    if (created) left->position = pos;
    left->delta = pos - left->position;
    left->position = pos;
    left->scrollDelta = Input::mouseScrollDelta();
    left->button = InputButton::Left;
    Raycast(*left);

    std::shared_ptr<PointerEventData> buttons[3] = {left, nullptr, nullptr};
    const int ids[3] = {kMouseLeftId, kMouseRightId, kMouseMiddleId};
    // The right and middle buttons share the left record's position, movement and raycast, so one
    // raycast serves all three. Their press, drag and click state stays their own. The loop index
    // doubles as the InputButton value: 1 is Right, 2 is Middle.
    for (int b = 1; b < 3; ++b) {
        buttons[b] = GetPointerData(ids[b], true, created);
        PointerEventData& d = *buttons[b];
        d.Reset();
        d.position = left->position;
        d.delta = left->delta;
        d.scrollDelta = left->scrollDelta;
        d.pointerCurrentRaycast = left->pointerCurrentRaycast;
        d.pointerEnter = left->pointerEnter;
        d.button = static_cast<InputButton>(b);
    }

    for (int b = 0; b < 3; ++b) {
        PointerEventData& d = *buttons[b];
        Ref<GameObject> over = d.pointerCurrentRaycast.gameObject;
        // Both tests can hold in one frame, and the press must then come first so that the release
        // has a target.
        if (Input::GetMouseButtonDown(b)) ProcessPress(d, over.get(), false);
        if (Input::GetMouseButtonUp(b)) ProcessRelease(d, over.get(), false);
        // Hover is followed frame by frame through the left record only; otherwise each object
        // would get its enter three times.
        if (b == 0) ProcessMove(d);
        ProcessDrag(d);
    }

    Vector2 scroll = left->scrollDelta;
    // Compares a squared length, so scrolling shorter than about 0.000001 counts as none.
    if (scroll.x * scroll.x + scroll.y * scroll.y > 1e-12f) {
        GameObject* scrollHandler = ExecuteEvents::GetEventHandler<IScrollHandler>(left->pointerCurrentRaycast.gameObject.get());
        ExecuteEvents::ExecuteHierarchy<IScrollHandler>(scrollHandler, *left, &IScrollHandler::OnScroll);
    }
}

ENGINE_REGISTER_TYPE(BaseInputModule, "BaseInputModule") {
    type.Base<Component>().NoConstructor().Method("IsPointerOverGameObject", &BaseInputModule::IsPointerOverGameObject);
}
ENGINE_REGISTER_TYPE(PointerInputModule, "PointerInputModule") {
    type.Base<BaseInputModule>()
        .NoConstructor()
        .StaticProperty("kMouseLeftId", [] { return PointerInputModule::kMouseLeftId; })
        .StaticProperty("kMouseRightId", [] { return PointerInputModule::kMouseRightId; })
        .StaticProperty("kMouseMiddleId", [] { return PointerInputModule::kMouseMiddleId; })
        .Method("GetLastPointerEventData", &PointerInputModule::GetLastPointerEventData);
}
ENGINE_REGISTER_TYPE(StandaloneInputModule, "StandaloneInputModule") { type.Base<PointerInputModule>(); }

}  // namespace engine
