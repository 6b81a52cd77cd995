/*
 * Connects the game with the Java side on Android. Outgoing calls go through Jobject, which looks
 * up the current activity on first use and keeps it until Dispose, and their exceptions are logged
 * instead of reaching the caller. Messages from Java enter at ATUCallBack and go on to the Lua
 * host. SdkHelp gives static access to two of the calls and does nothing while no SDKManager
 * exists.
 */
#include "host/sdk_manager.h"

#include "engine/log.h"
#include "host/lua_manager.h"

ENGINE_REGISTER_TYPE(SDKManager, "SDKManager") {
    type.Base<engine::Component>()
        .Method("LoginBtnCilck", &SDKManager::LoginBtnCilck)
        .Method("Event", &SDKManager::Event)
        .Method("CallJavaEvent", &SDKManager::CallJavaEvent)
        .Method("ATUCallBack", &SDKManager::ATUCallBack);
}
ENGINE_REGISTER_TYPE(SdkHelp, "SdkHelp") {
    type.StaticMethod("LoginBtnCilck", &SdkHelp::LoginBtnCilck).StaticMethod("CallJavaEvent", &SdkHelp::CallJavaEvent);
}

namespace {

// Callers invoke Jobject() inside the lambda, so a failed activity lookup is caught here too.
template <class F>
void GuardJava(F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        engine::Debug::LogException(e);
    }
}

}  // namespace

engine::AndroidJavaObject& SDKManager::Jobject() {
    // If the lookup throws, m_JObject stays empty and the next call tries again.
    if (!m_JObject) {
        ++lookups_;
        m_Jclass.emplace("com.unity3d.player.UnityPlayer");
        m_JObject.emplace(engine::AndroidJavaClass::CurrentActivity());
    }
    return *m_JObject;
}

void SDKManager::LoginBtnCilck(const std::string& name) {
    engine::Debug::Log("点击" + name);
    GuardJava([&] { Jobject().Call("onClick", name); });
}

void SDKManager::Event(const std::string& key) {
    engine::Debug::Log("事件" + key);
    GuardJava([&] { Jobject().Call("Event", key); });
}

// Here event_name is the Java method to call, whereas Event calls one fixed method and passes its
// key as the argument.
void SDKManager::CallJavaEvent(const std::string& event_name, const std::string& data) {
    engine::Debug::Log("触发事件" + event_name);
    GuardJava([&] { Jobject().Call(event_name, data); });
}

void SDKManager::ATUCallBack(const std::string& callBack) {
    engine::Debug::Log("Android->Host: " + callBack);
    LuaManager* host = LuaManager::Instance().get();
    // The host can exist without a live Lua environment, so both are checked. A message that comes
    // too early is dropped with a warning, not kept for later.
    auto env = host ? host->Env() : nullptr;
    if (!env || !env->IsAlive()) {
        engine::Debug::LogWarning("ATUCallBack before the Lua host exists, dropped: " + callBack);
        return;
    }
    host->SdkEngineToLua(static_cast<int>(game), callBack);
}

// A later call to Jobject looks the activity up afresh.
void SDKManager::Dispose() {
    m_JObject.reset();
    m_Jclass.reset();
}

void SdkHelp::LoginBtnCilck(const std::string& name) {
    if (SDKManager* m = SDKManager::Instance().get()) m->LoginBtnCilck(name);
}

void SdkHelp::CallJavaEvent(const std::string& event_name, const std::string& data) {
    if (SDKManager* m = SDKManager::Instance().get()) m->CallJavaEvent(event_name, data);
}
