/*
 * Stores event handlers by enumeration value or text and runs them on dispatch: persistent
 * handlers first, then the once handlers, whose list is erased afterwards. Three tables hold lists
 * that RunList walks by position. Each walk registers a Cursor in the shared state, and removals
 * from such a list correct or stop the cursors on it, so handlers may add and remove while a
 * dispatch runs. Persistent enumeration handlers are instead called through a copy of one combined
 * handler. The typed tables are only held here; the header's templates fill and call them.
 */
#include "services/global_event.h"

#include <algorithm>

#include "engine/type_registry.h"

ENGINE_REGISTER_ENUM(MemoryEvent, "MemoryEvent") {
    type.Value("FreeHeapMemory", MemoryEvent::FreeHeapMemory).Value("FreeMemory", MemoryEvent::FreeMemory);
}
ENGINE_REGISTER_ENUM(E_RedDot, "E_RedDot") { type.Value("Node", E_RedDot::Node); }
// Scripts key events by text, or by a MemoryEvent value (a number: the host's own enumeration).
ENGINE_REGISTER_TYPE(GlobalEvent, "GlobalEvent") {
    type.NoConstructor()
        .StaticMethod("AddEvent", +[](const std::string& key, const services::EventHandle& h, bool once) { GlobalEvent::AddEvent(key, h, once); })
        .StaticMethod("AddEvent", +[](MemoryEvent key, const services::EventHandle& h, bool once) { GlobalEvent::AddEvent(key, h, once); })
        .StaticMethod("RemoveEvent", +[](const std::string& key, const services::EventHandle& h) { GlobalEvent::RemoveEvent(key, h); })
        .StaticMethod("RemoveEvent", +[](MemoryEvent key, const services::EventHandle& h) { GlobalEvent::RemoveEvent(key, h); })
        .StaticMethod("RemoveEvent", +[](const std::string& key) { GlobalEvent::RemoveEvent(key); })
        .StaticMethod("RemoveEvent", +[](MemoryEvent key) { GlobalEvent::RemoveEvent(key); })
        .StaticMethod("RemoveAllEvent", &GlobalEvent::RemoveAllEvent)
        .StaticMethod("DispatchEvent", +[](const std::string& key, const services::EventArgs& args) { GlobalEvent::DispatchEvent(key, args); })
        .StaticMethod("DispatchEvent", +[](MemoryEvent key, const services::EventArgs& args) { GlobalEvent::DispatchEvent(key, args); });
}
ENGINE_REGISTER_TYPE(EventHandRegisterInfo, "EventHandRegisterInfo") {
    // The setter rebuilds the whole key, so type, number and log name change together.
    type.Constructor<>()
        .Property("m_EventKey", [](EventHandRegisterInfo* i) { return static_cast<MemoryEvent>(i->m_EventKey.value); },
                  [](EventHandRegisterInfo* i, MemoryEvent key) { i->m_EventKey = key; })
        .Field("m_hande", &EventHandRegisterInfo::m_hande)
        .Method("RemoveListener", &EventHandRegisterInfo::RemoveListener);
}
ENGINE_REGISTER_TYPE(SwitchEvent, "SwitchEvent") {
    type.Constructor<services::CallBack<>, services::CallBack<>>()
        .Field("callTrue", &SwitchEvent::callTrue)
        .Field("callFalse", &SwitchEvent::callFalse);
}

namespace {

using HandleList = std::vector<services::EventHandle>;

// Which list a running dispatch walks: the table and the key.
enum class ListKind { EnumOnce, Text, TextOnce };

// A dispatch walks its list by position, re-reading the list at every step, so handlers appended
// meanwhile still run. Removals shift the positions of running walks, so a handler removing another
// one neither skips an unrelated handler nor repeats one.
struct Cursor {
    ListKind kind;
    // Only the pointer that fits `kind` is set, the other is null. It points at the key passed to
    // the dispatch, which must stay alive until the walk ends.
    const services::EnumKey* enumKey;
    const std::string* textKey;
    size_t next = 0;
    bool dead = false;  // its list was dropped while it ran

    bool Walks(ListKind k, const services::EnumKey* e, const std::string* t) const {
        // The kind is compared first, since it decides which pointer may be followed. Keys are
        // compared by value because a remover holds its own key object.
        if (kind != k) return false;
        return kind == ListKind::EnumOnce ? *enumKey == *e : *textKey == *t;
    }
};

struct State {
    // Has no ListKind: a dispatch calls a copy of the combined handler and so needs no cursor.
    std::map<services::EnumKey, services::EventHandle> mEventDic;
    std::map<services::EnumKey, HandleList> mUseOnceEventDic;
    std::map<std::string, HandleList> m_stringEventDic;
    std::map<std::string, HandleList> m_stringOnceEventDic;
    std::map<std::type_index, std::unique_ptr<GlobalEvent::EventDispatcher<>>> mTypeEventDic;
    std::map<std::type_index, std::unique_ptr<GlobalEvent::EventDispatcher<>>> mTypeUseOnceEventDic;
    // One entry per running RunList; nested dispatches add more.
    std::vector<Cursor*> cursors;
};

// Never destroyed: handlers may still be removed by objects torn down at process exit.
State& S() {
    static State* s = new State;
    return *s;
}

class CursorScope {
public:
    explicit CursorScope(Cursor& c) : c_(c) { S().cursors.push_back(&c_); }
    ~CursorScope() {
        auto& v = S().cursors;
        // The entry is there for certain: the constructor pushed it and nothing else takes it out.
        // Without this erase the list would keep a pointer to a dead local.
        v.erase(std::find(v.begin(), v.end(), &c_));
    }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

private:
    Cursor& c_;
};

// `next` is the position to run next. With [A, B, C] and B running, next is 2: removing A (0) or B
// itself (1) makes it 1, where C now stands; removing C (2) leaves it at 2, past the end.
void ShiftCursors(ListKind k, const services::EnumKey* e, const std::string* t, size_t removedAt) {
    for (Cursor* c : S().cursors)
        if (c->Walks(k, e, t) && c->next > removedAt) --c->next;
}

// Needed because a handler may add to the same key again: the walk would otherwise go on in the
// new list from its old position.
void KillCursors(ListKind k, const services::EnumKey* e, const std::string* t) {
    for (Cursor* c : S().cursors)
        if (c->Walks(k, e, t)) c->dead = true;
}

// Removes the first occurrence; true when one was there.
bool RemoveFrom(HandleList& list, const services::EventHandle& handle, ListKind k, const services::EnumKey* e, const std::string* t) {
    auto it = std::find(list.begin(), list.end(), handle);
    if (it == list.end()) return false;
    // The position has to be taken before erase, which invalidates `it`.
    size_t at = static_cast<size_t>(it - list.begin());
    list.erase(it);
    ShiftCursors(k, e, t, at);
    return true;
}

template <class Key>
void EraseList(std::map<Key, HandleList>& table, const Key& key, ListKind k, const services::EnumKey* e, const std::string* t) {
    // `e` and `t` are still read after the erase, so they must not point at the key stored in the
    // table.
    if (table.erase(key)) KillCursors(k, e, t);
}

void WarnDuplicate(const std::string& keyName) {
    engine::Debug::LogWarning("already existing EventType: " + keyName + " handle: EventHandle");
}

// Every target of every handler of table[key], each inside its own guard.
template <class Key>
void RunList(std::map<Key, HandleList>& table, const Key& key, ListKind kind, const services::EnumKey* e,
             const std::string* t, const services::EventArgs& args) {
    Cursor cursor{kind, e, t};
    CursorScope scope(cursor);
    while (!cursor.dead) {
        // Looked up afresh at each step, as the last handler may have erased the key or made the
        // list move its storage.
        auto it = table.find(key);
        if (it == table.end() || cursor.next >= it->second.size()) break;
        // The copy survives its own removal from the list, and moving on before the call lets
        // ShiftCursors correct the position if the handler removes itself.
        services::EventHandle handle = it->second[cursor.next++];
        for (const services::EventHandle& target : handle.GetInvocationList())
            services::detail::Guarded([&] { target(args); });
    }
}

}  // namespace

GlobalEvent::TypeTable& GlobalEvent::TypeEvents(bool isOnce) {
    return isOnce ? S().mTypeUseOnceEventDic : S().mTypeEventDic;
}

void GlobalEvent::AddEvent(const services::EnumKey& type, const services::EventHandle& handle, bool isUseOnce) {
    // Tested before operator[] below, which would create an entry for the key.
    if (!handle) return;
    auto& s = S();
    if (!isUseOnce) {
        // No duplicate test: the same handler subscribed twice runs twice.
        s.mEventDic[type] += handle;
        return;
    }
    auto& list = s.mUseOnceEventDic[type];
    // Only the once list is searched, so the same handler may also be subscribed as persistent.
    if (std::find(list.begin(), list.end(), handle) != list.end()) {
        WarnDuplicate(type.name);
        return;
    }
    list.push_back(handle);
}

void GlobalEvent::AddEvent(const std::string& eventKey, const services::EventHandle& handle, bool isUseOnce) {
    if (!handle) return;
    auto& list = isUseOnce ? S().m_stringOnceEventDic[eventKey] : S().m_stringEventDic[eventKey];
    if (std::find(list.begin(), list.end(), handle) != list.end()) {
        WarnDuplicate(eventKey);
        return;
    }
    list.push_back(handle);
}

void GlobalEvent::RemoveEvent(const services::EnumKey& type, const services::EventHandle& handle) {
    auto& s = S();
    if (auto it = s.mUseOnceEventDic.find(type); it != s.mUseOnceEventDic.end()) {
        if (RemoveFrom(it->second, handle, ListKind::EnumOnce, &type, nullptr) && it->second.empty())
            EraseList(s.mUseOnceEventDic, type, ListKind::EnumOnce, &type, nullptr);
    }
    // The key stays, possibly with no handler left.
    if (auto it = s.mEventDic.find(type); it != s.mEventDic.end()) it->second -= handle;
}

void GlobalEvent::RemoveEvent(const std::string& eventKey, const services::EventHandle& handle) {
    auto& s = S();
    if (auto it = s.m_stringEventDic.find(eventKey); it != s.m_stringEventDic.end())
        RemoveFrom(it->second, handle, ListKind::Text, nullptr, &eventKey);
    if (auto it = s.m_stringOnceEventDic.find(eventKey); it != s.m_stringOnceEventDic.end())
        RemoveFrom(it->second, handle, ListKind::TextOnce, nullptr, &eventKey);
}

void GlobalEvent::RemoveEvent(const services::EnumKey& type) {
    auto& s = S();
    // There is no cursor to stop: a dispatch already running this key's combined handler goes on
    // with its copy.
    s.mEventDic.erase(type);
    EraseList(s.mUseOnceEventDic, type, ListKind::EnumOnce, &type, nullptr);
}

void GlobalEvent::RemoveEvent(const std::string& eventKey) {
    auto& s = S();
    EraseList(s.m_stringEventDic, eventKey, ListKind::Text, nullptr, &eventKey);
    EraseList(s.m_stringOnceEventDic, eventKey, ListKind::TextOnce, nullptr, &eventKey);
}

void GlobalEvent::RemoveAllEvent() {
    auto& s = S();
    s.mEventDic.clear();
    s.mUseOnceEventDic.clear();
    s.m_stringEventDic.clear();
    s.m_stringOnceEventDic.clear();
    // Each cursor walks a list from one of the three list tables cleared above, so all of them
    // must stop.
    for (Cursor* c : s.cursors) c->dead = true;
}

void GlobalEvent::DispatchEvent(const services::EnumKey& type, const services::EventArgs& args) {
    auto& s = S();
    if (auto it = s.mEventDic.find(type); it != s.mEventDic.end() && it->second) {
        // The set subscribed when the dispatch began, as one call: a throw ends the rest of them.
        services::EventHandle combined = it->second;
        services::detail::Guarded([&] { combined(args); });
    }
    // Looked up after the persistent handlers ran, so a once handler that one of them added runs
    // in this same dispatch.
    if (s.mUseOnceEventDic.count(type)) {
        RunList(s.mUseOnceEventDic, type, ListKind::EnumOnce, &type, nullptr, args);
        // Once handlers stay listed until the walk is over. A nested dispatch of the same key gets
        // here first, and its erase stops the outer walk.
        EraseList(s.mUseOnceEventDic, type, ListKind::EnumOnce, &type, nullptr);
    }
}

void GlobalEvent::DispatchEvent(const std::string& eventKey, const services::EventArgs& args) {
    auto& s = S();
    // Here each persistent handler runs under its own guard, so one that throws does not stop the
    // next, unlike the combined call for enumeration keys.
    if (s.m_stringEventDic.count(eventKey))
        RunList(s.m_stringEventDic, eventKey, ListKind::Text, nullptr, &eventKey, args);
    if (s.m_stringOnceEventDic.count(eventKey)) {
        RunList(s.m_stringOnceEventDic, eventKey, ListKind::TextOnce, nullptr, &eventKey, args);
        EraseList(s.m_stringOnceEventDic, eventKey, ListKind::TextOnce, nullptr, &eventKey);
    }
}
