// What scripts cannot reach: modules outside the host's loaders, processes and native libraries.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "binding_support.h"

namespace bindtest {
namespace {

namespace fs = std::filesystem;

// A folder with a Lua module and a native library named "Main", made the working folder for the test.
struct ModuleFolder {
    fs::path dir, previous;
    // The initialiser list records the current folder before the body moves away from it, which is
    // what lets the destructor go back.
    ModuleFolder() : previous(fs::current_path()) {
        // The process id in the name keeps test processes that run side by side out of each
        // other's folder.
        dir = fs::path(::testing::TempDir()) / ("lua_modules_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Running this file sets the global ranFromFile besides returning a value, so a test
        // notices the run even when the result is dropped.
        std::ofstream(dir / "Main.lua") << "ranFromFile = true return 'file'";
        std::ofstream(dir / "Main.so") << "not a library";
        fs::current_path(dir);
    }
    ~ModuleFolder() {
        // The working folder is restored first, so the process no longer stands in the folder when
        // it is deleted.
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

TEST_F(BindingTest, RequireNeverFallsThroughToFilesOrNativeLibraries) {
    ModuleFolder folder;
    // Lua's default paths include "./?.lua" and "./?.so"; a script may also point them anywhere.
    env.SetGlobal("dir", folder.dir.string());
    // The second setup names the folder outright in both paths, and it stays in force for the rest
    // of the test, loader checks included.
    for (const char* setup : {"", "package.path = dir .. '/?.lua;' .. package.path; package.cpath = dir .. '/?.so'"}) {
        EXPECT_EQ(Run(setup), "");
        const std::string error = Run("require('Main')");
        // Lua's file searchers list each path they tried in the error. The message must therefore
        // hold the host loader's own line and neither file name, which shows that the files were
        // not even looked for.
        EXPECT_NE(error.find("module 'Main' not found"), std::string::npos) << error;
        EXPECT_NE(error.find("no host module 'Main'"), std::string::npos) << error;
        EXPECT_EQ(error.find("Main.lua"), std::string::npos) << error;
        EXPECT_EQ(error.find("Main.so"), std::string::npos) << error;
        // A failed require must leave no entry in package.loaded, because require returns a cached
        // entry without searching and the loader added below would then never be asked.
        EXPECT_TRUE(Eval<bool>("ranFromFile == nil and package.loaded.Main == nil"));
    }
    // What the host's loaders give is what runs; the built-in "pb" still loads.
    env.AddLoader([](std::string& name) -> std::optional<std::string> {
        if (name == "Main") return std::string("return 'host'");
        return std::nullopt;
    });
    // Main.lua is still in the working folder and on package.path here, so 'host' rather than
    // 'file' shows which source won.
    EXPECT_EQ(Eval<std::string>("require('Main')"), "host");
    EXPECT_TRUE(Eval<bool>("type(require('pb').decode) == 'function' and ranFromFile == nil"));
}

TEST_F(BindingTest, ProcessesAndNativeLibrariesAreAbsentTheRestOfTheLibrariesStay) {
    const struct {
        // An expression pasted into type(...), so every table before the last dot must exist or
        // the lookup itself raises. The row for package.loaded.debug.sethook reaches the debug
        // library by a second route, where a removed function must be missing too.
        const char* path;
        const char* type;
    } globals[] = {
        {"os.execute", "nil"},        {"io.popen", "nil"},         {"package.loadlib", "nil"},
        {"os.time", "function"},      {"os.getenv", "nil"},        {"os.exit", "function"},
        {"os.tmpname", "nil"},        {"io.tmpfile", "nil"},        {"os.clock", "function"},    {"os.date", "function"},
        {"io.open", "function"},      {"io.write", "function"},    {"require", "function"},
        {"package.preload", "table"}, {"package.loaded", "table"}, {"package.searchpath", "function"},
        {"string.format", "function"}, {"table.concat", "function"}, {"math.floor", "function"},
        {"utf8.char", "function"},    {"coroutine.wrap", "function"}, {"debug.traceback", "function"},
        {"debug.getinfo", "function"}, {"debug.setmetatable", "nil"}, {"debug.getmetatable", "nil"},
        {"debug.getregistry", "nil"}, {"debug.setupvalue", "nil"},  {"debug.getupvalue", "nil"},
        {"debug.upvaluejoin", "nil"}, {"debug.sethook", "nil"},     {"debug.setlocal", "nil"},
        {"package.loaded.debug.sethook", "nil"},
        {"load", "function"},         {"dofile", "function"},      {"loadfile", "function"},
    };
    for (const auto& g : globals)
        EXPECT_EQ(Eval<std::string>(std::string("type(") + g.path + ")"), g.type) << g.path;
    // Two searchers: package.preload, then the host's loaders.
    EXPECT_EQ(Eval<int>("#package.searchers"), 2);
}

// The standard file functions behind a guard that allows one folder, as the host's path helpers do.
TEST_F(BindingTest, StandardFileFunctionsReachOnlyWhatTheGuardAllows) {
    const fs::path base = fs::path(::testing::TempDir()) / ("lua_walls_" + std::to_string(getpid()));
    const fs::path inside = base / "inside", outside = base / "outside";
    fs::create_directories(inside);
    fs::create_directories(outside);
    // No row of the table below touches this file. It exists for the io.lines and bare-environment
    // checks, where a refusal must not be mistaken for a missing file.
    std::ofstream(outside / "kept.txt") << "outside";
    std::vector<std::string> asked;
    env.SetPathGuard([&](const char* library, const char* function, const std::string& path) {
        asked.push_back(std::string(library) + "." + function);
        // All three conditions are needed. The slash after the folder stops a sibling such as
        // "inside2" from matching the prefix, the ".." test stops "inside/../outside/f.txt", which
        // does match it, and the NUL test stops a name that C file functions would cut short.
        return path.find('\0') == std::string::npos && path.rfind(inside.string() + "/", 0) == 0 &&
               path.find("..") == std::string::npos;
    });
    env.SetGlobal("inside", inside.string());
    env.SetGlobal("outside", outside.string());
    // Each row runs with `p` a path; it returns whether the call did its work.
    const struct {
        const char* name;
        // The body of a function. A true result means the call worked; nil, false or a raised
        // error all count as refused.
        const char* code;
    } calls[] = {
        {"io.open write", "local f = io.open(p, 'wb'); if not f then return false end; f:write('x'); f:close(); return true"},
        {"io.open read", "local f = io.open(p, 'rb'); if not f then return false end; f:close(); return true"},
        {"io.lines", "for l in io.lines(p) do end; return true"},
        {"io.input", "io.input(p); io.input(io.stdin); return true"},
        {"io.output", "io.output(p); io.output(io.stdout); return true"},
        {"os.rename from", "return os.rename(p, p .. '.moved') and os.rename(p .. '.moved', p) or false"},
        {"os.remove", "return os.remove(p) == true"},
    };
    for (const auto& c : calls) {
        // Both files are written anew for each row, since an earlier row may have overwritten or
        // removed the inside one. Each temporary stream closes at the end of its statement, so the
        // text is on disk before Lua opens the file.
        std::ofstream(inside / "f.txt") << "inside";
        std::ofstream(outside / "f.txt") << "outside";
        auto run = [&](const std::string& path) {
            // The path travels as a global instead of being pasted into the source, so quotes,
            // backslashes or a NUL in it cannot change the chunk.
            env.SetGlobal("path", path);
            // pcall keeps a raised error inside the chunk, so Run returns "" either way and the
            // outcome is read from done: false after an error, otherwise whatever the row
            // returned.
            return Run("local ok, r = pcall(function() " + std::string(c.code).insert(0, "local p = path; ") + " end); done = ok and r");
        };
        EXPECT_EQ(run((inside / "f.txt").string()), "") << c.name;
        EXPECT_TRUE(Eval<bool>("done == true")) << c.name << " inside";
        // Four ways to miss the folder: a plain outside path, a climb through "..", an inside path
        // with a trailing NUL, and a bare relative name that lacks the prefix.
        for (const std::string& bad : {(outside / "f.txt").string(), (inside / "../outside/f.txt").string(),
                                       (inside / "f.txt").string() + std::string(1, '\0'), std::string("5")}) {
            EXPECT_EQ(run(bad), "") << c.name;
            EXPECT_TRUE(Eval<bool>("done ~= true")) << c.name << " reached " << bad;
        }
        // The outside file is read back because a call could report failure and still have
        // truncated or replaced it.
        std::ifstream in(outside / "f.txt");
        // The extra parentheses around the first iterator keep this line from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "outside") << c.name;
        EXPECT_TRUE(fs::exists(outside / "f.txt")) << c.name;
    }
    // os.rename's second path is checked too; a refusal answers as the function fails.
    std::ofstream(inside / "f.txt") << "inside";
    // select('#') counts nil results as well, so this pins exactly two values with nil first.
    EXPECT_TRUE(Eval<bool>("select('#', os.rename(inside .. '/f.txt', outside .. '/moved')) == 2 and "
                           "os.rename(inside .. '/f.txt', outside .. '/moved') == nil"));
    EXPECT_FALSE(fs::exists(outside / "moved"));
    // io.lines raises instead of returning nil, so the refusal text arrives through Run.
    EXPECT_NE(Run("io.lines(outside .. '/kept.txt')").find("outside the persistent and streaming folders"), std::string::npos);
    // Without a guard no path is allowed.
    script::Env bare;
    // A second environment has its own globals, so the path must be set again.
    bare.SetGlobal("outside", outside.string());
    EXPECT_TRUE(bare.Eval<bool>("return io.open(outside .. '/kept.txt', 'rb') == nil", "chunk"));
    fs::remove_all(base);
}

TEST_F(BindingTest, PrecompiledChunksAreRefusedEverywhere) {
    env.AddLoader([](std::string& name) -> std::optional<std::string> {
        // The chunk opens with the escape byte and "Lua" that mark a precompiled chunk; the rest
        // is filler, not a real function.
        if (name == "Dumped") return std::string("\x1bLua\x54") + std::string(40, '\x01');
        if (name == "Text") return std::string("return 'text'");
        // Any other name, such as 'Missing' below, is unknown to the loader, and loadfile then
        // returns nil instead of raising.
        return std::nullopt;
    });
    const struct {
        const char* code;
        const char* message;  // in the error; "" when it runs
    } cases[] = {
        {"require('Dumped')", "Dumped: precompiled chunks are refused"},
        {"assert(loadfile('Dumped'))", "Dumped: precompiled chunks are refused"},
        {"dofile('Dumped')", "Dumped: precompiled chunks are refused"},
        {"assert(load(string.dump(function() return 1 end), 'dumped'))", "dumped: precompiled chunks are refused"},
        {"assert(load(string.dump(function() return 1 end), 'dumped', 'b'))", "dumped: precompiled chunks are refused"},
        {"assert(load('\\27Lua garbage', '=tampered', 'bt'))", "tampered: precompiled chunks are refused"},
        {"local s = string.dump(function() return 1 end); local i = 0; "
         "assert(load(function() i = i + 1; return i == 1 and s or nil end, 'reader'))", "reader: precompiled chunks are refused"},
        {"assert(load('return 1')() == 1)", ""},
        {"assert(load('return x', 'env', 't', { x = 3 })() == 3)", ""},
        {"assert(loadfile('Text')() == 'text' and dofile('Text') == 'text')", ""},
        {"assert(loadfile('Text', 't', {})() == 'text')", ""},
        {"assert(loadfile('Missing') == nil)", ""},
        {"dofile()", "a module name is required"},
    };
    for (const auto& c : cases) {
        // load and loadfile report failure as nil plus a message, so the rows wrap them in assert
        // to turn that message into an error Run can return.
        const std::string error = Run(c.code);
        if (!*c.message)
            EXPECT_EQ(error, "") << c.code << ": " << error;
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << c.code << ": " << error;
    }
    // The host's own chunks are text too.
    EXPECT_THROW(env.DoString(std::string("\x1bLua\x54") + std::string(40, '\0'), "hostchunk"), script::LuaException);
}

}  // namespace
}  // namespace bindtest
