#include "devtools/develop_replay_manager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "services/file_tool.h"
#include "services/log_file.h"
#include "services/path_tool.h"
#include "services/path_utils.h"
#include "devtools/gui_console.h"
#include "devtools/gui_util.h"
#include "engine/imgui/gui.h"
#include "engine/input/input.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/platform/screen_capture.h"
#include "engine/player.h"
#include "engine/type_registry.h"
#include "boot/game_root.h"

namespace fs = std::filesystem;
using engine::GUILayout;

namespace {

// Screen areas in pixels, worked out together from one screen size.
struct Rects {
    engine::Rect console, window, warn;
};
// The slot is optional so that Reset can empty it and have the areas measured again.
std::optional<Rects>& RectSlot() {
    static std::optional<Rects> rects;
    return rects;
}
// Measures the screen on first use and keeps the result, so a later change of resolution has no
// effect until Reset. At 1000 x 500 the console is {3, 3, 197, 94}, the window {200, 25, 600, 450}
// and the warning {100, 125, 800, 250}.
const Rects& TypeRects() {
    auto& rects = RectSlot();
    if (!rects) {
        float w = static_cast<float>(engine::Screen::width()), h = static_cast<float>(engine::Screen::height());
        rects = Rects{{3, 3, 0.2f * w - 3, 0.2f * h - 6}, {0.2f * w, 0.05f * h, 0.6f * w, 0.9f * h},
                      {0.1f * w, 0.25f * h, 0.8f * w, 0.5f * h}};
    }
    return *rects;
}

// The chain entries, each with one identity so that it can be removed again.
template <void (*F)()>
services::ApplicationVoidCallback Entry() {
    static const char key = 0;
    return services::ApplicationVoidCallback::Keyed(&key, [] { F(); });
}

// The opened file's text in a scroll view; a text the GUI refuses shows why instead.
void ShownContentArea() {
    auto& scroll = DevelopReplayManager::scrollPos;
    scroll = GUILayout::BeginScrollView(scroll);
    try {
        GUIUtil::SafeTextArea(DevelopReplayManager::showContent);
    } catch (const std::exception& e) {
        GUILayout::TextArea(engine::ExceptionText(e));
    }
    GUILayout::EndScrollView();
}

// The stream drops trailing zeros, so 0.5 gives "0.5" and 2 gives "2", where std::to_string would
// write six decimals.
std::string FloatText(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A log name as one plain file name: the copy must land directly in the export folder.
bool PlainName(const std::string& name) {
    // The length 3 is given so that the NUL becomes part of the searched set; without it the
    // string would end before the NUL.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Copies the log at `source` to the export folder as `name` + ".txt", replacing an existing file.
void Export(const std::string& source, const std::string& name) {
    const std::string& folder = DevelopReplayManager::phonePath;
    // The folder test below is not enough for the name: "a/b" would stay inside the export folder
    // but land in a subfolder.
    if (!PlainName(name)) throw std::runtime_error("导出失败: 日志名不是一个文件名: " + name);
    std::string logFolder = engine::Application::persistentDataPath() + "/Log";
    // LogPath and FileNameList are also registered fields, so the source is checked here and not
    // assumed to be a log. NUL is refused first because a file call ends the path there, and the
    // path tested would not be the path copied.
    if (PathUtils::HasNul(source) || !PathUtils::IsWithinFolder(logFolder, source))
        throw std::runtime_error("导出失败: 日志不在日志目录内: " + source);
    std::string target = folder + name + ".txt";
    // `folder` is empty before Init and after Reset; the target would then be relative to the
    // working directory. Joining without a separator relies on the "/" that ExportFolder puts at
    // the end.
    if (folder.empty() || !PathUtils::IsWithinFolder(folder, target))
        throw std::runtime_error("导出失败: 目标不在导出目录内: " + target);
    // copy_file does not make missing folders, so this has to come first. A failed copy throws,
    // and the button handlers show the text as a tip.
    FileTool::CreatFilePath(target);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

void BackButton() {
    if (GUILayout::Button("返回上层")) DevelopReplayManager::MenuStatus = DevelopReplayManager::DevMenuEnum::MainMenu;
}

}  // namespace

ENGINE_REGISTER_ENUM(DevelopReplayManager::DevMenuEnum, "DevelopReplayManager.DevMenuEnum") {
    using E = DevelopReplayManager::DevMenuEnum;
    type.Value("MainMenu", E::MainMenu).Value("Replay", E::Replay).Value("Log", E::Log).Value("PersistentFile", E::PersistentFile);
}
// The registered names are plain text apart from the C++ names, so renaming a member leaves its
// registered name as it was. Rects, constants and CurrentTime are given a getter only, and
// OnLunchCallBack a setter too. ExportFolder and Reset are not registered.
ENGINE_REGISTER_TYPE(DevelopReplayManager, "DevelopReplayManager") {
    using D = DevelopReplayManager;
    type.NoConstructor()
        .StaticProperty("c_directoryName", [] { return std::string(D::c_directoryName); })
        .StaticProperty("c_recordName", [] { return std::string(D::c_recordName); })
        .StaticProperty("c_qucikLunchKey", [] { return std::string(D::c_qucikLunchKey); })
        .StaticProperty("c_eventNameKey", [] { return std::string(D::c_eventNameKey); })
        .StaticProperty("c_serializeInfoKey", [] { return std::string(D::c_serializeInfoKey); })
        .StaticField("s_isReplay", &D::s_isReplay)
        .StaticField("s_isProfile", &D::s_isProfile)
        .StaticField("s_onLunchCallBack", &D::s_onLunchCallBack)
        .StaticField("s_ProfileGUICallBack", &D::s_ProfileGUICallBack)
        .StaticProperty("margin", [] { return D::margin; })
        .StaticProperty("consoleRect", &D::consoleRect)
        .StaticProperty("windowRect", &D::windowRect)
        .StaticField("MenuStatus", &D::MenuStatus)
        .StaticField("FileNameList", &D::FileNameList)
        .StaticField("scrollPos", &D::scrollPos)
        .StaticField("isShowLog", &D::isShowLog)
        .StaticField("showContent", &D::showContent)
        .StaticField("LogPath", &D::LogPath)
        .StaticField("LogName", &D::LogName)
        .StaticField("phonePath", &D::phonePath)
        .StaticField("isShowPersistentFile", &D::isShowPersistentFile)
        .StaticProperty("s_warnPanelRect", &D::s_warnPanelRect)
        .StaticField("s_isOpenWarnPanel", &D::s_isOpenWarnPanel)
        .StaticField("s_warnContent", &D::s_warnContent)
        .StaticField("s_warnCallBack", &D::s_warnCallBack)
        .StaticField("s_currentTime", &D::s_currentTime)
        .StaticMethod("Init", &D::Init)
        .StaticMethod("ChoseReplayMode", &D::ChoseReplayMode)
        .StaticProperty("IsReplay", &D::IsReplay)
        .StaticProperty("OnLunchCallBack", [] { return D::OnLunchCallBack(); }, &D::set_OnLunchCallBack)
        .StaticProperty("CurrentTime", &D::CurrentTime)
        .StaticMethod("OpenWarnWindow", &D::OpenWarnWindow)
        .StaticMethod("SaveScreenShot", &D::SaveScreenShot)
        .StaticMethod("GetScreenshotFileName", &D::GetScreenshotFileName)
        .StaticMethod("UploadCallBack", &D::UploadCallBack)
        .StaticMethod("SwitchProfileGUI", &D::SwitchProfileGUI)
        .StaticMethod("ReplayMenuGUI", &D::ReplayMenuGUI)
        .StaticMethod("MenuWindow", &D::MenuWindow)
        .StaticMethod("LogGUI", &D::LogGUI)
        .StaticMethod("ShowLogList", &D::ShowLogList)
        .StaticMethod("ShowLog", &D::ShowLog)
        .StaticMethod("PersistentFileGUI", &D::PersistentFileGUI)
        .StaticMethod("ShowPersistentFileList", &D::ShowPersistentFileList)
        .StaticMethod("ShowPersistentFile", &D::ShowPersistentFile)
        .StaticMethod("WarnWindow", &D::WarnWindow)
        .StaticMethod("RecordModeGUI", &D::RecordModeGUI)
        .StaticMethod("RecordModeGUIWindow", &D::RecordModeGUIWindow)
        .StaticMethod("ProfileGUI", &D::ProfileGUI)
        .StaticMethod("OnRecordUpdate", &D::OnRecordUpdate)
        .StaticMethod("DevelopHotKeyLogic", &D::DevelopHotKeyLogic);
}

engine::Rect DevelopReplayManager::consoleRect() { return TypeRects().console; }
engine::Rect DevelopReplayManager::windowRect() { return TypeRects().window; }
engine::Rect DevelopReplayManager::s_warnPanelRect() { return TypeRects().warn; }

// Builds the folder that Export writes to, always with a "/" at the end. A setting that is not
// text is reported and replaced by the product name; a folder that SafeRelativePath turns into
// empty text is reported and replaced by "Export".
std::string DevelopReplayManager::ExportFolder() {
    const std::string product = engine::Application::productName();
    engine::Json setting = engine::Application::Setting(kExportFolderSetting, product);
    std::string folder = product;
    if (setting.is_string()) {
        folder = setting.get<std::string>();
    } else {
        engine::Debug::LogError(std::string("The setting ") + kExportFolderSetting + " must be a text");
    }
    // The product name takes this path too, since it need not be usable as a folder name either.
    std::string relative = PathUtils::SafeRelativePath(folder);
    if (relative.empty()) {
        engine::Debug::LogError(std::string("The setting ") + kExportFolderSetting +
                                " must name a folder inside the persistent folder; exporting to \"Export\"");
        relative = "Export";
    }
    return engine::Application::persistentDataPath() + "/" + relative + "/";
}

void DevelopReplayManager::Init(bool isQuickLunch) {
    // Set before the branch because both kinds of start need it.
    phonePath = ExportFolder();
    if (isQuickLunch) {
        ChoseReplayMode(false, std::string());
        return;
    }
    // Time stands still while the menu is up; ChoseReplayMode sets it back to 1.
    engine::Time::set_timeScale(0);
    GameRoot::s_OnApplicationOnGUI += Entry<&ReplayMenuGUI>();
}

void DevelopReplayManager::ChoseReplayMode(bool isReplay, const std::string&) {
    s_isReplay = isReplay;
    if (!isReplay) {
        Log::Init(true);
        GameRoot::s_OnApplicationUpdate += Entry<&OnRecordUpdate>();
        GUIConsole::onGUICallback += Entry<&RecordModeGUI>();
        GUIConsole::onGUICloseCallback += Entry<&ProfileGUI>();
    }
    GameRoot::s_OnApplicationOnGUI -= Entry<&ReplayMenuGUI>();
    engine::Time::set_timeScale(1);
    if (!s_onLunchCallBack) return;
    try {
        services::CallBack0 callBack = s_onLunchCallBack;
        callBack();
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    } catch (...) {
        engine::Debug::LogError(engine::ExceptionText(std::current_exception()));
    }
}

void DevelopReplayManager::OpenWarnWindow(const std::string& content, const services::CallBack0& callBack) {
    s_isOpenWarnPanel = true;
    s_warnContent = content;
    s_warnCallBack = callBack;
}

bool DevelopReplayManager::SaveScreenShot(const std::string& fileName) {
    // Asked before anything touches the disk, so a refused name creates no folder.
    if (!PathUtils::ScriptMayUse("DevelopReplayManager", "SaveScreenShot", fileName)) return false;
    try {
        FileTool::CreatFilePath(fileName);
    } catch (const std::exception& e) {
        engine::Debug::LogError("DevelopReplayManager.SaveScreenShot: " + engine::ExceptionText(e));
        return false;
    }
    return engine::ScreenCapture::CaptureScreenshot(fileName);
}

// The name carries the screen size and the seconds since the epoch with three decimals, so shots
// at least a millisecond apart normally get different names. 5.25 seconds would be written
// "5.250".
std::string DevelopReplayManager::GetScreenshotFileName() {
    double seconds = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.3f", seconds);
    std::string name = "ScreenShot_" + std::to_string(engine::Screen::width()) + "x" +
                       std::to_string(engine::Screen::height()) + "_" + stamp;
    return PathTool::GetAbsolutePath(ResLoadLocation::Persistent, PathTool::GetRelativelyPath("ScreenShot", name, "jpg"));
}

void DevelopReplayManager::UploadCallBack(const std::string& result) { GUIUtil::ShowTips(result); }

// Runs on every GUI pass while the menu is on the chain. The two windows need different ids
// because the GUI tells windows apart by id.
void DevelopReplayManager::ReplayMenuGUI() {
    GUIUtil::SetGUIStyle();
    engine::GUI::Window(1, windowRect(), [](int id) { MenuWindow(id); }, "Develop Menu");
    if (s_isOpenWarnPanel) engine::GUI::Window(2, s_warnPanelRect(), [](int id) { WarnWindow(id); }, "Warning");
}

void DevelopReplayManager::MenuWindow(int) {
    switch (MenuStatus) {
        case DevMenuEnum::MainMenu:
            if (GUILayout::Button("正常启动", {GUILayout::ExpandHeight(true)})) ChoseReplayMode(false, std::string());
            if (GUILayout::Button("查看日志", {GUILayout::ExpandHeight(true)})) {
                MenuStatus = DevMenuEnum::Log;
                // Read once on entering the page, not on each pass, so logs written later show up
                // only after leaving and coming back.
                FileNameList = LogOutPutThread::GetLogFileNameList();
            }
            break;
        case DevMenuEnum::Log: LogGUI(); break;
        case DevMenuEnum::PersistentFile: PersistentFileGUI(); break;
        case DevMenuEnum::Replay: break;
    }
}

void DevelopReplayManager::LogGUI() {
    if (isShowLog)
        ShowLog();
    else
        ShowLogList();
}

void DevelopReplayManager::ShowLogList() {
    scrollPos = GUILayout::BeginScrollView(scrollPos);
    const std::vector<std::string> names = FileNameList;
    for (const std::string& name : names) {
        if (!GUILayout::Button(name)) continue;
        isShowLog = true;
        scrollPos = {};
        try {
            showContent = LogOutPutThread::LoadLogContent(name);
            LogPath = LogOutPutThread::GetPath(name);
        } catch (const std::exception& e) {
            showContent = engine::ExceptionText(e);
            LogPath.clear();
        }
        LogName = name;
    }
    GUILayout::EndScrollView();
    if (GUILayout::Button("复制到设备")) {
        try {
            for (const std::string& name : FileNameList) Export(LogOutPutThread::GetPath(name), name);
            GUIUtil::ShowTips("复制成功");
        } catch (const std::exception& e) {
            GUIUtil::ShowTips(engine::ExceptionText(e));
        }
    }
    if (GUILayout::Button("清除日志")) {
        OpenWarnWindow("确定要删除所有日志吗？", services::CallBack0([] {
                           engine::Debug::Log("已删除所有日志");
                           FileTool::SafeDeleteDirectory(engine::Application::persistentDataPath() + "/Log");
                           FileNameList.clear();
                       }));
    }
    BackButton();
}

void DevelopReplayManager::ShowLog() {
    ShownContentArea();
    GUILayout::Button("上传日志");
    if (GUILayout::Button("导出到设备")) {
        try {
            Export(LogPath, LogName);
            GUIUtil::ShowTips("复制成功");
        } catch (const std::exception& e) {
            GUIUtil::ShowTips(engine::ExceptionText(e));
        }
    }
    if (GUILayout::Button("复制到剪贴板")) engine::Application::set_clipboard(showContent);
    if (GUILayout::Button("返回上层")) isShowLog = false;
}

// Shares scrollPos, FileNameList and showContent with the log pages, so a change to how those are
// filled shows here too.
void DevelopReplayManager::PersistentFileGUI() {
    if (isShowPersistentFile)
        ShowPersistentFile();
    else
        ShowPersistentFileList();
}

void DevelopReplayManager::ShowPersistentFileList() {
    scrollPos = GUILayout::BeginScrollView(scrollPos);
    const std::vector<std::string> names = FileNameList;
    for (const std::string& name : names) GUILayout::Button(name);
    GUILayout::EndScrollView();
    GUILayout::Button("上传所有持久数据文件");
    BackButton();
}

void DevelopReplayManager::ShowPersistentFile() {
    ShownContentArea();
    GUILayout::Button("上传持久数据");
    if (GUILayout::Button("复制到剪贴板")) engine::Application::set_clipboard(showContent);
    if (GUILayout::Button("返回上层")) isShowPersistentFile = false;
}

void DevelopReplayManager::WarnWindow(int) {
    GUILayout::Label(s_warnContent);
    if (GUILayout::Button("取消")) {
        s_isOpenWarnPanel = false;
        s_warnContent.clear();
    }
    if (GUILayout::Button("确定")) {
        s_isOpenWarnPanel = false;
        s_warnContent.clear();
        services::CallBack0 callBack = s_warnCallBack;
        if (callBack) callBack();
    }
}

void DevelopReplayManager::RecordModeGUI() {
    // Id 2 is the warning window's id as well. ChoseReplayMode removes the menu, which draws the
    // warning, in the same call that adds this panel.
    engine::GUI::Window(2, consoleRect(), [](int id) { RecordModeGUIWindow(id); }, "Develop Control Panel");
}

void DevelopReplayManager::RecordModeGUIWindow(int) { SwitchProfileGUI(); }

void DevelopReplayManager::ProfileGUI() {
    // Both are needed: the switch, which F2 flips, and a callback that has been set.
    if (s_isProfile && s_ProfileGUICallBack) s_ProfileGUICallBack();
}

// Hooked in by ChoseReplayMode for normal mode only, so s_currentTime does not advance here while
// the menu is up.
void DevelopReplayManager::OnRecordUpdate() {
    DevelopHotKeyLogic();
    s_currentTime += engine::Time::deltaTime();
}

// The tests are independent, so several keys pressed in one frame all act, from top to bottom.
// Outside the editor nothing happens.
void DevelopReplayManager::DevelopHotKeyLogic() {
    if (!engine::Application::isEditor()) return;
    using engine::Input;
    using engine::KeyCode;
    using engine::Time;
    if (Input::GetKeyDown(KeyCode::F2)) s_isProfile = !s_isProfile;
    // The earlier speed is not remembered: pressing twice at speed 4 gives 0 and then 1.
    if (Input::GetKeyDown(KeyCode::F3)) Time::set_timeScale(Time::timeScale() != 0 ? 0.0f : 1.0f);
    if (Input::GetKeyDown(KeyCode::F4)) {
        // Doubling 0 would stay 0, so a paused game first goes to 1 and ends at 2. F5 does the
        // same and ends at 0.5.
        if (Time::timeScale() == 0) Time::set_timeScale(1);
        Time::set_timeScale(Time::timeScale() * 2);
    }
    if (Input::GetKeyDown(KeyCode::F5)) {
        // Logs the speed before the change: at 2 it writes "2" and then sets 1.
        engine::Debug::Log(FloatText(Time::timeScale()));
        if (Time::timeScale() == 0) Time::set_timeScale(1);
        Time::set_timeScale(Time::timeScale() / 2);
    }
    if (Input::GetKeyDown(KeyCode::F10)) {
        // Asked for once and kept, because the name holds the current time and a second call would
        // give another one.
        std::string fileName = GetScreenshotFileName();
        engine::Debug::Log("已保存 屏幕截图 " + fileName);
        SaveScreenShot(fileName);
    }
}

// Puts the static state back to its starting values, with the profile view switched on. The
// callback chains and the time scale are not touched. With phonePath empty, Export refuses to copy
// until Init has run again.
void DevelopReplayManager::Reset() {
    s_isReplay = false;
    s_isProfile = true;
    s_onLunchCallBack = nullptr;
    s_ProfileGUICallBack = nullptr;
    MenuStatus = DevMenuEnum::MainMenu;
    FileNameList.clear();
    scrollPos = {1, 1};
    isShowLog = false;
    showContent.clear();
    LogPath.clear();
    LogName.clear();
    phonePath.clear();
    isShowPersistentFile = false;
    s_isOpenWarnPanel = false;
    s_warnContent.clear();
    s_warnCallBack = nullptr;
    s_currentTime = 0;
    RectSlot().reset();
}
