/*
 * Loads materials, texts and assets of registered types by bare name from a folder that each test
 * fills itself. Resources is pointed at that folder during setup, and Load picks the file by name
 * and requested type. A wrong type or broken content gives null, and broken content also logs the
 * reason. An asynchronous request is completed by stepping the player.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/asset_types.h"
#include "engine/assets/resources.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

using namespace engine;

namespace {

class Settings : public ScriptableObject {
public:
    bool flag = false;
    float speed = 1;
};

// The registered name is what an asset file gives as its type, and the listed fields are the ones
// it may set. A file with another field, such as nope, is refused as a whole.
ENGINE_REGISTER_TYPE(Settings, "Test.Settings") {
    type.Base<ScriptableObject>().Field("flag", &Settings::flag).Field("speed", &Settings::speed);
}

struct BuiltinMaterialTest : ::testing::Test {
    void SetUp() override {
        // One folder per test and process: the suite runs tests side by side.
        folder = std::filesystem::path(::testing::TempDir()) /
                 ("builtin_resources-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        Resources::SetFolder(folder.string());
    }
    void TearDown() override {
        // The folder setting is static and outlasts the fixture, so it is changed before the
        // directory is deleted.
        Resources::SetFolder("");
        std::filesystem::remove_all(folder);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next Load. Binary mode keeps the bytes exactly as given.
    void Write(const std::string& file, const std::string& text) { std::ofstream(folder / file, std::ios::binary) << text; }
    std::filesystem::path folder;
};

}  // namespace

TEST_F(BuiltinMaterialTest, MaterialsLoadByNameAndABrokenOneIsRefused) {
    Write("Grey.mat", R"({"shader": "UI/Grey", "properties": [{"name": "_Amount", "type": "Float", "value": 0.5}]})");
    auto grey = Resources::Load<Material>("Grey");
    ASSERT_TRUE(grey);
    EXPECT_EQ(grey->name(), "Grey");
    EXPECT_EQ(grey->shader(), "UI/Grey");
    EXPECT_FLOAT_EQ(grey->GetFloat("_Amount"), 0.5f);
    EXPECT_EQ(Resources::Load<TextAsset>("Grey"), nullptr);  // a material is not a text

    struct Case {
        const char* text;
        const char* why;
    };
    // The first text is valid JSON but an array, the next two have a wrong value inside an object,
    // and the last starts with bytes that are not valid UTF-8.
    for (const Case& c : {Case{"[1, 2]", "not a JSON object"}, Case{"{\"shader\": 3}", "not a name"},
                          Case{"{\"properties\": [{\"name\": \"a\", \"type\": \"Odd\", \"value\": 1}]}", "unknown material property type"},
                          Case{"\xFF\xFE{", "not a JSON object"}}) {
        // The same file name is rewritten each round, so Load must read it anew to report the new
        // reason. The capture is made inside the loop and holds only that round's messages.
        Write("Bad.mat", c.text);
        LogCapture log;
        EXPECT_EQ(Resources::Load<Material>("Bad"), nullptr) << c.text;
        EXPECT_TRUE(log.Contains(LogType::Error, c.why)) << c.text;
    }
}

TEST_F(BuiltinMaterialTest, BuiltInResourcesByNameAndType) {
    // The three leading bytes are the UTF-8 byte order mark, which must not show up in the loaded
    // text.
    Write("words.txt", "\xEF\xBB\xBFhello");
    Write("Tuning.asset.json", R"({"type":"Test.Settings","fields":{"flag":true,"speed":2.5}})");
    Write("Bad.asset.json", R"({"type":"Test.Settings","fields":{"nope":1}})");
    Player player;
    LogCapture log;
    auto text = Resources::Load<TextAsset>("words");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello");
    auto settings = Resources::Load<Settings>("Tuning");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->flag);
    EXPECT_FLOAT_EQ(settings->speed, 2.5f);
    EXPECT_EQ(Resources::Load<TextAsset>("Tuning"), nullptr);
    EXPECT_EQ(Resources::Load<Settings>("Bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "unknown field 'nope'"));
    EXPECT_EQ(Resources::Load<TextAsset>("../escape"), nullptr);

    // The request is never done on return, even for a small file. The test allows two frames and
    // requires it to be finished by then.
    auto req = Resources::LoadAsync("words", TypeOf<TextAsset>());
    EXPECT_FALSE(req->isDone());
    player.Step(0.016);
    player.Step(0.016);
    ASSERT_TRUE(req->isDone());
    EXPECT_NE(req->asset, nullptr);
}

