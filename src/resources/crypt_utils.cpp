/*
 * Wraps libcrypto's Base64 and MD5 calls in functions that take and return standard containers,
 * and registers them for scripts. The text overloads view the characters as bytes and forward to
 * the byte overloads, so both forms agree on the same input. Decoding is strict:
 * Base64DecodeToByte checks the text itself before libcrypto sees it, and Base64Decode repackages
 * the resulting bytes as a string. Nothing is kept between calls.
 */
#include "resources/crypt_utils.h"

#include <openssl/evp.h>

#include "engine/log.h"
#include "engine/type_registry.h"



ENGINE_REGISTER_TYPE(CryptUtils, "CryptUtils") {
    using Bytes = std::vector<std::uint8_t>;
    // A script gets an empty byte list both for invalid Base64 and for empty text; the logged
    // error tells them apart. A null MD5 object is replaced by a temporary one, which gives the
    // same hash because the object holds no state.
    type.NoConstructor()
        .StaticMethod("Base64Encode", [](const Bytes& b) { return CryptUtils::Base64Encode(std::span<const std::uint8_t>(b)); })
        .StaticMethod("Base64DecodeToByte", [](const std::string& t) { return CryptUtils::Base64DecodeToByte(t).value_or(Bytes{}); })
        .StaticMethod("Base64Decode", [](const std::string& t) { return CryptUtils::Base64Decode(t); })
        .StaticMethod("CreateMD5", [] { return CryptUtils::CreateMD5(); })
        .StaticMethod("GetMd5Hash", [](std::shared_ptr<CryptUtils::MD5> md5, const std::string& text) {
            return CryptUtils::GetMd5Hash(md5 ? *md5 : CryptUtils::MD5{}, std::string_view(text));
        });
}

ENGINE_REGISTER_TYPE(CryptUtils::MD5, "CryptUtils.MD5") {
    type.Constructor<>().Method("ComputeHash", [](CryptUtils::MD5* m, const std::vector<std::uint8_t>& b) {
        auto d = m->ComputeHash(std::span<const std::uint8_t>(b));
        return std::vector<std::uint8_t>(d.begin(), d.end());
    });
}

std::array<std::uint8_t, 16> CryptUtils::MD5::ComputeHash(std::span<const std::uint8_t> bytes) const {
    std::array<std::uint8_t, 16> out{};
    unsigned int len = 0;
    // The one-shot call creates and frees its own digest context, which is why the class needs no
    // member for one.
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, EVP_md5(), nullptr);
    return out;
}

std::array<std::uint8_t, 16> CryptUtils::MD5::ComputeHash(std::string_view bytes) const {
    return ComputeHash(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string CryptUtils::Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2) / 3) = 8.
    // EVP_EncodeBlock also writes a closing NUL, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

std::string CryptUtils::Base64Encode(std::string_view text) {
    return Base64Encode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> CryptUtils::Base64DecodeToByte(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
    auto valid = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'; };
    size_t pad = 0;
    // Text without its padding is refused by this test; empty text passes it.
    bool ok = clean.size() % 4 == 0;
    for (size_t i = 0; ok && i < clean.size(); ++i) {
        if (clean[i] == '=') {
            ++pad;
            // Padding may stand in the last two places, and nothing else may follow it: "QQ=="
            // passes, "Q=Q=" fails here at index 1 and "QQ=Q" fails in the other branch.
            ok = i + 2 >= clean.size() && pad <= 2;
        } else {
            ok = pad == 0 && valid(clean[i]);
        }
    }
    if (!ok) {
        engine::Debug::LogError("CryptUtils: the text is not valid Base64");
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(clean.size() / 4 * 3);
    // Empty text is a success with no bytes, not a failure.
    if (clean.empty()) return out;
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) {
        engine::Debug::LogError("CryptUtils: the text is not valid Base64");
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as zero bytes. For "QQ==" it returns 3, and taking off the 2
    // padding characters leaves the single byte 0x41.
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

std::optional<std::string> CryptUtils::Base64Decode(std::string_view text) {
    auto bytes = Base64DecodeToByte(text);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::shared_ptr<CryptUtils::MD5> CryptUtils::CreateMD5() { return std::make_shared<MD5>(); }

std::string CryptUtils::GetMd5Hash(const MD5& md5, std::string_view text) { return ToHex(md5.ComputeHash(text)); }

std::vector<std::uint8_t> CryptUtils::GetMd5Hash(const MD5& md5, std::span<const std::uint8_t> bytes) {
    auto d = md5.ComputeHash(bytes);
    return {d.begin(), d.end()};
}

std::string CryptUtils::ToHex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0xF]);
    }
    return out;
}
