// A script asset holding one Lua source, optionally enciphered with XXTEA under a key taken from the
// settings, with a lookup over the built-in resources. No host code loads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset.h"

// The published XXTEA cipher in its common byte form: little-endian words, the plain length stored in
// the last word, the key zero-padded or cut to 16 bytes.
namespace boot::xxtea {
std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& data, const std::string& key);
// Empty for data that is not a whole number of words, too short, or whose stored length does not fit.
std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t>& data, const std::string& key);
}  // namespace boot::xxtea

class LuaAsset : public engine::ScriptableObject {
public:
    bool encode = true;
    std::vector<std::uint8_t> data;

    static inline const std::vector<std::string> LuaSearchingPaths = {"lua/", "lua/utility/"};
    // The setting "xxteaKey"; empty while none is set.
    static std::string LuaAssetKey();

    // The plain source. Enciphered data without a key, or that does not decipher, gives none (logged).
    std::optional<std::vector<std::uint8_t>> GetDecodeBytes() const;

    static std::optional<std::vector<std::uint8_t>> Require(std::string& luapath);
    // Tries the prefix `search`, then each search path from index `retry` on.
    static std::optional<std::vector<std::uint8_t>> Require(std::string luapath, const std::string& search, int retry);
};
