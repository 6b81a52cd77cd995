// The relay of named events to Lua: host code on any thread posts a name; whitelisted names wait in a
// pending queue (one entry per name) until the update chain hands them to the Lua handler.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "services/callback.h"

namespace boot {
using HostDispatchEventToLua = Delegate<void(const std::string&, const services::EventArgs&)>;
}  // namespace boot

class ZornEventLuaHelper {
public:
    // Appends Updata to the update chain and whitelists "ConnectSuccess" and "Connectfail".
    static void Init();
    static void AddLuaCallEvent(const std::string& enumName);
    static void RemoveLuaCallEvent(const std::string& enumName);
    // Any thread.
    static void DispatchEventToLua(const std::string& enumName, services::EventArgs args = {});
    // Main thread: hands the pending events, in posting order, to the handler.
    static void Updata();

    // Whitelist snapshot (the binding reads and writes EnumName through these).
    static std::vector<std::string> EnumName();
    static void SetEnumName(std::vector<std::string> names);
    // The pending events by name (a copy); assigning replaces them, in name order.
    static std::map<std::string, services::EventArgs> updataQueue();
    static void SetUpdataQueue(std::map<std::string, services::EventArgs> queue);
    static bool NoUpdate();
    static void SetNoUpdate(bool value);

    static inline boot::HostDispatchEventToLua HostDispatchEventToLuaHandler;

    // Type-initialisation state again (tests).
    static void Reset();

private:
    static std::mutex& relayLock();
};
