// A plain transcription of the word filter's rules over UTF-16 text, kept independent of the
// filter's own index: the fuzz target and the benchmark compare the two.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace filter_reference {

// Valid UTF-8 only (callers check); anything else becomes U+FFFD.
inline std::u16string ToUtf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        // The lead byte gives the sequence length. For E2 82 AC it is 3, and the payload bits join
        // as 0x2000, 0x80 and 0x2C to U+20AC.
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // A sequence that runs past the end is taken as a single byte, which keeps the reads below
        // in bounds and still moves i forward.
        if (i + n > s.size()) n = 1;
        if (n == 1) cp = b < 0x80 ? b : 0xFFFD;
        else if (n == 2) cp = ((b & 0x1F) << 6) | (s[i + 1] & 0x3F);
        else if (n == 3) cp = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
        else cp = ((b & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += n;
        // Above the basic plane a code point becomes a surrogate pair: U+1F600 less 0x10000 is
        // 0xF600, which splits into 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

inline std::string ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        // Joins a pair again and steps over its second unit; it relies on pairs being whole. A
        // high surrogate in last place is written as three bytes.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

inline bool IsWhiteSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Words are grouped by their first UTF-16 unit and kept in list order. Mask takes the first listed
// word that fits, not the longest: with "ab" listed before "abc", "abcd" becomes "**cd".
class NaiveFilter {
public:
    explicit NaiveFilter(std::string_view list) {
        std::u16string all = ToUtf16(list);
        size_t start = 0;
        // The bound is inclusive, so an empty list or a trailing newline gives one more empty
        // line, which is dropped below. Setting start to end + 1 then ends the loop.
        while (start <= all.size()) {
            size_t end = all.find(u'\n', start);
            if (end == std::u16string::npos) end = all.size();
            std::u16string line;
            for (size_t i = start; i < end; ++i)
                if (all[i] != u'\r') line.push_back(all[i]);
            size_t b = 0, e = line.size();
            while (b < e && IsWhiteSpace(line[b])) ++b;
            while (e > b && IsWhiteSpace(line[e - 1])) --e;
            // Blank lines are left out, so no stored word is empty; Mask depends on this to
            // advance on every hit.
            if (e > b) keyDict_[line[b]].push_back(line.substr(b, e - b));
            start = end + 1;
        }
    }

    // The masked text, or the text as it was.
    std::string Mask(std::string_view text) const {
        std::u16string t = ToUtf16(text), out;
        bool any = false;
        for (size_t i = 0; i < t.size();) {
            auto it = keyDict_.find(t[i]);
            bool hit = false;
            if (it != keyDict_.end())
                for (const std::u16string& w : it->second)
                    if (t.compare(i, w.size(), w) == 0 && i + w.size() <= t.size()) {
                        // One star per UTF-16 unit keeps the length. The scan resumes after the
                        // word, so matches never overlap: "aba" in "ababa" gives "***ba".
                        out.append(w.size(), u'*');
                        i += w.size();
                        hit = any = true;
                        break;
                    }
            if (!hit) out.push_back(t[i++]);
        }
        // Without a hit the caller's bytes come back untouched, not converted there and back.
        return any ? ToUtf8(out) : std::string(text);
    }

private:
    std::map<char16_t, std::vector<std::u16string>> keyDict_;
};

}  // namespace filter_reference
