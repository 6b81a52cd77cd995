// Every entry point that takes a file path from Lua, called from Lua with paths that lead out of the
// persistent and streaming folders: a NUL byte, ".." parts, an absolute path and a symbolic link.
// Nothing outside may be read, written, created or deleted, and each call reports the refusal.
#include <gtest/gtest.h>

#include <set>

#include "services/game_log.h"
#include "services/path_utils.h"
#include "services/routine_root.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/platform/application.h"
#include "script/env.h"
#include "resources/transfer_support.h"

using namespace transfer_test;

namespace {

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.insert(fs::relative(e.path(), dir).string());
    return out;
}

class PathConfinementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        engine::Application::Reset();
        engine::Application::settings().persistentDataPath = persist.string();
        engine::Application::settings().streamingAssetsPath = streaming.string();
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        for (auto* d : {&persist, &streaming, &outside}) fs::create_directories(*d);
        fs::create_directory_symlink(outside, persist / "link");
        // A real archive, so an unchecked read of it would succeed.
        WriteFile(persist / "src/in.txt", "inside");
        ASSERT_EQ(std::system(("cd " + (persist / "src").string() + " && zip -q " + (persist / "good.zip").string() +
                               " in.txt")
                                  .c_str()),
                  0);
        server.Put("f", "downloaded bytes");
        engine::GameObject::Create("RoutineRoot")->AddComponent<RoutineRoot>();
    }
    void TearDown() override {
        GameLog::Reset();
        engine::Application::Reset();
    }

    // Puts the outside folder back to its one file.
    void ResetOutside() {
        fs::remove_all(outside);
        fs::create_directories(outside);
        fs::copy_file(persist / "good.zip", outside / "f");
    }

    // A path whose file calls would reach outside/<name>.
    std::string Bad(const std::string& kind, const std::string& name) const {
        if (kind == "NUL")  // reads as persist/<name> up to the end, as outside/<name> up to the NUL
            return (outside / name).string() + std::string(1, '\0') + "/../../persist/" + name;
        if (kind == "..") return (persist / ".." / "outside" / name).string();
        if (kind == "absolute") return (outside / name).string();
        return (persist / "link" / name).string();  // a symbolic link to the outside folder
    }

    engine::Player player;
    engine::LogCapture log;
    TempDir tmp{"confine"};
    fs::path persist = tmp.path() / "persist";
    fs::path streaming = tmp.path() / "streaming";
    fs::path outside = tmp.path() / "outside";
    FaultServer server;
};

TEST_F(PathConfinementTest, EveryLuaPathEntryPointRefusesPathsLeadingOut) {
    struct Row {
        const char* entry;
        const char* name;     // the file or folder the bad path points at, outside
        const char* call;     // Lua run with the bad path in `p`
        const char* refused;  // Lua that is true once the call has ended refused
    };
    const Row rows[] = {
        {"LuaCommonFunction.Exists", "f", "r = F.Exists(p)", "r == false"},
        {"LuaCommonFunction.ReadStringFormFile", "f", "r = F.ReadStringFormFile(p)", "r == nil"},
        {"LuaCommonFunction.SaveStringToFile", "f", "F.SaveStringToFile(p, 'overwritten')", "true"},
        {"LuaCommonFunction.SaveStringToFile new", "new.txt", "F.SaveStringToFile(p, 'created')", "true"},
        {"LuaCommonFunction.DeletFile", "f", "F.DeletFile(p)", "true"},
        {"LuaCommonFunction.UnzipFileAsync archive", "f", "r = F.UnzipFileAsync(p, persist .. '/out', '')",
         "r.isEnd and not r.isSuccess"},
        {"ZipUtility.UnzipFileAsync archive", "f", "r = Z.UnzipFileAsync(p, persist .. '/out', '')",
         "r.isEnd and not r.isSuccess"},
        {"ZipUtility.UnzipFileAsync output", "d", "r = Z.UnzipFileAsync(persist .. '/good.zip', p, '')",
         "r.isEnd and not r.isSuccess"},
        {"ZipUtility.ZipAsync source", "f", "r = Z.ZipAsync(p, persist .. '/packed.zip', '')",
         "r.isEnd and not r.isSuccess"},
        {"ZipUtility.ZipAsync output", "f", "r = Z.ZipAsync(persist .. '/src', p, '')", "r.isEnd and not r.isSuccess"},
        {"HttpDownLoad.Load", "dl", "r = nil; D.Load(url, p, '', function(ok) r = ok end)", "r == false"},
        {"HttpDownLoad.DownLoad", "dl", "r = D(); r:DownLoad(url, p)", "r.isStop and not r.isDone"},
        {"LuaCommonFunction.SuperDownLoad", "dl", "r = nil; F.SuperDownLoad(url, p, '', function(ok) r = ok end)",
         "r == false"},
        {"EncryptHelper.EncyptFile", "f", "r = pcall(E.EncyptFile, p, '0123456789abcdef')", "r == false"},
    };
    script::Env env;
    env.SetGlobal("persist", persist.string());
    env.SetGlobal("url", server.Url("/ok/f"));
    env.DoString("F, Z, D, E = Host.LuaCommonFunction, Host.ZipUtility, Host.HttpDownLoad, Host.EncryptHelper");
    for (const Row& row : rows) {
        for (const char* kind : {"NUL", "..", "absolute", "symlink"}) {
            SCOPED_TRACE(std::string(row.entry) + " with " + kind);
            ResetOutside();
            std::string before = ReadFile(outside / "f");
            env.SetGlobal("p", Bad(kind, row.name));
            env.DoString(row.call);
            std::string check = std::string("return ") + row.refused;
            EXPECT_TRUE(StepUntil(player, [&] { return env.Eval<bool>(check, "refused"); }, std::chrono::seconds(5)));
            for (int i = 0; i < 3; ++i) player.Step(1.0 / 60);  // a job that did start would have written by now
            EXPECT_EQ(Listing(outside), std::set<std::string>{"f"});
            EXPECT_EQ(ReadFile(outside / "f"), before);
        }
    }
    EXPECT_TRUE(server.Requests().empty()) << "no download was started";
}

TEST(PathConfinementHelpersTest, ContainmentAndRelativeNames) {
    TempDir tmp("helpers");
    fs::path root = tmp.path() / "root";
    fs::create_directories(root / "sub");
    fs::create_directories(tmp.path() / "root-twin");
    fs::create_directory_symlink(tmp.path(), root / "up");
    struct Case {
        std::string path;
        bool inside;
    };
    const Case cases[] = {
        {root.string(), true},
        {(root / "sub/new/file").string(), true},
        {(root / "sub/../file").string(), true},
        {(root / "../root-twin/x").string(), false},
        {(tmp.path() / "root-twin").string(), false},
        {(root / "up/x").string(), false},
        {(root / "x").string() + std::string(1, '\0'), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PathUtils::IsWithinFolder(root.string(), c.path), c.inside) << c.path;
    EXPECT_FALSE(PathUtils::IsWithinFolder("", root.string()));

    struct Name {
        std::string name, relative;
    };
    const Name names[] = {
        {"a/b.txt", "a/b.txt"},       {"a\\b/./c", "a/b/c"},   {"a/../b", "b"},    {"../b", ""},
        {"a/../../b", ""},            {"/etc/passwd", ""},     {"C:/x", ""},       {"", ""},
        {std::string("a\0b", 3), ""}, {"a//b/", "a/b"},
    };
    for (const Name& n : names) EXPECT_EQ(PathUtils::SafeRelativePath(n.name), n.relative) << n.name;

    // An unset storage folder confines nothing.
    engine::Application::Reset();
    EXPECT_FALSE(PathUtils::IsWithinSpecialPath((root / "x").string(), {SpecialPathType::Persistent}));
    engine::Application::settings().persistentDataPath = root.string();
    EXPECT_TRUE(PathUtils::IsWithinSpecialPath((root / "x").string(), {SpecialPathType::Persistent}));
    EXPECT_FALSE(PathUtils::IsWithinSpecialPath((root / "x").string(), {SpecialPathType::StreamingAssets}));
    engine::Application::Reset();
}

}  // namespace
