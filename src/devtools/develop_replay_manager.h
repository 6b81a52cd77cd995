// The develop menu: a start menu that holds the game (time scale 0) until the developer starts it,
// a viewer of the saved log files with export, copy to the clipboard and deletion, and, once started,
// record mode: the log file open, the profile overlays drawn and, in the editor, hot keys for the time
// scale and screenshots. Only the scripts open it.
#pragma once

#include <string>
#include <vector>

#include "services/callback.h"
#include "engine/math.h"

class DevelopReplayManager {
public:
    enum class DevMenuEnum { MainMenu = 0, Replay = 1, Log = 2, PersistentFile = 3 };

    static constexpr const char* c_directoryName = "DevelopReplay";
    static constexpr const char* c_recordName = "DevelopReplay";
    static constexpr const char* c_qucikLunchKey = "qucikLunch";
    static constexpr const char* c_eventNameKey = "e";
    static constexpr const char* c_serializeInfoKey = "s";
    // The setting naming the export folder, relative to the persistent folder.
    static constexpr const char* kExportFolderSetting = "DevelopReplayManager.exportFolder";

    static inline bool s_isReplay = false;
    static inline bool s_isProfile = true;
    static inline services::CallBack0 s_onLunchCallBack;
    static inline services::CallBack0 s_ProfileGUICallBack;
    static constexpr int margin = 3;
    static inline DevMenuEnum MenuStatus = DevMenuEnum::MainMenu;
    static inline std::vector<std::string> FileNameList;
    static inline engine::Vector2 scrollPos{1, 1};
    static inline bool isShowLog = false;
    static inline std::string showContent;
    static inline std::string LogPath;
    static inline std::string LogName;
    static inline std::string phonePath;
    static inline bool isShowPersistentFile = false;
    static inline bool s_isOpenWarnPanel = false;
    static inline std::string s_warnContent;
    static inline services::CallBack0 s_warnCallBack;
    static inline float s_currentTime = 0;

    // The window rects, from the screen size when the class is first used.
    static engine::Rect consoleRect();
    static engine::Rect windowRect();
    static engine::Rect s_warnPanelRect();

    static void Init(bool isQuickLunch);
    static void ChoseReplayMode(bool isReplay, const std::string& replayFileName);
    static bool IsReplay() { return s_isReplay; }
    static const services::CallBack0& OnLunchCallBack() { return s_onLunchCallBack; }
    static void set_OnLunchCallBack(const services::CallBack0& callBack) { s_onLunchCallBack = callBack; }
    static float CurrentTime() { return s_currentTime; }
    static void OpenWarnWindow(const std::string& content, const services::CallBack0& callBack);
    // Saves a screenshot (JPEG) to `fileName`, which must lie in the persistent or streaming folder.
    static bool SaveScreenShot(const std::string& fileName);
    static std::string GetScreenshotFileName();
    static void UploadCallBack(const std::string& result);
    static void SwitchProfileGUI() {}

    static void ReplayMenuGUI();
    static void MenuWindow(int windowID);
    static void LogGUI();
    static void ShowLogList();
    static void ShowLog();
    static void PersistentFileGUI();
    static void ShowPersistentFileList();
    static void ShowPersistentFile();
    static void WarnWindow(int windowID);
    static void RecordModeGUI();
    static void RecordModeGUIWindow(int windowID);
    static void ProfileGUI();
    static void OnRecordUpdate();
    static void DevelopHotKeyLogic();

    // The export folder: the setting's folder under the persistent folder, ending in "/".
    static std::string ExportFolder();
    // Type-initialisation state again (tests).
    static void Reset();
};
