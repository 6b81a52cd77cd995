/*
 * Drives UI input once per frame and owns the selection. Enabled systems sit in one process-wide
 * list whose front is current, and enabling one also hooks ProcessCurrent into the running
 * player's Input phase. That hook runs the input module found on the current system's object, and
 * the module calls back into RaycastAll and SetSelectedGameObject. Handlers can run during most of
 * these calls and may change the lists, the selection or the objects involved, hence the copies
 * and the extra shared pointers.
 */
#include "engine/ui/events/event_system.h"

#include <algorithm>
#include <climits>

#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "engine/ui/events/execute_events.h"
#include "engine/ui/events/input_module.h"

namespace engine {

namespace {

struct EventSystemWing {
    std::vector<EventSystem*> systems;  // enabled, in enable order; the first is current
    std::vector<BaseRaycaster*> raycasters;  // reused by RaycastAll
    // Owned by the Input phase hook: expires with the player that runs it.
    std::weak_ptr<int> hook;
    // Only compared, never dereferenced. A new player at a dead one's address is still told apart,
    // because the hook has expired by then.
    const Player* hooked = nullptr;
};

// Never freed: systems destroyed during static destruction still unlist themselves.
EventSystemWing& Wing() {
    static EventSystemWing* w = new EventSystemWing;
    return *w;
}

void AttachToPlayer() {
    EventSystemWing& w = Wing();
    Player* p = Player::Current();
    if (!p || (!w.hook.expired() && w.hooked == p)) return;
    // The snapshot first: the dispatch reads this frame's input.
    Input::Attach();
    // Once this function returns, the lambda's copy is the only owner left, so the weak hook
    // expires when the player drops the lambda. If the hook is not accepted, nothing is recorded
    // and the next OnEnable tries again.
    auto token = std::make_shared<int>(0);
    if (p->AddPhaseHook(Phase::Input, [token] { EventSystem::ProcessCurrent(); })) {
        w.hook = token;
        w.hooked = p;
    }
}

// A hit whose raycaster is gone gets INT_MIN, which puts it behind hits of raycasters with a
// higher priority.
int SortOrderOf(const RaycastResult& r) {
    BaseRaycaster* m = r.module.get();
    return m ? m->sortOrderPriority() : INT_MIN;
}
int RenderOrderOf(const RaycastResult& r) {
    BaseRaycaster* m = r.module.get();
    return m ? m->renderOrderPriority() : INT_MIN;
}

}  // namespace

EventSystem* EventSystem::current() {
    auto& systems = Wing().systems;
    return systems.empty() ? nullptr : systems.front();
}

void EventSystem::set_current(EventSystem* system) {
    auto& systems = Wing().systems;
    auto it = std::find(systems.begin(), systems.end(), system);
    if (it == systems.end()) return;
    // Moves the chosen system to the front and keeps the others in order: choosing C in A, B, C
    // gives C, A, B. A system that is not listed, null included, was ignored above.
    std::rotate(systems.begin(), it, it + 1);
}

void EventSystem::OnEnable() {
    auto& systems = Wing().systems;
    // Listed at most once, so a repeated enable neither duplicates the system nor changes its
    // place.
    if (std::find(systems.begin(), systems.end(), this) == systems.end()) systems.push_back(this);
    AttachToPlayer();
}

void EventSystem::OnDisable() { Unlist(); }
void EventSystem::OnDestroy() { Unlist(); }

// Does nothing for a system that is not listed, so OnDisable followed by OnDestroy is fine.
void EventSystem::Unlist() {
    auto& systems = Wing().systems;
    systems.erase(std::remove(systems.begin(), systems.end(), this), systems.end());
}

void EventSystem::SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, nullptr); }

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer) {
    if (selecting_) {
        Debug::LogError("Attempting to select " + (selected ? selected->name() : std::string("null")) +
                        " while already selecting an object.");
        return;
    }
    if (selected == currentSelected_.get()) return;
    // Raised before the handlers run, so a nested call from OnDeselect or OnSelect stops at the
    // check above instead of changing the selection halfway through.
    selecting_ = true;
    if (!pointer) {
        if (!dummyData_) dummyData_ = std::make_shared<BaseEventData>();
        dummyData_->Reset();
        pointer = dummyData_.get();
    }
    // Both locals hold their objects until the end, since a handler may drop the last other owner.
    // For the data weak_from_this is used because it yields an empty pointer, not an exception,
    // when no shared pointer owns it.
    auto keepData = pointer->weak_from_this().lock();
    auto keepSelf = shared_from_this();
    ExecuteEvents::Execute<IDeselectHandler>(currentSelected_.get(), *pointer, &IDeselectHandler::OnDeselect);
    // Changed between the two events: OnDeselect still sees the old object as selected, OnSelect
    // already sees the new one.
    currentSelected_ = Ref<GameObject>(selected);
    ExecuteEvents::Execute<ISelectHandler>(currentSelected_.get(), *pointer, &ISelectHandler::OnSelect);
    selecting_ = false;
}

bool EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs) {
    // Raycaster priorities matter only between hits of different raycasters. Hits of the same one
    // go straight to the keys below.
    if (lhs.module.raw() != rhs.module.raw()) {
        int l = SortOrderOf(lhs), r = SortOrderOf(rhs);
        if (l != r) return l > r;
        l = RenderOrderOf(lhs), r = RenderOrderOf(rhs);
        if (l != r) return l > r;
    }
    // Larger layer, order and depth come first, but smaller distance and index do. At equal layer
    // and order, depth 7 beats depth 3 whatever their distances.
    if (lhs.sortingLayer != rhs.sortingLayer) return lhs.sortingLayer > rhs.sortingLayer;
    if (lhs.sortingOrder != rhs.sortingOrder) return lhs.sortingOrder > rhs.sortingOrder;
    if (lhs.depth != rhs.depth) return lhs.depth > rhs.depth;
    if (lhs.distance != rhs.distance) return lhs.distance < rhs.distance;
    return lhs.index < rhs.index;
}

void EventSystem::RaycastAll(PointerEventData& eventData, std::vector<RaycastResult>& raycastResults) {
    raycastResults.clear();
    // A copy: a raycaster may enable or disable others while it runs.
    std::vector<BaseRaycaster*> modules;
    // The swap borrows the shared buffer's capacity and leaves an empty vector behind, so a nested
    // RaycastAll fills its own list and not the one being walked.
    modules.swap(Wing().raycasters);
    modules.assign(BaseRaycaster::All().begin(), BaseRaycaster::All().end());
    for (BaseRaycaster* module : modules) {
        Ref<BaseRaycaster> alive(module);
        if (alive && module->isActiveAndEnabled()) module->Raycast(eventData, raycastResults);
    }
    // Cleared before it goes back, so no raycaster pointers linger between calls while the
    // capacity stays.
    modules.clear();
    Wing().raycasters.swap(modules);
    // Raycasters hand back their hits in order: most often nothing is left to sort.
    if (!std::is_sorted(raycastResults.begin(), raycastResults.end(), RaycastComparer))
        std::stable_sort(raycastResults.begin(), raycastResults.end(), RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    BaseInputModule* module = currentInputModule();
    return module && module->IsPointerOverGameObject(pointerId);
}

BaseInputModule* EventSystem::currentInputModule() const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    for (const auto& c : go->components())
        if (auto* m = dynamic_cast<BaseInputModule*>(c.get()); m && !m->IsDestroyed() && m->isActiveAndEnabled())
            return m;
    return nullptr;
}

bool EventSystem::InjectPointer(int pointerId, Vector2 position, TouchPhase phase) {
    // A dynamic_cast of null gives null, so having no module and having one that is not a pointer
    // module both end in the error below.
    auto* module = dynamic_cast<PointerInputModule*>(currentInputModule());
    if (!module) {
        Debug::LogError("EventSystem.InjectPointer: no enabled pointer input module on " + name());
        return false;
    }
    module->ProcessTouchPointer(pointerId, position, phase);
    return true;
}

void EventSystem::ProcessCurrent() {
    EventSystem* system = current();
    if (!system) return;
    // This and keepModule hold the system and its module through the calls below, where a handler
    // may destroy either one.
    auto keepSystem = system->shared_from_this();
    BaseInputModule* module = system->currentInputModule();
    if (!module) return;
    auto keepModule = module->shared_from_this();
    module->UpdateModule();
    module->Process();
}

ENGINE_REGISTER_TYPE(EventSystem, "EventSystem") {
    type.Base<Component>()
        .StaticProperty("current", [] { return EventSystem::current(); },
                        [](EventSystem* s) { EventSystem::set_current(s); })
        .Field("pixelDragThreshold", &EventSystem::pixelDragThreshold)
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject)
        .Property("alreadySelecting", &EventSystem::alreadySelecting)
        .Property("currentInputModule", &EventSystem::currentInputModule)
        .Method("SetSelectedGameObject",
                static_cast<void (EventSystem::*)(GameObject*)>(&EventSystem::SetSelectedGameObject))
        .Method("SetSelectedGameObject",
                static_cast<void (EventSystem::*)(GameObject*, BaseEventData*)>(&EventSystem::SetSelectedGameObject))
        .Method("IsPointerOverGameObject", static_cast<bool (EventSystem::*)() const>(&EventSystem::IsPointerOverGameObject))
        .Method("IsPointerOverGameObject",
                static_cast<bool (EventSystem::*)(int) const>(&EventSystem::IsPointerOverGameObject))
        .Method("RaycastAll", &EventSystem::RaycastAll);
}

}  // namespace engine
