// The hot-fix host beside the boot host, and the Lua source asset.
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/hot_fix_root.h"
#include "boot/lua_asset.h"
#include "boot/lua_manager.h"
#include "boot/lua_updater.h"
#include "support.h"

namespace luacomp {
namespace {

using namespace restest;

// Gives the two hosts a temporary content folder with one Lua module each. Both modules set the
// global who, to 'boot' or 'hotfix', so a test can tell which VM it is looking at. The folder is
// declared first and is therefore removed last, after the capture and the player are gone.
struct HotFixTest : ::testing::Test {
    void SetUp() override {
        engine::Application::Reset();
        auto& s = engine::Application::settings();
        s.dataPath = dir.str();
        s.isEditor = true;  // content folders, not bundles
        ResourcesManager::UsedAssetBundle = false;
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
        // The hooks are static and would carry over between tests, so they are cleared on both
        // sides.
        ResetHooks();
        WriteFile(dir.path() / "GameContent/LuaCode/LuaGame/Main.txt",
                  "GameMain = { Start = function() end, Dispose = function() end } who = 'boot'");
        // Main.txt belongs to the boot VM and this module to the hot-fix VM. LoadHotfix and Update
        // leave traces in globals, and ticks starts as nil, hence the "or 0" on the first call.
        WriteFile(dir.path() / "GameContent/LuaCode/LuaGame/HotfixLoader.txt", R"(
            who = 'hotfix'
            _clientEnv = { LoadHotfix = function() loaded = true end }
            function Update() ticks = (ticks or 0) + 1 end
        )");
    }
    void TearDown() override {
        ResetHooks();
        GameLog::Reset();
        engine::Application::Reset();
    }
    TempDir dir;
    engine::Player player;
    engine::LogCapture log;
};

TEST_F(HotFixTest, RunsItsOwnVmBesideTheBootVmAndItsTeardownLeavesTheBootVmWorking) {
    auto* boot = engine::GameObject::Create("GameRoot")->AddComponent<LuaManager>();
    // The boot VM is created first by a direct call, while the hot-fix VM comes up in the first
    // stepped frame. That order decides which one ends up active.
    boot->InitLua();
    auto* hot = engine::GameObject::Create("HotFix")->AddComponent<HotFixRoot>();
    player.Step(0.016);  // starts the hot-fix root
    // A further frame gives the updater the chance to run; the check below asks for at least one
    // tick rather than an exact number.
    player.Step(0.016);
    // Held in a local because the VM is asked about its state after its root has been destroyed.
    auto hotVm = hot->env();
    ASSERT_TRUE(hotVm);
    EXPECT_NE(hotVm, boot->Env());
    EXPECT_EQ(LuaLoader::activeLuaEnv, hotVm) << "the VM made last is the active one";
    EXPECT_EQ(hotVm->Get<std::string>("who"), "hotfix");
    EXPECT_TRUE(hotVm->Get<bool>("loaded"));
    EXPECT_EQ(boot->Env()->Get<std::string>("who"), "boot");
    EXPECT_GE(hotVm->Get<int>("ticks"), 1) << "its own updater calls its Update";
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "构建lua环境"));
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "LoadHotfix"));
    // Host classes are reachable in each VM on its own.
    hotVm->DoString("Host.luaComponent.luaStart = function() end");
    boot->Env()->DoString("assert(Host.LuaLoadManager ~= nil)");

    engine::Object::DestroyImmediate(hot->gameObject());
    EXPECT_FALSE(hotVm->IsAlive());
    // The hook was set from the hot-fix VM a few lines up. Left in place, it would lead into a VM
    // that is no longer alive.
    EXPECT_FALSE(luaComponent::luaStart) << "its teardown clears the hooks";
    ASSERT_TRUE(boot->Env()->IsAlive());
    // Running a chunk shows that the boot VM still executes code, which is more than IsAlive
    // reports.
    EXPECT_EQ(boot->Env()->Eval<int>("return 20 + 22", "t"), 42);
    player.Step(0.016);
    EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Messages().back();
}

TEST_F(HotFixTest, AMissingLoadHotfixEndsStartBeforeTheUpdaterIsBound) {
    // Replaces the whole module before the root starts, so _clientEnv is never defined. The load
    // error is logged, and the later call to LoadHotfix then fails on a nil value.
    WriteFile(dir.path() / "GameContent/LuaCode/LuaGame/HotfixLoader.txt", "error('loader broke')");
    auto* hot = engine::GameObject::Create("HotFix")->AddComponent<HotFixRoot>();
    player.Step(0.016);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "loader broke")) << "logged, start goes on";
    EXPECT_TRUE(log.Contains("attempt to call a nil value ('_clientEnv.LoadHotfix')"));
    EXPECT_FALSE(hot->luaUpdater);
    // The log type matters: the error text above also contains this name, but the warning that
    // follows a successful call must be absent.
    EXPECT_FALSE(log.Contains(engine::LogType::Warning, "LoadHotfix"));
}

TEST_F(HotFixTest, LuaAssetRequireTriesEachPrefixAndDecodingNeedsTheKey) {
    engine::Application::settings().extra["xxteaKey"] = "abcdefghijkl";
    const std::string source = "return 'deciphered'";
    // The key is taken from the settings, so it has to be stored there before this call.
    auto cipher = boot::xxtea::Encrypt({source.begin(), source.end()}, LuaAsset::LuaAssetKey());
    // Guards the rest of the test: if encryption returned its input, a loader that skipped
    // decoding would pass.
    ASSERT_NE(std::string(cipher.begin(), cipher.end()), source);
    auto asset = [](bool encode, const std::vector<std::uint8_t>& data) {
        return engine::Json{{"type", "LuaAsset"}, {"fields", {{"encode", encode}, {"data", data}}}}.dump();
    };
    // The two assets lie under different prefixes, one below lua/utility and one directly below
    // lua, so finding both takes more than one lookup path.
    WriteFile(dir.path() / "Resources/lua/utility/game/util.asset.json", asset(true, cipher));
    WriteFile(dir.path() / "Resources/lua/game/plain.asset.json", asset(false, {'o', 'k'}));

    // Dots become folder separators and the trailing .lua is dropped, so this name leads to
    // game/util below a prefix.
    std::string dotted = "game.util.lua";
    auto util = LuaAsset::Require(dotted);
    ASSERT_TRUE(util);
    EXPECT_EQ(std::string(util->begin(), util->end()), source);
    auto plain = LuaAsset::Require("game.plain", "", 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "ok");
    EXPECT_FALSE(LuaAsset::Require("game.none", "", 0));
    EXPECT_FALSE(LuaAsset::Require("", "", 0));

    // Without a key, or with the wrong one, nothing is decoded.
    engine::Application::settings().extra.erase("xxteaKey");
    // The same module was decoded above with the key present. That it now fails shows the earlier
    // result is not reused.
    EXPECT_FALSE(LuaAsset::Require("game.util", "", 0));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no key is set"));
    EXPECT_FALSE(boot::xxtea::Decrypt(cipher, "wrongwrongwr"));
    // Every length round-trips, including those that are not whole words.
    for (size_t n : {1u, 3u, 4u, 5u, 63u}) {
        std::vector<std::uint8_t> bytes(n);
        // The cast wraps at 256, so the values run 1, 38, 75 and so on up to 223, then 4 for i = 7
        // (260 - 256).
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 1);
        EXPECT_EQ(boot::xxtea::Decrypt(boot::xxtea::Encrypt(bytes, "k"), "k"), bytes) << n;
    }
    // Three bytes are not a whole number of four-byte words, so they cannot be ciphertext and are
    // refused.
    EXPECT_FALSE(boot::xxtea::Decrypt({1, 2, 3}, "k"));
}

}  // namespace
}  // namespace luacomp
