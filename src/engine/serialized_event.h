// The engine's serialisable event: listeners added in code (Delegate targets, called in the order
// added) and calls stored with an object template (a registered method of an object in the owner's
// tree, named by path, component type and method name). Invoke runs the stored calls first, then
// the listeners added in code.
//
// Template form of an event field:  { "calls": [ { "target": "child/path", "component": "Type",
// "method": "Name" } ] }. "target" is relative to the owning component's object ("" or absent: that
// object); without "component" the target is the scene object itself. The method takes the event's
// arguments or none.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/delegate.h"
#include "engine/json_types.h"
#include "engine/type_registry.h"

namespace engine {

struct PersistentCall {
    std::string target;
    std::string component;
    std::string method;
};

class SerializedEventBase {
public:
    virtual ~SerializedEventBase() = default;

    int GetPersistentEventCount() const { return static_cast<int>(calls_.size()); }
    // "" when `index` is out of range.
    std::string GetPersistentMethodName(int index) const;
    const std::vector<PersistentCall>& persistentCalls() const { return calls_; }
    // `owner` is the component whose object the targets are found from.
    void SetPersistentCalls(std::vector<PersistentCall> calls, Component* owner);

    // Throws on a value of the wrong shape; the error names the offending entry.
    static std::vector<PersistentCall> CallsFromJson(const Json& j);
    Json ToJson() const;

protected:
    // Resolves each stored call now (objects may have moved since the template was built); a call
    // whose target or method cannot be found is logged and skipped.
    void InvokePersistent(std::vector<Variant>& args) const;

private:
    std::vector<PersistentCall> calls_;
    Ref<Component> owner_;
};

template <class... A>
class SerializedEvent : public SerializedEventBase {
public:
    using Listener = Delegate<void(A...)>;

    void AddListener(const Listener& l) { listeners_ += l; }
    void RemoveListener(const Listener& l) { listeners_ -= l; }
    // Drops the listeners added in code; stored calls stay.
    void RemoveAllListeners() { listeners_ = nullptr; }
    int listenerCount() const { return static_cast<int>(listeners_.targetCount()); }

    void Invoke(A... args) {
        if (GetPersistentEventCount() > 0) {
            std::vector<Variant> values{detail::ToVariant(args)...};
            InvokePersistent(values);
        }
        if (listeners_) {
            // A listener may clear or extend this event; the call runs on what was there.
            Listener snapshot = listeners_;
            snapshot(args...);
        }
    }

private:
    Listener listeners_;
};

// Registers `member`, a std::shared_ptr to an event, as a field that templates read and write in
// the form above (null: no event).
template <class T, class E>
void SerializedEventField(TypeBuilder<T>& type, std::string name, std::shared_ptr<E> T::*member) {
    static_assert(std::is_base_of_v<SerializedEventBase, E> && std::is_base_of_v<Component, T>);
    type.Field(name, member);
    FieldInfo& f = type.info().fields.back();
    f.serialized = true;
    f.fromJson = [member](Object& o, const Json& j) {
        T& self = static_cast<T&>(o);
        if (j.is_null()) {
            self.*member = nullptr;
            return;
        }
        auto ev = std::make_shared<E>();
        ev->SetPersistentCalls(SerializedEventBase::CallsFromJson(j), &self);
        self.*member = std::move(ev);
    };
    f.toJson = [member](const Object& o) {
        const auto& ev = static_cast<const T&>(o).*member;
        return ev ? ev->ToJson() : Json();
    };
}

// The members scripts call on an event: add, remove and clear listeners, raise it, count its
// stored calls.
template <class E>
void SerializedEventMembers(TypeBuilder<E>& type) {
    type.template Constructor<>()
        .Method("AddListener", &E::AddListener)
        .Method("RemoveListener", &E::RemoveListener)
        .Method("RemoveAllListeners", &E::RemoveAllListeners)
        .Method("Invoke", &E::Invoke)
        .Method("GetPersistentEventCount", &E::GetPersistentEventCount);
}

}  // namespace engine
