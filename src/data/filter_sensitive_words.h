// Masks listed words in player text (chat lines, names): each occurrence becomes one "*" per UTF-16
// unit of the word. The list is the built-in text resource "dirtywords", read on the first call.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace data {
// The words as one automaton over byte classes that finds, scanning a text once, the leftmost place
// where a word starts and there the first-listed word: what trying each text position in turn would
// give, at a cost per byte that does not grow with the list. Words that are not valid UTF-8 can only
// occur in text that is not either; they sit in a small trie of their own, walked for such texts.
class SensitiveWordIndex {
public:
    void Clear();
    // Table slots that rows of every class may take, for the states with the most words below.
    static constexpr std::size_t kRowSlots = std::size_t(1) << 21;
    // Words must be non-empty; their order is the list order. `rowSlots` is for tests.
    void Build(const std::vector<std::string>& words, std::size_t rowSlots = kRowSlots);
    bool empty() const { return words_.empty(); }
    // The words whose first character is `first` (a code point, see engine::utf8::Decode), in order.
    std::vector<std::string> WordsStartingWith(char32_t first) const;

    // Each first character (as UTF-8 text) with the words that begin with it, in order.
    std::map<std::string, std::vector<std::string>> FirstCharacterLists() const;

    // Masks `text` into `out`; false (and `out` untouched) when no word occurs.
    bool Mask(std::string_view text, std::string& out) const;

private:
    struct Word {
        std::uint32_t offset;  // into the byte pool
        std::uint32_t bytes;
        std::uint32_t stars;   // UTF-16 units
        bool validUtf8;        // else a match must also end where a character of the text ends
    };
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    // A state is an index into table_: a dense state's row holds the next state per byte class; a
    // sparse state (kSparse) holds up to eight classes in two slots and their next states, and
    // on a miss falls back to a state further along its failure chain (the classes of the states
    // between are among its eight). Before each state: that link, then the word it reports (kNone
    // for none). A next state carries kMatch when it reports a word; kDead ends a
    // search once a word has been seen, as no later start can win then. A word's own state with no
    // children ends the search too: the next state is then kMatch | kFinal | the word.
    static constexpr std::uint32_t kDead = 0, kMatch = 0x80000000u, kSparse = 0x40000000u, kFinal = 0x20000000u,
                                   kIdMask = 0x1FFFFFFFu;
    [[gnu::always_inline]] std::uint32_t Next(std::uint32_t state, std::uint32_t cls) const {
        for (;;) {
            if (!(state & kSparse)) return table_[state + cls];
            // Up to eight classes in two slots, unused bytes 0 (no child has class 0); the lowest
            // byte equal to `cls` gives the child.
            const std::uint32_t* at = table_.data() + (state & kIdMask);
            constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            const std::uint64_t x = (std::uint64_t(at[1]) << 32 | at[0]) ^ (ones * cls);
            const std::uint64_t hits = (x - ones) & ~x & highs;
            if (hits && cls) return at[2 + (__builtin_ctzll(hits) >> 3)];
            state = at[-2];
            if (state == kDead) return kDead;
        }
    }
    struct Hit {
        std::size_t start;
        std::uint32_t word;  // kNone: no word from there on
    };
    // The leftmost first-listed valid word at or after `from`.
    Hit Find(std::string_view text, std::size_t from) const;
    // The first-listed invalid word at `at` that ends where a character of the text ends, or kNone.
    std::uint32_t BrokenAt(std::string_view text, std::size_t at) const;
    bool MaskMixed(std::string_view text, std::string& out) const;
    bool MaskSideBySide(std::string_view text, std::string& out) const;

    std::string pool_;
    std::vector<Word> words_;  // in list order
    std::uint8_t classes_[256] = {};
    std::vector<std::uint32_t> table_;
    std::uint32_t start_ = kDead;
    // The words that are not valid UTF-8: children sorted by byte; 0 is the root.
    struct BrokenNode {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;
        std::uint32_t word = kNone;
    };
    std::vector<BrokenNode> broken_;
};
}  // namespace data

class FilterSensitiveWords {
public:
    FilterSensitiveWords() = delete;

    // The masked text; `text` itself when nothing was masked, when it is empty, or when the list is
    // empty. Reads the list on the first call.
    static std::string IsContainSensitiveWords(const std::string& text);
    // Reads "dirtywords" and rebuilds the index (logs the load time line).
    static void Initialize();

    // Uses `listText` as the word list in place of the resource and counts as the first call
    // (tools and tests).
    static void InitializeFromText(std::string_view listText);
    // As IsContainSensitiveWords, without copying: false when `text` stays as it is.
    static bool Mask(std::string_view text, std::string& out);
    // Back to the state before the first call (tests).
    static void Reset();

    // The list's lines as read; none until read and when the text was empty.
    static std::optional<std::vector<std::string>> sensitiveWordsArray;
    static data::SensitiveWordIndex keyDict;
    static bool init;

private:
    static void Build(std::string_view listText);
};
