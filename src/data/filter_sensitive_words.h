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
    // The words whose first character is `first` (a code point, see data_text::DecodeUtf8), in order.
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
    struct Node {
        std::uint32_t edges = 0;       // first edge, or the dense table's index when dense
        std::uint32_t word = kNone;    // the first-listed word that ends here (its list position)
        std::uint32_t below = kNone;   // the earliest list position of any word further down
        std::uint16_t count = 0;       // edges
        bool dense = false;
    };
    // The child of `node` along byte `b`; 0 (the root) when there is none.
    std::uint32_t Child(std::uint32_t node, unsigned char b) const {
        const Node& nd = nodes_[node];
        if (nd.dense) return dense_[(size_t(nd.edges) << 8) | b];
        const unsigned char* bytes = edgeBytes_.data() + nd.edges;
        for (std::uint32_t k = 0; k < nd.count; ++k)
            if (bytes[k] == b) return edgeChild_[nd.edges + k];
        return 0;
    }

    std::string pool_;
    std::vector<Word> words_;  // in list order
    std::vector<Node> nodes_;  // breadth first; 0 is the root
    std::vector<unsigned char> edgeBytes_;
    std::vector<std::uint32_t> edgeChild_;
    std::vector<std::uint32_t> dense_;  // 256 children per dense node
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
