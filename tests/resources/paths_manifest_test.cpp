// Manifest rows, keys and load paths, the bundle path rules and reading the manifest's lists.
#include "fixture.h"

namespace restest {
namespace {

using engine::RuntimePlatform;

// Checks how a manifest row turns into the file a bundle is loaded from. AssetInfo splits a path
// into key, lower-case folder and suffix, and joins the folder with the Guid. ResourceCommon puts
// the platform's update or packaged root before that and picks the update file if it exists.
// GetAssetInfo reads five parallel lists into records found by key. The path tests change the
// global Application settings, so they reset them before and after.
TEST(AssetInfoTest, KeysLoadPathsAndSuffixes) {
    struct Case {
        std::string path, guid, key, directories, loadPath, suffix;
    };
    // For "Art/Icon/Coin.png" with Guid "3fa1", the text before the last "." is the key, and the
    // lower-cased folder plus the Guid is the load path. Backslashes become "/" in the load path
    // but stay in the key.
    const Case cases[] = {
        {"Art/Icon/Coin.png", "3fa1", "Art/Icon/Coin", "art/icon/", "art/icon/3fa1", "png"},
        // Folder case goes on disk in lower case; key and Guid keep theirs.
        {"UI/MainMenu/Panel.prefab", "AbC9", "UI/MainMenu/Panel", "ui/mainmenu/", "ui/mainmenu/AbC9", "prefab"},
        // The last "." of the whole text counts.
        {"Art/ver1.2/icon", "g", "Art/ver1", "art/ver1.2/", "art/ver1.2/g", "2/icon"},
        {"Art\\Win\\x.mat", "g", "Art\\Win\\x", "art/win/", "art/win/g", "mat"},
        {"res.json", "r1", "res", "", "r1", "json"},
        {"noext", "n", "noext", "", "n", "<none>"},
        {"trailing.", "t", "trailing.", "", "t", ""},
    };
    for (const auto& c : cases) {
        AssetInfo info(c.path, c.guid);
        EXPECT_EQ(info.PathWithOutSuffix(), c.key) << c.path;
        EXPECT_EQ(info.Directories(), c.directories) << c.path;
        EXPECT_EQ(info.LoadPath(), c.loadPath) << c.path;
        EXPECT_EQ(info.Suffix().value_or("<none>"), c.suffix) << c.path;
    }
    // The odd capitals show that isTemplate ignores case in the suffix, while Name and longPath
    // keep it as written.
    AssetInfo prefab("A/B.PreFab", "x");
    EXPECT_TRUE(prefab.isTemplate());
    EXPECT_FALSE(prefab.isMaterial());
    EXPECT_EQ(prefab.Name(), "B.PreFab");
    EXPECT_EQ(prefab.NameWithOutSuffix(), "B");
    EXPECT_EQ(prefab.longPath(), "Assets/GameContent/A/B.PreFab");
}

TEST(ResourceCommonTest, UpdateAndPackagedPathsPerPlatform) {
    engine::Application::Reset();
    auto& s = engine::Application::settings();
    s.persistentDataPath = "/p";
    s.dataPath = "/d";
    s.streamingAssetsPath = "/s";
    s.version = "2.3.4";
    struct Case {
        RuntimePlatform platform;
        std::string update, packaged;
    };
    // Windows looks for updates under dataPath, the other platforms with an update folder under
    // persistentDataPath. The Windows player has a second "Updates" after the version. Linux has
    // no update folder, so just the suffix comes back. Packaged files use streamingAssetsPath
    // except on Android, where they follow dataPath and "!assets/".
    const Case cases[] = {
        {RuntimePlatform::Android, "/p/Updates/2.3.4/StreamingResources/art/icon/3fa1.bytes",
         "/d!assets/StreamingResources/art/icon/3fa1.bytes"},
        {RuntimePlatform::IPhonePlayer, "/p/Updates/2.3.4/StreamingResources/art/icon/3fa1.bytes",
         "/s/StreamingResources/art/icon/3fa1.bytes"},
        {RuntimePlatform::OSXEditor, "/p/Updates/2.3.4/StreamingResources/art/icon/3fa1.bytes",
         "/s/StreamingResources/art/icon/3fa1.bytes"},
        {RuntimePlatform::WindowsEditor, "/d/Updates/2.3.4/StreamingResources/art/icon/3fa1.bytes",
         "/s/StreamingResources/art/icon/3fa1.bytes"},
        {RuntimePlatform::WindowsPlayer, "/d/Updates/2.3.4/Updates/StreamingResources/art/icon/3fa1.bytes",
         "/s/StreamingResources/art/icon/3fa1.bytes"},
        {RuntimePlatform::LinuxPlayer, ".bytes", "/s/StreamingResources/art/icon/3fa1.bytes"},
    };
    for (const auto& c : cases) {
        s.platform = c.platform;
        EXPECT_EQ(ResourceCommon::GetURLPath("art/icon/3fa1", "", ".bytes"), c.update) << engine::PlatformName(c.platform);
        EXPECT_EQ(ResourceCommon::GetStreamingAssetsPath("art/icon/3fa1"), c.packaged) << engine::PlatformName(c.platform);
    }
    s.platform = RuntimePlatform::Android;
    // The prefix goes in front unchanged; the third slash belongs to "/p". Without arguments the
    // result is the version's update root, without StreamingResources.
    EXPECT_EQ(ResourceCommon::GetURLPath("x", "file://", ""), "file:///p/Updates/2.3.4/StreamingResources/x");
    EXPECT_EQ(ResourceCommon::GetURLPath(), "/p/Updates/2.3.4/");
    EXPECT_EQ(ResourceCommon::GetStreamingAssetsPath(""), "/d!assets/StreamingResources/");
    engine::Application::Reset();
}

TEST(ResourceCommonTest, TheBundleFileIsTheUpdateFileWhenThereElseThePackagedOne) {
    TempDir dir;
    engine::Application::Reset();
    auto& s = engine::Application::settings();
    s.platform = RuntimePlatform::Android;
    s.persistentDataPath = (dir.path() / "p").string();
    s.dataPath = (dir.path() / "d").string();
    s.version = "1.0";
    const std::string update = s.persistentDataPath + "/Updates/1.0/StreamingResources/";
    const std::string packaged = s.dataPath + "!assets/StreamingResources/";
    // The Lua module bundles are looked for with a lower-case file name, their folders kept.
    EXPECT_EQ(ResourceCommon::GetBundleFile("LuaCode/LuaConfig"), packaged + "LuaCode/LuaConfig.bytes");
    EXPECT_EQ(ResourceCommon::GetBundleFile("LuaCode/LuaConfig", true), packaged + "LuaCode/luaconfig.bytes");
    WriteFile(update + "LuaCode/luaconfig.bytes", "x");
    EXPECT_EQ(ResourceCommon::GetBundleFile("LuaCode/LuaConfig", true), update + "LuaCode/luaconfig.bytes");
    EXPECT_EQ(ResourceCommon::GetBundleFile("LuaCode/LuaConfig"), packaged + "LuaCode/LuaConfig.bytes")
        << "without lower-casing the update file of that exact name is missing";
    WriteFile(update + "art/icon/3fa1.bytes", "x");
    EXPECT_EQ(ResourceCommon::GetBundleFile("art/icon/3fa1"), update + "art/icon/3fa1.bytes");
    engine::Application::Reset();
}

TEST(ResourceCommonTest, NameHelpers) {
    // GetFolder reports through GameLog, so a logger that lets warnings pass has to be in place
    // before the capture can see them.
    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    engine::LogCapture log;
    EXPECT_EQ(ResourceCommon::GetFileName("a\\b/c.d.txt", false), "c.d.txt");
    // Just the last suffix is removed, so "c.d.txt" becomes "c.d".
    EXPECT_EQ(ResourceCommon::GetFileName("a\\b/c.d.txt", true), "c.d");
    EXPECT_EQ(ResourceCommon::GetFileName("plain", true), "plain");
    EXPECT_EQ(ResourceCommon::GetFolder("a\\b/c.txt"), "a/b/");
    // Must come before the call with "c.txt", whose warning would stay in the capture and fail
    // this check.
    EXPECT_FALSE(log.Contains("输入路径中没有文件夹"));
    EXPECT_EQ(ResourceCommon::GetFolder("c.txt"), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "输入路径中没有文件夹"));
    EXPECT_FALSE(ResourceCommon::GetFileSuffix("a\\b").has_value());
    // The suffix is whatever follows the last ".", even when that dot is in a folder name, and its
    // backslash is kept.
    EXPECT_EQ(ResourceCommon::GetFileSuffix("a.b\\c").value(), "b\\c");
    GameLog::Reset();
}

class ManifestReadTest : public ManagerTest {
protected:
    // Reads the five lists into a fresh manager's bundle map.
    ResourcesManager* Read(std::vector<std::string> path, std::vector<std::string> refCount, std::vector<std::string> guid,
                           std::vector<std::string> dep, std::vector<std::string> size) {
        ResourcesManager* m = ResourcesManager::CreateInstance();
        // The pointers refer to this function's own parameters, which live until it returns. Their
        // order is fixed: path, reference count, Guid, dependencies, size.
        m->GetAssetInfo({&path, &refCount, &guid, &dep, &size});
        return m;
    }
};

TEST_F(ManifestReadTest, RowsBecomeRecordsByKey) {
    ResourcesManager* m = Read({"Art/Icon/Coin.png", "UI/Panel.prefab", "x/e.txt"}, {"3", "0", "0"}, {"3fa1", "77", "e1"},
                               {"-1", "Common/Atlas,Common/Font", ""}, {"2048", "12", "5"});
    auto coin = m->GetInfo("Art/Icon/Coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->LoadPath(), "art/icon/3fa1");
    // Both "-1" and an empty text, as in the row x/e, mean no dependencies. AllDependencies is
    // then null and not an empty list, so it has to be tested before use.
    EXPECT_FALSE(coin->AllDependencies);
    EXPECT_EQ(coin->CrossRefCount, 3);
    EXPECT_EQ(coin->Size, 2048);
    auto panel = m->GetInfo("UI/Panel");
    ASSERT_TRUE(panel && panel->AllDependencies);
    EXPECT_EQ(*panel->AllDependencies, (std::vector<std::string>{"Common/Atlas", "Common/Font"}));
    EXPECT_FALSE(m->GetInfo("x/e")->AllDependencies);
    EXPECT_EQ(m->GetInfo("Art/Icon/Coin.png"), nullptr) << "lookups are by key, without suffix";
    // The manifest itself always has a record of its own.
    auto base = m->GetInfo("mainfest");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->LoadPath(), "mainfest");
    EXPECT_TRUE(ResourcesManager::isBaseRes("mainfest"));
    EXPECT_FALSE(ResourcesManager::isBaseRes("Mainfest"));
}

TEST_F(ManifestReadTest, DuplicateKeysKeepTheFirstRow) {
    ResourcesManager* m = Read({"a/b.png", "a/b.mat", "a/c.png"}, {"0", "0", "0"}, {"first", "second", "c"}, {"-1", "-1", "-1"},
                               {"1", "1", "1"});
    // a/b.png and a/b.mat share the key a/b. The later row is logged and dropped, and reading goes
    // on with a/c.
    EXPECT_EQ(log_.Count("重复资源名:a/b"), 1u);
    EXPECT_EQ(m->GetInfo("a/b")->Guid, "first");
    // The two are a/b and a/c; the manifest's own record is not counted in this map.
    EXPECT_EQ(m->_fileInfos.size(), 2u);
}

TEST_F(ManifestReadTest, UnsafeAndIncompleteRowsAreRefusedOneByOne) {
    // The lists differ in length on purpose: nine paths, eight counts, Guids and sizes, seven
    // dependencies. ok/d has no dependency entry and still loads, while ok/short has no Guid and
    // does not. The explicit length 8 keeps the zero byte inside the sixth path.
    ResourcesManager* m =
        Read({"ok/a.txt", "../evil.txt", "/abs.txt", "b.txt", "c.txt", std::string("n\0ul.txt", 8), "C:/win.txt", "ok/d.txt", "ok/short.txt"},
             {"1", "1", "1", "1", "1", "1", "1", "x"}, {"ga", "ge", "gabs", "../../x", "sub/../../y", "gn", "gw", "gd"},
             {"-1", "-1", "-1", "-1", "-1", "-1", "-1"}, {"1", "1", "1", "1", "1", "1", "1", "seven"});
    EXPECT_TRUE(m->GetInfo("ok/a"));
    for (const char* key : {"../evil", "/abs", "b", "c", "C:/win"}) EXPECT_FALSE(m->GetInfo(key)) << key;
    // ok/a and ok/d remain, so a refused row doesn't stop the rows after it.
    EXPECT_EQ(m->_fileInfos.size(), 2u);
    // Figures that are not decimal keep their defaults; a row without a Guid is dropped.
    auto d = m->GetInfo("ok/d");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->CrossRefCount, 0);
    EXPECT_EQ(d->Size, 10);
    EXPECT_FALSE(d->AllDependencies);
    EXPECT_FALSE(m->GetInfo("ok/short"));
    // Three bad paths, two Guids that climb out with "..", and the path with a zero byte make six.
    // ok/short is dropped without this message.
    EXPECT_EQ(log_.Count("refused"), 6u);
}

}  // namespace
}  // namespace restest
