/*
 * Finds Lua script assets by module path and returns their bytes, deciphering those marked as
 * encoded with XXTEA under a key from the settings. Require turns the module name into a resource
 * path and tries the search paths in turn, then hands the asset it finds to GetDecodeBytes. An
 * empty optional means failure throughout, which keeps it apart from a script with no bytes.
 */
#include "boot/lua_asset.h"

#include <array>

#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/assets/resources.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(LuaAsset, "LuaAsset") {
    type.Base<engine::ScriptableObject>()
        .Field("encode", &LuaAsset::encode)
        .Field("data", &LuaAsset::data)
        .StaticProperty("LuaAssetKey", [] { return LuaAsset::LuaAssetKey(); })
        .StaticProperty("LuaSearchingPaths", [] { return LuaAsset::LuaSearchingPaths; })
        .Method("GetDecodeBytes", &LuaAsset::GetDecodeBytes)
        .StaticMethod("Require", +[](std::string luapath) { return LuaAsset::Require(luapath); })
        .StaticMethod("Require", +[](std::string luapath, const std::string& search, int retry) {
            return LuaAsset::Require(std::move(luapath), search, retry);
        });
}

namespace boot::xxtea {
namespace {

constexpr std::uint32_t kDelta = 0x9e3779b9;

// Packs bytes into little-endian words, padding the last with zeros. With withLength an extra word
// holds the byte count, so the padding can be removed later: 5 bytes fill 2 words and the third
// holds 5.
std::vector<std::uint32_t> ToWords(const std::vector<std::uint8_t>& bytes, bool withLength) {
    size_t n = (bytes.size() + 3) / 4;
    std::vector<std::uint32_t> v(withLength ? n + 1 : n, 0);
    for (size_t i = 0; i < bytes.size(); ++i) v[i >> 2] |= std::uint32_t(bytes[i]) << ((i & 3) * 8);
    if (withLength) v[n] = static_cast<std::uint32_t>(bytes.size());
    return v;
}

std::vector<std::uint8_t> ToBytes(const std::vector<std::uint32_t>& v, size_t count) {
    std::vector<std::uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(v[i >> 2] >> ((i & 3) * 8));
    return out;
}

// The key is exactly 16 bytes: a shorter one is padded with zeros, and anything past the sixteenth
// byte is ignored.
std::array<std::uint32_t, 4> KeyWords(const std::string& key) {
    std::vector<std::uint8_t> k(16, 0);
    for (size_t i = 0; i < key.size() && i < 16; ++i) k[i] = static_cast<std::uint8_t>(key[i]);
    auto w = ToWords(k, false);
    return {w[0], w[1], w[2], w[3]};
}

std::uint32_t Mx(std::uint32_t sum, std::uint32_t y, std::uint32_t z, size_t p, std::uint32_t e,
                 const std::array<std::uint32_t, 4>& k) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
}

void EncryptWords(std::vector<std::uint32_t>& v, const std::array<std::uint32_t, 4>& k) {
    const size_t n = v.size();
    if (n < 2) return;
    // Short data gets more rounds: 2 words give 6 + 26 = 32, 3 words give 6 + 17 = 23, and from 53
    // words on it is 6. DecryptWords must use the same formula.
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n), sum = 0, z = v[n - 1], y;
    do {
        sum += kDelta;
        std::uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            y = v[p + 1];
            z = v[p] += Mx(sum, y, z, p, e, k);
        }
        // The last word's neighbour is the first one, already changed in this round. p is n - 1
        // here and selects the key word, so it must outlive the loop.
        y = v[0];
        z = v[n - 1] += Mx(sum, y, z, p, e, k);
    } while (--rounds);
}

void DecryptWords(std::vector<std::uint32_t>& v, const std::array<std::uint32_t, 4>& k) {
    const size_t n = v.size();
    if (n < 2) return;
    // Starts from the sum that encryption ended with, wrapping at 32 bits, and walks the rounds
    // and words backwards until it is 0 again.
    std::uint32_t rounds = 6 + 52 / static_cast<std::uint32_t>(n), sum = rounds * kDelta, y = v[0], z;
    do {
        std::uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= Mx(sum, y, z, p, e, k);
        }
        z = v[n - 1];
        y = v[0] -= Mx(sum, y, z, p, e, k);
        sum -= kDelta;
    } while (--rounds);
}

}  // namespace

std::vector<std::uint8_t> Encrypt(const std::vector<std::uint8_t>& data, const std::string& key) {
    if (data.empty()) return {};
    auto v = ToWords(data, true);
    EncryptWords(v, KeyWords(key));
    return ToBytes(v, v.size() * 4);
}

std::optional<std::vector<std::uint8_t>> Decrypt(const std::vector<std::uint8_t>& data, const std::string& key) {
    // Encrypt's smallest output is one data word plus the length word, so 8 bytes is the minimum.
    // This also keeps v.size() - 1 below from reaching zero.
    if (data.size() < 8 || data.size() % 4 != 0) return std::nullopt;
    auto v = ToWords(data, false);
    DecryptWords(v, KeyWords(key));
    const size_t n4 = (v.size() - 1) * 4;
    const size_t m = v.back();
    // The stored length must fit the word count, which also catches most wrong keys. For 12 bytes,
    // n4 is 8 and only lengths 5 to 8 pass; 4 would have needed one data word less.
    if (m + 3 < n4 || m > n4) return std::nullopt;
    return ToBytes(v, m);
}

}  // namespace boot::xxtea

std::string LuaAsset::LuaAssetKey() {
    engine::Json key = engine::Application::Setting("xxteaKey");
    // A setting that is not a string becomes an empty key, which GetDecodeBytes reports as no key.
    return key.is_string() ? key.get<std::string>() : std::string();
}

std::optional<std::vector<std::uint8_t>> LuaAsset::GetDecodeBytes() const {
    if (!encode) return data;
    const std::string key = LuaAssetKey();
    if (key.empty()) {
        engine::Debug::LogError("LuaAsset " + name() + ": no key is set (setting \"xxteaKey\"); not decoded");
        return std::nullopt;
    }
    auto plain = boot::xxtea::Decrypt(data, key);
    if (!plain) engine::Debug::LogError("LuaAsset " + name() + ": the data does not decipher");
    return plain;
}

std::optional<std::vector<std::uint8_t>> LuaAsset::Require(std::string& luapath) { return Require(luapath, "", 0); }

std::optional<std::vector<std::uint8_t>> LuaAsset::Require(std::string luapath, const std::string& search, int retry) {
    if (luapath.empty()) return std::nullopt;
    // The suffix must go before dots become slashes: "ui.main.lua" becomes "ui.main" and then
    // "ui/main", not "ui/main/lua".
    if (luapath.size() >= 4 && luapath.compare(luapath.size() - 4, 4, ".lua") == 0)
        luapath.erase(luapath.rfind('.'));
    for (char& c : luapath)
        if (c == '.') c = '/';
    // The first asset found settles the result: if it fails to decode, the remaining search paths
    // are not tried.
    if (auto asset = engine::Resources::Load<LuaAsset>(search + luapath)) return asset->GetDecodeBytes();
    // retry is the index of the next search path, so a call with 0 can go through the whole list,
    // and a negative value turns the fallback off.
    if (retry >= 0 && retry < static_cast<int>(LuaSearchingPaths.size()))
        return Require(luapath, LuaSearchingPaths[static_cast<size_t>(retry)], retry + 1);
    return std::nullopt;
}
