// The packer: default bundle rules, the map file, references between bundles, its errors, and the
// packed sample game booting from bundles.
#include "engine/game_object.h"

#include <zlib.h>

#include "engine/assets/assets.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/reflection/object_template.h"
#include "fixture.h"

namespace restest {
namespace {

class IconHolder : public engine::Component {
public:
    engine::Ref<engine::Sprite> icon;
    engine::Ref<engine::TextAsset> text;
};
ENGINE_REGISTER_TYPE(IconHolder, "ResourcesTest.IconHolder") {
    type.Base<engine::Component>().Field("icon", &IconHolder::icon).Field("text", &IconHolder::text);
}

// A valid PNG of the given size (one colour).
std::string Png(int w, int h) {
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& type, const std::string& data) {
        std::string td = type + data;
        return be32(static_cast<std::uint32_t>(data.size())) + td +
               be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
    };
    std::string raw;
    for (int y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(static_cast<size_t>(w) * 4, '\x7f');
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    z.resize(len);
    std::string ihdr = be32(static_cast<std::uint32_t>(w)) + be32(static_cast<std::uint32_t>(h)) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// A RIFF WAVE file: 16-bit stereo at 22050 Hz, `frames` sample frames.
std::string Wav(int frames) {
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
        return s;
    };
    std::string data(static_cast<size_t>(frames) * 4, '\0');
    std::string fmt = le(1, 2) + le(2, 2) + le(22050, 4) + le(22050 * 4, 4) + le(4, 2) + le(16, 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

class PackerTest : public ManagerTest {
protected:
    void Content(const std::string& rel, const std::string& bytes) { WriteFile(content_.path() / rel, bytes); }
    bool Pack(const std::string& mapFile = {}) {
        BundlePacker::Options o;
        o.contentDir = content_.str();
        o.appDir = app_.str();
        o.mapFile = mapFile;
        report_ = {};
        return BundlePacker::Pack(o, report_);
    }
    std::string Streaming() const { return BundlePacker::StreamingFolder(app_.str()); }
    // The manifest's five lists, read back from the written file.
    engine::Json Manifest() {
        auto b = engine::AssetBundle::LoadFromFile(Streaming() + "/mainfest.bytes");
        EXPECT_TRUE(b);
        if (!b) return {};
        auto t = b->LoadAsset<engine::ObjectTemplate>("mainfest");
        engine::Json fields = t->tree()["components"][0]["fields"];
        b->Unload(true);
        return fields;
    }
    std::string Row(const engine::Json& m, const std::string& list, const std::string& path) {
        for (size_t i = 0; i < m["Path"].size(); ++i)
            if (m["Path"][i] == path) return m[list][i].get<std::string>();
        return "<no row>";
    }

    TempDir content_;
    BundlePacker::Report report_;
};

TEST_F(PackerTest, DefaultRulesAndFileLocations) {
    Content("Prefabs/Hero.prefab", R"({"name":"Hero","components":[{"type":"ResourcesTest.IconHolder","fields":{
        "icon":{"asset":"Sprite/Common/Coin.png"},"text":{"asset":"Config/Lines.txt"}}}]})");
    Content("Sprite/Common/Coin.png", Png(32, 16));
    Content("Sprite/Common/Coin.png.meta", R"({"border":[1,2,3,4],"pixelsPerUnit":64})");
    Content("Sprite/Common/Gem.png", Png(8, 8));
    Content("Config/Lines.txt", "line one");
    Content("LuaCode/LuaGame/Main.txt", "print('main')");
    Content("LuaCode/LuaGame/ui/Login.txt", "return {}");
    Content("LuaCode/LuaConfig/Cfg.txt", "return 1");
    Content("ProtoBuf/b.txt", "B");
    Content("ProtoBuf/a.txt", "A");
    Content("Audio/click.wav", Wav(11025));
    Content(".hidden/secret.txt", "not an asset");
    ASSERT_TRUE(Pack()) << (report_.errors.empty() ? "" : report_.errors[0]);
    EXPECT_EQ(report_.manifestRows, 4);

    engine::Json m = Manifest();
    EXPECT_EQ(m["Path"], (engine::Json{"Audio/click.wav", "Config/Lines.txt", "Prefabs/Hero.prefab", "Sprite/Common.spriteatlas"}));
    EXPECT_EQ(Row(m, "Dep", "Prefabs/Hero.prefab"), "Sprite/Common,Config/Lines");
    EXPECT_EQ(Row(m, "Dep", "Config/Lines.txt"), "-1");
    EXPECT_EQ(Row(m, "RefCount", "Sprite/Common.spriteatlas"), "1");
    EXPECT_EQ(Row(m, "RefCount", "Prefabs/Hero.prefab"), "0");
    // Files sit at the lower-case folder + Guid + ".bytes"; the Guid comes from the key.
    std::string guid = Row(m, "Guid", "Prefabs/Hero.prefab");
    EXPECT_EQ(guid, BundlePacker::MakeGuid("Prefabs/Hero"));
    fs::path heroFile = Streaming() + "/prefabs/" + guid + ".bytes";
    ASSERT_TRUE(fs::exists(heroFile));
    EXPECT_EQ(Row(m, "Size", "Prefabs/Hero.prefab"), std::to_string(fs::file_size(heroFile)));
    EXPECT_TRUE(fs::exists(Streaming() + "/sprite/" + BundlePacker::MakeGuid("Sprite/Common") + ".bytes"));
    // Script bundles: their own names, not in the manifest.
    auto lua = engine::AssetBundle::LoadFromFile(Streaming() + "/LuaCode/luagame.bytes");
    ASSERT_TRUE(lua);
    EXPECT_EQ(lua->bundleName(), "LuaCode/LuaGame");
    EXPECT_EQ(lua->GetAllAssetNames(), (std::vector<std::string>{"Main", "Login"}));
    EXPECT_TRUE(fs::exists(Streaming() + "/LuaCode/luaconfig.bytes"));
    auto proto = engine::AssetBundle::LoadFromFile(Streaming() + "/protobuf.bytes");
    ASSERT_TRUE(proto);
    auto all = proto->LoadAllAssets();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(dynamic_cast<engine::TextAsset*>(all[0].get())->text(), "A") << "path order";
    EXPECT_FALSE(fs::exists(Streaming() + "/.hidden"));
}

TEST_F(PackerTest, PackedContentLoadsWithItsDependencies) {
    Content("Prefabs/Hero.prefab", R"({"name":"Hero","components":[{"type":"ResourcesTest.IconHolder","fields":{
        "icon":{"asset":"Sprite/Common/Coin.png"},"text":{"asset":"Config/Lines.txt"}}}]})");
    Content("Sprite/Common/Coin.png", Png(32, 16));
    Content("Sprite/Common/Coin.png.meta", R"({"border":[1,2,3,4],"pixelsPerUnit":64})");
    Content("Sprite/Common/Gem.png", Png(8, 8));
    Content("Config/Lines.txt", "line one");
    Content("Audio/click.wav", Wav(11025));
    ASSERT_TRUE(Pack());
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    ASSERT_EQ(m->mInit, ResourcesManager::eResManagerState::Ready);

    ResourceRefKeeper* hero = nullptr;
    m->LoadSceneObject("Prefabs/Hero", InstanceCallBack([&](ResourceRefKeeper* k) { hero = k; }));
    Step(4);
    ASSERT_TRUE(hero);
    auto* holder = hero->gameObject()->GetComponent<IconHolder>();
    ASSERT_TRUE(holder && holder->icon && holder->text);
    EXPECT_EQ(holder->icon->rect().width, 32);
    EXPECT_EQ(holder->icon->border(), (engine::Vector4{1, 2, 3, 4}));
    EXPECT_EQ(holder->icon->pixelsPerUnit(), 64);
    EXPECT_TRUE(holder->icon->packed());
    EXPECT_EQ(holder->text->text(), "line one");

    auto atlas = m->LoadImmediate("Sprite/Common", engine::TypeOf<engine::SpriteAtlas>()).ref;
    ASSERT_TRUE(atlas);
    EXPECT_EQ(dynamic_cast<engine::SpriteAtlas*>(atlas->Asset())->spriteCount(), 2);
    auto clip = m->LoadImmediate("Audio/click", nullptr).ref;
    auto* c = dynamic_cast<engine::AudioClip*>(clip->Asset());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->frequency(), 22050);
    EXPECT_EQ(c->channels(), 2);
    EXPECT_FLOAT_EQ(c->length(), 0.5f);
}

TEST_F(PackerTest, AMapFileOverridesTheDefault) {
    Content("UI/Common/a.txt", "a");
    Content("UI/Common/deep/b.txt", "b");
    Content("UI/Common/c.psd", "layers");
    Content("UI/Icons/x.png", Png(4, 4));
    Content("Sprite/Tag/y.png", Png(4, 4));
    Content("Other/z.txt", "z");
    Content("map.json", "");  // a content file like any other unless excluded
    std::string map = (app_.path() / "bundles.map.json").string();
    WriteFile(map, R"({"bundles":[{"path":"UI/Common.bundle","files":["UI/Common/**","UI/Icons/*.png"],"atlas":"Icons"},
                                   {"path":"Packs/All.pack","files":["Sprite/**"]}],
                       "exclude":["**/*.psd","map.json"]})");
    ASSERT_TRUE(Pack(map)) << (report_.errors.empty() ? "" : report_.errors[0]);
    engine::Json m = Manifest();
    EXPECT_EQ(m["Path"], (engine::Json{"Other/z.txt", "Packs/All.pack", "UI/Common.bundle"}));
    auto common = engine::AssetBundle::LoadFromFile(Streaming() + "/ui/" + BundlePacker::MakeGuid("UI/Common") + ".bytes");
    ASSERT_TRUE(common);
    EXPECT_EQ(common->GetAllAssetNames(), (std::vector<std::string>{"a", "b", "x", "Icons"}));
    EXPECT_EQ(common->LoadAsset<engine::SpriteAtlas>("Icons")->spriteCount(), 1);
    EXPECT_FALSE(common->Contains("c"));
}

TEST_F(PackerTest, ProblemsAreReportedAndNoManifestIsWritten) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string error;
    };
    const Case cases[] = {
        {"two files with one key", {{"a/b.png", Png(2, 2)}, {"a/b.mat", "{}"}}, "share the key 'a/b'"},
        {"a reference to nothing", {{"P/x.prefab", R"({"name":"x","components":[{"type":"T","fields":{"f":{"asset":"No/such.png"}}}]})"}},
         "refers to 'No/such.png'"},
        {"a reference into a script bundle",
         {{"P/x.prefab", R"({"name":"x","components":[{"type":"T","fields":{"f":{"asset":"LuaCode/M/a.txt"}}}]})"}, {"LuaCode/M/a.txt", "x"}},
         "whose bundle is not in the manifest"},
        {"a template that is not JSON", {{"P/x.prefab", "{oops"}}, "a template must be a JSON object"},
        {"an image that is not a PNG", {{"I/x.png", "GIF89a"}}, "not a PNG file"},
        {"the manifest's own name", {{"mainfest.txt", "x"}}, "take the manifest's name"},
    };
    for (const auto& c : cases) {
        TempDir content, app;
        for (auto& [rel, bytes] : c.files) WriteFile(content.path() / rel, bytes);
        BundlePacker::Options o;
        o.contentDir = content.str();
        o.appDir = app.str();
        BundlePacker::Report report;
        EXPECT_FALSE(BundlePacker::Pack(o, report)) << c.what;
        ASSERT_FALSE(report.errors.empty()) << c.what;
        EXPECT_NE(report.errors[0].find(c.error), std::string::npos) << c.what << ": " << report.errors[0];
        EXPECT_FALSE(fs::exists(BundlePacker::StreamingFolder(app.str()) + "/mainfest.bytes")) << c.what;
    }
    BundlePacker::Options o;
    o.contentDir = (content_.path() / "absent").string();
    o.appDir = app_.str();
    BundlePacker::Report report;
    EXPECT_FALSE(BundlePacker::Pack(o, report));
}

TEST(PackerGlobTest, Patterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"UI/**", "UI/a/b/c.png", true},   {"UI/*", "UI/a/b.png", false},  {"UI/*.png", "UI/b.png", true},
        {"**/*.psd", "a.psd", true},       {"**/*.psd", "x/y/a.psd", true}, {"a/**/b.txt", "a/b.txt", true},
        {"a/**/b.txt", "a/x/y/b.txt", true}, {"a?c", "abc", true},          {"a?c", "a/c", false},
        {"Sprite/**", "Sprites/x.png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BundlePacker::GlobMatch(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

// The sample game's content, packed as the build does, boots from bundles.
TEST_F(PackerTest, TheSampleGameBootsFromBundles) {
    BundlePacker::Options o;
    o.contentDir = std::string(HOST_SOURCE_DIR) + "/sample/content";
    o.appDir = app_.str();
    ASSERT_TRUE(BundlePacker::Pack(o, report_)) << (report_.errors.empty() ? "" : report_.errors[0]);
    EXPECT_TRUE(report_.warnings.empty()) << report_.warnings[0];
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    ASSERT_EQ(m->mInit, ResourcesManager::eResManagerState::Ready);
    EXPECT_TRUE(log_.Contains("开启资源"));
    ResourceRefKeeper* base = nullptr;
    m->LoadSceneObject("Prefabs/BasePrefab", InstanceCallBack([&](ResourceRefKeeper* k) { base = k; }));
    Step(3);
    ASSERT_TRUE(base);
    engine::Transform* ui = base->transform()->Find("UIManager/DefaultUI");
    ASSERT_TRUE(ui);
    EXPECT_TRUE(ui->gameObject()->GetComponent<engine::CanvasScaler>());
    EXPECT_TRUE(base->transform()->Find("3D"));
    auto icons = m->LoadImmediate("res", engine::TypeOf<engine::TextAsset>()).ref;
    ASSERT_TRUE(icons);
    EXPECT_TRUE(engine::Json::parse(dynamic_cast<engine::TextAsset*>(icons->Asset())->text()).contains("coin"));
    engine::SpriteAtlas* common = nullptr;
    m->RequestAtlas("Common", CallBack<engine::SpriteAtlas*>([&](engine::SpriteAtlas* a) { common = a; }));
    ASSERT_TRUE(common);
    EXPECT_TRUE(common->GetSprite("Coin"));
}

}  // namespace
}  // namespace restest
