// The resource rows of the Lua-surface table, run in a VM over a started manager and pool.
#include "engine/game_object.h"
#include "fixture.h"
#include "resources/pool_manager.h"
#include "script/env.h"

namespace restest {
namespace {

TEST_F(ManagerTest, LuaSurfaceRowsHold) {
    bundles_.Add("Config/A.txt");
    bundles_.Add("Config/B.txt", {"Config/A"});
    Boot();
    PoolManager::CreateInstance()->CreatePool(PoolManager::DEFAULTPOOL);
    script::Env env;
    env.SetGlobal("rowsFile", std::string(HOST_SOURCE_DIR) + "/tests/surface/resources.lua");
    // Each failing row is named in the result; an empty text means every row held.
    auto failures = env.Eval<std::string>(R"(
        local rows = dofile(rowsFile)
        local failed = {}
        for i, row in ipairs(rows) do
            local ok, result = pcall(function()
                if row.lua then return load(row.lua)() == true end
                local owner = load("return " .. row[1])()
                local v = owner[row[2]]
                local want = row[3]
                if type(want) == "table" then return v == want.value end
                if type(want) == "string" then return type(v) == want end
                return v == want
            end)
            if not ok or not result then
                failed[#failed + 1] = i .. ": " .. (row.lua and row.lua:sub(1, 60) or (row[1] .. "." .. row[2])) ..
                                      (ok and "" or (" raised " .. tostring(result)))
            end
        end
        return table.concat(failed, "\n")
    )", "surface");
    EXPECT_EQ(failures, "");
}

}  // namespace
}  // namespace restest
