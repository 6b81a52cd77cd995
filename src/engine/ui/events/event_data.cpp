/*
 * Keeps the list of enabled raycasters, finds the cameras behind a pointer's hits, and registers
 * the event types by name. Raycasters add themselves in OnEnable and leave in OnDisable or
 * OnDestroy, and All hands out the same list. A pointer's cameras are not stored: they are asked
 * of the raycaster recorded in the hit.
 */
#include "engine/ui/events/event_data.h"

#include <algorithm>

namespace engine {

namespace {
// The list is built at first use, so it is ready whenever the first raycaster is enabled. It owns
// nothing, so a raycaster has to leave it before it is freed.
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*> list;
    return list;
}
// Keeps the order of the others and does nothing for a raycaster that is not listed, so OnDestroy
// may follow OnDisable.
void Unlist(BaseRaycaster* r) {
    auto& list = Raycasters();
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
}
}  // namespace

// Both the raycaster and the hit object are needed; a result that has lost either one no longer
// counts as a hit.
bool RaycastResult::isValid() const { return !module.IsNull() && !gameObject.IsNull(); }

// The validity test comes first because the module is dereferenced. Null can mean no valid hit or
// a raycaster without a camera, so callers can't tell the two apart by it.
Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.isValid() ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

// Reads the hit stored for the press, so moving the pointer over another canvas does not change
// this camera.
Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.isValid() ? pointerPressRaycast.module->eventCamera() : nullptr;
}

// This is the smallest 32-bit int, so a raycaster that keeps the default sorts behind those with a
// greater priority. It is written as a subtraction because 2147483648 does not fit an int, even
// with a minus sign before it.
int BaseRaycaster::sortOrderPriority() const { return -2147483647 - 1; }
int BaseRaycaster::renderOrderPriority() const { return -2147483647 - 1; }

void BaseRaycaster::OnEnable() {
    auto& list = Raycasters();
    // A repeated enable keeps the raycaster's place, while disabling and enabling it again moves
    // it to the end.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BaseRaycaster::OnDisable() { Unlist(this); }
void BaseRaycaster::OnDestroy() { Unlist(this); }

// Returns the live list, not a copy: enabling or disabling a raycaster while looping over it can
// invalidate the iterators.
const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Raycasters(); }

}  // namespace engine

#include "engine/camera.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(RaycastResult, "RaycastResult") {
    type.Constructor<>()
        .Field("gameObject", &RaycastResult::gameObject)
        .Field("module", &RaycastResult::module)
        .Field("distance", &RaycastResult::distance)
        .Field("index", &RaycastResult::index)
        .Field("depth", &RaycastResult::depth)
        .Field("sortingLayer", &RaycastResult::sortingLayer)
        .Field("sortingOrder", &RaycastResult::sortingOrder)
        .Field("worldPosition", &RaycastResult::worldPosition)
        .Field("worldNormal", &RaycastResult::worldNormal)
        .Field("screenPosition", &RaycastResult::screenPosition)
        .Field("displayIndex", &RaycastResult::displayIndex)
        .Property("isValid", &RaycastResult::isValid)
        .Method("Clear", &RaycastResult::Clear);
}

// The used flag is exposed through its getter, and changes go through Use and Reset.
ENGINE_REGISTER_TYPE(BaseEventData, "BaseEventData") {
    type.Constructor<>()
        .Property("used", &BaseEventData::used)
        .Method("Use", &BaseEventData::Use)
        .Method("Reset", &BaseEventData::Reset);
}

ENGINE_REGISTER_ENUM(InputButton, "PointerEventData.InputButton") {
    type.Value("Left", InputButton::Left).Value("Right", InputButton::Right).Value("Middle", InputButton::Middle);
}

ENGINE_REGISTER_ENUM(MoveDirection, "MoveDirection") {
    type.Value("Left", MoveDirection::Left)
        .Value("Up", MoveDirection::Up)
        .Value("Right", MoveDirection::Right)
        .Value("Down", MoveDirection::Down)
        .Value("None", MoveDirection::None);
}

ENGINE_REGISTER_TYPE(AxisEventData, "AxisEventData") {
    type.Base<BaseEventData>()
        .Constructor<>()
        .Field("moveVector", &AxisEventData::moveVector)
        .Field("moveDir", &AxisEventData::moveDir);
}

ENGINE_REGISTER_TYPE(PointerEventData, "PointerEventData") {
    using P = PointerEventData;
    type.Base<BaseEventData>()
        .Constructor<>()
        .Field("pointerId", &P::pointerId)
        .Field("button", &P::button)
        .Field("position", &P::position)
        .Field("delta", &P::delta)
        .Field("pressPosition", &P::pressPosition)
        .Field("scrollDelta", &P::scrollDelta)
        .Field("clickCount", &P::clickCount)
        .Field("clickTime", &P::clickTime)
        .Field("eligibleForClick", &P::eligibleForClick)
        .Field("dragging", &P::dragging)
        .Field("useDragThreshold", &P::useDragThreshold)
        .Field("pointerEnter", &P::pointerEnter)
        .Field("pointerPress", &P::pointerPress)
        .Field("rawPointerPress", &P::rawPointerPress)
        .Field("lastPress", &P::lastPress)
        .Field("pointerDrag", &P::pointerDrag)
        .Field("pointerCurrentRaycast", &P::pointerCurrentRaycast)
        .Field("pointerPressRaycast", &P::pointerPressRaycast)
        .Field("hovered", &P::hovered)
        .Property("enterEventCamera", &P::enterEventCamera)
        .Property("pressEventCamera", &P::pressEventCamera)
        .Method("IsPointerMoving", &P::IsPointerMoving);
}

ENGINE_REGISTER_TYPE(BaseRaycaster, "BaseRaycaster") {
    // The class has pure virtual methods, so it can't be created by itself; it is registered as a
    // base with its two priorities.
    type.Base<Component>()
        .NoConstructor()
        .Property("sortOrderPriority", &BaseRaycaster::sortOrderPriority)
        .Property("renderOrderPriority", &BaseRaycaster::renderOrderPriority);
}

}  // namespace engine
