/*
 * Exposes components to the scripts and runs one component's own part of the lifecycle: switching
 * on and off, scheduled calls, routines and destruction. The enabled setting holds what was asked
 * for, while the enable-called gate records an OnEnable still waiting for its OnDisable, which
 * keeps the two callbacks paired. Invoke wraps a timed wait around InvokeMethod and goes through
 * StartCoroutine, so it follows the same rules as other routines. Destruction runs the closing
 * callbacks first, then detaches the component from the player and, if its object lives on, from
 * that object's list.
 */
#include "engine/component.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Component, "Component") {
    using C = Component;
    // The queries of the component's object, as the engine's components offer them.
    auto object = [](C* c) -> GameObject* { return c->gameObject(); };
    type.Base<Object>()
        .Property("gameObject", &C::gameObject)
        .Property("transform", &C::transform)
        .Property("enabled", &C::enabled, &C::set_enabled)
        .Property("isActiveAndEnabled", &C::isActiveAndEnabled)
        .Method("Invoke", +[](C* c, std::string method, float delay) { c->Invoke(std::move(method), delay); })
        .Property("tag", [object](C* c) { return object(c) ? object(c)->tag() : std::string(); },
                  [object](C* c, std::string t) {
                      if (object(c)) object(c)->set_tag(std::move(t));
                  })
        .Method("CompareTag", [object](C* c, const std::string& t) { return object(c) && object(c)->CompareTag(t); })
        .Method("GetComponent", [object](C* c, const TypeInfo* t) -> Component* {
            return object(c) && t ? object(c)->GetComponent(*t) : nullptr;
        })
        .Method("GetComponent", [object](C* c, const std::string& name) -> Component* {
            const TypeInfo* t = TypeRegistry::Get().Find(name);
            return object(c) && t ? object(c)->GetComponent(*t) : nullptr;
        })
        .Method("GetComponents", [object](C* c, const TypeInfo* t) {
            return object(c) && t ? object(c)->GetComponents(*t) : std::vector<Component*>{};
        })
        .Method("GetComponentInChildren", [object](C* c, const TypeInfo* t) -> Component* {
            return object(c) && t ? object(c)->GetComponentInChildren(*t) : nullptr;
        })
        .Method("GetComponentInChildren", [object](C* c, const TypeInfo* t, bool inactive) -> Component* {
            return object(c) && t ? object(c)->GetComponentInChildren(*t, inactive) : nullptr;
        })
        .Method("GetComponentsInChildren", [object](C* c, const TypeInfo* t) {
            return object(c) && t ? object(c)->GetComponentsInChildren(*t) : std::vector<Component*>{};
        })
        .Method("GetComponentsInChildren", [object](C* c, const TypeInfo* t, bool inactive) {
            return object(c) && t ? object(c)->GetComponentsInChildren(*t, inactive) : std::vector<Component*>{};
        })
        .Method("GetComponentInParent", [object](C* c, const TypeInfo* t) -> Component* {
            return object(c) && t ? object(c)->GetComponentInParent(*t) : nullptr;
        });
}

// The per-frame gate, the vtable pointer and a component's first fields share a 64-byte pool slot's
// first cache line.
static_assert(sizeof(Component) <= 56);

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

// Renames the whole object, since a component has no name of its own; without an object the new
// name is dropped.
void Component::set_name(std::string n) {
    if (gameObject_) gameObject_->set_name(std::move(n));
}

bool Component::isActiveAndEnabled() const {
    return componentEnabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyed();
}

// The setting is stored even when no callback may run yet: a component switched off while its
// object is inactive gets no OnEnable when the object wakes, because GameObject::WakeComponents
// reads this setting.
void Component::set_enabled(bool on) {
    if (componentEnabled_ == on) return;
    componentEnabled_ = on;
    if (IsDestroyed() || !gameObject_ || !gameObject_->activeInHierarchy() || !componentAwoken_) return;
    if (on && !enableCalled()) {
        // The gate goes up before the callback, so an OnEnable that calls set_enabled(false) finds
        // it raised and gets its matching OnDisable at once.
        SetEnableCalled(true);
        Player::Guarded([&] { OnEnable(); });
        if (!started())
            if (Player* p = Player::Current()) p->QueueStart(this);
    } else if (!on && enableCalled()) {
        SetEnableCalled(false);
        Player::Guarded([&] { OnDisable(); });
    }
}

namespace {
// The name is taken by value because the coroutine frame must keep it across the wait. The plain
// self pointer holds because this component hosts the routine, and destroying the component stops
// it.
Routine InvokeAfter(Component* self, std::string methodName, float delay) {
    co_await WaitForSeconds(delay);
    if (!self->InvokeMethod(methodName))
        Debug::LogWarning("Invoke: '" + self->name() + "' has no method '" + methodName + "' to call");
}
}  // namespace

RoutineHandle Component::Invoke(std::string methodName, float delay) {
    if (!(delay >= 0)) delay = 0;  // NaN and negative delays call at the next routine pass
    return StartCoroutine(InvokeAfter(this, std::move(methodName), delay));
}

// Runs the first non-static match without parameters and drops its result. True means that a
// method was called; an unregistered type or a name with parameterised overloads alone gives
// false.
bool Component::InvokeMethod(const std::string& methodName) {
    const TypeInfo* t = GetTypeInfo();
    if (!t) return false;
    for (const MethodInfo* m : t->FindMethods(methodName))
        if (!m->isStatic && m->arity == 0 && m->invoke) {
            std::vector<Variant> args;
            m->invoke(this, args);
            return true;
        }
    return false;
}

// A refused start returns an empty handle. The test is on the object's active state, not on
// enabled(), so a disabled component of an active object can still host routines.
RoutineHandle Component::StartCoroutine(Routine routine) {
    Player* p = Player::Current();
    if (!p || !routine.valid()) return {};
    if (IsDestroyed() || !gameObject_ || !gameObject_->activeInHierarchy()) {
        Debug::LogError("Coroutine couldn't be started because the the game object '" + name() +
                        "' is inactive!");
        return {};
    }
    return p->StartRoutine(this, routine.release());
}

void Component::StopCoroutine(const RoutineHandle& handle) {
    if (Player* p = Player::Current(); p && handle.state()) p->StopRoutine(*handle.state());
}

void Component::StopAllCoroutines() {
    if (Player* p = Player::Current()) p->StopRoutines(this);
}

void Component::DestroyNow() {
    if (IsDestroyed()) return;
    // A transform goes together with its object. GameObject::DestroyNow marks the object destroyed
    // before its components, and ReplaceTransform installs the new transform before destroying the
    // old one, so both get past this test.
    if (gameObject_ && gameObject_->transform() == this && !gameObject_->IsDestroyed()) {
        Debug::LogError("Can't destroy Transform component of '" + name() +
                        "'. If you want to destroy the game object, please call 'Destroy' on the game object "
                        "instead.");
        return;
    }
    Player* p = Player::Current();
    bool quiet = gameObject_ && gameObject_->QuietTransform(this);
    if (enableCalled()) {
        SetEnableCalled(false);
        if (!quiet) Player::Guarded([&] { OnDisable(); });
    }
    if (p && routines_) p->StopRoutines(this);
    // OnDestroy follows OnDisable, and both run before the destroyed mark is set, so the callbacks
    // still see a live component.
    if (!quiet) Player::Guarded([&] { OnDestroy(); });
    MarkDestroyed();
    if (p) p->UnregisterComponent(this);
    if (gameObject_ && !gameObject_->IsDestroyed()) {
        auto& list = gameObject_->components_;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // This reference keeps the component alive past the erase, which may drop the last
                // other owner. The erase also invalidates the iterator, so the loop must end here.
                std::shared_ptr<Component> self = *it;
                list.erase(it);
                gameObject_->ComponentsChanged();
                if (p) p->Bury(std::move(self));
                break;
            }
    }
}

}  // namespace engine
