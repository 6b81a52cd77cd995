-- Input polling and the pointer event system, as the game scripts reach them.
local rows = {
  { "Host.Input", "touchCount", "number" },
  { "Host.Input", "simulateMouseWithTouches", true },
  { "Host.Input", "touchSupported", "boolean" },
  { "Host.Input", "mousePresent", "boolean" },
  { "Host.Input", "mousePosition", "userdata" },
  { "Host.Input", "mouseScrollDelta", "userdata" },
  { "Host.Input", "deviceOrientation", "number" },
  { "Host.Input", "GetTouch", "function" },
  { "Host.Input", "GetMouseButton", "function" },
  { "Host.Input", "GetMouseButtonDown", "function" },
  { "Host.Input", "GetMouseButtonUp", "function" },
  { "Host.Input", "GetKey", "function" },
  { "Host.Input", "GetKeyDown", "function" },
  { "Host.Input", "GetKeyUp", "function" },
  { "Host.Input", "GetAxis", "function" },
  { "Host.TouchPhase", "Began", 0 },
  { "Host.TouchPhase", "Ended", 3 },
  { "Host.TouchPhase", "Canceled", 4 },
  { "Host.KeyCode", "A", 97 },
  { "Host.KeyCode", "D", 100 },
  { "Host.KeyCode", "Escape", 27 },
  { "Host.KeyCode", "Mouse0", 323 },
  { "Host.DeviceOrientation", "Portrait", 1 },
  { "Host.DeviceOrientation", "LandscapeRight", 4 },
  { lua = [[local p = Host.Input.mousePosition
    return type(p.x) == "number" and type(p.y) == "number" and type(p.z) == "number"]] },
  { lua = [[return Host.Input.GetKey(Host.KeyCode.A) == false and Host.Input.GetAxis("Horizontal") == 0]] },
  { lua = [[local was = Host.Input.simulateMouseWithTouches
    Host.Input.simulateMouseWithTouches = false
    local off = Host.Input.simulateMouseWithTouches
    Host.Input.simulateMouseWithTouches = was
    return off == false and Host.Input.simulateMouseWithTouches == was]] },
  { lua = [[return Host.Input.touchCount > 0 or Host.Input.GetMouseButton(7) == false]] },

  { "Host.PointerEventData.InputButton", "Right", 1 },
  { "Host.EventTriggerType", "PointerEnter", 0 },
  { "Host.EventTriggerType", "PointerClick", 4 },
  { "Host.EventTriggerType", "InitializePotentialDrag", 12 },
  { "Host.EventTriggerType", "Cancel", 16 },
  { "Host.PointerInputModule", "kMouseLeftId", -1 },
  { lua = [[local es = Host.EventSystem.current
    return es == nil or es.pixelDragThreshold == 10]] },
  { lua = [[local d = Host.PointerEventData()
    d.position = Host.Vector2(3, 4)
    return d.position.x == 3 and d.position.y == 4 and d.pointerId == -1 and d.clickCount == 0
      and d.dragging == false and d.pointerPress == nil and d.pointerDrag == nil
      and d.pointerCurrentRaycast.isValid == false and d:IsPointerMoving() == false and d.used == false]] },
  { lua = [[local d = Host.PointerEventData()
    d:Use()
    return d.used == true and d.button == Host.PointerEventData.InputButton.Left]] },
  { lua = [[local e = Host.EventTrigger.Entry()
    local seen = 0
    e.eventID = Host.EventTriggerType.Drop
    e.callback:AddListener(function(data) seen = seen + 1 end)
    e.callback:Invoke(Host.PointerEventData())
    return e.eventID == 6 and seen == 1]] },
}
return rows
