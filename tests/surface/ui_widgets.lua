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
}
