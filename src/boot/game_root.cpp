/*
 * Brings the game up and then drives it frame by frame. Start checks the installed steps, sets up
 * logging and the asset mode, and launches StartIE, which creates the managers over several frames
 * and asks for the base template. The template's arrival fills in the UI and 3D roots and calls
 * LuaBegin, while Update watches for a load that ends without an answer. Failures go through
 * ReportBootFailure, which sets the static bootFailed, and the engine's frame, GUI and quit events
 * are passed on to static callback chains.
 */
#include "boot/game_root.h"

#include "boot/boot_steps.h"
#include "boot/lua_manager.h"
#include "boot/memory_manager.h"
#include "boot/sdk_manager.h"
#include "boot/zorn_event_lua_helper.h"

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <stdexcept>

#include "services/game_log.h"
#include "services/log_file.h"
#include "services/yielders.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/log.h"
#include "engine/platform/platform_standins.h"
#include "engine/assets/packaged_path.h"
#include "engine/type_registry.h"
#include "resources/pool_manager.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"

ENGINE_REGISTER_TYPE(GameRoot, "GameRoot") {
    type.Base<engine::Component>()
        .Field("beginStage", &GameRoot::beginStage)
        .Field("UsedAssetBundle", &GameRoot::UsedAssetBundle)
        .Field("resourceRefs", &GameRoot::resourceRefs)
        .Field("showDebug", &GameRoot::showDebug)
        .Field("mUIRoot", &GameRoot::mUIRoot)
        .Field("m3DRoot", &GameRoot::m3DRoot)
        .Field("isIpad", &GameRoot::isIpad)
        .Field("openGuide", &GameRoot::openGuide)
        .Field("Skip", &GameRoot::Skip)
        .Field("isTest", &GameRoot::isTest)
        .Field("log", &GameRoot::log)
        .Field("m_AppMode", &GameRoot::m_AppMode)
        .StaticProperty("Instance", [] { return GameRoot::Instance(); })
        // No DestroySelf for scripts: it would tear down the VM that runs the call.
        .StaticMethod("CreateInstance", +[] { return GameRoot::CreateInstance(); })
        .StaticMethod("CreateInstance", +[](engine::Transform* parent) { return GameRoot::CreateInstance(parent); })
        .Method("Startup", &GameRoot::Startup)
        .StaticField("BeginStage", &GameRoot::BeginStage)
        .StaticField("Inst", &GameRoot::Inst)
        // The chains are read-only for the scripts: assigning one would drop the host's subscribers.
        .StaticProperty("s_OnApplicationUpdate", [] { return GameRoot::s_OnApplicationUpdate; })
        .StaticProperty("s_OnApplicationLateUpdate", [] { return GameRoot::s_OnApplicationLateUpdate; })
        .StaticProperty("s_OnApplicationOnGUI", [] { return GameRoot::s_OnApplicationOnGUI; })
        .StaticProperty("s_OnApplicationQuit", [] { return GameRoot::s_OnApplicationQuit; })
        .StaticProperty("AppMode", [] { return GameRoot::AppMode(); })
        .Method("GetStageName", &GameRoot::GetStageName)
        .Method("AutoPar", &GameRoot::AutoPar)
        .Method("LuaBegin", &GameRoot::LuaBegin)
        .Method("CreateManager", &GameRoot::CreateManager);
}
// The log file's quit handler joins this quit chain when the develop menu opens the file.
static const bool logJoinsQuitChain = [] {
    Log::QuitChainJoiner() = [](const services::ApplicationVoidCallback& handler) { GameRoot::s_OnApplicationQuit += handler; };
    return true;
}();

ENGINE_REGISTER_ENUM(AppMode, "AppMode") {
    type.Value("Developing", AppMode::Developing).Value("QA", AppMode::QA).Value("Release", AppMode::Release);
}
ENGINE_REGISTER_ENUM(StageName, "StageName") {
    type.Value("None", StageName::None)
        .Value("TestStage", StageName::TestStage)
        .Value("OpenUIStage", StageName::OpenUIStage)
        .Value("BattleStage", StageName::BattleStage)
        .Value("LoginStage", StageName::LoginStage)
        .Value("GameMainStage", StageName::GameMainStage)
        .Value("TreasureStage", StageName::TreasureStage)
        .Value("TestUIStage", StageName::TestUIStage)
        .Value("TestFightingStage", StageName::TestFightingStage);
}

namespace {

const char* const kBaseTemplate = "Prefabs/BasePrefab";

// StageNameText indexes this by the enum's number, so the order must follow StageName: BattleStage
// is 3 and kStageNames[3] is "BattleStage".
const char* const kStageNames[] = {"None",          "TestStage",     "OpenUIStage", "BattleStage",      "LoginStage",
                                   "GameMainStage", "TreasureStage", "TestUIStage", "TestFightingStage"};

// The analytics SDK's application id and collection endpoint are settings.
const char* const kDefaultAnalyticsAppId = "5c3ea2f1a0b94d7e8f61c2d4b7a90e13";
const char* const kDefaultAnalyticsEndpoint = "https://analytics.example.com/sync_data";

}  // namespace

const char* boot::StageNameText(StageName s) {
    int i = static_cast<int>(s);
    // A number cast to StageName can lie outside the enum, and such a value gives an empty text
    // instead of a read past the table. The 9 is the table's length and has to grow with it.
    return i >= 0 && i < 9 ? kStageNames[i] : "";
}

GameRoot::GameRoot() = default;

::AppMode GameRoot::AppMode() {
    GameRoot* root = Instance().get();
    if (!root) throw std::logic_error("GameRoot.AppMode: no GameRoot is registered");
    return root->m_AppMode;
}

void GameRoot::Init() {
    engine::EngineSettings::performanceReporting = false;
    engine::EngineSettings::sleepTimeout = engine::Screen::NeverSleep;
    engine::Debug::Log(std::string("GC 模式:") + engine::EngineSettings::gcModeName() +
                       "  是否增量GC:" + (engine::EngineSettings::gcIncremental() ? "True" : "False"));
    if (engine::Application::isDebugBuild() && !engine::Application::isEditor()) {
        engine::GameObject::Create("debugger")->AddComponent<engine::DebuggerWindow>();
    }
}

void GameRoot::Start() {
    // The steps above this library are checked before anything starts, so a boot never half-runs.
    auto missing = boot::BootSteps::Missing(m_AppMode != ::AppMode::Release, engine::Application::isEditor());
    if (!missing.empty()) {
        // Every absent step is reported, not just the first, so one run shows all that must be
        // linked. Returning here leaves StartIE unstarted, so no manager, template or Lua host is
        // created.
        for (const std::string& step : missing) ReportBootFailure(step);
        return;
    }
    engine::Debug::SetLogEnabled(log);
    // Copies the scene's choice into the static that scripts read without needing an instance.
    BeginStage = beginStage;
    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    // Outside the editor the scene's value is overridden, so assets come from bundles there; in
    // the editor the scene decides.
    if (!engine::Application::isEditor()) UsedAssetBundle = true;
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = UsedAssetBundle;
    ZornEventLuaHelper::Init();
    if (m_AppMode != ::AppMode::Release) StartDeveloperConsole();
    StartCoroutine(StartIE());
    MemoryManager::Init();
}

// Start has already refused to go on without this step. The test here keeps an empty std::function
// from being called, which would throw std::bad_function_call.
void GameRoot::StartDeveloperConsole() {
    if (const auto& start = boot::BootSteps::Installed().startDeveloperConsole)
        start();
    else
        ReportBootFailure(boot::BootSteps::MissingText("developer console", "host_devtools"));
}

// Each co_await hands control back until the end of the frame, so the managers made in step 0
// exist for at least two such waits before step 2 uses them. A co_return after a failure ends the
// sequence for good, since nothing here starts it again.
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
        // Written again from the field, so a change made to it after Start's copy still counts
        // before the manager loads anything.
        ResourcesManager::UsedAssetBundle = UsedAssetBundle;
        ResourcesManager* resources = ResourcesManager::CreateInstance();
        resources->InitLoad();
        // The state is the only sign of failure looked at here: still being NoStart after InitLoad
        // is taken as an unread manifest. The failure is recorded, but the coroutine carries on to
        // the next step.
        if (resources->mInit == ResourcesManager::eResManagerState::NoStart)
            ReportBootFailure("the resource manifest \"mainfest\" could not be read");
    }
    co_await Yielders::EndOfFrame();
    // Step 1.
    CreateManager();
    engine::Debug::Log("ResourcesManager InitEnd");
    co_await Yielders::EndOfFrame();
    // Step 2.
    auto* resources = EngineBridge::Resource::ResourcesManager::Instance().get();
    // Looked up afresh instead of kept from step 0, because the manager may have gone during the
    // waits between frames.
    if (!resources) {
        ReportBootFailure(std::string("the base template \"") + kBaseTemplate + "\" cannot be asked for: no resource manager");
        co_return;
    }
    // Only bundle mode needs a manifest row. Checking before the request gives the exact reason at
    // once, where WatchBaseTemplate could only report it after the load had ended.
    if (EngineBridge::Resource::ResourcesManager::UsedAssetBundle && !resources->GetInfo(kBaseTemplate)) {
        ReportBootFailure(std::string("the base template bundle \"") + kBaseTemplate +
                          "\" has no row in the manifest (missing, or refused when the manifest was read)");
        co_return;
    }
    {
        // The completion can run after this component is destroyed, so it captures a reference it
        // can test instead of a bare this pointer.
        engine::Ref<GameRoot> self(this);
        // Set before the request: if the completion ran inside LoadSceneObject, setting the flag
        // afterwards would leave it on, and Update would later report a failure for a template
        // that had arrived.
        baseTemplatePending_ = true;
        resources->LoadSceneObject(kBaseTemplate, EngineBridge::Resource::InstanceCallBack(
                                                      [self](EngineBridge::Resource::ResourceRefKeeper* keeper) {
            GameRoot* root = self.get();
            if (!root) return;
            // Cleared before the keeper is examined, since an answer without an instance is still
            // an answer; otherwise WatchBaseTemplate would report the same load a second time.
            root->baseTemplatePending_ = false;
            if (!keeper) {
                ReportBootFailure(std::string("the base template \"") + kBaseTemplate + "\" arrived without an instance");
                return;
            }
            engine::Transform* base = keeper->transform();
            // Both paths are relative to the template's own transform. A root that is not found
            // leaves its reference empty and shows as "missing" in the log, but does not stop the
            // boot.
            root->mUIRoot = engine::Ref<engine::Transform>(base->Find("UIManager/DefaultUI"));
            root->m3DRoot = engine::Ref<engine::Transform>(base->Find("3D"));
            engine::Debug::Log(std::string("GameRoot: base template \"Prefabs/BasePrefab\" arrived (UI root ") +
                         (root->mUIRoot ? "found" : "missing") + ", 3D root " + (root->m3DRoot ? "found" : "missing") + ")");
            // Comes last so that both roots are already set when the Lua host starts.
            root->LuaBegin();
        }));
    }
}

// StartIE runs this as step 1, and scripts can call it too, so the step is tested here as well as
// in Start.
void GameRoot::CreateManager() {
    if (const auto& make = boot::BootSteps::Installed().createAnimationStepper)
        make(transform());
    else
        ReportBootFailure(boot::BootSteps::MissingText("animation stepper", "host_battle"));
}

// Reached from the template's completion and also open to scripts, hence the guard against a
// second call. A refused call only logs an error and leaves bootFailed alone, because the first
// host is still in place.
void GameRoot::LuaBegin() {
    // A second host would start the game again in a VM of its own.
    if (LuaManager::Instance()) {
        engine::Debug::LogError("GameRoot.LuaBegin: the Lua host has already started");
        return;
    }
    try {
        gameObject()->AddComponent<LuaManager>()->InitLua();
    } catch (const std::exception& e) {
        // The load completion's guard logs the error; the player must still learn that start-up ended.
        ReportBootFailure(std::string("the Lua host did not start: ") + e.what());
        throw;
    }
}

// Differs from StageNameText for None, which gives an empty string here and "None" there. It reads
// this instance's field, not the static BeginStage.
std::string GameRoot::GetStageName() const {
    return beginStage == StageName::None ? std::string() : boot::StageNameText(beginStage);
}

// Detects an iPad by the model name's first three letters after lower-casing and trimming: "
// iPad13,4" becomes "ipad13,4" and matches "ipa", while "iPhone14,2" starts with "iph" and does
// not.
void GameRoot::AutoPar() {
    std::string model = engine::SystemInfo::deviceModel();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte can have; notSpace does the same for std::isspace.
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    model.erase(model.begin(), std::find_if(model.begin(), model.end(), notSpace));
    // base() turns the reverse iterator into the position just after the last non-space character,
    // so only trailing spaces go. A model made up of spaces is already empty after the line above,
    // and this erases nothing.
    model.erase(std::find_if(model.rbegin(), model.rend(), notSpace).base(), model.end());
    isIpad = model.size() >= 3 && model.compare(0, 3, "ipa") == 0;
    // While mUIRoot is empty, or its object has no CanvasScaler, only isIpad is updated, so the
    // scaler is adjusted only by a call made once the UI root is known.
    if (engine::Transform* ui = mUIRoot.get())
        if (auto* scaler = ui->gameObject()->GetComponent<engine::CanvasScaler>())
            scaler->matchWidthOrHeight = isIpad ? 1.0f : 0.0f;
}

// Only records and logs: it does not stop anything, so the caller must return by itself. The flag
// stays set until ResetStatics, and later successes do not clear it.
void GameRoot::ReportBootFailure(const std::string& reason) {
    bootFailed = true;
    engine::Debug::LogError("Boot failed: " + reason);
}

void GameRoot::Update() {
    if (baseTemplatePending_) WatchBaseTemplate();
    if (s_OnApplicationUpdate) s_OnApplicationUpdate();
}

// The resource manager answers a template only on success: once it has nothing left in flight
// and the answer has not come, the boot cannot go on.
void GameRoot::WatchBaseTemplate() {
    using EngineBridge::Resource::ResourcesManager;
    ResourcesManager* resources = ResourcesManager::Instance().get();
    // A request may sit in any of these three containers, so a single non-empty one means the
    // answer can still come. A manager that no longer exists cannot answer, and falls through to
    // the failure.
    if (resources && (!resources->mAllRequests.empty() || !resources->processRequest.empty() ||
                      !resources->_processPool.empty()))
        return;
    // Cleared so that the failure is reported once and not again on every frame.
    baseTemplatePending_ = false;
    // The text is built in pieces: the opening quote is added in the last line and the closing one
    // by whichever branch runs. A lost file reads: the base template bundle "Prefabs/BasePrefab"
    // (file <path>): the bundle file is missing.
    std::string bundle = kBaseTemplate;
    std::string why = "the resource manager is gone";
    if (resources) {
        auto info = resources->GetInfo(kBaseTemplate);
        why = "it did not load";
        // Without bundles there is no file to examine, so only the kind of source is named.
        if (!ResourcesManager::UsedAssetBundle) {
            bundle += "\" (content folders";
            why = "it did not load from the content folders";
        } else if (info) {
            std::string loadPath = info->LoadPath();
            std::string file =
                EngineBridge::Resource::ResourceCommon::GetURLPath(loadPath, "", EngineBridge::Resource::ResourceCommon::assetbundleFileSuffix);
            // With an error code, is_regular_file returns false instead of throwing on a path it
            // cannot examine, and the lookup then falls back to the streaming assets path.
            std::error_code ec;
            if (file.empty() || !std::filesystem::is_regular_file(file, ec))
                file = EngineBridge::Resource::ResourceCommon::GetStreamingAssetsPath(loadPath);
            bundle += "\" (file " + file;
            std::string bytes;
            // The file is read again only to choose the wording. Damage is inferred, not tested:
            // the load failed although the file can be read and has content.
            if (!engine::PackagedPath::Read(file, bytes))
                why = "the bundle file is missing";
            else if (bytes.empty())
                why = "the bundle file is empty";
            else
                why = "the bundle file is damaged or does not hold the template";
        } else {
            bundle += "\" (no manifest row";
        }
        bundle += ")";
    } else {
        bundle += "\"";
    }
    ReportBootFailure("the base template bundle \"" + bundle + ": " + why);
}

void GameRoot::LateUpdate() {
    if (s_OnApplicationLateUpdate) s_OnApplicationLateUpdate();
}

void GameRoot::OnGUI() {
    if (s_OnApplicationOnGUI) s_OnApplicationOnGUI();
}

void GameRoot::OnApplicationPause(bool paused) {
    if (paused) {
        engine::Debug::Log("进入后台");
    } else {
        engine::Debug::Log("回到前台");
        // Only the return to the foreground is sent to Lua; going to the background is just
        // logged.
        ZornEventLuaHelper::DispatchEventToLua("OnApplicationRelive", {});
    }
}

void GameRoot::OnApplicationQuit() {
    if (!s_OnApplicationQuit) return;
    // An exception from a quit handler is logged and ends here, so it cannot escape into the
    // engine's shutdown. The second catch takes thrown values that do not derive from
    // std::exception.
    try {
        s_OnApplicationQuit();
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    } catch (...) {
        engine::Debug::LogError("unknown exception in the quit chain");
    }
}

void GameRoot::ResetStatics() {
    BeginStage = StageName::None;
    s_OnApplicationUpdate = nullptr;
    s_OnApplicationLateUpdate = nullptr;
    s_OnApplicationOnGUI = nullptr;
    s_OnApplicationQuit = nullptr;
    bootFailed = false;
}

