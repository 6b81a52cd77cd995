// Configuration tables: the input is a table text for a record class with a field of every kind
// (references to itself and to a second table, varying numbers, arrays of three levels). It is
// imported, merged as a derived table, parsed, exported, re-imported and refreshed; errors are
// expected, crashes and leaks are not.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/game_log.h"
#include "services/logger_utility.h"
#include "data/config_manager.h"
#include "data/config_record.h"

namespace {

enum class Kind { None = 0, One = 1, Two = 2 };

class FuzzPart : public Common::BaseConfig {
public:
    std::string icon;
};

// Both a table row and an IVaryingNumber, the type that FuzzRecord's v and vs fields point to.
class FuzzBuff : public Common::BaseConfig, public Common::IVaryingNumber {
public:
    double amount = 0;
    double GetValue(Common::VaryingExtension*) override { return amount; }
    // Copies the whole record and negates only the copy: row 7 with amount 3.5 gives a clone of
    // -3.5 and keeps its own value.
    std::shared_ptr<Common::IVaryingNumber> Clone(bool invert) override {
        auto c = std::make_shared<FuzzBuff>(*this);
        if (invert) c->amount = -amount;
        return c;
    }
};

// A member takes part in the table only through a Field call in the registration below, so a new
// one must be added in both places.
class FuzzRecord : public Common::BaseConfig {
public:
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    int i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    char16_t c = 0;
    std::string s;
    std::string icon;
    Kind kind = Kind::None;
    std::shared_ptr<FuzzRecord> next;
    std::shared_ptr<FuzzPart> part;
    std::shared_ptr<Common::IVaryingNumber> v;
    std::vector<int> a1;
    std::vector<std::vector<double>> a2;
    std::vector<std::vector<std::vector<std::string>>> a3;
    std::vector<std::shared_ptr<FuzzPart>> parts;
    std::vector<Kind> kinds;
    std::vector<std::shared_ptr<Common::IVaryingNumber>> vs;
    Common::ConfigList<int> list;
    int w = 0;
};

class FuzzSpecial : public FuzzRecord {
public:
    std::string extra;
};

// Runs during static initialisation, so the enum names are defined before the first input is
// parsed.
const bool kRegistered = [] {
    Common::ConfigEnum<Kind>::Define({{"None", Kind::None}, {"One", Kind::One}, {"Two", Kind::Two}});
    return true;
}();

}  // namespace

CONFIG_REGISTER_CLASS(FuzzPart, "Fuzz.FuzzPart") { cls.Base<Common::BaseConfig>().Field("icon", &FuzzPart::icon).Asset(); }
CONFIG_REGISTER_CLASS(FuzzBuff, "Fuzz.FuzzBuff") { cls.Base<Common::BaseConfig>().Field("amount", &FuzzBuff::amount); }
// Asset() directly follows icon and Writable() directly follows w; insert new Field calls without
// splitting those pairs.
CONFIG_REGISTER_CLASS(FuzzRecord, "Fuzz.FuzzRecord") {
    using R = FuzzRecord;
    cls.Base<Common::BaseConfig>()
        .Field("i8", &R::i8).Field("u8", &R::u8).Field("i16", &R::i16).Field("u16", &R::u16)
        .Field("i32", &R::i32).Field("u32", &R::u32).Field("i64", &R::i64).Field("u64", &R::u64)
        .Field("f", &R::f).Field("d", &R::d).Field("b", &R::b).Field("c", &R::c).Field("s", &R::s)
        .Field("icon", &R::icon).Asset().Field("kind", &R::kind).Field("next", &R::next).Field("part", &R::part)
        .Field("v", &R::v).Field("a1", &R::a1).Field("a2", &R::a2).Field("a3", &R::a3).Field("parts", &R::parts)
        .Field("kinds", &R::kinds).Field("vs", &R::vs).Field("list", &R::list).Field("w", &R::w).Writable();
}
CONFIG_REGISTER_CLASS(FuzzSpecial, "Fuzz.FuzzSpecial") { cls.Base<FuzzRecord>().Field("extra", &FuzzSpecial::extra); }

namespace {

// Messages are formatted and dropped.
class Quiet : public LoggerUtility {
public:
    void Log(std::string_view) override {}
    void Warning(std::string_view) override {}
    void Error(std::string_view) override {}
};

// Tab-separated: a line of column types, two lines naming the columns, then the rows, here ids 1
// and 2.
const char kParts[] = "long\tstring\nID\ticon\nid\ticon\n1\tArt/a\n2\tArt/b\n";
const char kBuffs[] = "long\tdouble\nID\tamount\nid\tamount\n7\t3.5\n8\t-1\n";

// Swallows only std::exception, so a failed step lets the next one run on whatever state it left;
// anything else thrown still ends the run.
template <class F>
void Try(F&& f) {
    try {
        f();
    } catch (const std::exception&) {
    }
}

// Called outside Try, so an exception thrown while reading counts as a failure. The id's low bit
// picks Get's second argument, which covers both values: id 7 passes true, id 8 false.
void ReadAll(Common::ConfigManager& m) {
    for (std::int64_t id : m.GetAllId<FuzzRecord>()) m.Get<FuzzRecord>(id, (id & 1) != 0);
    m.GetConfigTypePriorityArray<FuzzRecord>();
    m.GetStatusReport();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool logging = [] {
        GameLog::Init(std::make_shared<Quiet>(), GameLog::LogLevel::All);
        return true;
    }();
    (void)logging;
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Starts from an empty manager so that a failure depends on this input alone.
    Common::ConfigManager::Reset();
    auto m = Common::ConfigManager::Instance();
    // The first byte is also the table's first character: a text starting with "i" (105, odd)
    // turns the mode on, one with "l" (108, even) off. The size test keeps empty input from being
    // read.
    m->DebugMode = size > 0 && (data[0] & 1);
    // The fixed tables go in first, so they are present when the input's rows refer to them.
    m->Import<FuzzPart>(kParts);
    m->Import<FuzzBuff>(kBuffs);
    Try([&] { m->Import<FuzzRecord>(text, [](std::int64_t, const std::string&, std::string&) {}); });
    // The same text again, so its ids meet those of the import above.
    Try([&] { m->Import<FuzzRecord, FuzzSpecial>(text); });
    ReadAll(*m);

    // Taken before the refreshes, so the round trip below works on the imported state.
    std::optional<std::string> exported = m->ExportStrInfo<FuzzRecord>();
    Try([&] { m->RefreshStrInfo<FuzzRecord>(text); });
    Try([&] { m->RefreshStrInfo<FuzzRecord, FuzzSpecial>(text); });
    ReadAll(*m);

    if (exported) {
        // The reset drops the fixed tables too, hence their second import. The result is only
        // read, not compared with the first manager's.
        Common::ConfigManager::Reset();
        auto again = Common::ConfigManager::Instance();
        again->DebugMode = true;
        again->Import<FuzzPart>(kParts);
        again->Import<FuzzBuff>(kBuffs);
        Try([&] { again->Import<FuzzRecord>(*exported); });
        ReadAll(*again);
    }
    Common::ConfigManager::Reset();
    return 0;
}
