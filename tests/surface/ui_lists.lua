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
  { "Host", "DynamicListRenderer", "table" },
  { "Host", "IDynamicItem", "table" },
  { "Host", "DynamicRect", "table" },
  { "Host.AutoSizeType", "No", 0 },
  { "Host.AutoSizeType", "AutoLayour", 1 },
  { "Host.LayoutFlowType", "FlowVertical", 0 },
  { "Host.LayoutFlowType", "FlowHorizontal", 1 },
  { "Host", "PlanetsLayout", "table" },
  { "Host", "SpecialLayout", "table" },
  { "Host", "LayoutDelegate", "table" },
  { "Host", "LayoutAutoPoolView", "table" },
  { "Host", "ListView", "table" },
  { "Host", "GridView", "table" },
  { "Host", "ListViewItem", "table" },
  { "Host", "ListItemPool", "table" },
  { "Host.ListItemArrangeType", "LeftToRight", 1 },
  { lua = [=[
    local r = Host.DynamicRect(1, 2, 3.5, 4, 7)
    local e = Host.DynamicRect()
    return r:ToString() == "index:7,x:1,y:2,w:3.5,h:4" and e.Index == -1 and e.item == nil
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("dynamicListRow")
    local d = Host.SceneObjectExtends.GetOrAddComponent(go, Host.DynamicListRenderer)
    local ok = d.numItems == 0 and d.columnCount == 1 and d.autoSizeType == Host.AutoSizeType.No
      and d.layoutType == Host.LayoutFlowType.FlowVertical and d.itemTemplate == nil and d.mScrollRect == nil
      and type(d.padding) == "userdata" and type(d.cellSize) == "userdata" and type(d.cellSpacing) == "userdata"
      and type(d.OptimizedSize) == "userdata" and type(d.MinSize) == "userdata" and type(d.MaxSize) == "userdata"
    for _, m in ipairs({ "RefreshAll", "TryFindItem", "ScrollToView", "ScrollToTop", "GetDataProvider",
                         "SetDataProvider", "InitRendererList", "LoadItem", "ClearItem", "UpdateRender",
                         "BindEvent", "Awake" }) do
      ok = ok and type(d[m]) == "function"
    end
    local seen = 0
    d:BindEvent(function(i, item) seen = seen + 1 end, function(i, item) end)
    ok = ok and d.itemRenderer ~= nil and d.onClickItem ~= nil
    d.cellSize = Host.Vector2(50, 60)
    ok = ok and d.CellSize.x == 50 and d.CellSize.y == 60
    d.numItems = 3  -- no scroll rect: an error is logged, nothing is built
    ok = ok and d.numItems == 3 and d:TryFindItem(0) == nil and seen == 0
    local bad = pcall(function() d:ScrollToView(5, 0) end)
    local item = Host.SceneObjectExtends.GetOrAddComponent(go, Host.IDynamicItem)
    item:SetData("payload")
    ok = ok and not bad and item.Index == -1 and item:GetData() == "payload" and item.DRect == nil
    item:OnRenderer()
    item:OnClickItem()
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("layoutsRow")
    local p = Host.SceneObjectExtends.GetOrAddComponent(go, Host.PlanetsLayout)
    local s = Host.SceneObjectExtends.GetOrAddComponent(go, Host.SpecialLayout)
    local v = Host.SceneObjectExtends.GetOrAddComponent(go, Host.LayoutAutoPoolView)
    p.m_VerticalNum = { 3, 2 }
    s.m_VerticalNum = { 3, 2 }
    local a, b = p:GetItemPos(0), s:GetItemPos(0)
    local bad = pcall(function() return p:GetItemPos(5) end)
    p:BindEvent(function(i, item) end)
    s:BindEvent(Host.LayoutDelegate(function(item, i) end))
    local ok = a.x == -100 and a.y == 50 and b.x == 100 and not bad and p.itemRenderer ~= nil and s.loadEvent ~= nil
    for _, m in ipairs({ "Refresh", "CreateItem", "LoadEnoughItem", "ClearItem", "GetItemList", "OnLuaDeleteDelegate" }) do
      ok = ok and type(p[m]) == "function"
    end
    v:InitView(function(i, item) end)  -- no template: logged, no pool
    v.numitems = 0
    ok = ok and v.mItemPool == nil and v.count == 0 and type(v.GetItemByIndex) == "function"
      and type(v.RefreshAllShownItem) == "function" and type(v.RecycleAllItem) == "function"
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("listViewRow")
    local l = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ListView)
    local g = Host.SceneObjectExtends.GetOrAddComponent(go, Host.GridView)
    l:BindEvent(function() end, function() end, function() end)
    l:BindOnSnap(function(view, item) end, function(view, item) end)
    l:InitListView(10, function(view, index) return view:NewListViewItem("none") end)  -- no scroll rect
    local ok = l.ItemTotalCount == 0 and l:GetShownItemByItemIndex(0) == nil and type(l.SetListItemCount) == "function"
      and type(l.MovePanelToItemIndex) == "function" and type(l.RefreshAllShownItem) == "function"
      and type(g.InitGridView) == "function" and g:GetShownItemByItemIndex(0) == nil
    l:OnLuaDeleteDelegate()
    g:OnLuaDeleteDelegate()
    local pool = Host.ListItemPool()
    ok = ok and pool:GetItem() == nil
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { "Host", "ScrollList", "table" },
  { "Host.ListDirection", "horizontal", 0 },
  { "Host.ListDirection", "vertical", 1 },
  { "Host", "ListItem", "table" },
  { "Host", "ListItemOnActivedEvent", "table" },
  { lua = [=[
    local go = Host.GameObject.Create("scrollListRow")
    local l = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ScrollList)
    local ok = l.isInit == false and l.Panel == nil and l.isScroll == false and l.ASR == nil and l.index == 0
      and l.SizeNum == 1 and l.BufferNum == 2 and l.Direct == Host.ListDirection.vertical
    l.SizeNum = 0
    l.padding = -1
    l:StartCreative(10, function(item) end, "", 3, 20)
    ok = ok and l.SizeNum == 1 and l.padding == 0 and l.index == 12 and #l:GetAllListData() == 10
    local t = {}
    l:setListDataAsNew({ t, "a", t }, 0)
    ok = ok and l:GetIndex(t) == 0 and l:GetIndex("a") == -1
    l:RemoveListData(t)
    l:RemoveListDataRangeInHead(99)
    ok = ok and #l:GetAllListData() == 0 and l:getListItemById(0) == nil
    for _, m in ipairs({ "MoveScroll", "setItemActivedByID", "Draw", "ListDataClear", "InsertListDataRangeInHead",
                         "AddListDataRange", "RemoveListDataRange" }) do
      ok = ok and type(l[m]) == "function"
    end
    local item = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ListItem)
    item:setData(5)
    ok = ok and item:getRawData() == 5 and item:getData(nil) == "5" and item:getData(Host.GameObject) == nil
      and item:FindComponent(Host.ListItem, "") == item and item.isActived == false and item.onActived ~= nil
    item.id = 3
    ok = ok and item.id == 3
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { "Host", "CarouselUI", "table" },
  { "Host", "ScrollView", "table" },
  { "Host.TouchType", "Click", 0 },
  { "Host.TouchType", "Move", 1 },
  { "Host.TouchType", "Scale", 2 },
  { "Host", "ScrollViewNevigation", "table" },
  { "Host.ScrollViewNevigation", "ConvertLocalPosToWorldPos", "function" },
  { "Host", "ScrollViewOffset", "table" },
  { "Host", "ScrollViewOffsetY", "table" },
  { "Host", "ScrollItemEvent", "table" },
  { lua = [=[
    local go = Host.GameObject.Create("scrollHelpersRow")
    local c = Host.SceneObjectExtends.GetOrAddComponent(go, Host.CarouselUI)
    local v = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ScrollView)
    local n = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ScrollViewNevigation)
    local oy = Host.SceneObjectExtends.GetOrAddComponent(go, Host.ScrollViewOffsetY)
    c:InitItem({})  -- logged: no pages
    v.OnClickCallBack = function(p) end
    v.OnScaleCallBack = function(s) end
    local ok = c.speed == 100 and v.TouchType == Host.TouchType.Click and v.scaleZoom == 1 and v.ScaleFactor == 10000
      and v.OnClickCallBack ~= nil and v.OnScaleCallBack ~= nil and Host.ScrollViewNevigation.instance == n
      and type(n.Nevigate) == "function" and type(n.Init) == "function" and oy.Scale == -0.5 and oy.startY == 0
    n:Nevigate(nil, 0.3)  -- logged: nothing to bring into view
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { "Host", "UIGoTable", "table" },
  { "Host", "LuaOnBtnClickAction", "table" },
  { "Host", "UINodeInfo", "table" },
  { "Host", "GoNodeInfo", "table" },
  { "Host", "SpriteNodeInfo", "table" },
  { "Host", "TemplateGoTable", "table" },
  { lua = [=[
    local U = Host.UIGoTable
    local go = Host.GameObject.Create("goTableRow")
    local v = Host.SceneObjectExtends.GetOrAddComponent(go, U)
    local seen
    U.luaOnBtnClick = Host.LuaOnBtnClickAction(function(t, g, p) seen = p end)
    U.luaOnBtnQuitClick = function(t, g, p) end
    U.luaOnBtnLoopClick = function(t, g, p) end
    local n = Host.UINodeInfo("self", v)
    n.KeyName = "root"
    local t = v:CreateLuaGoTable()
    local ok = type(t) == "table" and t.uiNode ~= nil and t.redDotList ~= nil and v:GetLuaGoTable() == t
      and n.KeyName == "root" and n.component == v and U.luaOnBtnClick ~= nil
    local mine = {}
    v:SetLuaGoTable(mine)
    ok = ok and v:CreateLuaGoTable() == mine and v:GetDynamicItem("none", "x", 0) == nil
    for _, m in ipairs({ "BindClick", "BindClickButton", "BindClickToggle", "ClearDynamicItem", "ChangeSortingOrder",
                         "SetLanguageFont" }) do
      ok = ok and type(v[m]) == "function"
    end
    v:BindClick()
    v:ClearDynamicItem()
    v:ChangeSortingOrder()
    local bad = pcall(function() v:SetLanguageFont("missing") end)
    U.luaOnBtnClick = nil
    U.luaOnBtnQuitClick = nil
    U.luaOnBtnLoopClick = nil
    local tg = Host.SceneObjectExtends.GetOrAddComponent(go, Host.TemplateGoTable)
    local tt = tg:GetLuaGoTable()
    ok = ok and not bad and type(tt) == "table" and tt.gameObjects ~= nil and tt.sprites ~= nil
      and type(tg.LoadIcon) == "function" and type(tg.GetNodes) == "function" and type(tg.FindUI) == "function"
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
}
