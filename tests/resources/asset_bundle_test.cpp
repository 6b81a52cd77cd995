// The engine's bundle files: opening (sync, async, from a package), loading by name and type,
// unloading, damaged files, atlases, materials and references between bundles.
// First: the registry tells components apart only where Component is already declared.
#include "engine/game_object.h"

#include <sys/resource.h>
#include <zip.h>

#include "engine/asset_types.h"
#include "engine/platform/application.h"
#include "engine/png_codec.h"
#include "engine/reflection/object_template.h"
#include "engine/assets/packaged_path.h"
#include "fixture.h"

namespace restest {
namespace {

using engine::AssetBundle;
using engine::AssetBundleBuilder;

// Holds a sprite of another bundle.
class SpriteHolder : public engine::Component {
public:
    // Null until a template's "fields" entry resolves to a loaded sprite, and null again once that
    // sprite is destroyed. The reference test relies on both.
    engine::Ref<engine::Sprite> sprite;
};
// The quoted names are what the template JSON is matched against: "ResourcesTest.SpriteHolder" as
// a component's "type" and "sprite" as a key of its "fields". Renaming either here means changing
// TemplateReferencesResolveAgainstOpenBundles as well.
ENGINE_REGISTER_TYPE(SpriteHolder, "ResourcesTest.SpriteHolder") {
    type.Base<engine::Component>().Field("sprite", &SpriteHolder::sprite);
}

// Each test gets a fresh log, folder and player. Members are destroyed in reverse order, so the
// player goes first, then the folder, and the log last.
class AssetBundleTest : public ::testing::Test {
protected:
    // A failed write is recorded as a test failure but does not stop the test; the path is
    // returned either way, so a later open may fail as a consequence.
    std::string Write(const AssetBundleBuilder& b, const std::string& name) {
        std::string path = (dir_.path() / name).string();
        std::string error;
        EXPECT_TRUE(b.Write(path, &error)) << error;
        return path;
    }
    // A bundle with one asset of every kind.
    std::string Sample(const std::string& name = "sample.bytes") {
        // The bundle name given here is what references look up, and is independent of the file
        // name. The material below names "Sample/Bundle" to reach a texture in its own bundle.
        AssetBundleBuilder b("Sample/Bundle");
        // The three leading bytes are a UTF-8 byte order mark. The loading test expects plain
        // "hello", so the mark must not show up in the text.
        b.AddText("readme", "\xEF\xBB\xBFhello");
        b.AddTexture("Coin", 32, 16, "png bytes", engine::TextureWrapMode::Clamp);
        // The pivot is given as fractions of the rectangle but read back in pixels: 0.5 of 32 and
        // 0.25 of 16 give (16, 4).
        b.AddSprite("Coin", "Coin", {0, 0, 32, 16}, {0.5f, 0.25f}, {1, 2, 3, 4}, 50);
        // Shares the "Coin" texture and leaves pivot, border and scale at their defaults. Its x of
        // 8 is what the atlas and archive tests check to know they got this sprite.
        b.AddSprite("Gem", "Coin", {8, 0, 8, 8});
        b.AddSpriteAtlas("Common", {"Coin", "Gem"});
        b.AddAudioClip("click", 0.5f, 44100, 2, 22050);
        b.AddMaterial("Grey", {{"shader", "UI/Grey"},
                               {"properties", {{{"name", "_Amount"}, {"type", "Float"}, {"value", 0.7}},
                                               {{"name", "_MainTex"}, {"type", "Texture"},
                                                {"value", {{"bundle", "Sample/Bundle"}, {"asset", "Coin"}, {"type", "Texture2D"}}}}}}});
        b.AddTemplate("Hero", {{"name", "Hero"}, {"children", {{{"name", "Body"}}}}});
        return Write(b, name);
    }

    engine::LogCapture log_;
    TempDir dir_;
    engine::Player player_;
};

TEST_F(AssetBundleTest, LoadsEachKindByNameAndType) {
    auto bundle = AssetBundle::LoadFromFile(Sample());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->bundleName(), "Sample/Bundle");
    // Names come in the order they were added, and a name used by two assets is listed once: eight
    // assets, seven names, because "Coin" is both a texture and a sprite.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"readme", "Coin", "Gem", "Common", "click", "Grey", "Hero"}));

    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("readme")->text(), "hello");
    // A texture and its sprite share a name; the type tells them apart.
    auto texture = bundle->LoadAsset<engine::Texture2D>("Coin");
    auto sprite = bundle->LoadAsset<engine::Sprite>("Coin");
    ASSERT_TRUE(texture && sprite);
    EXPECT_EQ(texture->width(), 32);
    EXPECT_EQ(texture->wrapMode(), engine::TextureWrapMode::Clamp);
    EXPECT_EQ(texture->encodedData(), "png bytes");
    EXPECT_EQ(sprite->texture(), texture.get());
    EXPECT_EQ(sprite->pivot(), (engine::Vector2{16, 4}));
    EXPECT_EQ(sprite->border(), (engine::Vector4{1, 2, 3, 4}));
    EXPECT_EQ(sprite->pixelsPerUnit(), 50);
    EXPECT_EQ(bundle->LoadAsset<engine::Sprite>("Coin"), sprite) << "the same object until unloaded";
    EXPECT_EQ(bundle->LoadAsset("coin", engine::TypeOf<engine::Sprite>()), sprite) << "case is the last resort";

    auto clip = bundle->LoadAsset<engine::AudioClip>("click");
    EXPECT_EQ(clip->frequency(), 44100);
    EXPECT_FLOAT_EQ(clip->length(), 0.5f);
    auto mat = bundle->LoadAsset<engine::Material>("Grey");
    EXPECT_EQ(mat->shader(), "UI/Grey");
    EXPECT_FLOAT_EQ(mat->GetFloat("_Amount"), 0.7f);
    // The material's reference resolves to the very texture object loaded above, not to a second
    // copy.
    EXPECT_EQ(mat->mainTexture(), texture.get());
    // The scene-object type asks for a template; a wrong type finds nothing.
    EXPECT_TRUE(std::dynamic_pointer_cast<engine::ObjectTemplate>(bundle->LoadAsset("Hero", engine::TypeOf<engine::GameObject>())));
    // Asking with the wrong type or an unknown name gives null and is not an error; the empty log
    // checked at the end of this test depends on that.
    EXPECT_FALSE(bundle->LoadAsset("Hero", engine::TypeOf<engine::TextAsset>()));
    EXPECT_FALSE(bundle->LoadAsset("missing", nullptr));
    // Eight objects: the text, the texture, two sprites, the atlas, the clip, the material and the
    // template. Unlike the name list, this counts both assets called "Coin".
    EXPECT_EQ(bundle->LoadAllAssets().size(), 8u);
    EXPECT_EQ(bundle->LoadAllAssets(engine::TypeOf<engine::Sprite>()).size(), 2u);
    EXPECT_TRUE(log_.Messages().empty());
}

TEST_F(AssetBundleTest, AtlasHandsOutNamedCopies) {
    auto bundle = AssetBundle::LoadFromFile(Sample());
    auto atlas = bundle->LoadAsset<engine::SpriteAtlas>("Common");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    // Each call makes a new sprite, so two requests for one name must differ from each other and
    // from the bundle's own "Gem", while keeping its rectangle.
    auto a = atlas->GetSprite("Gem");
    auto b = atlas->GetSprite("Gem");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->name(), "Gem(Clone)");
    EXPECT_NE(a, b);
    EXPECT_NE(a.get(), bundle->LoadAsset<engine::Sprite>("Gem").get());
    EXPECT_EQ(a->rect(), (engine::Rect{8, 0, 8, 8}));
    // Binding is judged for the copy the atlas handed out, although its name now ends in
    // "(Clone)".
    EXPECT_TRUE(atlas->CanBindTo(a.get()));
    EXPECT_FALSE(atlas->GetSprite("Missing"));
}

TEST_F(AssetBundleTest, UnloadDestroysLoadedAssetsOnlyWhenAsked) {
    auto first = AssetBundle::LoadFromFile(Sample("a.bytes"));
    auto text = first->LoadAsset<engine::TextAsset>("readme");
    auto tmpl = first->LoadAsset<engine::ObjectTemplate>("Hero");
    // The instance is made before the unload, so that the checks below can tell the template's end
    // from that of objects built from it.
    engine::GameObject* hero = engine::TemplateInstantiator::Instantiate(*tmpl);
    ASSERT_TRUE(hero);
    first->Unload(true);
    // The shared pointers still keep the C++ objects alive here, so the destroyed state can be
    // queried after the unload. Holding a pointer does not keep an asset usable.
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_TRUE(text->IsDestroyed());
    EXPECT_TRUE(tmpl->IsDestroyed());
    EXPECT_FALSE(hero->IsDestroyed()) << "instances survive their template";

    auto second = AssetBundle::LoadFromFile(Sample("b.bytes"));
    auto kept = second->LoadAsset<engine::TextAsset>("readme");
    second->Unload(false);
    EXPECT_FALSE(kept->IsDestroyed());
    EXPECT_EQ(kept->text(), "hello");
    // A closed bundle's file can be opened again.
    EXPECT_TRUE(AssetBundle::LoadFromFile((dir_.path() / "b.bytes").string()));
    // Templates may not be unloaded one by one: the call throws even for a live template that
    // belongs to no bundle.
    auto liveTemplate = std::make_shared<engine::ObjectTemplate>("t", engine::Json::object());
    EXPECT_THROW(AssetBundle::UnloadAsset(liveTemplate.get()), std::invalid_argument);
}

TEST_F(AssetBundleTest, AFileIsOpenInOneBundleAtATime) {
    std::string path = Sample();
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    EXPECT_FALSE(AssetBundle::LoadFromFile(path));
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir_.path() / "." / "sample.bytes").string())) << "the same file by another name";
    // The asynchronous request is created without complaint; the refusal shows as a null bundle
    // when the result is read.
    auto async = AssetBundle::LoadFromFileAsync(path);
    EXPECT_FALSE(async->assetBundle());
    // One message for each refused open: the same path, the path spelled with ".", and the
    // asynchronous request. The count must come after assetBundle(), which forces that last open
    // to finish.
    EXPECT_EQ(log_.Count("another AssetBundle with the same files is already loaded"), 3u);
    bundle.reset();  // dropping the last holder closes it
    EXPECT_TRUE(AssetBundle::LoadFromFile(path));
}

TEST_F(AssetBundleTest, AsyncOpenCompletesOnALaterFrameOrWhenRead) {
    std::string path = Sample();
    auto request = AssetBundle::LoadFromFileAsync(path);
    EXPECT_FALSE(request->isDone());
    // Holding must start before the step, since an ordinary step completes the request, as the
    // second one below shows.
    player_.HoldAsyncOperations(true);
    player_.Step(0.016);
    EXPECT_FALSE(request->isDone()) << "held back";
    player_.HoldAsyncOperations(false);
    player_.Step(0.016);
    EXPECT_TRUE(request->isDone());
    EXPECT_TRUE(request->assetBundle());

    // A separate file keeps this half independent of whether the first bundle is still open,
    // because a second open of one file is refused.
    std::string other = Sample("other.bytes");
    auto forced = AssetBundle::LoadFromFileAsync(other);
    EXPECT_FALSE(forced->isDone());
    auto bundle = forced->assetBundle();  // reading forces it
    EXPECT_TRUE(forced->isDone());
    EXPECT_TRUE(bundle);
}

TEST_F(AssetBundleTest, DamagedOrMissingFilesFailToOpen) {
    AssetBundleBuilder noData("x");
    // The index names a data entry that is never added, so the archive itself is sound and only
    // the link from index to data is broken.
    noData.AddRaw({{"name", "t"}, {"type", "TextAsset"}, {"entry", "assets/absent"}});
    std::string valid = Sample("valid.bytes");
    std::string bytes = ReadFile(valid);
    // Each file is made by a function so that it is written in its own turn, after the log has
    // been cleared for that case.
    struct Case {
        const char* what;
        std::function<std::string()> make;
    };
    auto raw = [&](const char* name, std::string content) {
        WriteFile(dir_.path() / name, content);
        return (dir_.path() / name).string();
    };
    // Builds a valid zip with a single entry, so that these cases fail on the bundle index and not
    // on the archive. libzip does not copy the buffer and reads it in zip_close, so `content` must
    // stay alive until then; the temporaries passed in live until the call returns.
    auto zipWith = [&](const char* name, const char* entry, const std::string& content) {
        std::string path = (dir_.path() / name).string();
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        zip_file_add(z, entry, zip_source_buffer(z, content.data(), content.size(), 0), 0);
        zip_close(z);
        return path;
    };
    // The cases go from the outside in: no file, not an archive, an archive cut in half (which
    // loses the directory at its end), a bad index, and finally an index that points at nothing.
    const Case cases[] = {
        {"missing", [&] { return (dir_.path() / "nothing.bytes").string(); }},
        {"empty", [&] { return raw("empty.bytes", ""); }},
        {"garbage", [&] { return raw("garbage.bytes", "this is not a zip archive at all"); }},
        {"truncated", [&] { return raw("truncated.bytes", bytes.substr(0, bytes.size() / 2)); }},
        {"no index", [&] { return zipWith("noindex.bytes", "other.txt", "x"); }},
        {"index not JSON", [&] { return zipWith("badjson.bytes", "bundle.json", "{not json"); }},
        {"other format", [&] { return zipWith("format.bytes", "bundle.json", R"({"format":"x","version":1,"assets":[]})"); }},
        {"newer version", [&] { return zipWith("version.bytes", "bundle.json", R"({"format":"gamehost-bundle","version":9,"assets":[]})"); }},
        {"nameless asset", [&] { return zipWith("nameless.bytes", "bundle.json", R"({"format":"gamehost-bundle","version":1,"assets":[{"type":"TextAsset"}]})"); }},
        {"data entry absent", [&] { return Write(noData, "nodata.bytes"); }},
    };
    for (const auto& c : cases) {
        log_.Clear();
        std::string path = c.make();
        EXPECT_FALSE(AssetBundle::LoadFromFile(path)) << c.what;
        // Exactly one entry: a failed open is reported once, not by every layer that notices it.
        // This has to be checked before the asynchronous attempt, which may log on its own.
        EXPECT_EQ(log_.Entries().size(), 1u) << c.what;
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, path)) << c.what;
        auto async = AssetBundle::LoadFromFileAsync(path);
        EXPECT_FALSE(async->assetBundle()) << c.what;
    }
}

TEST_F(AssetBundleTest, ADamagedEntryFailsOnlyItsAsset) {
    AssetBundleBuilder b("x");
    b.AddText("good", "fine");
    b.AddText("bad", std::string(200, 'Q'));
    b.AddTemplate("broken", nullptr);  // "null" is not a template
    std::string path = Write(b, "entry.bytes");
    // Flip a byte in the middle of the data of "bad" (entry assets/1), found through its local header.
    std::string bytes = ReadFile(path);
    // Finds the first place where the entry name occurs. That could be some other text in the
    // file, so the signature check below confirms that a local header really stands in front of
    // it.
    size_t name = bytes.find("assets/1");
    ASSERT_NE(name, std::string::npos);
    // A zip local header has 30 fixed bytes, and the entry name follows them directly.
    size_t header = name - 30;
    ASSERT_EQ(bytes.compare(header, 4, "PK\x03\x04"), 0);
    // Reads a little-endian 16-bit value: bytes 34 12 give 0x1234. The cast to an unsigned byte
    // matters, as a char of 0x80 or more could otherwise sign-extend and spoil the result.
    auto le16 = [&](size_t at) { return size_t(std::uint8_t(bytes[at])) | size_t(std::uint8_t(bytes[at + 1])) << 8; };
    // The data starts after the name and the extra field, whose lengths stand at offsets 26 and
    // 28. With the 8 characters of "assets/1" and no extra field, that is header + 38.
    size_t data = header + 30 + le16(header + 26) + le16(header + 28);
    // The compressed size is a 32-bit field at offset 18, joined from two halves; the shift binds
    // tighter than the "or".
    size_t compressed = le16(header + 18) | le16(header + 20) << 16;
    // XOR with a nonzero value is sure to change the byte, and no size or offset moves. The
    // archive still opens, and the damage shows only when this entry is read.
    bytes[data + compressed / 2] ^= 0x5A;
    WriteFile(path, bytes);

    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("good")->text(), "fine");
    EXPECT_FALSE(bundle->LoadAsset("bad", nullptr));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "asset 'bad' is damaged"));
    EXPECT_FALSE(bundle->LoadAsset("broken", nullptr));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "asset 'broken' is damaged"));
}

TEST_F(AssetBundleTest, PackagedPathsReadFoldersAndArchives) {
    std::string built = Sample("built.bytes");
    // As a folder: X/assets/rel.
    fs::path app = dir_.path() / "app";
    // copy_file does not create folders, so the whole path has to exist first.
    fs::create_directories(app / "assets/StreamingResources");
    fs::copy_file(built, app / "assets/StreamingResources/x.bytes");
    auto fromFolder = AssetBundle::LoadFromFile(app.string() + "!assets/StreamingResources/x.bytes");
    ASSERT_TRUE(fromFolder);
    EXPECT_EQ(fromFolder->LoadAsset<engine::TextAsset>("readme")->text(), "hello");
    // As an archive: its entry assets/rel, read into memory.
    std::string apk = (dir_.path() / "app.apk").string();
    // The archive source below points into this string without copying it, so it must outlive
    // zip_close. It is also the reference for the byte comparison at the end.
    std::string content = ReadFile(built);
    int err = 0;
    zip_t* z = zip_open(apk.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    zip_file_add(z, "assets/StreamingResources/x.bytes", zip_source_buffer(z, content.data(), content.size(), 0), 0);
    zip_close(z);
    auto fromArchive = AssetBundle::LoadFromFile(apk + "!assets/StreamingResources/x.bytes");
    ASSERT_TRUE(fromArchive);
    EXPECT_EQ(fromArchive->LoadAsset<engine::Sprite>("Gem")->rect().x, 8);
    EXPECT_FALSE(AssetBundle::LoadFromFile(apk + "!assets/StreamingResources/y.bytes"));
    // A packaged path never leaves its package.
    std::string data;
    // From app/assets, two steps up lead to the built bundle, which does exist. The read therefore
    // fails because of the rule and not for want of a file.
    EXPECT_FALSE(engine::PackagedPath::Read(app.string() + "!assets/../../built.bytes", data));
    EXPECT_TRUE(engine::PackagedPath::Read(app.string() + "!assets/StreamingResources/x.bytes", data));
    EXPECT_EQ(data, content);
}

TEST_F(AssetBundleTest, TemplateReferencesResolveAgainstOpenBundles) {
    AssetBundleBuilder atlas("Sprite/Common");
    atlas.AddTexture("Coin", 4, 4);
    atlas.AddSprite("Coin", "Coin", {0, 0, 4, 4});
    AssetBundleBuilder ui("UI/Panel");
    ui.AddTemplate("Panel", {{"name", "Panel"},
                             {"components", {{{"type", "ResourcesTest.SpriteHolder"},
                                              {"fields", {{"sprite", {{"bundle", "Sprite/Common"}, {"asset", "Coin"}, {"type", "Sprite"}}}}}}}}});
    // The panel is opened and its template loaded while the sprite's bundle is still closed; a
    // missing reference must not stop either.
    auto panelBundle = AssetBundle::LoadFromFile(Write(ui, "ui.bytes"));
    auto tmpl = panelBundle->LoadAsset<engine::ObjectTemplate>("Panel");

    engine::GameObject* without = engine::TemplateInstantiator::Instantiate(*tmpl);
    ASSERT_TRUE(without);
    EXPECT_TRUE(without->GetComponent<SpriteHolder>()->sprite.IsNull()) << "its bundle is not open";

    auto atlasBundle = AssetBundle::LoadFromFile(Write(atlas, "atlas.bytes"));
    // The same template object is used again without reloading. The reference now resolves, which
    // shows that the lookup happens at each instantiation and not when the template is loaded.
    engine::GameObject* with = engine::TemplateInstantiator::Instantiate(*tmpl);
    EXPECT_EQ(with->GetComponent<SpriteHolder>()->sprite.get(), atlasBundle->LoadAsset<engine::Sprite>("Coin").get());
    atlasBundle->Unload(true);
    EXPECT_TRUE(with->GetComponent<SpriteHolder>()->sprite.IsNull()) << "unloading destroys the sprite it referred to";
}

// A bundle archive written entry by entry, each stored or deflated as asked.
std::string WriteArchive(const fs::path& path, const std::vector<std::tuple<std::string, std::string, bool>>& entries) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& [name, data, deflate] : entries) {
        // The sources point into the strings of `entries`, which must stay unchanged until
        // zip_close reads them.
        zip_int64_t i = zip_file_add(z, name.c_str(), zip_source_buffer(z, data.data(), data.size(), 0), 0);
        // Set for every entry, because libzip's default method would deflate those that a case
        // needs stored.
        zip_set_file_compression(z, static_cast<zip_uint64_t>(i), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    zip_close(z);
    return path.string();
}

// Rewrites the uncompressed size that both the local and the central header record for `entry`.
void LieAboutSize(const std::string& path, const std::string& entry, std::uint32_t size) {
    std::string bytes = ReadFile(path);
    // Writes the size in little-endian order, lowest byte first: 5001 is 0x1389 and becomes 89 13
    // 00 00.
    auto put32 = [&](size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // Visits every occurrence, since the name stands in both headers and can also appear in the
    // text of a stored index. Only places preceded by a header signature are changed; the
    // compressed size and checksum keep their true values.
    for (size_t at = 0; (at = bytes.find(entry, at)) != std::string::npos; at += entry.size()) {
        // The name begins 30 bytes into a local header and 46 into a central one, with the
        // uncompressed size at offsets 22 and 24. The bound check keeps the unsigned subtraction
        // from wrapping near the start of the file.
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) put32(at - 30 + 22);
        if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) put32(at - 46 + 24);
    }
    WriteFile(path, bytes);
}

// On Linux this is a high-water mark in KiB that never falls. A difference of two readings shows
// only growth beyond the earlier peak, not memory that was taken below it.
long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The count includes the descriptor that the directory iteration itself uses. Two results can be
// compared because both carry the same extra one.
int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(AssetBundleTest, EntriesWhoseRecordedSizeLiesFailWithoutTheirClaimedMemory) {
    const std::string index =
        R"({"format":"gamehost-bundle","version":1,"name":"x","assets":[{"name":"kept","type":"TextAsset","entry":"assets/0"},{"name":"lying","type":"TextAsset","entry":"assets/1"}]})";
    std::string noise;  // does not deflate, so it is stored as is either way
    // A fixed start value gives the same bytes in every run. The top byte of each step is used,
    // and the unsigned multiplication wraps by definition.
    for (std::uint32_t x = 1; noise.size() < 5000; x = x * 1103515245u + 12345u) noise += static_cast<char>(x >> 24);
    const std::string zeros(200000, '\0');
    // `data` is a reference to one of the strings above, so those must outlive the table.
    struct Case {
        const char* what;
        const std::string& data;
        bool deflate;
        std::uint32_t claimed;
        const char* expected;
    };
    // A stored entry has equal sizes, so 5001 against 5000 is already a contradiction in the
    // headers. Deflate can expand by roughly a thousand to one at most, which rules out 4 GB for
    // the packed zeros, but being one byte off is plausible and shows only while inflating. Hence
    // the two different messages.
    const Case cases[] = {
        {"stored, 4 GB claimed", noise, false, 0xFFFFFFF0u, "cannot be right for an archive"},
        {"deflated, 4 GB claimed", zeros, true, 0xFFFFFFF0u, "cannot be right for an archive"},
        {"stored, one byte more", noise, false, 5001, "cannot be right for an archive"},
        {"deflated, one byte more", zeros, true, 200001, "shorter or longer than recorded"},
        {"deflated, one byte less", zeros, true, 199999, "shorter or longer than recorded"},
        {"deflated, nothing", zeros, true, 0, "shorter or longer than recorded"},
    };
    for (const Case& c : cases) {
        log_.Clear();
        std::string path = WriteArchive(dir_.path() / "lie.bytes",
                                        {{"bundle.json", index, true}, {"assets/0", "fine", false}, {"assets/1", c.data, c.deflate}});
        LieAboutSize(path, "assets/1", c.claimed);
        // Taken after the archive is built, so that making the test data does not count towards
        // the growth.
        long before = PeakResidentKiB();
        auto bundle = AssetBundle::LoadFromFile(path);
        ASSERT_TRUE(bundle) << c.what << ::testing::PrintToString(log_.Messages());
        EXPECT_FALSE(bundle->LoadAsset("lying", nullptr)) << c.what;
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, "asset 'lying' is damaged")) << c.what;
        EXPECT_TRUE(log_.Contains(engine::LogType::Error, c.expected)) << c.what << ::testing::PrintToString(log_.Messages());
        // The limit is 256 MiB, expressed in KiB. Reserving and touching the claimed 4 GB would go
        // far past it.
        EXPECT_LT(PeakResidentKiB() - before, 256 * 1024) << c.what;
        EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("kept")->text(), "fine") << c.what;
        // Closes the file before the next case writes and opens the same path.
        bundle->Unload(true);
    }
    // A lying index fails the open with one error.
    log_.Clear();
    std::string path = WriteArchive(dir_.path() / "lying-index.bytes", {{"bundle.json", index, false}, {"assets/0", "a", false}, {"assets/1", "b", false}});
    LieAboutSize(path, "bundle.json", 0xFFFFFFF0u);
    EXPECT_FALSE(AssetBundle::LoadFromFile(path));
    EXPECT_EQ(log_.Entries().size(), 1u);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "cannot be right for an archive"));
    // So does a bundle whose entry in the installed package lies.
    log_.Clear();
    // The bundle inside is intact and stored; only the outer archive's record of its size is
    // changed.
    std::string apk = WriteArchive(dir_.path() / "app.apk", {{"assets/StreamingResources/x.bytes", ReadFile(Sample()), false}});
    LieAboutSize(apk, "assets/StreamingResources/x.bytes", 0xFFFFFFF0u);
    long before = PeakResidentKiB();
    EXPECT_FALSE(AssetBundle::LoadFromFile(apk + "!assets/StreamingResources/x.bytes"));
    EXPECT_LT(PeakResidentKiB() - before, 256 * 1024);
    EXPECT_EQ(log_.Entries().size(), 1u);
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "cannot be right for an archive"));
}

TEST_F(AssetBundleTest, OpenBundlesHoldNoDescriptors) {
    constexpr int kBundles = 300;
    std::vector<std::string> paths;
    for (int i = 0; i < kBundles; ++i) {
        AssetBundleBuilder b("Many/" + std::to_string(i));
        b.AddText("t", "text " + std::to_string(i));
        paths.push_back(Write(b, "many-" + std::to_string(i) + ".bytes"));
    }
    // Fewer descriptors than bundles: each may use one only while it is read.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int before = OpenDescriptors();
    rlimit lowered = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without privileges.
    lowered.rlim_cur = static_cast<rlim_t>(before + 32);
    // If the process already held so many descriptors that the limit exceeded the number of
    // bundles, the test would prove nothing.
    ASSERT_LT(lowered.rlim_cur, static_cast<rlim_t>(kBundles));
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    std::vector<std::shared_ptr<AssetBundle>> open;
    // No fatal assertion may stand between lowering the limit and restoring it: it would return
    // early and leave the whole process with the low limit. Failed opens are therefore kept as
    // null and counted later.
    for (auto& p : paths) open.push_back(AssetBundle::LoadFromFile(p));
    int opened = 0, loaded = 0;
    for (int i = 0; i < kBundles; ++i) {
        if (!open[i]) continue;
        ++opened;
        auto t = open[i]->LoadAsset<engine::TextAsset>("t");
        loaded += t && t->text() == "text " + std::to_string(i);
    }
    // Measured while all bundles are still open, before any of them is unloaded.
    const int during = OpenDescriptors();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(opened, kBundles);
    EXPECT_EQ(loaded, kBundles);
    EXPECT_EQ(during, before);
    EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), static_cast<size_t>(kBundles));
    for (auto& b : open) b->Unload(true);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
    EXPECT_TRUE(log_.Messages().empty()) << ::testing::PrintToString(log_.Messages());
}

TEST_F(AssetBundleTest, AFileReplacedOrRemovedAfterTheOpenFailsItsLoads) {
    AssetBundleBuilder first("x");
    first.AddText("t", "first");
    first.AddText("u", "kept");
    std::string path = Write(first, "swap.bytes");
    auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_TRUE(bundle);
    AssetBundleBuilder second("x");
    second.AddText("t", "other text");
    second.AddText("u", "kept");
    // Overwrites the file under the open bundle. "t" changes in content and length while "u" stays
    // the same, so the two loads below show that the check is made per entry.
    Write(second, "swap.bytes");
    EXPECT_FALSE(bundle->LoadAsset("t", nullptr));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "changed since the bundle was opened"));
    EXPECT_EQ(bundle->LoadAsset<engine::TextAsset>("u")->text(), "kept") << "an unchanged entry still reads";
    fs::remove(path);
    log_.Clear();
    // "u" was loaded earlier and is returned without the file; "t" never loaded, so it is tried
    // again and fails.
    EXPECT_TRUE(bundle->LoadAllAssets().size() == 1u) << "only what was loaded before";
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "asset 't' is damaged"));
}


namespace {
// The CRC-32 that PNG chunks carry, computed bit by bit. Correct checksums matter here: without
// them a decoder could reject the files for that reason instead of the one under test.
std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
}

// Appends length, type, data and checksum. The length counts the data alone, while the checksum
// covers type and data, so an empty "IEND" has length 0 but still a checksum over its four
// letters.
void Chunk(std::string& png, const char* type, const std::string& data) {
    auto u32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) png += static_cast<char>((v >> s) & 0xff);
    };
    u32(static_cast<std::uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    u32(Crc32(body));
}

// A PNG whose header declares `side` x `side` RGBA pixels, with `idat` bytes of image data.
std::string DeclaredPng(std::uint32_t side, size_t idat) {
    std::string png("\x89PNG\r\n\x1a\n", 8), ihdr;
    for (std::uint32_t v : {side, side})
        for (int s = 24; s >= 0; s -= 8) ihdr += static_cast<char>((v >> s) & 0xff);
    // Bit depth 8, colour type 6 (RGBA) and three zero method bytes. The explicit length keeps the
    // zeros, which would otherwise end the string.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    // The filler is not a valid zlib stream, so even a picture of an accepted size fails later, in
    // decoding.
    Chunk(png, "IDAT", std::string(idat, '\x5a'));
    Chunk(png, "IEND", "");
    return png;
}
}  // namespace

// A small file in a bundle declaring a huge image is refused when drawn, before the pixels are made.
TEST_F(AssetBundleTest, ImagesAboveThePixelBudgetAreRefusedBeforeDecoding) {
    // 16384 x 16384 is 268435456 pixels, four times the default budget, while 8192 x 8192 is
    // exactly 67108864 and tests that the limit itself is allowed.
    AssetBundleBuilder b("Bomb/Bundle");
    b.AddTexture("Bomb", 16384, 16384, DeclaredPng(16384, 1 << 20), engine::TextureWrapMode::Clamp);
    b.AddTexture("Fits", 8192, 8192, DeclaredPng(8192, 1 << 10), engine::TextureWrapMode::Clamp);
    auto bundle = AssetBundle::LoadFromFile(Write(b, "bomb.bytes"));
    ASSERT_TRUE(bundle);
    auto bomb = bundle->LoadAsset<engine::Texture2D>("Bomb");
    ASSERT_TRUE(bomb);
    std::string why;
    EXPECT_FALSE(bomb->LoadImage(bomb->encodedData(), &why));
    EXPECT_NE(why.find("exceeds the pixel budget of 67108864 pixels"), std::string::npos) << why;
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning, "PNG of 16384x16384 exceeds the pixel budget"));
    EXPECT_TRUE(bomb->pixels32().empty());
    EXPECT_TRUE(bomb->EncodeToPNG().size() > 0);  // its own bytes, not a gigabyte of zeros
    // At the budget the size passes; this file's lie about its data is what stops it.
    auto fits = bundle->LoadAsset<engine::Texture2D>("Fits");
    EXPECT_FALSE(fits->LoadImage(fits->encodedData(), &why));
    EXPECT_EQ(why.find("pixel budget"), std::string::npos) << why;
    // The budget is a setting; a bad one is refused.
    ASSERT_TRUE(engine::Application::ApplyConfig({{"PngCodec.maxPixels", 4096}}));
    // 65 x 65 is 4225 pixels, just above 4096, which is 64 x 64.
    EXPECT_FALSE(fits->LoadImage(DeclaredPng(65, 10), &why));
    EXPECT_NE(why.find("pixel budget of 4096"), std::string::npos) << why;
    for (auto bad : {engine::Json(0), engine::Json(-1), engine::Json(2147483647), engine::Json("x")})
        EXPECT_FALSE(engine::Application::ApplyConfig({{"PngCodec.maxPixels", bad}})) << bad.dump();
    // The budget is process-wide. Resetting it restores the default for the checks below and for
    // later tests.
    engine::Application::Reset();
    EXPECT_EQ(engine::PngCodec::PixelBudget(), engine::PngCodec::kDefaultPixelBudget);
    // A chunk declaring gigabytes in a file of a few bytes is refused before libpng allocates it.
    std::string liar = DeclaredPng(3, 20);
    // The first four bytes are the chunk's big-endian length, 0x73424954, which is the 1933723988
    // in the expected message.
    const std::string splt("\x73\x42\x49\x54sPLT", 8);  // 1.9 GB declared, nothing behind it
    // Offset 33 is the end of the header chunk: 8 signature bytes, then 4 for the length, 4 for
    // the type, 13 of data and 4 of checksum. At 3 x 3 pixels the image is well within the budget,
    // so only the chunk length can be refused.
    liar.insert(33, splt + std::string(8, '\0'));
    EXPECT_FALSE(fits->LoadImage(liar, &why));
    EXPECT_NE(why.find("chunk 'sPLT' declares 1933723988 bytes, more than the file holds"), std::string::npos) << why;
}

}  // namespace
}  // namespace restest
