/*
 * Looks up texts in a language table served by a booted resource manager, and checks how language
 * changes reach subscribers, labels and images. A test registers its bundles first, then boots;
 * after that the language picks the column and the key picks the row by id. The language, the
 * dictionary, the table path, the change event and the stored preferences are static, so the
 * fixture resets them before and after each test. The component tests also change the language
 * after destroying their object, or end by destroying it.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/platform/application.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/text_mesh_pro_ugui.h"
#include "resources/fixture.h"
#include "widgets/localization.h"
#include "widgets/quil_image.h"

using namespace engine;
using EngineBridge::Resource::ResourcesManager;

namespace {

const char* kTable = R"([
  {"id": 1, "cn": "cn-one", "en": "one", "zt": "yi"},
  {"id": 2, "cn": "cn-two", "en": "two\\nlines", "zt": ""},
  {"id": -3, "cn": "", "en": "minus", "zt": "fu\\x41\\u4e2d\\t"}
])";

struct LocalizationTest : restest::ManagerTest {
    void SetUp() override {
        restest::ManagerTest::SetUp();
        Reset();
    }
    void TearDown() override {
        Reset();
        restest::ManagerTest::TearDown();
    }
    static void Reset() {
        Localization::mLanguage.clear();
        Localization::mDictionary.clear();
        Localization::path = "language_tblanguagedata";
        // Subscribers may capture a test's locals by reference, so none may survive into the next
        // test.
        LocalizationManager::OnLocalize = nullptr;
        PlayerPrefs::Reload();
        PlayerPrefs::DeleteAll();
    }
    // Bundles have to be registered before Boot. The old table has the same asset name under Art/,
    // and is left out when its text is empty; an empty main table is still registered.
    ResourcesManager* BootWith(const std::string& table, const std::string& oldTable = "") {
        bundles_.Add("language_tblanguagedata.txt").AddText("language_tblanguagedata", table);
        if (!oldTable.empty()) bundles_.Add("Art/language_tblanguagedata.txt").AddText("language_tblanguagedata", oldTable);
        return Boot();
    }
};

TEST_F(LocalizationTest, EachCodeReadsItsColumnAndUnknownCodesReadNothing) {
    BootWith(kTable);
    // With no language set and no stored preference, the default is Ch_zh.
    EXPECT_EQ(Localization::Language(), "Ch_zh");
    // Ch_zh reads the zt column and En the en column. The word cn names a column but is no
    // language code, so it finds nothing. An unknown id, an empty cell and an empty key give an
    // empty string, not an error.
    struct Case {
        const char* language;
        const char* key;
        std::string want;
    } cases[] = {
        {"Ch_zh", "1", "yi"},       {"Ch_zh", "2", ""},          {"Ch_zh", "-3", "fuA\xE4\xB8\xAD\t"},
        {"En", "1", "one"},         {"En", "2", "two\nlines"},   {"En", "99", ""},
        {"Ch_Td", "1", ""},         {"cn", "1", ""},             {"En", "", ""},
    };
    for (const Case& c : cases) {
        Localization::set_Language(c.language);
        EXPECT_EQ(Localization::Get(c.key), c.want) << c.language << " " << c.key;
    }
    Localization::set_Language("Ch_zh");
    EXPECT_EQ(Localization::GetFont(30), 30);
    Localization::set_Language("En");
    EXPECT_EQ(Localization::GetFont(30), 22);
    EXPECT_EQ(PlayerPrefs::GetString("Language"), "En");
}

TEST_F(LocalizationTest, ChangesRaiseOnceAndAFailingSubscriberDoesNotStopTheOthers) {
    BootWith(kTable);
    std::vector<int> calls;
    int a = 0, b = 0;
    // The integers a and b serve only as distinct addresses to key the two subscriptions. The
    // first handler records its call before it throws, which shows that it ran.
    LocalizationManager::OnLocalize += LocalizationManager::LocalizationDelegate::Keyed(&a, [&] {
        calls.push_back(1);
        throw std::runtime_error("boom");
    });
    LocalizationManager::OnLocalize += LocalizationManager::LocalizationDelegate::Keyed(&b, [&] { calls.push_back(2); });
    // The reset left the language unset, so choosing the default still counts as a change;
    // choosing it again does not.
    Localization::set_Language("Ch_zh");
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    Localization::set_Language("Ch_zh");
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_TRUE(log_.Contains("boom"));
}

TEST_F(LocalizationTest, BadTablesFailTheLookupAndCacheNothing) {
    // The first five fail while the map is built: a repeated id, cut-off JSON, an object instead
    // of an array, an id beyond 32 bits, and a number where text belongs. The last two parse, but
    // the found text holds \q or ends in a lone backslash, so the unescape step throws after the
    // map is cached.
    struct Case {
        const char* table;
        bool cached;  // the map is built; the failure is in the found text
    } cases[] = {{"[{\"id\": 1, \"zt\": \"a\"}, {\"id\": 1, \"zt\": \"b\"}]", false},
                 {"[{\"id\": 1, \"zt\": ", false},
                 {"{\"id\": 1}", false},
                 {"[{\"id\": 99999999999, \"zt\": \"x\"}]", false},
                 {"[{\"id\": 1, \"zt\": 5}]", false},
                 {"[{\"id\": 1, \"zt\": \"bad\\\\q\"}]", true},
                 {"[{\"id\": 1, \"zt\": \"end\\\\\"}]", true}};
    for (size_t i = 0; i < std::size(cases); ++i)
        bundles_.Add("bad" + std::to_string(i) + ".txt").AddText("bad" + std::to_string(i), cases[i].table);
    Boot();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].table);
        Localization::mDictionary.clear();
        Localization::path = "bad" + std::to_string(i);
        EXPECT_ANY_THROW(Localization::Get("1"));
        EXPECT_EQ(Localization::mDictionary.empty(), !cases[i].cached);
    }
    // The last table leaves its map behind, which would spoil the emptiness check below.
    Localization::mDictionary.clear();
    Localization::path = "missing";
    EXPECT_ANY_THROW(Localization::Get("1"));
    EXPECT_TRUE(Localization::mDictionary.empty());
}

TEST_F(LocalizationTest, EmptyTableFallsBackToTheOldPath) {
    // An empty main table sends the lookup to the copy under Art/, unlike a missing one, which
    // throws.
    BootWith("", R"([{"id": 5, "zt": "old"}])");
    EXPECT_EQ(Localization::Get("5"), "old");
}

TEST_F(LocalizationTest, UnescapeFollowsTheRegexRules) {
    // Hex 41 and octal 101 both mean A. The expected string with \0 needs its length of 3, since a
    // plain literal would end at the zero byte. Bytes that are not valid UTF-8 pass through
    // unchanged.
    struct Case {
        std::string in, want;
    } good[] = {{"a\\nb", "a\nb"}, {"\\x41\\101\\0", std::string("AA\0", 3)}, {"\\cA\\.\\\\", "\x01.\\"},
                {"\\e\\a\\b\\f\\v\\r", "\x1B\a\b\f\v\r"}, {"\xFF\xFE", "\xFF\xFE"}};
    for (const Case& c : good) EXPECT_EQ(Localization::Unescape(c.in), c.want) << c.in;
    for (const char* bad : {"\\q", "\\x4", "\\u12", "tail\\", "\\_", "\\c"})
        EXPECT_THROW(Localization::Unescape(bad), std::invalid_argument) << bad;
}

TEST_F(LocalizationTest, LocalizationTextFollowsTheLanguage) {
    BootWith(kTable);
    GameObject* go = GameObject::Create<RectTransform>("Label");
    auto* label = go->AddComponent<Text>();
    label->set_text("before");
    auto* lt = go->AddComponent<LocalizationText>();
    lt->keyString = "1";
    // The key was set after the component was added, so it is switched off and on to apply it.
    lt->set_enabled(false);
    lt->set_enabled(true);
    EXPECT_EQ(label->text(), "yi");
    Localization::set_Language("En");
    EXPECT_EQ(label->text(), "one");
    // A key the new language lacks keeps the old text.
    Localization::set_Language("Ch_Td");
    EXPECT_EQ(label->text(), "one");
    Localization::set_Language("En");
    lt->set_text("2");
    EXPECT_EQ(label->text(), "two\nlines");
    lt->set_text("");
    EXPECT_EQ(label->text(), "");
    // Disabled components miss the change and catch up when enabled again.
    lt->set_enabled(false);
    Localization::set_Language("Ch_zh");
    EXPECT_EQ(label->text(), "");
    // The label returns to row 1, so set_text("2") and set_text("") showed their texts without
    // replacing keyString.
    lt->set_enabled(true);
    EXPECT_EQ(label->text(), "yi");
    Object::DestroyImmediate(go);
    // A change after the destruction must not reach the dead component.
    Localization::set_Language("En");
}

TEST_F(LocalizationTest, LocalizationMeshTextShowsItsKeyAndFollowsTheFontRule) {
    BootWith(kTable);
    GameObject* go = GameObject::Create<RectTransform>("MeshLabel");
    auto* label = go->AddComponent<TextMeshProUGUI>();
    label->set_text("before");
    // The size has to be set before the component is added, because the component takes its base
    // size, 30, from the label at that point. Later sizes derive from that base: 22 in En, then 30
    // again in Ch_Td rather than a value worked out from 22.
    label->set_fontSize(30);
    auto* lt = go->AddComponent<LocalizationMeshText>();
    EXPECT_EQ(lt->m_fontSize, 30);
    lt->keyString = "1";
    lt->set_enabled(false);
    lt->set_enabled(true);
    EXPECT_EQ(label->text(), "yi");
    EXPECT_EQ(label->fontSize(), 30);
    Localization::set_Language("En");
    EXPECT_EQ(label->text(), "one");
    EXPECT_EQ(label->fontSize(), 22);
    // The setter looks up keyString whatever it is given, unless the label already shows the value.
    lt->keyString = "2";
    lt->set_text("one");
    EXPECT_EQ(label->text(), "one");
    lt->set_text("anything");
    EXPECT_EQ(label->text(), "two\nlines");
    EXPECT_EQ(lt->text(), "two\nlines");
    // A key the new language lacks empties the label.
    Localization::set_Language("Ch_Td");
    EXPECT_EQ(label->text(), "");
    EXPECT_EQ(label->fontSize(), 30);
    // With localization off, the argument itself is shown, with its escapes resolved and no
    // lookup.
    lt->IsOpenLocalize = false;
    lt->set_text("plain\\n");
    EXPECT_EQ(label->text(), "plain\n");
    Object::DestroyImmediate(go);
    Localization::set_Language("En");
}

}  // namespace

namespace {

TEST_F(LocalizationTest, LocalizationImageShowsTheSpriteOfTheLanguage) {
    // The widget joins language and PathName, so En with title needs atlas mul-En holding sprite
    // mul-En_title.
    for (const char* lang : {"En", "Ch_zh"}) {
        std::string atlasName = std::string("mul-") + lang;
        auto& atlas = bundles_.Add("Sprite/" + atlasName + ".spriteatlas");
        atlas.AddTexture("t", 8, 4);
        atlas.AddSprite(atlasName + "_title", "t", {0, 0, 8, 4});
        atlas.AddSpriteAtlas(atlasName, {atlasName + "_title"});
    }
    bundles_.Add("language_tblanguagedata.txt").AddText("language_tblanguagedata", kTable);
    Boot();
    Localization::set_Language("En");
    GameObject* go = GameObject::Create<RectTransform>("Title");
    auto* image = go->AddComponent<QuilImage>();
    auto* li = go->AddComponent<LocalizationImage>();
    li->PathName = "title";
    li->isSetNativeSize = true;
    li->set_enabled(false);
    li->set_enabled(true);
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite_Name, "mul-En_title");
    // The rectangle takes the sprite's 8 by 4 because isSetNativeSize is on.
    EXPECT_EQ(static_cast<RectTransform*>(go->transform())->sizeDelta(), (Vector2{8, 4}));
    Localization::set_Language("Ch_zh");
    EXPECT_EQ(image->sprite_Name, "mul-Ch_zh_title");
    ASSERT_NE(image->sprite(), nullptr);
    // An atlas that does not exist leaves the widget hidden by its load-in state, with a warning.
    log_.Clear();
    Localization::set_Language("Ch_Td");
    EXPECT_EQ(image->Alpha(), 0);
    Object::DestroyImmediate(go);
}

}  // namespace
