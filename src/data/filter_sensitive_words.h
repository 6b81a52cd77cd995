// Masks listed words in player text (chat lines, names): each occurrence becomes one "*" per UTF-16
// unit of the word. The list is the built-in text resource "dirtywords", read on the first call.
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The words as a byte trie. At each position of a text the walk follows the text's bytes from the
// root and keeps the first-listed word that ends on the way; it stops once no word below can come
// earlier in the list, so the cost per position depends on the words' lengths, not on their number.
class SensitiveWordIndex {
public:
    void Clear();
    // Words must be non-empty; their order is the list order.
    void Build(const std::vector<std::string>& words);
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
    // Children of a node are consecutive (breadth-first order). `first` holds the first child in its
    // low 28 bits and the node's kind in the top 4: up to eight children, whose bytes `keys` keeps
    // sorted; kDense, where `keys` is the index of a table that gives, per byte, the child's
    // position + 1; kFull, all 256 bytes in order. `least` is the earliest list position of a word at
    // or below the node, with flags on the word that ends at the node itself: kEnds (there is one, see
    // wordAt_), kOwnLeast (it is that earliest one), kBroken (it is not valid UTF-8).
    struct Node {
        std::uint64_t keys = 0;
        std::uint32_t first = 0;
        std::uint32_t least = kNone;
    };
    static constexpr std::uint32_t kIndexMask = 0x0FFFFFFFu, kDense = 9, kFull = 10;
    static constexpr std::uint32_t kEnds = 0x80000000u, kOwnLeast = 0x40000000u, kBroken = 0x20000000u;
    static constexpr std::uint32_t kOrderMask = 0x1FFFFFFFu;
    // The child of `node` along byte `b`; 0 (the root) when there is none.
    std::uint32_t Child(std::uint32_t node, unsigned char b) const {
        const Node& nd = nodes_[node];
        const std::uint32_t kind = nd.first >> 28, first = nd.first & kIndexMask;
        if (kind <= 8) {
            // The lowest of the first `kind` bytes of `keys` that equals `b`.
            constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
            const std::uint64_t x = nd.keys ^ (ones * b);
            std::uint64_t hits = (x - ones) & ~x & highs;
            if (kind < 8) hits &= (std::uint64_t(1) << (8 * kind)) - 1;
            return hits ? first + static_cast<std::uint32_t>(__builtin_ctzll(hits) >> 3) : 0;
        }
        if (kind == kFull) return first + b;
        const std::uint8_t k = ranks_[(nd.keys << 8) | b];
        return k ? first + k - 1 : 0;
    }

    std::string pool_;
    std::vector<Word> words_;  // in list order
    std::vector<Node> nodes_;  // breadth first; 0 is the root
    std::vector<std::uint8_t> ranks_;    // 256 per dense node
    std::vector<std::uint32_t> wordAt_;  // per node, the first-listed word that ends there, or kNone
    // For each basic-plane character, the node reached by its UTF-8 bytes from the root (0: none).
    std::vector<std::uint32_t> firstChar_;
};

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
    static SensitiveWordIndex keyDict;
    static bool init;

private:
    static void Build(std::string_view listText);
};
