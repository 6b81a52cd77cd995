// Base64 and MD5 for the server handshakes, through OpenSSL's libcrypto.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CryptUtils {
public:
    CryptUtils() = delete;

    // An MD5 digest object. It keeps no state between calls, so one object may be shared by threads.
    class MD5 {
    public:
        std::array<std::uint8_t, 16> ComputeHash(std::span<const std::uint8_t> bytes) const;
        std::array<std::uint8_t, 16> ComputeHash(std::string_view bytes) const;
    };

    static std::string Base64Encode(std::span<const std::uint8_t> bytes);
    static std::string Base64Encode(std::string_view text);
    // None (with a logged error) when the text is not Base64; white space is ignored.
    static std::optional<std::vector<std::uint8_t>> Base64DecodeToByte(std::string_view text);
    static std::optional<std::string> Base64Decode(std::string_view text);

    static std::shared_ptr<MD5> CreateMD5();
    // 32 lower-case hex digits of the MD5 of the text's bytes.
    static std::string GetMd5Hash(const MD5& md5, std::string_view text);
    static std::vector<std::uint8_t> GetMd5Hash(const MD5& md5, std::span<const std::uint8_t> bytes);

    static std::string ToHex(std::span<const std::uint8_t> bytes);
};
