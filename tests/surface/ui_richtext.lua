-- Rich text and the badge tree, as the scripts reach them.
return {
  { "Host", "E_RedDot", "table" },
  { "Host", "NodeData", "table" },
  { "Host", "NodeDataManager", "table" },
  { "Host", "BaseRedNodeView", "table" },
  { "Host", "NormalRedNode", "table" },
  { "Host", "RedDotMapCreator", "table" },
  { "Host", "RedDotItemCreator", "table" },
  { "Host", "RedDotMapManager", "table" },
  { "Host", "RootRedDot", "table" },
  { "Host", "RedDotGraphNode", "table" },
  { "Host", "NodeEnumAttribute", "table" },
  { "Host.E_RedDot", "Node", "number" },
  { "Host", "InlineText", "table" },
  { "Host", "HrefClickEvent", "table" },
  { "Host", "HrefInfo", "table" },
  { "Host", "LineType", "table" },
  { "Host", "EmojiInfo", "table" },
  { "Host", "InlineManager", "table" },
  { "Host", "InlineSpriteAtlasAssets", "table" },
  { "Host", "AtlasMap", "table" },
  { "Host", "ColorUtility", "table" },
  { "Host.LineType", "none", "number" },
  { "Host.LineType", "under", "number" },
  { "Host.LineType", "mid", "number" },
  { "Host.NodeData", "SelfData", "table" },
  { lua = [=[
    -- A tree made by hand: the child's set reaches its parent, the event carries the record.
    local S = Host.NodeData.SelfData
    local root = Host.NodeData(S(0, false))
    local child = Host.NodeData(S(5, false))
    root:AddChild(child)
    local bad = pcall(function() root:AddChild(Host.NodeData(S(5, false))) end)
    child:Listenr(true)
    local ok = not bad and root.m_Data.isred and child.m_Parent.id == 0 and child.id == 5
    child:CallBack(false)
    root:ChildsRedDotChange(5, true)
    ok = ok and root.m_Data.isred and not child.m_Data.isred
    for _, m in ipairs({ "AddChild", "Listenr", "CallBack", "ChildsRedDotChange" }) do
      ok = ok and type(root[m]) == "function"
    end
    return ok and type(root.dic_childs) ~= "nil"
  ]=] },
  { lua = [=[
    -- The sample's manager reads the built-in graph; views follow by id.
    local m = Host.NodeDataManager.Instance
    if m == nil then
      local go = Host.GameObject.Find("GameManager") or Host.GameObject.Create("GameManager")
      m = Host.SceneObjectExtends.GetOrAddComponent(go, Host.NodeDataManager)
    end
    local ok = m.Root.id == 0 and m.map_Node ~= nil and m.node ~= nil
    local shown = nil
    local viewId = 21
    m:RemoveNodeListener(viewId)
    m:SetNodeListener(viewId, function() shown = true end, function() shown = false end)
    local twice = pcall(function() m:SetNodeListener(viewId, nil, nil) end)
    m:SetNode(viewId, true)
    local started = nil
    m:StartView(2, function() started = "on" end, function() started = "off" end)
    ok = ok and shown == true and not twice and started == "on" and m.Root.m_Data.isred
    m:SetNode(viewId, false)
    m:RemoveNodeListener(viewId)
    local missing = pcall(function() m:SetNode(424242, true) end)
    for _, f in ipairs({ "SetNode", "SetNodeListener", "RemoveNodeListener", "StartView", "ViewChange",
                         "GraphToNodeData" }) do
      ok = ok and type(m[f]) == "function"
    end
    return ok and shown == false and not missing
  ]=] },
  { lua = [=[
    local g = Host.NodeGraph.Parse([[{"format":"gamehost-node-graph","version":1,"type":"RedDotItemCreator",
      "nodes":[{"type":"RootRedDot","ports":[{"name":"childs","direction":"output",
        "connections":[{"node":1,"port":"parent"}]}]},
        {"type":"RedDotGraphNode","fields":{"ID":7,"des":"d","remarks":"r","isShow":false}}]}]], "sub")
    local n = g.nodes[1]
    local root = g.nodes[0]
    local sum = Host.NodeGraph.Parse([[{"format":"gamehost-node-graph","version":1,"type":"RedDotMapManager","nodes":[]}]], "sum")
    sum.redDotTreeItem = { g }
    local go = Host.GameObject.Create("viewRow")
    local v = Host.SceneObjectExtends.GetOrAddComponent(go, Host.NormalRedNode)
    local ok = n.ID == 7 and n.des == "d" and n.remarks == "r" and n.isShow == false and n.parent == root
      and root.childs[0] == n and sum:GetRedDotID() == 3 and v.ID == 0 and v.IsActive == false
      and v.rednode == nil and type(v.CallTrue) == "function" and type(v.CallFalse) == "function"
    Host.SceneObjectExtends.Dispose(go)
    Host.Node.graphHotfix = nil
    return ok and Host.Node.graphHotfix == nil
  ]=] },
  { lua = [=[
    local h = Host.HrefInfo()
    h:Parse("color=00FF00&line=mid&value=v=1")
    local ok = h.htmlString == "00FF00" and h.lineType == Host.LineType.mid and h.HrefValue == "v=1"
      and h.StartIndex == 0 and h.EndIndex == 0 and type(h.Boxes) ~= "nil" and h.color ~= nil
      and Host.HrefInfo.argDict ~= nil
    local e = Host.EmojiInfo()
    e.Id = 3
    e.Tag = "t"
    e.VertexIndex = 8
    ok = ok and e.Id == 3 and e.Tag == "t" and e.VertexIndex == 8 and e.Size ~= nil and e.LocalPos ~= nil
    local m = Host.AtlasMap()
    return ok and m.id == 0 and m.isStatic == true and m.atlas == nil
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("inlineRow")
    Host.SceneObjectExtends.GetOrAddComponent(go, Host.RectTransform)
    local t = Host.SceneObjectExtends.GetOrAddComponent(go, Host.InlineText)
    local heard = nil
    t.OnHrefClick:AddListener(function(v) heard = v end)
    t.OnHrefClick:Invoke("x")
    t.text = "<-1#value=a>one<-1#end> <0#smile>"
    local ok = heard == "x" and t.text == "<color=#002AFF>one</color> <quad size=24 width=1 />"
      and t:GetOutputText("<#x>") == "<#x>" and t.m_EmujiSize == 24 and t.underlineStr == "\u{2014}"
      and type(t.preferredWidth) == "number" and type(t.preferredHeight) == "number"
      and t.offsetEmoji ~= nil and type(t.isChangeEmoji) == "boolean" and type(t.isRefreshEmojiPos) == "boolean"
      and t._text ~= nil and t.oldInputString == "<#x>" and t.spriteInfoList ~= nil and t._listHrefInfos ~= nil
      and t.alignByGeometry ~= nil
    local m = t.Manager
    Host.SceneObjectExtends.Dispose(go)
    local mgr = Host.InlineManager.Instance
    if mgr ~= nil then
      ok = ok and mgr.speed == 2 and mgr:IsStatic(0) == true and mgr:GetAtlasPath(77, "x") == nil
        and mgr:IsHaveSprite(77, "x") == false
      for _, f in ipairs({ "GenAllEmoji", "GenEmoji", "GetEmojiImage", "RecycleAllEmoji", "StopEmujiRoutine" }) do
        ok = ok and type(mgr[f]) == "function"
      end
    end
    local c = Host.ColorUtility.TryParseHtmlString("#F008")
    return ok and (m == nil or m == mgr) and c ~= nil and Host.ColorUtility.TryParseHtmlString("#F0") == nil
  ]=] },
  { "Host", "SuperNum", "table" },
  { "Host.SuperNum", "BackNumber", "table" },
  { "Host.SuperNum", "CallNumber", "table" },
  { "Host", "SaveLevelDot", "table" },
  { "Host", "GridData", "table" },
  { "Host", "E_MapType", "table" },
  { "Host.E_MapType", "HangUp", 0 },
  { "Host.E_MapType", "Planets", 1 },
  { lua = [=[
    -- A picker without its list keeps the range and the callback and reports through it.
    local go = Host.GameObject.Create("superNumRow")
    local p = Host.SceneObjectExtends.GetOrAddComponent(go, Host.SuperNum)
    local heard = {}
    local f = function(n) heard[#heard + 1] = n end
    p:InitSuperNum(1, 100, 0, f)
    local ok = Host.SuperNum.BackNumber(f) == f and p.limitMin == 1 and p.limitMax == 100 and p.isInit == false
      and p.addoffest == 0 and p.m_limitmin == 1 and p.m_limitmax == 100 and p.Num == 0 and p.BackNum ~= nil
      and p.listView == nil and p.SuperSub == nil and p.SuperAdd == nil
    p:MovePanelToItemIndex(7, 0)
    ok = ok and p.Num == 7 and #heard == 0
    p:ChangeValue(5)
    p:ResetNum()
    ok = ok and heard[1] == 5 and heard[2] == 1
    p:RefreshLimitNum(2, 9)
    ok = ok and p.limitMin == 2 and p.limitMax == 9
    p:OnLuaDeleteDelegate()
    p:ChangeValue(3)
    ok = ok and p.BackNum == nil and #heard == 2
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { lua = [=[
    -- A hang-up map records its dots and rebuilds them under "BG"; a planets record is plain data.
    local go = Host.GameObject.Create("mapRow")
    local rec = Host.SceneObjectExtends.GetOrAddComponent(go, Host.SaveLevelDot)
    local bg = Host.GameObject.Create("BG")
    bg.transform:SetParent(go.transform, false)
    local dot = Host.GameObject.Create("dot")
    dot.transform:SetParent(bg.transform, false)
    dot.transform.localPosition = Host.Vector3(3, 4, 0)
    local ok = rec.MapType == Host.E_MapType.HangUp and rec.dotsPos.Count == 0 and rec.grids.Count == 0
      and rec.CloneGo == nil and rec.goList.Count == 0
    rec:SaveDot()
    ok = ok and rec.dotsPos.Count == 1 and rec.dotsPos[0].x == 3 and rec.dotsPos[0].y == 4
    rec.CloneGo = dot
    rec:SetDot()
    rec:DestroyAllDot()
    ok = ok and rec.goList.Count == 1 and bg.transform.childCount == 2
    local g = Host.GridData(2, "7", Host.Vector2(1, 2), Host.Vector2(3, 4), Host.Vector3(1, 1, 1))
    ok = ok and g.id == 2 and g.name == "7" and g.pos.y == 2 and g.sizeDelta.x == 3 and g.scale.z == 1
    rec.MapType = Host.E_MapType.Planets
    ok = ok and not pcall(function() rec:SaveDot() end)  -- no "_scroll" to record from
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
}
