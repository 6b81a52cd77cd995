-- The log file and its hooks, the resource IO tool, the reflection helpers and the material creator,
-- and the engine's textures, shaders and web requests they use, as the scripts reach them.
return {
  -- Log file.
  { "Host.Log", "Init", "function" },
  { "Host.Log", "s_LogOutPutThread", "userdata" },
  { "Host.LogOutPutThread", "LogPath", { value = "Log" } },
  { "Host.LogOutPutThread", "expandName", { value = "txt" } },
  { lua = [=[
    local w = Host.Log.s_LogOutPutThread
    for _, m in ipairs({ "Init", "Log", "Close", "UpLoadLogic", "ExitLogic", "Pause" }) do
      if type(w[m]) ~= "function" then return false end
    end
    return true
  ]=] },
  { "Host.LogOutPutThread", "GetLogFileNameList", "function" },
  { "Host.LogOutPutThread", "GetPath", "function" },
  { "Host.LogOutPutThread", "LoadLogContent", "function" },
  { lua = "return Host.Log.s_LogOutPutThread.mLogWriter == nil" },
  { lua = [=[
    local p = Host.LogOutPutThread.GetPath("a")
    return p == Host.PathTool.GetPath(Host.ResLoadLocation.Persistent) .. "Log/a.txt"
  ]=] },
  { lua = "return Host.LogOutPutThread.LoadLogContent('../../../../etc/hostname') == ''" },
  { lua = [=[
    local i = Host.LogInfo()
    i.m_logContent = "x"
    return i.m_logType == 3 and i.m_logTrack == "" and i.m_logContent == "x"
  ]=] },

  -- Resource IO tool.
  { "Host.ResourceIOTool", "instance", "nil" },
  { "Host.ResourceIOTool", "GetInstance", "function" },
  { "Host.ResourceIOTool", "ReadStringByFile", "function" },
  { "Host.ResourceIOTool", "ReadStringByBundle", "function" },
  { "Host.ResourceIOTool", "ReadStringByResource", "function" },
  { "Host.ResourceIOTool", "ReadTextureByFile", "function" },
  { "Host.ResourceIOTool", "ResourceLoadAsync", "function" },
  { "Host.ResourceIOTool", "AssetsBundleLoadAsync", "function" },
  { "Host.ResourceIOTool", "WebLoadAsync", "function" },
  { "Host.ResourceIOTool", "WriteStringByFile", "function" },
  { "Host.ResourceIOTool", "CreateFile", "function" },
  { "Host.ResourceIOTool", "WriteTexture2DByFile", "function" },
  { "Host.ResourceIOTool", "DeleteFile", "function" },
  { "Host.LoadState", "CompleteState", "userdata" },
  { lua = "local s = Host.LoadState(); return type(s.UpdateProgress) == 'function' and s.isDone == false and s.progress == 0" },
  { lua = "local s = Host.LoadState.CompleteState; return s.isDone == true and s.progress == 1" },
  { lua = [=[
    local T = Host.ResourceIOTool
    local p = Host.PathTool.GetPath(Host.ResLoadLocation.Persistent) .. "surface/io.txt"
    T.WriteStringByFile(p, "第一 line")
    local ok = T.ReadStringByFile(p) == "第一 line"
    T.DeleteFile(p)
    return ok and T.ReadStringByFile(p) == "" and T.ReadStringByFile("/etc/hostname") == ""
  ]=] },
  { lua = [=[
    local calls, done = 0, false
    Host.ResourceIOTool.WebLoadAsync("ftp://127.0.0.1:9/", function(state, request)
      calls = calls + 1
      done = state.isDone and request.error ~= ""
    end)
    local tool = Host.ResourceIOTool.instance
    for _, m in ipairs({ "RoutineLoadMethod", "RoutineLoadAssetsBundleMethod", "RoutineLoadWebMethod" }) do
      if type(tool[m]) ~= "function" then return false end
    end
    return calls == 1 and done and tool.gameObject.name == "ResourceIO" and tool.m_loadState ~= nil
  ]=] },
  { lua = [=[
    local T = Host.ResourceIOTool
    local dir = Host.PathTool.GetPath(Host.ResLoadLocation.Persistent) .. "surface/"
    T.CreateFile(dir .. "in.png", "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x01\x08\x06\x00\x00\x00\xf4\x22\x7f\x8a\x00\x00\x00\x11\x49\x44\x41\x54\x78\x9c\x63\xe0\x12\x91\xfb\xaf\x61\x64\xd3\x00\x00\x08\xc2\x02\x52\x06\xcb\x66\xbe\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82")
    local tex = T.ReadTextureByFile(dir .. "in.png", 64, 64)
    local ok = tex.width == 2 and tex.height == 1 and tex:LoadImage(tex:EncodeToPNG()) and not tex:LoadImage("junk")
    T.WriteTexture2DByFile(dir .. "out.png", tex)
    local back = T.ReadTextureByFile(dir .. "out.png", 1, 1)
    T.DeleteFile(dir .. "in.png")
    T.DeleteFile(dir .. "out.png")
    return ok and back.width == 2 and back:EncodeToPNG() == tex:EncodeToPNG()
  ]=] },

  -- Reflection helpers and material creator.
  { "Host.QuilRefExtends", "AllSerializePropertiesCache", "userdata" },
  { "Host.QuilRefExtends", "AllSerializeFieldsCache", "userdata" },
  { "Host.QuilRefExtends", "AllSingleFieldsCache", "userdata" },
  { "Host.QuilRefExtends", "AllSingleMethodInfoCache", "userdata" },
  { "Host.QuilRefExtends", "GetAllSerializeProperties", "function" },
  { "Host.QuilRefExtends", "GetAllSerializeFields", "function" },
  { "Host.QuilRefExtends", "GetSerializePropertie", "function" },
  { "Host.QuilRefExtends", "GetSerializeField", "function" },
  { "Host.QuilRefExtends", "GetNonPublicField", "function" },
  { "Host.QuilRefExtends", "GetPublicField", "function" },
  { "Host.QuilRefExtends", "GetNonPublicStaticField", "function" },
  { "Host.QuilRefExtends", "GetPublicStaticField", "function" },
  { "Host.QuilRefExtends", "SetNonPublicField", "function" },
  { "Host.QuilRefExtends", "SetPublicField", "function" },
  { "Host.QuilRefExtends", "SetNonPublicStaticField", "function" },
  { "Host.QuilRefExtends", "SetPublicStaticField", "function" },
  { "Host.QuilRefExtends", "InvokeNonPublicMethod", "function" },
  { "Host.QuilRefExtends", "InvokePublicMethod", "function" },
  { "Host.QuilRefExtends", "InvokeNonPublicStaticMethod", "function" },
  { "Host.QuilRefExtends", "InvokePublicStaticMethod", "function" },
  { lua = [=[
    local R, root = Host.QuilRefExtends, Host.GameRoot.Instance
    local log = R.GetPublicField(root, "log")
    local set = R.SetPublicField(root, "log", not log) and root.log == not log
    R.SetPublicField(root, "log", log)
    return type(log) == "boolean" and set and R.SetPublicField(root, "noSuchField", 1) == false
  ]=] },
  { lua = [=[
    local R, root = Host.QuilRefExtends, Host.GameRoot.Instance
    return R.InvokePublicMethod(root, "getstagename", {}) == root:GetStageName()
       and R.InvokePublicMethod(root, "NoSuchMethod", {}) == nil
  ]=] },
  { lua = "return Host.QuilRefExtends.GetSerializeField(Host.GameRoot, 'log').Name == 'log'" },
  { "Host.QuilMaterialCreater", "GetShader", "function" },
  { "Host.QuilMaterialCreater", "CreateMaterial", "function" },
  { lua = [=[
    local C = Host.QuilMaterialCreater
    local m = C.CreateMaterial("Glow", "UI/Default")
    return m.name == "Glow" and m.shader == "UI/Default" and C.CreateMaterial("x", "No/Such") == nil
       and C.CreateMaterial("y", C.GetShader("Sprites/Default")).shader == "Sprites/Default"
  ]=] },

  -- Engine pieces behind them.
  { "Host.Shader", "Find", "function" },
  { "Host.WebRequest", "Get", "function" },
}
