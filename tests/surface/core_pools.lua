-- The containers' text helpers, the argument checks and the scene-object helpers of the core, as the
-- scripts reach them.
return {
  { "Host.GlobalExtends", "GetUWidthLength", "function" },
  { "Host.GlobalExtends", "CutByteString", "function" },
  { "Host.GlobalExtends", "FloatEquel", "function" },
  { lua = [=[
    local G = Host.GlobalExtends
    return G.GetUWidthLength("abc中文") == 7 and G.GetUWidthLength(nil) == 0
      and G.CutByteString("abcd", 0, 2) == "ab" and G.CutByteString("中文ab", 1, 2) == "中"
      and G.CutByteString(nil, 0, 2) == "" and not G.FloatEquel(1, 1.5, 0.5)
  ]=] },
  { "Host", "ListEntends", "table" },
  { "Host.Common", "IBinaryTreeNode", "table" },
  { "Host.Guard", "AssertException", "function" },
  { lua = [=[
    local G = Host.Guard
    local ok1 = pcall(G.NotEmptyOrNull, "", "name")
    local ok2 = pcall(G.NotNull, nil, "o")
    local ok3 = pcall(G.AssertException, false, "broken")
    local ok4 = pcall(G.ElementNotEmptyOrNull, { "a", "" }, "items")
    G.NotEmptyOrNull("x", "name")
    G.NotNull(1, "o")
    return not ok1 and not ok2 and not ok3 and not ok4 and G.AssertException(true, "")
  ]=] },

  { "Host.TransformExtends", "Dispose", "function" },
  { "Host.TransformExtends", "DisposeChildren", "function" },
  { "Host.TransformExtends", "GetHierarchyPath", "function" },
  { "Host.TransformExtends", "getHierarchyPath", "function" },
  { "Host.TransformExtends", "SetLayer", "function" },
  { "Host.TransformExtends", "SetLayerAndSaveDic", "function" },
  { "Host.TransformExtends", "SetLayerByDic", "function" },
  { "Host.TransformExtends", "SetPos", "function" },
  { "Host.TransformExtends", "SetRot", "function" },
  { "Host.SceneObjectExtends", "GetOrAddComponent", "function" },
  { "Host.SceneObjectExtends", "Dispose", "function" },
  { "Host.SceneObjectExtends", "DisposeChildren", "function" },
  { "Host.SceneObjectExtends", "GetHierarchyPath", "function" },
  { "Host.SceneObjectExtends", "getHierarchyPath", "function" },
  { "Host", "QuaternionExtends", "table" },
  { "Host.EngineObjectExtention", "IsNull", "function" },
  { lua = [=[
    local T, S = Host.TransformExtends, Host.SceneObjectExtends
    local a = Host.GameObject.Create("poolsA")
    local b = Host.GameObject.Create("poolsB")
    b.transform:SetParent(a.transform)
    local path = T.GetHierarchyPath(b.transform) == "poolsA/poolsB" and S.getHierarchyPath(a) == "poolsA"
    b.layer = 5
    T.SetLayer(a.transform, 3, 5)
    local ignored = a.layer == 3 and b.layer == 5
    local seen = {}
    T.SetLayer(a.transform, 2, function(t) return t.gameObject.name == "poolsB" end,
      function(t) seen[#seen + 1] = t.gameObject.name end)
    local filtered = #seen == 1 and b.layer == 2 and a.layer == 3
    T.SetPos(a.transform, nil, 7, nil, false)
    T.SetRot(a.transform, nil, nil, nil, true)
    T.SetLayerAndSaveDic(a.transform, 1, nil)
    local r = S.GetOrAddComponent(a, Host.RefStorage)
    local same = S.GetOrAddComponent(a, Host.RefStorage) == r and r:GetSprite("x") == nil
    local alive = not Host.EngineObjectExtention.IsNull(a) and Host.EngineObjectExtention.IsNull(nil)
    S.Dispose(a)
    return path and ignored and filtered and a.layer == 1 and same and alive and b:IsNull() == false
  ]=] },
  { "Host", "RefStorage", "table" },
  { "Host", "ObjectLinker", "table" },
  { "Host", "SkinnedMeshRenderer", "table" },
  { lua = [=[
    local g = Host.GameObject.Create("poolsLinker")
    local r = Host.SceneObjectExtends.GetOrAddComponent(g, Host.SkinnedMeshRenderer)
    local l = Host.SceneObjectExtends.GetOrAddComponent(g, Host.ObjectLinker)
    l:SetMaterials(0)
    local ok = r.sharedMaterial == nil and r.material == nil and #l.ResourceList == 0
    Host.TransformExtends.Dispose(g.transform)
    return ok
  ]=] },
}
