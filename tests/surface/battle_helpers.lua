-- The battle helper API, the scene helper API, damage numbers, effect components and the stage
-- helpers as the battle scripts reach them.
local rows = {
  { "Host.CombatHelp", "textureRef", "nil" },
  { "Host.CombatHelp", "GetMapDots", "function" },
  { "Host.CombatHelp", "GetPlanetsMapData", "function" },
  { lua = [[-- The recorded map is the recorder's own list.
    local go = Host.GameObject.Create("surface-map")
    local rec = Host.SceneObjectExtends.GetOrAddComponent(go, Host.SaveLevelDot)
    local bare = Host.GameObject.Create("surface-nomap")
    local ok = Host.CombatHelp.GetMapDots(bare) == nil and not pcall(Host.CombatHelp.GetPlanetsMapData, bare)
    Host.CombatHelp.GetMapDots(go):Add(Host.Vector3(1, 2, 3))
    Host.CombatHelp.GetPlanetsMapData(go):Add(Host.GridData(2, "7", Host.Vector2(0, 0), Host.Vector2(1, 1), Host.Vector3(1, 1, 1)))
    ok = ok and rec.dotsPos.Count == 1 and rec.dotsPos[0].z == 3 and rec.grids[0].name == "7"
    Host.CombatHelp.Destroy(go)
    Host.CombatHelp.Destroy(bare)
    return ok]] },
  { "Host.BattleNumEffect.eShowType", "phyDamge", 0 },
  { "Host.BattleNumEffect.eShowType", "magicDamge", 1 },
  { "Host.BattleNumEffect.eShowType", "realDamge", 2 },
  { "Host.BattleNumEffect.eShowType", "cirtDamge", 3 },
  { "Host.BattleNumEffect.eShowType", "heal", 4 },
  { "Host.BattleNumEffect.eShowType", "miss", 5 },
  { "Host.E_FollowType", "StartPos", 0 },
  { "Host.E_FollowType", "Parent", 1 },
  { "Host.E_FollowType", "Follow", 2 },
  { "Host.E_FollowPoint", "Root", 0 },
  { "Host.E_FollowPoint", "Head", 3 },
  { "Host.E_FollowPoint", "Other", 5 },
  { "Host.RandomMoveCoordinates", "None", 0 },
  { "Host.RandomMoveCoordinates", "XYZ", 4 },
  { "Host", "RandomMoveDelegate", "table" },
  { "Host", "DamageTextAnim", "table" },
  { "Host.DamageTextAnim", "DamageText", "table" },
  { "Host", "SpawnEffectSetting", "table" },
  { "Host", "PathPoint", "table" },
  { "Host", "TemplateLightmapData", "table" },
  { "Host", "AnimationCurve", "table" },
  { "Host", "LineRenderer", "table" },
  { "Host", "LightmapSettings", "table" },
  { "Host.ComeOnStage", "Parabola", "function" },
  { lua = [[local p = Host.CombatHelp.Parabola(Host.Vector3(0, 0, 0), Host.Vector3(2, 0, 2), 5, 0.5)
    return p.x == 1 and p.y == 5 and p.z == 1]] },
  { lua = [[local ok, e = pcall(Host.CombatHelp.Tween_To, 0, 1, 1, nil, "linear")
    return not ok and tostring(e):find("linear") ~= nil]] },
  { lua = [[local t = Host.CombatHelp.Tween_ToFloat(0, 1, 1, nil, "Linear"); t:Kill(); return t ~= nil]] },
  { lua = [[return Host.GoHelp.GetIp() == "" and Host.GoHelp.NumberUnit == nil and Host.GoHelp.Permil == nil
    and Host.GoHelp.Permil2 == nil and Host.GoHelp.Recursive == nil]] },
  { lua = [[local go = Host.GoHelp.CreateGo("surface-deep", nil)
    local child = Host.GoHelp.CreateGo("leaf", go.transform)
    local found = go.transform:DeepFind("leaf")
    Host.CombatHelp.Destroy(go)
    return found == child.transform]] },
  { lua = [[local ok = pcall(Host.GoHelp.SetRotation, Host.GoHelp.CreateGo("surface-rot", nil).transform, 0, 0, 0, 0)
    return not ok]] },
  { lua = [[local st = Host.StopTime("surface"); st:Dispose(); return true]] },
  { lua = [[local go = Host.GoHelp.CreateGo("surface-slider", nil)
    local bad = pcall(Host.GoHelp.SliderDOValue, go, 0, 1, 0.1, nil)
    local slider = Host.GoHelp.MustGetComponent(go, Host.Slider)
    local nan = pcall(Host.GoHelp.SliderDOValue, go, 0 / 0, 1, 0.1, nil)
    Host.GoHelp.SliderDOValue(go, 0, 1, 0.1, nil)
    Host.CombatHelp.Destroy(go)
    return not bad and not nan and slider ~= nil]] },
  { lua = [[local ok, e = pcall(Host.GoHelp.MoveScrollViewToTarget, nil, 0.2)
    return not ok and tostring(e):find("MoveScrollViewToTarget") ~= nil]] },
  { lua = [[local c = Host.AnimationCurve(); c:AddKey(0, 1); c:AddKey(1, 3); return c:Evaluate(2) == 3 and c.length == 2]] },
}

-- Components made on a scratch object, each member read by its kind.
local components = {
  BattleNumEffect = { BindEvent = "function", ShowType = "number", OnComplete1 = "nil", setPos = "userdata" },
  DamageTextAnim = { PlayDamageTextAnim = "function", CreateTween = "function", ClearSequences = "function",
    damageTexts = "userdata", campsColor = "userdata", onComplete = "nil" },
  EffectDestruction = { GetPointType = "function", destroyTime = "number", PutToPool = "boolean", Point = "nil" },
  EffectRandomMove = { SetTarget = "function" },
  MaskShader = { SetClip = "function" },
  ImageRotateEffect = { speed = "number" },
  EffectScript_ImageAlpha = { Process = "function" },
  EffectScript_TimeColor = { Process = "function" },
  EffectScript_ObjectMoveY = { Process = "function" },
  EffectScript_TextureLoop = { Process = "function" },
  EffectScript_TextureOffset = { Process = "function" },
  EffectScript_TextureScale = { Process = "function" },
  EffectScript_ImageUvAnimDrive = { Render = "nil" },
  PivotPointData = { GetAllData = "function", GetPivot = "function", AddPivot = "function" },
  BulletPoint = { radio = "number" },
  EasySkeleton = { ChangeAsset = "function", LoadSkeletonDataAsset = "function" },
}
for class, members in pairs(components) do
  for member, kind in pairs(members) do
    rows[#rows + 1] = { lua = string.format([[local go = Host.GoHelp.CreateGo("surface-%s", nil)
      local c = Host.GoHelp.MustGetComponent(go, Host.%s)
      local v = c.%s
      Host.CombatHelp.Destroy(go)
      return type(v) == %q]], class, class, member, kind) }
  end
end

for _, name in ipairs({ "GetRolesWithTag", "GetRolePoints", "GetTeamPoints", "GetPositionByName", "GetChildGo",
    "IsHavTag", "SetTag", "ScreenToObject", "GetTeamTargetsByMouse", "PlayAnim", "PlayAnimByBool", "PlayAnimNumber",
    "IsAnimEnd", "GetAnimLength", "GetAnimLengthByName", "GetOffset", "GetOffsetX", "GetRotate", "LookAtTarget",
    "SetRotation", "SetLocalRotation", "SetRotateY", "SetPosition", "SetLocalPosition", "SetAnchoredPosition",
    "GetAnchoredPosition", "SetActive", "Destroy", "Tween_To", "Tween_ToFloat", "DoMove", "DoMoveX", "DoMoveY",
    "DoMoveYLoop", "DoLocalRotateLoop", "DoLocalMoveX", "DoLocalMoveY", "DoLocalMoveZ", "DoLocalMove", "Delay",
    "DoCameraSize", "DoAnchorPosX", "DoAnchorPosY", "DoAnchorPos", "DoScale", "DoScaleLoop", "Parabola",
    "ParabolaMove", "DoParabolaUI", "DoDropLine", "WorldToUIPos", "WorldToScreenAndToUIWorld", "AddCapsuleCollider",
    "ThrowDice", "LoadImage", "SetSpriteColor", "LoadImageBySprite", "LoadIconAndColor", "SetMeshText",
    "PoolToLoadEffect", "PutInPool", "LinkEffect", "SetLightShadow", "FixedTime" }) do
  rows[#rows + 1] = { "Host.CombatHelp", name, "function" }
end
for _, name in ipairs({ "SetRectWidthAndHeight", "ResetAnchors", "SetPosition", "SetLocalPosition",
    "SetAnchoredPosition", "SetLocalScale", "SetLocalScaleXYZ", "SetLocalScaleToOne", "GetLookCameraRotation",
    "SetRotationLookCamera", "SetRotationToIdentity", "SetRotation", "SetEulerAngles", "SetLocalEulerAngles",
    "SetSizeWithCurrentAnchors", "SetSizeWihCurrentAnchorsHorizontal", "ResetPRS", "SetActive", "SetParent",
    "CreateGo", "SetVector", "MustGetComponent", "GetComponent", "FindComponent", "DestroyLuaComponent", "DeepFind",
    "DeepFindType", "DeepFindTypes", "DestroyAllChild", "SetLayer", "StaticCombine", "CrossAnimator", "BeginSolo",
    "StopSolo", "AddGuideHeightLightComponent", "DelGuideHeightLightComponent", "ShowDebugger", "AddScene",
    "RemoveScene", "PlayMusic", "GetIp", "DoMove", "DoLocalMove", "DoScale", "DoCombinesCardMove", "TextDOValue",
    "TextDOValueLong", "SliderDOValue", "MoveScrollViewToTarget", "CanvasAlphaDOValue", "RotationDO", "UIFly", "UIBoomFly", "UIBoomPosFly" }) do
  rows[#rows + 1] = { "Host.GoHelp", name, "function" }
end
return rows
