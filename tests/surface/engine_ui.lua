-- The engine's cameras and UI toolkit core as the game scripts reach them.
local rows = {
  { "Host", "Camera", "table" },
  { "Host.Camera", "allCamerasCount", 0 },
  { "Host.Graphic", "defaultMaterial", "userdata" },
  { "Host", "RectTransform", "table" },
  { "Host.RectTransform.Axis", "Vertical", 1 },
  { "Host.RectTransform.Edge", "Bottom", 3 },
  { "Host", "RectTransformUtility", "table" },
  { "Host.RectTransformUtility", "ScreenPointToLocalPointInRectangle", "function" },
  { "Host.RectTransformUtility", "RectangleContainsScreenPoint", "function" },
  { "Host", "Canvas", "table" },
  { "Host.Canvas", "ForceUpdateCanvases", "function" },
  { "Host.RenderMode", "ScreenSpaceOverlay", 0 },
  { "Host.RenderMode", "ScreenSpaceCamera", 1 },
  { "Host.RenderMode", "WorldSpace", 2 },
  { "Host", "CanvasGroup", "table" },
  { "Host", "CanvasScaler", "table" },
  { "Host", "Graphic", "table" },
  { "Host", "MaskableGraphic", "table" },
  { "Host", "BaseMeshEffect", "table" },
  { "Host", "UIBehaviour", "table" },
  { "Host", "GraphicRaycaster", "table" },
  { "Host.GraphicRaycaster.BlockingObjects", "None", 0 },
  { "Host", "VertexHelper", "table" },
  { "Host", "Color32", "table" },
  { "Host", "Vector2", "table" },
  { "Host", "Vector3", "table" },
  { "Host", "Ray", "table" },
  { lua = "return Host.Camera.main == nil" },
  { lua = [[local p = Host.RectTransformUtility.WorldToScreenPoint(nil, Host.Vector3(7, 8, 9))
    return p.x == 7 and p.y == 8]] },
  { lua = [[local v = Host.Vector2(1.5, -2); v.x = 3
    return v.x == 3 and v.y == -2 and Host.Vector3(1, 2, 3).z == 3]] },
  { lua = [[local r = Host.RectTransformUtility.ScreenPointToRay(nil, Host.Vector2(4, 5))
    return r.origin.z == -100 and r.direction.z == 1 and r.origin.x == 4]] },
  { lua = [[local vh = Host.VertexHelper(); vh:AddTriangle(0, 1, 2)
    return vh.currentIndexCount == 3 and vh.currentVertCount == 0]] },
  { lua = [[local ok, p = Host.RectTransformUtility.ScreenPointToLocalPointInRectangle(nil, Host.Vector2(1, 2), nil)
    return ok == false and p.x == 0 and p.y == 0]] },
  { lua = "local c = Host.Color32(300, 128, -4, 255); return c.r == 255 and c.g == 128 and c.b == 0" },
}
return rows
