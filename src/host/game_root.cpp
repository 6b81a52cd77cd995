/*
 * Boots the game and passes the engine's frame, pause and quit callbacks on. Start applies the
 * settings and launches the StartIE coroutine, which spreads start-up over frames: services and
 * resources first, managers next, then the base prefab, whose arrival fills the UI and 3D roots
 * and calls LuaBegin. Failures on the way go through ReportBootFailure, which leaves a static flag
 * behind. The update, GUI and quit hooks are static too, so they outlive a GameRoot until
 * ResetStatics clears them.
 */
#include "host/game_root.h"

#include "host/lua_manager.h"
#include "host/memory_manager.h"
#include "host/sdk_manager.h"
#include "host/zorn_event_lua_helper.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/game_log.h"
#include "core/yielders.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/log.h"
#include "engine/platform/platform_standins.h"
#include "resources/pool_manager.h"
#include "resources/resources_manager.h"

ENGINE_REGISTER_TYPE(GameRoot, "GameRoot") {
    type.Base<engine::Component>()
        .Field("beginStage", &GameRoot::beginStage)
        .Field("UsedAssetBundle", &GameRoot::UsedAssetBundle)
        .Field("showDebug", &GameRoot::showDebug)
        .Field("openGuide", &GameRoot::openGuide)
        .Field("Skip", &GameRoot::Skip)
        .Field("isTest", &GameRoot::isTest)
        .Field("log", &GameRoot::log)
        .Field("m_AppMode", &GameRoot::m_AppMode)
        .Field("isIpad", &GameRoot::isIpad)
        .Method("GetStageName", &GameRoot::GetStageName)
        .Method("AutoPar", &GameRoot::AutoPar)
        .Method("LuaBegin", &GameRoot::LuaBegin)
        .Method("CreateManager", &GameRoot::CreateManager)
        .StaticMethod("AppMode", &GameRoot::AppMode);
}

namespace {

// Indexed by the numeric value of StageName, so the order here must follow the enum.
const char* const kStageNames[] = {"None",          "TestStage",     "OpenUIStage", "BattleStage",      "LoginStage",
                                   "GameMainStage", "TreasureStage", "TestUIStage", "TestFightingStage"};

// The analytics SDK's application id and collection endpoint are settings.
const char* const kDefaultAnalyticsAppId = "5c3ea2f1a0b94d7e8f61c2d4b7a90e13";
const char* const kDefaultAnalyticsEndpoint = "https://analytics.example.com/sync_data";

}  // namespace

const char* StageNameText(StageName s) {
    int i = static_cast<int>(s);
    // The bound must equal the number of names above; a value outside it, such as -1 or 9, gives
    // empty text.
    return i >= 0 && i < 9 ? kStageNames[i] : "";
}

GameRoot::GameRoot() = default;

::AppMode GameRoot::AppMode() {
    // Without a root there is no mode to report, so the call throws instead of returning a
    // default.
    GameRoot* root = Instance().get();
    if (!root) throw std::logic_error("GameRoot.AppMode: no GameRoot is registered");
    return root->m_AppMode;
}

void GameRoot::Init() {
    engine::EngineSettings::performanceReporting = false;
    engine::EngineSettings::sleepTimeout = engine::Screen::NeverSleep;
    engine::Debug::Log(std::string("GC 模式:") + engine::EngineSettings::gcModeName() +
                       "  是否增量GC:" + (engine::EngineSettings::gcIncremental() ? "True" : "False"));
    // The debugger window is made in debug builds outside the editor.
    if (engine::Application::isDebugBuild() && !engine::Application::isEditor()) {
        engine::GameObject::Create("debugger")->AddComponent<engine::DebuggerWindow>();
    }
}

void GameRoot::Start() {
    engine::Debug::SetLogEnabled(log);
    // Copies the component's setting to the static that code without a GameRoot at hand can read.
    BeginStage = beginStage;
    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    // Outside the editor bundles are forced on whatever the component was set to. The field itself
    // is changed, so StartIE later passes on the same value.
    if (!engine::Application::isEditor()) UsedAssetBundle = true;
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = UsedAssetBundle;
    ZornEventLuaHelper::Init();
    if (m_AppMode != ::AppMode::Release) {
        // Seam (developer console overlay): GUIConsole::Init();
    }
    StartCoroutine(StartIE());
    MemoryManager::Init();
}

engine::Routine GameRoot::StartIE() {
    // Step 0.
    {
        std::string appId = engine::Application::Setting("analyticsAppId", kDefaultAnalyticsAppId).get<std::string>();
        std::string endpoint =
            engine::Application::Setting("analyticsEndpoint", kDefaultAnalyticsEndpoint).get<std::string>();
        engine::GameObject::Create(engine::AnalyticsSdk::kObjectName)
            ->AddComponent<engine::AnalyticsSdk>()
            ->StartSdk(appId, endpoint);
    }
    SDKManager::CreateInstance()->game = SDKManager::Game::KESTREL;
    EngineBridge::Resource::PoolManager::CreateInstance()->CreatePool(EngineBridge::Resource::PoolManager::DEFAULTPOOL);
    {
        using EngineBridge::Resource::ResourcesManager;
        // Set again right before InitLoad, so a change made to the field since Start still counts.
        ResourcesManager::UsedAssetBundle = UsedAssetBundle;
        ResourcesManager* resources = ResourcesManager::CreateInstance();
        resources->InitLoad();
        // A state still at NoStart after InitLoad is taken as an unreadable manifest. The failure
        // is reported and the coroutine goes on with its later steps.
        if (resources->mInit == ResourcesManager::eResManagerState::NoStart)
            ReportBootFailure("the resource manifest \"mainfest\" could not be read");
    }
    co_await Yielders::EndOfFrame();
    // Step 1.
    CreateManager();
    GameLog::Log("ResourcesManager InitEnd");
    co_await Yielders::EndOfFrame();
    // Step 2.
    if (auto* resources = EngineBridge::Resource::ResourcesManager::Instance().get()) {
        // The load may complete after this root is gone, so the callback holds a Ref and checks it
        // instead of using `this`.
        engine::Ref<GameRoot> self(this);
        resources->LoadSceneObject("Prefabs/BasePrefab", EngineBridge::Resource::InstanceCallBack(
                                                             [self](EngineBridge::Resource::ResourceRefKeeper* keeper) {
            GameRoot* root = self.get();
            if (!root || !keeper) return;
            engine::Transform* base = keeper->transform();
            // Both roots are stored before LuaBegin runs, so Lua start-up can use them. A child
            // that is not found is logged as missing and start-up continues.
            root->mUIRoot = engine::Ref<engine::Transform>(base->Find("UIManager/DefaultUI"));
            root->m3DRoot = engine::Ref<engine::Transform>(base->Find("3D"));
            GameLog::Log(std::string("GameRoot: base template \"Prefabs/BasePrefab\" arrived (UI root ") +
                         (root->mUIRoot ? "found" : "missing") + ", 3D root " + (root->m3DRoot ? "found" : "missing") + ")");
            root->LuaBegin();
        }));
    }
}

// Finds the stepper by its registered name, so this code needs no link to its library. With no
// such type or no "CreateInstance" entry nothing happens. The std::any must hold exactly this
// std::function type: a bare lambda stored there would not match and would be skipped.
void GameRoot::CreateManager() {
    // The animation stepper is a later library; it registers how it is made under the boot object.
    if (const engine::TypeInfo* stepper = engine::TypeRegistry::Get().Find("AnimatorCtr"))
        if (auto it = stepper->extras.find("CreateInstance"); it != stepper->extras.end())
            if (auto* make = std::any_cast<std::function<void(engine::Transform*)>>(&it->second)) (*make)(transform());
}

// An exception from InitLua is first recorded as a boot failure and then thrown on to whoever
// called, be it the prefab callback or a script.
void GameRoot::LuaBegin() {
    try {
        gameObject()->AddComponent<LuaManager>()->InitLua();
    } catch (const std::exception& e) {
        // The load completion's guard logs the error; the player must still learn that start-up ended.
        ReportBootFailure(std::string("the Lua host did not start: ") + e.what());
        throw;
    }
}

std::string GameRoot::GetStageName() const {
    // None gives empty text here, where StageNameText would give "None".
    return beginStage == StageName::None ? std::string() : StageNameText(beginStage);
}

// Derives isIpad from the device model and adjusts the UI scaler to it. The model is lowercased
// and trimmed first: " iPad13,4 " becomes "ipad13,4", which starts with "ipa", so isIpad is true
// and the scaler's match value becomes 1.
void GameRoot::AutoPar() {
    std::string model = engine::SystemInfo::deviceModel();
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char can hold.
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    model.erase(model.begin(), std::find_if(model.begin(), model.end(), notSpace));
    // base() of the reverse search is the position just past the last non-space character. A model
    // of spaces alone was already emptied by the line before.
    model.erase(std::find_if(model.rbegin(), model.rend(), notSpace).base(), model.end());
    isIpad = model.size() >= 3 && model.compare(0, 3, "ipa") == 0;
    // Before the base prefab has arrived there is no UI root; isIpad is still set, but the scaler
    // is not touched until a later call.
    if (engine::Transform* ui = mUIRoot.get())
        if (auto* scaler = ui->gameObject()->GetComponent<engine::CanvasScaler>())
            scaler->matchWidthOrHeight = isIpad ? 1.0f : 0.0f;
}

// The flag stays set until ResetStatics, so it can be checked long after the log line.
void GameRoot::ReportBootFailure(const std::string& reason) {
    bootFailed = true;
    engine::Debug::LogError("Boot failed: " + reason);
}

// An unset hook is skipped, here and in the two methods below.
void GameRoot::Update() {
    if (s_OnApplicationUpdate) s_OnApplicationUpdate();
}

void GameRoot::LateUpdate() {
    if (s_OnApplicationLateUpdate) s_OnApplicationLateUpdate();
}

void GameRoot::OnGUI() {
    if (s_OnApplicationOnGUI) s_OnApplicationOnGUI();
}

// Lua is told of the return to the foreground; going to the background is just logged.
void GameRoot::OnApplicationPause(bool paused) {
    if (paused) {
        engine::Debug::Log("进入后台");
    } else {
        engine::Debug::Log("回到前台");
        ZornEventLuaHelper::DispatchEventToLua("OnApplicationRelive", {});
    }
}

// Exceptions from the quit hook are logged and end here, so they do not disturb the rest of the
// shutdown.
void GameRoot::OnApplicationQuit() {
    if (!s_OnApplicationQuit) return;
    try {
        s_OnApplicationQuit();
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    } catch (...) {
        engine::Debug::LogError("unknown exception in the quit chain");
    }
}

// Needed before a fresh start in the same process, which would otherwise inherit the old hooks,
// stage and failure flag.
void GameRoot::ResetStatics() {
    BeginStage = StageName::None;
    s_OnApplicationUpdate = nullptr;
    s_OnApplicationLateUpdate = nullptr;
    s_OnApplicationOnGUI = nullptr;
    s_OnApplicationQuit = nullptr;
    bootFailed = false;
}
