-- Flying reward items, the sampled flight path and the 2D Bezier curve as the battle scripts reach them.
return {
  { "Host", "FlyItem", "table" },
  { "Host.Bezier", "PRECISION", 1e-10 },
  { "Host.DrawRender", "CalculateCubicBezierPoint", "function" },
  { lua = [[local d = Host.DrawRender(Host.Vector3(0, 0, 0), Host.Vector3(10, 0, 0), Host.Vector3(0, 1, 0), 5, 2)
    local pts = d:GetBeizerList()
    local mid = pts[1]
    return #pts == 3 and d.control.y == 5 and d["end"].x == 10 and d.segment == 2 and d.offset == 5
      and mid.x == 5 and mid.y == 2.5 and #d:DrawWire() == 3 and d:CalcControlPos().x == 5]] },
  { lua = [[local d = Host.DrawRender(); return d.direction.y == 1 and d.start.x == 0 and #d:GetBeizerList() == 1]] },
  { lua = [[local p = Host.DrawRender.CalculateCubicBezierPoint(0.5, Host.Vector3(0, 0, 0), Host.Vector3(1, 2, 0), Host.Vector3(2, 0, 0))
    return p.x == 1 and p.y == 1]] },
  { lua = [[local b = Host.Bezier(Host.Vector2(0, 0), Host.Vector2(1, 0), Host.Vector2(2, 0))
    return b.length == 2 and b:getLength() == 2 and b:getTimeByDistance(1) == 0.5 and b:getSegmentLength(0.5) == 1
      and b:getPoint(0.5).x == 1 and b:getTangentAngle(0.5) == 0 and b.control.x == 1 and b["end"].x == 2]] },
  { lua = [[local b = Host.Bezier(); return b.length == 0 and b.start.x == 0]] },
}
