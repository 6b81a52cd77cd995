#include "data/filter_sensitive_words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "data/text_util.h"
#include "engine/asset.h"
#include "engine/log.h"
#include "engine/assets/resources.h"
#include "engine/type_registry.h"

// --- SensitiveWordIndex ----------------------------------------------------------------------

namespace {

// Whether a character of `text` ends at `end`, walking from the character at `from`.
bool EndsOnCharacter(std::string_view text, size_t from, size_t end) {
    while (from < end) from += data_text::DecodeUtf8(text, from).bytes;
    return from == end;
}

// Nodes with more children than this get a table of 256 children.
constexpr size_t kDenseFrom = 8;

}  // namespace

void SensitiveWordIndex::Clear() {
    pool_.clear();
    words_.clear();
    nodes_.clear();
    edgeBytes_.clear();
    edgeChild_.clear();
    dense_.clear();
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
                          static_cast<std::uint32_t>(data_text::Utf16Length(w)), data_text::IsValidUtf8(w)});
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

    std::vector<std::uint32_t> newIndex(draft.size(), 0), queue{0};
    queue.reserve(draft.size());
    for (size_t q = 0; q < queue.size(); ++q)
        for (auto& [b, child] : draft[queue[q]].children) {
            newIndex[child] = static_cast<std::uint32_t>(queue.size());
            queue.push_back(child);
        }
    nodes_.resize(draft.size());
    for (size_t q = 0; q < queue.size(); ++q) {
        const Draft& d = draft[queue[q]];
        Node& nd = nodes_[q];
        nd.word = d.word;
        nd.count = static_cast<std::uint16_t>(d.children.size());
        if (q == 0 || d.children.size() > kDenseFrom) {
            nd.dense = true;
            nd.edges = static_cast<std::uint32_t>(dense_.size() >> 8);
            dense_.resize(dense_.size() + 256, 0);
            for (auto& [b, child] : d.children) dense_[(size_t(nd.edges) << 8) | b] = newIndex[child];
        } else {
            nd.edges = static_cast<std::uint32_t>(edgeBytes_.size());
            for (auto& [b, child] : d.children) {
                edgeBytes_.push_back(b);
                edgeChild_.push_back(newIndex[child]);
            }
        }
    }
    // Children come after their parents, so one backward pass settles the earliest word below.
    for (size_t q = queue.size(); q-- > 0;) {
        const Draft& d = draft[queue[q]];
        std::uint32_t below = kNone;
        for (auto& [b, child] : d.children) {
            const Node& c = nodes_[newIndex[child]];
            below = std::min({below, c.word, c.below});
        }
        nodes_[q].below = below;
    }
}

std::vector<std::string> SensitiveWordIndex::WordsStartingWith(char32_t first) const {
    std::vector<std::string> out;
    for (const Word& w : words_) {
        std::string_view text = std::string_view(pool_).substr(w.offset, w.bytes);
        if (data_text::DecodeUtf8(text, 0).cp == first) out.emplace_back(text);
    }
    return out;
}

std::map<std::string, std::vector<std::string>> SensitiveWordIndex::FirstCharacterLists() const {
    std::map<std::string, std::vector<std::string>> out;
    for (const Word& w : words_) {
        std::string_view text = std::string_view(pool_).substr(w.offset, w.bytes);
        out[std::string(text.substr(0, data_text::DecodeUtf8(text, 0).bytes))].emplace_back(text);
    }
    return out;
}

bool SensitiveWordIndex::Mask(std::string_view text, std::string& out) const {
    if (words_.empty()) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const std::uint32_t* root = dense_.data();  // the root's table
    size_t i = 0, copied = 0;
    bool any = false;
    while (i < n) {
        std::uint32_t node = root[s[i]];
        const size_t len = s[i] < 0x80 ? 1 : data_text::DecodeUtf8(text, i).bytes;
        if (!node) {
            i += len;
            continue;
        }
        const Word* hit = nullptr;
        std::uint32_t best = kNone;
        for (size_t j = i + 1;;) {
            const Node& nd = nodes_[node];
            if (nd.word < best) {
                const Word& w = words_[nd.word];
                if (w.validUtf8 || EndsOnCharacter(text, i, j)) {
                    best = nd.word;
                    hit = &w;
                }
            }
            if (nd.below >= best || j >= n) break;
            node = Child(node, s[j]);
            if (!node) break;
            ++j;
        }
        if (!hit) {
            i += len;
            continue;
        }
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
