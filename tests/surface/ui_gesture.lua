-- The UI component base, the gesture listener and its settings asset, as the game scripts reach them.
local L = "Host.EngineBridge.UI.QuilUIEventListener"
local rows = {
  { "Host.EngineBridge.UI.QuilUIEventListenerSettingAsset", "Default", "userdata" },
  { L, "getParentEventListener", "function" },
  { lua = [[local S = Host.EngineBridge.UI.QuilUIEventListenerSettingAsset
    local d = S.Default
    return d == S.Default and d.FPS == 60 and d.ClickDistanceThreshold == 50 and d.ClickTimeThreshold == 150
      and d.LongPressDistanceThreshold == 50 and d.LongPressTimeThreshold == 200
      and d.SwingDistanceThreshold == 80 and d.SwingTimeThreshold == 600 and S._default == d]] },
  -- The sample's button: its switches, events and pass-on members.
  { lua = [[local go = Host.GameObject.Find("Button")
    local Listener = Host.EngineBridge.UI.QuilUIEventListener
    local l = go:GetComponent(Listener)
    local ok = l.Click == true and l.LongPress == true and l.Down == false and l.Up == false
      and l.Over == false and l.Out == false and l.Drag == false and l.Swing == false
      and l.parentEventListener == nil and Listener.getParentEventListener(go.transform) == nil
      and (l.Setting == nil or l.Setting == Host.EngineBridge.UI.QuilUIEventListenerSettingAsset.Default)
      and l.onEventClick:GetPersistentEventCount() == 1 and l.onEventClick:GetPersistentMethodName(0) == "Clicked"
      and l.onEventLongPress:GetPersistentMethodName(0) == "LongPressed"
      and type(l.DoLongPressAction) == "function" and type(l.DoEndLongPressAction) == "function"
    for _, g in ipairs({ "Click", "LongPress", "Down", "Up", "Over", "Out", "Drag", "Swing" }) do
      local e = l["onEvent" .. g]
      ok = ok and type(e) == "userdata" and l["m_onEvent" .. g] == e and type(l["passEvent" .. g]) == "function"
        and type(e.Invoke) == "function" and type(e.RemoveAllListeners) == "function"
    end
    l.Down = true
    ok = ok and l.Down == true
    l.Down = false
    return ok]] },
  { "Host.Sample.SampleGestureLog", "luaGesture", "function" },
}
return rows
