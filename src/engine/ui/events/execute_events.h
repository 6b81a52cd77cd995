// Sends one event to the components of a scene object that implement its handler interface, or to the
// nearest object up the hierarchy that has one. A handler may destroy or disable anything, its own
// object included: each receiver is looked up again before it is called.
#pragma once

#include <memory>
#include <vector>

#include "engine/class_answers.h"
#include "engine/game_object.h"
#include "engine/player.h"
#include "engine/transform.h"
#include "engine/ui/events/event_data.h"

namespace engine {

class ExecuteEvents {
public:
    // Calls fn(handler, eventData) on every enabled component of `target` that implements H, in
    // component order; true when there was one. Each call is guarded (an exception is logged).
    template <class H, class D, class F>
    static bool Execute(GameObject* target, D& eventData, F&& fn) {
        if (!target || target->IsDestroyed()) return false;
        std::vector<std::weak_ptr<Object>> receivers;
        for (const auto& c : target->components())
            if (c && Implements<H>(c.get()) && ShouldSendToComponent(c.get())) receivers.push_back(c);
        for (const auto& weak : receivers) {
            std::shared_ptr<Object> keep = weak.lock();
            auto* component = static_cast<Component*>(keep.get());
            // An earlier receiver may have destroyed or disabled this one.
            if (!component || !ShouldSendToComponent(component)) continue;
            Player::Guarded([&] { fn(*dynamic_cast<H*>(component), eventData); });
        }
        return !receivers.empty();
    }
    // With a handler method: Execute(go, data, &IPointerDownHandler::OnPointerDown).
    template <class H, class A, class D>
    static bool Execute(GameObject* target, D& eventData, void (H::*method)(A&)) {
        return Execute<H>(target, eventData, [method](H& h, D& d) { (h.*method)(d); });
    }

    // Walks up from `root` and sends the event to the first object that handles it; that object, or null.
    template <class H, class D, class F>
    static GameObject* ExecuteHierarchy(GameObject* root, D& eventData, F&& fn) {
        // Weak handles tell whether an object still lives without taking a lock on it.
        GameObject* go = root;
        std::weak_ptr<Object> alive = go ? go->weak_from_this() : std::weak_ptr<Object>();
        while (go && !alive.expired() && !go->IsDestroyed()) {
            // Kept before the call: the handler may destroy the object and its ancestors.
            Transform* t = go->transform();
            GameObject* parent = t && t->parent() ? t->parent()->gameObject() : nullptr;
            std::weak_ptr<Object> parentAlive = parent ? parent->weak_from_this() : std::weak_ptr<Object>();
            if (Execute<H>(go, eventData, fn)) return alive.expired() || go->IsDestroyed() ? nullptr : go;
            go = parent;
            alive = std::move(parentAlive);
        }
        return nullptr;
    }
    template <class H, class A, class D>
    static GameObject* ExecuteHierarchy(GameObject* root, D& eventData, void (H::*method)(A&)) {
        return ExecuteHierarchy<H>(root, eventData, [method](H& h, D& d) { (h.*method)(d); });
    }

    // The nearest object from `root` upwards with an enabled component implementing H, or null.
    template <class H>
    static GameObject* GetEventHandler(GameObject* root) {
        for (Transform* t = root && !root->IsDestroyed() ? root->transform() : nullptr; t; t = t->parent()) {
            GameObject* go = t->gameObject();
            if (go && CanHandleEvent<H>(go)) return go;
        }
        return nullptr;
    }

    template <class H>
    static bool CanHandleEvent(GameObject* go) {
        for (const auto& c : go->components())
            if (c && Implements<H>(c.get()) && ShouldSendToComponent(c.get())) return true;
        return false;
    }

    // Whether the component's class implements H. Learnt once per class: most components on a
    // pointer's path implement no handler, and a failed cross-cast costs a walk of the class tree.
    template <class H>
    static bool Implements(const Component* c) {
        return IsOfClass<H>(c);
    }

    static bool ShouldSendToComponent(const Component* c) { return !c->IsDestroyed() && c->isActiveAndEnabled(); }
};

}  // namespace engine
