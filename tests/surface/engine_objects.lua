-- The engine's objects as game scripts use them: scene objects, transforms, rectangles, the value
-- types with their operators, the clocks, the screen, input, the application and the UI components
-- that scripts set directly.
local H = Host
local rows = {
  -- Scene objects.
  { "Host", "GameObject", "table" },
  { "Host.GameObject", "Find", "function" },
  { "Host.GameObject", "FindWithTag", "function" },
  { "Host.GameObject", "FindGameObjectsWithTag", "function" },
  { "Host.GameObject", "Destroy", "function" },
  { "Host.GameObject", "DestroyImmediate", "function" },
  { "Host.Object", "Destroy", "function" },
  { "Host.Object", "DestroyImmediate", "function" },
  { lua = [[local g = Host.GameObject("probe")
    local ok = g.name == "probe" and g.activeSelf and g.activeInHierarchy and g.layer == 0
      and g.tag == "Untagged" and g:CompareTag("Untagged") and g.transform ~= nil
      and math.type(g:GetInstanceID()) == "integer" and g.gameObject == g
    g.name = "renamed"; g.layer = 5; g.tag = "Player"
    ok = ok and g.name == "renamed" and g.layer == 5 and g:CompareTag("Player")
    g:SetActive(false)
    ok = ok and g.activeSelf == false
    Host.Object.DestroyImmediate(g)
    return ok and g:IsNull()]] },
  { lua = [[local g = Host.GameObject()
    local ok = g.name == "New Game Object" and g.transform.parent == nil
    Host.Object.DestroyImmediate(g)
    return ok]] },
  -- A UI object: the rectangle transform named in the constructor replaces the plain one.
  { lua = [[local g = Host.GameObject("ui", Host.RectTransform)
    local rt = g.transform
    local ok = rt:GetComponent(Host.RectTransform) == rt and rt.sizeDelta.x == 100
    local g2 = Host.GameObject("ui2", "RectTransform", Host.CanvasGroup)
    ok = ok and g2:GetComponent("CanvasGroup") ~= nil and g2:GetComponent(Host.RectTransform) ~= nil
    Host.Object.DestroyImmediate(g); Host.Object.DestroyImmediate(g2)
    return ok]] },
  -- Components by class table or by type name, in children and in parents.
  { lua = [[local root = Host.GameObject("root")
    local child = Host.GameObject("child", Host.RectTransform)
    child.transform:SetParent(root.transform, false)
    local img = child:AddComponent(Host.Image)
    local cg = root:AddComponent("CanvasGroup")
    local ok = child:GetComponent("Image") == img and child:GetComponent(Host.Graphic) == img
      and root:GetComponentInChildren(Host.Image) == img and img:GetComponentInParent(Host.CanvasGroup) == cg
      and root:GetComponentsInChildren(Host.Image).Count == 1 and child:GetComponents(Host.Component).Count == 2
      and root:GetComponent(Host.Image) == nil and img.gameObject == child and img.transform == child.transform
    child:SetActive(false)
    ok = ok and root:GetComponentInChildren(Host.Image) == nil and root:GetComponentInChildren(Host.Image, true) == img
      and root:GetComponentsInChildren(Host.Image, true).Count == 1
    Host.Object.DestroyImmediate(root)
    return ok and img:IsNull() and child:IsNull()]] },
  -- Unknown types and destroyed objects give clean errors, not crashes.
  { lua = [[local g = Host.GameObject("bad")
    local ok1 = not pcall(function() return g:AddComponent("NoSuchType") end)
    local ok2 = g:GetComponent("NoSuchType") == nil
    Host.Object.DestroyImmediate(g)
    local ok3, e = pcall(function() return g.transform end)
    return ok1 and ok2 and not ok3 and tostring(e):find("destroyed") ~= nil]] },
  -- Hostile shapes: a parent loop, component types that cannot be made, a value type as a component.
  { lua = [[local a = Host.GameObject("loop-a"); local b = Host.GameObject("loop-b")
    b.transform.parent = a.transform
    a.transform.parent = a.transform
    a.transform:SetParent(b.transform)
    local ok = a.transform.parent == nil and b.transform.parent == a.transform and b.transform.root == a.transform
    local odd = Host.GameObject("odd", Host.Graphic, Host.Vector3)
    ok = ok and odd:GetComponents(Host.Component).Count == 1
    Host.Object.DestroyImmediate(a); Host.Object.DestroyImmediate(odd)
    return ok]] },
  { lua = [[local g = Host.GameObject("deferred")
    Host.Object.Destroy(g)
    local h = Host.GameObject("delayed")
    Host.GameObject.Destroy(h, 0.001)
    return not g:IsNull() and not h:IsNull()]] },  -- destroyed at the end of the frame, or later

  -- Instance members by kind, on the boot object's own transform and scene object.
  { "Host.GameRoot.Instance.transform", "position", "userdata" },
  { "Host.GameRoot.Instance.transform", "localPosition", "userdata" },
  { "Host.GameRoot.Instance.transform", "rotation", "userdata" },
  { "Host.GameRoot.Instance.transform", "localRotation", "userdata" },
  { "Host.GameRoot.Instance.transform", "eulerAngles", "userdata" },
  { "Host.GameRoot.Instance.transform", "localEulerAngles", "userdata" },
  { "Host.GameRoot.Instance.transform", "localScale", "userdata" },
  { "Host.GameRoot.Instance.transform", "lossyScale", "userdata" },
  { "Host.GameRoot.Instance.transform", "forward", "userdata" },
  { "Host.GameRoot.Instance.transform", "up", "userdata" },
  { "Host.GameRoot.Instance.transform", "right", "userdata" },
  { "Host.GameRoot.Instance.transform", "localToWorldMatrix", "userdata" },
  { "Host.GameRoot.Instance.transform", "childCount", "number" },
  { "Host.GameRoot.Instance.transform", "SetParent", "function" },
  { "Host.GameRoot.Instance.transform", "GetChild", "function" },
  { "Host.GameRoot.Instance.transform", "Find", "function" },
  { "Host.GameRoot.Instance.transform", "GetSiblingIndex", "function" },
  { "Host.GameRoot.Instance.transform", "SetSiblingIndex", "function" },
  { "Host.GameRoot.Instance.transform", "SetAsFirstSibling", "function" },
  { "Host.GameRoot.Instance.transform", "SetAsLastSibling", "function" },
  { "Host.GameRoot.Instance.transform", "TransformPoint", "function" },
  { "Host.GameRoot.Instance.transform", "InverseTransformPoint", "function" },
  { "Host.GameRoot.Instance.transform", "TransformDirection", "function" },
  { "Host.GameRoot.Instance.transform", "InverseTransformDirection", "function" },
  { "Host.GameRoot.Instance.transform", "LookAt", "function" },
  { "Host.GameRoot.Instance.transform", "Translate", "function" },
  { "Host.GameRoot.Instance.transform", "Rotate", "function" },
  { "Host.GameRoot.Instance.transform", "IsChildOf", "function" },
  { "Host.GameRoot.Instance.gameObject", "name", "string" },
  { "Host.GameRoot.Instance.gameObject", "tag", "string" },
  { "Host.GameRoot.Instance.gameObject", "layer", "number" },
  { "Host.GameRoot.Instance.gameObject", "activeSelf", true },
  { "Host.GameRoot.Instance.gameObject", "activeInHierarchy", true },
  { "Host.GameRoot.Instance.gameObject", "transform", "userdata" },
  { "Host.GameRoot.Instance.gameObject", "SetActive", "function" },
  { "Host.GameRoot.Instance.gameObject", "AddComponent", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetComponent", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetComponents", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetComponentInChildren", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetComponentsInChildren", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetComponentInParent", "function" },
  { "Host.GameRoot.Instance.gameObject", "CompareTag", "function" },
  { "Host.GameRoot.Instance.gameObject", "GetInstanceID", "function" },
  { "Host.GameRoot.Instance", "enabled", true },
  { "Host.GameRoot.Instance", "isActiveAndEnabled", true },
  { "Host.GameRoot.Instance", "tag", "string" },
  { "Host.Input", "touches", "userdata" },
  { "Host.Input", "GetAxisRaw", "function" },

  -- Transforms.
  { "Host", "Transform", "table" },
  { "Host.Space", "World", 0 },
  { "Host.Space", "Self", 1 },
  { lua = [[local g = Host.GameObject("t")
    local t = g.transform
    t.localPosition = Host.Vector3(1, 2, 3)
    local p = t.localPosition
    p.x = 100  -- a copy: the transform keeps its value
    local ok = t.localPosition.x == 1 and t.position == Host.Vector3(1, 2, 3)
    t.position = Host.Vector3(4, 5, 6)
    ok = ok and t.localPosition == Host.Vector3(4, 5, 6)
    t.localScale = Host.Vector3(2, 2, 2)
    ok = ok and t.lossyScale == Host.Vector3(2, 2, 2)
    t.localEulerAngles = Host.Vector3(0, 90, 0)
    ok = ok and t.forward == Host.Vector3(1, 0, 0) and t.right == Host.Vector3(0, 0, -1) and t.up == Host.Vector3.up
      and math.abs(t.eulerAngles.y - 90) < 1e-3 and t.rotation == Host.Quaternion.Euler(0, 90, 0)
    t.rotation = Host.Quaternion.identity
    ok = ok and t.localRotation == Host.Quaternion.identity
    Host.Object.DestroyImmediate(g)
    return ok]] },
  -- A moved parent carries its child: world position and the parent's rotation applied to the child.
  { lua = [[local parent = Host.GameObject("parent")
    local child = Host.GameObject("child")
    child.transform.parent = parent.transform
    child.transform.localPosition = Host.Vector3(0, 0, 1)
    parent.transform.position = Host.Vector3(10, 0, 0)
    parent.transform.rotation = Host.Quaternion.Euler(0, 90, 0)
    local ct = child.transform
    local ok = ct.position == Host.Vector3(11, 0, 0) and ct.rotation == parent.transform.rotation
      and ct.forward == Host.Vector3(1, 0, 0) and ct.localPosition == Host.Vector3(0, 0, 1)
      and parent.transform:TransformPoint(Host.Vector3(0, 0, 1)) == ct.position
      and parent.transform:InverseTransformPoint(ct.position) == Host.Vector3(0, 0, 1)
      and parent.transform:TransformDirection(Host.Vector3.forward) == Host.Vector3.right
    ct:Translate(Host.Vector3(0, 0, 1))  -- along the child's own forward, which the parent turned
    ok = ok and ct.position == Host.Vector3(12, 0, 0)
    ct:Translate(Host.Vector3(0, 0, 1), Host.Space.World)
    ok = ok and ct.position == Host.Vector3(12, 0, 1)
    Host.Object.DestroyImmediate(parent)
    return ok and child:IsNull()]] },
  { lua = [[local a = Host.GameObject("a"); local b = Host.GameObject("b"); local c = Host.GameObject("c")
    b.transform:SetParent(a.transform); c.transform:SetParent(a.transform)
    local ok = a.transform.childCount == 2 and a.transform:GetChild(0) == b.transform
      and b.transform:GetSiblingIndex() == 0 and a.transform:Find("c") == c.transform
      and c.transform.root == a.transform and c.transform:IsChildOf(a.transform)
    c.transform:SetAsFirstSibling()
    ok = ok and a.transform:GetChild(0) == c.transform
    c.transform:SetAsLastSibling()
    ok = ok and c.transform:GetSiblingIndex() == 1
    c.transform:SetSiblingIndex(0)
    ok = ok and a.transform:GetChild(0) == c.transform and a.transform:GetChild(7) == nil
    a.transform:DetachChildren()
    ok = ok and a.transform.childCount == 0 and b.transform.parent == nil
    Host.Object.DestroyImmediate(a); Host.Object.DestroyImmediate(b); Host.Object.DestroyImmediate(c)
    return ok]] },
  { lua = [[local g = Host.GameObject("look")
    local t = g.transform
    t:LookAt(Host.Vector3(0, 0, -5))
    local ok = t.forward == Host.Vector3(0, 0, -1)
    t:Rotate(Host.Vector3.up, 90)
    ok = ok and t.forward == Host.Vector3(-1, 0, 0)
    t:Rotate(0, 90, 0)
    ok = ok and t.forward == Host.Vector3(0, 0, 1)
    t.position = Host.Vector3(1, 0, 0)
    t:RotateAround(Host.Vector3.zero, Host.Vector3.up, 90)
    ok = ok and t.position == Host.Vector3(0, 0, -1)
    Host.Object.DestroyImmediate(g)
    return ok]] },

  -- Rectangle transforms.
  { lua = [[local parent = Host.GameObject("rp", Host.RectTransform)
    local child = Host.GameObject("rc", Host.RectTransform)
    local prt, rt = parent.transform, child.transform
    prt.sizeDelta = Host.Vector2(400, 200)
    rt:SetParent(prt, false)
    rt.anchorMin = Host.Vector2(0, 0); rt.anchorMax = Host.Vector2(1, 1)
    rt.offsetMin = Host.Vector2(10, 20); rt.offsetMax = Host.Vector2(-30, -40)
    local r = rt.rect
    local ok = r.width == 360 and r.height == 140 and rt.sizeDelta == Host.Vector2(-40, -60)
    rt.anchorMin = Host.Vector2(0.5, 0.5); rt.anchorMax = Host.Vector2(0.5, 0.5); rt.pivot = Host.Vector2(0, 1)
    rt.anchoredPosition = Host.Vector2(5, 6)
    rt:SetSizeWithCurrentAnchors(Host.RectTransform.Axis.Horizontal, 50)
    rt:SetSizeWithCurrentAnchors(Host.RectTransform.Axis.Vertical, 70)
    ok = ok and rt.rect.width == 50 and rt.rect.height == 70 and rt.anchoredPosition3D == Host.Vector3(5, 6, 0)
    rt.anchoredPosition3D = Host.Vector3(1, 2, 3)
    ok = ok and rt.anchoredPosition == Host.Vector2(1, 2) and rt.localPosition.z == 3
    local corners = rt:GetWorldCorners()
    ok = ok and corners.Count == 4 and corners[0].x == 1 and corners[1].y == 2 and corners[2].x == 51
    rt:SetInsetAndSizeFromParentEdge(Host.RectTransform.Edge.Left, 10, 30)
    ok = ok and rt.anchorMin.x == 0 and rt.rect.width == 30
    Host.Object.DestroyImmediate(parent)
    return ok]] },

  -- Value types: constructors, constants, copies, operators as metamethods.
  { "Host.Vector3", "zero", "userdata" },
  { "Host.Vector3", "Lerp", "function" },
  { "Host.Vector2", "Distance", "function" },
  { "Host.Vector4", "one", "userdata" },
  { "Host.Quaternion", "identity", "userdata" },
  { "Host.Quaternion", "Slerp", "function" },
  { "Host.Color", "white", "userdata" },
  { "Host.Color32", "Lerp", "function" },
  { "Host.Rect", "zero", "userdata" },
  { "Host", "Bounds", "table" },
  { "Host", "Matrix4x4", "table" },
  { lua = [[local a, b = Host.Vector3(1, 2, 3), Host.Vector3(4, 5, 6)
    return a + b == Host.Vector3(5, 7, 9) and b - a == Host.Vector3(3, 3, 3) and a * 2 == Host.Vector3(2, 4, 6)
      and 2 * a == a * 2 and b / 2 == Host.Vector3(2, 2.5, 3) and -a == Host.Vector3(-1, -2, -3)
      and a ~= b and Host.Vector3.Dot(a, b) == 32 and Host.Vector3.Cross(Host.Vector3.right, Host.Vector3.up) == Host.Vector3.forward
      and Host.Vector3.Distance(Host.Vector3.zero, Host.Vector3(3, 4, 0)) == 5
      and Host.Vector3.Lerp(a, b, 2) == b and Host.Vector3.LerpUnclamped(a, b, 2) == Host.Vector3(7, 8, 9)
      and Host.Vector3(3, 4, 0).magnitude == 5 and Host.Vector3(0, 3, 4).normalized == Host.Vector3(0, 0.6, 0.8)
      and math.abs(Host.Vector3.Angle(Host.Vector3.up, Host.Vector3.right) - 90) < 1e-4
      and Host.Vector3.zero.normalized == Host.Vector3.zero and tostring(a) == "(1.00, 2.00, 3.00)"]] },
  -- Equality against another kind is false, never an error.
  { lua = [[return (Host.Vector3(1, 2, 0) == Host.Vector2(1, 2)) == false and Host.Vector3.one ~= Host.Quaternion.identity
      and Host.Vector3(1, 2, 3):Equals(Host.Vector3(1, 2, 3)) and not Host.Vector3(1, 2, 3):Equals(7)]] },
  { lua = [[local v = Host.Vector2(3, 4)
    return v + Host.Vector2.one == Host.Vector2(4, 5) and v * 2 == Host.Vector2(6, 8) and v.sqrMagnitude == 25
      and Host.Vector2.Scale(v, Host.Vector2(2, 3)) == Host.Vector2(6, 12) and Host.Vector2.up == Host.Vector2(0, 1)
      and Host.Vector2.MoveTowards(Host.Vector2.zero, v, 1) == Host.Vector2(0.6, 0.8)]] },
  { lua = [[local v = Host.Vector4(1, 2, 3, 4)
    return v + Host.Vector4.one == Host.Vector4(2, 3, 4, 5) and Host.Vector4.Dot(v, v) == 30 and (v * 0).magnitude == 0]] },
  { lua = [[local q = Host.Quaternion.Euler(0, 90, 0)
    local v = q * Host.Vector3.forward
    return v == Host.Vector3.right and q * Host.Quaternion.Inverse(q) == Host.Quaternion.identity
      and Host.Quaternion.AngleAxis(90, Host.Vector3.up) == q
      and Host.Quaternion.LookRotation(Host.Vector3.right) == q
      and math.abs(Host.Quaternion.Angle(Host.Quaternion.identity, q) - 90) < 1e-3
      and Host.Quaternion.Slerp(Host.Quaternion.identity, q, 0.5) == Host.Quaternion.Euler(0, 45, 0)
      and Host.Quaternion.FromToRotation(Host.Vector3.forward, Host.Vector3.right) == q
      and math.abs(q.eulerAngles.y - 90) < 1e-3]] },
  { lua = [[local c = Host.Color(1, 0.5, 0)
    local c32 = Host.Color32(255, 128, 0, 255)
    return c.a == 1 and c * 0.5 == Host.Color(0.5, 0.25, 0, 0.5) and c + Host.Color.clear == c
      and Host.Color.Lerp(Host.Color.black, Host.Color.white, 0.5) == Host.Color(0.5, 0.5, 0.5, 1)
      and Host.Color.red ~= Host.Color.green and Host.Color.grey == Host.Color.gray
      and Host.Color32.Lerp(c32, c32, 0.3) == c32 and Host.Color32.FromColor(c) == c32 and c32:ToColor().r == 1]] },
  { lua = [[local r = Host.Rect(0, 0, 10, 20)
    local ok = r:Contains(Host.Vector2(5, 5)) and not r:Contains(Host.Vector2(10, 5)) and r.center == Host.Vector2(5, 10)
      and r.xMax == 10 and r:Overlaps(Host.Rect(5, 5, 10, 10)) and not r:Overlaps(Host.Rect(10, 0, 5, 5))
    r.xMin = 2
    return ok and r.x == 2 and r.width == 8 and Host.Rect.MinMaxRect(1, 2, 3, 5) == Host.Rect(1, 2, 2, 3)]] },
  { lua = [[local b = Host.Bounds(Host.Vector3.zero, Host.Vector3(2, 2, 2))
    local ok = b.extents == Host.Vector3.one and b.min == -Host.Vector3.one and b:Contains(Host.Vector3(0.5, 0.5, 0.5))
    b:Encapsulate(Host.Vector3(3, 0, 0))
    return ok and b.max.x == 3 and b.min.x == -1 and b.size.x == 4
      and b:Intersects(Host.Bounds(Host.Vector3(3, 0, 0), Host.Vector3.one))
      and b:ClosestPoint(Host.Vector3(10, 0, 0)) == Host.Vector3(3, 0, 0)]] },
  { lua = [[local m = Host.Matrix4x4.TRS(Host.Vector3(1, 2, 3), Host.Quaternion.identity, Host.Vector3.one)
    return m:MultiplyPoint(Host.Vector3.zero) == Host.Vector3(1, 2, 3) and m:get_Item(0, 3) == 1
      and not pcall(function() return m:get_Item(4, 0) end)]] },
  -- A table converts to a value type where one is expected; bad values are clean errors.
  { lua = [[local g = Host.GameObject("tbl")
    g.transform.localPosition = { x = 7, y = 8, z = 9 }
    local ok = g.transform.localPosition == Host.Vector3(7, 8, 9)
    local bad = pcall(function() g.transform.localPosition = "north" end)
    Host.Object.DestroyImmediate(g)
    return ok and not bad]] },

  -- Clocks.
  { "Host", "Time", "table" },
  { "Host.Time", "deltaTime", "number" },
  { "Host.Time", "unscaledDeltaTime", "number" },
  { "Host.Time", "time", "number" },
  { "Host.Time", "unscaledTime", "number" },
  { "Host.Time", "realtimeSinceStartup", "number" },
  { "Host.Time", "frameCount", "number" },
  { "Host.Time", "timeScale", 1 },
  { "Host.Time", "fixedDeltaTime", "number" },
  { lua = [[local was = Host.Time.timeScale
    Host.Time.timeScale = 0.5
    local half = Host.Time.timeScale
    Host.Time.timeScale = 0 / 0  -- refused: not a number
    local kept = Host.Time.timeScale
    Host.Time.timeScale = was
    local fixed = Host.Time.fixedDeltaTime
    Host.Time.fixedDeltaTime = 0  -- refused: the fixed loop would never end
    return half == 0.5 and kept == 0.5 and Host.Time.fixedDeltaTime == fixed and Host.Time.frameCount > 0]] },

  -- Screen, application, device.
  { "Host", "Screen", "table" },
  { "Host.Screen", "width", "number" },
  { "Host.Screen", "height", "number" },
  { "Host.Screen", "dpi", "number" },
  { "Host.Screen", "safeArea", "userdata" },
  { "Host.Screen", "orientation", "number" },
  { "Host.Screen", "autorotateToPortrait", "boolean" },
  { "Host.Screen", "sleepTimeout", "number" },
  { "Host.Screen", "NeverSleep", -1 },
  { "Host.ScreenOrientation", "Portrait", 1 },
  { "Host.ScreenOrientation", "LandscapeLeft", 3 },
  { "Host.ScreenOrientation", "LandscapeRight", 4 },
  { "Host.ScreenOrientation", "AutoRotation", 5 },
  -- A request turns the screen on the next frame, as a device does; a code that is none is refused.
  { lua = [[local w, h, o = Host.Screen.width, Host.Screen.height, Host.Screen.orientation
    Host.Screen.orientation = 99
    local kept = Host.Screen.orientation == o
    Host.Screen.orientation = o
    return kept and Host.Screen.width == w and Host.Screen.height == h]] },
  { "Host", "Application", "table" },
  { "Host.Application", "platform", 11 },
  { "Host.Application", "version", "string" },
  { "Host.Application", "productName", "string" },
  { "Host.Application", "persistentDataPath", "string" },
  { "Host.Application", "streamingAssetsPath", "string" },
  { "Host.Application", "temporaryCachePath", "string" },
  { "Host.Application", "dataPath", "string" },
  { "Host.Application", "isPlaying", true },
  { "Host.Application", "isMobilePlatform", true },
  { "Host.Application", "targetFrameRate", "number" },
  { "Host.Application", "runInBackground", "boolean" },
  { "Host.Application", "Quit", "function" },
  { "Host.RuntimePlatform", "Android", 11 },
  { "Host.RuntimePlatform", "IPhonePlayer", 8 },
  { lua = [[local was = Host.Application.targetFrameRate
    Host.Application.targetFrameRate = 30
    local ok = Host.Application.targetFrameRate == 30
    Host.Application.targetFrameRate = was
    return ok and Host.Application.platform == Host.RuntimePlatform.Android]] },
  { "Host.SystemInfo", "deviceModel", "string" },
  { "Host.SystemInfo", "deviceUniqueIdentifier", "string" },
  { lua = [[Host.PlayerPrefs.SetInt("surface.probe", 7)
    local ok = Host.PlayerPrefs.GetInt("surface.probe") == 7 and Host.PlayerPrefs.HasKey("surface.probe")
      and Host.PlayerPrefs.GetString("surface.none", "d") == "d"
    Host.PlayerPrefs.DeleteKey("surface.probe")
    return ok and not Host.PlayerPrefs.HasKey("surface.probe")]] },
  { "Host.Input", "touchCount", "number" },
  { "Host.Input", "GetMouseButtonDown", "function" },
  { "Host.Input", "GetKeyDown", "function" },
  { "Host.Input", "GetAxis", "function" },
  { lua = [[local c = Host.Camera.main
    return c == nil or (c.enabled and c.gameObject:CompareTag("MainCamera"))]] },

  -- Enabled flags and the UI components scripts set directly.
  { lua = [[local g = Host.GameObject("ui", Host.RectTransform)
    local img = g:AddComponent(Host.Image)
    local ok = img.enabled and img.isActiveAndEnabled
    img.enabled = false
    ok = ok and not img.enabled and not img.isActiveAndEnabled
    img.enabled = true
    img.color = Host.Color(1, 0, 0, 0.5)
    img.fillAmount = 0.25
    img.raycastTarget = false
    ok = ok and img.color == Host.Color(1, 0, 0, 0.5) and img.fillAmount == 0.25 and img.raycastTarget == false
    img.fillAmount = 3
    ok = ok and img.fillAmount == 1 and img.sprite == nil
    img:SetNativeSize()
    Host.Object.DestroyImmediate(g)
    return ok]] },
  { lua = [[local g = Host.GameObject("label", Host.RectTransform)
    local t = g:AddComponent(Host.Text)
    t.text = "你好"; t.fontSize = 30; t.color = Host.Color.red; t.alignment = Host.TextAnchor.MiddleCenter
    local ok = t.text == "你好" and t.fontSize == 30 and t.color == Host.Color.red and t.alignment == Host.TextAnchor.MiddleCenter
    local g2 = Host.GameObject("tmp", Host.RectTransform)
    local m = g2:AddComponent(Host.TextMeshProUGUI)
    m.text = "abc"; m.fontSize = 24.5; m.color = Host.Color.blue
    ok = ok and m.text == "abc" and m.fontSize == 24.5 and m.color == Host.Color.blue
    Host.Object.DestroyImmediate(g); Host.Object.DestroyImmediate(g2)
    return ok]] },
  { lua = [[local g = Host.GameObject("cg", Host.RectTransform)
    local cg = g:AddComponent(Host.CanvasGroup)
    local canvas = g:AddComponent(Host.Canvas)
    cg.alpha = 0.5; cg.interactable = false; cg.blocksRaycasts = false
    canvas.sortingOrder = 12
    local ok = cg.alpha == 0.5 and cg.interactable == false and cg.blocksRaycasts == false and canvas.sortingOrder == 12
    cg.alpha = 7
    ok = ok and cg.alpha == 1
    Host.Object.DestroyImmediate(g)
    return ok]] },
}
return rows
