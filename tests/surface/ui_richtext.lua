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
}
