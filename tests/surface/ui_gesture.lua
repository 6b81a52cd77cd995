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
}
return rows
