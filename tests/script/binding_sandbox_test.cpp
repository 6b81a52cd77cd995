// What scripts cannot reach: modules outside the host's loaders, processes and native libraries.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "binding_support.h"

namespace bindtest {
namespace {

namespace fs = std::filesystem;

// A folder with a Lua module and a native library named "Main", made the working folder for the test.
struct ModuleFolder {
    fs::path dir, previous;
    ModuleFolder() : previous(fs::current_path()) {
        dir = fs::path(::testing::TempDir()) / ("lua_modules_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "Main.lua") << "ranFromFile = true return 'file'";
        std::ofstream(dir / "Main.so") << "not a library";
        fs::current_path(dir);
    }
    ~ModuleFolder() {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
};

TEST_F(BindingTest, RequireNeverFallsThroughToFilesOrNativeLibraries) {
    ModuleFolder folder;
    // Lua's default paths include "./?.lua" and "./?.so"; a script may also point them anywhere.
    env.SetGlobal("dir", folder.dir.string());
    for (const char* setup : {"", "package.path = dir .. '/?.lua;' .. package.path; package.cpath = dir .. '/?.so'"}) {
        EXPECT_EQ(Run(setup), "");
        const std::string error = Run("require('Main')");
        EXPECT_NE(error.find("module 'Main' not found"), std::string::npos) << error;
        EXPECT_NE(error.find("no host module 'Main'"), std::string::npos) << error;
        EXPECT_EQ(error.find("Main.lua"), std::string::npos) << error;
        EXPECT_EQ(error.find("Main.so"), std::string::npos) << error;
        EXPECT_TRUE(Eval<bool>("ranFromFile == nil and package.loaded.Main == nil"));
    }
    // What the host's loaders give is what runs; the built-in "pb" still loads.
    env.AddLoader([](std::string& name) -> std::optional<std::string> {
        if (name == "Main") return std::string("return 'host'");
        return std::nullopt;
    });
    EXPECT_EQ(Eval<std::string>("require('Main')"), "host");
    EXPECT_TRUE(Eval<bool>("type(require('pb').decode) == 'function' and ranFromFile == nil"));
}

TEST_F(BindingTest, ProcessesAndNativeLibrariesAreAbsentTheRestOfTheLibrariesStay) {
    const struct {
        const char* path;
        const char* type;
    } globals[] = {
        {"os.execute", "nil"},        {"io.popen", "nil"},         {"package.loadlib", "nil"},
        {"os.time", "function"},      {"os.getenv", "function"},   {"os.exit", "function"},
        {"io.open", "function"},      {"io.write", "function"},    {"require", "function"},
        {"package.preload", "table"}, {"package.loaded", "table"}, {"package.searchpath", "function"},
        {"string.format", "function"}, {"table.concat", "function"}, {"math.floor", "function"},
        {"utf8.char", "function"},    {"coroutine.wrap", "function"}, {"debug.traceback", "function"},
        {"load", "function"},         {"dofile", "function"},
    };
    for (const auto& g : globals)
        EXPECT_EQ(Eval<std::string>(std::string("type(") + g.path + ")"), g.type) << g.path;
    // Two searchers: package.preload, then the host's loaders.
    EXPECT_EQ(Eval<int>("#package.searchers"), 2);
}

}  // namespace
}  // namespace bindtest
