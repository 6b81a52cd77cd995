// AES text and file encryption that Lua may call by name (128-bit block, ECB, PKCS7 padding; the
// mode is the one the scripts' data was written with). The default key is the application setting
// "EncryptHelper.defaultKey"; no key is ever logged.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class EncryptHelper {
public:
    EncryptHelper() = delete;

    static constexpr const char* kDefaultKeySetting = "EncryptHelper.defaultKey";

    // Raised to the caller when a call cannot be carried out (bad key, bad data, missing file).
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The key text's bytes (the default key's when empty) cut to a multiple of 8; shorter than 8
    // bytes gives 8, zero-padded, with the warning "长度太短". Throws when the key is empty and no
    // default key is set.
    static std::vector<std::uint8_t> ParseKey(std::string_view key);
    // Encrypts (encode) or decrypts in one pass; throws Error for a key that is not 16, 24 or 32
    // bytes long or data that does not decrypt.
    static std::vector<std::uint8_t> EncryptByte(std::span<const std::uint8_t> data, std::string_view key, bool encode);
    static std::string Encrypt(std::string_view text, std::string_view key);
    static std::string Decrypt(std::string_view base64, std::string_view key);
    // Replaces the file's contents by their encryption (written beside it and renamed into place);
    // throws Error "空路径:" + path when there is no such file.
    static void EncyptFile(const std::string& path, std::string_view key);
};
