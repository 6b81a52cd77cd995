// The goscon handshake replies. A new-handshake reply is "<connection id>\n<server public key>"; a
// reconnect reply is "<bytes the peer received>\n<status>[ reason]".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace net::goscon {

std::vector<std::string_view> SplitLines(std::string_view text);

// A decimal connection id. The peer hands out ids up to 2^32 - 1, so the unsigned range is taken too.
std::optional<std::int64_t> ParseId(std::string_view s);
// The status line of a reconnect reply: a decimal code, alone or followed by its reason ("200 OK").
std::optional<int> ParseStatus(std::string_view s);
// The peer's count of stream bytes it received, modulo 2^32 like the count this side sends.
std::optional<std::uint32_t> ParseCount(std::string_view s);

struct NewReply {
    std::int64_t id = 0;
    std::uint64_t serverKey = 0;  // 0 when the id is 0 (refused)
};
// Throws std::runtime_error when the reply cannot be handled (missing line, id not a number, key
// not 8 bytes of Base64, a key that makes the secret trivial or is no key at all).
NewReply ParseNewReply(std::string_view text);

struct ReconnReply {
    std::optional<std::uint32_t> received;  // none when the first line is not a count
    std::optional<int> status;              // none when the second line is not a status
    std::string_view statusLine;
};
// Throws std::runtime_error when there is no second line.
ReconnReply ParseReconnReply(std::string_view text);

}  // namespace net::goscon
