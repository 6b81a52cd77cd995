/*
 * Stores handlers per key in two tables, persistent and once, and calls them in list order on
 * dispatch. Handlers may add, remove or dispatch while a dispatch runs: each run registers a
 * cursor in a shared list, and every change to a handler list afterwards corrects or ends the
 * cursors that walk it. Code that changes a list has to keep that pairing, or a running dispatch
 * would skip or repeat handlers. Scripts reach the same hub through numeric keys.
 */
#include "services/zorn_event.h"

#include <algorithm>

#include "engine/type_registry.h"

namespace {

// Lua's enumeration values are plain numbers: one key space of their own.
enum class ScriptEnum : std::int64_t {};
// Every binding below builds its key here, so a number used to add a handler finds it again on
// removal, dispatch and lookup.
services::EnumKey ScriptKey(std::int64_t value) { return services::EnumKey(static_cast<ScriptEnum>(value)); }

}  // namespace

ENGINE_REGISTER_TYPE(Common::IEvent, "Common.IEvent") {
    using Common::EventCallBack;
    using Common::IEvent;
    // The three RemoveEvent forms differ by argument count: key and handler take out one handler,
    // a key alone drops its whole list, and no argument empties the hub.
    type.NoConstructor()
        .Method("AddEvent", +[](IEvent* e, std::int64_t t, const EventCallBack& c, bool once, bool first) {
            e->AddEvent(ScriptKey(t), c, once, first);
        })
        .Method("RemoveEvent", +[](IEvent* e, std::int64_t t, const EventCallBack& c) { e->RemoveEvent(ScriptKey(t), c); })
        .Method("RemoveEvent", +[](IEvent* e, std::int64_t t) { e->RemoveEvent(ScriptKey(t)); })
        .Method("RemoveEvent", +[](IEvent* e) { e->RemoveEvent(); })
        .Method("DispatchEvent", +[](IEvent* e, std::int64_t t, const services::EventArgs& args) { e->DispatchEvent(ScriptKey(t), args); })
        .Method("ContainedEvent", +[](IEvent* e, std::int64_t t) { return e->ContainedEvent(ScriptKey(t)); })
        .Method("ContainedEvent", +[](IEvent* e, std::int64_t t, const EventCallBack& c) { return e->ContainedEvent(ScriptKey(t), c); })
        .Method("ContainedOnceEvent", +[](IEvent* e, std::int64_t t) { return e->ContainedOnceEvent(ScriptKey(t)); })
        .Method("ContainedOnceEvent", +[](IEvent* e, std::int64_t t, const EventCallBack& c) {
            return e->ContainedOnceEvent(ScriptKey(t), c);
        })
        .Method("Dispose", &Common::IEvent::Dispose);
}
// Adds only the constructor; the methods come from the IEvent registration and reach this class
// through virtual calls.
ENGINE_REGISTER_TYPE(Common::ZornEvent, "Common.ZornEvent") { type.Base<Common::IEvent>().Constructor<>(); }

namespace Common {

// The position of one running dispatch. It lives on the stack of Run and points at the caller's
// key, so it must leave cursors_ before Run returns.
struct ZornEvent::Cursor {
    const std::map<services::EnumKey, List>* table;
    const services::EnumKey* type;
    // Index of the handler to call next, already one past the handler that is running.
    size_t next = 0;
    bool dead = false;
    // The table is compared by address, since the same key can have a list in both tables.
    bool Walks(const std::map<services::EnumKey, List>& t, const services::EnumKey& k) const { return table == &t && *type == k; }
};

// Call after erasing index `at`. With A, B, C listed and B running, next is 2: erasing A or B
// lowers it to 1, where C now stands, while erasing C leaves it at 2 and the run ends.
void ZornEvent::Removed(const std::map<services::EnumKey, List>& table, const services::EnumKey& type, size_t at) {
    for (Cursor* c : cursors_)
        if (c->Walks(table, type) && c->next > at) --c->next;
}

// Ends the runs whose list is gone. A null table or key matches every one, so two nulls end all
// running dispatches of this hub.
void ZornEvent::Dropped(const std::map<services::EnumKey, List>* table, const services::EnumKey* type) {
    for (Cursor* c : cursors_)
        if ((!table || c->table == table) && (!type || *c->type == *type)) c->dead = true;
}

void ZornEvent::AddEvent(const services::EnumKey& type, const EventCallBack& callBack, bool isOnce, bool isFirst) {
    if (!callBack) return;
    // The duplicate check covers only the chosen table, so one handler can be listed as persistent
    // and as once under the same key, and a dispatch then calls it from both.
    auto& table = isOnce ? _onceEventDic : _eventDic;
    List& list = table[type];
    if (auto it = std::find(list.begin(), list.end(), callBack); it != list.end()) {
        size_t at = static_cast<size_t>(it - list.begin());
        list.erase(it);
        Removed(table, type, at);
    }
    if (isFirst) {
        list.insert(list.begin(), callBack);
        // A handler put in front during a dispatch waits for the next one; nothing runs twice.
        for (Cursor* c : cursors_)
            if (c->Walks(table, type)) ++c->next;
    } else {
        // A new handler added at the back is still reached by a dispatch that is walking this
        // list.
        list.push_back(callBack);
    }
}

void ZornEvent::RemoveEvent(const services::EnumKey& type, const EventCallBack& callBack) {
    // Takes the handler out of both tables, since the caller does not say how it was added. An
    // emptied list stays in the map.
    for (auto* table : {&_eventDic, &_onceEventDic}) {
        auto it = table->find(type);
        if (it == table->end()) continue;
        auto& list = it->second;
        if (auto pos = std::find(list.begin(), list.end(), callBack); pos != list.end()) {
            size_t at = static_cast<size_t>(pos - list.begin());
            list.erase(pos);
            Removed(*table, type, at);
        }
    }
}

void ZornEvent::RemoveEvent(const services::EnumKey& type) {
    _eventDic.erase(type);
    _onceEventDic.erase(type);
    // The null table covers persistent and once runs alike; running handlers finish, but no
    // further one is called.
    Dropped(nullptr, &type);
}

void ZornEvent::RemoveEvent() {
    _eventDic.clear();
    _onceEventDic.clear();
    Dropped(nullptr, nullptr);
}

void ZornEvent::Dispose() { RemoveEvent(); }

void ZornEvent::Run(std::map<services::EnumKey, List>& table, const services::EnumKey& type, const services::EventArgs& args) {
    Cursor cursor{&table, &type};
    cursors_.push_back(&cursor);
    // Unregisters the cursor on every way out, including a handler's exception, so cursors_ never
    // keeps a pointer to a dead stack frame.
    struct Pop {
        std::vector<Cursor*>& v;
        Cursor* c;
        ~Pop() { v.erase(std::find(v.begin(), v.end(), c)); }
    } pop{cursors_, &cursor};
    while (!cursor.dead) {
        // Looked up afresh each round, because the last handler may have grown, shrunk or erased
        // the list and left old iterators invalid.
        auto it = table.find(type);
        if (it == table.end() || cursor.next >= it->second.size()) break;
        // Copied, because a handler may remove itself and would otherwise be destroyed while
        // running. next moves on before the call, so that Removed sees the right position.
        EventCallBack handler = it->second[cursor.next++];
        handler(args);  // unguarded on purpose: the caller sees the exception
    }
}

void ZornEvent::DispatchEvent(const services::EnumKey& type, const services::EventArgs& args) {
    Run(_eventDic, type, args);
    Run(_onceEventDic, type, args);
    // Reached only when no handler threw; after an exception the once list keeps its handlers.
    // Clearing also ends an outer dispatch of the same key that is still walking this list.
    if (auto it = _onceEventDic.find(type); it != _onceEventDic.end()) {
        it->second.clear();
        Dropped(&_onceEventDic, &type);
    }
}

bool ZornEvent::ContainedEvent(const services::EnumKey& type) {
    auto it = _eventDic.find(type);
    // A key can be present with an empty list after its last handler was removed, so finding the
    // key is not enough.
    return it != _eventDic.end() && !it->second.empty();
}

bool ZornEvent::ContainedEvent(const services::EnumKey& type, const EventCallBack& callBack) {
    auto it = _eventDic.find(type);
    return it != _eventDic.end() && std::find(it->second.begin(), it->second.end(), callBack) != it->second.end();
}

bool ZornEvent::ContainedOnceEvent(const services::EnumKey& type) {
    auto it = _onceEventDic.find(type);
    return it != _onceEventDic.end() && !it->second.empty();
}

bool ZornEvent::ContainedOnceEvent(const services::EnumKey& type, const EventCallBack& callBack) {
    auto it = _onceEventDic.find(type);
    return it != _onceEventDic.end() && std::find(it->second.begin(), it->second.end(), callBack) != it->second.end();
}

}  // namespace Common
