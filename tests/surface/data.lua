-- The local data services as the scripts see them: configuration tables and records, the key-value
-- store, the word filter.
return {
  -- configuration manager
  { "Host.Common.ConfigManager", "Instance", "userdata" },
  { "Host.Common.ConfigManager", "_instance", "userdata" },
  { "Host.Common.ConfigManager", "_init", true },
  { "Host.Common.ConfigManager", "IsDebug", true },
  { "Host.Common.ConfigManager", "Reset", "function" },
  { "Host.Common.ConfigManager", "IsConfigClass", "function" },
  { "Host.Common.ConfigManager", "ChcekParseString", "function" },
  { "Host.Common.ConfigManager", "_debug", "function" },
  { "Host.Common.ConfigManager", "InfoToStr", "function" },
  { "Host.Common.ConfigManager.Instance", "DebugMode", false },
  { "Host.Common.ConfigManager.Instance", "Destroy", "function" },
  { "Host.Common.ConfigManager.Instance", "Clear", "function" },
  { "Host.Common.ConfigManager.Instance", "Import", "function" },
  { "Host.Common.ConfigManager.Instance", "CheckConfig", "function" },
  { "Host.Common.ConfigManager.Instance", "getDicFileFieldInfo", "function" },
  { "Host.Common.ConfigManager.Instance", "Get", "function" },
  { "Host.Common.ConfigManager.Instance", "GetAllId", "function" },
  { "Host.Common.ConfigManager.Instance", "Contains", "function" },
  { "Host.Common.ConfigManager.Instance", "GetCount", "function" },
  { "Host.Common.ConfigManager.Instance", "IsExistDic", "function" },
  { "Host.Common.ConfigManager.Instance", "IsExistConfigFromDic", "function" },
  { "Host.Common.ConfigManager.Instance", "GetConfigDict", "function" },
  { "Host.Common.ConfigManager.Instance", "GetConfigDictForStr", "function" },
  { "Host.Common.ConfigManager.Instance", "GetConfigs", "function" },
  { "Host.Common.ConfigManager.Instance", "removeConfigFromDic", "function" },
  { "Host.Common.ConfigManager.Instance", "ClearConfigDic", "function" },
  { "Host.Common.ConfigManager.Instance", "addConfigToDic", "function" },
  { "Host.Common.ConfigManager.Instance", "GetConfigTypePriorityArray", "function" },
  { "Host.Common.ConfigManager.Instance", "RefreshStrInfo", "function" },
  { "Host.Common.ConfigManager.Instance", "ExportStrInfo", "function" },
  { "Host.Common.ConfigManager.Instance", "DicChangeToStrInfo", "function" },
  { "Host.Common.ConfigManager.Instance", "GetStatusReport", "function" },
  { lua = [[local M = Host.Common.ConfigManager
    return M.IsConfigClass(Host.Common.BaseConfig) and not M.IsConfigClass(Host.SQL.SqlManager)
      and M.ChcekParseString("{a\\nb}") == "a\nb" and M.ChcekParseString("{}") == "{}"
      and M.InfoToStr({ 1, "a", true }) == "[1,a,True]"]] },
  -- lookups by class (a class table, its full name or a type value)
  { lua = [[local M = Host.Common.ConfigManager
    M.Reset()
    local m = M.Instance
    m:Import(Host.Common.BaseConfig, "long\tstring\nID\t描述\nid\tdescribe\n1\tone\n2\ttwo\n")
    local r = m:Get(Host.Common.BaseConfig, 2, false)
    local all = m:GetConfigDict("Common.BaseConfig")
    local byType = m:GetConfigDict(Host.Common.BaseConfig)
    local configs = m:GetConfigs("Common.BaseConfig")
    local order = m:GetConfigTypePriorityArray(Host.Common.BaseConfig)
    local ok = r.id == 2 and r.describe == "two" and m:Contains(Host.Common.BaseConfig, 1)
      and not m:Contains(Host.Common.BaseConfig, 3) and m:Contains("Common.BaseConfig")
      and m:GetCount(Host.Common.BaseConfig) == 2 and all[1].describe == "one" and byType[2].describe == "two"
      and configs["1"].id == 1 and #order == 0 and m:Get(Host.Common.BaseConfig, 9, true) == nil
      and m:IsExistDic("Common.BaseConfig") and m:ExportStrInfo("Common.BaseConfig"):find("two", 1, true) ~= nil
    local rows = m._sourceData["Common.BaseConfig"]
    ok = ok and rows[2].LineData[1] == "two" and rows[2].DerivedType == nil and m._configs["Common.BaseConfig"][2] == r
      and m._dicFileFieldInfo["BaseConfig"][2][1] == "describe" and m:getDicFileFieldInfo()["BaseConfig"][0][0] == "long"
    local extra = Host.Common.BaseConfig(7)
    m:addConfigToDic(extra)
    ok = ok and m:Get("Common.BaseConfig", 7, true).id == 7
    M.Reset()
    return ok]] },
  -- records and managers stay usable after the tables that made them are cleared or destroyed
  { lua = [[local M = Host.Common.ConfigManager
    M.Reset()
    local text = "long\tstring\nID\t描述\nid\tdescribe\n1\thello\n"
    local m = M.Instance
    m:Import("Common.BaseConfig", text)
    local r = m:Get("Common.BaseConfig", 1, false)
    local dict = m:GetConfigDict("Common.BaseConfig")
    m:Clear()
    local afterClear = r.describe == "hello" and dict[1] == r and m:GetCount("Common.BaseConfig") == 0
    m:Import("Common.BaseConfig", text)
    local r2 = m:Get("Common.BaseConfig", 1, false)
    M.Reset()
    local afterReset = r2.describe == "hello" and m:GetCount("Common.BaseConfig") == 1 and M.Instance ~= m
    local fresh = M.Instance
    fresh:Destroy()
    local afterDestroy = r.id == 1 and r2:Clone().describe == "hello" and fresh:GetCount("Common.BaseConfig") == 0
      and m:GetStatusReport():find("Total Configs", 1, true) ~= nil
    M.Reset()
    return afterClear and afterReset and afterDestroy]] },
  -- records
  { lua = [[local r = Host.Common.BaseConfig(5)
    local c = r:Clone()
    local empty = Host.Common.BaseConfig()
    return r.id == 5 and r.describe == "" and c.id == 5 and empty.id == 0 and type(r.Assets) == "userdata"
      and type(r._assets) == "userdata" and not pcall(function() r.id = 6 end) and r.id == 5]] },
  { lua = [[local n = Host.Common.ConstantVarNumber(2.5)
    local ex = Host.Common.VaryingExtension.DefaultEx()
    return n.Value == 2.5 and n:GetValue(ex) == 2.5 and n:Clone(true).Value == -2.5 and n:Clone(false).Value == 2.5
      and Host.Common.ConstantVarNumber.ZERO.Value == 0 and Host.Common.VaryingExtension.DefaultEx() == ex]] },
  { "Host.Common", "IVaryingNumber", "table" },
  { "Host.Common.VaryingExtension", "DummyVaryingExtension", "table" },
  { "Host", "FileLineInfo", "table" },
  { "Host", "ConfigAssetAttribute", "table" },
  { "Host", "ConfigPathAttribute", "table" },
  { lua = [[return Host.ConfigCommentAttribute("注释").comment == "注释"]] },
  -- key-value store
  { "Host.SQL.SqlManager", "Instance", "userdata" },
  { "Host.SQL.SqlManager.Instance", "ConnectDB", "function" },
  { "Host.SQL.SqlManager.Instance", "Init", "function" },
  { "Host.SQL.SqlManager.Instance", "Dispose", "function" },
  { "Host.SQL.SqlManager.Instance", "DestroySelf", "function" },
  { "Host.SQL.SqlManager.Instance", "SetString", "function" },
  { "Host.SQL.SqlManager.Instance", "SetInt", "function" },
  { "Host.SQL.SqlManager.Instance", "SetLong", "function" },
  { "Host.SQL.SqlManager.Instance", "SetFloat", "function" },
  { "Host.SQL.SqlManager.Instance", "GetString", "function" },
  { "Host.SQL.SqlManager.Instance", "GetInt", "function" },
  { "Host.SQL.SqlManager.Instance", "GetLong", "function" },
  { "Host.SQL.SqlManager.Instance", "GetFloat", "function" },
  { "Host.SQL.SqlManager.Instance", "HasKey", "function" },
  { "Host.SQL.SqlManager.Instance", "HasKeyByLua", "function" },
  { "Host.SQL.SqlManager.Instance", "DeleteValue", "function" },
  { "Host.SQL.SqlData", "tableName", { value = "Game" } },
  { "Host.SQL.SqlData", "_KEY", { value = "key" } },
  { "Host.SQL.SqlData", "_VALUE_TYPE", { value = "valueType" } },
  { "Host.SQL.SqlData", "_VALUE_INT", { value = "valueInt" } },
  { "Host.SQL.SqlData", "_VALUE_STRING", { value = "valueString" } },
  { "Host.SQL.SqlData", "_VALUE_FLOAT", { value = "valueFloat" } },
  { "Host.SQL.SqlData", "_VALUE_LONG", { value = "valueLong" } },
  { "Host.SQL.SqlData.EDataType", "String", 1 },
  { "Host.SQL.SqlData.EDataType", "Int", 2 },
  { "Host.SQL.SqlData.EDataType", "Long", 3 },
  { "Host.SQL.SqlData.EDataType", "Float", 4 },
  { "Host.SQL.StringUtil", "Concat", "function" },
  { "Host.SQL.StringUtil", "GetShareStringBuilder", "function" },
  { "Host.SQL", "TestSqlData", "table" },
  { lua = [[return Host.SQL.StringUtil.Concat("a", "b", "c") == "abc" and Host.SQL.StringUtil.Concat("a", "b", "c", "d") == "abcd"]] },
  -- the store's objects outlive the manager's close, and raise clean errors afterwards
  { lua = [[local S = Host.SQL.SqlManager.Instance
    S:ConnectDB("surface_rows")
    S:SetInt("n", 5)
    S:SetString("quote", "it's; drop table Game --")
    local d = S.sql
    local open = d:GetValue_Int("n", 0) == 5 and S:HasKeyByLua("n") == 1 and S:HasKeyByLua("none") == 0
      and S:GetString("quote", "") == "it's; drop table Game --" and d.COL_NAMES[0] == "key"
      and not pcall(function() return d.ExecuteReader end)
    local wrapped = pcall(S.SetInt, S, "big", 2147483648)
    S:DestroySelf()
    local closed = not pcall(d.ContainsKey, d, "n") and not pcall(S.GetInt, S, "n", 0)
    local fresh = Host.SQL.SqlManager.Instance
    fresh:ConnectDB("surface_rows")
    local again = fresh:GetInt("n", 0) == 5 and fresh:GetInt("big", 7) == 7 and fresh ~= S
    fresh:DeleteValue("n")
    fresh:DeleteValue("quote")
    return open and not wrapped and closed and again]] },
  -- word filter
  { "Host.FilterSensitiveWords", "IsContainSensitiveWords", "function" },
  { "Host.FilterSensitiveWords", "Initialize", "function" },
  { lua = [[local F = Host.FilterSensitiveWords
    local same = F.IsContainSensitiveWords("") == ""
    return same and F.init == false and type(F.keyDict) == "userdata"]] },
}
