// The name hash of Lua modules (a DJB and a JS hash side by side) and the reconnect MAC of the
// server handshake.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/crypt_utils.h"

class hash {
public:
    hash() = delete;

    // 8 bytes: the DJB hash (seed 5381) then the JS hash (seed 1315423911), each little-endian.
    static std::vector<std::uint8_t> hashGen1(std::string_view text);
    static std::vector<std::uint8_t> hashGen(std::span<const std::uint8_t> bytes);
    // The 8 bytes of hashGen1 as 16 lower-case hex digits.
    static std::string hashGen(std::string_view text);

    // MD5 over 48 bytes (the first 8 of x, the first 8 of y, three times); its two halves read as
    // little-endian 64-bit numbers and combined by exclusive or. Arguments shorter than 8 bytes are
    // refused with a logged error and give 0.
    static std::uint64_t hmac(std::span<const std::uint8_t> x, std::span<const std::uint8_t> y);
    static void PutUint64(std::uint64_t value);

    static const CryptUtils::MD5& md5hash();
};
