// The Lua surface, table-driven: boots the packed sample app once, then checks every row of every
// tests/surface/*.lua inside the game's VM, one test per file and one failure message per bad row.
//
// A file returns a list of rows:
//   { "Host.GameRoot", "AppMode", 2 }                          -- path, member, expected value
//   { "Host.TcpConnect", "DequeueMsg", "function" }            -- a Lua type name
//   { "Host.PoolManager", "DEFAULTPOOL", { value = "x" } }      -- a string value, wrapped
//   { lua = "return Host.GameRoot.Instance ~= nil" }          -- a chunk that must return true

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "services/game_log.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "engine/player.h"
#include "engine/reflection/object_template.h"
#include "boot/game_root.h"
#include "boot/lua_manager.h"
#include "boot/lua_updater.h"
#include "boot/zorn_event_lua_helper.h"
#include "script/env.h"

namespace fs = std::filesystem;

namespace {

// Checks the rows of one file; returns the failures, one per bad row, joined by "\x1e".
constexpr const char* kChecker = R"lua(
local path, text = ...
local failures = {}
local function fail(msg) failures[#failures + 1] = msg end
local function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  local ok, s = pcall(tostring, v)
  return type(v) .. " " .. (ok and tostring(s) or "?")
end
local typeNames = { ["nil"] = true, boolean = true, number = true, string = true, table = true,
                    ["function"] = true, userdata = true }

local chunk, err = load(text, "@" .. path, "t", _ENV)
if not chunk then return "the file does not compile: " .. tostring(err) end
local ok, rows = pcall(chunk)
if not ok then return "the file raised an error: " .. tostring(rows) end
if type(rows) ~= "table" then return "the file returns " .. show(rows) .. ", not a list of rows" end

-- Walked up to the highest index, so a nil in the list is reported instead of ending the walk.
local listed = 0
for k in pairs(rows) do
  if math.type(k) == "integer" and k > listed then listed = k end
end

local function resolve(dotted)
  local cur = _ENV
  local walked = ""
  for name in string.gmatch(dotted, "[^%.]+") do
    walked = walked == "" and name or walked .. "." .. name
    local okIndex, v = pcall(function() return cur[name] end)
    if not okIndex then return nil, "'" .. walked .. "' raised an error: " .. tostring(v) end
    if v == nil then return nil, "'" .. walked .. "' does not resolve (nil)" end
    cur = v
  end
  return cur
end

for i = 1, listed do
  local row = rows[i]
  local where = path .. " row " .. i
  if type(row) ~= "table" then
    fail(where .. ": a row must be a table, got " .. show(row))
  elseif row.lua ~= nil then
    local f, e = load(row.lua, "=" .. where, "t", _ENV)
    if not f then
      fail(where .. " {lua = " .. show(row.lua) .. "}: does not compile: " .. tostring(e))
    else
      local okRun, r = xpcall(f, debug.traceback)
      if not okRun then
        fail(where .. " {lua = " .. show(row.lua) .. "}: error: " .. tostring(r))
      elseif r ~= true then
        fail(where .. " {lua = " .. show(row.lua) .. "}: returned " .. show(r) .. ", expected true")
      end
    end
  else
    local p, member, expected = row[1], row[2], row[3]
    local label = where .. " " .. tostring(p) .. " . " .. tostring(member)
    if type(p) ~= "string" or member == nil or expected == nil then
      fail(label .. ": a row is { path, member, expected } or { lua = chunk }")
    else
      local owner, why = resolve(p)
      if owner == nil then
        fail(label .. ": path " .. why)
      else
        local okRead, v = pcall(function() return owner[member] end)
        if not okRead then
          fail(label .. ": reading the member raised an error: " .. tostring(v))
        elseif type(expected) == "string" and typeNames[expected] then
          if type(v) ~= expected then fail(label .. ": expected type " .. expected .. ", got " .. show(v)) end
        else
          local want = expected
          if type(expected) == "table" then want = expected.value end
          if v ~= want then fail(label .. ": expected " .. show(want) .. ", got " .. show(v)) end
        end
      end
    end
  end
end
return table.concat(failures, "\30")
)lua";

// An environment variable of the same name, when set, wins over the path compiled in, so one
// binary can read its tables from another source tree without a rebuild. A variable that is set
// but empty gives an empty path, and the tables are then looked up from the working directory.
fs::path SourceDir() {
    if (const char* env = std::getenv("HOST_SOURCE_DIR")) return env;
    return HOST_SOURCE_DIR;
}

// Runs while gtest registers the parameterized tests, before any environment's SetUp, so it may
// use the file system but nothing of the booted game.
std::vector<std::string> SurfaceFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    // With the error code a missing folder gives an iterator already at its end, and so an empty
    // list, where the other overload would throw during registration.
    for (const auto& entry : fs::directory_iterator(SourceDir() / "tests/surface", ec))
        if (entry.is_regular_file() && entry.path().extension() == ".lua") files.push_back(entry.path().string());
    // Directory iteration has no defined order; sorting keeps the test order the same on every
    // machine.
    std::sort(files.begin(), files.end());
    return files;
}

// TestFiles.write/read/remove(path): the rows' own file access, past the walls the game's scripts
// have (the rows put files outside the game's folders to show they stay untouched).
int TestWrite(lua_State* L) {
    // The length travels with the pointer, so text with zero bytes in it is written whole.
    size_t len = 0;
    const char* text = luaL_checklstring(L, 2, &len);
    // Opening truncates a file that exists but creates no folders: below a missing folder the
    // stream fails and the row gets false.
    std::ofstream out(luaL_checkstring(L, 1), std::ios::binary);
    out.write(text, static_cast<std::streamsize>(len));
    lua_pushboolean(L, static_cast<bool>(out));
    return 1;
}
// Nil when nothing is there; a folder reads as "".
int TestRead(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    std::error_code ec;
    // No results reads as nil in Lua, which lets a row tell a missing file from an empty one.
    if (!fs::exists(path, ec)) return 0;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // When nothing can be read, from an empty file or a folder, this sets the fail bit on the
    // string stream, but str() still returns the empty string.
    text << in.rdbuf();
    const std::string got = text.str();
    lua_pushlstring(L, got.data(), got.size());
    return 1;
}
// Gives true only when something was removed: a path with nothing there and a failed removal both
// give false. A folder goes only when it is empty, as the removal is not recursive.
int TestRemove(lua_State* L) {
    std::error_code ec;
    lua_pushboolean(L, fs::remove(luaL_checkstring(L, 1), ec));
    return 1;
}
void RegisterTestFiles(lua_State* L) {
    // The null pair ends the list. It has to stay a real array, since luaL_newlib sizes the new
    // table from the array's type.
    const luaL_Reg functions[] = {{"write", TestWrite}, {"read", TestRead}, {"remove", TestRemove}, {nullptr, nullptr}};
    luaL_newlib(L, functions);
    // Pops the table that luaL_newlib pushed, so the VM's stack is left as it was found.
    lua_setglobal(L, "TestFiles");
}

// The packed sample app, booted once for the whole program, stepped until GameMain.Start has run.
class BootedSample : public testing::Environment {
public:
    // Static, because gtest holds the environment object while the tests reach this state through
    // the class name.
    static inline std::unique_ptr<engine::Player> player;
    static inline std::string failure;  // why the boot did not reach GameMain.Start

    // A failed boot is recorded in `failure` and not asserted here; each test checks first that it
    // is empty, so the reason shows up on every test that needed the game.
    void SetUp() override {
        fs::path app = fs::path(HOST_BINARY_DIR) / "sample-app";
        if (!fs::exists(app / "assets/StreamingResources/mainfest.bytes")) {
            failure = "the sample app is not built (" + app.string() + ")";
            return;
        }
        // The process id keeps the folders of runs in parallel apart; the removal below clears
        // what an earlier process with the same id may have left.
        persistent_ = fs::temp_directory_path() / ("gh-surface-" + std::to_string(::getpid()));
        fs::remove_all(persistent_);
        fs::create_directories(persistent_);  // as on a device, the app's persistent folder exists
        // Must come before the settings are filled in, because it resets Application as well.
        ResetStatics();
        auto& s = engine::Application::settings();
        s.dataPath = app.string();
        s.streamingAssetsPath = (app / "assets").string();
        s.persistentDataPath = persistent_.string();
        s.temporaryCachePath = (persistent_ / "cache").string();
        if (!engine::Application::LoadConfigFile((app / "player.json").string())) {
            failure = "the sample's player.json does not load";
            return;
        }
        player = std::make_unique<engine::Player>();
        // The loader has to be in place before LoadSceneNow asks for "Boot" by name.
        player->SetSceneLoader(engine::JsonSceneLoader((app / "Scenes").string()));
        if (!player->LoadSceneNow("Boot")) {
            failure = "the boot scene does not load";
            return;
        }
        // The updater is bound only once GameMain.Start has returned.
        for (int i = 0; i < 300 && !Started() && !GameRoot::bootFailed; ++i) player->Step(0.016);
        // The loop above ends on a started game, on bootFailed, or after 300 steps of 0.016 s,
        // which is 4.8 s of game time. The last two both land in this message. Started() has
        // already checked the VM, so Env() is not null in the other branch.
        if (!Started()) failure = "the boot did not reach GameMain.Start";
        else RegisterTestFiles(Env()->state());
    }

    // Also runs after a SetUp that returned early, so the player may be null. Otherwise it quits
    // and is destroyed before the statics are reset, while the objects it may still use are in
    // place.
    void TearDown() override {
        if (player) {
            player->Quit();
            player.reset();
        }
        ResetStatics();
        // A folder that cannot be removed is ignored here instead of throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(persistent_, ec);
    }

    // Null until the boot has made a LuaManager and again once that is gone, so callers test the
    // result before they use it.
    static std::shared_ptr<script::Env> Env() {
        LuaManager* lua = LuaManager::Instance().get();
        return lua ? lua->Env() : nullptr;
    }

private:
    // The manager and its VM can exist well before the boot is over; the bound updater is the sign
    // that it is.
    static bool Started() {
        LuaManager* lua = LuaManager::Instance().get();
        return lua && lua->luaUpdater && Env() && Env()->IsAlive();
    }
    // Run before the boot and after the teardown, so the boot starts from clean statics and leaves
    // none of its own behind.
    static void ResetStatics() {
        engine::Application::Reset();
        GameRoot::ResetStatics();
        ZornEventLuaHelper::Reset();
        GameLog::Reset();
    }

    fs::path persistent_;
};

// gtest takes ownership and deletes the environment, so nothing here may. The variable exists to
// make the registration run during static initialization, ahead of RUN_ALL_TESTS.
[[maybe_unused]] testing::Environment* const kBoot = testing::AddGlobalTestEnvironment(new BootedSample);

// The failures of one file's rows, run in the booted game's VM.
std::vector<std::string> CheckRows(const std::string& name, const std::string& text) {
    auto env = BootedSample::Env();
    if (!env || !env->IsAlive()) return {"the game's Lua VM is gone"};
    std::string joined;
    try {
        // Name and text arrive in the checker as its `...`. Errors in a file or a row are caught
        // inside the Lua code and come back as text, so an exception here means the checker itself
        // or the call failed.
        joined = env->Eval<std::string>(kChecker, "surface checker", name, text);
    } catch (const std::exception& e) {
        return {name + ": the checker failed: " + e.what()};
    }
    std::vector<std::string> failures;
    // The checker joins with "\30", which Lua reads as decimal 30, the same byte as '\x1e' here.
    // Splitting on newlines would not do, as a message may hold a multi-line traceback.
    std::stringstream rows(joined);
    for (std::string row; std::getline(rows, row, '\x1e');)
        if (!row.empty()) failures.push_back(row);
    return failures;
}

// The runner itself: good rows pass, and each kind of bad row is reported once, with its index.
TEST(SurfaceRunner, ReportsEachBadRowOnce) {
    ASSERT_TRUE(BootedSample::failure.empty()) << BootedSample::failure;
    auto failures = CheckRows("probe.lua", R"lua(return {
        { "math", "huge", "number" },
        { "string", "format", "function" },
        { lua = "return 1 + 1 == 2" },
        { "Host.NoSuchClass", "X", "table" },
        { "string", "format", "number" },
        { "math", "pi", 3 },
        { "string", "len", { value = "x" } },
        { lua = "error('boom')" },
        { lua = "return 1" },
        { "math", "pi" },
    })lua");
    // Rows 1 to 3 are good and 4 to 10 are bad, so failures[i] belongs to row i + 4.
    ASSERT_EQ(failures.size(), 7u) << testing::PrintToString(failures);
    EXPECT_NE(failures[0].find("row 4 Host.NoSuchClass . X: path 'Host.NoSuchClass' does not resolve"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("row 5 string . format: expected type number, got function"), std::string::npos) << failures[1];
    EXPECT_NE(failures[2].find("row 6 math . pi: expected number 3, got number 3.14"), std::string::npos) << failures[2];
    // The wrapped "x" is compared as a value, and string.len is a function. Unwrapped, a string
    // such as "number" would be taken for a type name.
    EXPECT_NE(failures[3].find("row 7"), std::string::npos) << failures[3];
    EXPECT_NE(failures[4].find("row 8"), std::string::npos) << failures[4];
    EXPECT_NE(failures[4].find("boom"), std::string::npos) << failures[4];
    EXPECT_NE(failures[5].find("row 9 {lua = \"return 1\"}: returned number 1, expected true"), std::string::npos) << failures[5];
    EXPECT_NE(failures[6].find("row 10"), std::string::npos) << failures[6];
    // A file that does not compile or returns no list gives one message for the whole file, with
    // no row number.
    EXPECT_EQ(CheckRows("broken.lua", "return {").size(), 1u);
    EXPECT_EQ(CheckRows("notalist.lua", "return 5").size(), 1u);
    // The nil leaves a hole at index 2. The walk goes up to the highest index, 3, so the hole is
    // reported and the bad row behind it is still checked.
    auto holed = CheckRows("holed.lua", R"(return { { lua = "return true" }, nil, { lua = "return false" } })");
    ASSERT_EQ(holed.size(), 2u) << testing::PrintToString(holed);
    EXPECT_NE(holed[0].find("row 2: a row must be a table, got nil"), std::string::npos) << holed[0];
    EXPECT_NE(holed[1].find("row 3"), std::string::npos) << holed[1];
}

// The parameter is the full path of one table file.
class SurfaceTable : public testing::TestWithParam<std::string> {};

TEST_P(SurfaceTable, RowsHoldInTheBootedGame) {
    ASSERT_TRUE(BootedSample::failure.empty()) << BootedSample::failure;
    std::ifstream in(GetParam(), std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << GetParam();
    std::stringstream text;
    text << in.rdbuf();
    // ADD_FAILURE does not end the test, so one run lists all the bad rows of a file.
    for (const auto& failure : CheckRows(fs::path(GetParam()).filename().string(), text.str())) ADD_FAILURE() << failure;
}

// gtest accepts only letters, digits and underscores in a test name: a stem "a-b" becomes "a_b".
// Names must also be unique, so two files may not differ only in the replaced characters.
std::string FileLabel(const testing::TestParamInfo<std::string>& info) {
    std::string stem = fs::path(info.param).stem().string();
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return stem;
}

INSTANTIATE_TEST_SUITE_P(Areas, SurfaceTable, testing::ValuesIn(SurfaceFiles()), FileLabel);
// Without this, gtest would report a failure when SurfaceFiles finds no table and the suite gets
// no instances.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SurfaceTable);

}  // namespace
