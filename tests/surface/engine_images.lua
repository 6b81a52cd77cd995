-- The engine's images, text, masks, sprite renderer and video player as the game scripts reach them.
return {
  { "Host", "Image", "table" },
  { "Host.Image.Type", "Sliced", 1 },
  { "Host.Image.Type", "Filled", 3 },
  { "Host.Image.FillMethod", "Radial360", 4 },
  { "Host.Image.Origin360", "Left", 3 },
  { "Host", "RawImage", "table" },
  { "Host", "SpriteRenderer", "table" },
  { "Host", "Mask", "table" },
  { "Host", "RectMask2D", "table" },
  { "Host", "Text", "table" },
  { "Host", "Font", "table" },
  { "Host", "TextGenerator", "table" },
  { "Host.TextAnchor", "MiddleCenter", 4 },
  { "Host.FontStyle", "BoldAndItalic", 3 },
  { "Host.HorizontalWrapMode", "Overflow", 1 },
  { "Host.VerticalWrapMode", "Truncate", 0 },
  { "Host", "VideoPlayer", "table" },
  { "Host.VideoPlayer", "failPlayback", false },
  { lua = [[local go = Host.GameObject.Create("SurfaceImage")
    local img = Host.SceneObjectExtends.GetOrAddComponent(go, Host.Image)
    img.type = Host.Image.Type.Filled
    img.fillAmount = 7
    img.preserveAspect = true
    img:SetNativeSize()
    return img.type == 3 and img.fillAmount == 1 and img.sprite == nil and img.preserveAspect
      and img.alphaHitTestMinimumThreshold == 0 and img.pixelsPerUnit == 1]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceText")
    local t = Host.SceneObjectExtends.GetOrAddComponent(go, Host.Text)
    t.text = "中文 ok"
    t.fontSize = 20
    return t.text == "中文 ok" and t.fontSize == 20 and t.supportRichText and t.font ~= nil
      and type(t.preferredWidth) == "number" and t.cachedTextGenerator ~= nil]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceMask")
    local m = Host.SceneObjectExtends.GetOrAddComponent(go, Host.Mask)
    m.showMaskGraphic = false
    local r = Host.SceneObjectExtends.GetOrAddComponent(go, Host.RectMask2D)
    return m.showMaskGraphic == false and not m:MaskEnabled() and r.canvasRect ~= nil]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceVideo")
    local v = Host.SceneObjectExtends.GetOrAddComponent(go, Host.VideoPlayer)
    local prepared, failed = 0, nil
    v.prepareCompleted = function() prepared = prepared + 1 end
    v.errorReceived = function(_, message) failed = message end
    local noClip = v:Play()
    v.url = "absent-intro.mp4"
    local absent = v:Play()
    Host.VideoPlayer.failPlayback = true
    local refused = v:Play()
    Host.VideoPlayer.failPlayback = false
    return noClip == false and absent == false and not v.isPlaying and refused == false and prepared == 0
      and failed ~= nil and v.texture == nil and v.frame == -1]] },
  { lua = [[local go = Host.GameObject.Create("SurfaceSprite")
    local s = Host.SceneObjectExtends.GetOrAddComponent(go, Host.SpriteRenderer)
    s.flipX = true
    s.sortingOrder = 3
    return s.sprite == nil and s.flipX and s.sortingOrder == 3 and s.color.a == 1]] },
}
