-- The tween service as the game scripts reach it: eases and loop types by number, value tweens,
-- sequences, kills and the default ease.
return {
  { "Host.Ease", "Unset", 0 },
  { "Host.Ease", "Linear", 1 },
  { "Host.Ease", "OutQuad", 6 },
  { "Host.Ease", "InElastic", 23 },
  { "Host.Ease", "OutBounce", 30 },
  { "Host.Ease", "InOutFlash", 35 },
  { "Host.LoopType", "Restart", 0 },
  { "Host.LoopType", "Yoyo", 1 },
  { "Host.LoopType", "Incremental", 2 },
  { "Host.RotateMode", "FastBeyond360", 1 },
  { "Host.PathType", "CatmullRom", 1 },
  { "Host.DOTween", "defaultEaseType", 6 },
  { "Host.DOTween", "To", "function" },
  { "Host.DOTween", "Sequence", "function" },
  { "Host.DOTween", "Kill", "function" },
  { "Host.DOTween", "KillAll", "function" },
  { "Host.DOTween", "TotalPlayingTweens", "function" },
  { "Host.DOTween", "Clear", "function" },
  { lua = [[local x = 0
    local t = Host.DOTween.To(function() return x end, function(v) x = v end, 10, 1)
    local same = t:SetEase(Host.Ease.Linear):SetLoops(1, Host.LoopType.Yoyo):SetDelay(0) == t
    local active = t:IsActive() and t:IsPlaying() and not t:IsComplete()
    t:Complete()
    return same and active and x == 10 and not t:IsActive() and t:Duration() == 1]] },
  { lua = [[local x, done, killed = 0, false, 0
    local t = Host.DOTween.To(function() return x end, function(v) x = v end, 5, 1)
    t:SetEase(6.7):SetEase("InOutBack"):SetEase(99):OnComplete(function() done = true end)
    t:OnKill(function() killed = killed + 1 end)
    t:Kill()
    return not done and killed == 1 and x == 0 and not t:IsActive()]] },
  { lua = [[local a, b, order = 0, 0, {}
    local s = Host.DOTween.Sequence()
    s:Append(Host.DOTween.To(function() return a end, function(v) a = v end, 1, 0.5))
    s:Join(Host.DOTween.To(function() return b end, function(v) b = v end, 2, 0.25))
    s:AppendInterval(0.5):AppendCallback(function() order[#order + 1] = "cb" end)
    s:InsertCallback(0.1, function() order[#order + 1] = "early" end)
    s:OnComplete(function() order[#order + 1] = "done" end)
    local d = s:Duration()
    s:Complete()
    return d == 1 and a == 1 and b == 2 and table.concat(order, ",") == "early,cb,done"]] },
  { lua = [[local x = 0
    local t = Host.DOTween.To(function() return x end, function(v) x = v end, 1, 1)
    t:SetId("surface-tween")
    local n = Host.DOTween.Kill("surface-tween", true)
    return n == 1 and x == 1 and not t:IsActive()]] },
  { lua = [[local D = Host.DOTween
    local before = D.defaultEaseType
    D.defaultEaseType = Host.Ease.InCubic
    local set = D.defaultEaseType
    D.defaultEaseType = Host.Ease.Unset
    local kept = D.defaultEaseType
    D.defaultEaseType = before
    return set == 8 and kept == 8]] },
  { lua = [[local t = Host.GameObject.Create("surface tween").transform
    local moves = { t:DOMoveX(5, 1), t:DOLocalMoveY(2, 1, true), t:DOScale(2, 1), t:DOMoveZ(1, 1) }
    local ok = true
    for _, tw in ipairs(moves) do ok = ok and tw ~= nil and tw:IsActive() end
    local killed = Host.DOTween.Kill(t)
    return ok and killed == 4]] },
}
