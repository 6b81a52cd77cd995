/*
 * Checks how tab-separated text becomes typed config tables. A text starts with three header lines
 * (types, captions, field names), and each later row is filed under the id in its first cell.
 * Tests pass text to Import, read records back by class and id, and compare log messages, mostly
 * word for word. A class is imported once, so a test that needs a fresh table resets the manager
 * and must fetch the instance again. Mismatched fields and bad ids are logged, while texts of the
 * wrong shape throw ConfigError.
 */
#include <string>
#include <tuple>
#include <vector>

#include "data/config_test_util.h"

using Common::ConfigError;
using Common::ConfigManager;

using TestCfg::Item;
using TestCfg::Material;
using TestCfg::SpecialItem;

namespace {

const std::string kMaterialHeader = "long\tstring\tint\nID\t图标\t等级\nid\ticon\tlevel";

}  // namespace

TEST_F(ConfigTest, RowsAreFiledByIdWithCommentsBlanksAndBadIdsSkipped) {
    const std::string text = kMaterialHeader +
                             "\n"
                             "1\ta\t10\n"
                             "#2\tcommented\t0\n"
                             "\t\t\n"
                             "\tno id\t0\n"
                             "x3\tbad id\t0\n"
                             "1\tduplicate\t99\n"
                             "7@\tmarked\t70\r\n"
                             "8\tcr ends\t80\r"
                             "\r"  // an empty line: reading stops
                             "9\tafter the empty line\t90\n";
    mgr->Import<Material>(text);

    // Row "7@" is filed as 7, so the mark is not part of the id. LF, CRLF and a lone CR each end a
    // line, which makes the second CR in a row an empty line and keeps 9 out.
    EXPECT_EQ(mgr->GetAllId<Material>(), (std::vector<std::int64_t>{1, 7, 8}));
    EXPECT_EQ(mgr->Get<Material>(1)->level, 10);  // the first row of an id stays
    EXPECT_EQ(mgr->Get<Material>(8)->icon, "cr ends");

    // Comment rows and rows of TABs say nothing; the others are reported with their line numbers.
    const auto messages = log.Messages();
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning,
                             "配置表Material导入配置数据id错误（第7行 , 第1列） ： 数据id号（）的格式不符合要求，导入此配置数据失败!"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "配置表Material导入配置数据id错误（第8行 , 第1列） ： 数据id号（x3）的格式不符合要求，导入此配置数据失败!"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "配置表Material导入配置数据id错误（第9行 , 第1列） ： 数据id（1）已导入，导入此配置数据失败!"));
}

TEST_F(ConfigTest, HeaderCheckReportsEveryBadColumn) {
    struct Case {
        const char* what;
        std::string types, names;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"unknown fields", "long\tstring\tint", "id\tnope\tnada",
         {"配置表Material导入字段名(FieldName)错误（第3行，第2列） ： 字段名\"nope\"在类\"Material\"中不存在，导入失败！",
          "配置表Material导入字段名(FieldName)错误（第3行，第3列） ： 字段名\"nada\"在类\"Material\"中不存在，导入失败！"}},
        {"wrong type", "long\tint\tint", "id\ticon\tlevel",
         {"配置表Material导入字段类型(FieldType)错误（第1行，第2列） ： 类型\"int\"与类型\"string\"不匹配，导入失败！  "
          "FieldType: int|   typeName:string"}},
        {"separator part only after brackets", "long\tstring@;\tint", "id\ticon\tlevel",
         {"配置表Material导入字段类型(FieldType)错误（第1行，第2列） ： 类型\"string@;\"与类型\"string\"不匹配，导入失败！  "
          "FieldType: string@;|   typeName:string"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Even a failed import leaves the class registered, so without a reset the next case would
        // be ignored as already imported.
        ConfigManager::Reset();
        mgr = ConfigManager::Instance();
        log.Clear();
        mgr->Import<Material>(c.types + "\nc\tc\tc\n" + c.names + "\n1\ta\t1\n");
        // Comparing the complete list proves that checking goes on past the first bad column and
        // that nothing else is logged.
        EXPECT_EQ(log.Messages(), c.messages);
        EXPECT_FALSE(mgr->Contains<Material>());
        // A rejected header leaves an empty table behind: the class is known, but the valid row
        // under that header was not stored.
        EXPECT_TRUE(mgr->IsExistDic<Material>());
        EXPECT_EQ(mgr->GetCount<Material>(), 0);
    }
}

TEST_F(ConfigTest, TypeCellsMatchFieldTypes) {
    // Each column is checked alone: id plus one field.
    const std::vector<std::tuple<const char*, const char*, bool>> cases = {
        {"nums", "int[]", true},       {"nums", "int[]@;", true},   {"nums", "int@;", false},
        {"grid", "int[][]", true},     {"cube", "int[][][]", true}, {"small", "sbyte", true},
        {"port", "ushort", true},      {"ucount", "uint", true},    {"ubig", "ulong", true},
        {"letter", "char", true},      {"color", "enum", true},     {"material", "Material", true},
        {"materials", "Material[]", true}, {"bonus", "IVaryingNumber", true}, {"bonus", "double", true},
        {"bonus", "int", true},        {"bonus", "string", false},  {"bonuses", "float[]", true},
        {"list", "intList", true},     {"ratio", "double", false},  {"names", "string[]", true},
    };
    for (auto& [field, type, ok] : cases) {
        SCOPED_TRACE(std::string(field) + " / " + type);
        ConfigManager::Reset();
        mgr = ConfigManager::Instance();
        // The second cell is empty because its value plays no part: rows are not parsed until they
        // are looked up. Whether row 1 is stored depends on the type cell alone.
        mgr->Import<Item>(std::string("long\t") + type + "\nID\tx\nid\t" + field + "\n1\t\n");
        EXPECT_EQ(mgr->Contains<Item>(), ok);
    }
}

TEST_F(ConfigTest, FieldsMustBeReadOnlyUnlessDebugMode) {
    const std::string text = "long\tint\nID\tx\nid\tscratch\n1\t5\n";
    mgr->Import<Item>(text);
    EXPECT_TRUE(log.Contains("配置表Item写入权限错误（第1行，第2列） ： 字段名\"scratch\"该字段不是readonly，导入失败！"));
    EXPECT_FALSE(mgr->Contains<Item>());

    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    // The flag belongs to the instance, so it has to be set after the reset and before the import
    // that relies on it.
    mgr->DebugMode = true;
    mgr->Import<Item>(text);
    EXPECT_EQ(mgr->Get<Item>(1)->scratch, 5);
}

TEST_F(ConfigTest, BrokenTextsFailTheImport) {
    // This text ends after two header lines, so there are no field names. In the next one the
    // blank third line ends reading before the names are reached, with the same result.
    EXPECT_THROW(mgr->Import<Material>("long\tstring\nID\t图标\n"), ConfigError);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "导入配置表出错:类型:TestCfg.Material"));
    EXPECT_THROW(mgr->Import<Material>("long\tstring\nID\t图标\n\nid\ticon\n"), ConfigError);  // stops at the blank line

    log.Clear();
    // Four type cells stand against three field names. Such a header throws, unlike a wrong type
    // or an unknown field, which is only logged.
    EXPECT_THROW(mgr->Import<Material>("long\tstring\tint\tint\nc\tc\tc\tc\nid\ticon\tlevel\n1\ta\t1\n"), ConfigError);
    EXPECT_FALSE(mgr->Contains<Material>());

    // With a callback, a row with more cells than field names fails the import; earlier rows stay.
    auto ignore = [](std::int64_t, const std::string&, std::string&) {};
    EXPECT_THROW(mgr->Import<Material>(kMaterialHeader + "\n1\ta\t1\n2\tb\t2\textra\n", ignore), ConfigError);
    EXPECT_EQ(mgr->GetAllId<Material>(), std::vector<std::int64_t>{1});
    // Without one the row is stored and fails only when it is looked up.
    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    mgr->Import<Material>(kMaterialHeader + "\n2\tb\t2\textra\n");
    // A failed lookup returns null and logs the cell and field counts, so callers have to check
    // the result.
    EXPECT_EQ(mgr->Get<Material>(2), nullptr);
    EXPECT_TRUE(log.Contains("Material id: 2 parse Error! Because the row has 4 cells but the table names 3 fields"));
}

TEST_F(ConfigTest, CellsArePreprocessed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"{}", "{}"},
        {"{a}", "a"},
        {"{a\\nb}", "a\nb"},
        {"line\\rreturn", "line\rreturn"},
        {"C:\\dir\\x", "C:/dir/x"},
        {"\\\\n", "/\n"},
        {"{x", "{x"},
        {"{中文}", "中文"},
    };
    for (auto& [in, expected] : cases) {
        // The function rewrites its argument in place. It strips a surrounding pair of braces
        // unless they are empty or unclosed, turns backslash-n and backslash-r into control
        // characters, and makes other backslashes slashes. Two backslashes followed by n therefore
        // become a slash and a line feed.
        std::string cell = in;
        ConfigManager::ChcekParseString(cell);
        EXPECT_EQ(cell, expected) << in;
    }
}

TEST_F(ConfigTest, CallbackSeesEachCellAndMayReplaceIt) {
    std::vector<std::tuple<std::int64_t, std::string, std::string>> seen;
    mgr->Import<Material>(kMaterialHeader + "\n1@\t{a\\nb}\t10\n2\tb\t20\n",
                          [&](std::int64_t line, const std::string& field, std::string& data) {
                              seen.emplace_back(line, field, data);
                              // Line numbers given to the callback start at 0, while those in log
                              // messages start at 1. The first row is thus 3 here and the second
                              // is 4, so the replacement hits id 2.
                              if (field == "level" && line == 4) data = "99";
                          });
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], std::make_tuple(std::int64_t(3), std::string("id"), std::string("1@")));  // the cell keeps its "@"
    // The braces are gone and the escape is already a line feed, so cells are preprocessed before
    // the callback sees them.
    EXPECT_EQ(seen[1], std::make_tuple(std::int64_t(3), std::string("icon"), std::string("a\nb")));
    EXPECT_EQ(mgr->Get<Material>(2)->level, 99);
    EXPECT_TRUE(mgr->Contains<Material>(1));
}

TEST_F(ConfigTest, ATableIsImportedOnceButDerivedRowsMergeIn) {
    mgr->Import<Item>("long\tint\nID\tx\nid\tcount\n1\t10\n2\t20\n");
    mgr->Import<Item>("long\tint\nID\tx\nid\tcount\n1\t111\n3\t30\n");
    // The second text is ignored as a whole: id 1 keeps its count of 10, and the new id 3 is not
    // added either.
    EXPECT_EQ(mgr->GetAllId<Item>(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(mgr->Get<Item>(1)->count, 10);

    log.Clear();
    // Naming a derived class lets a second text add to the existing Item table. Ids are checked
    // against the rows already there, so 2 is refused. The rules are stricter than for the base
    // table: "6@" is rejected instead of becoming 6, and an empty id is an error instead of a
    // warning.
    mgr->Import<Item, SpecialItem>("long\tint\tstring\nID\tx\ty\nid\tcount\textra\n5\t50\tfive\n2\t0\tdup\n6@\t0\tmarked\n\t0\tnone\n");
    EXPECT_EQ(mgr->GetAllId<Item>(), (std::vector<std::int64_t>{1, 2, 5}));
    EXPECT_TRUE(log.Contains("配置表SpecialItem导入配置数据id错误（第5行 , 第1列） ： 数据id（2）已导入，导入此配置数据失败!"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "数据id号（6@）的格式不符合要求"));
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "（第7行 , 第1列） ： 数据id号（）的格式不符合要求"));
    // Derived rows become derived records, cached and counted under the base class.
    auto five = std::dynamic_pointer_cast<SpecialItem>(mgr->Get<Item>(5));
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->extra, "five");
    EXPECT_EQ(mgr->GetCount<Item>(), 3);
    EXPECT_TRUE(mgr->IsExistConfigFromDic<Item>(5));
    // Field information is kept under the derived class's own name, although its records live in
    // the base table.
    EXPECT_EQ(mgr->getDicFileFieldInfo().count("SpecialItem"), 1u);
}

TEST_F(ConfigTest, ImportsOfAVaryingNumberTableRegisterIt) {
    EXPECT_EQ(mgr->varyingNumberType(), nullptr);
    mgr->Import<TestCfg::Buff>("long\tdouble\nID\tx\nid\tamount\n7\t3.5\n");
    EXPECT_EQ(mgr->varyingNumberType(), Common::ConfigClassOf<TestCfg::Buff>());
    // Clearing must not undo the registration, which is why the same type is expected before and
    // after.
    mgr->Clear();
    EXPECT_EQ(mgr->varyingNumberType(), Common::ConfigClassOf<TestCfg::Buff>());
}
