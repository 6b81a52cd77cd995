-- Renderers, lights, lightmaps, static batching, curves and scheduled calls as the scripts reach them.
return {
  { "Host.LightShadows", "None", 0 },
  { "Host.LightShadows", "Hard", 1 },
  { "Host.LightShadows", "Soft", 2 },
  { "Host.LightmapsMode", "NonDirectional", 0 },
  { "Host.LightmapsMode", "CombinedDirectional", 1 },
  { "Host", "MeshRenderer", "table" },
  { "Host", "SkinnedMeshRenderer", "table" },
  { "Host", "Light", "table" },
  { "Host", "LightmapData", "table" },
  { "Host.StaticBatchingUtility", "Combine", "function" },
  { "Host.AnimationCurve", "Linear", "function" },
  { lua = [[local go = Host.GoHelp.CreateGo("surface-line", nil)
    local line = Host.GoHelp.MustGetComponent(go, Host.LineRenderer)
    line:SetPosition(1, Host.Vector3(1, 2, 3))
    local ok = line.positionCount == 2 and line:GetPosition(1).z == 3
    Host.CombatHelp.Destroy(go)
    return ok]] },
  { lua = [[local go = Host.GoHelp.CreateGo("surface-light", nil)
    local light = Host.GoHelp.MustGetComponent(go, Host.Light)
    light.shadows = Host.LightShadows.Soft
    local r = Host.GoHelp.MustGetComponent(go, Host.MeshRenderer)
    local ok = light.shadows == 2 and r.lightmapIndex == -1 and light.bakingOutput.isBaked == false
    Host.CombatHelp.Destroy(go)
    return ok]] },
  { lua = [[local c = Host.AnimationCurve.Linear(0, 0, 1, 10); return c:Evaluate(0.5) == 5 and #c.keys == 2]] },
  { lua = [[return type(Host.LightmapSettings.lightmaps) ~= "nil" and Host.LightmapSettings.lightmapsMode ~= nil]] },
}
