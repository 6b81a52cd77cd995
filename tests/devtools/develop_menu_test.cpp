/*
 * Walks the develop menu through its modes: the start menu that holds the game, record mode, the
 * log viewer, the confirmation window, hot keys and screenshots. Most tests call Boot and then
 * DevelopReplayManager::Init, where false opens the menu and true goes straight to record mode.
 * Button presses and frames then drive the manager's static state, and the results are read from
 * the GUI pass, the log and real files under the fixture's persistent folder. Several tests feed
 * in paths that climb out of that folder and check that nothing is written there.
 */
#include <algorithm>
#include <fstream>
#include <sstream>

#include "devtools_fixture.h"
#include "engine/screen_image.h"

using namespace devtest;
using engine::GUICallKind;
using engine::GUIPass;
using engine::KeyCode;
using engine::Time;

namespace {

// Reads in binary so that bytes compare unchanged. A missing file gives an empty string, so
// comparing with expected content also proves that the file exists.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct MenuTest : DevtoolsTest {
    // Presses a key for one frame.
    void Key(KeyCode k) {
        engine::Input::Feed().keysHeld = {k};
        Frame();
        // The frame without keys ends the press; otherwise a second Key with the same code would
        // look like one long hold and not a new press.
        engine::Input::Feed().keysHeld.clear();
        Frame();
    }
    // The destination used when no export folder is configured: the product name inside the
    // persistent folder.
    fs::path exportFolder() const { return persistent / engine::Application::productName(); }
};

}  // namespace

TEST_F(MenuTest, StartMenuHoldsTheGameUntilNormalStart) {
    Boot();
    int launched = 0;
    // Installed before Init, because Init(true) launches immediately; after Init(false) the
    // callback waits for the start button.
    DevelopReplayManager::set_OnLunchCallBack(services::CallBack0([&] { ++launched; }));
    DevelopReplayManager::Init(false);
    EXPECT_EQ(Time::timeScale(), 0);
    Frame();
    const engine::GUICall* window = GUIPass::Find(GUICallKind::Window, "Develop Menu");
    ASSERT_NE(window, nullptr);
    // On a 1920 × 1080 screen the window is centred: 384 + 1152 + 384 = 1920 and 54 + 972 + 54 =
    // 1080.
    EXPECT_EQ(window->rect, (engine::Rect{384, 54, 1152, 972}));
    EXPECT_TRUE(Shown(GUICallKind::Button, "查看日志"));
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Button, "正常启动")->expandHeight);

    Press("正常启动");
    EXPECT_EQ(launched, 1);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(DevelopReplayManager::IsReplay());
    Frame();
    EXPECT_FALSE(Shown(GUICallKind::Window, "Develop Menu"));
    // Record mode: scaled time is counted and the profile overlays are drawn.
    float before = DevelopReplayManager::CurrentTime();
    Frame(0.25);
    // The time scale is back at 1, so a quarter second of frame time counts in full.
    EXPECT_FLOAT_EQ(DevelopReplayManager::CurrentTime() - before, 0.25f);
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Label, "L:0"));
    EXPECT_FALSE(Shown(GUICallKind::Window, "Develop Control Panel"));
}

TEST_F(MenuTest, AFailingLaunchCallbackIsLoggedAndTheModeStaysChosen) {
    Boot();
    DevelopReplayManager::set_OnLunchCallBack(services::CallBack0([] { throw std::runtime_error("launch broke"); }));
    // The callback throws inside this call. Init has to catch it, or the exception would end the
    // test before the checks below.
    DevelopReplayManager::Init(true);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "launch broke"));
    EXPECT_EQ(Time::timeScale(), 1);
    Frame();
    EXPECT_TRUE(GUIPass::Find(GUICallKind::Label, "E:1"));  // the log file, open by then, counted it
}

TEST_F(MenuTest, ExportsGoOnlyIntoTheExportFolder) {
    Boot();
    DevelopReplayManager::Init(true);
    EXPECT_EQ(DevelopReplayManager::phonePath, exportFolder().string() + "/");
    fs::create_directories(persistent / "Log");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // export reads it.
    std::ofstream(persistent / "Log" / "a.txt") << "alpha";
    struct Case {
        const char* what;
        std::string path, name;
        const char* tip;
    };
    // This local hides the fixture's `log` recorder for the rest of the test.
    const std::string log = (persistent / "Log" / "a.txt").string();
    // The NUL row passes an explicit length of 3; built from the bare literal, the name would stop
    // at "a" and be a valid one.
    const Case cases[] = {
        {"plain", log, "a", "复制成功"},
        {"climbing name", log, "../../escape", "日志名不是一个文件名"},
        {"NUL in name", log, std::string("a\0b", 3), "日志名不是一个文件名"},
        {"dots", log, "..", "日志名不是一个文件名"},
        {"source outside the logs", (persistent / "secret.txt").string(), "b", "日志不在日志目录内"},
        {"climbing source", (persistent / "Log" / ".." / "secret.txt").string(), "b", "日志不在日志目录内"},
    };
    // The file really exists, so a refusal comes from where it lies and not from a failed read.
    std::ofstream(persistent / "secret.txt") << "secret";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the tips of the previous case, which the check for exactly one tip depends on.
        GUIUtil::Reset();
        DevelopReplayManager::isShowLog = true;
        DevelopReplayManager::MenuStatus = DevelopReplayManager::DevMenuEnum::Log;
        DevelopReplayManager::LogPath = c.path;
        DevelopReplayManager::LogName = c.name;
        // The press is queued first and takes effect when ShowLog draws the matching button
        // between Begin and End.
        GUIPass::PressButton("导出到设备");
        GUIPass::Begin();
        DevelopReplayManager::ShowLog();
        GUIPass::End();
        ASSERT_EQ(GUIUtil::tiplist.size(), 1u);
        EXPECT_NE(GUIUtil::tiplist[0].find(c.tip), std::string::npos) << GUIUtil::tiplist[0];
    }
    EXPECT_EQ(ReadFile(exportFolder() / "a.txt"), "alpha");
    EXPECT_FALSE(fs::exists(exportFolder() / "b.txt"));
    // From the export folder, "../../escape" would land beside the persistent folder, so that is
    // the place to look.
    EXPECT_FALSE(fs::exists(persistent.parent_path() / "escape.txt"));
}

TEST_F(MenuTest, TheExportFolderSettingStaysInsideThePersistentFolder) {
    struct Case {
        engine::Json setting;
        std::string folder;
        bool error;
    };
    // A refused path falls back to "Export", while a value that is not a string falls back to the
    // product name. Both report an error that names the setting.
    const Case cases[] = {
        {"exports/dev", "exports/dev", false},
        {"../outside", "Export", true},
        {"/storage/emulated/0/Game", "Export", true},
        {42, engine::Application::productName(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.dump());
        // Without this, an error from an earlier case would satisfy or spoil the check on this
        // one.
        log.Clear();
        engine::Application::settings().extra[DevelopReplayManager::kExportFolderSetting] = c.setting;
        EXPECT_EQ(DevelopReplayManager::ExportFolder(), persistent.string() + "/" + c.folder + "/");
        EXPECT_EQ(log.Contains(engine::LogType::Error, DevelopReplayManager::kExportFolderSetting), c.error);
    }
}

TEST_F(MenuTest, ConfirmationWindowRunsItsActionOnlyOnConfirm) {
    Boot();
    DevelopReplayManager::Init(false);
    int ran = 0;
    DevelopReplayManager::OpenWarnWindow("sure?", services::CallBack0([&] { ++ran; }));
    Frame();
    EXPECT_TRUE(Shown(GUICallKind::Window, "Warning"));
    EXPECT_TRUE(Shown(GUICallKind::Label, "sure?"));
    // Cancelling closes the window and clears its text but leaves the action alone.
    Press("取消");
    EXPECT_EQ(ran, 0);
    EXPECT_FALSE(DevelopReplayManager::s_isOpenWarnPanel);
    EXPECT_EQ(DevelopReplayManager::s_warnContent, "");
    DevelopReplayManager::OpenWarnWindow("again?", services::CallBack0([&] { ++ran; }));
    Press("确定");
    // One run in total: the first action was dropped on cancel and does not come back with the
    // second window.
    EXPECT_EQ(ran, 1);
    Frame();
    EXPECT_FALSE(Shown(GUICallKind::Window, "Warning"));
}

TEST_F(MenuTest, EditorHotKeysChangeTheTimeScaleAndTakeScreenshots) {
    engine::Application::settings().isEditor = true;
    // A tiny screen keeps the image small, and its size reappears in the file name checked below.
    engine::Application::settings().screenWidth = 32;
    engine::Application::settings().screenHeight = 16;
    Boot();
    DevelopReplayManager::Init(true);
    Key(KeyCode::F3);
    EXPECT_EQ(Time::timeScale(), 0);
    Key(KeyCode::F3);
    EXPECT_EQ(Time::timeScale(), 1);
    // F4 is tried from a stopped clock to show that it reaches 2, where doubling the current scale
    // would stay at 0.
    Time::set_timeScale(0);
    Key(KeyCode::F4);
    EXPECT_EQ(Time::timeScale(), 2);
    Time::set_timeScale(1);
    log.Clear();
    Key(KeyCode::F5);
    EXPECT_EQ(Time::timeScale(), 0.5f);
    EXPECT_TRUE(log.Contains(engine::LogType::Log, "1"));
    Key(KeyCode::F2);
    // F2 switches the profile flag off, and the overlay labels vanish from the next pass with it.
    EXPECT_FALSE(DevelopReplayManager::s_isProfile);
    EXPECT_FALSE(GUIPass::Find(GUICallKind::Label, "L:0"));

    Key(KeyCode::F10);
    ASSERT_TRUE(log.Contains("已保存 屏幕截图 "));
    ASSERT_TRUE(fs::is_directory(persistent / "ScreenShot"));
    auto it = fs::directory_iterator(persistent / "ScreenShot");
    // Guards the dereference below, which is not allowed on an end iterator when the folder is
    // empty.
    ASSERT_NE(it, fs::directory_iterator());
    std::string name = it->path().filename().string();
    // Only the prefix is checked, because the rest of the name is not fixed.
    EXPECT_EQ(name.rfind("ScreenShot_32x16_", 0), 0u) << name;
    EXPECT_EQ(it->path().extension(), ".jpg");
    EXPECT_EQ(ReadFile(it->path()).substr(0, 2), "\xFF\xD8");  // a JPEG
}

TEST_F(MenuTest, HotKeysDoNothingOutsideTheEditor) {
    Boot();
    DevelopReplayManager::Init(true);
    // The same keys that stop time and save an image in the editor test; here neither effect may
    // appear.
    Key(KeyCode::F3);
    Key(KeyCode::F10);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(fs::exists(persistent / "ScreenShot"));
}

TEST_F(MenuTest, ScriptScreenshotsStayInTheAppFolders) {
    EXPECT_FALSE(DevelopReplayManager::SaveScreenShot((persistent.parent_path() / "evil.jpg").string()));
    EXPECT_FALSE(DevelopReplayManager::SaveScreenShot((persistent / ".." / "evil.jpg").string()));
    // The length of 5 keeps the leading NUL in the string; a C-style path would end right after
    // "shot".
    EXPECT_FALSE(DevelopReplayManager::SaveScreenShot((persistent / "shot").string() + std::string("\0.jpg", 5)));
    EXPECT_FALSE(fs::exists(persistent.parent_path() / "evil.jpg"));
    engine::Application::settings().screenWidth = 8;
    engine::Application::settings().screenHeight = 8;
    // Neither "deep" nor "er" exists yet, so saving has to create the missing folders first.
    EXPECT_TRUE(DevelopReplayManager::SaveScreenShot((persistent / "deep" / "er" / "shot.jpg").string()));
    EXPECT_TRUE(fs::exists(persistent / "deep" / "er" / "shot.jpg"));
}

TEST_F(MenuTest, LogViewerShowsExportsCopiesAndDeletesLogs) {
    Boot();
    fs::create_directories(persistent / "Log");
    for (const char* name : {"a", "b", "c"}) std::ofstream(persistent / "Log" / (std::string(name) + ".txt")) << "log " << name;
    // A file with another extension in the same folder must not show up in the list.
    std::ofstream(persistent / "Log" / "other.log") << "not a log";
    DevelopReplayManager::Init(false);
    Frame();
    Press("查看日志");
    Frame();
    // Sorts a copy, since a directory listing has no fixed order; the manager's own list keeps the
    // order its buttons use.
    auto names = DevelopReplayManager::FileNameList;
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // Held as a copy because the list is emptied later in the test.
    const std::string second = DevelopReplayManager::FileNameList[1];
    EXPECT_TRUE(Shown(GUICallKind::Button, second));

    Press(second);
    Frame();
    EXPECT_TRUE(DevelopReplayManager::isShowLog);
    EXPECT_EQ(GUIPass::Texts(GUICallKind::TextArea), (std::vector<std::string>{"log " + second}));
    EXPECT_TRUE(Shown(GUICallKind::Label, "第1页 共1页"));
    Press("导出到设备");
    EXPECT_EQ(ReadFile(exportFolder() / (second + ".txt")), "log " + second);
    EXPECT_EQ(GUIUtil::tiplist, (std::vector<std::string>{"复制成功"}));
    Press("复制到剪贴板");
    EXPECT_EQ(engine::Application::clipboard(), "log " + second);
    Press("返回上层");
    EXPECT_FALSE(DevelopReplayManager::isShowLog);

    // Copies the whole list, including the log exported a moment ago, whose target file already
    // exists.
    Press("复制到设备");
    for (const char* name : {"a", "b", "c"})
        EXPECT_EQ(ReadFile(exportFolder() / (std::string(name) + ".txt")), std::string("log ") + name);
    Press("清除日志");
    // The button only opens the confirmation; the logs are deleted once it is confirmed.
    EXPECT_EQ(DevelopReplayManager::s_warnContent, "确定要删除所有日志吗？");
    Press("确定");
    EXPECT_TRUE(log.Contains("已删除所有日志"));
    EXPECT_TRUE(DevelopReplayManager::FileNameList.empty());
    EXPECT_FALSE(fs::exists(persistent / "Log" / "a.txt"));
    Press("返回上层");
    Press("查看日志");
    // Reopening the viewer still finds nothing, so the files are gone from disk and not just from
    // the list. The folder itself survives.
    EXPECT_TRUE(DevelopReplayManager::FileNameList.empty());
    EXPECT_TRUE(fs::is_directory(persistent / "Log"));
}

TEST_F(MenuTest, RecordModeOpensTheLogFile) {
    Boot();
    DevelopReplayManager::Init(true);
    engine::Debug::LogError("recorded");
    auto names = LogOutPutThread::GetLogFileNameList();
    ASSERT_EQ(names.size(), 1u);
    // The name from the list is passed straight to LoadLogContent, and the message can be read
    // back while recording is still on.
    EXPECT_NE(LogOutPutThread::LoadLogContent(names[0]).find("recorded"), std::string::npos);
}
