/*
 * Turns stored event calls from JSON into records and back, and runs them by name. CallsFromJson
 * builds the list and SetPersistentCalls pairs it with the owning component. InvokePersistent then
 * goes from path to object, to component, to registered method afresh on each run. Bad JSON throws
 * and stops the load, while a call that cannot be resolved costs only itself.
 */
#include "engine/serialized_event.h"

#include <stdexcept>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace engine {

namespace {
// An absent key and a null value count as the same: an error if required, otherwise "". The index
// in the messages counts from 0.
std::string TextMember(const Json& entry, const char* key, size_t index, bool required) {
    auto it = entry.find(key);
    if (it == entry.end() || it->is_null()) {
        if (required) throw std::runtime_error("call " + std::to_string(index) + " has no \"" + key + "\"");
        return {};
    }
    if (!it->is_string()) throw std::runtime_error("call " + std::to_string(index) + ": \"" + key + "\" must be text");
    return it->get<std::string>();
}

// Gives "door/handle:Lock.Open" for a full call; an empty target is shown as ".", as in
// ".:Lock.Open".
std::string Describe(const PersistentCall& c) {
    return (c.target.empty() ? std::string(".") : c.target) + (c.component.empty() ? "" : ":" + c.component) + "." +
           c.method;
}
}  // namespace

std::string SerializedEventBase::GetPersistentMethodName(int index) const {
    if (index < 0 || index >= GetPersistentEventCount()) return {};
    return calls_[static_cast<size_t>(index)].method;
}

void SerializedEventBase::SetPersistentCalls(std::vector<PersistentCall> calls, Component* owner) {
    calls_ = std::move(calls);
    owner_ = Ref<Component>(owner);
}

std::vector<PersistentCall> SerializedEventBase::CallsFromJson(const Json& j) {
    if (!j.is_object()) throw std::runtime_error("an event must be an object with \"calls\"");
    std::vector<PersistentCall> out;
    auto calls = j.find("calls");
    if (calls == j.end() || calls->is_null()) return out;
    if (!calls->is_array()) throw std::runtime_error("an event's \"calls\" must be an array");
    out.reserve(calls->size());
    for (size_t i = 0; i < calls->size(); ++i) {
        const Json& e = (*calls)[i];
        if (!e.is_object()) throw std::runtime_error("call " + std::to_string(i) + " must be an object");
        PersistentCall c{TextMember(e, "target", i, false), TextMember(e, "component", i, false),
                         TextMember(e, "method", i, true)};
        // TextMember's required check covers only an absent or null key, so "" has to be turned
        // down here.
        if (c.method.empty()) throw std::runtime_error("call " + std::to_string(i) + " has an empty \"method\"");
        out.push_back(std::move(c));
    }
    return out;
}

Json SerializedEventBase::ToJson() const {
    Json calls = Json::array();
    for (auto& c : calls_) {
        Json e{{"method", c.method}};
        // Empty target and component are left out; CallsFromJson reads their absence as "" again,
        // so the calls survive a round trip.
        if (!c.target.empty()) e["target"] = c.target;
        if (!c.component.empty()) e["component"] = c.component;
        calls.push_back(std::move(e));
    }
    return Json{{"calls", std::move(calls)}};
}

void SerializedEventBase::InvokePersistent(std::vector<Variant>& args) const {
    // A call may destroy the owner or change the list; work from a copy and a checked owner.
    auto calls = calls_;
    for (auto& c : calls) {
        Component* owner = owner_.get();
        if (!owner || !owner->gameObject()) {
            Debug::LogError("Event call " + Describe(c) + ": its owner no longer exists");
            continue;
        }
        // An empty target means the owner's own object; otherwise the path is followed down from
        // it.
        Transform* t = c.target.empty() ? owner->transform() : owner->transform()->Find(c.target);
        Object* target = t ? t->gameObject() : nullptr;
        if (target && !c.component.empty()) {
            // An unknown type name, or a type that is not a component, leaves target null and so
            // ends in the "no such target" error below.
            const TypeInfo* type = TypeRegistry::Get().Find(c.component);
            target = type && type->IsComponent() ? t->gameObject()->GetComponent(*type) : nullptr;
        }
        if (IsNull(target) || !target->GetTypeInfo()) {
            Debug::LogError("Event call " + Describe(c) + ": no such target");
            continue;
        }
        // A method taking exactly the event's arguments wins at once; failing that, the first one
        // without parameters is used. With one argument and overloads Set() then Set(x), Set() is
        // noted first but Set(x) replaces it.
        const MethodInfo* chosen = nullptr;
        for (const MethodInfo* m : target->GetTypeInfo()->FindMethods(c.method)) {
            if (m->isStatic || !m->invoke) continue;
            if (m->arity == static_cast<int>(args.size())) {
                chosen = m;
                break;
            }
            if (m->arity == 0 && !chosen) chosen = m;
        }
        if (!chosen) {
            Debug::LogError("Event call " + Describe(c) + ": no such method");
            continue;
        }
        // Each call gets its own vector, so a method that changes its entries does not alter the
        // list the next call receives. A method without parameters gets an empty one.
        std::vector<Variant> callArgs;
        if (chosen->arity != 0) callArgs = args;
        chosen->invoke(target, callArgs);
    }
}

}  // namespace engine
