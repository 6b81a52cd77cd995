#include "engine/ui/events/event_data.h"

#include <algorithm>

namespace engine {

namespace {
std::vector<BaseRaycaster*>& Raycasters() {
    static std::vector<BaseRaycaster*> list;
    return list;
}
void Unlist(BaseRaycaster* r) {
    auto& list = Raycasters();
    list.erase(std::remove(list.begin(), list.end(), r), list.end());
}
}  // namespace

bool RaycastResult::isValid() const { return !module.IsNull() && !gameObject.IsNull(); }

Camera* PointerEventData::enterEventCamera() const {
    return pointerCurrentRaycast.isValid() ? pointerCurrentRaycast.module->eventCamera() : nullptr;
}

Camera* PointerEventData::pressEventCamera() const {
    return pointerPressRaycast.isValid() ? pointerPressRaycast.module->eventCamera() : nullptr;
}

int BaseRaycaster::sortOrderPriority() const { return -2147483647 - 1; }
int BaseRaycaster::renderOrderPriority() const { return -2147483647 - 1; }

void BaseRaycaster::OnEnable() {
    auto& list = Raycasters();
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void BaseRaycaster::OnDisable() { Unlist(this); }
void BaseRaycaster::OnDestroy() { Unlist(this); }

const std::vector<BaseRaycaster*>& BaseRaycaster::All() { return Raycasters(); }

}  // namespace engine
