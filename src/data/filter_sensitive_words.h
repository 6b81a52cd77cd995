// Masks listed words in player text (chat lines, names): each occurrence becomes one "*" per UTF-16
// unit of the word. The list is the built-in text resource "dirtywords", read on the first call.
// Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Words indexed by their first two characters. At each position of a text only the words that
// begin with the two characters found there are compared, plus the first one-character word of the
// first; list order decides between them, as if every word of the first character were tried.
class SensitiveWordIndex {
public:
    void Clear();
    // Words must be non-empty; their order is the list order.
    void Build(const std::vector<std::string>& words);
    bool empty() const { return words_.empty(); }
    // The words whose first character is `first` (a code point, see data_text::DecodeUtf8), in order.
    std::vector<std::string> WordsStartingWith(char32_t first) const;

    // Masks `text` into `out`; false (and `out` untouched) when no word occurs.
    bool Mask(std::string_view text, std::string& out) const;

private:
    struct Word {
        std::uint32_t offset;  // into the byte pool
        std::uint32_t bytes;
        std::uint32_t stars;   // UTF-16 units
        std::uint32_t order;   // position in the list
        std::uint32_t head;    // bytes of the first two characters
        std::uint32_t tag;     // up to four bytes after them, and the mask of those bytes
        std::uint32_t tagMask;
        bool validUtf8;        // else a match must also end where a character of the text ends
    };
    struct Bucket {
        std::uint32_t first;
        std::uint32_t count;
    };
    struct PairSlot {
        std::uint64_t key;
        std::uint32_t bucket;  // + 1; 0 is empty
    };
    static std::uint64_t PairKey(char32_t a, char32_t b) { return (std::uint64_t(a) << 32) | b; }

    // Per first character: kHasPairs when longer words start with it, plus the index + 1 of its
    // first one-character word (0: none). Zero: no word starts with it.
    static constexpr std::uint32_t kHasPairs = 0x80000000u;
    std::uint32_t FindFirst(char32_t cp) const {
        if (cp < bmp_.size()) return bmp_[cp];
        auto it = other_.find(cp);
        return it == other_.end() ? 0 : it->second;
    }
    const Bucket* FindPair(char32_t a, char32_t b) const;

    std::string pool_;
    std::vector<Word> words_;  // one-character words, then longer words grouped by their first two characters
    std::vector<std::uint32_t> bmp_;  // basic-plane first characters, as FindFirst
    std::unordered_map<char32_t, std::uint32_t> other_;
    std::vector<Bucket> buckets_;
    std::vector<std::uint32_t> asciiPairs_;  // 128 x 128 -> buckets_ + 1
    std::vector<PairSlot> pairs_;            // open addressing for the other pairs
    std::uint64_t pairMask_ = 0;
    std::vector<std::uint64_t> pairBloom_;   // one bit per hash of those pairs, to skip most probes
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
