#include "data/filter_sensitive_words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "data/text_util.h"
#include "engine/asset.h"
#include "engine/log.h"
#include "engine/assets/resources.h"
#include "engine/type_registry.h"

// --- SensitiveWordIndex ----------------------------------------------------------------------

namespace {

// Whether a character of `text` ends at `end`, walking from the character at `from`.
bool EndsOnCharacter(std::string_view text, size_t from, size_t end) {
    while (from < end) from += engine::utf8::Decode(text, from).bytes;
    return from == end;
}

// Nodes with more children than this get a table of 256 children.
constexpr size_t kDenseFrom = 8;

}  // namespace

void SensitiveWordIndex::Clear() {
    pool_.clear();
    words_.clear();
    nodes_.clear();
    ranks_.clear();
    firstChar_.clear();
}

void SensitiveWordIndex::Build(const std::vector<std::string>& words) {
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
        const std::uint32_t kind = count == 256 ? kFull : (q == 0 || count > kDenseFrom) ? kDense : static_cast<std::uint32_t>(count);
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

std::vector<std::string> SensitiveWordIndex::WordsStartingWith(char32_t first) const {
    std::vector<std::string> out;
    for (const Word& w : words_) {
        std::string_view text = std::string_view(pool_).substr(w.offset, w.bytes);
        if (engine::utf8::Decode(text, 0).cp == first) out.emplace_back(text);
    }
    return out;
}

std::map<std::string, std::vector<std::string>> SensitiveWordIndex::FirstCharacterLists() const {
    std::map<std::string, std::vector<std::string>> out;
    for (const Word& w : words_) {
        std::string_view text = std::string_view(pool_).substr(w.offset, w.bytes);
        out[std::string(text.substr(0, engine::utf8::Decode(text, 0).bytes))].emplace_back(text);
    }
    return out;
}

bool SensitiveWordIndex::Mask(std::string_view text, std::string& out) const {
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
                if (order < best && (!(least & kBroken) || EndsOnCharacter(text, i, j))) best = order;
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

// --- FilterSensitiveWords --------------------------------------------------------------------

std::optional<std::vector<std::string>> FilterSensitiveWords::sensitiveWordsArray;
SensitiveWordIndex FilterSensitiveWords::keyDict;
bool FilterSensitiveWords::init = true;

void FilterSensitiveWords::Build(std::string_view listText) {
    if (listText.empty()) {
        sensitiveWordsArray.reset();
        keyDict.Clear();
        return;
    }
    std::vector<std::string> lines = data_text::Split(listText, "\n");
    std::vector<std::string> words;
    words.reserve(lines.size());
    for (const std::string& line : lines) {
        std::string clean;
        clean.reserve(line.size());
        for (char c : line)
            if (c != '\r') clean.push_back(c);
        std::string_view word = data_text::Trim(clean);
        if (!word.empty()) words.emplace_back(word);
    }
    keyDict.Build(words);
    sensitiveWordsArray = std::move(lines);
}

void FilterSensitiveWords::Initialize() {
    auto asset = engine::Resources::Load<engine::TextAsset>("dirtywords");
    Build(asset ? asset->text() : std::string());

    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%03d-%02d-%02d %02d.%02d.%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    engine::Debug::Log(std::string("首次加载处理文本时间") + stamp);
}

void FilterSensitiveWords::InitializeFromText(std::string_view listText) {
    Build(listText);
    init = false;
}

bool FilterSensitiveWords::Mask(std::string_view text, std::string& out) {
    if (init) {
        Initialize();
        init = false;
    }
    if (!sensitiveWordsArray || text.empty()) return false;
    return keyDict.Mask(text, out);
}

std::string FilterSensitiveWords::IsContainSensitiveWords(const std::string& text) {
    std::string out;
    if (Mask(text, out)) return out;
    return text;
}

void FilterSensitiveWords::Reset() {
    sensitiveWordsArray.reset();
    keyDict.Clear();
    init = true;
}

ENGINE_REGISTER_TYPE(FilterSensitiveWords, "FilterSensitiveWords") {
    type.NoConstructor()
        .StaticMethod("IsContainSensitiveWords", &FilterSensitiveWords::IsContainSensitiveWords)
        .StaticMethod("Initialize", &FilterSensitiveWords::Initialize)
        .StaticField("init", &FilterSensitiveWords::init)
        .StaticProperty("sensitiveWordsArray", [] { return FilterSensitiveWords::sensitiveWordsArray; })
        .StaticProperty("keyDict", [] { return FilterSensitiveWords::keyDict.FirstCharacterLists(); });
}
