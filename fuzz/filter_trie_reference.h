// The word filter's earlier index, a byte trie walked afresh from every text position, kept only to
// check the filter's automaton against: the test and the fuzz target compare the two on any input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/utf8.h"

namespace filter_reference {

// The words as a byte trie. At each position of a text the walk follows the text's bytes from the
// root and keeps the first-listed word that ends on the way; it stops once no word below can come
// earlier in the list, so the cost per position depends on the words' lengths, not on their number.
class TrieWalk {
public:
    void Clear();
    // Words must be non-empty; their order is the list order.
    void Build(const std::vector<std::string>& words);
    bool empty() const { return words_.empty(); }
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

namespace trie_walk_detail {

// Whether a character of `text` ends at `end`, walking from the character at `from`.
inline bool EndsOnCharacter(std::string_view text, size_t from, size_t end) {
    while (from < end) from += engine::utf8::Decode(text, from).bytes;
    return from == end;
}

// Nodes with more children than this get a table of 256 children.
constexpr std::size_t kDenseFrom = 8;

}  // namespace trie_walk_detail

inline void TrieWalk::Clear() {
    pool_.clear();
    words_.clear();
    nodes_.clear();
    ranks_.clear();
    firstChar_.clear();
}

inline void TrieWalk::Build(const std::vector<std::string>& words) {
    Clear();
    // A first trie with sorted child lists, laid out breadth first below.
    struct Draft {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;
        std::uint32_t word = kNone;
    };
    std::vector<Draft> draft(1);
    for (const std::string& w : words) {
        if (w.empty()) continue;
        const auto order = static_cast<std::uint32_t>(words_.size());
        words_.push_back({static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(w.size()),
                          static_cast<std::uint32_t>(engine::utf8::Utf16Length(w)), engine::utf8::IsValid(w)});
        pool_ += w;
        std::uint32_t node = 0;
        for (char ch : w) {
            const auto b = static_cast<unsigned char>(ch);
            auto& kids = draft[node].children;
            auto it = std::lower_bound(kids.begin(), kids.end(), b, [](const auto& e, unsigned char v) { return e.first < v; });
            if (it != kids.end() && it->first == b) {
                node = it->second;
            } else {
                const auto next = static_cast<std::uint32_t>(draft.size());
                kids.insert(it, {b, next});
                draft.emplace_back();
                node = next;
            }
        }
        if (draft[node].word == kNone) draft[node].word = order;  // a word listed twice: the first counts
    }
    if (words_.empty()) return;

    // Node indices must fit the low bits of Node::first; a list beyond that keeps its first words.
    if (draft.size() > kIndexMask || words_.size() >= kOrderMask) throw std::length_error("the word list is too large");
    std::vector<std::uint32_t> newIndex(draft.size(), 0), queue{0};  // queue: new index -> draft node
    queue.reserve(draft.size());
    nodes_.resize(draft.size());
    wordAt_.assign(draft.size(), kNone);
    for (size_t q = 0; q < queue.size(); ++q) {
        const Draft& d = draft[queue[q]];
        Node& nd = nodes_[q];
        wordAt_[q] = d.word;
        const size_t count = d.children.size();
        const std::uint32_t kind = count == 256 ? kFull : (q == 0 || count > trie_walk_detail::kDenseFrom) ? kDense : static_cast<std::uint32_t>(count);
        nd.first = static_cast<std::uint32_t>(queue.size()) | (kind << 28);
        if (kind == kDense) {
            nd.keys = ranks_.size() >> 8;
            ranks_.resize(ranks_.size() + 256, 0);
        }
        for (size_t k = 0; k < count; ++k) {
            const auto [b, child] = d.children[k];
            newIndex[child] = static_cast<std::uint32_t>(queue.size());
            queue.push_back(child);
            if (kind == kDense)
                ranks_[(nd.keys << 8) | b] = static_cast<std::uint8_t>(k + 1);
            else if (kind <= 8)
                nd.keys |= std::uint64_t(b) << (8 * k);
        }
    }
    // Children come after their parents, so one backward pass settles the earliest word below.
    auto childCount = [&](size_t q) { return draft[queue[q]].children.size(); };
    for (size_t q = nodes_.size(); q-- > 0;) {
        const std::uint32_t own = wordAt_[q] == kNone ? kOrderMask : wordAt_[q];
        std::uint32_t least = own;
        const std::uint32_t first = nodes_[q].first & kIndexMask;
        for (size_t k = 0; k < childCount(q); ++k) least = std::min(least, nodes_[first + k].least & kOrderMask);
        std::uint32_t flags = 0;
        if (wordAt_[q] != kNone) {
            flags = kEnds | (own == least ? kOwnLeast : 0) | (words_[own].validUtf8 ? 0 : kBroken);
        }
        nodes_[q].least = least | flags;
    }
    // The first character of a position is looked up whole: every basic-plane character spelled by
    // the first bytes of some word.
    std::vector<std::pair<char32_t, std::uint32_t>> found;
    std::string bytes;
    auto visit = [&](auto&& self, std::uint32_t node, char32_t cp, int left, int depth) -> void {
        if (left == 0) {
            bytes.clear();
            engine::utf8::AppendUnchecked(bytes, cp);
            if ((cp < 0xD800 || cp >= 0xE000) && bytes.size() == static_cast<size_t>(depth)) found.emplace_back(cp, node);
            return;
        }
        for (int v = 0; v < 256; ++v) {
            const auto b = static_cast<unsigned char>(v);
            const std::uint32_t child = Child(node, b);
            if (!child) continue;
            if (depth == 0) {
                if (b < 0x80) self(self, child, b, 0, 1);
                else if ((b & 0xE0) == 0xC0) self(self, child, b & 0x1F, 1, 1);
                else if ((b & 0xF0) == 0xE0) self(self, child, b & 0x0F, 2, 1);
            } else if ((b & 0xC0) == 0x80) {
                self(self, child, (cp << 6) | (b & 0x3F), left - 1, depth + 1);
            }
        }
    };
    visit(visit, 0, 0, 1, 0);
    char32_t top = 0;
    for (auto& [cp, node] : found) top = std::max(top, cp);
    firstChar_.assign(static_cast<size_t>(top) + 1, 0);
    for (auto& [cp, node] : found) firstChar_[cp] = node;
}

inline bool TrieWalk::Mask(std::string_view text, std::string& out) const {
    if (words_.empty()) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const std::uint32_t* firstChar = firstChar_.data();
    const size_t chars = firstChar_.size();
    size_t i = 0, copied = 0;
    bool any = false;
    while (i < n) {
        size_t len = 1;
        std::uint32_t node;
        if (s[i] < 0x80) {
            node = s[i] < chars ? firstChar[s[i]] : 0;
        } else {
            const engine::utf8::Char c = engine::utf8::Decode(text, i);
            len = c.bytes;
            if (c.cp < 0xD800 || (c.cp >= 0xE000 && c.cp < 0x10000)) {
                node = c.cp < chars ? firstChar[c.cp] : 0;
            } else {
                // Beyond the basic plane, surrogates and stray bytes: byte by byte.
                node = 0;
                for (size_t k = 0; k < len; ++k)
                    if (!(node = Child(node, s[i + k]))) break;
            }
        }
        if (!node) {
            i += len;
            continue;
        }
        std::uint32_t best = kOrderMask;
        for (size_t j = i + len;;) {
            const std::uint32_t least = nodes_[node].least;
            if ((least & kOrderMask) >= best) break;  // nothing here or below comes earlier in the list
            if (least & kEnds) {
                const std::uint32_t order = (least & kOwnLeast) ? least & kOrderMask : wordAt_[node];
                if (order < best && (!(least & kBroken) || trie_walk_detail::EndsOnCharacter(text, i, j))) best = order;
            }
            if (j >= n) break;
            node = Child(node, s[j]);
            if (!node) break;
            ++j;
        }
        if (best == kOrderMask) {
            i += len;
            continue;
        }
        const Word* hit = &words_[best];
        if (!any) {
            out.clear();
            out.reserve(n);
            any = true;
        }
        out.append(text.data() + copied, i - copied);
        out.append(hit->stars, '*');
        i += hit->bytes;
        copied = i;
    }
    if (!any) return false;
    out.append(text.data() + copied, n - copied);
    return true;
}


}  // namespace filter_reference
