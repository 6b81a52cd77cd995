-- Singletons and the routine host, the logging facade, the event hubs, the settings asset, the
-- shared waits, the development monitors and the file helpers of the core, as the scripts reach them.
return {
  -- Singletons and the routine host.
  { "Host.RoutineRoot", "Instance", "userdata" },
  { lua = "return Host.RoutineRoot.Instance.gameObject.name == 'RoutineRoot'" },
  { lua = "local r = Host.RoutineRoot.Instance; return r.gameObject:GetComponent(Host.RoutineRoot) == r" },
  { "Host.UpdateManager", "Instance", "nil" },
  { "Host.UpdateManager", "CreateInstance", "function" },
  { "Host", "IUpdater", "table" },
  { lua = [=[
    local m = Host.UpdateManager.CreateInstance()
    m:Add(nil)
    local ok = m.updaters.Count == 0 and m.gameObject.name == "UpdateManager" and Host.UpdateManager.Instance == m
    m:DestroySelf()
    return ok and Host.UpdateManager.Instance == nil
  ]=] },

  -- The logging facade and its loggers.
  { "Host.GameLog", "Level", 0xFFFFFFFF },
  { "Host.GameLog", "LEVEL_MASK_LOG", 1 },
  { "Host.GameLog", "LEVEL_MASK_WARNING", 2 },
  { "Host.GameLog", "LEVEL_MASK_ERROR", 4 },
  { "Host.GameLog", "Init", "function" },
  { "Host.GameLog", "Log", "function" },
  { "Host.GameLog", "LogWarning", "function" },
  { "Host.GameLog", "LogError", "function" },
  { "Host.GameLog", "Warning", "function" },
  { "Host.GameLog", "Error", "function" },
  { "Host.GameLog", "Assert", "function" },
  { "Host.GameLog.LogLevel", "All", 0xFFFFFFFF },
  { "Host.GameLog.LogLevel", "Log", 7 },
  { "Host.GameLog.LogLevel", "Warning", 6 },
  { "Host.GameLog.LogLevel", "Error", 4 },
  { "Host.GameLog.LogLevel", "Off", 0 },
  { "Host.EngineLoggerUtility.LogColor", "White", 0 },
  { "Host.EngineLoggerUtility.LogColor", "Red", 1 },
  { "Host.EngineLoggerUtility.LogColor", "Green", 4 },
  { lua = [=[
    local l = Host.EngineLoggerUtility("needle")
    l:Log("a needle here")
    l:Log("a needle", Host.EngineLoggerUtility.LogColor.Red)
    l:Warning("no match")
    l:Error("always")
    Host.GameLog.Assert(false, "ignored")
    Host.GameLog.Log("from Lua")
    return l.filterString == "needle"
  ]=] },
  { lua = "local c = Host.ConsoleLogger(); return c.Log ~= nil and c.Warning ~= nil and c.Error ~= nil" },

  -- The event hubs.
  { "Host.GlobalEvent", "AddEvent", "function" },
  { "Host.GlobalEvent", "RemoveEvent", "function" },
  { "Host.GlobalEvent", "RemoveAllEvent", "function" },
  { "Host.GlobalEvent", "DispatchEvent", "function" },
  { "Host.E_RedDot", "Node", 0 },
  { lua = [=[
    local G = Host.GlobalEvent
    local seen = {}
    local function h(args) seen[#seen + 1] = args[0] end
    G.AddEvent("surface.key", h, false)
    G.AddEvent(Host.MemoryEvent.FreeMemory, h, true)
    G.DispatchEvent("surface.key", { "text" })
    G.DispatchEvent(Host.MemoryEvent.FreeMemory, { "enum" })
    G.DispatchEvent(Host.MemoryEvent.FreeMemory, { "again" })
    G.RemoveEvent("surface.key", h)
    G.DispatchEvent("surface.key", { "removed" })
    return #seen == 2 and seen[1] == "text" and seen[2] == "enum"
  ]=] },
  { lua = [=[
    local count = 0
    local info = Host.EventHandRegisterInfo()
    info.m_EventKey = Host.MemoryEvent.FreeHeapMemory
    info.m_hande = function() count = count + 1 end
    Host.GlobalEvent.AddEvent(info.m_EventKey, info.m_hande, false)
    Host.GlobalEvent.DispatchEvent(Host.MemoryEvent.FreeHeapMemory, {})
    info:RemoveListener()
    Host.GlobalEvent.DispatchEvent(Host.MemoryEvent.FreeHeapMemory, {})
    return count == 1 and info.m_EventKey == 0
  ]=] },
  { lua = [=[
    local e = Host.Common.ZornEvent()
    local order = {}
    local function a(args) order[#order + 1] = "a" .. args[0] end
    local function b(args) order[#order + 1] = "b" .. args[0] end
    e:AddEvent(3, a, false, false)
    e:AddEvent(3, b, false, true)
    e:AddEvent(3, a, true, false)
    e:DispatchEvent(3, { 1 })
    e:DispatchEvent(3, { 2 })
    local ok = table.concat(order, " ") == "b1 a1 a1 b2 a2" and e:ContainedEvent(3, b) and not e:ContainedOnceEvent(3)
    e:Dispose()
    return ok and not e:ContainedEvent(3)
  ]=] },
  { lua = [=[
    local on, off = 0, 0
    local s = Host.SwitchEvent(function() on = on + 1 end, function() off = off + 1 end)
    s.callTrue()
    return on == 1 and off == 0 and s.callFalse ~= nil
  ]=] },

  -- The settings asset, the shared waits and the development monitors.
  { "Host.GameSetting", "Instance", "userdata" },
  { "Host.GameSetting.Instance", "autoImportLua", "boolean" },
  { "Host.GameSetting.Instance", "encryptLua", false },
  { "Host.GameSetting.Instance", "TakeDamageColor", "userdata" },
  { lua = "return Host.GameSetting.Instance == Host.GameSetting.Instance" },
  { lua = "local c = Host.GameSetting.Instance.TakeDamageColor; return c.r == 1 and c.g == 0 and c.b == 0 and c.a == 1" },
  { "Host.Yielders", "Enabled", true },
  { "Host.Yielders", "EndOfFrame", "userdata" },
  { "Host.Yielders", "FixedStep", "userdata" },
  { "Host.Yielders", "GetWaitForSeconds", "function" },
  { "Host.Yielders", "ClearWaitForSeconds", "function" },
  { lua = "local Y = Host.Yielders; return Y.EndOfFrame == Y.EndOfFrame and Y.GetWaitForSeconds(1) == Y.GetWaitForSeconds(1.000005)" },
  { lua = "local w = Host.Yielders.GetWaitForSeconds(2.5); return w.seconds == 2.5" },
  { "Host.GameDataMonitor", "GameData", "userdata" },
  { "Host.GameDataMonitor", "PushData", "function" },
  { "Host.GameDataMonitor", "RemoveData", "function" },
  -- A record taken from the table stays whole after the table drops it.
  { lua = [=[
    local M = Host.GameDataMonitor
    M.PushData("surface.hp", 42, "hit points")
    local record = M.GameData["surface.hp"]
    M.RemoveData("surface.hp")
    return record.key == "surface.hp" and record.description == "hit points" and record.showValue == 42
      and M.GameData["surface.hp"] == nil
  ]=] },
  { lua = [=[
    local M = Host.GameDataMonitor
    M.PushData("surface.mp", "full", "mana")
    local record = M.GameData["surface.mp"]
    local table = M.GameData
    M.GameData = {}
    local ok = record.showValue == "full" and table["surface.mp"].key == "surface.mp" and M.GameData["surface.mp"] == nil
    M.GameData = table
    M.RemoveData("surface.mp")
    return ok
  ]=] },
  { lua = [=[
    local r = Host.GameDataMonitor.GameMonitorData("k", "d", "v")
    return r.key == "k" and r.description == "d" and r.showValue == "v"
  ]=] },
  { "Host.GitTools", "GetCurrentCommit", "function" },
  { "Host.GitTools", "GetProjectGitHash", "function" },
  { lua = "return Host.GitTools.GetCurrentCommit('/no/such/repository') == nil" },

  -- File helpers and interned strings.
  { "Host.QuilIO", "encoding", { value = "utf-8" } },
  { "Host.QuilIO", "getUniPathFormat", "function" },
  { "Host.QuilIO", "ReadStringFormFile", "function" },
  { "Host.QuilIO", "SaveStringToFile", "function" },
  { "Host.QuilIO", "DelOldestFile", "function" },
  { lua = "return Host.QuilIO.getUniPathFormat('a\\\\b\\\\c') == 'a/b/c'" },
  { lua = [=[
    local Q = Host.QuilIO
    local path = Host.Application.persistentDataPath .. "/surface/quil.txt"
    local saved = Q.SaveStringToFile(path, "hello")
    local back = Q.ReadStringFormFile(path)
    local named = Q.GetName(path, false)
    Q.DelFile(path)
    return saved and back == "hello" and named == "quil" and Q.ReadAllBytes(path) == nil
  ]=] },
  { lua = [=[
    local Q = Host.QuilIO
    local root = Host.Application.persistentDataPath .. "/surface/quilio"; Host.FileTool.DeleteDirectory(root)
    local bytes = Q.SaveBytesToFile(root .. "/b.bin", "x\0y") and Q.ReadBytesFormFile(root .. "/b.bin") == "x\0y"
      and Q.ReadAllBytes(root .. "/b.bin") == "x\0y" and Q.CreateEmptyTxtFile(root .. "/e.txt")
      and Q.ReadStringFormFile(root .. "/e.txt") == "\r\n"
    Q.SaveStringToFile(root .. "/a/1.txt", "one"); Q.SaveStringToFile(root .. "/a/2.txt", "two")
    Q.SaveStringToFile(root .. "/a/d/3.txt", "three")
    Q.CopyDirectory(root .. "/a", root .. "/c", { root .. "/a/1.txt" }, function(_, t) return t ~= root .. "/c/d/3.txt" end)
    local copied = Q.ReadStringFormFile(root .. "/c/2.txt") == "two" and Q.ReadAllBytes(root .. "/c/1.txt") == nil
      and Q.ReadAllBytes(root .. "/c/d/3.txt") == nil and Q.ReadAllBytes(root .. "/a/d/3.txt") ~= nil
    Q.DelOldestFile(root .. "/a")
    local oneLeft = (Q.ReadAllBytes(root .. "/a/1.txt") == nil) ~= (Q.ReadAllBytes(root .. "/a/2.txt") == nil)
    Q.ClearDirectory(root .. "/a")
    local cleared = Q.ReadAllBytes(root .. "/a/2.txt") == nil and Q.ReadAllBytes(root .. "/a/d/3.txt") == nil
      and Q.DelDirectory(root .. "/a", false) and not Q.DelDirectory(root .. "/a", false)
    Q.CheckFileAndCreateDirWhenNeeded(root .. "/n/f.txt", true); Q.CreateDirectory(root .. "/m")
    local made = Q.DelDirectory(root .. "/n", false) and Q.DelDirectory(root .. "/m", false)
    local all = Q.DelDirectory(root, true) and Q.ReadAllBytes(root .. "/b.bin") == nil
    return bytes and copied and oneLeft and cleared and made and all
  ]=] },
  -- Paths that leave the persistent and streaming folders are refused: a NUL byte (the file calls
  -- would stop at it and reach the file or folder before it), ".." climbing out, absolute paths elsewhere.
  { lua = [=[
    local Q = Host.QuilIO
    local p = Host.Application.persistentDataPath
    local root = p .. "/surface/quilio-out"; Host.FileTool.DeleteDirectory(root)
    Q.SaveStringToFile(root .. "/w", "inside"); Q.SaveStringToFile(root .. "/sub/v", "inside")
    local parent, base = p:match("^(.*)/([^/]+)$")
    local outside = p .. "/../" .. base .. "-quil-outside.txt"
    assert(TestFiles.write(outside, "outside"))
    local read = TestFiles.read
    local function exists(path) return read(path) ~= nil end
    local ok = true
    for _, b in ipairs({ root .. "/w\0", outside, parent .. "/" .. base .. "-quil-outside.txt" }) do
      ok = ok and not Q.SaveStringToFile(b, "w") and not Q.SaveBytesToFile(b, "w") and not Q.CreateEmptyTxtFile(b)
        and not Q.DelFile(b) and Q.ReadStringFormFile(b) == nil and Q.ReadBytesFormFile(b) == nil and Q.ReadAllBytes(b) == nil
      Q.CheckFileAndCreateDirWhenNeeded(b, true)
    end
    -- Folders missing outside would be created; sub would be cleared, deleted or copied.
    local dirs = { p .. "/../" .. base .. "-quil-dir", parent .. "/" .. base .. "-quil-dir2" }
    for _, d in ipairs({ root .. "/sub\0", dirs[1], dirs[2] }) do
      Q.ClearDirectory(d); Q.ClearDir(d); Q.DelOldestFile(d); Q.CreateDirectory(d)
      Q.CheckFileAndCreateDirWhenNeeded(d .. "/x", false)
      ok = ok and not Q.DelDirectory(d, true)
      Q.CopyDirectory(d, root .. "/copied"); Q.CopyDirectory(d, root .. "/copied", {})
      Q.CopyDirectory(d, root .. "/copied", {}, function() return true end)
    end
    Q.CopyDirectory(root, dirs[1]); Q.CopyDirectory(root, dirs[2], {})
    Q.CopyDirectory(root, dirs[1], {}, function() return true end)
    -- A folder outside that is not empty: without the refusal the call would fail on it.
    local quiet, deleted = pcall(Q.DelDirectory, p .. "/..", false)
    ok = ok and quiet and deleted == false
    local untouched = read(outside) == "outside" and Q.ReadStringFormFile(root .. "/w") == "inside"
      and Q.ReadStringFormFile(root .. "/sub/v") == "inside"
    local nothingMade = not exists(root .. "/copied")
    for _, d in ipairs(dirs) do nothingMade = nothingMade and not exists(d) end
    TestFiles.remove(outside)
    Host.FileTool.DeleteDirectory(root)
    return ok and untouched and nothingMade
  ]=] },
  { lua = [=[
    local U = Host.UniqueString
    local s = U.Intern("surface-unique", true)
    local before = U.IsInterned("surface-unique")
    U.Clear()
    return s == "surface-unique" and before == s and U.IsInterned("surface-unique") == nil and U.Intern(nil, true) == nil
  ]=] },
}
