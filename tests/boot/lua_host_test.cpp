/*
 * Drives the Lua host end to end: each test writes scripts into a temporary content folder, starts
 * a LuaManager on them and checks the outcome in captured log lines, Lua globals and VM state.
 * Starting reads the modules and descriptors, runs Main and calls GameMain.Start; later frames
 * come from stepping the player. Destroying the manager's object runs the teardown path, where
 * hooks are cleared before GameMain.Dispose. The settings, log and event hooks are process-wide,
 * so they are reset around each test. The remaining tests cover hashed names, duplicates, Java
 * callbacks, reloads from inside a script and refusal of precompiled modules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "services/game_log.h"
#include "services/game_setting.h"
#include "engine/platform/application.h"
#include "engine/platform/java_bridge.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/game_root.h"
#include "boot/lua_manager.h"
#include "boot/lua_updater.h"
#include "boot/sdk_manager.h"
#include "boot/zorn_event_lua_helper.h"
#include "engine/assets/asset_bundle_builder.h"
#include "resources/hash.h"
#include "resources/resource_common.h"
#include "resources/resources_manager.h"
#include "script/env.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Each function prints its arguments, so a test can read from the log what the host passed.
// LateUpdate raises an error in frame 2 only, which lets frame 3 show that one failure does not
// stop later calls.
const char* kMain = R"(
GameMain = {}
local util = require "Util"
function GameMain.Start(descriptors)
  print("start", descriptors.Count, util.twice(21))
end
function GameMain.Sdk(channel, message) print("sdk", channel, message) end
function GameMain.Dispose()
  print("dispose", Host.ZornEventLuaHelper.HostDispatchEventToLuaHandler == nil)
end
function Update(dt, unscaled) frames = (frames or 0) + 1 end
function LateUpdate() if frames == 2 then error("late failed") end end
)";

struct LuaHostTest : ::testing::Test {
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("gh-lua-" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        Application::Reset();
        GameLog::Reset();
        ZornEventLuaHelper::Reset();
        Application::settings().dataPath = dir.string();
        Application::settings().persistentDataPath = (dir / "persistent").string();
        EngineBridge::Resource::ResourcesManager::UsedAssetBundle = false;  // read the content folders
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        Write("GameContent/LuaCode/LuaGame/Main.txt", kMain);
        // The file lies in a subfolder yet Main requires it as plain "Util": the module name is
        // the file name without folder or extension.
        Write("GameContent/LuaCode/LuaFramework/sub/Util.txt", "return { twice = function(x) return 2 * x end }");
        Write("GameContent/ProtoBuf/one.txt", "descriptor-bytes");
    }
    void TearDown() override {
        GameLog::Reset();
        ZornEventLuaHelper::Reset();
        Application::Reset();
        fs::remove_all(dir);
    }
    // Replaces an existing file, which tests use to swap a module written by SetUp. Binary mode
    // keeps the bytes unchanged, as the precompiled chunks need.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    // Start-up is an explicit InitLua() call, and its exceptions reach the caller; tests that
    // expect one create the manager themselves.
    LuaManager* Start() {
        auto* m = GameObject::Create("GameRoot")->AddComponent<LuaManager>();
        m->InitLua();
        return m;
    }
    Player player;
    LogCapture log;
};

}  // namespace

TEST_F(LuaHostTest, LoadsModulesHandsDescriptorsToStartAndRunsTheFrameGlobals) {
    LuaManager* m = Start();
    EXPECT_TRUE(log.Contains("lua脚本加载完成,加载数量2|0"));
    EXPECT_TRUE(log.Contains("pb 数量:1"));
    // The 1 is the single file under ProtoBuf, and 42 is util.twice(21), so this line also proves
    // that Main could require Util.
    EXPECT_TRUE(log.Contains("start\t1\t42"));
    ASSERT_TRUE(m->luaUpdater);
    player.Step(0.016);
    player.Step(0.016);
    // Update had already counted frame 2 when LateUpdate raised its error, so the counter stands
    // at 2.
    EXPECT_EQ(m->Env()->Get<int>("frames"), 2);
    EXPECT_TRUE(log.Contains(LogType::Error, "luaLateUpdate err : "));
    EXPECT_TRUE(log.Contains("late failed"));
    player.Step(0.016);  // the next frame calls the globals again
    EXPECT_EQ(m->Env()->Get<int>("frames"), 3);
}

TEST_F(LuaHostTest, HashedModuleNamesWithEncryptLua) {
    // Removes the plainly named modules from SetUp, leaving just the three files written below.
    fs::remove_all(dir / "GameContent/LuaCode");
    Write("GameContent/LuaCode/LuaGame/" + hash::hashGen(std::string_view("Main")) + ".txt",
          "GameMain = { Start = function() print('hashed ok', require('Util')) end }");
    Write("GameContent/LuaCode/LuaGame/" + hash::hashGen(std::string_view("Util")) + ".txt", "return 'util'");
    Write("GameContent/LuaCode/LuaGame/Plain.txt", "return 'plain'");
    Write("Resources/GameSetting.asset.json", R"({"type":"GameSetting","fields":{"encryptLua":true}})");
    Object::DestroyImmediate(GameSetting::Instance().get());  // forget the cached settings asset
    LuaManager* m = Start();
    // The settings object outlives the manager; destroying it here keeps encryptLua from leaking
    // into later tests.
    Object::DestroyImmediate(GameSetting::Instance().get());
    EXPECT_TRUE(log.Contains("lua脚本加载完成,加载数量0|3"));
    EXPECT_TRUE(log.Contains("hashed ok\tutil"));
    EXPECT_EQ(m->Env()->Eval<std::string>("return require(...)", "t", "Util"), "util");
    // Plain.txt is among the 3 files counted above, but it is stored under its readable name, so
    // with encryptLua on a require of "Plain" does not find it.
    EXPECT_THROW(m->Env()->Eval<std::string>("return require(...)", "t", "Plain"), std::exception);
}

TEST_F(LuaHostTest, DuplicateModulesKeepTheFirstAndAMissingStartEndsStartUp) {
    Write("GameContent/LuaCode/LuaEditor/Util.txt", "return { twice = function() return 0 end }");
    Start();
    EXPECT_TRUE(log.Contains(LogType::Error, "重名的lua文件：Util"));
    EXPECT_TRUE(log.Contains("start\t1\t0"));  // LuaEditor is read before LuaFramework: its Util stays

    Write("GameContent/LuaCode/LuaGame/Main.txt", "error('main broke')");
    // A new capture, so that nothing logged by the first start can satisfy the check below.
    LogCapture second;
    auto* m = GameObject::Create("Other")->AddComponent<LuaManager>();
    EXPECT_THROW(m->InitLua(), std::exception);  // GameMain.Start is missing: not guarded
    // The error inside Main is caught and logged; the exception leaving InitLua comes from the
    // step after it, and the updater is not created.
    EXPECT_TRUE(second.Contains(LogType::Error, "main broke"));
    EXPECT_FALSE(m->luaUpdater);
}

TEST_F(LuaHostTest, TeardownClearsHooksBeforeDisposeThenDisposesTheVm) {
    LuaManager* m = Start();
    m->Env()->DoString("Host.ZornEventLuaHelper.HostDispatchEventToLuaHandler = function() end");
    ASSERT_TRUE(ZornEventLuaHelper::HostDispatchEventToLuaHandler);
    std::vector<std::string> order;
    LuaManager::AddLuaEvnDispose(Delegate<void()>([&] { order.push_back("dispose-event"); }));
    // Still queued when the manager is destroyed. Teardown drops it, and the step at the end of
    // the test confirms that it does not run later.
    LuaManager::PostToMainThread([&] { order.push_back("never runs"); });
    // This reference keeps the Env object in existence, so it can still be asked whether its VM is
    // alive after the manager is gone.
    auto env = m->Env();
    Object::DestroyImmediate(m->gameObject());
    EXPECT_EQ(order, (std::vector<std::string>{"dispose-event"}));
    EXPECT_TRUE(log.Contains("dispose\ttrue"));  // hooks read as nil inside GameMain.Dispose
    EXPECT_FALSE(env->IsAlive());
    EXPECT_EQ(LuaLoader::activeLuaEnv, env);  // still the disposed VM
    EXPECT_FALSE(LuaManager::OnLuaEvnDispose());
    player.Step(0.016);
    EXPECT_EQ(order.size(), 1u);
}

TEST_F(LuaHostTest, FailingDisposeIsLoggedAndTeardownStillCompletes) {
    LuaManager* m = Start();
    // Replacing the function after start-up still takes effect, because the call at teardown uses
    // the current GameMain.Dispose.
    m->Env()->DoString("function GameMain.Dispose() error('dispose broke') end");
    auto env = m->Env();
    Object::DestroyImmediate(m->gameObject());
    EXPECT_TRUE(log.Contains(LogType::Error, "dispose broke"));
    EXPECT_FALSE(env->IsAlive());
}

TEST_F(LuaHostTest, SdkCallbacksReachGameMainSdkWithTheChannel) {
    SDKManager* sdk = SDKManager::CreateInstance();
    sdk->game = SDKManager::Game::KESTREL;
    // Java messages are addressed by object name, so the object must carry exactly this name for
    // the SendMessage calls below to arrive.
    EXPECT_EQ(sdk->gameObject()->name(), "SDKManager");
    JavaBridge::SendMessage("SDKManager", "ATUCallBack", "early");  // no Lua host yet: dropped
    EXPECT_TRUE(log.Contains(LogType::Warning, "early"));
    LuaManager* lua = Start();
    JavaBridge::SendMessage("SDKManager", "ATUCallBack", "login-ok");
    EXPECT_TRUE(log.Contains("sdk\t2\tlogin-ok"));

    JavaBridge::ClearCalls();
    sdk->LoginBtnCilck("google");
    sdk->Event("pay");
    // A method the Java side lacks raises no C++ exception: it is logged and not recorded, which
    // leaves 2 calls out of 3.
    sdk->CallJavaEvent("noSuchMethod", std::string("x"));
    auto calls = JavaBridge::Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, "onClick");
    EXPECT_EQ(calls[1].method, "Event");
    // Three calls needed one lookup of the activity, so the result is kept and reused.
    EXPECT_EQ(sdk->activityLookups(), 1);
    EXPECT_TRUE(log.Contains(LogType::Exception, "NoSuchMethodError"));

    // The data of a Java event is any Lua value; Java receives its text form.
    JavaBridge::ClearCalls();
    lua->Env()->DoString(R"(
        local s = Host.SDKManager.Instance
        s:CallJavaEvent("Event", "text")
        s:CallJavaEvent("Event", 12)
        s:CallJavaEvent("Event", 1.5)
        s:CallJavaEvent("Event", true)
        s:CallJavaEvent("Event", nil)
        Host.SdkHelp.CallJavaEvent("Event", {})
    )");
    calls = JavaBridge::Calls();
    std::vector<std::string> data;
    // Tells a call that carried no argument apart from one that carried the text "null".
    for (auto& c : calls) data.push_back(c.args.empty() ? "<none>" : c.args[0]);
    // The sixth call passes a table; the test requires that it arrives but does not compare its
    // text.
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data[0], "text");
    EXPECT_EQ(data[1], "12");
    EXPECT_EQ(data[2], "1.5");
    EXPECT_EQ(data[3], "true");
    EXPECT_EQ(data[4], "null");
    sdk->DestroySelf();
}

// A script may clear or reload its own loader: the VM running the call stays whole until it returns,
// and a VM that outlives its loader finds no more modules.
TEST_F(LuaHostTest, ScriptsClearingOrReloadingTheirOwnLoaderKeepTheRunningVm) {
    LuaManager* m = Start();
    // Only the loader holds its VM while the script runs (raw pointers here).
    script::Env* first = m->Env().get();
    // The static is another owner of the VM. With it released, replacing the loader's VM removes
    // the last outside reference while the script is still running.
    LuaLoader::activeLuaEnv.reset();
    // The first LoadLua() already replaces the VM that is executing this line. Setting Probe
    // afterwards needs the old VM to be intact still.
    first->DoString("local l = Host.LuaManager.Instance.loader; l:LoadLua(); l:LoadLua(); Probe = 1");
    script::Env* second = m->Env().get();
    ASSERT_TRUE(second && second->IsAlive());
    // Compares addresses without touching the old VM. It is not freed before the next step, so the
    // new one cannot have received the same address.
    EXPECT_NE(second, first);
    LuaLoader::activeLuaEnv.reset();
    second->DoString("Host.LuaManager.Instance.loader:Clear(); Probe = 2");
    EXPECT_EQ(m->Env(), nullptr);
    player.Step(0.016);  // frees the retired VMs

    auto orphan = std::make_shared<LuaLoader>();
    orphan->LoadLua();
    auto vm = orphan->env;
    EXPECT_EQ(vm->Eval<int>("return require('Util').twice(2)", "chunk"), 4);
    orphan.reset();
    // Asks for Main because Util was required above, and Lua's require would answer that name from
    // package.loaded without asking the loader.
    EXPECT_THROW(vm->DoString("require('Main')"), std::exception);
}

namespace {
// Compiles the code in a scratch VM without running it and returns the binary chunk, as
// string.dump would.
std::string Dumped(const char* code) {
    std::string out;
    script::Env maker;
    lua_State* L = maker.state();
    luaL_loadstring(L, code);
    // Lua may hand over the chunk in several pieces, so each is appended; returning 0 tells it to
    // continue. The lambda captures nothing because it must convert to a C function pointer, hence
    // the string passed as user data.
    lua_dump(L, [](lua_State*, const void* p, size_t n, void* to) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(p), n);
        return 0;
    }, &out, 0);
    return out;
}
}  // namespace

// Modules packed in bundles, in the streaming folder and in the update folder that overrides it: a
// precompiled one is refused wherever it comes from.
TEST_F(LuaHostTest, PrecompiledModulesInBundlesAndUpdatesAreRefused) {
    Application::settings().platform = RuntimePlatform::IPhonePlayer;  // streaming folder on disk, updates in persistent
    Application::settings().streamingAssetsPath = (dir / "assets").string();
    Application::settings().version = "1.0";
    EngineBridge::Resource::ResourcesManager::UsedAssetBundle = true;
    const std::string dumped = Dumped("ranDumped = true return { twice = function(x) return 0 end }");
    const std::string text = "return { twice = function(x) return 2 * x end }";
    // In the first round the streaming bundle holds the precompiled Util. In the second it holds
    // valid text and the update bundle holds the precompiled one, so a refusal then shows that the
    // update copy was chosen.
    for (bool inUpdate : {false, true}) {
        SCOPED_TRACE(inUpdate ? "update folder" : "streaming folder");
        fs::remove_all(dir);
        auto pack = [&](const std::string& bundle, const std::map<std::string, std::string>& texts, bool update) {
            engine::AssetBundleBuilder b(bundle);
            for (auto& [name, bytes] : texts) b.AddText(name, bytes);
            const std::string path = update ? EngineBridge::Resource::ResourceCommon::GetURLPath(bundle, "", EngineBridge::Resource::ResourceCommon::assetbundleFileSuffix)
                                            : EngineBridge::Resource::ResourceCommon::GetStreamingAssetsPath(bundle);
            std::string lowered = path;
            // Lowers the file name alone and leaves the folders as they are: "a/B/C.x" becomes
            // "a/B/c.x".
            for (size_t i = lowered.rfind('/') + 1; i < lowered.size(); ++i) lowered[i] = static_cast<char>(std::tolower(lowered[i]));
            fs::create_directories(fs::path(lowered).parent_path());
            std::string error;
            // A failed ASSERT inside a lambda leaves the lambda, not the test, so the round would
            // go on with a missing bundle.
            ASSERT_TRUE(b.Write(lowered, &error)) << error;
        };
        // Every script folder gets a bundle, an empty one where the test has no module for it.
        for (const auto& folder : LuaLoader::LUAFILES) {
            std::map<std::string, std::string> texts;
            if (folder == "LuaCode/LuaGame") texts["Main"] = kMain;
            if (folder == "LuaCode/LuaFramework") texts["Util"] = inUpdate ? text : dumped;
            pack(folder, texts, false);
        }
        if (inUpdate) pack("LuaCode/LuaFramework", {{"Util", dumped}}, true);
        pack("ProtoBuf", {{"one", "descriptor-bytes"}}, false);
        LogCapture capture;
        auto* m = GameObject::Create("GameRoot")->AddComponent<LuaManager>();
        EXPECT_THROW(m->InitLua(), std::exception);  // Main failed on its require
        EXPECT_TRUE(capture.Contains(LogType::Error, "Util: precompiled chunks are refused")) << testing::PrintToString(capture.Messages());
        // The VM survives the failed start, so its globals can show whether the refused chunk ran.
        ASSERT_TRUE(m->Env());
        EXPECT_TRUE(m->Env()->Get<script::LuaValue>("ranDumped").IsNil());
        Object::DestroyImmediate(m->gameObject());
    }
}

// A precompiled module (string.dump output) in the game's sources never runs: Lua does not verify
// bytecode. The rest of the sources still load, and the game's own `load` refuses one too.
TEST_F(LuaHostTest, PrecompiledModulesAreRefusedNamingTheModule) {
    const std::string dumped = Dumped("ranDumped = true return { twice = function(x) return 0 end }");
    // Byte 0x1b opens every Lua binary chunk; this confirms that the test really has bytecode in
    // hand.
    ASSERT_EQ(dumped[0], '\x1b');
    // Overwrites the Util from SetUp at the same path, so there is no duplicate that could be
    // loaded in its place.
    Write("GameContent/LuaCode/LuaFramework/sub/Util.txt", dumped);
    auto* m = GameObject::Create("GameRoot")->AddComponent<LuaManager>();
    EXPECT_THROW(m->InitLua(), std::exception);  // Main failed on its require: no GameMain.Start
    EXPECT_TRUE(log.Contains(LogType::Error, "Util: precompiled chunks are refused"));
    EXPECT_FALSE(log.Contains("start\t1"));
    EXPECT_TRUE(m->Env()->Get<script::LuaValue>("ranDumped").IsNil());
    // The chunk travels as an argument because it holds arbitrary bytes. load reports failure by
    // returning nil and a message, and the comparison uses the nil.
    EXPECT_TRUE(m->Env()->Eval<bool>("return load(...) == nil", "chunk", dumped));
}
