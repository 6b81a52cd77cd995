-- The boot component, the Lua host, the event relay, the Lua-bound components and loading API, the
-- common functions, the hot-fix host, the SDK bridge and the memory monitor, as the scripts reach them.
return {
  -- The boot component and its enumerations.
  { "Host.GameRoot", "Instance", "userdata" },
  { "Host.GameRoot", "CreateInstance", "function" },
  { lua = "return Host.GameRoot.CreateInstance() == Host.GameRoot.Instance" },
  { "Host.GameRoot", "AppMode", 0 },
  { "Host.GameRoot", "BeginStage", 4 },
  { "Host.GameRoot", "Inst", "nil" },
  { "Host.GameRoot", "s_OnApplicationUpdate", "userdata" },
  { "Host.GameRoot", "s_OnApplicationLateUpdate", "userdata" },
  { "Host.GameRoot", "s_OnApplicationOnGUI", "userdata" },  -- the developer console outside Release
  { "Host.GameRoot", "s_OnApplicationQuit", "nil" },
  { "Host.GameRoot.Instance", "GetStageName", "function" },
  { "Host.GameRoot.Instance", "AutoPar", "function" },
  { "Host.GameRoot.Instance", "LuaBegin", "function" },
  { "Host.GameRoot.Instance", "CreateManager", "function" },
  { "Host.GameRoot.Instance", "mUIRoot", "userdata" },
  { "Host.GameRoot.Instance", "m3DRoot", "userdata" },
  { "Host.GameRoot.Instance", "beginStage", 4 },
  { "Host.GameRoot.Instance", "m_AppMode", 0 },
  { "Host.GameRoot.Instance", "UsedAssetBundle", true },
  { "Host.GameRoot.Instance", "showDebug", false },
  { "Host.GameRoot.Instance", "isIpad", "boolean" },
  { "Host.GameRoot.Instance", "openGuide", false },
  { "Host.GameRoot.Instance", "Skip", true },
  { "Host.GameRoot.Instance", "isTest", true },
  { "Host.GameRoot.Instance", "log", true },
  { "Host.GameRoot.Instance", "resourceRefs", "userdata" },
  { lua = "return Host.GameRoot.Instance:GetStageName() == 'LoginStage'" },
  { lua = "local r = Host.GameRoot.Instance; r:AutoPar(); return r.isIpad == false" },
  { lua = "return Host.GameRoot.Instance.resourceRefs.Count == 0" },
  { lua = "return Host.GameRoot.Instance.mUIRoot.name == 'DefaultUI' and Host.GameRoot.Instance.m3DRoot.name == '3D'" },
  { "Host.AppMode", "Developing", 0 },
  { "Host.AppMode", "QA", 1 },
  { "Host.AppMode", "Release", 2 },
  { "Host.StageName", "None", 0 },
  { "Host.StageName", "LoginStage", 4 },
  { "Host.StageName", "TestFightingStage", 8 },
  -- A host component found on its scene object by type.
  { lua = "local r = Host.GameRoot.Instance; return r.gameObject:GetComponent(Host.GameRoot) == r" },
  { lua = "local r = Host.GameRoot.Instance; return r:GetComponent(Host.LuaManager) == Host.LuaManager.Instance" },
  { lua = "local r = Host.GameRoot.Instance; return r.gameObject:GetComponent(Host.LuaUpdater) == Host.LuaManager.Instance.luaUpdater" },
  { lua = "local r = Host.GameRoot.Instance; return r.gameObject:GetComponent(Host.SDKManager) == nil" },
  { lua = "local s = Host.SDKManager.Instance; return s.gameObject:GetComponent('SDKManager') == s" },

  -- The Lua host.
  { "Host.LuaManager", "Instance", "userdata" },
  { "Host.LuaManager", "CreateInstance", "function" },
  { lua = "return not pcall(function() return Host.LuaManager.Instance.DestroySelf end)" },
  { "Host.LuaManager", "PostToMainThread", "function" },
  -- An event reads as none while nobody listens, else as its delegate (the animation events listen).
  { lua = "local e = Host.LuaManager.OnLuaEvnDispose; return e == nil or type(e) == 'userdata'" },
  { "Host.LuaManager.Instance", "loader", "userdata" },
  { "Host.LuaManager.Instance", "luaUpdater", "userdata" },
  { "Host.LuaManager.Instance", "Env", "userdata" },
  { "Host.LuaManager.Instance", "InitLua", "function" },
  { "Host.LuaManager.Instance", "AddLog", "function" },
  { "Host.LuaManager.Instance", "SdkEngineToLua", "function" },
  { lua = "return Host.LuaManager.Instance.Env:IsAlive() == true" },
  { lua = "local l = Host.LuaManager.Instance.loader; return l.luaBytesCache.Main ~= nil and l.ProtoDataCache.Count == 1" },
  { lua = "return Host.LuaManager.Instance.loader.env == Host.LuaManager.Instance.Env" },
  { lua = "local l = Host.LuaManager.Instance.loader; return not pcall(function() l.env = nil end) and l.env:IsAlive()" },
  { lua = "local m = Host.LuaManager.Instance; Host.GameRoot.Instance:LuaBegin(); return Host.LuaManager.Instance == m and m.Env:IsAlive()" },
  { "Host.LuaLoader", "activeLuaEnv", "userdata" },
  { "Host.LuaLoader", "LUAFILES", "userdata" },
  { "Host.LuaLoader", "DeleteDelegate", "function" },
  { lua = "local f = Host.LuaLoader.LUAFILES; return f.Count == 6 and f[0] == 'LuaCode/LuaConfig' and f[5] == 'LuaCode/LuaLocalContentConfig'" },
  { "Host.LuaManager.Instance.loader", "LoadLua", "function" },
  { "Host.LuaManager.Instance.loader", "LoadLuaScripts", "function" },
  { "Host.LuaManager.Instance.loader", "_load", "function" },
  { "Host.LuaManager.Instance.loader", "CustomLoader", "function" },
  { "Host.LuaManager.Instance.loader", "eCustomLoader", "function" },
  { "Host.LuaManager.Instance.loader", "LuaReadString", "function" },
  { "Host.LuaManager.Instance.loader", "LoadProtoData", "function" },
  { "Host.LuaManager.Instance.loader", "GetLuaSingleton", "function" },
  { "Host.LuaManager.Instance.loader", "CallGlobalFunc", "function" },
  { "Host.LuaManager.Instance.loader", "Clear", "function" },
  { lua = "local src = Host.LuaManager.Instance.loader:CustomLoader('Util'); return type(src) == 'string' and #src > 0" },
  { lua = "return Host.LuaManager.Instance.loader:eCustomLoader('Util') == nil" },
  { "Host.LuaManager.Instance.luaUpdater", "luaUpdate", "function" },
  { "Host.LuaManager.Instance.luaUpdater", "OnInit", "function" },
  { "Host.LuaManager.Instance.luaUpdater", "Restart", "function" },
  { "Host.LuaManager.Instance.luaUpdater", "OnDispose", "function" },
  -- A second start is refused instead of disposing the running VM.
  { lua = "local m = Host.LuaManager.Instance; local env = m.Env; m:InitLua(); return m.Env == env and env:IsAlive()" },
  -- A posted action runs in a later frame step, not at once.
  { lua = "local ran = false; Host.LuaManager.PostToMainThread(function() ran = true end); return ran == false" },

  -- The event relay: the whitelist and the flag are values that Lua reads and writes.
  { "Host.ZornEventLuaHelper", "EnumName", "userdata" },
  { "Host.ZornEventLuaHelper", "NoUpdate", "boolean" },
  { "Host.ZornEventLuaHelper", "updataQueue", "userdata" },
  { "Host.ZornEventLuaHelper", "HostDispatchEventToLuaHandler", "function" },
  { "Host.ZornEventLuaHelper", "Init", "function" },
  { "Host.ZornEventLuaHelper", "AddLuaCallEvent", "function" },
  { "Host.ZornEventLuaHelper", "RemoveLuaCallEvent", "function" },
  { "Host.ZornEventLuaHelper", "DispatchEventToLua", "function" },
  { "Host.ZornEventLuaHelper", "Updata", "function" },
  { lua = [=[
    local Z = Host.ZornEventLuaHelper
    local names = Z.EnumName
    local found = {}
    for i = 0, names.Count - 1 do found[names[i]] = true end
    return found.ConnectSuccess and found.Connectfail and found.FreeMemory and found.OnApplicationRelive or false
  ]=] },
  { lua = [=[
    local Z = Host.ZornEventLuaHelper
    local saved = Z.EnumName
    Z.EnumName = { "OnlyThis" }
    local ok = Z.EnumName.Count == 1 and Z.EnumName[0] == "OnlyThis"
    Z.EnumName = saved
    return ok and Z.EnumName.Count == saved.Count
  ]=] },
  { lua = [=[
    local Z = Host.ZornEventLuaHelper
    local before = Z.NoUpdate
    Z.NoUpdate = not before
    local flipped = Z.NoUpdate == not before
    Z.NoUpdate = before
    return flipped and Z.NoUpdate == before
  ]=] },
  { lua = [=[
    local Z = Host.ZornEventLuaHelper
    Z.AddLuaCallEvent("SurfaceProbe")
    Z.DispatchEventToLua("SurfaceProbe", { 1, "two" })
    local pending = Z.updataQueue.SurfaceProbe
    local ok = pending ~= nil and pending.Count == 2 and pending[1] == "two" and Z.NoUpdate == false
    Z.updataQueue = {}
    Z.NoUpdate = true
    Z.RemoveLuaCallEvent("SurfaceProbe")
    return ok and Z.updataQueue.SurfaceProbe == nil
  ]=] },

  -- Lua-bound components and the loading API.
  { "Host.luaComponent", "luaOnEnable", "function" },
  { "Host.luaComponent", "luaStart", "function" },
  { "Host.luaComponent", "luaDisable", "function" },
  { "Host.luaComponent", "luaOnDestory", "function" },
  { "Host.LuaBehaviour", "AddLuaBehaviour", "function" },
  { "Host.LuaBehaviour", "DestroyLuaBehaviour", "function" },
  { "Host.LuaLoadManager", "HostCallLuaLoad", "function" },
  { "Host.LuaLoadManager", "LoadSceneObject", "function" },
  { "Host.LuaLoadManager", "LoadAssetAsync", "function" },
  { "Host.LuaLoadManager", "LoadImmediate", "function" },
  { "Host.LuaLoadManager", "CloneSceneObject", "function" },
  { "Host.LuaLoadManager", "UnloadUnusedAssets", "function" },
  { "Host.LuaLoadManager", "ClearResources", "function" },
  { "Host.LuaLoadManager", "GetResourceRequestCount", "function" },
  { lua = [=[
    local go = Host.GameObject.Create("SurfaceBehaviour")
    local t = { name = "probe" }
    local b = Host.LuaBehaviour.AddLuaBehaviour(go, t, "Probe")
    local again = Host.LuaBehaviour.AddLuaBehaviour(go, {}, "Probe")
    local ok = again == b and b.className == "Probe" and b.lua_component.selfTable == t
      and b.componentID == b:GetInstanceID() and b.goID == go:GetInstanceID() and b.hasEnable
      and go:GetComponent(Host.LuaBehaviour) == b
    Host.Object.Destroy(go)
    return ok
  ]=] },

  -- The holder of a Lua object outlives the component that made it.
  { lua = [=[
    local go = Host.GameObject.Create("SurfaceHeld")
    local t = { name = "held" }
    local c = Host.LuaBehaviour.AddLuaBehaviour(go, t, "Held").lua_component
    Host.Object.DestroyImmediate(go)
    return c.selfTable == t and (c.obj == nil or c.obj:IsNull())
  ]=] },
  -- A loader made by a script keeps its maps through Clear.
  { lua = [=[
    local l = Host.LuaLoader()
    local list = l.ProtoDataCache
    l:Clear()
    return l.env == nil and list.Count == 0 and l.ProtoDataCache.Count == 0
  ]=] },

  -- Common functions.
  { "Host.LuaCommonFunction", "systemCopyBuffer", "string" },
  { "Host.LuaCommonFunction", "isDebugBuild", "boolean" },
  { "Host.LuaCommonFunction", "CheckBannedWord", "function" },
  { "Host.LuaCommonFunction", "Exists", "function" },
  { "Host.LuaCommonFunction", "ReadStringFormFile", "function" },
  { "Host.LuaCommonFunction", "SaveStringToFile", "function" },
  { "Host.LuaCommonFunction", "DeletFile", "function" },
  { "Host.LuaCommonFunction", "CaptureCamera", "function" },
  { "Host.LuaCommonFunction", "UnzipFileAsync", "function" },
  { "Host.LuaCommonFunction", "SuperDownLoad", "function" },
  { "Host.LuaCommonFunction", "LoadPatch", "function" },

  -- The hot-fix host and the dormant helpers.
  { "Host", "HotFixRoot", "table" },
  { "Host.LuaAsset", "LuaSearchingPaths", "userdata" },
  { "Host.LuaAsset", "LuaAssetKey", "string" },
  { "Host.LuaAsset", "Require", "function" },
  { lua = "local p = Host.LuaAsset.LuaSearchingPaths; return p.Count == 2 and p[0] == 'lua/' and p[1] == 'lua/utility/'" },
  { lua = "return Host.LuaAsset.Require('no.such.module.lua') == nil and Host.LuaAsset.Require('x', '', 0) == nil" },
  { "Host", "LuaAITree", "table" },

  -- The SDK bridge: the channel and the calls; the data of a Java event is any value.
  { "Host.SDKManager", "Instance", "userdata" },
  { lua = "return Host.SDKManager.CreateInstance() == Host.SDKManager.Instance and Host.SDKManager.Instance.gameObject.name == 'SDKManager'" },
  { "Host.SDKManager.Game", "REGISTER", 1 },
  { "Host.SDKManager.Game", "KESTREL", 2 },
  { "Host.SDKManager.Game", "WRENLY", 3 },
  { "Host.SDKManager.Instance", "game", 2 },
  { "Host.SDKManager.Instance", "LoginBtnCilck", "function" },
  { "Host.SDKManager.Instance", "Event", "function" },
  { "Host.SDKManager.Instance", "CallJavaEvent", "function" },
  { "Host.SDKManager.Instance", "ATUCallBack", "function" },
  { "Host.SdkHelp", "LoginBtnCilck", "function" },
  { "Host.SdkHelp", "CallJavaEvent", "function" },
  { lua = [=[
    local s = Host.SDKManager.Instance
    s:CallJavaEvent("onPay", 12)
    s:CallJavaEvent("onPay", { sku = "gem" })
    s:CallJavaEvent("onPay", nil)
    s:CallJavaEvent("onPay", true)
    Host.SdkHelp.CallJavaEvent("onPay", 1.5)
    return true
  ]=] },

  -- The memory monitor, its reader and the allocation overlay.
  { "Host.MemoryManager", "OpenAutoMemoryClean", true },
  { "Host.MemoryManager", "UpdateMemoryTime", 0.5 },
  { "Host.MemoryManager", "freeMemory", "number" },
  { "Host.MemoryManager", "allMemory", "number" },
  { "Host.MemoryManager", "usedMemory", "number" },
  { "Host.MemoryManager", "tempTime", "number" },
  { "Host.MemoryManager", "totalReservedMemory", "number" },
  { "Host.MemoryManager", "totalAllocatedMemory", "number" },
  { "Host.MemoryManager", "NeedReleaseMemory", "function" },
  { lua = "return Host.MemoryManager.NeedReleaseMemory() == false" },
  { "Host.MemoryManager", "Init", "function" },
  { "Host.MemoryManager", "Update", "function" },
  { "Host.MemoryManager", "MonitorMemorySize", "function" },
  { "Host.MemoryManager", "OnLowMemoryCallBack", "function" },
  { "Host.MemoryManager", "FreeMemory", "function" },
  { "Host.MemoryManager", "FreeHeapMemory", "function" },
  { "Host.MemoryManager", "ByteToM", "function" },
  { lua = "return Host.MemoryManager.ByteToM(1048576) == 1" },
  { "Host.MemoryInfo", "minf", "userdata" },
  { "Host.MemoryInfo", "limitNum", 100 },
  { "Host.MemoryInfo", "GetMemoryInfo", "function" },
  { "Host.MemoryInfo", "getMemInfo", "function" },
  { "Host.MemoryInfo", "mVal", "function" },
  { "Host.MemoryInfo", "GetMemoryLimit", "function" },
  { "Host.MemoryInfo", "gc_Collect", "function" },
  { "Host.MemoryInfo.minf", "memtotal", "number" },
  { "Host.MemoryInfo.minf", "swapfree", "number" },
  { lua = "return Host.MemoryInfo.mVal('MemTotal:  4096000 kB') == 4096000 * 1024" },
  { lua = "return Host.MemoryInfo.GetMemoryLimit() == -1" },
  { lua = "Host.MemoryInfo.gc_Collect(); return true" },
  { lua = "return Host.MemoryInfo.getMemInfo() == true and Host.MemoryInfo.minf.memtotal > 0" },
  { "Host.MemoryEvent", "FreeHeapMemory", 0 },
  { "Host.MemoryEvent", "FreeMemory", 1 },
  { lua = [=[
    local d = Host.MemoryDetector()
    d:Init()
    d:ResetGUISize()
    local labels = d:OnGUI()
    return d.ByteToM == 0.000001 and d.x == 5 and d.y == 1000 and d.w == 1000 and d.h == 48
      and labels.Count == 5 and labels[0]:find("^Alloc Memory : ") ~= nil and labels[4]:find("M$") ~= nil
      and d.TotalReservedMemoryFormation == "Reserved Memory : {0}M"
  ]=] },
}
