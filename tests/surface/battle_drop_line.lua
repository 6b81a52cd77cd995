-- The loot-drop hop component as the battle scripts reach it.
return {
  { lua = "return Host.DropLineAnimation ~= nil" },
}
