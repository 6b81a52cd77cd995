#include "data/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace data::text {

std::string_view Trim(std::string_view s) {
    size_t b = 0;
    while (b < s.size()) {
        engine::utf8::Char c = engine::utf8::Decode(s, b);
        if (!engine::utf8::IsWhiteSpace(c.cp)) break;
        b += c.bytes;
    }
    return TrimEnd(s.substr(b));
}

std::string_view TrimEnd(std::string_view s) {
    // Walk forward so that multi-byte characters are read whole; remember where the last
    // non-blank character ended.
    size_t end = 0;
    for (size_t i = 0; i < s.size();) {
        engine::utf8::Char c = engine::utf8::Decode(s, i);
        i += c.bytes;
        if (!engine::utf8::IsWhiteSpace(c.cp)) end = i;
    }
    return s.substr(0, end);
}

// Keeps empty pieces: "a,,b" gives "a", "", "b", and "a," gives "a", "". The result has at least
// one piece, even for empty text.
std::vector<std::string> Split(std::string_view s, std::string_view sep) {
    std::vector<std::string> out;
    // An empty separator would be found at `start` again and again without moving it, so the loop
    // below would not end.
    if (sep.empty()) {
        out.emplace_back(s);
        return out;
    }
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        if (p == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, p - start));
        start = p + sep.size();
    }
}

namespace {

// Narrower than IsWhiteSpace: a no-break space beside a number is not skipped and makes the parse
// fail.
bool IsNumberBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view TrimNumberBlanks(std::string_view s) {
    while (!s.empty() && IsNumberBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsNumberBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Checks the shape of a decimal number and copies it without group marks. `magnitude` estimates the
// decimal exponent of the value (for telling overflow from underflow).
bool CleanNumber(std::string_view s, std::string& clean, bool& negative, bool& special, double& specialValue,
                 long& magnitude) {
    s = TrimNumberBlanks(s);
    negative = false;
    special = false;
    // The sign is taken off here and applied by ParseFloating at the end, because std::from_chars
    // accepts no leading "+".
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (EqualsIgnoreCase(s, "infinity")) {
        special = true;
        specialValue = negative ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (EqualsIgnoreCase(s, "nan")) {
        special = true;
        specialValue = std::nan("");
        return true;
    }
    clean.clear();
    size_t i = 0;
    int digits = 0;
    long intDigits = 0;      // significant digits before the point
    long leadingZeros = 0;   // zeros right after the point before the first significant digit
    bool seenNonZero = false;
    // A comma counts as a group mark anywhere after the first digit, whatever the group sizes:
    // "1,234" and "12,34" both give 1234. In ",5" the loop stops at once and the text is rejected.
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || (s[i] == ',' && digits > 0))) {
        if (s[i] != ',') {
            if (s[i] != '0') seenNonZero = true;
            if (seenNonZero) ++intDigits;
            clean.push_back(s[i]);
            ++digits;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        clean.push_back('.');
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            if (!seenNonZero) {
                if (s[i] == '0')
                    ++leadingZeros;
                else
                    seenNonZero = true;
            }
            clean.push_back(s[i]);
            ++digits;
            ++i;
        }
    }
    // Rejects "", "." and "e5", while ".5" and "5." pass with one digit each.
    if (digits == 0) return false;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        bool expNeg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            expNeg = s[i] == '-';
            clean.push_back(s[i]);
            ++i;
        }
        size_t expStart = i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            // Growth stops once the value has six digits, so a very long exponent cannot overflow
            // `exponent`. The estimate needs no more than that, and `clean` still gets every
            // digit.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
            clean.push_back(s[i]);
            ++i;
        }
        if (i == expStart) return false;
        if (expNeg) exponent = -exponent;
    }
    if (i != s.size()) return false;
    // "123e5" gives 5 + 3 = 8 and "0.004" gives -2. Both parts are needed: "0.004e400" gives 398,
    // clearly an overflow.
    magnitude = exponent + (intDigits > 0 ? intDigits : -leadingZeros);
    return true;
}

// Leaves `out` untouched when it returns false. Parsing straight into F rounds a float once, not
// first to double and then to float.
template <class F>
bool ParseFloating(std::string_view s, F& out) {
    std::string clean;
    bool negative = false, special = false;
    double specialValue = 0;
    long magnitude = 0;
    if (!CleanNumber(s, clean, negative, special, specialValue, magnitude)) return false;
    if (special) {
        out = static_cast<F>(specialValue);
        return true;
    }
    F value{};
    auto [ptr, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value, std::chars_format::general);
    if (ptr != clean.data() + clean.size()) return false;
    // std::from_chars reports overflow and underflow with the same code and leaves `value` unset,
    // so the estimate decides: "1e999" has magnitude 1000 and becomes infinity, "1e-999" has -998
    // and becomes 0.
    if (ec == std::errc::result_out_of_range)
        value = magnitude > 0 ? std::numeric_limits<F>::infinity() : F(0);
    else if (ec != std::errc())
        return false;
    out = negative ? -value : value;
    return true;
}

// `precision` does not round anything; it only sets how many digits may stand before the point
// until the exponent form takes over.
template <class F>
std::string FormatFloating(F v, int precision) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // The shortest scientific form of a double has at most 24 characters, so the buffer cannot run
    // out and the error code is not checked.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    std::string out;
    if (!sci.empty() && sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits.push_back(c);
    int exp10 = 0;
    // std::from_chars reads a "-" but not a "+", so the plus sign is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp10);
    const int n = static_cast<int>(digits.size());
    // The number of digits that stand before the point: 150 is "1.5e+02", so digits "15" and
    // digPos 3. Zero or less means the value is below 1.
    const int digPos = exp10 + 1;
    // With precision 15, 1e14 has digPos 15 and is written out, while 1e15 has 16 and becomes
    // "1E+15". At the small end 0.0001 has digPos -3 and stays plain; 0.00001 has -4 and becomes
    // "1E-05".
    if (digPos > std::max(n, precision) || digPos < -3) {
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('E');
        out.push_back(exp10 < 0 ? '-' : '+');
        int a = exp10 < 0 ? -exp10 : exp10;
        if (a < 10) out.push_back('0');
        out += std::to_string(a);
    } else if (digPos <= 0) {
        out += "0.";
        // 0.00123 has digits "123" and digPos -2, so two zeros follow the point.
        out.append(static_cast<size_t>(-digPos), '0');
        out += digits;
    } else if (digPos >= n) {
        out += digits;
        out.append(static_cast<size_t>(digPos - n), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(digPos));
        out.push_back('.');
        out.append(digits, static_cast<size_t>(digPos));
    }
    return out;
}

}  // namespace

// Sign and size are returned apart so that ParseInteger can accept the lowest signed value, whose
// size is one above the highest. Group marks, a point or a lone sign fail, and `magnitude` is then
// left as it was.
bool ParseIntegerParts(std::string_view s, bool& negative, std::uint64_t& magnitude) {
    s = TrimNumberBlanks(s);
    negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    std::uint64_t m = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, since unsigned overflow would wrap silently.
        // 18446744073709551615 still passes; with a last digit of 6 the limit drops by one and the
        // text is rejected.
        if (m > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        m = m * 10 + d;
    }
    magnitude = m;
    return true;
}

bool ParseDouble(std::string_view s, double& out) { return ParseFloating(s, out); }
bool ParseFloat(std::string_view s, float& out) { return ParseFloating(s, out); }

std::string FormatDouble(double v) { return FormatFloating(v, 15); }
// Must stay on the float overload: 0.1f gives "0.1", but widened to double its shortest text would
// be "0.10000000149011612".
std::string FormatFloat(float v) { return FormatFloating(v, 7); }

}  // namespace data::text
