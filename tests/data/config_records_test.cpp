/*
 * Feeds tab-separated tables to the configuration manager and checks what comes back: field
 * values, object identity and log lines. The sample texts share one layout: a row of types, a row
 * of labels, a row of field names, then the data rows. Rows turn into records when they are looked
 * up, not on import, so a bad cell surfaces as a null Get with a logged error, while a failed
 * refresh throws ConfigError. The manager is a singleton, so tests that need a second table for a
 * class reset it and fetch mgr again before importing.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/config_test_util.h"

using Common::ConfigError;
using Common::ConfigManager;

using Common::ConstantVarNumber;
using namespace TestCfg;

namespace {

// Ids 1 and 2 only: the tests count on 9 and 42 having no row.
const std::string kMaterials = "long\tstring\tint\nID\t图标\t等级\nid\ticon\tlevel\n1\tArt/m1\t10\n2\tArt/m2\t20\n";
// The tag "@Varying:7" in other tables resolves to this row, and its inverted form gives -3.5.
const std::string kBuffs = "long\tdouble\nID\tx\nid\tamount\n7\t3.5\n";

// A one-row Item table: id 1 and one column.
std::string ItemTable(const std::string& field, const std::string& type, const std::string& cell) {
    // ("count", "int", "_5") gives "long\tint", "ID\tx", "id\tcount" and "1\t_5" as the four
    // lines. The cell goes in unescaped, so a tab or line break inside it would change the table's
    // shape.
    return "long\t" + type + "\nID\tx\nid\t" + field + "\n1\t" + cell + "\n";
}

struct ConfigRecordsTest : ConfigTest {
    // Starts from a fresh manager on each call, so that neither an earlier Item table nor a cached
    // record 1 can affect the result. mgr has to be fetched again after the reset, and the
    // materials and buffs are imported so that reference and tag cells can resolve. The result is
    // null when the cell fails to parse; callers that dereference it directly use only cells
    // expected to succeed.
    std::shared_ptr<Item> ItemWith(const std::string& field, const std::string& type, const std::string& cell) {
        ConfigManager::Reset();
        mgr = ConfigManager::Instance();
        mgr->Import<Material>(kMaterials);
        mgr->Import<Buff>(kBuffs);
        mgr->Import<Item>(ItemTable(field, type, cell));
        return mgr->Get<Item>(1);
    }
};

}  // namespace

TEST_F(ConfigRecordsTest, LookupsCacheRecordsAndReportMissingRows) {
    mgr->Import<Material>(kMaterials);
    auto first = mgr->Get<Material>(1);
    ASSERT_NE(first, nullptr);
    // Compares pointers: a second lookup must hand out the same object, not an equal one.
    EXPECT_EQ(mgr->Get<Material>(1), first);
    // Existence here means already parsed. Row 2 is in the table but has not been looked up, so it
    // does not count yet.
    EXPECT_TRUE(mgr->IsExistConfigFromDic<Material>(1));
    EXPECT_FALSE(mgr->IsExistConfigFromDic<Material>(2));

    // Removal drops the cached object but keeps the row, so the second removal finds nothing and
    // the next Get parses a new record. Holding on to first keeps its address from being reused,
    // which makes the pointer comparison meaningful.
    EXPECT_TRUE(mgr->removeConfigFromDic<Material>(1));
    EXPECT_FALSE(mgr->removeConfigFromDic<Material>(1));
    auto again = mgr->Get<Material>(1);
    EXPECT_NE(again, first);
    EXPECT_EQ(again->icon, first->icon);

    log.Clear();
    // The second argument silences the error for a missing row; without it the same lookup logs
    // one.
    EXPECT_EQ(mgr->Get<Material>(42, true), nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(mgr->Get<Material>(42), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             "Material id: 42 parse Error! Because Config not imported! Type: TestCfg.Material ID: 42."));
    log.Clear();
    EXPECT_EQ(mgr->Get<Item>(1), nullptr);  // a class never imported: none, silently
    EXPECT_TRUE(log.Entries().empty());

    // The false result does not mean that records were kept: record 1 is gone from the cache
    // afterwards. The rows stay, so the count is still 2.
    EXPECT_FALSE(mgr->ClearConfigDic<Material>());
    EXPECT_FALSE(mgr->IsExistConfigFromDic<Material>(1));
    EXPECT_EQ(mgr->GetCount<Material>(), 2);
}

TEST_F(ConfigRecordsTest, CellsConvertByFieldType) {
    struct Case {
        const char* field;
        const char* type;
        const char* cell;
        std::function<bool(const Item&)> check;  // empty: the record fails
    };
    // In the wider signed and the floating types "_" stands for a minus sign, in the exponent too:
    // "_1E_2" is -1 times 10 to the power -2, or -0.01. Integers out of range fail instead of
    // wrapping; 2147483648 is one above the largest int. An unknown bool word such as "yes" reads
    // as false and does not fail the record. Enum names must match in case, but a number works as
    // well: "2" is Blue.
    const std::vector<Case> cases = {
        {"count", "int", "_5", [](const Item& i) { return i.count == -5; }},
        {"count", "int", " 7 ", [](const Item& i) { return i.count == 7; }},
        {"count", "int", "1.5", nullptr},
        {"count", "int", "2147483648", nullptr},
        {"small", "sbyte", "-128", [](const Item& i) { return i.small == -128; }},
        {"small", "sbyte", "_5", nullptr},  // 8-bit cells keep "_"
        {"port", "ushort", "_1", nullptr},
        {"ucount", "uint", "4294967295", [](const Item& i) { return i.ucount == 4294967295u; }},
        {"big", "long", "_9223372036854775808", [](const Item& i) { return i.big == INT64_MIN; }},
        {"ubig", "ulong", "18446744073709551615", [](const Item& i) { return i.ubig == UINT64_MAX; }},
        {"ratio", "float", "_2.5", [](const Item& i) { return i.ratio == -2.5f; }},
        {"weight", "double", "1E5", [](const Item& i) { return i.weight == 100000; }},
        {"weight", "double", "1E+5", [](const Item& i) { return i.weight == 100000; }},
        {"weight", "double", "1E-5", [](const Item& i) { return i.weight == 1e-5; }},
        {"weight", "double", "_1E_2", [](const Item& i) { return i.weight == -0.01; }},
        {"weight", "double", "1,000.5", [](const Item& i) { return i.weight == 1000.5; }},
        {"weight", "double", "abc", nullptr},
        {"enabled", "bool", "TRUE", [](const Item& i) { return i.enabled; }},
        {"enabled", "bool", "1", [](const Item& i) { return i.enabled; }},
        {"enabled", "bool", "yes", [](const Item& i) { return !i.enabled; }},
        {"letter", "char", "中", [](const Item& i) { return i.letter == u'中'; }},
        {"letter", "char", "ab", nullptr},
        {"letter", "char", "😀", nullptr},  // two UTF-16 units
        {"title", "string", " a b ", [](const Item& i) { return i.title == " a b "; }},
        {"title", "string", "  ", [](const Item& i) { return i.title == "untitled"; }},  // blank: keeps its initial value
        {"color", "enum", "Green", [](const Item& i) { return i.color == Color::Green; }},
        {"color", "enum", "2", [](const Item& i) { return i.color == Color::Blue; }},
        {"color", "enum", "green", nullptr},
    };
    for (const Case& c : cases) {
        // The cases share the same assertions, so the trace is what tells which cell failed.
        SCOPED_TRACE(std::string(c.field) + " = '" + c.cell + "'");
        // Without this, an error logged for an earlier case could satisfy the checks of a later
        // one.
        log.Clear();
        auto item = ItemWith(c.field, c.type, c.cell);
        if (c.check) {
            // Stops the whole test on null, because the check below dereferences the record.
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(c.check(*item));
        } else {
            EXPECT_EQ(item, nullptr);
            // A failed cell is reported twice: once with the field and its value, once with the
            // record's class and id.
            EXPECT_TRUE(log.Contains(std::string("Config Type TestCfg.Item ParseError: field: '") + c.field + "' value: " + c.cell));
            EXPECT_TRUE(log.Contains("解析配置类型: Item ID: 1 发生错误."));
        }
    }
}

TEST_F(ConfigRecordsTest, ArraysSplitByLevelAndSeparator) {
    using V = std::vector<int>;
    auto nums = [&](const char* type, const char* cell) { return ItemWith("nums", type, cell); };
    // "+" separates the innermost elements unless the type cell names another separator after "@".
    EXPECT_EQ(nums("int[]", "1+2+3")->nums, (V{1, 2, 3}));
    EXPECT_EQ(nums("int[]@;", "1;2;3")->nums, (V{1, 2, 3}));
    EXPECT_EQ(nums("int[]@，", "1，2")->nums, (V{1, 2}));  // a separator beyond ASCII
    // An empty element between separators becomes 0, whereas a wholly blank cell gives an empty
    // array, not one zero.
    EXPECT_EQ(nums("int[]", "1++3")->nums, (V{1, 0, 3}));
    EXPECT_EQ(nums("int[]", " ")->nums, V{});
    // One bad element fails the whole record; the good ones are not kept.
    EXPECT_EQ(nums("int[]", "1+x"), nullptr);

    EXPECT_EQ(ItemWith("grid", "int[][]", "1+2|3")->grid, (std::vector<V>{{1, 2}, {3}}));
    // The custom separator replaces only the innermost "+"; rows are still divided by "|".
    EXPECT_EQ(ItemWith("grid", "int[][]@;", "1;2|3")->grid, (std::vector<V>{{1, 2}, {3}}));
    // The outermost level splits at the backquote into "1+2|3" and "4", then "|" splits the first
    // into "1+2" and "3", and "+" comes last.
    EXPECT_EQ(ItemWith("cube", "int[][][]", "1+2|3`4")->cube, (std::vector<std::vector<V>>{{{1, 2}, {3}}, {{4}}}));
    EXPECT_EQ(ItemWith("names", "string[]", "a++b")->names, (std::vector<std::string>{"a", "", "b"}));
    // Names and numbers can be mixed in one array, with 2 standing for Blue.
    EXPECT_EQ(ItemWith("colors", "enum[]", "Red+2")->colors, (std::vector<Color>{Color::Red, Color::Blue}));

    // An enumeration element that is no member, a separator mark without a separator and a list
    // field fail the lookup itself.
    for (auto [field, type, cell, why] : std::vector<std::tuple<const char*, const char*, const char*, const char*>>{
             {"colors", "enum[]", "Red+Pink", "'Pink' is not a member"},
             {"nums", "int[]@", "1+2", "names no separator"},
             {"list", "intList", "1+2", "not implemented"}}) {
        SCOPED_TRACE(field);
        log.Clear();
        EXPECT_EQ(ItemWith(field, type, cell), nullptr);
        // The log line wraps the cause in a common prefix, so the prefix and the reason particular
        // to each case are checked apart.
        EXPECT_TRUE(log.Contains(std::string("Item id: 1 parse Error! Because ")));
        EXPECT_TRUE(log.Contains(why));
    }
}

TEST_F(ConfigRecordsTest, ReferencesResolveAndCarryAssets) {
    mgr->Import<Material>(kMaterials);
    // Only row 1 is valid. Row 2 names an absent material, row 3 has a non-numeric id, and the
    // trailing "+" of row 4 leaves an empty element. The import still succeeds, since each row
    // fails only at its own lookup.
    mgr->Import<Item>("long\tstring\tMaterial\tMaterial[]\nID\tx\ty\tz\nid\ticon\tmaterial\tmaterials\n"
                      "1\tArt/item\t1\t1+2\n2\t\t9\t\n3\t\tx\t\n4\t\t\t1+\n");
    auto item = mgr->Get<Item>(1);
    ASSERT_NE(item, nullptr);
    // References lead to the manager's cached record, the same object a direct lookup returns.
    EXPECT_EQ(item->material, mgr->Get<Material>(1));
    ASSERT_EQ(item->materials.size(), 2u);
    EXPECT_EQ(item->materials[1], mgr->Get<Material>(2));
    // The item's own icon is joined by those of the materials it refers to. Art/m1 is reached
    // through both material and materials but appears once, as the result is a set.
    EXPECT_EQ(item->Assets(), (std::set<std::string>{"Art/item", "Art/m1", "Art/m2"}));

    log.Clear();
    EXPECT_EQ(mgr->Get<Item>(2), nullptr);  // Material 9 does not exist
    EXPECT_TRUE(log.Contains("Config Type TestCfg.Item ParseError: field: 'material' value: 9"));
    EXPECT_EQ(mgr->Get<Item>(3), nullptr);
    EXPECT_TRUE(log.Contains("引用的自定义类型Material的数据（x）格式有误，返回空值"));
    EXPECT_EQ(mgr->Get<Item>(4), nullptr);  // an empty element of a record array
    EXPECT_TRUE(log.Contains("引用的自定义类型Material的数据（）格式有误，返回空值"));
}

TEST_F(ConfigRecordsTest, ARecordWaitsForTheTableItRefersTo) {
    mgr->Import<Item>(ItemTable("material", "Material", "2"));
    // The failure is not remembered: once the material table is there, the same lookup succeeds
    // without importing Item again.
    EXPECT_EQ(mgr->Get<Item>(1), nullptr);
    mgr->Import<Material>(kMaterials);
    auto item = mgr->Get<Item>(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->material->level, 20);
}

TEST_F(ConfigRecordsTest, VaryingNumbersFromTagsAndNumbers) {
    // Reads mgr when called, not when defined. This matters because ItemWith replaces the manager,
    // so buff() must be called after it to give the record of the same manager.
    auto buff = [&] {
        return std::dynamic_pointer_cast<Common::IVaryingNumber>(mgr->Get<Buff>(7));
    };
    auto item = ItemWith("bonus", "IVaryingNumber", "@Varying:7");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->bonus, buff());

    item = ItemWith("bonus", "IVaryingNumber", "@-Varying:7");
    ASSERT_NE(item, nullptr);
    // The minus tag must yield an object of its own; negating the shared Buff would change it for
    // everyone else who holds it.
    EXPECT_NE(item->bonus, buff());
    EXPECT_EQ(item->bonus->GetValue(Common::VaryingExtension::DefaultEx()), -3.5);

    // A column typed double can fill an IVaryingNumber field; the plain number is wrapped in an
    // object that returns it.
    EXPECT_EQ(ItemWith("bonus", "double", "_2.5")->bonus->GetValue(nullptr), -2.5);
    EXPECT_EQ(ItemWith("bonus", "double", "1E3")->bonus->GetValue(nullptr), 1000);
    // Copies the vector out, because the record returned by ItemWith is a temporary that ends with
    // this statement.
    auto list = ItemWith("bonuses", "IVaryingNumber[]", "1+@Varying:7")->bonuses;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetValue(nullptr), 1);
    EXPECT_EQ(list[1], buff());

    // In turn: an unknown tag name, an id that is no number, an id without a row, and an exponent
    // without digits.
    for (const char* bad : {"@Other:7", "@Varying:x", "@Varying:8", "1E"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ItemWith("bonus", "IVaryingNumber", bad), nullptr);
    }
    // Built by hand, as ItemWith would import the Buff table that this case needs to be absent.
    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    mgr->Import<Item>(ItemTable("bonus", "IVaryingNumber", "@Varying:7"));
    EXPECT_EQ(mgr->Get<Item>(1), nullptr);  // no varying-number table registered

    EXPECT_EQ(ConstantVarNumber::ZERO->Value, 0);
    // Clone(true) negates, so 2 becomes -2. It returns the interface, hence the cast to reach
    // Value.
    EXPECT_EQ(std::static_pointer_cast<ConstantVarNumber>(ConstantVarNumber(2).Clone(true))->Value, -2);
}

TEST_F(ConfigRecordsTest, ReferenceCyclesAndDeepChainsFailCleanly) {
    // Rows 1 and 2 refer to each other, and row 3 refers to itself.
    mgr->Import<Node>("long\tNode\nID\tx\nid\tnext\n1\t2\n2\t1\n3\t3\n");
    EXPECT_EQ(mgr->Get<Node>(1), nullptr);
    EXPECT_TRUE(log.Contains("refers back to itself"));
    EXPECT_EQ(mgr->Get<Node>(3), nullptr);
    // Record 2 was reached while reading record 1, but a failed cycle must leave no half-built
    // record in the cache.
    EXPECT_FALSE(mgr->IsExistConfigFromDic<Node>(2));

    // chain(3) yields the rows 1 to 2, 2 to 3, and 3 with an empty cell, whose null next ends the
    // list.
    auto chain = [](int length) {
        std::string t = "long\tNode\nID\tx\nid\tnext\n";
        for (int i = 1; i < length; ++i) t += std::to_string(i) + "\t" + std::to_string(i + 1) + "\n";
        return t + std::to_string(length) + "\t\n";
    };
    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    mgr->Import<Node>(chain(400));
    auto head = mgr->Get<Node>(1);
    ASSERT_NE(head, nullptr);
    int length = 1;
    // Counting starts at 1 for the head, so the total is the number of records, not of links.
    for (auto n = head; n->next; n = n->next) ++length;
    EXPECT_EQ(length, 400);

    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    mgr->Import<Node>(chain(static_cast<int>(ConfigManager::kMaxReferenceDepth) + 50));
    log.Clear();
    EXPECT_EQ(mgr->Get<Node>(1), nullptr);
    EXPECT_TRUE(log.Contains("references nest deeper than"));
    // Depth counts from the record looked up. With 50 rows more than the limit, starting at 100
    // leaves the limit minus 49 records, which fits.
    EXPECT_NE(mgr->Get<Node>(100), nullptr);  // the tail still reads
}

TEST_F(ConfigRecordsTest, TableOrderFollowsReferences) {
    auto order = mgr->GetConfigTypePriorityArray<A>();
    ASSERT_TRUE(order);
    // B is listed twice, since it is reached both from A directly and through C; duplicates are
    // kept. The class asked about is not in its own list, and no table has to be imported for
    // this.
    EXPECT_EQ(*order, (std::vector<const Common::ConfigClass*>{Common::ConfigClassOf<B>(), Common::ConfigClassOf<C>(), Common::ConfigClassOf<B>()}));
    auto loop = mgr->GetConfigTypePriorityArray<Loop1>();
    ASSERT_TRUE(loop);
    // Loop2 refers back to Loop1, yet the walk ends and lists Loop2 alone.
    EXPECT_EQ(*loop, (std::vector<const Common::ConfigClass*>{Common::ConfigClassOf<Loop2>()}));
    EXPECT_FALSE(mgr->GetConfigTypePriorityArray(nullptr));
}

TEST_F(ConfigRecordsTest, ExportWritesParsedRecordsInTheImportFormat) {
    mgr->Import<Material>(kMaterials);
    // Row 3 is never looked up, so the export must leave it out. The other cells use spellings
    // that the export normalises: TRUE becomes 1, Blue becomes 2, the ";" list is written with
    // "+", and 0.00001 becomes 1E-05.
    const std::string sheet =
        "long\tstring\tbool\tenum\tMaterial\tint[]@;\tint[][]\tdouble\tfloat\tstring\n"
        "a\tb\tc\td\te\tf\tg\th\ti\tj\n"
        "id\tdescribe\tflag\tcolor\tmaterial\tnums\tgrid\td\tf\ttext\n"
        "1\tfirst\tTRUE\tBlue\t2\t1;2\t1+2|3\t1E20\t0.1\tA{x}\\nB\n"
        "2\tsecond\t0\t0\t\t\t\t0.00001\t-0\tE+1\n"
        "3\tnever looked up\t0\t0\t\t\t\t0\t0\t\n";
    mgr->Import<Sheet>(sheet);
    mgr->Get<Sheet>(1);
    mgr->Get<Sheet>(2);
    auto text = mgr->ExportStrInfo<Sheet>();
    ASSERT_TRUE(text);
    // Labels come from the class, not from the imported a, b, c: a field without a comment gets
    // its column number, so color, the fourth column, is 注释4. Lines end in CR LF.
    EXPECT_EQ(*text,
              "long\tstring\tbool\tenum\tMaterial\tint[]\tint[][]\tdouble\tfloat\tstring\r\n"
              "ID\t描述\t开关\t注释4\t注释5\t注释6\t注释7\t注释8\t注释9\t注释10\r\n"
              "id\tdescribe\tflag\tcolor\tmaterial\tnums\tgrid\td\tf\ttext\r\n"
              "1\tfirst\t1\t2\t2\t1+2\t1+2|3\t1E20\t0.1\tA{x}\\nB\r\n"
              "2\tsecond\t0\t0\t\t\t\t1E-05\t-0\tE+1\r\n");
    EXPECT_EQ(mgr->DicChangeToStrInfo<Sheet>(), text);

    // The exported text imports back to the same values.
    auto before = mgr->Get<Sheet>(1);
    ConfigManager::Reset();
    mgr = ConfigManager::Instance();
    // Needed again after the reset, because sheet row 1 refers to material 2.
    mgr->Import<Material>(kMaterials);
    mgr->Import<Sheet>(*text);
    auto after = mgr->Get<Sheet>(1);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->flag, before->flag);
    EXPECT_EQ(after->color, before->color);
    EXPECT_EQ(after->grid, before->grid);
    EXPECT_EQ(after->d, before->d);
    // The cell holds a backslash and an n, which read as a line break and are exported as the two
    // characters again.
    EXPECT_EQ(after->text, "A{x}\nB");
    EXPECT_EQ(mgr->Get<Sheet>(2)->text, "E+1");

    log.Clear();
    EXPECT_FALSE(mgr->ExportStrInfo<Item>());
    EXPECT_TRUE(log.Contains("导出类型Item不存在！该类型未在数据字典中"));
    EXPECT_FALSE(mgr->ExportStrInfo(nullptr));
    EXPECT_TRUE(log.Contains("导出类型null错误！该类型未继承Config或不是Config"));
}

TEST_F(ConfigRecordsTest, RefreshUpdatesRecordsInPlaceOrLeavesTheTableAsItWas) {
    mgr->Import<Material>(kMaterials);
    // Kept across the refreshes below: the manager must update this very object, so that code
    // already holding it sees the new values.
    auto m1 = mgr->Get<Material>(1);
    const std::string header = "long\tstring\tint\nID\t图标\t等级\nid\ticon\tlevel\n";

    mgr->RefreshStrInfo<Material>(header + "1\tArt/new\t11\n2\tArt/m2\t22\n3\tArt/m3\t33\n");
    EXPECT_EQ(m1->level, 11);
    EXPECT_EQ(m1->icon, "Art/new");
    EXPECT_EQ(mgr->Get<Material>(1), m1);
    EXPECT_EQ(m1->Assets(), std::set<std::string>{"Art/new"});
    EXPECT_EQ(mgr->Get<Material>(3)->level, 33);

    // Record 1 was handed out: a text without it fails and changes nothing.
    EXPECT_THROW(mgr->RefreshStrInfo<Material>(header + "2\tArt/x\t0\n3\tArt/y\t0\n4\tArt/z\t0\n"), ConfigError);
    EXPECT_EQ(m1->level, 11);
    // Id 4 from the rejected text was not added, and id 1 is still there.
    EXPECT_EQ(mgr->GetAllId<Material>(), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(mgr->Get<Material>(2)->level, 22);
    // So does a text whose header does not fit, or one whose rows no longer parse.
    EXPECT_THROW(mgr->RefreshStrInfo<Material>("long\tint\nID\tx\nid\tnope\n1\t1\n"), ConfigError);
    EXPECT_THROW(mgr->RefreshStrInfo<Material>(header + "1\tArt/x\tnot a number\n2\tb\t2\n3\tc\t3\n"), ConfigError);
    EXPECT_EQ(m1->level, 11);
    EXPECT_EQ(mgr->GetCount<Material>(), 3);
    // Index 2 is the row of field names; it must still be the accepted header, not the rejected
    // one with "nope".
    EXPECT_EQ(mgr->getDicFileFieldInfo().at("Material")[2], (std::vector<std::string>{"id", "icon", "level"}));
}

TEST_F(ConfigRecordsTest, RefreshOfADerivedTableUpdatesItsRecords) {
    mgr->Import<Item>("long\tint\nID\tx\nid\tcount\n1\t10\n");
    // Rows of the derived class join the id space of Item, so both are looked up through
    // Get<Item>.
    mgr->Import<Item, SpecialItem>("long\tint\tstring\nID\tx\ty\nid\tcount\textra\n5\t50\tfive\n");
    auto five = std::dynamic_pointer_cast<SpecialItem>(mgr->Get<Item>(5));
    auto one = mgr->Get<Item>(1);
    ASSERT_TRUE(five && one);

    mgr->RefreshStrInfo<Item, SpecialItem>("long\tint\tstring\nID\tx\ty\nid\tcount\textra\n5\t55\tFIVE\n6\t66\tsix\n");
    EXPECT_EQ(five->count, 55);
    EXPECT_EQ(five->extra, "FIVE");
    EXPECT_EQ(mgr->GetAllId<Item>(), (std::vector<std::int64_t>{1, 5, 6}));
    // Record 1 came from the plain Item table, which a refresh of the SpecialItem table leaves
    // alone.
    EXPECT_EQ(one->count, 10);

    // The text drops id 5, which five still holds, so it is refused. The inner parentheses keep
    // the preprocessor from splitting the macro argument at the comma between the template
    // arguments.
    EXPECT_THROW((mgr->RefreshStrInfo<Item, SpecialItem>("long\tint\tstring\nID\tx\ty\nid\tcount\textra\n6\t0\tx\n")),
                 ConfigError);
    EXPECT_EQ(mgr->GetAllId<Item>(), (std::vector<std::int64_t>{1, 5, 6}));
    EXPECT_EQ(five->count, 55);
}

TEST_F(ConfigRecordsTest, BulkViewsReportAndAddedRecords) {
    mgr->Import<Material>(kMaterials);
    // Get without an id returns the records of all rows, including those not looked up before.
    auto all = mgr->Get<Material>();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1]->level, 20);
    auto dict = mgr->GetConfigDictForStr<Material>();
    ASSERT_TRUE(dict);
    EXPECT_EQ((*dict->find("2"))->icon, "Art/m2");
    EXPECT_TRUE(mgr->GetConfigDict("TestCfg.Material"));
    EXPECT_FALSE(mgr->GetConfigDict("TestCfg.Nothing"));
    EXPECT_FALSE(mgr->GetConfigDict<Item>());
    EXPECT_TRUE(mgr->GetConfigs(Common::ConfigClassOf<Material>()));
    log.Clear();
    EXPECT_FALSE(mgr->GetConfigs(Common::ConfigClassOf<Item>()));
    EXPECT_TRUE(log.Contains("Item parse Error! Because "));

    auto extra = std::make_shared<Buff>();
    extra->id = 9;
    mgr->addConfigToDic(extra);
    // A second record with id 9 is refused with an error, and the first one stays.
    mgr->addConfigToDic(std::make_shared<Buff>(*extra));
    EXPECT_TRUE(log.Contains("类名为Buff的配置表中已存在对应的实例！"));
    EXPECT_EQ(mgr->Get<Buff>(9), extra);

    const std::string rule(70, '=');
    // Each type's block opens and closes with a 70-character rule, so two rules meet between
    // Material and Buff. The total is 2 + 1 = 3.
    EXPECT_EQ(mgr->GetStatusReport(), "ConfigManager Status Report:\n\n" + rule + "\nType: TestCfg.Material\nCount: 2\n" + rule +
                                          "\n" + rule + "\nType: TestCfg.Buff\nCount: 1\n" + rule + "\nTotal Configs: 3\n\n\n");
    EXPECT_EQ(ConfigManager::InfoToStr({std::int64_t(1), std::string("a"), true, 2.5}), "[1,a,True,2.5]");
}

TEST_F(ConfigRecordsTest, CloneCopiesFieldsAndSharesAssets) {
    mgr->Import<Material>(kMaterials);
    auto m = mgr->Get<Material>(1);
    auto copy = m->Clone<Material>();
    ASSERT_NE(copy, nullptr);
    // The clone is a separate object, though its fields are equal.
    EXPECT_NE(copy, m);
    EXPECT_EQ(copy->level, 10);
    EXPECT_EQ(copy->_assets, m->_assets);
}
