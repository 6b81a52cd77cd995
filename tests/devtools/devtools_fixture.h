// A player with the boot component of a chosen mode, and every developer tool back at its start.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "services/log_file.h"
#include "devtools/develop_replay_manager.h"
#include "devtools/gui_console.h"
#include "devtools/gui_util.h"
#include "devtools/test_root.h"
#include "engine/imgui/gui.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "boot/boot_steps.h"
#include "boot/game_root.h"
#include "boot/memory_manager.h"
#include "boot/zorn_event_lua_helper.h"

namespace devtest {

namespace fs = std::filesystem;

// These tools keep their state in statics, which outlive a test. The fixture clears them both
// before and after each test, so neither an earlier test nor a later one sees what this one left.
// A tool with new static state needs its reset added here.
inline void ResetTools() {
    Log::ResetForTests();
    GUIConsole::Reset();
    DevelopReplayManager::Reset();
    GUIUtil::Reset();
    GameRoot::ResetStatics();
    TestRoot::s_OnApplicationOnGUI = nullptr;
    ZornEventLuaHelper::Reset();
    MemoryManager::Reset();
    engine::GUIPass::Reset();
    engine::GUI::ResetSkin();
    engine::Input::Reset();
}

class DevtoolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This program does not link the battle presentation, whose step makes the animation stepper.
        if (!boot::BootSteps::Installed().createAnimationStepper)
            boot::BootSteps::Installed().createAnimationStepper = [](engine::Transform*) {};
        engine::Application::Reset();
        // Process id and test name together give a folder of its own to each test, also when
        // several processes run at once. Folders left under the same name are emptied before use.
        persistent = fs::temp_directory_path() / ("devtools-" + std::to_string(::getpid()) + "-" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(persistent);
        fs::create_directories(persistent);
        engine::Application::settings().persistentDataPath = persistent.string();
        engine::Application::settings().streamingAssetsPath = (persistent / "streaming").string();
        // Nothing in this fixture creates the file named here, so a reader of this path finds none
        // unless a test writes it.
        engine::Application::settings().extra["meminfoPath"] = (persistent / "no-meminfo").string();
        ResetTools();
    }
    void TearDown() override {
        ResetTools();
        engine::Debug::SetLogEnabled(true);
        engine::Application::Reset();
        std::error_code ec;
        // The error code overload reports a failed removal through ec instead of throwing out of
        // the teardown.
        fs::remove_all(persistent, ec);
    }
    // The object is inactive while the component is added, so log and m_AppMode are already set
    // when activation reaches it.
    GameRoot* Boot(AppMode mode = AppMode::Developing) {
        engine::GameObject* go = engine::GameObject::Create("GameRoot");
        go->SetActive(false);
        auto* root = go->AddComponent<GameRoot>();
        root->log = true;
        root->m_AppMode = mode;
        go->SetActive(true);
        player.Step(0.016);  // the start step
        return root;
    }
    void Frame(double dt = 0.016) { player.Step(dt); }
    // Queues a press of the button showing `text` and runs the frame whose GUI pass answers it.
    void Press(const std::string& text, int occurrence = 0) {
        engine::GUIPass::PressButton(text, occurrence);
        Frame();
    }
    bool Shown(engine::GUICallKind kind, const std::string& text) { return engine::GUIPass::Find(kind, text) != nullptr; }

    fs::path persistent;
    // Members are destroyed only after TearDown has run, so the tools are reset while the player
    // still exists.
    engine::Player player;
    engine::LogCapture log;
};

}  // namespace devtest
