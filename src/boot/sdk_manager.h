// The Android SDK bridge: calls from Lua to the app's current activity (one argument each), and the
// Java side's callback message "ATUCallBack" handed to GameMain.Sdk.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "services/component_singleton.h"
#include "engine/platform/java_bridge.h"

class SDKManager : public services::ComponentSingleton<SDKManager> {
public:
    enum class Game { REGISTER = 1, KESTREL = 2, WRENLY = 3 };

    Game game = Game::REGISTER;

    // The current activity, looked up once.
    engine::AndroidJavaObject& Jobject();
    void LoginBtnCilck(const std::string& name);
    void Event(const std::string& key);
    // `data` is any value; Java receives its text form.
    void CallJavaEvent(const std::string& event_name, const engine::Variant& data);
    // From Java, by message to the object "SDKManager".
    void ATUCallBack(const std::string& callBack);
    // Releases the Java handles.
    void Dispose() override;

    int activityLookups() const { return lookups_; }

private:
    std::optional<engine::AndroidJavaClass> m_Jclass;
    std::optional<engine::AndroidJavaObject> m_JObject;
    int lookups_ = 0;
};

class SdkHelp {
public:
    static void LoginBtnCilck(const std::string& name);
    static void CallJavaEvent(const std::string& event_name, const engine::Variant& data);
};
