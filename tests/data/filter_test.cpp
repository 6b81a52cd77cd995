#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../../fuzz/filter_reference.h"
#include "../../fuzz/filter_trie_reference.h"
#include "data/filter_sensitive_words.h"
#include "engine/log.h"
#include "engine/assets/resources.h"
#include "engine/type_info.h"

namespace fs = std::filesystem;

namespace {

struct FilterTest : ::testing::Test {
    void SetUp() override {
        FilterSensitiveWords::Reset();
        char pattern[] = "/tmp/host-filter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        engine::Resources::SetFolder(dir);
    }
    void TearDown() override {
        FilterSensitiveWords::Reset();
        engine::Resources::SetFolder("");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void WriteList(const std::string& text) { std::ofstream(dir + "/dirtywords.txt", std::ios::binary) << text; }
    static std::string Masked(const std::string& list, const std::string& text) {
        FilterSensitiveWords::InitializeFromText(list);
        return FilterSensitiveWords::IsContainSensitiveWords(text);
    }

    std::string dir;
};

}  // namespace

TEST_F(FilterTest, MatchesAreLeftmostAndFirstListed) {
    struct Case {
        const char* list;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"ab\nabc", "abcd", "**cd"},          // first listed wins over longer
        {"abc\nab", "abcd", "***d"},
        {"a\nabc", "abc", "*bc"},             // a one-character word listed first wins too
        {"abc\na", "abc", "***"},
        {"bc\nab", "abc", "**c"},             // leftmost start wins
        {"abc\nbcd", "abcd", "***d"},         // a masked span is not looked at again
        {"ab", "xa", "xa"},                   // a word running past the end does not match
        {"ab\ncd", "abXab cdab", "**X** ****"},
        {"外挂", "开外挂了外挂", "开**了**"},
        {"a b", "xa by ab", "x***y ab"},      // inner blanks belong to the word
        {"Ab\nＡＢ", "ab Ab AB ＡＢ", "ab ** AB **"},  // no case or width folding
        {"😀x\n😀", "a😀xb😀", "a***b**"},  // one star per UTF-16 unit
        {"ab", "\xFF" "ab\xE4", "\xFF**\xE4"},  // stray bytes pass through untouched
        {"\xE4\xB8", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},  // a broken word never matches inside a character
        {"a\xE5", "a外 a\xE5z", "a外 **z"},          // nor does it end inside one
    };
    for (const Case& c : cases) EXPECT_EQ(Masked(c.list, c.text), c.expected) << c.list << " / " << c.text;
}

TEST_F(FilterTest, ListLinesAreCleanedLikeTheirPlainForm) {
    // CR LF, blank lines, and Unicode white space around words (ideographic and no-break spaces,
    // em space); a zero-width space is not white space and stays part of its word.
    const std::string messy = "  foo \r\n\r\n\tbar\xE3\x80\x80\n \xC2\xA0" "baz\xE2\x80\x83\r\nqux\xE2\x80\x8B\n   \n";
    const std::string clean = "foo\nbar\nbaz\nqux\xE2\x80\x8B";
    const std::string text = "foo bar baz qux qux\xE2\x80\x8B";
    const std::string fromMessy = Masked(messy, text);
    EXPECT_EQ(fromMessy, "*** *** *** qux ****");
    EXPECT_EQ(Masked(clean, text), fromMessy);

    FilterSensitiveWords::InitializeFromText("foo\nfo\nfoo\n");
    EXPECT_EQ(FilterSensitiveWords::keyDict.WordsStartingWith(U'f'), (std::vector<std::string>{"foo", "fo", "foo"}));
    ASSERT_TRUE(FilterSensitiveWords::sensitiveWordsArray);
    EXPECT_EQ(FilterSensitiveWords::sensitiveWordsArray->size(), 4u);  // the raw lines, the last one empty
}

TEST_F(FilterTest, UnmaskedTextComesBackAsItWas) {
    FilterSensitiveWords::InitializeFromText("bad");
    std::string out = "untouched";
    EXPECT_FALSE(FilterSensitiveWords::Mask("all good here", out));
    EXPECT_FALSE(FilterSensitiveWords::Mask("", out));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords(""), "");
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("all good"), "all good");

    // An empty list leaves every text alone.
    FilterSensitiveWords::InitializeFromText("");
    EXPECT_FALSE(FilterSensitiveWords::sensitiveWordsArray);
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("bad"), "bad");
}

TEST_F(FilterTest, FirstCallReadsTheResourceOnceAndLogsTheTime) {
    WriteList("作弊\r\ncheat\r\n");
    engine::LogCapture log;
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("不要作弊 cheat"), "不要** *****");
    ASSERT_EQ(log.Count("首次加载处理文本时间"), 1u);
    std::string line;
    for (auto& m : log.Messages())
        if (m.find("首次加载处理文本时间") != std::string::npos) line = m;
    EXPECT_TRUE(std::regex_match(line, std::regex(".*时间\\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.\\d{3}"))) << line;

    WriteList("不要\n");
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("不要作弊"), "不要**");
    EXPECT_EQ(log.Count("首次加载处理文本时间"), 1u);

    // Through the registry, as the scripts call it.
    const engine::TypeInfo* t = engine::TypeRegistry::Get().Find("FilterSensitiveWords");
    ASSERT_NE(t, nullptr);
    std::vector<engine::Variant> args{std::string("cheat!")};
    EXPECT_EQ(std::get<std::string>(t->FindMethods("IsContainSensitiveWords").at(0)->invoke(nullptr, args)), "*****!");
}

TEST_F(FilterTest, MissingListMasksNothingAndIsNotReadAgain) {
    engine::LogCapture log;
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("cheat"), "cheat");
    EXPECT_EQ(log.Count("首次加载处理文本时间"), 1u);
    WriteList("cheat\n");
    EXPECT_EQ(FilterSensitiveWords::IsContainSensitiveWords("cheat"), "cheat");
}

// Small alphabets give many overlapping, repeated and prefix words; long lists over a wider alphabet
// give nodes with many children. The index must agree with a plain transcription of the rules.
TEST_F(FilterTest, AgreesWithThePlainRulesOnRandomLists) {
    struct Shape {
        std::vector<std::string> alphabet;
        int maxWords, maxLen, rounds;
    };
    const Shape shapes[] = {
        {{"a", "b", "c", "中", "文", "😀", " ", "\r"}, 12, 4, 3000},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "中", "文", "字", "😀"}, 400, 6, 60},
    };
    std::mt19937 rng(7);
    for (const Shape& shape : shapes) {
        auto piece = [&](int maxLen) {
            std::string w;
            for (int k = 0, n = 1 + static_cast<int>(rng() % maxLen); k < n; ++k) w += shape.alphabet[rng() % shape.alphabet.size()];
            return w;
        };
        for (int round = 0; round < shape.rounds; ++round) {
            std::string list;
            for (int k = 0, n = static_cast<int>(rng() % shape.maxWords); k < n; ++k) list += piece(shape.maxLen) + "\n";
            const std::string text = rng() % 8 ? piece(40 * shape.maxLen) : "";
            EXPECT_EQ(Masked(list, text), filter_reference::NaiveFilter(list).Mask(text)) << "list:\n" << list << "text: " << text;
        }
    }
}

// The automaton against the earlier trie walk on any bytes: lists with shadowed, repeated and
// invalid words, texts built from list words and loose pieces (cut sequences, stray continuation
// bytes), short and long. Long lists put most states in child lists; the last shape uses every
// byte value.
TEST(FilterIndexTest, FindsWhatTheTrieWalkFinds) {
    struct Shape {
        std::vector<std::string> alphabet;
        int maxWords, maxLen, rounds;
    };
    std::vector<std::string> everyByte;
    for (int b = 0; b < 256; ++b) everyByte.emplace_back(1, static_cast<char>(b));
    const Shape shapes[] = {
        {{"a", "b", "中", "文", "😀"}, 12, 4, 3000},
        {{"a", "b", "中", "\xE4", "\xB8", "\xAD", "\x80", "\xF0\x9F", "😀"}, 10, 5, 4000},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "中", "文", "字", "\xE6", "\x96"}, 4000, 8, 12},
        {everyByte, 800, 3, 30},
    };
    std::mt19937 rng(11);
    for (const Shape& shape : shapes) {
        auto piece = [&](int maxLen) {
            std::string w;
            for (int k = 0, n = 1 + static_cast<int>(rng() % maxLen); k < n; ++k) w += shape.alphabet[rng() % shape.alphabet.size()];
            return w;
        };
        for (int round = 0; round < shape.rounds; ++round) {
            std::vector<std::string> words;
            for (int k = 0, n = static_cast<int>(rng() % shape.maxWords) + 1; k < n; ++k) {
                // Some words extend or repeat an earlier one.
                if (!words.empty() && rng() % 3 == 0) words.push_back(words[rng() % words.size()] + (rng() % 2 ? piece(2) : ""));
                else words.push_back(piece(shape.maxLen));
            }
            // Long texts are scanned in parts cut after bytes no word holds ("~" here).
            std::string text;
            for (int k = 0, n = static_cast<int>(rng() % (round % 2 ? 60 : 300)); k < n; ++k)
                text += rng() % 8 == 0 ? std::string("~") : rng() % 2 ? words[rng() % words.size()] : piece(3);
            filter_reference::TrieWalk walk;
            walk.Build(words);
            std::string theirs = "untouched";
            const bool b = walk.Mask(text, theirs);
            // Rows for all states, for a few, and for the start alone: child lists and failure links.
            for (size_t rowSlots : {data::SensitiveWordIndex::kRowSlots, size_t(300), size_t(0)}) {
                data::SensitiveWordIndex index;
                index.Build(words, rowSlots);
                std::string ours = "untouched";
                const bool a = index.Mask(text, ours);
                ASSERT_EQ(a, b) << "text: " << engine::utf8::Printable(text);
                ASSERT_EQ(ours, theirs) << "text: " << engine::utf8::Printable(text);
            }
        }
    }
}

// A child list that cannot take all the classes of its failure chain falls back to a state on the
// chain that has a list of its own: "yb" lists a..e, its failure state "b" lists f..j.
TEST(FilterIndexTest, ChildListsFallBackToListsFurtherAlongTheChain) {
    const std::vector<std::string> words = {"yba", "ybb", "ybc", "ybd", "ybe", "bf", "bg", "bh", "bi", "bj", "ybjz"};
    const struct {
        std::string text, masked;
    } cases[] = {
        {"ybf", "y**"},      // the miss at "yb" answered by "b"'s list
        {"ybjz", "****"},    // the earlier start wins once its longer word completes
        {"ybjq", "y**q"},    // ... and loses to "bj" when it does not
        {"ybc ybk bk", "*** ybk bk"},
        {"yyybe", "yy***"},
    };
    for (size_t rowSlots : {data::SensitiveWordIndex::kRowSlots, size_t(0)}) {
        data::SensitiveWordIndex index;
        index.Build(words, rowSlots);
        filter_reference::TrieWalk walk;
        walk.Build(words);
        for (const auto& c : cases) {
            for (const std::string& text : {c.text, std::string(300, '.') + c.text}) {
                std::string ours = text, theirs = text;
                index.Mask(text, ours);
                walk.Mask(text, theirs);
                EXPECT_EQ(ours, theirs) << text;
                EXPECT_EQ(ours.substr(ours.size() - c.masked.size()), c.masked) << text;
            }
        }
    }
}
