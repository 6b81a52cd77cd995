-- The physics wing as the game scripts reach it: rays, ray hits, 3D colliders and queries, rigid
-- bodies, and the 2D bodies, colliders and contacts.
return {
  { "Host.Physics", "Raycast", "function" },
  { "Host.Physics", "RaycastAll", "function" },
  { "Host.Physics", "DefaultRaycastLayers", -5 },
  { "Host.Physics", "AllLayers", -1 },
  { "Host.Physics", "IgnoreRaycastLayer", 4 },
  { "Host.ForceMode", "Force", 0 },
  { "Host.ForceMode", "Impulse", 1 },
  { "Host.ForceMode", "VelocityChange", 2 },
  { "Host.ForceMode", "Acceleration", 5 },
  { "Host.RigidbodyType2D", "Dynamic", 0 },
  { "Host.RigidbodyType2D", "Kinematic", 1 },
  { "Host.RigidbodyType2D", "Static", 2 },
  { "Host.Physics2D", "gravity", "userdata" },
  { "Host.Physics2D", "BeginTriggerContact", "function" },
  { "Host.Physics2D", "EndTriggerContact", "function" },
  { "Host", "Collider", "table" },
  { "Host", "BoxCollider", "table" },
  { "Host", "SphereCollider", "table" },
  { "Host", "CapsuleCollider", "table" },
  { "Host", "Rigidbody", "table" },
  { "Host", "Rigidbody2D", "table" },
  { "Host", "Collider2D", "table" },
  { "Host", "BoxCollider2D", "table" },
  { "Host", "CircleCollider2D", "table" },
  { "Host", "RaycastHit", "table" },
  { lua = [[local r = Host.Ray(Host.Vector3(1, 2, 3), Host.Vector3(0, 0, 10))
    local p = r:GetPoint(2)
    return r.direction.z == 1 and p.x == 1 and p.y == 2 and p.z == 5]] },
  { lua = [[local ok, hit = Host.Physics.Raycast(Host.Ray(Host.Vector3(0, 0, -1e6), Host.Vector3(0, -1, 0)))
    return ok == false and hit.collider == nil and hit.distance == 0]] },
  { lua = [[local hits = Host.Physics.RaycastAll(Host.Ray(Host.Vector3(0, 0, -1e6), Host.Vector3(0, -1, 0)), 1, -1)
    return #hits == 0]] },
  { lua = [[local g = Host.Physics2D.gravity; return g.x == 0 and math.abs(g.y + 9.81) < 1e-6]] },
}
