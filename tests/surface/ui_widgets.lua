-- Localization, the image widgets, shaped meshes, mesh effects and the guide highlight, as the scripts reach them.
return {
  { "Host.Localization", "languagestr", { value = "Language" } },
  { "Host.Localization", "En", { value = "En" } },
  { "Host.Localization", "Ch_zh", { value = "Ch_zh" } },
  { "Host.Localization", "Ch_Td", { value = "Ch_Td" } },
  { "Host.Localization", "path", { value = "language_tblanguagedata" } },
  { "Host.Localization", "Old_path", { value = "Art/language_tblanguagedata" } },
  { "Host.Localization", "Language", "string" },
  { "Host.Localization", "Get", "function" },
  { "Host.Localization", "GetFont", "function" },
  { "Host.Localization", "LoadAndSelect", "function" },
  { "Host.Localization", "GetContent", "function" },
  { "Host", "LocalizationManager", "table" },
  { "Host", "BaseLanguageConfig", "table" },
  { "Host", "Language_data", "table" },
  { "Host", "LocalizationText", "table" },
  { "Host", "LocalizationImage", "table" },
  { "Host", "LocalizationFontSet", "table" },
  { "Host", "LocalSet", "table" },
  { "Host.E_LocalizationSet", "No", 0 },
  { "Host.E_LocalizationSet", "FollowSet", 1 },
  { "Host.QuilImage.LoadAnimType", "Alpha", 0 },
  { "Host.QuilImage.LoadAnimType", "Scale", 1 },
  { "Host.QuilImage.LoadAnimType", "None", 2 },
  { "Host.QuilImage.MirrorType", "Horizontal", 1 },
  { "Host.QuilImage.MirrorType", "Quarter", 3 },
  { "Host.QuilImage.MirrorType", "Reverse", 4 },
  { "Host", "QuilRawImage", "table" },
  { "Host", "QuilSprite", "table" },
  { "Host", "ImageAnimator", "table" },
  { "Host", "QuilVideo", "table" },
  { "Host.HollowCircleOutImage.GraphType", "HollowOut", 0 },
  { "Host.HollowCircleOutImage.GraphType", "ShowCircle", 1 },
  { "Host", "ImageFilledModify", "table" },
  { "Host.MirrorType", "HORIZONTAL", 0 },
  { "Host.MirrorType", "ALL", 2 },
  { "Host", "MirrorImage", "table" },
  { "Host.GradientModify.Dir", "vertical", 1 },
  { "Host", "Outline8", "table" },
  { "Host", "BoxOutline", "table" },
  { "Host", "CircleOutline", "table" },
  { "Host", "GuideHeightLightComponent", "table" },
  { lua = [=[
    local font = Host.Localization.GetFont(30)
    return (Host.Localization.Language == "En" and font == 22) or font == 30
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("widgetsProbe")
    local img = Host.SceneObjectExtends.GetOrAddComponent(go, Host.QuilImage)
    img.Alpha = 1.5
    local clamped = img.Alpha == 1
    img:SetGray(true)
    local grey = img.IsGray
    img.mirrorType = 3
    local guide = Host.SceneObjectExtends.GetOrAddComponent(go, Host.GuideHeightLightComponent)
    local ok = clamped and grey and img.mirrorType == 3 and guide.order == 1 and guide.RunGuide == true
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { "Host", "LocalizationMeshText", "table" },
  { "Host", "Shadow", "table" },
  { "Host", "Outline", "table" },
  { "Host.EngineBridge.GUI.QuilUI.effects.Gradient.Blend", "Multiply", 2 },
  { lua = [=[
    local go = Host.GameObject.Create("gradientProbe")
    Host.SceneObjectExtends.GetOrAddComponent(go, Host.Text)
    local g = Host.SceneObjectExtends.GetOrAddComponent(go, Host.EngineBridge.GUI.QuilUI.effects.Gradient)
    local defaults = g.GradientType == 1 and g.BlendMode == 2 and g.Offset == 0 and g.effectDistance.x == 1
    g.Offset = 0.25
    g:SetGray(true)
    local ok = defaults and g.Offset == 0.25 and g.IsGray and g._IsGray and type(g.useGraphicAlpha) == "boolean"
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
  { lua = [=[
    local go = Host.GameObject.Create("meshTextProbe")
    local label = Host.SceneObjectExtends.GetOrAddComponent(go, Host.TextMeshProUGUI)
    local lt = Host.SceneObjectExtends.GetOrAddComponent(go, Host.LocalizationMeshText)
    lt.IsOpenLocalize = false
    lt.text = "plain"
    local ok = label.text == "plain" and lt.m_fontSize == 36 and lt.keyString == ""
    Host.SceneObjectExtends.Dispose(go)
    return ok
  ]=] },
}
