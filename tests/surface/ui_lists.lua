-- Lists, rich text and the view tables, as the scripts reach them.
return {
  { "Host", "TextExt", "table" },
  { "Host", "LanaguageCallBack", "table" },
  { "Host", "DynamicMeshText", "table" },
  { "Host", "DynamicMeshTextLoop", "table" },
  { lua = [=[
    local T = Host.TextExt
    T.lanaguage = Host.LanaguageCallBack(function(id) return "text " .. id end)
    local go = Host.GameObject.Create("textExtRow")
    go:SetActive(false)
    local t = Host.SceneObjectExtends.GetOrAddComponent(go, T)
    t.Key = 12
    go:SetActive(true)
    local heard = 0
    local listener = function() heard = heard + 1 end
    t:AddChangeCallBack(listener)
    t.text = t.text
    t:RemoveChangeCallBack(listener)
    t.text = "plain"
    local ok = heard == 1 and t.text == "plain" and t.Key == 12 and type(t.oldColor) == "userdata"
      and type(t.grayColor) == "userdata" and t.fitter == nil
    for _, m in ipairs({ "SetGray", "SetActive", "SetLayoutVertical", "SetLayoutHorizontal",
                         "SetLayoutHorizontalFitMode", "SetLayoutVerticalFitMode" }) do
      ok = ok and type(t[m]) == "function"
    end
    t:SetGray(true)
    t:SetLayoutHorizontal()
    t:SetLayoutHorizontalFitMode(2)
    T.lanaguage = nil
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("marqueeRow")
    local m = Host.SceneObjectExtends.GetOrAddComponent(go, Host.DynamicMeshText)
    local l = Host.SceneObjectExtends.GetOrAddComponent(go, Host.DynamicMeshTextLoop)
    local ok = math.abs(m.speed - 0.02) < 1e-6 and m.strLenght == 0 and m.libiray_dic == 0
      and m.dynamic_dis == 0 and m.isfrist == false and m.str_old == "" and l.speed == 0.5 and l.Txt_wight == 0
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
}
