// The process-wide event hub: handlers keyed by an enumeration value (of any enum type) or by a
// text, each key with persistent handlers and once handlers; plus typed events keyed by a type.
// Main thread only.
#pragma once

#include <any>
#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "services/callback.h"
#include "engine/log.h"

enum class MemoryEvent : std::int32_t { FreeHeapMemory = 0, FreeMemory = 1 };
enum class E_RedDot : std::int32_t { Node = 0 };

// Names of the host's own enumeration values, for log texts. Other enums may supply their own
// `EnumName(E)` next to the enum (found by argument-dependent lookup); without one the number is used.
constexpr const char* EnumName(MemoryEvent e) {
    switch (e) {
        case MemoryEvent::FreeHeapMemory: return "FreeHeapMemory";
        case MemoryEvent::FreeMemory: return "FreeMemory";
    }
    return nullptr;
}
constexpr const char* EnumName(E_RedDot e) { return e == E_RedDot::Node ? "Node" : nullptr; }

namespace services {
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EnumName(e) } -> std::convertible_to<const char*>;
};

// An enumeration value as a key: equal only for the same enum type and the same value, so
// E_RedDot::Node and MemoryEvent::FreeHeapMemory (both 0) are different keys.
struct EnumKey {
    std::type_index type = typeid(void);
    std::int64_t value = 0;
    std::string name;  // for log texts only; not part of the identity

    EnumKey() = default;
    template <class E>
        requires std::is_enum_v<E>
    EnumKey(E e) : type(typeid(E)), value(static_cast<std::int64_t>(e)), name(NameOf(e)) {}

    bool operator==(const EnumKey& o) const { return type == o.type && value == o.value; }
    bool operator<(const EnumKey& o) const { return type != o.type ? type < o.type : value < o.value; }

private:
    template <class E>
    static std::string NameOf(E e) {
        if constexpr (NamedEnum<E>) {
            if (const char* n = EnumName(e)) return n;
        }
        return std::to_string(static_cast<std::int64_t>(e));
    }
};

namespace detail {
// Runs `f`, writing any exception to the engine console as an error instead of letting it out.
template <class F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    } catch (...) {
        engine::Debug::LogError(engine::ExceptionText(std::current_exception()));
    }
}
}  // namespace detail
}  // namespace services

class GlobalEvent {
public:
    // EventDispatcher<> is the untyped base of the typed dispatchers EventDispatcher<T>.
    template <class T = void>
    class EventDispatcher;

    static void AddEvent(const services::EnumKey& type, const services::EventHandle& handle, bool isUseOnce = false);
    static void AddEvent(const std::string& eventKey, const services::EventHandle& handle, bool isUseOnce = false);
    // Takes `handle` out of both the persistent and the once handlers of the key.
    static void RemoveEvent(const services::EnumKey& type, const services::EventHandle& handle);
    static void RemoveEvent(const std::string& eventKey, const services::EventHandle& handle);
    // Drops every handler of the key.
    static void RemoveEvent(const services::EnumKey& type);
    static void RemoveEvent(const std::string& eventKey);
    // Empties the enumeration and text tables; typed handlers stay.
    static void RemoveAllEvent();
    // Handler exceptions never reach the caller: they are logged as engine errors.
    static void DispatchEvent(const services::EnumKey& type, const services::EventArgs& args = {});
    static void DispatchEvent(const std::string& eventKey, const services::EventArgs& args = {});

    template <class T>
    static void AddTypeEvent(const services::EventHandleOf<T>& handle, bool isUseOnce) {
        GetEventDispatcher<T>(isUseOnce).m_CallBack += handle;
    }
    template <class T>
    static void RemoveTypeEvent(const services::EventHandleOf<T>& handle, bool isUseOnce) {
        GetEventDispatcher<T>(isUseOnce).m_CallBack -= handle;
    }
    template <class T>
    static void RemoveTypeEvent(bool isUseOnce) {
        GetEventDispatcher<T>(isUseOnce).m_CallBack = nullptr;
    }
    // Persistent handlers of T, then its once handlers, which are dropped afterwards.
    template <class T>
    static void DispatchTypeEvent(const T& e, const services::EventArgs& args = {}) {
        GetEventDispatcher<T>(false).Call(e, args);
        auto& once = GetEventDispatcher<T>(true);
        once.Call(e, args);
        once.m_CallBack = nullptr;
    }

    // Declared entry points that were never given a body.
    template <class T>
    [[noreturn]] static void AddTypeEvent() {
        throw std::logic_error("GlobalEvent::AddTypeEvent is not implemented");
    }
    template <class T>
    [[noreturn]] static void AddTypeEvent(const std::string& v) {
        throw std::logic_error("GlobalEvent::AddTypeEvent is not implemented");
    }

private:
    using TypeTable = std::map<std::type_index, std::unique_ptr<EventDispatcher<>>>;
    // mTypeUseOnceEventDic when once, else mTypeEventDic.
    static TypeTable& TypeEvents(bool isOnce);

    template <class T>
    static EventDispatcher<T>& GetEventDispatcher(bool isOnce);

    template <class T>
    [[noreturn]] static void AddEvent(const std::any&) {
        throw std::logic_error("GlobalEvent::AddEvent is not implemented");
    }
};

template <>
class GlobalEvent::EventDispatcher<void> {
public:
    virtual ~EventDispatcher() = default;
};

template <class T>
class GlobalEvent::EventDispatcher : public GlobalEvent::EventDispatcher<void> {
public:
    // All targets run as one call inside one guard: a throw stops the rest of them.
    void Call(const T& e, const services::EventArgs& args) {
        if (!m_CallBack) return;
        services::EventHandleOf<T> call = m_CallBack;  // a handler may change the dispatcher
        services::detail::Guarded([&] { call(e, args); });
    }

    services::EventHandleOf<T> m_CallBack;
};

template <class T>
GlobalEvent::EventDispatcher<T>& GlobalEvent::GetEventDispatcher(bool isOnce) {
    auto& table = TypeEvents(isOnce);
    auto& slot = table[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<EventDispatcher<T>>();
    return static_cast<EventDispatcher<T>&>(*slot);
}

// One GlobalEvent subscription that can be undone.
class EventHandRegisterInfo {
public:
    EventHandRegisterInfo() = default;
    void RemoveListener() { GlobalEvent::RemoveEvent(m_EventKey, m_hande); }

    services::EnumKey m_EventKey;
    services::EventHandle m_hande;
};

// The on/off callbacks kept per red-dot node.
class SwitchEvent {
public:
    SwitchEvent(services::CallBack<> callTrue, services::CallBack<> callFalse)
        : callTrue(std::move(callTrue)), callFalse(std::move(callFalse)) {}

    services::CallBack<> callTrue;
    services::CallBack<> callFalse;
};
