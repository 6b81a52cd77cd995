-- The grey state of the UI, as the scripts reach it.
return {
  { "Host", "IGrayMember", "table" },
  { "Host.GrayManager", "SetGaryWithAllChildren", "function" },
  { "Host.GrayManager", "setChildGrayLoop", "function" },
  { "Host.GrayManager", "ClearDictionary", "function" },
  { "Host.GrayManager", "oldColorsForGray", "userdata" },
  { "Host", "ImageGroupGrey", "table" },
  { lua = [=[
    local g = Host.GameObject.Create("greyPanel")
    Host.GameObject.Create("greyChild").transform:SetParent(g.transform)
    Host.GrayManager.SetGaryWithAllChildren(g.transform, true)
    Host.GrayManager.setChildGrayLoop(g.transform, false)
    Host.GrayManager.ClearDictionary()
    local group = Host.SceneObjectExtends.GetOrAddComponent(g, Host.ImageGroupGrey)
    group:Init()
    group:SetGrey(true)
    local ok = group.greyMaterial ~= nil and group.greyMaterial.name == "ImageGrey" and #group.images == 0
    group:SetGrey(false)
    Host.SceneObjectExtends.Dispose(g)
    return ok
  ]=] },
}
