// The packer: default bundle rules, the map file, references between bundles, its errors, the
// previous output surviving a failed build, the map-file glob, entries streamed from their files, and
// the packed sample game booting from bundles.
#include "engine/game_object.h"

#include <zlib.h>

#include <random>

#include "engine/asset_types.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/reflection/object_template.h"
#include "engine/type_registry.h"
#include "../../fuzz/map_glob_reference.h"
#include "fixture.h"

namespace restest {
namespace {

// Packs small content folders and checks what comes out: the manifest's lists, the bundle files,
// the errors, and whether the resource manager can load the result. PackerTest builds on
// ManagerTest, so Content fills a content folder, Pack writes into the app folder the manager is
// set to use, and a test then reads the output through Manifest and Row or starts the manager on
// it. Tests of failing builds use their own temporary folders for each case. IconHolder is the
// component whose two references make a prefab depend on other bundles. The glob tests need no
// folders and compare the matcher with a table and with a plain reference.
class IconHolder : public engine::Component {
public:
    engine::Ref<engine::Sprite> icon;
    engine::Ref<engine::TextAsset> text;
};
// The registered name and field names are what the prefab JSON in these tests spells out under
// "type" and "fields", so a change here must be made there as well.
ENGINE_REGISTER_TYPE(IconHolder, "ResourcesTest.IconHolder") {
    type.Base<engine::Component>().Field("icon", &IconHolder::icon).Field("text", &IconHolder::text);
}

// A valid PNG of the given size (one colour).
std::string Png(int w, int h) {
    // PNG stores numbers with the highest byte first; each char() keeps the low eight bits of its
    // shift.
    auto be32 = [](std::uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    auto chunk = [&](const std::string& type, const std::string& data) {
        // The chunk's CRC covers its type and data but not its length, so these two are joined
        // first.
        std::string td = type + data;
        return be32(static_cast<std::uint32_t>(data.size())) + td +
               be32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(td.data()), static_cast<uInt>(td.size()))));
    };
    std::string raw;
    // Each row is one filter byte, 0 for no filter, and then four bytes per pixel.
    for (int y = 0; y < h; ++y) raw += std::string(1, '\0') + std::string(static_cast<size_t>(w) * 4, '\x7f');
    // compress needs the room compressBound gives and puts the real size in len; without the
    // resize below, the IDAT chunk would carry unused bytes at its end.
    uLongf len = compressBound(static_cast<uLong>(raw.size()));
    std::string z(len, '\0');
    compress(reinterpret_cast<Bytef*>(z.data()), &len, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
    z.resize(len);
    // Eight bits per channel and colour type 6, which is RGBA and fits the four bytes per pixel
    // above. The length 5 is given because the literal holds zero bytes.
    std::string ihdr = be32(static_cast<std::uint32_t>(w)) + be32(static_cast<std::uint32_t>(h)) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// A RIFF WAVE file: 16-bit stereo at 22050 Hz, `frames` sample frames.
std::string Wav(int frames) {
    // WAVE numbers are little-endian, so the lowest byte goes first: le(22050, 4) gives 22 56 00
    // 00 in hex.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(v >> (8 * i));
        return s;
    };
    // A frame is two channels of two bytes, so four zero bytes make one silent frame.
    std::string data(static_cast<size_t>(frames) * 4, '\0');
    // In order: PCM, channels, sample rate, bytes per second, bytes per frame and bits per sample,
    // 16 bytes in all, which is the size written before this block.
    std::string fmt = le(1, 2) + le(2, 2) + le(22050, 4) + le(22050 * 4, 4) + le(4, 2) + le(16, 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    // The RIFF size leaves out its own eight-byte header. For 11025 frames the data is 44100
    // bytes, the body 44136 and the file 44144.
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

class PackerTest : public ManagerTest {
protected:
    void Content(const std::string& rel, const std::string& bytes) { WriteFile(content_.path() / rel, bytes); }
    // Without a map file the packer's default rules apply. On failure the reasons are in report_.
    bool Pack(const std::string& mapFile = {}) {
        packer::BundlePacker::Options o;
        o.contentDir = content_.str();
        o.appDir = app_.str();
        o.mapFile = mapFile;
        // Cleared so that a second Pack in one test doesn't show the counts and errors of the
        // first.
        report_ = {};
        return packer::BundlePacker::Pack(o, report_);
    }
    std::string Streaming() const { return packer::BundlePacker::StreamingFolder(app_.str()); }
    // The manifest's five lists, read back from the written file.
    engine::Json Manifest() {
        auto b = engine::AssetBundle::LoadFromFile(Streaming() + "/mainfest.bytes");
        EXPECT_TRUE(b);
        // A fatal assertion can't be used in a function that returns a value, so a missing
        // manifest is recorded as a failure above and an empty value goes back.
        if (!b) return {};
        auto t = b->LoadAsset<engine::ObjectTemplate>("mainfest");
        // Copied out before the bundle and its assets are unloaded, so the lists outlive them.
        engine::Json fields = t->tree()["components"][0]["fields"];
        b->Unload(true);
        return fields;
    }
    std::string Row(const engine::Json& m, const std::string& list, const std::string& path) {
        // The lists run in parallel: the index of a path in "Path" is the index of its row in the
        // other lists. A path that isn't found gives a text no real cell is compared with.
        for (size_t i = 0; i < m["Path"].size(); ++i)
            if (m["Path"][i] == path) return m[list][i].get<std::string>();
        return "<no row>";
    }

    // Apart from the app folder, so that written bundles are not picked up as content by the next
    // Pack.
    TempDir content_;
    packer::BundlePacker::Report report_;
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
    // Audio, Config, Prefabs and one atlas for the two sprites under the same tag. The three
    // script bundles add no rows.
    EXPECT_EQ(report_.manifestRows, 4);

    engine::Json m = Manifest();
    // Rows come in path order, and the loose sprites appear as one row with the suffix
    // ".spriteatlas".
    EXPECT_EQ(m["Path"], (engine::Json{"Audio/click.wav", "Config/Lines.txt", "Prefabs/Hero.prefab", "Sprite/Common.spriteatlas"}));
    // Dependencies are written as keys, without a suffix and joined by commas. Coin.png turns into
    // the key of the atlas that holds it.
    EXPECT_EQ(Row(m, "Dep", "Prefabs/Hero.prefab"), "Sprite/Common,Config/Lines");
    // "-1" marks a row without dependencies.
    EXPECT_EQ(Row(m, "Dep", "Config/Lines.txt"), "-1");
    // Counts the rows that depend on this one: Hero needs the atlas, and nothing needs Hero.
    EXPECT_EQ(Row(m, "RefCount", "Sprite/Common.spriteatlas"), "1");
    EXPECT_EQ(Row(m, "RefCount", "Prefabs/Hero.prefab"), "0");
    // Files sit at the lower-case folder + Guid + ".bytes"; the Guid comes from the key.
    std::string guid = Row(m, "Guid", "Prefabs/Hero.prefab");
    EXPECT_EQ(guid, packer::BundlePacker::MakeGuid("Prefabs/Hero"));
    fs::path heroFile = Streaming() + "/prefabs/" + guid + ".bytes";
    ASSERT_TRUE(fs::exists(heroFile));
    EXPECT_EQ(Row(m, "Size", "Prefabs/Hero.prefab"), std::to_string(fs::file_size(heroFile)));
    EXPECT_TRUE(fs::exists(Streaming() + "/sprite/" + packer::BundlePacker::MakeGuid("Sprite/Common") + ".bytes"));
    // Script bundles: their own names, not in the manifest.
    auto lua = engine::AssetBundle::LoadFromFile(Streaming() + "/LuaCode/luagame.bytes");
    ASSERT_TRUE(lua);
    EXPECT_EQ(lua->bundleName(), "LuaCode/LuaGame");
    // Assets go by their file name without the folder, so ui/Login.txt is found as "Login".
    EXPECT_EQ(lua->GetAllAssetNames(), (std::vector<std::string>{"Main", "Login"}));
    EXPECT_TRUE(fs::exists(Streaming() + "/LuaCode/luaconfig.bytes"));
    auto proto = engine::AssetBundle::LoadFromFile(Streaming() + "/protobuf.bytes");
    ASSERT_TRUE(proto);
    auto all = proto->LoadAllAssets();
    ASSERT_EQ(all.size(), 2u);
    // b.txt was written to the content folder first, so this order can't come from the order of
    // creation.
    EXPECT_EQ(dynamic_cast<engine::TextAsset*>(all[0].get())->text(), "A") << "path order";
    EXPECT_FALSE(fs::exists(Streaming() + "/.hidden"));
}

TEST_F(PackerTest, PackedContentLoadsWithItsDependencies) {
    Content("Prefabs/Hero.prefab", R"({"name":"Hero","components":[{"type":"ResourcesTest.IconHolder","fields":{
        "icon":{"asset":"Sprite/Common/Coin.png"},"text":{"asset":"Config/Lines.txt"}}}]})");
    Content("Sprite/Common/Coin.png", Png(32, 16));
    Content("Sprite/Common/Coin.png.meta", R"({"border":[1,2,3,4],"padding":[2,0,1,3],"pixelsPerUnit":64})");
    Content("Sprite/Common/Gem.png", Png(8, 8));
    Content("Config/Lines.txt", "line one");
    Content("Audio/click.wav", Wav(11025));
    ASSERT_TRUE(Pack());
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    // The loads below rely on the manager being ready, so a manifest it can't take ends the test
    // here.
    ASSERT_EQ(m->mInit, ResourcesManager::eResManagerState::Ready);

    ResourceRefKeeper* hero = nullptr;
    // The keeper is delivered through a callback that holds a reference to a local variable, so it
    // has to arrive while this test is still running. The frames stepped next give the load time
    // to finish.
    m->LoadSceneObject("Prefabs/Hero", InstanceCallBack([&](ResourceRefKeeper* k) { hero = k; }));
    Step(4);
    ASSERT_TRUE(hero);
    auto* holder = hero->gameObject()->GetComponent<IconHolder>();
    // Both references point into other bundles; null here would mean that a dependency wasn't
    // loaded or wasn't linked.
    ASSERT_TRUE(holder && holder->icon && holder->text);
    EXPECT_EQ(holder->icon->rect().width, 32);
    EXPECT_EQ(holder->icon->border(), (engine::Vector4{1, 2, 3, 4}));
    EXPECT_EQ(holder->icon->padding(), (engine::Vector4{2, 0, 1, 3}));
    EXPECT_EQ(holder->icon->pixelsPerUnit(), 64);
    EXPECT_TRUE(holder->icon->packed());
    EXPECT_EQ(holder->text->text(), "line one");

    // LoadImmediate hands back its result at once, so no frames are stepped from here on.
    auto atlas = m->LoadImmediate("Sprite/Common", engine::TypeOf<engine::SpriteAtlas>()).ref;
    ASSERT_TRUE(atlas);
    EXPECT_EQ(dynamic_cast<engine::SpriteAtlas*>(atlas->Asset())->spriteCount(), 2);
    auto copy = dynamic_cast<engine::SpriteAtlas*>(atlas->Asset())->GetSprite("Coin");
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->padding(), (engine::Vector4{2, 0, 1, 3})) << "an atlas's copy keeps the padding";
    auto clip = m->LoadImmediate("Audio/click", nullptr).ref;
    auto* c = dynamic_cast<engine::AudioClip*>(clip->Asset());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->frequency(), 22050);
    EXPECT_EQ(c->channels(), 2);
    // 11025 frames at 22050 per second last half a second.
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
    // The map lies in the app folder, outside the content, so it doesn't become an asset itself.
    std::string map = (app_.path() / "bundles.map.json").string();
    WriteFile(map, R"({"bundles":[{"path":"UI/Common.bundle","files":["UI/Common/**","UI/Icons/*.png"],"atlas":"Icons"},
                                   {"path":"Packs/All.pack","files":["Sprite/**"]}],
                       "exclude":["**/*.psd","map.json"]})");
    ASSERT_TRUE(Pack(map)) << (report_.errors.empty() ? "" : report_.errors[0]);
    engine::Json m = Manifest();
    // z.txt matches no entry and still gets a bundle by the default rules, so a map adds to those
    // rules and doesn't switch them off.
    EXPECT_EQ(m["Path"], (engine::Json{"Other/z.txt", "Packs/All.pack", "UI/Common.bundle"}));
    auto common = engine::AssetBundle::LoadFromFile(Streaming() + "/ui/" + packer::BundlePacker::MakeGuid("UI/Common") + ".bytes");
    ASSERT_TRUE(common);
    // The atlas is an asset of its own, named by the "atlas" entry and listed after the files.
    EXPECT_EQ(common->GetAllAssetNames(), (std::vector<std::string>{"a", "b", "x", "Icons"}));
    // Just x.png is an image here; the two text files stay out of the atlas.
    EXPECT_EQ(common->LoadAsset<engine::SpriteAtlas>("Icons")->spriteCount(), 1);
    EXPECT_FALSE(common->Contains("c"));
}

TEST_F(PackerTest, ProblemsAreReportedAndNoManifestIsWritten) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string error;
    };
    // Keys drop the suffix, which is why b.png and b.mat collide. A comma in a key is refused for
    // a dependency because "Dep" is a comma-joined list, where 'T/a,b' would read as two keys. The
    // nesting case has 100000 levels, far past the limit of 512, and must end in an error and not
    // in a stack overflow.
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
        {"a template nested too deeply",
         {{"P/x.prefab", R"({"name":"x","components":[{"type":"T","fields":{"f":)" + std::string(100000, '[') +
                             std::string(100000, ']') + "}}]}"}},
         "nested deeper than 512 levels"},
        {"a dependency whose key holds a comma",
         {{"P/x.prefab", R"({"name":"x","components":[{"type":"T","fields":{"f":{"asset":"T/a,b.txt"}}}]})"}, {"T/a,b.txt", "x"}},
         "holds a ','"},
    };
    // New folders for each case, so a file or manifest left by one can't change the result of the
    // next.
    for (const auto& c : cases) {
        TempDir content, app;
        for (auto& [rel, bytes] : c.files) WriteFile(content.path() / rel, bytes);
        packer::BundlePacker::Options o;
        o.contentDir = content.str();
        o.appDir = app.str();
        packer::BundlePacker::Report report;
        EXPECT_FALSE(packer::BundlePacker::Pack(o, report)) << c.what;
        // Stops the test when there is no error, since the next line reads the first one.
        ASSERT_FALSE(report.errors.empty()) << c.what;
        EXPECT_NE(report.errors[0].find(c.error), std::string::npos) << c.what << ": " << report.errors[0];
        EXPECT_FALSE(fs::exists(packer::BundlePacker::StreamingFolder(app.str()) + "/mainfest.bytes")) << c.what;
    }
    packer::BundlePacker::Options o;
    // A content folder that doesn't exist is a failure too, not an empty build.
    o.contentDir = (content_.path() / "absent").string();
    o.appDir = app_.str();
    packer::BundlePacker::Report report;
    EXPECT_FALSE(packer::BundlePacker::Pack(o, report));
}

// Every file below a folder, by relative path, with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    std::map<std::string, std::string> out;
    // A folder that doesn't exist gives an empty map, where the iterator below would throw.
    if (!fs::exists(root)) return out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[e.path().lexically_relative(root).generic_string()] = ReadFile(e.path());
    // Two snapshots are equal when they hold the same files with the same bytes. Empty folders
    // don't show up in them.
    return out;
}

// A failed build, with or without --clean, leaves the previous output exactly as it was and leaves
// no build folders behind; names are checked before anything is written.
TEST_F(PackerTest, AFailedBuildKeepsThePreviousOutput) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;  // added to a content folder that packs on its own
        std::vector<std::string> errors;           // each found in some error
    };
    // The names break UTF-8 in different ways: a byte that can't occur, an overlong form, a
    // surrogate and a lead byte beyond the range. Messages show such bytes as \xFF, so they stay
    // readable. Module bundles get lower-case file names, so Game and game would overwrite each
    // other. The broken image passes the name checks and fails later, when part of the new output
    // may already have been written.
    const Case cases[] = {
        {"a file name that is not UTF-8", {{"Config/bad\xff.txt", "x"}}, {"'Config/bad\\xFF.txt'", "not valid UTF-8"}},
        {"a folder name that is not UTF-8", {{"Art/\xc0\xafx/a.txt", "x"}}, {"'Art/\\xC0\\xAFx/a.txt'"}},
        {"a sprite tag that is not UTF-8", {{"Sprite/T\xed\xa0\x80/a.png", Png(2, 2)}}, {"'Sprite/T\\xED\\xA0\\x80/a.png'"}},
        {"a module folder that is not UTF-8", {{"LuaCode/M\xf5/a.txt", "x"}}, {"'LuaCode/M\\xF5/a.txt'"}},
        {"module folders that differ only in case",
         {{"LuaCode/Game/a.txt", "x"}, {"LuaCode/game/b.txt", "y"}},
         {"'LuaCode/Game' and 'LuaCode/game' would both be written to the bundle file 'LuaCode/game.bytes'"}},
        {"an image that fails while bundles are written", {{"Art/broken.png", "GIF89a"}}, {"Art/broken.png: not a PNG file"}},
    };
    for (const bool clean : {true, false}) {
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + (clean ? " (--clean)" : "");
            TempDir content, app;
            // This content packs without errors, so the later failure comes from the files the
            // case adds.
            WriteFile(content.path() / "Config/Lines.txt", "line one");
            WriteFile(content.path() / "LuaCode/Game/Main.txt", "print('main')");
            packer::BundlePacker::Options o;
            o.contentDir = content.str();
            o.appDir = app.str();
            o.clean = clean;
            packer::BundlePacker::Report report;
            ASSERT_TRUE(packer::BundlePacker::Pack(o, report)) << what;
            const auto before = Snapshot(packer::BundlePacker::StreamingFolder(app.str()));
            // Without this check two empty snapshots would compare equal and the test would prove
            // nothing.
            ASSERT_TRUE(before.count("mainfest.bytes")) << what;

            fs::remove_all(content.path() / "LuaCode/Game");  // a changed build, so a partial write would show
            for (auto& [rel, bytes] : c.files) WriteFile(content.path() / rel, bytes);
            // The report is passed in and filled by Pack, so it is emptied to hold just the
            // failing run.
            report = {};
            EXPECT_FALSE(packer::BundlePacker::Pack(o, report)) << what;
            // Each expected text may be in a different error, and their order doesn't matter.
            for (auto& e : c.errors)
                EXPECT_TRUE(std::any_of(report.errors.begin(), report.errors.end(), [&](auto& r) { return r.find(e) != std::string::npos; }))
                    << what << ": no error holds \"" << e << "\"; first: " << (report.errors.empty() ? "" : report.errors[0]);
            EXPECT_EQ(Snapshot(packer::BundlePacker::StreamingFolder(app.str())), before) << what;
            std::vector<std::string> beside;
            // The iterator also lists names that start with a dot, so a working or set-aside
            // folder left next to the output would be seen.
            for (auto& e : fs::directory_iterator(app.path() / "assets")) beside.push_back(e.path().filename().string());
            EXPECT_EQ(beside, std::vector<std::string>{"StreamingResources"}) << what;
        }
    }
}

// A passing build replaces the output: --clean drops files the build does not make, a plain build
// keeps them and rewrites the rest. An output moved aside by an interrupted run is restored first.
TEST_F(PackerTest, APassingBuildReplacesTheOutput) {
    Content("Config/Lines.txt", "line one");
    ASSERT_TRUE(Pack());
    const fs::path streaming = Streaming();
    // A file the packer knows nothing about; it shows below what a plain build and a clean build
    // do with strangers.
    WriteFile(streaming / "keep/extra.bytes", "not the packer's");
    const std::string linesFile = "config/" + packer::BundlePacker::MakeGuid("Config/Lines") + ".bytes";
    // Kept to prove that the second build rewrites the bundle and doesn't leave the old file in
    // place.
    const std::string oldLines = ReadFile(streaming / linesFile);

    Content("Config/Lines.txt", "line two");
    ASSERT_TRUE(Pack());
    auto after = Snapshot(streaming);
    // Pack runs here without the clean option, so the stranger is still there.
    EXPECT_EQ(after["keep/extra.bytes"], "not the packer's");
    EXPECT_NE(after[linesFile], oldLines);
    auto bundle = engine::AssetBundle::LoadFromFile((streaming / linesFile).string());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("Lines")->text(), "line two");
    bundle->Unload(true);

    // As if a run had stopped right after moving the output aside.
    const fs::path aside = app_.path() / "assets/.StreamingResources.previous";
    // Now there is no output folder, just the one set aside, which is the state the next two runs
    // have to deal with.
    fs::rename(streaming, aside);
    packer::BundlePacker::Options o;
    o.contentDir = (content_.path() / "absent").string();
    o.appDir = app_.str();
    packer::BundlePacker::Report report;
    // The content folder is missing, so this run fails before it would restore anything, and the
    // set-aside folder stays for the next run.
    EXPECT_FALSE(packer::BundlePacker::Pack(o, report));
    EXPECT_FALSE(fs::exists(streaming)) << "a run that fails its checks touches nothing";
    o.contentDir = content_.str();
    o.clean = true;
    report = {};
    ASSERT_TRUE(packer::BundlePacker::Pack(o, report));
    // The good run has used up the set-aside folder. Had it stayed, a later run could take it for
    // the output of an interrupted one.
    EXPECT_FALSE(fs::exists(aside));
    after = Snapshot(streaming);
    // The stranger was in the restored output, so its absence shows that the clean build did not
    // carry it over.
    EXPECT_FALSE(after.count("keep/extra.bytes")) << "--clean";
    EXPECT_TRUE(after.count(linesFile));
    EXPECT_TRUE(after.count("mainfest.bytes"));
}

// Entry data comes from a file source read while the archive is written, so memory does not grow
// with the size of an entry; a few megabytes round-trip exactly.
TEST_F(PackerTest, EntriesAreStreamedFromTheirFiles) {
    TempDir dir;
    const fs::path source = dir.path() / "source.bin";
    WriteFile(source, "added");
    engine::AssetBundleBuilder builder("B");
    builder.AddTextFile("t", source.string());
    WriteFile(source, "written later");  // read when written, not when added
    const std::string bundleFile = (dir.path() / "b.bytes").string();
    std::string error;
    ASSERT_TRUE(builder.Write(bundleFile, &error)) << error;
    auto b = engine::AssetBundle::LoadFromFile(bundleFile);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->LoadAsset<engine::TextAsset>("t")->bytes(), "written later");
    b->Unload(true);

    // The same builder is written a second time: its source is opened again for each Write, so the
    // missing file is noticed now.
    fs::remove(source);
    EXPECT_FALSE(builder.Write(bundleFile, &error)) << "a source gone before the write";
    EXPECT_FALSE(error.empty());

    std::mt19937 rng(7);
    // Six MiB of random bytes: they hardly compress, and a lost or repeated block would change the
    // result.
    std::string big(6 << 20, '\0');
    for (auto& ch : big) ch = static_cast<char>(rng());
    // A PNG reader stops at IEND, so the image still counts as 3 by 2 although 3 MiB of noise
    // follow.
    const std::string image = Png(3, 2) + big.substr(0, 3 << 20);  // trailing bytes stay as they are
    Content("Data/big.bin", big);
    Content("Art/big.png", image);
    ASSERT_TRUE(Pack()) << (report_.errors.empty() ? "" : report_.errors[0]);
    auto data = engine::AssetBundle::LoadFromFile(Streaming() + "/data/" + packer::BundlePacker::MakeGuid("Data/big") + ".bytes");
    ASSERT_TRUE(data);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes when it fails.
    EXPECT_TRUE(data->LoadAsset<engine::TextAsset>("big")->bytes() == big);
    auto art = engine::AssetBundle::LoadFromFile(Streaming() + "/art/" + packer::BundlePacker::MakeGuid("Art/big") + ".bytes");
    ASSERT_TRUE(art);
    auto tex = art->LoadAsset<engine::Texture2D>("big");
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->width(), 3);
    // The stored bytes are the whole file, noise included, and not a newly encoded image.
    EXPECT_TRUE(tex->encodedData() == image);
    data->Unload(true);
    art->Unload(true);
}

TEST(PackerGlobTest, Patterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    const Case cases[] = {
        {"UI/**", "UI/a/b/c.png", true},     {"UI/*", "UI/a/b.png", false},   {"UI/*.png", "UI/b.png", true},
        {"**/*.psd", "a.psd", true},         {"**/*.psd", "x/y/a.psd", true}, {"a/**/b.txt", "a/b.txt", true},
        {"a/**/b.txt", "a/x/y/b.txt", true}, {"a?c", "abc", true},            {"a?c", "a/c", false},
        {"Sprite/**", "Sprites/x.png", false}, {"", "", true},                 {"", "a", false},
        {"*", "", true},                     {"**", "a/b", true},             {"a**b", "a/x/b", true},
        {"***", "a/b", true},                {"a/**/", "a/", true},           {"a/**/b", "a//b", true},
        {"*/b", "a/b", true},                {"*/b", "a/c/b", false},          {"??", "a", false},
        // Many stars, matching and not: the plain way tries every split of the path.
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        {"**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a**a/b", "a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/a/c", false},
        {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
        {"**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/**/x", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/y", false},
    };
    for (const auto& c : cases) EXPECT_EQ(packer::BundlePacker::GlobMatch(c.pattern, c.path), c.match) << c.pattern << " ~ " << c.path;
}

// Every pattern and path of up to four pieces over a small alphabet, against the plain matcher.
TEST(PackerGlobTest, AgreesWithThePlainMatcher) {
    const std::vector<std::string> patternPieces{"a", "/", "*", "**", "?", "**/"};
    const std::vector<std::string> pathPieces{"a", "b", "/"};
    // Builds every text of zero up to `most` pieces. Each round extends the texts of the round
    // before by one piece, so four rounds give 1555 patterns from six pieces and 121 paths from
    // three.
    auto all = [](const std::vector<std::string>& pieces, size_t most) {
        std::vector<std::string> out{""}, level{""};
        for (size_t n = 0; n < most; ++n) {
            std::vector<std::string> grown;
            for (auto& s : level)
                for (auto& p : pieces) grown.push_back(s + p);
            // Copied before the move below, which empties grown.
            out.insert(out.end(), grown.begin(), grown.end());
            level = std::move(grown);
        }
        return out;
    };
    const auto patterns = all(patternPieces, 4);
    const auto paths = all(pathPieces, 4);
    // Counts all mismatches, but just the first five are printed, so a broken matcher doesn't
    // flood the output with its 188155 pairs.
    int mismatches = 0;
    for (auto& p : patterns)
        for (auto& s : paths)
            if (packer::BundlePacker::GlobMatch(p, s) != map_glob_reference::NaiveGlob(p, s) && ++mismatches <= 5)
                ADD_FAILURE() << "'" << p << "' ~ '" << s << "': plain matcher says " << map_glob_reference::NaiveGlob(p, s);
    EXPECT_EQ(mismatches, 0);
    // Patterns of 64 steps and more keep their states another way.
    const std::string longer = std::string(70, 'a') + "/**/b?*";
    for (const char* path : {"x", "aaaa/b", "/b", "/bc", "/x/y/bcd", "/b/c", "/x/bc"})
        for (const std::string& p : {longer, longer.substr(0, 70) + "/**/*.psd", "**/" + longer}) {
            // The same seventy letters begin the path, so the result is decided by the part after
            // them.
            const std::string s = std::string(70, 'a') + path;
            EXPECT_EQ(packer::BundlePacker::GlobMatch(p, s), map_glob_reference::NaiveGlob(p, s)) << p << " ~ " << s;
        }
}

// The sample game's content, packed as the build does, boots from bundles.
TEST_F(PackerTest, TheSampleGameBootsFromBundles) {
    packer::BundlePacker::Options o;
    // Read straight from the source tree; the output goes to the test's own app folder.
    o.contentDir = std::string(HOST_SOURCE_DIR) + "/sample/content";
    o.appDir = app_.str();
    ASSERT_TRUE(packer::BundlePacker::Pack(o, report_)) << (report_.errors.empty() ? "" : report_.errors[0]);
    // The message is built just when the check fails, so warnings[0] exists whenever it is read.
    EXPECT_TRUE(report_.warnings.empty()) << report_.warnings[0];
    ResourcesManager* m = ResourcesManager::CreateInstance();
    m->InitLoad();
    ASSERT_EQ(m->mInit, ResourcesManager::eResManagerState::Ready);
    EXPECT_TRUE(log_.Contains("开启资源"));
    ResourceRefKeeper* base = nullptr;
    m->LoadSceneObject("Prefabs/BasePrefab", InstanceCallBack([&](ResourceRefKeeper* k) { base = k; }));
    Step(3);
    ASSERT_TRUE(base);
    // Looked up by its path of child names below the prefab's root.
    engine::Transform* ui = base->transform()->Find("UIManager/DefaultUI");
    ASSERT_TRUE(ui);
    EXPECT_TRUE(ui->gameObject()->GetComponent<engine::CanvasScaler>());
    EXPECT_TRUE(base->transform()->Find("3D"));
    // "res" is a key without a folder, for a file at the top of the content.
    auto icons = m->LoadImmediate("res", engine::TypeOf<engine::TextAsset>()).ref;
    ASSERT_TRUE(icons);
    EXPECT_TRUE(engine::Json::parse(dynamic_cast<engine::TextAsset*>(icons->Asset())->text()).contains("coin"));
    engine::SpriteAtlas* common = nullptr;
    m->RequestAtlas("Common", services::CallBack<engine::SpriteAtlas*>([&](engine::SpriteAtlas* a) { common = a; }));
    // No frame is stepped after the request, so the callback has to run inside RequestAtlas. It is
    // asked for by the tag "Common", not by the key "Sprite/Common".
    ASSERT_TRUE(common);
    EXPECT_TRUE(common->GetSprite("Coin"));
}

}  // namespace
}  // namespace restest
