// Integers from Lua reach host parameters only when the parameter can hold them: a value out of range,
// or a float with no integer value, is a Lua error naming the parameter (its position and the method;
// parameter names are not registered) instead of a wrapped or truncated number.
#include <cstdint>

#include "binding_support.h"
#include "engine/type_registry.h"

namespace bindtest {
namespace {

enum class Small : std::uint8_t { A = 1, B = 200 };

// Each method takes one kind and gives it back as a 64-bit integer.
struct Ints {
    static std::int64_t Int8(std::int8_t v) { return v; }
    static std::int64_t UInt8(std::uint8_t v) { return v; }
    static std::int64_t Int16(std::int16_t v) { return v; }
    static std::int64_t UInt16(std::uint16_t v) { return v; }
    static std::int64_t Int32(std::int32_t v) { return v; }
    static std::int64_t UInt32(std::uint32_t v) { return v; }
    static std::int64_t Int64(std::int64_t v) { return v; }
    static std::int64_t UInt64(std::uint64_t v) { return static_cast<std::int64_t>(v); }
    static std::int64_t Enum(Mode v) { return static_cast<std::int64_t>(v); }
    static std::int64_t SmallEnum(Small v) { return static_cast<std::int64_t>(v); }
    // A port after a host name, as a connection takes it.
    static std::int64_t Connect(const std::string&, int port) { return port; }
    static inline int interval = 0;
    int count = 0;
    std::vector<int> values;
    void SetCount(int c) { count = c; }
};

ENGINE_REGISTER_ENUM(Small, "BindTest.Small") { type.Value("A", Small::A).Value("B", Small::B); }

ENGINE_REGISTER_TYPE(Ints, "BindTest.Ints") {
    type.Constructor<>()
        .StaticMethod("Int8", &Ints::Int8)
        .StaticMethod("UInt8", &Ints::UInt8)
        .StaticMethod("Int16", &Ints::Int16)
        .StaticMethod("UInt16", &Ints::UInt16)
        .StaticMethod("Int32", &Ints::Int32)
        .StaticMethod("UInt32", &Ints::UInt32)
        .StaticMethod("Int64", &Ints::Int64)
        .StaticMethod("UInt64", &Ints::UInt64)
        .StaticMethod("Enum", &Ints::Enum)
        .StaticMethod("SmallEnum", &Ints::SmallEnum)
        .StaticMethod("Connect", &Ints::Connect)
        .StaticField("interval", &Ints::interval)
        .Field("count", &Ints::count)
        .Field("values", &Ints::values)
        .Property("Count", [](Ints* i) { return i->count; }, &Ints::SetCount);
}

// The three values of the issue: 2^31, 2^32 + 1, -2^31 - 1.
constexpr std::int64_t kValues[] = {2147483648LL, 4294967297LL, -2147483649LL};

TEST_F(BindingTest, EveryIntegerKindTakesWhatItHoldsAndRejectsTheRest) {
    const struct {
        const char* method;
        const char* kind;                  // in the message
        bool accepts[std::size(kValues)];  // per value of kValues
    } kinds[] = {
        {"Int8", "int8", {false, false, false}},      {"UInt8", "uint8", {false, false, false}},
        {"Int16", "int16", {false, false, false}},    {"UInt16", "uint16", {false, false, false}},
        {"Int32", "int32", {false, false, false}},    {"UInt32", "uint32", {true, false, false}},
        {"Int64", "int64", {true, true, true}},       {"UInt64", "uint64", {true, true, true}},  // the same 64 bits both ways
        {"Enum", "int32", {false, false, false}},     {"SmallEnum", "uint8", {false, false, false}},
    };
    for (const auto& k : kinds) {
        for (size_t i = 0; i < std::size(kValues); ++i) {
            const std::string value = std::to_string(kValues[i]);
            // As an integer and as a float with the same integral value.
            for (const std::string& literal : {value, value + ".0"}) {
                const std::string call = std::string("Host.BindTest.Ints.") + k.method + "(" + literal + ")";
                if (k.accepts[i]) {
                    EXPECT_EQ(Eval<std::int64_t>(call), kValues[i]) << call;
                } else {
                    EXPECT_EQ(Run("return " + call), std::string("bad argument #1 to 'BindTest.Ints.") +
                                                         k.method + "' (" + value + " is out of range for " + k.kind + ")")
                        << call;
                }
            }
        }
        const std::string f = std::string("Host.BindTest.Ints.") + k.method;
        EXPECT_TRUE(Eval<bool>(f + "(0) == 0 and " + f + "(1.0) == 1")) << k.method;
        // A float that is not an integer is never truncated.
        EXPECT_NE(Run("return " + f + "(1.5)")
                      .find(std::string("bad argument #1 to 'BindTest.Ints.") + k.method + "' (number 1.5 has no integer representation)"),
                  std::string::npos)
            << k.method;
    }
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Ints.Int32(2147483647) == 2147483647 and Host.BindTest.Ints.Int32(-2147483648) == -2147483648"));
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Ints.UInt32(4294967295) == 4294967295 and Host.BindTest.Ints.UInt8(255) == 255"));
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Ints.SmallEnum(Host.BindTest.Small.B) == 200"));
    // 2^63 as a float has no int64 value; math.maxinteger does.
    EXPECT_NE(Run("return Host.BindTest.Ints.Int64(2^63)").find("has no integer representation"), std::string::npos);
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Ints.Int64(math.maxinteger) == math.maxinteger"));
    // A value above 2^63 the host hands out reads as a negative integer and comes back unchanged.
    EXPECT_TRUE(Eval<bool>("Host.BindTest.Ints.UInt64(math.mininteger) == math.mininteger"));
}

TEST_F(BindingTest, RangeErrorsNameTheParameterWhereverAnIntegerGoes) {
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"Host.BindTest.Ints.Connect('127.0.0.1', 2^32 + 19120)",
         "bad argument #2 to 'BindTest.Ints.Connect' (4294986416 is out of range for int32)"},
        {"Host.BindTest.Ints.interval = 4294967297", "bad value for 'BindTest.Ints.interval' (4294967297 is out of range for int32)"},
        {"Host.BindTest.Ints().count = 2147483648", "bad value for 'BindTest.Ints.count' (2147483648 is out of range for int32)"},
        {"Host.BindTest.Ints().Count = -2147483649", "bad value for 'BindTest.Ints.Count' (-2147483649 is out of range for int32)"},
        {"Host.BindTest.Ints().values:Add(2147483648)", "bad argument #1 to 'List' (2147483648 is out of range for int32)"},
        {"Host.BindTest.Ints().values = {1, 2, 2147483648}", "bad value for 'BindTest.Ints.values' (2147483648 is out of range for int32)"},
    };
    for (const auto& c : cases) {
        const std::string error = Run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
    }
    EXPECT_EQ(Ints::interval, 0);  // nothing was stored

    // A Lua callback whose result does not fit the host's type fails the call instead of wrapping.
    Run("function tooBig() return 2^40 end");
    auto callback = env.Get<Delegate<int()>>("tooBig");
    try {
        callback();
        ADD_FAILURE() << "no error";
    } catch (const engine::BindingError& e) {
        EXPECT_NE(std::string(e.what()).find("1099511627776 is out of range for int32"), std::string::npos) << e.what();
    }
}

TEST_F(BindingTest, OverloadsSkipAnIntegerOverloadThatCannotHoldTheValue) {
    // Twice(int) and Twice(double): an integer too big for int goes to the double overload.
    EXPECT_EQ(Eval<int>("Host.BindTest.Counter.Twice(3)"), 6);
    EXPECT_DOUBLE_EQ(Eval<double>("Host.BindTest.Counter.Twice(2147483648)"), 2.5 * 2147483648.0);
}

TEST(ReflectiveCalls, IntegersOutOfRangeOrNotIntegralAreErrors) {
    using engine::Variant;
    using engine::detail::FromVariant;
    EXPECT_EQ(FromVariant<int>(Variant(std::int64_t{-2147483648LL})), -2147483647 - 1);
    EXPECT_EQ(FromVariant<std::uint16_t>(Variant(65535.0)), 65535);
    EXPECT_FLOAT_EQ(FromVariant<float>(Variant(1.5)), 1.5f);  // floats keep their fraction
    EXPECT_THROW(FromVariant<int>(Variant(std::int64_t{2147483648LL})), engine::BindingError);
    EXPECT_THROW(FromVariant<std::uint32_t>(Variant(std::int64_t{-1})), engine::BindingError);
    EXPECT_THROW(FromVariant<Mode>(Variant(std::int64_t{4294967297LL})), engine::BindingError);
    EXPECT_THROW(FromVariant<std::int64_t>(Variant(1.5)), engine::BindingError);
    EXPECT_THROW(FromVariant<std::int64_t>(Variant(9223372036854775808.0)), engine::BindingError);
}

}  // namespace
}  // namespace bindtest
