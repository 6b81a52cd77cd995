/*
 * Exercises the helpers that LuaCommonFunction offers to scripts: text files, patch loading,
 * clipboard, banned words, screen captures, downloads and unzipping. The fixture points the
 * application's persistent and streaming folders into a temporary folder, and the tests check both
 * the files there and the captured log. Some tests call the helpers from C++, others go through a
 * Lua environment, where a loaded patch must change what scripts see. Patches, banned words,
 * logger and settings are shared by the process, so TearDown clears them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "services/game_log.h"
#include "services/routine_root.h"
#include "data/filter_sensitive_words.h"
#include "engine/platform/application.h"
#include "engine/asset_types.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/lua_common_function.h"
#include "script/env.h"
#include "script/hot_patch.h"
#include "script/lua_exception.h"
#include "resources/transfer_support.h"

using namespace transfer_test;

namespace {

// Turns "/sub/f.txt" into "$sub$f.txt", the form in which most of the file helpers take their
// paths.
std::string Dollars(std::string path) {
    std::replace(path.begin(), path.end(), '/', '$');
    return path;
}

class CommonFunctionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Settings are reset first and the folders set afterwards; the other order would wipe the
        // folders again.
        engine::Application::Reset();
        engine::Application::settings().persistentDataPath = persist;
        engine::Application::settings().streamingAssetsPath = streaming;
        fs::create_directories(persist);
        fs::create_directories(streaming);
        // An empty argument and the level All let the helpers' log lines reach the capture that
        // the tests search.
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    }
    void TearDown() override {
        script::HotPatch::Clear();
        FilterSensitiveWords::Reset();
        GameLog::Reset();
        engine::Application::Reset();
    }

    engine::Player player;
    engine::LogCapture log;
    // tmp must stay declared above persist and streaming, because their initialisers use it and
    // members are built in order of declaration.
    TempDir tmp{"lcf"};
    std::string persist = tmp / "persist";
    std::string streaming = tmp / "streaming";
};

}  // namespace

TEST_F(CommonFunctionTest, TextFilesTakeDollarPathsExceptDeletFile) {
    std::string file = persist + "/sub/f.txt";
    LuaCommonFunction::SaveStringToFile(Dollars(file), "hello 你好");
    EXPECT_TRUE(log.Contains("SaveStringToFile :" + file));
    // Saving puts the three-byte UTF-8 mark in front of the text, and reading takes it off again,
    // so the round trip gives back the plain string.
    EXPECT_EQ(ReadFile(file), "\xEF\xBB\xBF" "hello 你好");
    EXPECT_TRUE(LuaCommonFunction::Exists(Dollars(file)));
    EXPECT_EQ(LuaCommonFunction::ReadStringFormFile(Dollars(file)), "hello 你好");
    EXPECT_TRUE(log.Contains("ReadStringFormFile :" + file));

    // DeletFile keeps the "$": it looks for a file whose name has them.
    LuaCommonFunction::DeletFile(Dollars(file));
    // Deletion was asked for with "$" in place of "/", so it named another file and this one
    // stays.
    EXPECT_TRUE(fs::exists(file));
    std::string dollarName = persist + "/a$b.txt";
    WriteFile(dollarName, "x");
    // The file is there on disk, but Exists looks for "a/b.txt" and finds nothing.
    EXPECT_FALSE(LuaCommonFunction::Exists(dollarName)) << "Exists reads the \"$\" as a separator";
    LuaCommonFunction::DeletFile(dollarName);
    EXPECT_FALSE(fs::exists(dollarName));
    LuaCommonFunction::DeletFile(file);
    EXPECT_FALSE(fs::exists(file));

    log.Clear();
    // A missing file gives no value and a warning, which a caller can tell apart from an empty
    // text.
    EXPECT_EQ(LuaCommonFunction::ReadStringFormFile(Dollars(persist + "/none.txt")), std::nullopt);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "没有找到该文件"));
    EXPECT_FALSE(LuaCommonFunction::Exists(Dollars(persist + "/none.txt")));

    // The streaming folder is readable too.
    WriteFile(streaming + "/s.txt", "packaged");
    EXPECT_EQ(LuaCommonFunction::ReadStringFormFile(Dollars(streaming + "/s.txt")), "packaged");
}

TEST_F(CommonFunctionTest, PathsOutsideTheTwoFoldersAreRefused) {
    std::string outside = tmp / "outside.txt";
    WriteFile(outside, "keep me");
    // Begins with the persistent folder but climbs out of it to the same outside.txt, so a check
    // on the unresolved start of the path would let it through.
    std::string climbing = persist + "/../outside.txt";
    for (const std::string& path : {outside, climbing}) {
        SCOPED_TRACE(path);
        log.Clear();
        EXPECT_FALSE(LuaCommonFunction::Exists(Dollars(path)));
        EXPECT_EQ(LuaCommonFunction::ReadStringFormFile(Dollars(path)), std::nullopt);
        LuaCommonFunction::SaveStringToFile(Dollars(path), "overwritten");
        LuaCommonFunction::DeletFile(path);
        EXPECT_EQ(ReadFile(outside), "keep me");
        // One message for each of the four calls above: Exists, read, save and delete. The log is
        // cleared at the top of the loop, so the count does not run over from the first path.
        EXPECT_EQ(log.Count("is outside the persistent and streaming folders"), 4u);
    }
    // A folder that only starts like the persistent one is not inside it.
    WriteFile(persist + "-twin/t.txt", "t");
    EXPECT_FALSE(LuaCommonFunction::Exists(Dollars(persist + "-twin/t.txt")));
}

TEST_F(CommonFunctionTest, LoadPatchFindsThePatchInTheEditorAndOnADevice) {
    auto& settings = engine::Application::settings();
    std::string editorPatch = streaming + "/StreamingResources/Patch/GameScripts.patch.bytes";
    // On a device the path also contains the application version, so a patch stored for one
    // version is not found by another.
    std::string devicePatch = persist + "/Updates/" + settings.version + "/StreamingResources/Patch/GameScripts.patch.bytes";
    struct Case {
        const char* name;
        bool editor;
        std::string path;
    } cases[] = {{"editor", true, editorPatch}, {"device", false, devicePatch}};
    // An entry names the class, the method, its kind and the Lua source, whose returned function
    // takes the method's place.
    const std::string patch = script::HotPatch::Write(
        {{"LuaCommonFunction", "CheckBannedWord", script::HotPatch::Kind::Static, "return function(t) return 'ok' end"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // settings is a reference, so the switch reaches PatchPath and LoadPatch at once.
        settings.isEditor = c.editor;
        EXPECT_EQ(LuaCommonFunction::PatchPath(), c.path);
        log.Clear();
        LuaCommonFunction::LoadPatch();
        // Without a file LoadPatch warns and leaves the patch count at 0; it does not throw.
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "没有patch:" + c.path));
        EXPECT_EQ(script::HotPatch::Count(), 0u);

        WriteFile(c.path, patch);
        log.Clear();
        LuaCommonFunction::LoadPatch();
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "fix热更路径: " + c.path));
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "加载fix热更新完成"));
        EXPECT_EQ(script::HotPatch::Count(), 1u);
        // Takes the patch out again, since the next case expects to start from a count of 0.
        script::HotPatch::Clear();
    }
}

TEST_F(CommonFunctionTest, LoadPatchFromLuaReplacesHostMethodsAndReportsBadPatches) {
    engine::Application::settings().isEditor = true;
    std::string path = LuaCommonFunction::PatchPath();
    using script::HotPatch;
    script::Env env;
    // Turns a Lua error into its message and success into an empty string, so that the cases below
    // can compare results without their own try blocks.
    auto run = [&](const std::string& code) -> std::string {
        try {
            env.DoString(code);
            return "";
        } catch (const script::LuaException& e) {
            return e.message();
        }
    };
    // The host method is looked up when exists() runs, not when it is defined, so the same
    // function shows the state before and after a patch.
    env.DoString("function exists() return Host.LuaCommonFunction.Exists('nothing$here') end");
    EXPECT_FALSE(env.Call<bool>("exists"));

    // The patch source receives the method it replaces as its argument. The new function answers
    // true for 'nothing$here' and passes other paths on to the original.
    WriteFile(path, HotPatch::Write({{"LuaCommonFunction", "Exists", HotPatch::Kind::Static,
                                      "local original = ...\n"
                                      "return function(p) return p == 'nothing$here' or original(p) end"}}));
    EXPECT_EQ(run("Host.LuaCommonFunction.LoadPatch()"), "");
    EXPECT_TRUE(env.Call<bool>("exists"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "加载fix热更新完成"));

    // A damaged patch and one naming a missing method: the error reaches Lua after the file is
    // closed, the completion is not reported, and the patch in force stays.
    std::string damaged = HotPatch::Write({{"LuaCommonFunction", "Exists", HotPatch::Kind::Static, "return print"}});
    // Flips a single bit near the end and keeps the length, so the case depends on the checksum to
    // notice the change.
    damaged[damaged.size() - 6] ^= 1;
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"damaged", damaged, "checksum"},
        {"missing method",
         HotPatch::Write({{"LuaCommonFunction", "NoSuchMember", HotPatch::Kind::Static, "return print"}}),
         "LuaCommonFunction.NoSuchMember"},
        {"not a patch", "patch bytes", "bad magic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        log.Clear();
        std::string error = run("Host.LuaCommonFunction.LoadPatch()");
        // Each case has its own text to find, so a patch refused for another reason fails the
        // test.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "fix热更路径: " + path));
        EXPECT_FALSE(log.Contains("加载fix热更新完成"));
        // remove returns true only if the file was there, so this also shows that a refused patch
        // is not deleted by the loader.
        EXPECT_TRUE(fs::remove(path));
        // Unpatched, this call gave false; true therefore means that the first patch still works
        // after the refused one.
        EXPECT_TRUE(env.Call<bool>("exists"));
    }
    // The host keeps running.
    player.Step(1.0 / 60);
    // A method that was not patched still answers, in the same environment that saw the errors.
    EXPECT_EQ(run("assert(Host.LuaCommonFunction.CheckBannedWord('abc') == 'abc')"), "");
}

TEST_F(CommonFunctionTest, ClipboardDebugFlagBannedWordsAndCaptures) {
    LuaCommonFunction::set_systemCopyBuffer("copied");
    // The helper and the application share one clipboard, so a value set through one is read
    // through the other.
    EXPECT_EQ(engine::Application::clipboard(), "copied");
    EXPECT_EQ(LuaCommonFunction::systemCopyBuffer(), "copied");
    EXPECT_FALSE(LuaCommonFunction::isDebugBuild());
    engine::Application::settings().isDevelopmentBuild = true;
    EXPECT_TRUE(LuaCommonFunction::isDebugBuild());

    FilterSensitiveWords::InitializeFromText("bad\n坏蛋\n");
    // One star stands for one character, not one byte: "bad" becomes three stars and 坏蛋 two,
    // although it takes six bytes in UTF-8.
    EXPECT_EQ(LuaCommonFunction::CheckBannedWord("a bad 坏蛋 day"), "a *** ** day");
    EXPECT_EQ(LuaCommonFunction::CheckBannedWord("fine"), "fine");

    engine::Application::settings().screenWidth = 640;
    engine::Application::settings().screenHeight = 360;
    engine::Texture2D* a = LuaCommonFunction::CaptureCamera();
    engine::Texture2D* b = LuaCommonFunction::CaptureCamera();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    EXPECT_EQ(a->width(), 640);
    EXPECT_EQ(a->height(), 360);
    // The Ref turns false once its texture is destroyed, which lets the checks below see whether b
    // survives the destruction of a and a further capture.
    engine::Ref<engine::Texture2D> keepB(b);
    engine::Object::DestroyImmediate(a);
    EXPECT_TRUE(keepB);
    LuaCommonFunction::CaptureCamera();  // drops the destroyed one
    EXPECT_TRUE(keepB) << "a capture lives until it is destroyed";
    engine::Object::DestroyImmediate(b);
}

TEST_F(CommonFunctionTest, LuaReachesDownloadAndUnzipByName) {
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    engine::GameObject::Create("RoutineRoot")->AddComponent<RoutineRoot>();
    FaultServer server;
    std::string data = RandomBytes(20000, 11);
    server.Put("lua.bin", data);
    WriteFile(tmp.path() / "src/d/x.txt", "from lua");
    // Zipping from inside "src" stores the entry as "d/x.txt", so unpacking creates
    // "unzipped/d/x.txt", the path checked at the end.
    ASSERT_EQ(std::system(("cd " + (tmp / "src") + " && zip -q -r " + (persist + "/x.zip") + " d").c_str()), 0);

    script::Env env;
    env.SetGlobal("url", server.Url("/ok/lua.bin"));
    env.SetGlobal("savePath", persist + "/lua.bin");
    env.SetGlobal("archive", persist + "/x.zip");
    env.SetGlobal("out", persist + "/unzipped");
    // results, job and unzip are globals because the work ends in later frames and separate chunks
    // read them then. The first assert shows that a missing file reaches Lua as nil.
    env.DoString(R"(
        local F = Host.LuaCommonFunction
        assert(F.ReadStringFormFile(savePath) == nil)
        F.systemCopyBuffer = "from lua"
        assert(F.systemCopyBuffer == "from lua")
        results = {}
        job = F.SuperDownLoad(url, savePath, "", function(ok) results[#results + 1] = ok end)
        unzip = F.UnzipFileAsync(archive, out, "")
    )");
    // The two jobs may finish in either order, so the player is stepped until the download
    // callback has run and the unzip reports that it is done.
    ASSERT_TRUE(StepUntil(player, [&] {
        return env.Eval<bool>("return #results > 0 and unzip.isDone", "poll");
    }));
    // The callback must have come exactly once, with true.
    EXPECT_TRUE(env.Eval<bool>("return results[1] == true and #results == 1", "check"));
    EXPECT_TRUE(env.Eval<bool>("return job.isDone and job.progress == 1 and job.totalLength == 20000 and "
                               "job.fileLength == 20000 and job.StatusCode == 200",
                               "job"));
    EXPECT_TRUE(env.Eval<bool>("return unzip.isSuccess and unzip.isEnd and unzip.error == nil and unzip.index == 1",
                               "unzip"));
    // Compares the saved bytes with those served, since matching lengths alone would not show that
    // the content arrived intact.
    EXPECT_EQ(ReadFile(persist + "/lua.bin"), data);
    EXPECT_EQ(ReadFile(persist + "/unzipped/d/x.txt"), "from lua");
    EXPECT_EQ(engine::Application::clipboard(), "from lua");
}
