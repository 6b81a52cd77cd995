-- Members of the widgets and the battle maths that scripts call, and host objects handed to the
-- scripts that nothing else owns (they live until destroyed, not until the host's pointer goes).
return {
  { "Host", "ImageAnimator", "table" },
  { "Host", "QuilSprite", "table" },
  { lua = [[local g = Host.GameObject("anim", Host.RectTransform)
    g:AddComponent(Host.Image)
    local a = g:AddComponent(Host.ImageAnimator)
    local frames = a.SpriteFrames
    local ok = frames.Count == 0 and a.FrameCount == 0
    a.SpriteFrames = {}
    Host.Object.DestroyImmediate(g)
    return ok]] },
  { lua = [[local g = Host.GameObject("spr")
    g:AddComponent(Host.SpriteRenderer)
    local s = g:AddComponent(Host.QuilSprite)
    local ok = s:applySrite(nil) == true
    Host.Object.DestroyImmediate(g)
    return ok]] },
  -- A language table made for the scripts stays alive while they hold it.
  { lua = [[local c = Host.Localization.LoadAndSelect("en")
    collectgarbage()
    return not c:IsNull() and c.Key == "en" and c:GetStringsByKey("no such key") == nil]] },
  { lua = [[local s = Host.Shader.Find("UI/Default")
    return s == nil or not s:IsNull()]] },

  -- Fixed point: explicit conversions without a warning, decimals as text, Equals never raises.
  { "Host.Fix64", "op_Explicit", "function" },
  { "Host.Fix64", "FromDecimal", "function" },
  { lua = [[local F = Host.Fix64
    local a = F.op_Explicit(3)
    local b = F.op_Explicit(-1.5)
    local c = F.op_Explicit("0.0000152587890625")
    return a.RawValue == 3 * 65536 and b.RawValue == -98304 and c.RawValue == 1
      and F.FromRaw(1):ToDecimal() == "0.0000152587890625" and b:ToDecimal() == "-1.5" and a:ToDecimal() == "3"
      and b:ToInt64() == -2 and b:ToInt() == -1 and F.op_Explicit("-2.5"):ToDecimal() == "-2.5"]] },
  { lua = [[local F = Host.Fix64
    return not pcall(F.FromDecimal, "1e5") and not pcall(F.FromDecimal, "99999999999999999999")
      and not pcall(F.FromDecimal, "") and not pcall(F.FromDecimal, "1.2.3")]] },
  { lua = [[local F = Host.Fix64
    local one = F.One
    return one:Equals(F.FromRaw(65536)) and one:Equals(1) == false and one:Equals("1") == false
      and one:Equals(Host.FixVector2()) == false]] },
  { lua = [[local v3 = Host.FixVector3()
    local v2 = Host.FixVector2()
    return v3:Equals(v2) == false and v2:Equals(v3) == false and v3:Equals(Host.FixVector3()) == true]] },
}
