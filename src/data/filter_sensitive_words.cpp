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

std::uint64_t HashPair(std::uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 20; }

// Whether a character of `text` ends at `end`, walking from the character at `from`.
bool EndsOnCharacter(std::string_view text, size_t from, size_t end) {
    while (from < end) from += data_text::DecodeUtf8(text, from).bytes;
    return from == end;
}

}  // namespace

void SensitiveWordIndex::Clear() {
    pool_.clear();
    words_.clear();
    bmp_.clear();
    other_.clear();
    buckets_.clear();
    asciiPairs_.clear();
    pairs_.clear();
    pairMask_ = 0;
    pairBloom_.clear();
}

void SensitiveWordIndex::Build(const std::vector<std::string>& words) {
    Clear();
    struct Entry {
        const std::string* text;
        std::uint32_t order;
        char32_t first, second;
        std::uint32_t head;
    };
    std::vector<Entry> singles, longer;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w.empty()) continue;
        data_text::Utf8Char a = data_text::DecodeUtf8(w, 0);
        if (a.bytes == w.size()) {
            singles.push_back({&w, static_cast<std::uint32_t>(i), a.cp, 0, a.bytes});
        } else {
            data_text::Utf8Char b = data_text::DecodeUtf8(w, a.bytes);
            longer.push_back({&w, static_cast<std::uint32_t>(i), a.cp, b.cp, static_cast<std::uint32_t>(a.bytes + b.bytes)});
        }
    }
    if (singles.empty() && longer.empty()) return;
    auto addWord = [&](const Entry& e) {
        const std::string& w = *e.text;
        std::uint32_t tag = 0, mask = 0;
        for (size_t k = 0; k < 4 && e.head + k < w.size(); ++k) {
            tag |= std::uint32_t(static_cast<unsigned char>(w[e.head + k])) << (8 * k);
            mask |= 0xFFu << (8 * k);
        }
        words_.push_back({static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(w.size()),
                          static_cast<std::uint32_t>(data_text::Utf16Length(w)), e.order, e.head, tag, mask,
                          data_text::IsValidUtf8(w)});
        pool_ += w;
    };

    // Only the first one-character word of a character can ever win; the others are kept for
    // WordsStartingWith.
    std::unordered_map<char32_t, std::uint32_t> packed;
    for (const Entry& e : singles) {
        std::uint32_t& v = packed[e.first];
        if (!v) v = static_cast<std::uint32_t>(words_.size() + 1);
        addWord(e);
    }
    for (const Entry& e : longer) packed[e.first] |= kHasPairs;
    char32_t maxBmp = 0;
    for (auto& [cp, v] : packed)
        if (cp < 0x10000 && cp > maxBmp) maxBmp = cp;
    bmp_.assign(static_cast<size_t>(maxBmp) + 1, 0);
    for (auto& [cp, v] : packed) {
        if (cp < bmp_.size())
            bmp_[cp] = v;
        else
            other_[cp] = v;
    }
    // Longer words by their first two characters, list order kept within each pair.
    std::stable_sort(longer.begin(), longer.end(), [](const Entry& x, const Entry& y) {
        return PairKey(x.first, x.second) < PairKey(y.first, y.second);
    });
    std::vector<std::pair<std::uint64_t, std::uint32_t>> other;
    for (size_t i = 0; i < longer.size();) {
        const std::uint64_t key = PairKey(longer[i].first, longer[i].second);
        const auto bucket = static_cast<std::uint32_t>(buckets_.size());
        buckets_.push_back({static_cast<std::uint32_t>(words_.size()), 0});
        for (; i < longer.size() && PairKey(longer[i].first, longer[i].second) == key; ++i) {
            addWord(longer[i]);
            ++buckets_.back().count;
        }
        const char32_t a = static_cast<char32_t>(key >> 32), b = static_cast<char32_t>(key & 0xFFFFFFFFu);
        if (a < 128 && b < 128) {
            if (asciiPairs_.empty()) asciiPairs_.assign(128 * 128, 0);
            asciiPairs_[a * 128 + b] = bucket + 1;
        } else {
            other.emplace_back(key, bucket + 1);
        }
    }
    if (!other.empty()) {
        size_t capacity = 16;
        while (capacity < other.size() * 2) capacity *= 2;
        pairs_.assign(capacity, PairSlot{0, 0});
        pairMask_ = capacity - 1;
        pairBloom_.assign(1024, 0);
        for (auto& [key, bucket] : other) {
            const std::uint64_t h = HashPair(key);
            pairBloom_[(h >> 6) & 1023] |= std::uint64_t(1) << (h & 63);
            std::uint64_t slot = h & pairMask_;
            while (pairs_[slot].bucket) slot = (slot + 1) & pairMask_;
            pairs_[slot] = {key, bucket};
        }
    }
}

inline const SensitiveWordIndex::Bucket* SensitiveWordIndex::FindPair(char32_t a, char32_t b) const {
    if (a < 128 && b < 128) {
        if (asciiPairs_.empty()) return nullptr;
        std::uint32_t g = asciiPairs_[a * 128 + b];
        return g ? &buckets_[g - 1] : nullptr;
    }
    if (pairs_.empty()) return nullptr;
    const std::uint64_t key = PairKey(a, b);
    const std::uint64_t h = HashPair(key);
    if (!(pairBloom_[(h >> 6) & 1023] & (std::uint64_t(1) << (h & 63)))) return nullptr;
    for (std::uint64_t slot = h & pairMask_;; slot = (slot + 1) & pairMask_) {
        const PairSlot& p = pairs_[slot];
        if (!p.bucket) return nullptr;
        if (p.key == key) return &buckets_[p.bucket - 1];
    }
}

std::vector<std::string> SensitiveWordIndex::WordsStartingWith(char32_t first) const {
    std::vector<const Word*> found;
    for (const Word& w : words_)
        if (data_text::DecodeUtf8(std::string_view(pool_).substr(w.offset, w.bytes), 0).cp == first) found.push_back(&w);
    std::sort(found.begin(), found.end(), [](const Word* a, const Word* b) { return a->order < b->order; });
    std::vector<std::string> out;
    for (const Word* w : found) out.emplace_back(pool_, w->offset, w->bytes);
    return out;
}

bool SensitiveWordIndex::Mask(std::string_view text, std::string& out) const {
    if (words_.empty()) return false;
    const char* s = text.data();
    const char* pool = pool_.data();
    const size_t n = text.size();
    size_t i = 0, copied = 0;
    bool any = false;
    // The second character read at one position is the first character of the next.
    size_t aheadAt = n;
    data_text::Utf8Char ahead{0, 1, 1};
    auto decode = [&](size_t at) {
        const auto b = static_cast<unsigned char>(s[at]);
        return b < 0x80 ? data_text::Utf8Char{b, 1, 1} : data_text::DecodeUtf8(text, at);
    };
    while (i < n) {
        const data_text::Utf8Char c = i == aheadAt ? ahead : decode(i);
        const char32_t cp = c.cp;
        const size_t len = c.bytes;
        const std::uint32_t f = FindFirst(cp);
        if (!f) {
            i += len;
            continue;
        }
        const Word* single = (f & ~kHasPairs) ? &words_[(f & ~kHasPairs) - 1] : nullptr;
        const Word* hit = nullptr;
        if ((f & kHasPairs) && i + len < n) {
            ahead = decode(i + len);
            aheadAt = i + len;
            if (const Bucket* bucket = FindPair(cp, ahead.cp)) {
                const std::uint32_t before = single ? single->order : 0xFFFFFFFFu;
                // The first two characters are equal by construction; the next four bytes of the
                // text, read once, settle most words; longer words compare the rest.
                const size_t after = i + (bucket->count ? words_[bucket->first].head : 0);
                std::uint32_t next = 0;
                if (n - after >= 4) {
                    std::memcpy(&next, s + after, 4);
                } else {
                    for (size_t k = 0; after + k < n; ++k) next |= std::uint32_t(static_cast<unsigned char>(s[after + k])) << (8 * k);
                }
                for (const Word *w = &words_[bucket->first], *end = w + bucket->count; w != end && w->order < before; ++w) {
                    if (w->bytes > n - i || (next & w->tagMask) != w->tag) continue;
                    const size_t tail = w->bytes - w->head;
                    if (tail > 4 && std::memcmp(s + i + w->head + 4, pool + w->offset + w->head + 4, tail - 4) != 0) continue;
                    if (w->validUtf8 || EndsOnCharacter(text, i, i + w->bytes)) {
                        hit = w;
                        break;
                    }
                }
            }
        }
        if (!hit) hit = single;
        if (!hit) {
            i += len;
            continue;
        }
        if (!any) {
            out.clear();
            out.reserve(n);
            any = true;
        }
        out.append(s + copied, i - copied);
        out.append(hit->stars, '*');
        i += hit->bytes;
        copied = i;
    }
    if (!any) return false;
    out.append(s + copied, n - copied);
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
    type.StaticMethod("IsContainSensitiveWords", &FilterSensitiveWords::IsContainSensitiveWords)
        .StaticMethod("Initialize", &FilterSensitiveWords::Initialize);
}
