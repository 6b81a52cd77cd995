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

namespace data {

namespace {

// States beyond the row budget list their children; those with more than this get a row anyway.
constexpr size_t kSparseMost = 8;
// Texts from this long are scanned in kScans parts side by side.
constexpr size_t kSideBySideFrom = 256, kScans = 4;

}  // namespace

void SensitiveWordIndex::Clear() {
    pool_.clear();
    words_.clear();
    std::fill(std::begin(classes_), std::end(classes_), std::uint8_t(0));
    table_.clear();
    start_ = kDead;
    broken_.clear();
}

void SensitiveWordIndex::Build(const std::vector<std::string>& words, size_t rowSlots) {
    Clear();
    // A trie of the valid words. Leftmost-first: a word below one listed earlier can never be the
    // first-listed word at its start, so it is left out.
    struct Draft {
        std::vector<std::pair<unsigned char, std::uint32_t>> children;  // sorted by byte
        std::uint32_t word = kNone;
    };
    std::vector<Draft> draft(1);
    auto childOf = [](const auto& children, unsigned char b) {
        return std::lower_bound(children.begin(), children.end(), b, [](const auto& e, unsigned char v) { return e.first < v; });
    };
    for (const std::string& w : words) {
        if (w.empty()) continue;
        const auto order = static_cast<std::uint32_t>(words_.size());
        const bool valid = engine::utf8::IsValid(w);
        words_.push_back({static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(w.size()),
                          static_cast<std::uint32_t>(engine::utf8::Utf16Length(w)), valid});
        pool_ += w;
        if (!valid) {
            if (broken_.empty()) broken_.emplace_back();
            std::uint32_t node = 0;
            for (char ch : w) {
                const auto b = static_cast<unsigned char>(ch);
                auto it = childOf(broken_[node].children, b);
                if (it != broken_[node].children.end() && it->first == b) {
                    node = it->second;
                } else {
                    const auto next = static_cast<std::uint32_t>(broken_.size());
                    broken_[node].children.insert(it, {b, next});
                    broken_.emplace_back();
                    node = next;
                }
            }
            if (broken_[node].word == kNone) broken_[node].word = order;  // a word listed twice: the first counts
            continue;
        }
        std::uint32_t node = 0;
        bool shadowed = false;
        for (char ch : w) {
            if (draft[node].word != kNone) {
                shadowed = true;
                break;
            }
            const auto b = static_cast<unsigned char>(ch);
            auto& kids = draft[node].children;
            auto it = childOf(kids, b);
            if (it != kids.end() && it->first == b) {
                node = it->second;
            } else {
                const auto next = static_cast<std::uint32_t>(draft.size());
                kids.insert(it, {b, next});
                draft.emplace_back();
                node = next;
            }
        }
        if (!shadowed && draft[node].word == kNone) draft[node].word = order;
    }
    if (words_.size() > kIdMask) throw std::length_error("the word list is too large");
    if (draft.size() == 1) return;

    // One class per byte that some word uses; all other bytes share class 0.
    bool used[256] = {};
    for (const Draft& d : draft)
        for (const auto& [b, child] : d.children) used[b] = true;
    const bool spare = std::find(std::begin(used), std::end(used), false) != std::end(used);
    std::uint32_t classCount = spare ? 1 : 0;
    for (int b = 0; b < 256; ++b)
        if (used[b]) classes_[b] = static_cast<std::uint8_t>(classCount++);
    std::vector<unsigned char> byteOf(classCount, 0);  // a byte of each class
    for (int b = 256; b-- > 0;) byteOf[classes_[b]] = static_cast<unsigned char>(b);

    // Failure links breadth first. A state that reports a word of its own fails to the dead state:
    // once a word starts somewhere, no later start may win, and states below it inherit that.
    constexpr std::uint32_t kDeadDraft = kNone;
    std::vector<std::uint32_t> order{0}, fail(draft.size(), 0), report(draft.size(), kNone);
    order.reserve(draft.size());
    auto step = [&](std::uint32_t from, unsigned char b) -> std::uint32_t {
        for (std::uint32_t f = from;;) {
            if (f == kDeadDraft) return kDeadDraft;
            auto it = childOf(draft[f].children, b);
            if (it != draft[f].children.end() && it->first == b) return it->second;
            if (f == 0) return 0;
            f = fail[f];
        }
    };
    for (size_t q = 0; q < order.size(); ++q) {
        const std::uint32_t u = order[q];
        for (const auto& [b, v] : draft[u].children) {
            order.push_back(v);
            if (draft[v].word != kNone) {
                fail[v] = kDeadDraft;
                report[v] = draft[v].word;
                continue;
            }
            fail[v] = u == 0 ? 0 : step(fail[u], b);
            report[v] = fail[v] == kDeadDraft ? kNone : report[fail[v]];
        }
    }

    // Layout in breadth-first order. Rows go to the states with the most words below them while
    // the budget lasts: a text reaches those the most often.
    // Every state without children reports a word (words below a word are left out), so the scan
    // never enters one: such states get no room, and a failure link to one is a link to the dead
    // state (what their rows would answer).
    auto isLeaf = [&](std::uint32_t u) { return u != 0 && draft[u].children.empty(); };
    auto link = [&](std::uint32_t u) {
        return u == 0 || fail[u] == kDeadDraft || isLeaf(fail[u]) ? kDeadDraft : fail[u];
    };
    // A state with a child list also lists what the states after it on its failure chain answer,
    // up to the first one with a row or with too many children to list, and falls back there: a
    // miss then costs one more read, not one per state of the chain.
    std::vector<std::uint32_t> id(draft.size(), 0), fallback(draft.size(), kDeadDraft), listFrom(draft.size(), 0),
        listCount(draft.size(), 0);
    std::vector<std::pair<std::uint8_t, std::uint32_t>> listed;  // class, draft state
    size_t size = 0;
    const size_t rowSize = 2 + classCount;
    std::vector<bool> row(draft.size(), false);
    {
        std::vector<std::uint32_t> below(draft.size(), 0), ranked;
        for (size_t q = order.size(); q-- > 0;) {
            const std::uint32_t u = order[q];
            std::uint32_t n = draft[u].word != kNone;
            for (const auto& [b, v] : draft[u].children) n += below[v];
            below[u] = n;
            if (u == 0 || draft[u].children.size() > kSparseMost) row[u] = true;
            else if (!isLeaf(u)) ranked.push_back(u);
        }
        std::reverse(ranked.begin(), ranked.end());
        std::stable_sort(ranked.begin(), ranked.end(), [&](std::uint32_t a, std::uint32_t b) { return below[a] > below[b]; });
        for (size_t k = 0; k < ranked.size() && (k + 1) * rowSize <= rowSlots; ++k) row[ranked[k]] = true;
    }
    for (std::uint32_t u : order) {
        if (isLeaf(u)) continue;
        const bool dense = row[u];
        if (!dense) {
            listFrom[u] = static_cast<std::uint32_t>(listed.size());
            for (const auto& [b, v] : draft[u].children) listed.emplace_back(classes_[b], v);
            std::uint32_t g = link(u);
            while (g != kDeadDraft && !row[g]) {
                size_t more = 0;
                for (const auto& [b, v] : draft[g].children) {
                    const std::uint8_t c = classes_[b];
                    more += std::none_of(listed.begin() + listFrom[u], listed.end(), [c](const auto& e) { return e.first == c; });
                }
                if (listed.size() - listFrom[u] + more > kSparseMost) break;
                for (const auto& [b, v] : draft[g].children) {
                    const std::uint8_t c = classes_[b];
                    if (std::none_of(listed.begin() + listFrom[u], listed.end(), [c](const auto& e) { return e.first == c; }))
                        listed.emplace_back(c, step(u, b));
                }
                g = link(g);
            }
            fallback[u] = g;
            listCount[u] = static_cast<std::uint32_t>(listed.size() - listFrom[u]);
        }
        if (dense) {
            id[u] = static_cast<std::uint32_t>(size + 2);
            size += rowSize;
        } else {
            id[u] = static_cast<std::uint32_t>(size + 2) | kSparse;
            size += 4 + listCount[u];
        }
        if (size > kIdMask) throw std::length_error("the word list is too large");
    }
    table_.assign(size, 0);
    auto target = [&](std::uint32_t v) -> std::uint32_t {
        if (v == kDeadDraft) return kDead;
        if (draft[v].word != kNone && draft[v].children.empty()) return kMatch | kFinal | draft[v].word;
        return id[v] | (report[v] != kNone ? kMatch : 0);
    };
    for (std::uint32_t u : order) {
        if (isLeaf(u)) continue;
        const std::uint32_t at = id[u] & kIdMask;
        table_[at - 1] = report[u];
        if (!(id[u] & kSparse)) {
            // A row answers every class: a missing child is the failure link's answer, read from
            // its row when it has one (it comes earlier, so the row is filled).
            const std::uint32_t f = link(u);
            table_[at - 2] = f == kDeadDraft ? kDead : id[f];
            const bool fromRow = f != kDeadDraft && !(id[f] & kSparse);
            for (std::uint32_t c = 0; c < classCount; ++c) table_[at + c] = u == 0 ? target(0) : f == kDeadDraft ? kDead : 0;
            if (fromRow) std::copy_n(table_.begin() + (id[f] & kIdMask), classCount, table_.begin() + at);
            else if (u != 0 && f != kDeadDraft)
                for (std::uint32_t c = 0; c < classCount; ++c)
                    table_[at + c] = target(step(f, byteOf[c]));
            for (const auto& [b, v] : draft[u].children) table_[at + classes_[b]] = target(v);
        } else {
            table_[at - 2] = fallback[u] == kDeadDraft ? kDead : id[fallback[u]];
            std::uint64_t keys = 0;
            for (std::uint32_t k = 0; k < listCount[u]; ++k) {
                const auto& [c, v] = listed[listFrom[u] + k];
                keys |= std::uint64_t(c) << (8 * k);
                table_[at + 2 + k] = target(v);
            }
            table_[at] = static_cast<std::uint32_t>(keys);
            table_[at + 1] = static_cast<std::uint32_t>(keys >> 32);
        }
    }
    start_ = id[0];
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

SensitiveWordIndex::Hit SensitiveWordIndex::Find(std::string_view text, size_t from) const {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    if (start_ == kDead) return {n, kNone};
    std::uint32_t state = start_, word = kNone;
    size_t end = 0;
    for (size_t p = from; p < n; ++p) {
        std::uint32_t next = Next(state, classes_[s[p]]);
        if (next & kMatch) {
            end = p + 1;
            if (next & kFinal) {
                word = next & kIdMask;
                break;
            }
            next ^= kMatch;
            word = table_[(next & kIdMask) - 1];
        } else if (next == kDead) {
            break;
        }
        state = next;
    }
    if (word == kNone) return {n, kNone};
    return {end - words_[word].bytes, word};
}

std::uint32_t SensitiveWordIndex::BrokenAt(std::string_view text, size_t at) const {
    if (broken_.empty()) return kNone;
    std::uint32_t node = 0, best = kNone;
    size_t boundary = at;  // the first character end at or after j
    for (size_t j = at;;) {
        while (boundary < j) boundary += engine::utf8::Decode(text, boundary).bytes;
        const std::uint32_t word = broken_[node].word;
        if (word != kNone && boundary == j && word < best) best = word;
        if (j >= text.size()) break;
        const auto b = static_cast<unsigned char>(text[j]);
        const auto& kids = broken_[node].children;
        auto it = std::lower_bound(kids.begin(), kids.end(), b, [](const auto& e, unsigned char v) { return e.first < v; });
        if (it == kids.end() || it->first != b) break;
        node = it->second;
        ++j;
    }
    return best;
}

bool SensitiveWordIndex::Mask(std::string_view text, std::string& out) const {
    if (words_.empty()) return false;
    // Valid words start on a character and end on one wherever they occur; invalid words occur
    // only in invalid text.
    if (!broken_.empty() && !engine::utf8::IsValid(text)) return MaskMixed(text, out);
    const size_t n = text.size();
    if (n >= kSideBySideFrom) return MaskSideBySide(text, out);
    size_t copied = 0;
    bool any = false;
    for (size_t i = 0; i < n;) {
        const Hit hit = Find(text, i);
        if (hit.word == kNone) break;
        if (!any) {
            out.clear();
            out.reserve(n);
            any = true;
        }
        const Word& w = words_[hit.word];
        out.append(text.data() + copied, hit.start - copied);
        out.append(w.stars, '*');
        i = copied = hit.start + w.bytes;
    }
    if (!any) return false;
    out.append(text.data() + copied, n - copied);
    return true;
}

// No word holds a byte of class 0, so no word spans one: a long text splits after such bytes
// into parts scanned side by side, each from the start state, so that the memory reads of one
// overlap those of the others.
bool SensitiveWordIndex::MaskSideBySide(std::string_view text, std::string& out) const {
    if (start_ == kDead) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    struct Scan {
        size_t p = 0, end = 0, last = 0;
        std::uint32_t state = kDead, word = kNone;
        bool alive = false;  // it has bytes to scan
        std::vector<std::pair<size_t, std::uint32_t>> hits;  // end, word
    };
    Scan scans[kScans];
    size_t cut = 0;
    for (size_t k = 0; k < kScans; ++k) {
        size_t next = n;
        if (k + 1 < kScans) {
            next = std::max(cut, n / kScans * (k + 1));
            while (next < n && classes_[s[next]] != 0) ++next;
            next = next < n ? next + 1 : n;
        }
        scans[k].p = cut;
        scans[k].end = next;
        scans[k].state = start_;
        scans[k].alive = cut < next;
        cut = next;
    }
    // One byte of a scan; false once it reached its end with nothing pending.
    auto step = [&](Scan& sc) __attribute__((always_inline)) -> bool {
        if (sc.p < sc.end) {
            std::uint32_t next = Next(sc.state, classes_[s[sc.p++]]);
            if (next & kMatch) {
                sc.last = sc.p;
                if (next & kFinal) {
                    sc.word = next & kIdMask;
                    next = kDead;
                } else {
                    next ^= kMatch;
                    sc.word = table_[(next & kIdMask) - 1];
                }
            }
            if (next != kDead) {
                sc.state = next;
                return true;
            }
        }
        // The part ended or nothing better can follow: its word stands, the scan goes on after it.
        if (sc.word == kNone) return sc.p < sc.end;
        sc.hits.emplace_back(sc.last, sc.word);
        sc.p = sc.last;
        sc.state = start_;
        sc.word = kNone;
        return sc.p < sc.end;
    };
    static_assert(kScans == 4, "the loop below steps four scans");
    while (scans[0].alive && scans[1].alive && scans[2].alive && scans[3].alive) {
        scans[0].alive = step(scans[0]);
        scans[1].alive = step(scans[1]);
        scans[2].alive = step(scans[2]);
        scans[3].alive = step(scans[3]);
    }
    for (Scan& sc : scans)
        while (sc.alive) sc.alive = step(sc);
    bool found = false;
    for (const Scan& sc : scans) found |= !sc.hits.empty();
    if (!found) return false;
    out.clear();
    out.reserve(n);
    size_t copied = 0;
    for (const Scan& sc : scans)
        for (const auto& [end, word] : sc.hits) {
            const Word& w = words_[word];
            out.append(text.data() + copied, end - w.bytes - copied);
            out.append(w.stars, '*');
            copied = end;
        }
    out.append(text.data() + copied, n - copied);
    return true;
}

// Character by character for the invalid words, with the automaton's next valid word looked up
// once and kept until the walk passes its start.
bool SensitiveWordIndex::MaskMixed(std::string_view text, std::string& out) const {
    const size_t n = text.size();
    size_t copied = 0;
    bool any = false;
    Hit next{0, kNone};
    bool known = false;
    for (size_t i = 0; i < n;) {
        if (!known || next.start < i) {
            next = Find(text, i);
            known = true;
        }
        std::uint32_t word = BrokenAt(text, i);
        if (i == next.start && next.word != kNone && next.word < word) word = next.word;
        if (word == kNone) {
            i += engine::utf8::Decode(text, i).bytes;
            continue;
        }
        if (!any) {
            out.clear();
            out.reserve(n);
            any = true;
        }
        const Word& w = words_[word];
        out.append(text.data() + copied, i - copied);
        out.append(w.stars, '*');
        i = copied = i + w.bytes;
    }
    if (!any) return false;
    out.append(text.data() + copied, n - copied);
    return true;
}

}  // namespace data

// --- FilterSensitiveWords --------------------------------------------------------------------

std::optional<std::vector<std::string>> FilterSensitiveWords::sensitiveWordsArray;
data::SensitiveWordIndex FilterSensitiveWords::keyDict;
bool FilterSensitiveWords::init = true;

void FilterSensitiveWords::Build(std::string_view listText) {
    if (listText.empty()) {
        sensitiveWordsArray.reset();
        keyDict.Clear();
        return;
    }
    std::vector<std::string> lines = data::text::Split(listText, "\n");
    std::vector<std::string> words;
    words.reserve(lines.size());
    for (const std::string& line : lines) {
        std::string clean;
        clean.reserve(line.size());
        for (char c : line)
            if (c != '\r') clean.push_back(c);
        std::string_view word = data::text::Trim(clean);
        if (!word.empty()) words.emplace_back(word);
    }
    keyDict.Build(words);
    sensitiveWordsArray = std::move(lines);
}

void FilterSensitiveWords::Initialize() {
    auto asset = engine::Resources::Load<engine::TextAsset>("dirtywords");
    // A missing resource acts like an empty list: masking is off and nothing is thrown here.
    Build(asset ? asset->text() : std::string());

    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    std::snprintf(stamp, sizeof stamp, "%03d-%02d-%02d %02d.%02d.%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms));
    engine::Debug::Log(std::string("首次加载处理文本时间") + stamp);
}

void FilterSensitiveWords::InitializeFromText(std::string_view listText) {
    Build(listText);
    // Without this the next Mask call would load the resource and replace the supplied list.
    init = false;
}

bool FilterSensitiveWords::Mask(std::string_view text, std::string& out) {
    if (init) {
        Initialize();
        // Cleared only after Initialize returns, so a load that throws is tried again on the next
        // call.
        init = false;
    }
    if (!sensitiveWordsArray || text.empty()) return false;
    return keyDict.Mask(text, out);
}

// Despite its name it returns text, not a yes or no: the masked copy, or the input unchanged if
// nothing matched.
std::string FilterSensitiveWords::IsContainSensitiveWords(const std::string& text) {
    std::string out;
    if (Mask(text, out)) return out;
    return text;
}

void FilterSensitiveWords::Reset() {
    sensitiveWordsArray.reset();
    keyDict.Clear();
    // Makes the next Mask call load the resource again, even if the previous list came from
    // InitializeFromText.
    init = true;
}

ENGINE_REGISTER_TYPE(FilterSensitiveWords, "FilterSensitiveWords") {
    // Both properties are computed by lambdas when read; keyDict is exposed as a map from first
    // character to words, not as the packed index.
    type.NoConstructor()
        .StaticMethod("IsContainSensitiveWords", &FilterSensitiveWords::IsContainSensitiveWords)
        .StaticMethod("Initialize", &FilterSensitiveWords::Initialize)
        .StaticField("init", &FilterSensitiveWords::init)
        .StaticProperty("sensitiveWordsArray", [] { return FilterSensitiveWords::sensitiveWordsArray; })
        .StaticProperty("keyDict", [] { return FilterSensitiveWords::keyDict.FirstCharacterLists(); });
}
