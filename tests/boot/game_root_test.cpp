/*
 * Boots a game root on a switched-off object, so that its fields are set before it wakes, then
 * drives frames by hand through the fixture's player. Results are read from captured console
 * lines, from scene objects found by name and from static members of GameRoot. Those statics, the
 * application settings and the installed boot steps outlive a single root, so the fixture resets
 * the first two before a test and the missing-step test puts the steps back itself. Settings that
 * steer the boot have to be in place before Boot is called, because waking already acts on them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "services/game_log.h"
#include "engine/platform/application.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/platform/platform_standins.h"
#include "engine/player.h"
#include "boot/boot_steps.h"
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
        // Booting with the log field false switches the console off for the whole process, so it
        // is switched on again here and the setting does not outlive the test.
        Debug::SetLogEnabled(true);
    }
    GameRoot* Boot(AppMode mode = AppMode::Developing) {
        GameObject* go = GameObject::Create("GameRoot");
        // A component added to an active object wakes inside AddComponent. Keeping the object
        // inactive until the fields are written lets the wake see the chosen log switch and mode.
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
    // The start index is clamped to the size, so an index past the end gives an empty result
    // instead of an iterator beyond the vector.
    auto all = log.Messages();
    return {all.begin() + std::min(from, all.size()), all.end()};
}

}  // namespace

TEST_F(GameRootTest, WakeSetsEngineOptionsAndLogsTheCollector) {
    // No frame is stepped in this test, so what it checks was done while the root woke inside
    // Boot.
    Boot();
    EXPECT_FALSE(EngineSettings::performanceReporting);
    EXPECT_EQ(EngineSettings::sleepTimeout, Screen::NeverSleep);
    EXPECT_TRUE(log.Contains("GC 模式:Enabled  是否增量GC:True"));
    EXPECT_EQ(GameObject::Find("debugger"), nullptr);  // not a development build
}

TEST_F(GameRootTest, DevelopmentBuildOutsideTheEditorGetsTheDebuggerWindow) {
    // Set before Boot because the debugger object is expected straight after the wake, without a
    // frame in between. The next SetUp clears the flag.
    Application::settings().isDevelopmentBuild = true;
    Boot();
    EXPECT_NE(GameObject::Find("debugger"), nullptr);
}

TEST_F(GameRootTest, StartUpRunsStepZeroInsideStartThenOneStepPerFrameEnd) {
    // Writes one line per late update. That line falls between the start step and the end of the
    // frame, which makes it the divider for telling which of the two a boot step ran in.
    struct Marker : Component {
        void LateUpdate() override { Debug::Log("late " + std::to_string(Time::frameCount())); }
    };
    GameRoot* root = Boot();
    GameObject::Create("marker")->AddComponent<Marker>();
    // Taken after Boot, so lines written during the wake are left out and the indexes below cover
    // frame 1.
    size_t before = log.Messages().size();
    player.Step(0.016);  // frame 1: Start runs step 0; step 1 at this frame's end
    auto lines = Since(log, before);
    // Gives the index of the first line equal to the whole text, or lines.size() when there is
    // none. With 7 lines a missing text gives 7.
    auto at = [&](const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) - lines.begin();
    };
    EXPECT_LT(at("开启资源"), at("late 1"));  // step 0 ran inside the start step
    EXPECT_LT(at("late 1"), at("ResourcesManager InitEnd"));
    // Closes the chain of comparisons: the last index is below the size, and the two before it are
    // smaller still, so all three lines are known to be present as well as in order.
    EXPECT_LT(at("ResourcesManager InitEnd"), static_cast<long>(lines.size()));
    EXPECT_TRUE(root->UsedAssetBundle);  // forced outside the editor
    EXPECT_NE(GameObject::Find("AnalyticsSDK"), nullptr);
    auto* sdk = GameObject::Find("AnalyticsSDK")->GetComponent<AnalyticsSdk>();
    EXPECT_TRUE(sdk->started());
    // The suffix is 10 characters long. The endpoint must have at least that many, since a shorter
    // one would wrap the unsigned subtraction and make substr throw.
    EXPECT_EQ(sdk->endpoint().substr(sdk->endpoint().size() - 10), "/sync_data");
    EXPECT_EQ(sdk->appId().size(), 32u);
    player.Step(0.016);  // frame 2: step 2 at this frame's end
    // The count is still 1 after a second frame, so the sequence has moved on and does not repeat
    // step 1.
    EXPECT_EQ(log.Count("ResourcesManager InitEnd"), 1u);
}

TEST_F(GameRootTest, LogSwitchAndLoggerInstallation) {
    GameObject* go = GameObject::Create("GameRoot");
    go->SetActive(false);
    // Boot would set the log field to true, so the root is built by hand here, with the same
    // inactive-then-active order.
    go->AddComponent<GameRoot>()->log = false;
    go->SetActive(true);
    player.Step(0.016);
    EXPECT_FALSE(log.Contains("ResourcesManager InitEnd"));  // console switched off
    // The logger is installed with its full level even though the console is off; the two are
    // independent.
    EXPECT_EQ(GameLog::Level(), GameLog::LogLevel::All);
}

TEST_F(GameRootTest, ChainsRunInOrderAndAThrowStarvesOnlyTheRest) {
    std::vector<std::string> calls;
    // The callbacks capture the local vector by reference, so they must not run after the test
    // body returns.
    GameRoot::s_OnApplicationUpdate += services::ApplicationVoidCallback([&] { calls.push_back("first"); });
    GameRoot::s_OnApplicationUpdate += services::ApplicationVoidCallback([&] { throw std::runtime_error("chain broke"); });
    GameRoot::s_OnApplicationUpdate += services::ApplicationVoidCallback([&] { calls.push_back("starved"); });
    GameRoot::s_OnApplicationLateUpdate += services::ApplicationVoidCallback([&] { calls.push_back("late"); });
    GameRoot::s_OnApplicationOnGUI += services::ApplicationVoidCallback([&] { calls.push_back("gui"); });
    Boot();
    player.Step(0.016);
    player.Step(0.016);
    // One frame yields first, late, gui: the throw in the middle callback skips the rest of the
    // update chain but not the other two chains. The second frame repeats this, so a throwing
    // callback stays registered and is logged again, giving 2 messages.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late", "gui", "first", "late", "gui"}));
    EXPECT_EQ(log.Count("chain broke"), 2u);
}

TEST_F(GameRootTest, QuitChainIsGuardedAndPauseResumeAreLogged) {
    bool ran = false;
    GameRoot::s_OnApplicationQuit += services::ApplicationVoidCallback([&] { throw std::runtime_error("quit failed"); });
    GameRoot::s_OnApplicationQuit += services::ApplicationVoidCallback([&] { ran = true; });
    Boot();
    player.Step(0.016);
    // Pausing and resuming come before Quit, and each leaves its own console line.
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
    // Matching ignores case and surrounding blanks, and a model shorter than the word, such as
    // "ip", must simply fail to match. The two matching models come first, so the later ones also
    // prove that the flag and the scaler go back from 1 to 0.
    for (Case c : {Case{"  iPad13,4 ", true}, Case{"IPAD", true}, Case{"ip", false}, Case{"Pixel 7", false}}) {
        Application::settings().deviceModel = c.model;
        root->AutoPar();
        EXPECT_EQ(root->isIpad, c.ipad) << c.model;
        EXPECT_EQ(scaler->matchWidthOrHeight, c.ipad ? 1.0f : 0.0f) << c.model;
    }
    // DestroyImmediate takes effect within the call. With no root left there is no mode to report,
    // and AppMode throws rather than returning a default.
    Object::DestroyImmediate(root->gameObject());
    EXPECT_THROW(GameRoot::AppMode(), std::logic_error);
}

TEST_F(GameRootTest, SecondGameRootRemovesItselfButStillInitialises) {
    Boot();
    size_t gcLines = log.Count("GC 模式:");
    // The object is active, so the second root wakes inside AddComponent and writes its collector
    // line before any frame is stepped.
    GameObject::Create("Other")->AddComponent<GameRoot>();
    EXPECT_EQ(log.Count("GC 模式:"), gcLines + 1);
    player.Step(0.016);
    // Only the component is removed, by the end of the next frame; the object that carried it can
    // still be found.
    EXPECT_EQ(GameObject::Find("Other")->GetComponent<GameRoot>(), nullptr);
}

TEST_F(GameRootTest, AFailingLuaStartIsABootFailure) {
    GameRoot* root = Boot();
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = true;  // and no module bundle exists here
    // The exception reaches the caller after the failure has been logged and flagged, so code
    // calling LuaBegin has to expect both the flag and a throw.
    EXPECT_THROW(root->LuaBegin(), std::exception);
    EXPECT_TRUE(GameRoot::bootFailed);
    EXPECT_TRUE(log.Contains(LogType::Error, "Boot failed: the Lua host did not start"));
}

// Each step the libraries above boot install is needed only in the modes that use it; one that is
// missing stops the boot before anything starts, naming the step and its library.
TEST_F(GameRootTest, AMissingStartUpStepIsABootFailureBeforeAnythingStarts) {
    // A row names the step to remove through a pointer to member. There are three such columns
    // because the steps have different signatures; a row fills one and leaves the others null.
    struct Case {
        const char* what;
        std::function<void()> boot::BootSteps::*console;
        std::function<void(Transform*)> boot::BootSteps::*stepper;
        std::function<void(const services::ApplicationVoidCallback&)> boot::BootSteps::*gui;
        AppMode mode;
        bool editor;
        const char* expected;  // null: the boot starts
    };
    // The stepper is required even in a release outside the editor, the console depends on the
    // mode, and the developer GUI depends on running in the editor. The last two therefore appear
    // once as required and once as optional.
    const Case cases[] = {
        {"no stepper", nullptr, &boot::BootSteps::createAnimationStepper, nullptr, AppMode::Release, false,
         "Boot failed: the start-up step \"animation stepper\" is not installed (it comes with host_battle"},
        {"no console in development", &boot::BootSteps::startDeveloperConsole, nullptr, nullptr, AppMode::Developing, false,
         "Boot failed: the start-up step \"developer console\" is not installed (it comes with host_devtools"},
        {"no console in release", &boot::BootSteps::startDeveloperConsole, nullptr, nullptr, AppMode::Release, false, nullptr},
        {"no developer GUI in the editor", nullptr, nullptr, &boot::BootSteps::appendDeveloperGUI, AppMode::Release, true,
         "Boot failed: the start-up step \"developer GUI\" is not installed (it comes with host_devtools"},
        {"no developer GUI outside it", nullptr, nullptr, &boot::BootSteps::appendDeveloperGUI, AppMode::Release, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This must be a copy: Installed() gives access to the shared set, which the next lines
        // modify.
        const boot::BootSteps saved = boot::BootSteps::Installed();
        if (c.console) boot::BootSteps::Installed().*c.console = nullptr;
        if (c.stepper) boot::BootSteps::Installed().*c.stepper = nullptr;
        if (c.gui) boot::BootSteps::Installed().*c.gui = nullptr;
        Application::settings().isEditor = c.editor;
        // A fresh capture per row keeps messages of an earlier row from satisfying this row's
        // checks.
        LogCapture seen;
        GameRoot* root = Boot(c.mode);
        player.Step(0.016);
        // Restored before the expectations and before the next row, so a removed step is missing
        // for one boot only.
        boot::BootSteps::Installed() = saved;
        if (c.expected) {
            EXPECT_TRUE(GameRoot::bootFailed);
            EXPECT_TRUE(seen.Contains(LogType::Error, c.expected));
            EXPECT_FALSE(seen.Contains("ResourcesManager InitEnd"));  // the sequence never ran
        } else {
            EXPECT_FALSE(seen.Contains("start-up step"));
            EXPECT_TRUE(seen.Contains("ResourcesManager InitEnd"));
        }
        // A root left alive would make the next row's root the second one, which removes itself.
        // The statics and settings are then reset so that the failure flag and the editor flag do
        // not carry over.
        Object::DestroyImmediate(root->gameObject());
        player.Step(0.016);
        GameRoot::ResetStatics();
        Application::Reset();
    }
}
