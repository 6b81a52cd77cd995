-- The engine's UI controls, the framework's buttons and scroll rect, the screen transition and the
-- small UI components, as the scripts reach them.
local rows = {
  { "Host", "Selectable", "table" },
  { "Host.Selectable.Transition", "ColorTint", 1 },
  { "Host.Selectable.SelectionState", "Disabled", 4 },
  { "Host", "ColorBlock", "table" },
  { "Host", "Button", "table" },
  { "Host.Button", "ButtonClickedEvent", "table" },
  { "Host", "Toggle", "table" },
  { "Host.Toggle.ToggleTransition", "Fade", 1 },
  { "Host.Toggle", "ToggleEvent", "table" },
  { "Host", "ToggleGroup", "table" },
  { "Host", "Slider", "table" },
  { "Host.Slider.Direction", "TopToBottom", 3 },
  { "Host", "Scrollbar", "table" },
  -- The scrollbar shares the slider's direction type.
  { lua = "return Host.Scrollbar.Direction ~= nil and Host.Slider.Direction.BottomToTop == 2" },
  { "Host", "ScrollRect", "table" },
  { "Host.ScrollRect.MovementType", "Unrestricted", 0 },
  { "Host.ScrollRect.MovementType", "Elastic", 1 },
  { "Host.ScrollRect.MovementType", "Clamped", 2 },
  { "Host.ScrollRect.ScrollbarVisibility", "AutoHideAndExpandViewport", 2 },
  { "Host.ScrollRect", "ScrollRectEvent", "table" },
  { "Host", "Bounds", "table" },
  { "Host.RectTransformUtility", "CalculateRelativeRectTransformBounds", "function" },
  { "Host", "ParticleSystemRenderer", "table" },
  { "Host", "ParticleSystem", "table" },
  { "Host", "QuilButton", "table" },
  { "Host.QuilButton", "lastClickTime", "number" },
  { "Host", "ButtonMask", "table" },
  { "Host", "IrregularBtn", "table" },
  { "Host", "QuilScrollRect", "table" },
  { "Host.QuilScrollRect", "QuilScrollRectDragEvent", "table" },
  { "Host.QuilScrollRect", "QuilScrollRectTipEvent", "table" },
  { "Host.QuilScrollRect", "QuilScrollRectEvent", "table" },
  { "Host", "ChangeUI", "table" },
  { "Host.ChangeUI", "ChangeDelegate", "table" },
  { "Host", "ProgressLoginWindow", "table" },
  { "Host", "WindowAniSwitch", "table" },
  { "Host", "AutosortingOrder", "table" },
  { "Host", "UIParticle", "table" },
  { "Host", "PointerItem", "table" },
  { "Host", "OnPointerDownDelegate", "table" },
  { "Host", "OnPointerUpDelegate", "table" },
  { lua = [[local f = function() end
    return Host.OnPointerDownDelegate(f) == f and Host.OnPointerUpDelegate(f) == f and Host.ChangeUI.ChangeDelegate(f) == f]] },
  { "Host", "ScrollCircle", "table" },
  { "Host", "AttributeView", "table" },
  { "Host", "CloneNodeHide", "table" },
  -- The button: every member the scripts use, and a click through its rule.
  { lua = [=[
    local go = Host.GameObject.Create("controlsButton")
    local b = Host.SceneObjectExtends.GetOrAddComponent(go, Host.QuilButton)
    local ok = b.bDown == false and b.isLong == false and b.IsGray == false
      and b.EnableClickSound == true and b.IgnoreClickInterval == false
      and b.Click_SoundPath == "UI/normal_click" and b.ClickInterval > 0.29 and b.LongPressTime == 0.5
      and math.abs(b.loopPressTime - 0.2) < 1e-6
    for _, m in ipairs({ "OnPointerDown", "OnPointerUp", "OnPointerClick", "SetGray", "SetClickSoundPath", "Update" }) do
      ok = ok and type(b[m]) == "function"
    end
    for _, e in ipairs({ "onLongClick", "onLongQuitClick", "onLongLoopClick", "onClick" }) do
      ok = ok and type(b[e]) == "userdata" and type(b[e].AddListener) == "function"
    end
    b:SetClickSoundPath("")
    ok = ok and b.Click_SoundPath == "UI/normal_click"
    local clicks = 0
    b.onClick:AddListener(function() clicks = clicks + 1 end)
    b.IgnoreClickInterval = true
    b.EnableClickSound = false
    b:OnPointerClick(Host.PointerEventData())
    ok = ok and clicks == 1 and Host.QuilButton.lastClickTime >= 0
    Host.QuilButton.OnSoundPlay = function(path) end
    ok = ok and type(Host.QuilButton.OnSoundPlay) ~= "nil"
    Host.QuilButton.OnSoundPlay = nil
    b:Update()
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  -- The scroll rect: its event properties and both forms of setUpdateTip.
  { lua = [=[
    local go = Host.GameObject.Create("controlsScroll")
    local s = Host.SceneObjectExtends.GetOrAddComponent(go, Host.QuilScrollRect)
    local ok = s.TipFadeDuration == 0.5 and s.TipFadeFPS == 60
    for _, e in ipairs({ "onBeginDragEvent", "onDragEvent", "onEndDragEvent", "onUpdateHeadEvent",
                         "onUpdateFootEvent", "onHeadTipStartEvent", "onFootTipStartEvent",
                         "onEnableHeadUpdateEvent", "onEnableFootUpdateEvent" }) do
      ok = ok and type(s[e]) == "userdata" and type(s[e].AddListener) == "function"
    end
    local heard = 0
    s.onUpdateHeadEvent:AddListener(function() heard = heard + 1 end)
    s.onUpdateHeadEvent:Invoke()
    s:setUpdateTip(Host.Vector2(50, 50), nil, nil)
    local tmpl = Host.GameObject.Create("controlsTipTemplate")
    s:setUpdateTip(Host.Vector2(50, 50), tmpl, nil)
    ok = ok and heard == 1 and s.RT == nil and type(s.velocity) == "userdata"
      and s.movementType == Host.ScrollRect.MovementType.Elastic and s.elasticity > 0.09
      and type(s.normalizedPosition) == "userdata" and s.verticalNormalizedPosition ~= nil
    Host.SceneObjectExtends.Dispose(tmpl)
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  -- The small components' members.
  { lua = [=[
    local go = Host.GameObject.Create("controlsSmall")
    local add = function(t) return Host.SceneObjectExtends.GetOrAddComponent(go, t) end
    local change = add(Host.ChangeUI)
    local ok = type(change.BindEvent) == "function" and type(change.ChangeUIEvent) == "function"
      and type(change.FinishEvent) == "function" and type(change.Continue) == "function"
      and type(change.OnLuaDeleteDelegate) == "function"
    local loads = 0
    change:BindEvent(function() loads = loads + 1 end, function() end)
    change:ChangeUIEvent()
    change:OnLuaDeleteDelegate()
    change:ChangeUIEvent()
    ok = ok and loads == 1
    local window = add(Host.ProgressLoginWindow)
    for _, m in ipairs({ "SetProgressTxt", "SetProgressValue", "SetBG", "Del" }) do ok = ok and type(window[m]) == "function" end
    window:SetProgressValue(0.5)
    window:SetBG("x")
    local item = add(Host.PointerItem)
    local downs = 0
    item:BindDragEvent(function(d) downs = downs + 1 end, nil, nil)
    item:OnPointerDown(Host.PointerEventData())
    ok = ok and downs == 1 and type(item.OnLuaDeleteDelegate) == "function"
    local stick = add(Host.ScrollCircle)
    ok = ok and stick.DirX == 0 and stick.DirY == 0
    local switch = add(Host.WindowAniSwitch)
    ok = ok and switch.OpenAni == 0 and switch.CloseAni == 0
    local group = add(Host.EXCanvasGroup)
    group:DOFade(0, 1, 0.5, 1, function() end)
    ok = ok and group.Alpha == 0
    local keeper = add(Host.AutosortingOrder)
    local particle = add(Host.UIParticle)
    ok = ok and type(keeper.Set) == "function" and type(particle.Set) == "function"
    local mask = add(Host.ButtonMask)
    ok = ok and type(mask.SetTarget) == "function"
    local view = add(Host.AttributeView)
    ok = ok and view.attribute == nil and view.image == nil and view.value == nil
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
}
return rows
