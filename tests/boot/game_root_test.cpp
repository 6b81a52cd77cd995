#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "services/game_log.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/platform/platform_standins.h"
#include "engine/player.h"
#include "boot/game_root.h"
#include "resources/resources_manager.h"
#include "boot/zorn_event_lua_helper.h"

using namespace engine;

namespace {

struct GameRootTest : ::testing::Test {
    void SetUp() override {
        Application::Reset();
        GameRoot::ResetStatics();
        ZornEventLuaHelper::Reset();
        GameLog::Reset();
    }
    void TearDown() override {
        GameRoot::ResetStatics();
        GameLog::Reset();
        Debug::SetLogEnabled(true);
    }
    GameRoot* Boot(AppMode mode = AppMode::Developing) {
        GameObject* go = GameObject::Create("GameRoot");
        go->SetActive(false);
        auto* root = go->AddComponent<GameRoot>();
        root->log = true;
        root->m_AppMode = mode;
        go->SetActive(true);
        return root;
    }
    Player player;
    LogCapture log;
};

// Console lines written so far, from index `from` on.
std::vector<std::string> Since(const LogCapture& log, size_t from) {
    auto all = log.Messages();
    return {all.begin() + std::min(from, all.size()), all.end()};
}

}  // namespace

TEST_F(GameRootTest, WakeSetsEngineOptionsAndLogsTheCollector) {
    Boot();
    EXPECT_FALSE(EngineSettings::performanceReporting);
    EXPECT_EQ(EngineSettings::sleepTimeout, Screen::NeverSleep);
    EXPECT_TRUE(log.Contains("GC 模式:Enabled  是否增量GC:True"));
    EXPECT_EQ(GameObject::Find("debugger"), nullptr);  // not a development build
}

TEST_F(GameRootTest, DevelopmentBuildOutsideTheEditorGetsTheDebuggerWindow) {
    Application::settings().isDevelopmentBuild = true;
    Boot();
    EXPECT_NE(GameObject::Find("debugger"), nullptr);
}

TEST_F(GameRootTest, StartUpRunsStepZeroInsideStartThenOneStepPerFrameEnd) {
    struct Marker : Component {
        void LateUpdate() override { Debug::Log("late " + std::to_string(Time::frameCount())); }
    };
    GameRoot* root = Boot();
    GameObject::Create("marker")->AddComponent<Marker>();
    size_t before = log.Messages().size();
    player.Step(0.016);  // frame 1: Start runs step 0; step 1 at this frame's end
    auto lines = Since(log, before);
    auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("开启资源"), at("late 1"));  // step 0 ran inside the start step
    EXPECT_LT(at("late 1"), at("ResourcesManager InitEnd"));
    EXPECT_LT(at("ResourcesManager InitEnd"), static_cast<long>(lines.size()));
    EXPECT_TRUE(root->UsedAssetBundle);  // forced outside the editor
    EXPECT_NE(GameObject::Find("AnalyticsSDK"), nullptr);
    auto* sdk = GameObject::Find("AnalyticsSDK")->GetComponent<AnalyticsSdk>();
    EXPECT_TRUE(sdk->started());
    EXPECT_EQ(sdk->endpoint().substr(sdk->endpoint().size() - 10), "/sync_data");
    EXPECT_EQ(sdk->appId().size(), 32u);
    player.Step(0.016);  // frame 2: step 2 at this frame's end
    EXPECT_EQ(log.Count("ResourcesManager InitEnd"), 1u);
}

TEST_F(GameRootTest, LogSwitchAndLoggerInstallation) {
    GameObject* go = GameObject::Create("GameRoot");
    go->SetActive(false);
    go->AddComponent<GameRoot>()->log = false;
    go->SetActive(true);
    player.Step(0.016);
    EXPECT_FALSE(log.Contains("ResourcesManager InitEnd"));  // console switched off
    EXPECT_EQ(GameLog::Level(), GameLog::LogLevel::All);
}

TEST_F(GameRootTest, ChainsRunInOrderAndAThrowStarvesOnlyTheRest) {
    std::vector<std::string> calls;
    GameRoot::s_OnApplicationUpdate += ApplicationVoidCallback([&] { calls.push_back("first"); });
    GameRoot::s_OnApplicationUpdate += ApplicationVoidCallback([&] { throw std::runtime_error("chain broke"); });
    GameRoot::s_OnApplicationUpdate += ApplicationVoidCallback([&] { calls.push_back("starved"); });
    GameRoot::s_OnApplicationLateUpdate += ApplicationVoidCallback([&] { calls.push_back("late"); });
    GameRoot::s_OnApplicationOnGUI += ApplicationVoidCallback([&] { calls.push_back("gui"); });
    Boot();
    player.Step(0.016);
    player.Step(0.016);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late", "gui", "first", "late", "gui"}));
    EXPECT_EQ(log.Count("chain broke"), 2u);
}

TEST_F(GameRootTest, QuitChainIsGuardedAndPauseResumeAreLogged) {
    bool ran = false;
    GameRoot::s_OnApplicationQuit += ApplicationVoidCallback([&] { throw std::runtime_error("quit failed"); });
    GameRoot::s_OnApplicationQuit += ApplicationVoidCallback([&] { ran = true; });
    Boot();
    player.Step(0.016);
    player.Pause(true);
    player.Pause(false);
    EXPECT_TRUE(log.Contains("进入后台"));
    EXPECT_TRUE(log.Contains("回到前台"));
    player.Quit();
    EXPECT_TRUE(log.Contains(LogType::Error, "quit failed"));
    EXPECT_FALSE(ran);  // one guard around the whole chain
}

TEST_F(GameRootTest, StageNameAppModeAndAutoPar) {
    GameRoot* root = Boot(AppMode::QA);
    EXPECT_EQ(GameRoot::AppMode(), AppMode::QA);
    EXPECT_EQ(root->GetStageName(), "");
    root->beginStage = StageName::LoginStage;
    EXPECT_EQ(root->GetStageName(), "LoginStage");

    GameObject* ui = GameObject::Create("DefaultUI");
    auto* scaler = ui->AddComponent<CanvasScaler>();
    root->mUIRoot = ui->transform();
    struct Case {
        const char* model;
        bool ipad;
    };
    for (Case c : {Case{"  iPad13,4 ", true}, Case{"IPAD", true}, Case{"ip", false}, Case{"Pixel 7", false}}) {
        Application::settings().deviceModel = c.model;
        root->AutoPar();
        EXPECT_EQ(root->isIpad, c.ipad) << c.model;
        EXPECT_EQ(scaler->matchWidthOrHeight, c.ipad ? 1.0f : 0.0f) << c.model;
    }
    Object::DestroyImmediate(root->gameObject());
    EXPECT_THROW(GameRoot::AppMode(), std::logic_error);
}

TEST_F(GameRootTest, SecondGameRootRemovesItselfButStillInitialises) {
    Boot();
    size_t gcLines = log.Count("GC 模式:");
    GameObject::Create("Other")->AddComponent<GameRoot>();
    EXPECT_EQ(log.Count("GC 模式:"), gcLines + 1);
    player.Step(0.016);
    EXPECT_EQ(GameObject::Find("Other")->GetComponent<GameRoot>(), nullptr);
}

TEST_F(GameRootTest, AFailingLuaStartIsABootFailure) {
    GameRoot* root = Boot();
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = true;  // and no module bundle exists here
    EXPECT_THROW(root->LuaBegin(), std::exception);
    EXPECT_TRUE(GameRoot::bootFailed);
    EXPECT_TRUE(log.Contains(LogType::Error, "Boot failed: the Lua host did not start"));
}
