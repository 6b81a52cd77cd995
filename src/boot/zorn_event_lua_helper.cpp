#include "boot/zorn_event_lua_helper.h"

#include <algorithm>

#include "engine/log.h"
#include "boot/game_root.h"
#include "boot/lua_hooks.h"
#include "engine/type_registry.h"

namespace {

struct RelayState {
    std::vector<std::string> whitelist;
    std::vector<std::pair<std::string, services::EventArgs>> queue;  // posting order, one entry per name
    bool noUpdate = true;
};

RelayState& State() {
    static RelayState s;
    return s;
}

const bool kHookRegistered = boot::LuaHookRegistry::Register(
    boot::LuaHookRegistry::ZornEventLuaHelper_HostDispatchEventToLuaHandler,
    [] { ZornEventLuaHelper::HostDispatchEventToLuaHandler = nullptr; });

}  // namespace

ENGINE_REGISTER_TYPE(ZornEventLuaHelper, "ZornEventLuaHelper") {
    type.StaticField("HostDispatchEventToLuaHandler", &ZornEventLuaHelper::HostDispatchEventToLuaHandler)
        .StaticMethod("Init", &ZornEventLuaHelper::Init)
        .StaticMethod("AddLuaCallEvent", &ZornEventLuaHelper::AddLuaCallEvent)
        .StaticMethod("RemoveLuaCallEvent", &ZornEventLuaHelper::RemoveLuaCallEvent)
        .StaticMethod("DispatchEventToLua", &ZornEventLuaHelper::DispatchEventToLua)
        .StaticMethod("Updata", &ZornEventLuaHelper::Updata)
        // Read as a copy taken under the lock; assigning replaces the whole whitelist.
        .StaticProperty("EnumName", [] { return ZornEventLuaHelper::EnumName(); },
                        [](std::vector<std::string> names) { ZornEventLuaHelper::SetEnumName(std::move(names)); })
        .StaticProperty("updataQueue", [] { return ZornEventLuaHelper::updataQueue(); },
                        [](std::map<std::string, services::EventArgs> queue) { ZornEventLuaHelper::SetUpdataQueue(std::move(queue)); })
        .StaticProperty("NoUpdate", [] { return ZornEventLuaHelper::NoUpdate(); },
                        [](bool v) { ZornEventLuaHelper::SetNoUpdate(v); });
}

std::mutex& ZornEventLuaHelper::relayLock() {
    static std::mutex m;
    return m;
}

void ZornEventLuaHelper::Init() {
    GameRoot::s_OnApplicationUpdate += services::ApplicationVoidCallback(&ZornEventLuaHelper::Updata);
    AddLuaCallEvent("ConnectSuccess");
    AddLuaCallEvent("Connectfail");
}

void ZornEventLuaHelper::AddLuaCallEvent(const std::string& enumName) {
    std::lock_guard lock(relayLock());
    auto& list = State().whitelist;
    if (std::find(list.begin(), list.end(), enumName) == list.end()) list.push_back(enumName);
}

void ZornEventLuaHelper::RemoveLuaCallEvent(const std::string& enumName) {
    std::lock_guard lock(relayLock());
    auto& list = State().whitelist;
    auto it = std::find(list.begin(), list.end(), enumName);
    if (it != list.end()) list.erase(it);
}

void ZornEventLuaHelper::DispatchEventToLua(const std::string& enumName, services::EventArgs args) {
    engine::Debug::Log(enumName);
    std::lock_guard lock(relayLock());
    auto& s = State();
    if (std::find(s.whitelist.begin(), s.whitelist.end(), enumName) == s.whitelist.end()) return;
    for (auto& [name, pending] : s.queue)
        if (name == enumName) return;  // the first posting's arguments stay
    s.queue.emplace_back(enumName, std::move(args));
    s.noUpdate = false;
}

void ZornEventLuaHelper::Updata() {
    std::vector<std::pair<std::string, services::EventArgs>> batch;
    {
        std::lock_guard lock(relayLock());
        auto& s = State();
        if (s.noUpdate) return;
        s.noUpdate = true;
        batch.swap(s.queue);
    }
    // Outside the lock: what the handler posts goes into the fresh queue for the next frame. Each
    // delivery has its own guard, so one failing event does not drop the rest of the batch.
    for (auto& [name, args] : batch) {
        if (!HostDispatchEventToLuaHandler) continue;
        try {
            HostDispatchEventToLuaHandler(name, args);
        } catch (const std::exception& e) {
            engine::Debug::LogError(engine::ExceptionText(e));
        } catch (...) {
            engine::Debug::LogError("unknown exception while delivering " + name);
        }
    }
}

std::vector<std::string> ZornEventLuaHelper::EnumName() {
    std::lock_guard lock(relayLock());
    return State().whitelist;
}

void ZornEventLuaHelper::SetEnumName(std::vector<std::string> names) {
    std::lock_guard lock(relayLock());
    State().whitelist = std::move(names);
}

bool ZornEventLuaHelper::NoUpdate() {
    std::lock_guard lock(relayLock());
    return State().noUpdate;
}

std::map<std::string, services::EventArgs> ZornEventLuaHelper::updataQueue() {
    std::lock_guard lock(relayLock());
    std::map<std::string, services::EventArgs> out;
    for (const auto& [name, args] : State().queue) out.emplace(name, args);
    return out;
}

void ZornEventLuaHelper::SetUpdataQueue(std::map<std::string, services::EventArgs> queue) {
    std::lock_guard lock(relayLock());
    auto& pending = State().queue;
    pending.clear();
    for (auto& [name, args] : queue) pending.emplace_back(name, std::move(args));
}

void ZornEventLuaHelper::SetNoUpdate(bool value) {
    std::lock_guard lock(relayLock());
    State().noUpdate = value;
}

void ZornEventLuaHelper::Reset() {
    std::lock_guard lock(relayLock());
    State() = RelayState{};
    HostDispatchEventToLuaHandler = nullptr;
}
