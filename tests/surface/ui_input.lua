-- The Lua input bridges, the input receiver, the drag and zoom helpers, the orientation controller
-- and screen adaptation, and the engine pieces under them, as the game scripts reach them.
local rows = {
  -- Callback types: calling one with a function gives the function back, typed for the host.
  { "Host", "OnEnter2DDelegate", "table" },
  { "Host", "OnExit2DDelegate", "table" },
  { "Host", "OnStay2DDelegate", "table" },
  { "Host", "OnBeginDragDelegate", "table" },
  { "Host", "OnDragDelegate", "table" },
  { "Host", "OnEndDragDelegate", "table" },
  { "Host", "OnPointerEnterDelegate", "table" },
  { "Host", "OnPointerExitDelegate", "table" },
  { "Host", "OnPointerClickDelegate", "table" },
  { "Host", "OnUIEventReceived", "table" },
  { lua = [[local f = function() end
    return Host.OnEnter2DDelegate(f) == f and Host.OnUIEventReceived(f) == f]] },

  -- The bridges.
  { "Host.UIEventReceiver", "AddListenerToEventTrigger", "function" },
  { "Host.UIEventReceiver", "OnEventReceived", "nil" },
  { lua = [[local R = Host.UIEventReceiver
    local f = function(id, kind, data) end
    R.OnEventReceived = f
    local set = R.OnEventReceived == f
    Host.LuaLoader.DeleteDelegate()
    return set and R.OnEventReceived == nil]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceBridges")
    R = Host.UIEventReceiver
    R.AddListenerToEventTrigger(go, 4)
    R.AddListenerToEventTrigger(go, 4)
    local trigger = go:GetComponent(Host.EventTrigger)
    local receiver = go:GetComponent(R)
    local ok = trigger ~= nil and receiver ~= nil and #trigger.triggers == 2 and type(receiver.OnEvent) == "function"
    local S = Host.SceneObjectExtends
    local c = S.GetOrAddComponent(go, Host.QuilCollider)
    local d = S.GetOrAddComponent(go, Host.QuilDrag)
    local dd = S.GetOrAddComponent(go, Host.QuilUIDropDownEventListener)
    local item = S.GetOrAddComponent(go, Host.DragItem)
    local role = S.GetOrAddComponent(go, Host.RoleDragItem)
    local f = function() end
    c:BandEvent(f, f, f)
    item:BindDragEvent(f, f, f, f, f)
    role:BindDragEvent(f, f, f, f)
    dd:BindOnValueChange(f)
    ok = ok and c.m_onEnter == f and c.m_onExit == f and c.m_onStay == f
      and item.m_onBeginDragDelegate == f and item.m_onPointerExitDelegate == f
      and role.m_onPointerClickDelegate == f and dd.onValueChangeEvent == f and dd._Dropdown == nil
      and type(d.BindDragEvent) == "function" and type(d.Drag) == "function" and d.drag_event == nil
    for _, b in ipairs({ c, d, dd, item, role }) do b:OnLuaDeleteDelegate() end
    ok = ok and c.m_onEnter == nil and item.m_onDragDelegate == nil and role.m_onEndDragDelegate == nil
      and dd.onValueChangeEvent == nil
    Host.TransformExtends.Dispose(go.transform)
    return ok]] },

  -- The input receiver.
  { "Host.InputReceiver.Status", "click", 0 },
  { "Host.InputReceiver.Status", "rotate", 1 },
  { "Host.InputReceiver.Status", "scale", 2 },
  { "Host.InputReceiver.Status", "waitFinger", 3 },
  { "Host.InputReceiver", "Cross", "function" },
  { "Host.InputReceiver", "CreateInstance", "function" },
  { lua = [[local R = Host.InputReceiver
    return R.Cross(Host.Vector2(1, 0), Host.Vector2(0, 1)) == -1 and R.Cross(Host.Vector2(0, 1), Host.Vector2(1, 0)) == 1]] },
  { lua = [[local r = Host.InputReceiver.Instance
    return r ~= nil and r.mouseClickTime > 0.299 and r.mouseClickTime < 0.301 and r.touchThreshold == 10
      and r.simulation == false and r.simulationPos.x == Host.Screen.width // 2
      and r.simulationPos.y == Host.Screen.height // 2 and r.status == 0 and r.mouseClickUI == false
      and r.oldTouchPos1 == nil and type(r.mouseClickTimer) == "number" and type(r.downMousePos.x) == "number"]] },
  { lua = [[local R = Host.InputReceiver
    local f = function() end
    R.OnKeyCodeEvent, R.OnFingerEvent = f, f
    local ok = R.OnKeyCodeEvent == f and R.OnFingerEvent == f
    R.OnKeyCodeEvent, R.OnFingerEvent = nil, nil
    return ok]] },

  -- Drag and zoom helpers.
  { "Host.DragTackingManager", "Instance", "userdata" },
  { lua = [[local m = Host.DragTackingManager.Instance
    return m == Host.DragTackingManager.Instance and m.IsTouchDown == false and m._touchId == -1
      and type(m.OnBeginDrag) == "function" and type(m.OnDrag) == "function" and type(m.OnEndDrag) == "function"
      and type(m.OnPointerEnter) == "function"]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceDrag")
    local S = Host.SceneObjectExtends
    local v = S.GetOrAddComponent(go, Host.DragingImgView)
    local z = S.GetOrAddComponent(go, Host.PictureZoom)
    local a = S.GetOrAddComponent(go, Host.AutoAdsorptiontoEdge)
    local ok = Host.DragingImgView._instance == v and type(v.SetPosition) == "function"
      and type(v.ShowDragingImage) == "function" and type(v.DisableDragingImage) == "function"
      and type(v.CreateFlyBackObj) == "function"
      and z.minExtend == 0.5 and z.maxExtend == 10 and z.scaleFactor == 3 and type(z.OnPointerDown) == "function"
      and type(z.MouseExtend) == "function" and type(Host.PictureZoom.siblingIndex) == "number"
      and a.LeftAdsorptiontoX == 0 and a.RightAdsorptiontoX == 0 and a.UpAdsorptiontoY == 0 and a.DownAdsorptionY == 0
    v:DisableDragingImage()
    z:MouseExtend()
    Host.TransformExtends.Dispose(go.transform)
    return ok]] },

  -- Orientation and adaptation.
  { "Host.UIOrientationController", "Instance", "userdata" },
  { "Host.UIOrientationController", "DeviceAutoRotationIsOn", "function" },
  { "Host.UIMatch.MatchType", "none", 1 },
  { "Host.UIMatch.MatchType", "left", 2 },
  { "Host.UIMatch.MatchType", "right", 4 },
  { "Host.UIMatch.MatchType", "up", 8 },
  { "Host.UIMatch.MatchType", "down", 16 },
  { "Host.UIAdaption", "CalculateScaleFactor", "function" },
  { lua = [[return Host.UIAdaption.CalculateScaleFactor(1920, 1080) == (Host.Screen.width / Host.Screen.height) / (1920 / 1080)]] },
  { lua = [[local c = Host.UIOrientationController.Instance
    local heard = {}
    local f = function(hor) heard[#heard + 1] = tostring(hor) end
    local g = function() heard[#heard + 1] = "safe" end
    c:add_OnChangeOrientation(f)
    c:add_SafeCallBack(g)
    c:ChangeOrientation(true)
    c:remove_OnChangeOrientation(f)
    c:remove_SafeCallBack(g)
    c:ChangeOrientation(true)
    return table.concat(heard, ",") == "true,safe" and c.SafeOffset == 120 and c.CurOrientation == true
      and c.currentSO == Host.ScreenOrientation.LandscapeLeft and c.AutoRotationOn == false
      and c.changeOrientation == false and c.scress_hor == true and c.scaler ~= nil
      and type(c.ToggleAutoRotation) == "function" and type(c.CalcSafeOffset) == "function"
      and Host.UIOrientationController.DeviceAutoRotationIsOn() == false]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceAdapt")
    local S = Host.SceneObjectExtends
    S.GetOrAddComponent(go, Host.RectTransform)
    local o = S.GetOrAddComponent(go, Host.UIOrientation)
    local m = S.GetOrAddComponent(go, Host.UIMatch)
    local a = S.GetOrAddComponent(go, Host.UIAdaption)
    local r = S.GetOrAddComponent(go, Host.ResolutionAdaption)
    local cam = S.GetOrAddComponent(go, Host.Camera)
    local ca = S.GetOrAddComponent(go, Host.CameraAdaptation)
    m.matchType = Host.UIMatch.MatchType.left | Host.UIMatch.MatchType.up
    local ok = o.scress_hor == true and o.isFrist == true and type(o.OnChangeOrientation) == "function"
      and m:HasType(Host.UIMatch.MatchType.left) and not m:HasType(Host.UIMatch.MatchType.right)
      and type(m.Match) == "function" and a.scaleFactor > 0 and a.beginScale.x == 1 and r.isMinScaleOne == false
      and ca.initOrthoSize == 9 and ca.initWidth == 1080 and ca.initHeight == 1920 and ca.fixAsp > 0.5599
      and ca.fixAsp < 0.5601 and ca.MainCamera == cam
    Host.TransformExtends.Dispose(go.transform)
    return ok]] },
  { "Host", "GridLayoutGroupAdaptive", "table" },

  -- Engine pieces: the dropdown (its option list indexed from 0, as host lists are), layouts, the fitter
  -- and the screen's orientation.
  { lua = [[local go = Host.GameObject.Create("SurfaceDropdown")
    local d = Host.SceneObjectExtends.GetOrAddComponent(go, Host.TMP_Dropdown)
    local seen = {}
    d.onValueChanged:AddListener(function(i) seen[#seen + 1] = i end)
    d:AddOptions({ "a", "b" })
    d.value = 1
    d.value = 5
    d:SetValueWithoutNotify(0)
    local ok = #seen == 1 and seen[1] == 1 and d.value == 0 and #d.options == 2 and d.options[1].text == "b"
    Host.TransformExtends.Dispose(go.transform)
    return ok]] },
  { "Host.GridLayoutGroup.Corner", "LowerRight", 3 },
  { "Host.GridLayoutGroup.Constraint", "FixedRowCount", 2 },
  { "Host.ContentSizeFitter.FitMode", "PreferredSize", 2 },
  { "Host", "HorizontalLayoutGroup", "table" },
  { "Host", "VerticalLayoutGroup", "table" },
  { "Host.LayoutUtility", "GetPreferredSize", "function" },
  { lua = [[local go = Host.GameObject.Create("SurfaceLayout")
    local S = Host.SceneObjectExtends
    S.GetOrAddComponent(go, Host.RectTransform)
    local g = S.GetOrAddComponent(go, Host.GridLayoutGroup)
    g.cellSize = Host.Vector2(50, 40)
    g.constraint = Host.GridLayoutGroup.Constraint.FixedColumnCount
    g.constraintCount = 0
    g.padding = Host.RectOffset(1, 2, 3, 4)
    local f = S.GetOrAddComponent(go, Host.ContentSizeFitter)
    f.horizontalFit = Host.ContentSizeFitter.FitMode.MinSize
    local ok = g.cellSize.x == 50 and g.constraintCount == 1 and g.padding.horizontal == 3 and g.startCorner == 0
      and f.horizontalFit == 1 and f.verticalFit == 0 and type(f.SetLayoutHorizontal) == "function"
      and type(f.SetLayoutVertical) == "function"
    Host.TransformExtends.Dispose(go.transform)
    return ok]] },
  { "Host.ScreenOrientation", "LandscapeLeft", 3 },
  { "Host.ScreenOrientation", "AutoRotation", 5 },
  { "Host.Screen", "orientation", 3 },
  { "Host.Screen", "autorotateToPortrait", false },
  { "Host.Screen", "autorotateToLandscapeRight", false },
  { "Host.Screen", "autorotateToPortraitUpsideDown", false },
  { "Host.Screen", "autorotateToLandscapeLeft", false },
  { lua = [[local sa = Host.Screen.safeArea
    return sa.x == 60 and sa.width == 1800 and Host.Screen.width == 1920]] },
}
return rows
