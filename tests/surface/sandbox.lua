-- What the game's scripts keep of the standard libraries, in the booted player.
return {
  { "os", "getenv", "nil" },
  { "os", "tmpname", "nil" },
  { "os", "execute", "nil" },
  { "io", "popen", "nil" },
  { "io", "tmpfile", "nil" },
  { "debug", "traceback", "function" },
  { "debug", "getinfo", "function" },
  { "debug", "sethook", "nil" },
  { "debug", "setmetatable", "nil" },
  { "debug", "getregistry", "nil" },
  { "debug", "setupvalue", "nil" },
  { "debug", "upvaluejoin", "nil" },
  { "io", "open", "function" },
  { "os", "remove", "function" },
  { lua = [=[
    local p = Host.Application.persistentDataPath
    local inside = p .. "/surface-sandbox.txt"
    local f = assert(io.open(inside, "wb")); f:write("in"); f:close()
    local n = 0; for _ in io.lines(inside) do n = n + 1 end
    local moved = os.rename(inside, inside .. ".2") and os.rename(inside .. ".2", inside)
    local outside = p .. "/../surface-sandbox-outside.txt"
    local refused = io.open(outside, "wb") == nil and io.open("/etc/passwd", "rb") == nil
      and os.remove(outside) == nil and os.rename(inside, outside) == nil
      and not pcall(io.lines, "/etc/passwd") and not pcall(io.input, "/etc/passwd") and not pcall(io.output, outside)
      and TestFiles.read(outside) == nil
    return n == 1 and moved and os.remove(inside) == true and refused
  ]=] },
  { lua = [=[
    return load(string.dump(function() return 1 end)) == nil and load("return 1")() == 1
      and loadfile("/etc/passwd") == nil and not pcall(dofile, "/etc/passwd")
  ]=] },
}
