// The rows of tests/surface/audio.lua checked in a bare VM with the host binding.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "battle/animator_ctr.h"
#include "engine/player.h"
#include "script/env.h"

namespace {

// Checks a table of expectations, written in Lua, against the script environment the host sets up.
// The test reads the rows from disk, joins them with this runner into one chunk and expects an
// empty list of failures back. A row is either a piece of Lua that must return true, or a path, a
// member and the value or type name wanted. A wanted string that is itself a type name has to be
// wrapped in a table as value, or only the type is compared.
const char* kRunner = R"(
local function resolve(path)
  local v = _G
  for part in path:gmatch("[^.]+") do
    v = v[part]
    if v == nil then return nil end
  end
  return v
end
local typeNames = { ["nil"] = true, boolean = true, number = true, string = true, table = true,
                    ["function"] = true, userdata = true }
local failures = {}
for i, row in ipairs(rows) do
  local ok, result = pcall(function()
    if row.lua then return assert(load(row.lua))() == true end
    local v = resolve(row[1])[row[2]]
    local want = row[3]
    if type(want) == "string" and typeNames[want] then return type(v) == want end
    if type(want) == "table" then return v == want.value end
    return v == want
  end)
  if not (ok and result) then
    failures[#failures + 1] = i .. ": " .. tostring(row.lua or (row[1] .. " " .. row[2])) .. (ok and "" or (" -> " .. tostring(result)))
  end
end
return table.concat(failures, "\n")
)";

}  // namespace

TEST(AudioSurface, EveryRowHoldsInTheVm) {
    std::ifstream in(std::string(HOST_SOURCE_DIR) + "/tests/surface/audio.lua");
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    engine::Player player;
    AnimatorCtr::CreateInstance();  // the boot makes it
    script::Env env;
    // The file returns its rows, so it is wrapped in a function and called. The newline before
    // "end" keeps a closing line comment in the file from swallowing it.
    std::string failures =
        env.Eval<std::string>("local rows = (function()\n" + text.str() + "\nend)()\n" + kRunner, "surface");
    EXPECT_EQ(failures, "");
}
