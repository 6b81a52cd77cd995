#include "net/goscon_handshake.h"

#include <span>
#include <stdexcept>

#include "resources/crypt_utils.h"
#include "resources/hash.h"

namespace net::goscon {

std::array<std::uint8_t, 8> LittleEndian8(std::uint64_t v) {
    std::array<std::uint8_t, 8> out{};
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return out;
}

std::string EncodeHandShake(const std::string& text) {
    if (text.size() > 0xFFFF) throw std::length_error("handshake text longer than 65535 bytes");
    std::string frame;
    frame.reserve(text.size() + 2);
    frame.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
    frame.push_back(static_cast<char>(text.size() & 0xFF));
    frame += text;
    return frame;
}

std::string NewHandShakeText(std::uint64_t publicKey, const std::string& targetService) {
    auto key = LittleEndian8(publicKey);
    return "0\n" + CryptUtils::Base64Encode(std::span<const std::uint8_t>(key)) + "\n" + targetService;
}

std::string ReconnHandShakeText(std::int64_t id, int index, std::uint32_t received, std::uint64_t secret) {
    std::string head = std::to_string(id) + "\n" + std::to_string(index) + "\n" + std::to_string(received) + "\n";
    auto key = LittleEndian8(secret);
    auto mac = LittleEndian8(hash::hmac(hash::hashGen1(head), key));
    return head + CryptUtils::Base64Encode(std::span<const std::uint8_t>(mac));
}

}  // namespace net::goscon
