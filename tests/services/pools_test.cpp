/*
 * Pins down the behaviour of small shared helpers: object pools, list copying and sorting, text
 * measured in display columns, and argument checks. Most tests build their own data and compare
 * results directly, with tables of cases for the text functions. The static pools are the
 * exception, since they keep released objects for the life of the process and a test can receive
 * what earlier code returned. Misuse of a pool is observed through captured log messages, while
 * failed argument checks are observed as exceptions.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "services/global_extends.h"
#include "services/guard.h"
#include "services/object_pool.h"
#include "engine/log.h"

using engine::LogCapture;

namespace {

// Compared with the logged text, so a change to the pool's message must be made here too.
constexpr const char* kRepeat = "Internal error. Trying to destroy object that is already released to pool.";

struct Thing {
    int value = 0;
};

}  // namespace

// countAll is the number of objects constructed and equals active plus inactive: after one of two
// is released, 2 = 1 + 1. The recorded calls show that the get action runs for new and reused
// objects alike, and that it sees the value left by the last user.
TEST(ObjectPoolTest, CountsFollowGetsAndReleasesAndActionsRunOnEveryHandOver) {
    // Declared before the pool because both actions refer to it and must not outlive it.
    std::vector<std::string> calls;
    services::ObjectPool<Thing> pool([&](Thing& t) { calls.push_back("get " + std::to_string(t.value)); },
                           [&](Thing& t) { calls.push_back("release " + std::to_string(t.value)); });
    EXPECT_EQ(pool.countAll(), 0);
    EXPECT_EQ(pool.countInactive(), 0);
    EXPECT_EQ(pool.countActive(), 0);
    auto a = pool.Get();
    auto b = pool.Get();
    a->value = 1;
    pool.Release(a);
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(pool.countInactive(), 1);
    EXPECT_EQ(pool.countActive(), 1);
    EXPECT_EQ(pool.Get(), a);  // reused, not constructed
    EXPECT_EQ(pool.countAll(), 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"get 0", "get 0", "release 1", "get 1"}));
}

// A repeated release is refused wherever the object sits in the stack, so it never comes out twice.
TEST(ObjectPoolTest, RepeatedReleaseIsRefusedAndTheObjectIsHandedOutOnce) {
    struct Case {
        const char* name;
        bool otherReleasedBetween;
    };
    // In the first case the repeated object is the last one released; in the second, b lies above
    // it. A check that looked only at the top of the stack would pass the first and miss the
    // second.
    for (const Case& c : {Case{"on top", false}, Case{"under another", true}}) {
        SCOPED_TRACE(c.name);
        int releases = 0;
        services::ObjectPool<Thing> pool(nullptr, [&](Thing&) { ++releases; });
        auto a = pool.Get();
        auto b = pool.Get();
        LogCapture log;
        pool.Release(a);
        if (c.otherReleasedBetween) pool.Release(b);
        pool.Release(a);
        EXPECT_EQ(log.Count(kRepeat), 1u);
        // The count matters most in the second case. An accepted repeat would make it 3, yet the
        // two Gets below would still return different objects.
        EXPECT_EQ(pool.countInactive(), c.otherReleasedBetween ? 2 : 1);
        EXPECT_EQ(releases, c.otherReleasedBetween ? 2 : 1);
        auto first = pool.Get();
        auto second = pool.Get();
        EXPECT_NE(first, second);
        // With one object stored, the second Get has to construct, giving 3. With two stored, both
        // Gets reuse and the total stays 2.
        EXPECT_EQ(pool.countAll(), c.otherReleasedBetween ? 2 : 3);
        // Taken out again, it may be given back once more.
        log.Clear();
        pool.Release(a);
        EXPECT_FALSE(log.Contains(kRepeat));
    }
}

TEST(ObjectPoolTest, ReleasingNothingIsLoggedAndIgnored) {
    services::ObjectPool<Thing> pool;
    LogCapture log;
    pool.Release(nullptr);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "ObjectPool.Release"));
    // The null was not stored, so the Get below cannot hand it out and returns a real object.
    EXPECT_EQ(pool.countInactive(), 0);
    EXPECT_NE(pool.Get(), nullptr);
}

// Equal pointers show that the same object came back, so the emptiness checks prove it was cleared
// somewhere between Release and the next Get. Nobody may keep using a container after releasing
// it, because its contents are lost.
TEST(ObjectPoolTest, StaticPoolsHandBackTheirObjectsListsAndSetsEmptied) {
    auto list = services::ListPool<int>::Get();
    list->assign({1, 2, 3, 4, 5});
    services::ListPool<int>::Release(list);
    auto again = services::ListPool<int>::Get();
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->empty());
    services::ListPool<int>::Release(again);

    auto set = services::HashSetPool<std::string>::Get();
    set->insert("a");
    services::HashSetPool<std::string>::Release(set);
    auto set2 = services::HashSetPool<std::string>::Get();
    EXPECT_EQ(set2, set);
    EXPECT_TRUE(set2->empty());
    services::HashSetPool<std::string>::Release(set2);

    auto thing = services::NormalPool<Thing>::Get();
    thing->value = 9;
    services::NormalPool<Thing>::Release(thing);
    auto thing2 = services::NormalPool<Thing>::Get();
    EXPECT_EQ(thing2, thing);
    // Code taking objects from this pool must set every field it relies on itself.
    EXPECT_EQ(thing2->value, 9);  // plain objects are not reset
}

// ---- list helpers ----

TEST(ListEntendsTest, CloneIsShallowAndNoneStaysNone) {
    std::vector<int> v{3, 1, 2};
    auto copy = ListEntends::Clone(&v);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, v);
    copy->push_back(4);
    EXPECT_EQ(v.size(), 3u);
    // A null source gives null rather than an empty list, so callers have to check the result
    // before using it.
    EXPECT_EQ(GlobalExtends::clone<int>(nullptr), nullptr);
}

TEST(ListEntendsTest, BothBubbleSortsSortAndTheComparisonFormKeepsEqualsInOrder) {
    struct Item {
        int key;
        char tag;
    };
    std::vector<Item> items{{2, 'a'}, {1, 'b'}, {2, 'c'}, {0, 'd'}, {1, 'e'}};
    // This comparison returns an int, positive when the first item belongs after the second. The
    // bool form below returns true for the same situation.
    ListEntends::BubbleSort(items, [](const Item& a, const Item& b) { return a.key - b.key; });
    std::string order;
    for (const Item& i : items) order += i.tag;
    // Keys 0, 1, 1, 2, 2 give d, then b before e, then a before c, as in the input. Swapping on
    // equal keys would break this order.
    EXPECT_EQ(order, "dbeac");

    std::vector<int> numbers{5, -1, 3, 3, 0, 9, -7};
    ListEntends::BubbleSort(numbers, [](const int& a, const int& b) { return a > b; });
    EXPECT_EQ(numbers, (std::vector<int>{-7, -1, 0, 3, 3, 5, 9}));
    std::vector<int> one{1}, none;
    ListEntends::BubbleSort(one, [](const int& a, const int& b) { return a > b; });
    // The empty list matters because a loop bound of size() - 1 would wrap round to a huge
    // unsigned number.
    ListEntends::BubbleSort(none, [](const int& a, const int& b) { return a - b; });
    EXPECT_EQ(one, std::vector<int>{1});
}

// ---- display widths ----

// A character is a code point: 2 wide from U+0100 up (a non-BMP character too), else 1; an invalid
// byte is one character 2 wide, like the replacement character a decoder makes of it.
TEST(GlobalExtendsTest, DisplayWidthCountsCodePoints) {
    struct Case {
        std::string text;
        int width;
    };
    // "abc中文" is three characters of width 1 and two of width 2, so 3 + 4 = 7. Literals such as
    // "a\xFF" "b" are split because a hex escape would otherwise take the b as another digit.
    const Case cases[] = {
        {"", 0},
        {"abc中文", 7},
        {"\xC3\xA9", 1},          // é, below 256
        {"\xC4\x80", 2},          // U+0100
        {"a\xF0\x9F\x98\x80", 3}, // an emoji outside the first plane
        {"a\xFF" "b", 4},         // invalid byte
        {"\xE4\xB8", 4},          // truncated sequence: two invalid bytes
        {"\xC0\xAF", 4},          // overlong encoding of '/'
        {"\xED\xA0\x80", 6},      // an encoded surrogate
        {std::string("a\0b", 3), 3},
    };
    for (const Case& c : cases) EXPECT_EQ(GlobalExtends::GetUWidthLength(c.text), c.width) << c.text;
}

// Start and length are display columns, not bytes or characters. A character is left out when it
// would cross the end of the window, and no character is ever split.
TEST(GlobalExtendsTest, CutByteStringTakesTheWidthWindow) {
    struct Case {
        std::string text;
        int start, length;
        std::string expected;
    };
    const std::string zh = "中文ab";  // widths 2 2 1 1, 8 bytes
    // For start 2 and length 3 in the mixed text, the window covers columns 2 to 4: 文 fills 2 and
    // 3, and a fills 4. A start is judged against the byte count as well, so 7 is past the six
    // columns but below the eight bytes and returns the whole text. A negative start gives nothing
    // even when the window would reach into the text, as with -5 + 6 = 1.
    const Case cases[] = {
        {"", 0, 3, ""},
        {"abcd", 0, 2, "ab"},
        {"abcd", 0, 10, "abcd"},
        {"abcd", 0, 0, ""},
        {"abcd", 0, -3, ""},
        {zh, 0, 3, "中"},      // the second character would pass the width
        {zh, 0, 4, "中文"},
        {"abcd", 1, 2, "bc"},
        {"abcd", 4, 1, ""},     // start at the byte count
        {"abcd", 2, 100, "cd"},
        {zh, 1, 2, "中"},      // straddling the start: kept, window one shorter
        {zh, 2, 2, "文"},
        {zh, 2, 3, "文a"},
        {zh, 5, 1, "b"},
        {zh, 7, 1, zh},         // past the width but not the bytes: the window starts at the first character
        {"a\xF0\x9F\x98\x80" "b", 1, 2, "\xF0\x9F\x98\x80"},
        {"a\xF0\x9F\x98\x80" "b", 0, 2, "a"},  // never half a character
        {"a\xFF" "b", 1, 2, "\xFF"},           // an invalid byte passes through whole
        {"abc", 1, INT_MAX, "bc"},             // no overflow of start + length
        {"abc", -5, 6, ""},
        {"abc", INT_MIN, INT_MAX, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalExtends::CutByteString(c.text, c.start, c.length), c.expected)
            << c.text << " " << c.start << " " << c.length;
}

TEST(GlobalExtendsTest, FloatEquelIsStrict) {
    EXPECT_FALSE(GlobalExtends::FloatEquel(1, 1.5f, 0.5f));
    EXPECT_TRUE(GlobalExtends::FloatEquel(1, 1.25f, 0.5f));
    EXPECT_FALSE(GlobalExtends::FloatEquel(1, NAN, 1));
}

// ---- argument checks ----

TEST(GuardTest, ChecksThrowNamingTheArgument) {
    EXPECT_TRUE(Guard::AssertException(true, "unused"));
    try {
        Guard::AssertException(false, "broken");
        // Reached only if the check failed to throw. An exception of another type passes the
        // handler and fails the test as well.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "broken");
    }
    // Turns each check into a string, either the argument name carried by the exception or
    // "passed". Only ArgumentMissingError is caught, so a check throwing anything else fails the
    // test.
    auto paramOf = [](auto&& check) -> std::string {
        try {
            check();
        } catch (const services::ArgumentMissingError& e) {
            return e.paramName();
        }
        return "passed";
    };
    const std::string empty, text = "x";
    EXPECT_EQ(paramOf([&] { Guard::NotEmptyOrNull(&empty, "name"); }), "name");
    EXPECT_EQ(paramOf([&] { Guard::NotEmptyOrNull(nullptr, "name"); }), "name");
    EXPECT_EQ(paramOf([&] { Guard::NotEmptyOrNull(&text, "name"); }), "passed");
    // A bad element is reported under the name of the list, not its position. Both the pointer
    // form, where null is possible, and the plain string form are covered.
    EXPECT_EQ(paramOf([&] { Guard::ElementNotEmptyOrNull({&text, nullptr}, "items"); }), "items");
    EXPECT_EQ(paramOf([&] { Guard::ElementNotEmptyOrNull(std::vector<std::string>{"a", ""}, "items"); }), "items");
    EXPECT_EQ(paramOf([&] { Guard::ElementNotEmptyOrNull(std::vector<std::string>{"a"}, "items"); }), "passed");
    EXPECT_EQ(paramOf([&] { Guard::NotNull(nullptr, "o"); }), "o");
    EXPECT_EQ(paramOf([&] { Guard::CountGreaterZero(std::vector<int>{}, "list"); }), "list");
    EXPECT_EQ(paramOf([&] { Guard::CountGreaterZero(std::vector<int>{1}, "list"); }), "passed");
    // The caller picks the exception type. These two are built differently: std::out_of_range has
    // no default constructor, and standard std::bad_alloc takes no message, so Requires has to
    // cope with both.
    EXPECT_THROW(Guard::Requires<std::out_of_range>(false), std::out_of_range);
    EXPECT_THROW(Guard::Requires<std::bad_alloc>(false), std::bad_alloc);
    EXPECT_NO_THROW(Guard::Requires<std::out_of_range>(true));
}
