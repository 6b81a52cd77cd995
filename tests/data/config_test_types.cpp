/*
 * Describes the test record classes to the configuration layer: each block gives a class its full
 * name, its base, and the column names bound to its members. Those names are what the third row of
 * a table must use, and the full names are what log lines and name lookups show. Modifiers such as
 * Asset, Comment and Writable follow the field they qualify.
 */
#include "data/config_test_types.h"

using namespace TestCfg;
using Common::BaseConfig;

// The bool exists only so that its initialiser runs Define at program start. Cells may then use
// these names, in this exact case.
static const bool kColorNames = [] {
    Common::ConfigEnum<Color>::Define({{"Red", Color::Red}, {"Green", Color::Green}, {"Blue", Color::Blue}});
    return true;
}();

// Asset marks icon, the field just before it, so its value turns up in Assets().
CONFIG_REGISTER_CLASS(Material, "TestCfg.Material") {
    cls.Base<BaseConfig>().Field("icon", &Material::icon).Asset().Field("level", &Material::level);
}

CONFIG_REGISTER_CLASS(Buff, "TestCfg.Buff") { cls.Base<BaseConfig>().Field("amount", &Buff::amount); }

CONFIG_REGISTER_CLASS(Item, "TestCfg.Item") {
    cls.Base<BaseConfig>()
        .Field("count", &Item::count).Comment("数量")
        .Field("small", &Item::small)
        .Field("port", &Item::port)
        .Field("ucount", &Item::ucount)
        .Field("big", &Item::big)
        .Field("ubig", &Item::ubig)
        .Field("ratio", &Item::ratio)
        .Field("weight", &Item::weight)
        .Field("enabled", &Item::enabled)
        .Field("letter", &Item::letter)
        .Field("title", &Item::title)
        .Field("icon", &Item::icon).Asset()
        .Field("color", &Item::color)
        .Field("material", &Item::material)
        .Field("nums", &Item::nums)
        .Field("grid", &Item::grid)
        .Field("cube", &Item::cube)
        .Field("materials", &Item::materials)
        .Field("colors", &Item::colors)
        .Field("names", &Item::names)
        .Field("bonus", &Item::bonus)
        .Field("bonuses", &Item::bonuses)
        .Field("list", &Item::list)
        .Field("scratch", &Item::scratch).Writable();
}

// With Item as base, a SpecialItem table can use Item's columns, such as count, next to extra.
CONFIG_REGISTER_CLASS(SpecialItem, "TestCfg.SpecialItem") {
    cls.Base<Item>().Field("extra", &SpecialItem::extra);
}

CONFIG_REGISTER_CLASS(Node, "TestCfg.Node") { cls.Base<BaseConfig>().Field("next", &Node::next); }

CONFIG_REGISTER_CLASS(B, "TestCfg.B") { cls.Base<BaseConfig>(); }
CONFIG_REGISTER_CLASS(C, "TestCfg.C") { cls.Base<BaseConfig>().Field("b", &C::b); }
CONFIG_REGISTER_CLASS(A, "TestCfg.A") { cls.Base<BaseConfig>().Field("bs", &A::bs).Field("c", &A::c); }
CONFIG_REGISTER_CLASS(Loop1, "TestCfg.Loop1") { cls.Base<BaseConfig>().Field("other", &Loop1::other); }
CONFIG_REGISTER_CLASS(Loop2, "TestCfg.Loop2") { cls.Base<BaseConfig>().Field("others", &Loop2::others); }

// The expected export lists the columns in this order, with the comment of flag as its label;
// hidden is writable and stays out.
CONFIG_REGISTER_CLASS(Sheet, "TestCfg.Sheet") {
    cls.Base<BaseConfig>()
        .Field("flag", &Sheet::flag).Comment("开关")
        .Field("color", &Sheet::color)
        .Field("material", &Sheet::material)
        .Field("nums", &Sheet::nums)
        .Field("grid", &Sheet::grid)
        .Field("d", &Sheet::d)
        .Field("f", &Sheet::f)
        .Field("text", &Sheet::text)
        .Field("hidden", &Sheet::hidden).Writable();
}
