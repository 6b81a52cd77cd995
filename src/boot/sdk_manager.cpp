#include "boot/sdk_manager.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/type_registry.h"
#include "boot/lua_manager.h"

ENGINE_REGISTER_TYPE(SDKManager, "SDKManager") {
    type.Base<engine::Component>()
        .Field("game", &SDKManager::game)
        .StaticProperty("Instance", [] { return SDKManager::Instance(); })
        .StaticMethod("CreateInstance", +[] { return SDKManager::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return SDKManager::CreateInstance(parent); })
        .Method("Startup", &SDKManager::Startup)
        .Method("LoginBtnCilck", &SDKManager::LoginBtnCilck)
        .Method("Event", &SDKManager::Event)
        .Method("CallJavaEvent", &SDKManager::CallJavaEvent)
        .Method("ATUCallBack", &SDKManager::ATUCallBack)
        .Method("Dispose", &SDKManager::Dispose);
}
ENGINE_REGISTER_ENUM(SDKManager::Game, "SDKManager.Game") {
    type.Value("REGISTER", SDKManager::Game::REGISTER)
        .Value("KESTREL", SDKManager::Game::KESTREL)
        .Value("WRENLY", SDKManager::Game::WRENLY);
}
ENGINE_REGISTER_TYPE(SdkHelp, "SdkHelp") {
    type.StaticMethod("LoginBtnCilck", &SdkHelp::LoginBtnCilck).StaticMethod("CallJavaEvent", &SdkHelp::CallJavaEvent);
}

namespace {

// The text a Java method receives for the value: Java's own forms for none, flags and numbers.
std::string JavaText(const engine::Variant& data) {
    struct Visit {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", d);
            return text;
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const engine::Ref<engine::Object>& o) const { return o ? o->name() : "null"; }
        std::string operator()(const std::any& a) const { return a.has_value() ? a.type().name() : "null"; }
    };
    return std::visit(Visit{}, data);
}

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

void SDKManager::CallJavaEvent(const std::string& event_name, const engine::Variant& data) {
    engine::Debug::Log("触发事件" + event_name);
    GuardJava([&] { Jobject().Call(event_name, JavaText(data)); });
}

void SDKManager::ATUCallBack(const std::string& callBack) {
    engine::Debug::Log("Android->Host: " + callBack);
    LuaManager* host = LuaManager::Instance().get();
    auto env = host ? host->Env() : nullptr;
    if (!env || !env->IsAlive()) {
        engine::Debug::LogWarning("ATUCallBack before the Lua host exists, dropped: " + callBack);
        return;
    }
    host->SdkEngineToLua(static_cast<int>(game), callBack);
}

void SDKManager::Dispose() {
    m_JObject.reset();
    m_Jclass.reset();
}

void SdkHelp::LoginBtnCilck(const std::string& name) {
    if (SDKManager* m = SDKManager::Instance().get()) m->LoginBtnCilck(name);
}

void SdkHelp::CallJavaEvent(const std::string& event_name, const engine::Variant& data) {
    if (SDKManager* m = SDKManager::Instance().get()) m->CallJavaEvent(event_name, data);
}
