-- The sample's animation-event hook keeps what it prints, not every event of a clip that loops.
return {
  { "Host.AnimationEventReceiver", "OnEventReceived", "function" },
  { lua = [=[
    local hook = Host.AnimationEventReceiver.OnEventReceived
    for i = 1, 1000 do hook(1, "warm") end
    collectgarbage("collect"); collectgarbage("collect")
    local before = collectgarbage("count")
    for i = 1, 200000 do hook(1, "event") end
    collectgarbage("collect"); collectgarbage("collect")
    return collectgarbage("count") - before < 256
  ]=] },
}
