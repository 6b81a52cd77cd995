-- The developer console overlay, the develop menu and the debug-window components, as the scripts
-- reach them.
return {
  -- The console overlay, started by the boot component outside Release.
  { "Host.GUIConsole", "showGUI", false },
  { "Host.GUIConsole", "margin", 3 },
  { "Host.GUIConsole", "offset", 0 },
  { "Host.GUIConsole", "windowRect", "userdata" },
  { "Host.GUIConsole", "fpsCounter", "userdata" },
  { "Host.GUIConsole", "memoryDetector", "userdata" },
  { "Host.GUIConsole", "developDebug", "userdata" },
  { "Host.GUIConsole", "entries", "userdata" },
  { "Host.GUIConsole", "onUpdateCallback", "nil" },
  { "Host.GUIConsole", "collapse", false },
  { "Host.GUIConsole", "mTouching", false },
  { "Host.GUIConsole", "scrollPos", "userdata" },
  { "Host.GUIConsole", "Init", "function" },
  { "Host.GUIConsole", "Update", "function" },
  { "Host.GUIConsole", "OnGUI", "function" },
  { "Host.GUIConsole", "HandleLog", "function" },
  { lua = [[Host.GUIConsole.HandleLog("from lua", "trace", 2)
    local e = Host.GUIConsole.entries
    local last = e[e.Count - 1]
    return last.message == "from lua" and last.stackTrace == "trace" and last.type == 2]] },
  { "Host.FPSCounter", "calcRate", 0.5 },
  { "Host.GUIConsole.fpsCounter", "fps", "number" },
  { "Host.GUIConsole.fpsCounter", "frameCount", "number" },
  { "Host.GUIConsole.fpsCounter", "rateDuration", "number" },
  { "Host.GUIConsole.fpsCounter", "Start", "function" },
  { "Host.GUIConsole.fpsCounter", "OnGUI", "function" },
  { "Host.DevelopDebug", "log", "number" },
  { "Host.DevelopDebug", "warning", "number" },
  { "Host.DevelopDebug", "error", "number" },
  { "Host.GUIConsole.developDebug", "OnGUI", "function" },
  { lua = "local c = Host.FPSCounter(); c:Start(); return c.fps == 0 and c.frameCount == 0" },
  -- The toolkit.
  { "Host.GUIUtil", "maxContent", 15000 },
  { "Host.GUIUtil", "tipWindowStartID", 1000 },
  { "Host.GUIUtil", "s_isInit", "boolean" },
  { "Host.GUIUtil", "s_fontSize", "number" },
  { "Host.GUIUtil", "FontSize", "number" },
  { "Host.GUIUtil", "page", 0 },
  { "Host.GUIUtil", "tiplist", "userdata" },
  { "Host.GUIUtil", "log", "userdata" },
  { "Host.GUIUtil", "tipWidth", "number" },
  { "Host.GUIUtil", "tipHeight", "number" },
  { "Host.GUIUtil", "TipsScrollPos", "userdata" },
  { "Host.GUIUtil", "SetGUIStyle", "function" },
  { "Host.GUIUtil", "SafeTextArea", "function" },
  { "Host.GUIUtil", "ShowTips", "function" },
  { "Host.GUIUtil", "TipsGUI", "function" },
  { "Host.GUIUtil", "TipsWindow", "function" },
  { lua = [[local p = Host.GUIUtil.GetTipPos(2); local q = Host.GUIUtil.GetTipPos(0)
    return p.x - q.x == 100 or p.x < q.x]] },
  -- The develop menu: only the scripts open it.
  { "Host.DevelopReplayManager", "c_directoryName", { value = "DevelopReplay" } },
  { "Host.DevelopReplayManager", "c_recordName", { value = "DevelopReplay" } },
  { "Host.DevelopReplayManager", "c_qucikLunchKey", { value = "qucikLunch" } },
  { "Host.DevelopReplayManager", "c_eventNameKey", { value = "e" } },
  { "Host.DevelopReplayManager", "c_serializeInfoKey", { value = "s" } },
  { "Host.DevelopReplayManager", "s_isReplay", false },
  { "Host.DevelopReplayManager", "s_isProfile", true },
  { "Host.DevelopReplayManager", "IsReplay", false },
  { "Host.DevelopReplayManager", "CurrentTime", 0 },
  { "Host.DevelopReplayManager", "s_currentTime", 0 },
  { "Host.DevelopReplayManager", "margin", 3 },
  { "Host.DevelopReplayManager", "MenuStatus", 0 },
  { "Host.DevelopReplayManager", "consoleRect", "userdata" },
  { "Host.DevelopReplayManager", "windowRect", "userdata" },
  { "Host.DevelopReplayManager", "s_warnPanelRect", "userdata" },
  { "Host.DevelopReplayManager", "FileNameList", "userdata" },
  { "Host.DevelopReplayManager", "scrollPos", "userdata" },
  { "Host.DevelopReplayManager", "isShowLog", false },
  { "Host.DevelopReplayManager", "showContent", { value = "" } },
  { "Host.DevelopReplayManager", "LogPath", { value = "" } },
  { "Host.DevelopReplayManager", "LogName", { value = "" } },
  { "Host.DevelopReplayManager", "phonePath", { value = "" } },
  { "Host.DevelopReplayManager", "isShowPersistentFile", false },
  { "Host.DevelopReplayManager", "s_isOpenWarnPanel", false },
  { "Host.DevelopReplayManager", "s_warnContent", { value = "" } },
  { "Host.DevelopReplayManager", "s_ProfileGUICallBack", "userdata" },
  { "Host.DevelopReplayManager", "s_onLunchCallBack", "nil" },
  { "Host.DevelopReplayManager", "OnLunchCallBack", "nil" },
  { "Host.DevelopReplayManager", "s_warnCallBack", "nil" },
  { "Host.DevelopReplayManager.DevMenuEnum", "MainMenu", 0 },
  { "Host.DevelopReplayManager.DevMenuEnum", "Replay", 1 },
  { "Host.DevelopReplayManager.DevMenuEnum", "Log", 2 },
  { "Host.DevelopReplayManager.DevMenuEnum", "PersistentFile", 3 },
  { lua = [[local D = Host.DevelopReplayManager
    for _, m in ipairs({ "Init", "ChoseReplayMode", "OpenWarnWindow", "SaveScreenShot", "GetScreenshotFileName",
      "UploadCallBack", "SwitchProfileGUI", "ReplayMenuGUI", "MenuWindow", "LogGUI", "ShowLogList", "ShowLog",
      "PersistentFileGUI", "ShowPersistentFileList", "ShowPersistentFile", "WarnWindow", "RecordModeGUI",
      "RecordModeGUIWindow", "ProfileGUI", "OnRecordUpdate", "DevelopHotKeyLogic" }) do
      if type(D[m]) ~= "function" then return false end
    end
    return true]] },
  { lua = [[local name = Host.DevelopReplayManager.GetScreenshotFileName()
    return name:find("/ScreenShot/ScreenShot_%d+x%d+_[%d.]+%.jpg$") ~= nil]] },
  { lua = "return Host.DevelopReplayManager.SaveScreenShot('/etc/evil.jpg') == false" },
  { lua = [[local D = Host.DevelopReplayManager; local asked
    D.OpenWarnWindow("sure?", function() asked = true end)
    local open = D.s_isOpenWarnPanel and D.s_warnContent == "sure?"
    D.s_isOpenWarnPanel = false; D.s_warnContent = ""; D.s_warnCallBack = nil
    return open and asked == nil]] },
  -- The debug-window components and the test components.
  { "Host.TestRoot", "Instance", "nil" },
  { "Host.TestRoot", "s_OnApplicationOnGUI", "nil" },
  { "Host.TestDebug", "Instance", "nil" },
  { lua = [[local r = Host.TestRoot.CreateInstance()
    local ok = r == Host.TestRoot.Instance and r.m_OpenOnGUI == false and r.isrunInBackground == false
      and r.show_debug == false and r.guide_Key == "" and r.canvasGroup == nil and r.DebugLogManager == nil
      and type(r.ShowDebugWindow) == "function" and type(r.StartGuide) == "function"
    local d = Host.TestDebug.CreateInstance()
    ok = ok and d.show == false and d.numOfCircleToShow == 1 and d.gestureLength == 0 and d.gestureCount == 0
      and d.gestureDetector.Count == 0 and d.gestureSum ~= nil and d:isGestureDone() == false
      and type(d.doShow) == "function"
    d:DestroySelf(); r:DestroySelf()
    return ok and Host.TestRoot.Instance == nil]] },
  -- Components that only scenes carry: their members, as registered.
  { lua = [[for _, class in ipairs({ "UITestPointer", "Test", "Test1", "Test2", "ChangeUITest" }) do
      if Host.EditorTool.GetType(class) == nil then return false end
    end
    return true]] },
  { lua = "return Host.ChangeUITest ~= nil and Host.Test1 ~= nil and Host.Test2 ~= nil" },
  { lua = [[local i = Host.EditorTool.GetAllEnumTypeIndex("AppMode")
    local names = Host.EditorTool.GetAllEnumType()
    return i >= 0 and names[i] == "AppMode" and Host.EditorTool.GetAllEnumTypeIndex("NoSuchEnum") == -1
      and Host.EditorTool.GetType("TestRoot") ~= nil and Host.EditorTool.GetType("NoSuchType") == nil
      and #Host.EditorTool.GetTypes() > 10]] },
  { lua = "return type(Host.MemoryManager.GUI) == 'function'" },
}
