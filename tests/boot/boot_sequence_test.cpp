/*
 * Boots the packed sample app inside the test process and checks on which frame each start-up line
 * is logged. A log sink files messages under the player's current frame while the scene loads,
 * eight steps run and the player quits; the checks then look lines up by how they begin.
 * Application, GameRoot, ZornEventLuaHelper and GameLog hold state for the whole process, so they
 * are reset before the boot and again after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "services/game_log.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/reflection/object_template.h"
#include "engine/player.h"
#include "boot/game_root.h"
#include "boot/lua_manager.h"
#include "boot/zorn_event_lua_helper.h"

using namespace engine;
namespace fs = std::filesystem;

// The whole boot of the packed sample app (built beside the tests), frame by frame.
TEST(BootSequence, StartUpLinesFrameByFrame) {
    fs::path app = fs::path(HOST_BINARY_DIR) / "sample-app";
    if (!fs::exists(app / "assets/StreamingResources/mainfest.bytes")) GTEST_SKIP() << "the sample app is not built";
    fs::path persistent = fs::temp_directory_path() / ("gh-boot-" + std::to_string(::getpid()));
    // Starts without files from an earlier run, which could otherwise change what the boot does.
    fs::remove_all(persistent);
    Application::Reset();
    GameRoot::ResetStatics();
    ZornEventLuaHelper::Reset();
    GameLog::Reset();
    auto& s = Application::settings();
    s.dataPath = app.string();
    s.streamingAssetsPath = (app / "assets").string();
    s.persistentDataPath = persistent.string();
    ASSERT_TRUE(Application::LoadConfigFile((app / "player.json").string()));

    // Declared outside the block so that the record outlives the player.
    std::map<int, std::vector<std::string>> byFrame;
    {
        Player player;
        // The sink reads the player through a reference, so it must be removed before the player
        // is destroyed. It is added before the scene loads, to catch the lines of frame 0.
        int sink = Debug::AddSink([&](const LogEntry& e) { byFrame[player.frameCount()].push_back(e.message); });
        player.SetSceneLoader(JsonSceneLoader((app / "Scenes").string()));
        ASSERT_TRUE(player.LoadSceneNow("Boot"));
        for (int i = 0; i < 8; ++i) player.Step(0.016);
        // Quit runs while the sink is still in place, because the dispose line is logged only
        // then.
        player.Quit();
        Debug::RemoveSink(sink);
    }
    // Gives the earliest frame with a line that starts with the prefix, since the map is ordered
    // by frame, or -1 when there is none.
    auto frameOf = [&](const std::string& prefix) {
        for (auto& [frame, lines] : byFrame)
            for (auto& line : lines)
                if (line.rfind(prefix, 0) == 0) return frame;
        return -1;
    };
    EXPECT_EQ(frameOf("GC 模式:"), 0);                  // the boot object wakes with the scene
    EXPECT_EQ(frameOf("开启资源"), 1);                  // step 0, inside the first start step
    EXPECT_EQ(frameOf("ResourcesManager InitEnd"), 1);  // step 1, at that frame's end
    int arrived = frameOf("GameRoot: base template");
    // A missing line gives -1 and fails here, which matters because the equalities below would
    // also hold if all of them were -1.
    EXPECT_GE(arrived, 3);  // requested at the end of frame 2, its bundle opens on a later frame
    EXPECT_EQ(frameOf("lua脚本加载完成,加载数量"), arrived);
    EXPECT_EQ(frameOf("pb 数量:1"), arrived);
    EXPECT_EQ(frameOf("GameMain.Start:"), arrived);
    EXPECT_GT(frameOf("GameMain.Dispose after"), arrived);  // at quit
    for (auto& [frame, lines] : byFrame)
        for (auto& line : lines) EXPECT_EQ(line.find("Error"), std::string::npos) << frame << ": " << line;

    GameRoot::ResetStatics();
    ZornEventLuaHelper::Reset();
    GameLog::Reset();
    Application::Reset();
    fs::remove_all(persistent);
}
