/*
 * Turns the text of a goscon handshake reply into numbers. Both reply parsers cut the text with
 * SplitLines and hand the pieces to helpers that answer nullopt for a malformed field instead of
 * throwing; the reply parser then decides whether that ends the handshake with an exception or is
 * passed on as an empty optional. The lines are views into the caller's text, so
 * ReconnReply::statusLine is valid only as long as that text lives.
 */
#include "net/handshake_reply.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "net/dh64.h"
#include "resources/crypt_utils.h"

namespace net::goscon {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// An empty text gives one empty line, and "7\n" gives "7" and "", so lines[0] exists for every
// input.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
}

std::optional<std::int64_t> ParseId(std::string_view s) {
    s = Trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Ten digits cannot overflow v, so the range test below is enough: "4294967295" passes and
    // "4294967296" does not.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return v;
}

std::optional<int> ParseStatus(std::string_view s) {
    s = Trim(s);
    size_t digits = 0;
    while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9) return std::nullopt;
    // "200 OK" gives 200 and "200OK" gives nothing; at most nine digits keep v inside an int.
    if (digits < s.size() && s[digits] != ' ' && s[digits] != '\t') return std::nullopt;
    int v = 0;
    for (size_t i = 0; i < digits; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

std::optional<std::uint32_t> ParseCount(std::string_view s) {
    s = Trim(s);
    if (s.empty() || s.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so v * 10 + digit cannot wrap.
        if (v > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        v = v * 10 + digit;
    }
    // Keeps the low 32 bits: "4294967301" becomes 5.
    return static_cast<std::uint32_t>(v);
}

NewReply ParseNewReply(std::string_view text) {
    auto lines = SplitLines(text);
    auto id = ParseId(lines[0]);
    if (!id) throw std::runtime_error("handshake reply id is not a number: '" + std::string(lines[0]) + "'");
    NewReply reply;
    reply.id = *id;
    // A refusal needs no key line, so serverKey stays 0.
    if (*id == 0) return reply;
    if (lines.size() < 2) throw std::runtime_error("handshake reply without a public key");
    auto key = CryptUtils::Base64DecodeToByte(lines[1]);
    if (!key || key->size() < 8) throw std::runtime_error("handshake reply key is not 8 bytes of Base64");
    std::uint64_t serverKey = 0;
    // The first byte is the lowest: 05 01 00 00 00 00 00 00 gives 261.
    for (int i = 7; i >= 0; --i) serverKey = (serverKey << 8) | (*key)[static_cast<size_t>(i)];
    // 0, 1 and p - 1 would make the secret trivial; p and above are not keys at all.
    if (serverKey <= 1 || serverKey >= DH64::dh64::P - 1)
        throw std::runtime_error("handshake reply public key " + std::to_string(serverKey) + " refused");
    reply.serverKey = serverKey;
    return reply;
}

ReconnReply ParseReconnReply(std::string_view text) {
    auto lines = SplitLines(text);
    if (lines.size() < 2) throw std::runtime_error("reconnect reply without a status line");
    ReconnReply reply;
    // An unreadable count does not throw here; TcpConnect needs it only when the status is OK.
    reply.received = ParseCount(lines[0]);
    reply.status = ParseStatus(lines[1]);
    reply.statusLine = lines[1];
    return reply;
}

}  // namespace net::goscon
