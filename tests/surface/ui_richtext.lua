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
}
