// The data services' rows of the scripts' surface table (tests/surface/data.lua), run in a VM of
// their own, and the store and records reached from Lua the way the scripts reach them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "data/config_manager.h"
#include "data/config_test_types.h"
#include "data/filter_sensitive_words.h"
#include "data/sql_data.h"
#include "engine/platform/application.h"
#include "script/env.h"

namespace fs = std::filesystem;

namespace {

// Walks the rows: a path and member with an expected type name or value, or a chunk that must
// return true. Returns one line per failing row.
constexpr const char* kRunner = R"lua(
local rows = assert(load(..., "=data.lua"))()
local typeNames = { ["nil"] = true, boolean = true, number = true, string = true, table = true,
                    ["function"] = true, userdata = true }
local fails = {}
for i, row in ipairs(rows) do
  local ok, err = pcall(function()
    if row.lua then
      local f = assert(load(row.lua, "=row " .. i))
      if f() ~= true then error("the chunk did not return true") end
      return
    end
    local obj = _G
    for part in row[1]:gmatch("[^%.]+") do obj = obj[part] end
    local v = obj[row[2]]
    local want = row[3]
    if type(want) == "table" then
      if v ~= want.value then error(tostring(v) .. " ~= " .. tostring(want.value)) end
    elseif type(want) == "string" and typeNames[want] then
      if type(v) ~= want then error("a " .. type(v)) end
    elseif v ~= want then
      error(tostring(v) .. " ~= " .. tostring(want))
    end
  end)
  if not ok then fails[#fails + 1] = "row " .. i .. " (" .. tostring(row[1] or "lua") .. " " .. tostring(row[2] or "") .. "): " .. tostring(err) end
end
return table.concat(fails, "\n")
)lua";

// Each test runs against its own temporary folder and with the data singletons torn down first, so
// saved values and imported classes cannot leak from one test into the next. The Lua environment
// is a member, so it lives for one test as well.
struct ScriptRowsTest : ::testing::Test {
    void SetUp() override {
        engine::Application::Reset();
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/host-data-rows-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        engine::Application::settings().persistentDataPath = dir;
        // Instance() creates the manager on demand, so HasInstance is asked first; otherwise the
        // cleanup would build a store just to destroy it.
        if (SQL::SqlManager::HasInstance()) SQL::SqlManager::Instance().DestroySelf();
        Common::ConfigManager::Reset();
        FilterSensitiveWords::Reset();
    }
    void TearDown() override {
        // The VM goes before the singletons, because scripts run in it hold objects obtained from
        // them, such as ConfigManager.Instance.
        env.Dispose();
        if (SQL::SqlManager::HasInstance()) SQL::SqlManager::Instance().DestroySelf();
        Common::ConfigManager::Reset();
        FilterSensitiveWords::Reset();
        // With an error code remove_all reports failure instead of throwing, so leftover files do
        // not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
        engine::Application::Reset();
    }
    std::string dir;
    script::Env env;
};

}  // namespace

TEST_F(ScriptRowsTest, EveryRowOfTheDataAreaHolds) {
    std::ifstream in(std::string(HOST_SOURCE_DIR) + "/tests/surface/data.lua", std::ios::binary);
    ASSERT_TRUE(in) << "tests/surface/data.lua";
    std::stringstream rows;
    rows << in.rdbuf();
    // The table's source travels as the chunk's vararg and the runner compiles it itself. An empty
    // result means every row held; otherwise the failure message lists all the broken rows at
    // once.
    EXPECT_EQ(env.Eval<std::string>(kRunner, "runner", rows.str()), "");
}

TEST_F(ScriptRowsTest, ScriptsSeeRecordFieldsReadOnlyAndTheirOwnClass) {
    // The last header line of the imported text carries the field names that the script reads
    // back. The final two imports are deliberately not wrapped in pcall: if either raised,
    // DoString would fail.
    env.DoString(R"lua(
      local m = Host.Common.ConfigManager.Instance
      m:Import("TestCfg.Material", "long\tstring\tint\nID\t图标\t等级\nid\ticon\tlevel\n4\tArt/x\t40\n")
      local r = m:Get(Host.TestCfg.Material, 4, false)
      assert(r.level == 40 and r.icon == "Art/x" and r.id == 4, "fields")
      assert(r.Assets[0] == "Art/x", "assets")
      assert(not pcall(function() r.level = 1 end), "read-only")
      local c = r:Clone()
      assert(c.level == 40 and c ~= r, "clone keeps the class")
      m:Import("No.Such", "long\nID\nid\n")
      m:Import(nil, "long\nID\nid\n")
    )lua");
    // Unknown and absent classes import nothing and raise nothing.
    auto mgr = Common::ConfigManager::Instance();
    // Only the row with id 4 went in, and the two refused imports left that count alone.
    EXPECT_EQ(mgr->GetCount(Common::ConfigClassOf<TestCfg::Material>()), 1);
}
