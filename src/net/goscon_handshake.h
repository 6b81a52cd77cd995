// The goscon handshake requests (the replies are read in net/handshake_reply.h). A request frame is
// the text's UTF-8 byte count as 2 bytes big-endian, then the text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace net::goscon {

std::array<std::uint8_t, 8> LittleEndian8(std::uint64_t v);
// Throws std::length_error for a text longer than 65535 bytes.
std::string EncodeHandShake(const std::string& text);
// "0\n<public key, Base64>\n<target service>".
std::string NewHandShakeText(std::uint64_t publicKey, const std::string& targetService);
// "<id>\n<index>\n<bytes received>\n<HMAC of those lines under the secret, Base64>".
std::string ReconnHandShakeText(std::int64_t id, int index, std::uint32_t received, std::uint64_t secret);

}  // namespace net::goscon
