/*
 * Turns key text into key bytes and runs data through an AES cipher from libcrypto, with
 * EncryptByte serving both directions. Encrypt and Decrypt add Base64 around it so that the
 * encrypted form is plain text, while EncyptFile stores the raw encrypted bytes. Failures are
 * thrown as Error and are not caught here, so they also leave the registered script functions.
 */
#include "resources/encrypt_helper.h"

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/log.h"
#include "services/path_utils.h"
#include "engine/platform/application.h"
#include "resources/crypt_utils.h"
#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(EncryptHelper, "EncryptHelper") {
    using Bytes = std::vector<std::uint8_t>;
    type.NoConstructor()
        .StaticMethod("ParseKey", [](const std::string& key) { return EncryptHelper::ParseKey(key); })
        .StaticMethod("EncryptByte", [](const Bytes& data, const std::string& key, bool encode) {
            return EncryptHelper::EncryptByte(data, key, encode);
        })
        .StaticMethod("Encrypt", [](const std::string& text, const std::string& key) { return EncryptHelper::Encrypt(text, key); })
        .StaticMethod("Decrypt", [](const std::string& text, const std::string& key) { return EncryptHelper::Decrypt(text, key); })
        .StaticMethod("EncyptFile", [](const std::string& path, const std::string& key) { EncryptHelper::EncyptFile(path, key); });
}

std::vector<std::uint8_t> EncryptHelper::ParseKey(std::string_view key) {
    std::string text(key);
    if (text.empty()) {
        // A default that is missing or is not a string leaves the text empty, and the call then
        // throws.
        engine::Json setting = engine::Application::Setting(kDefaultKeySetting);
        if (setting.is_string()) text = setting.get<std::string>();
        if (text.empty()) throw Error("EncryptHelper: no key was given and no default key is set");
    }
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (bytes.size() < 8) {
        engine::Debug::LogWarning("长度太短");
        bytes.resize(8, 0);
        return bytes;
    }
    // Integer division drops the odd bytes at the end: a 20-byte key becomes 16 bytes and a
    // 31-byte key 24. A 40-byte key stays 40 and is refused by EncryptByte.
    bytes.resize(bytes.size() / 8 * 8);
    return bytes;
}

std::vector<std::uint8_t> EncryptHelper::EncryptByte(std::span<const std::uint8_t> data, std::string_view key, bool encode) {
    std::vector<std::uint8_t> k = ParseKey(key);
    // The key length alone picks the AES variant. The 8 bytes that ParseKey makes of a short key
    // match none of them, so such a key ends in the Error below.
    const EVP_CIPHER* cipher = k.size() == 16 ? EVP_aes_128_ecb() : k.size() == 24 ? EVP_aes_192_ecb() : k.size() == 32 ? EVP_aes_256_ecb() : nullptr;
    if (!cipher) throw Error("EncryptHelper: the key must be 16, 24 or 32 bytes long, not " + std::to_string(k.size()));
    // The smart pointer frees the context on the throwing paths too.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, k.data(), nullptr, encode ? 1 : 0) != 1)
        throw Error("EncryptHelper: the cipher cannot be set up");
    // Padding adds 1 to 16 bytes, a whole block when the input already fills its blocks: 16 bytes
    // encrypt to 32. One extra block is therefore enough room.
    std::vector<std::uint8_t> out(data.size() + 16);
    int n1 = 0, n2 = 0;
    // The final call writes behind the n1 bytes already produced. When encrypting it adds the
    // padded last block; when decrypting it checks and strips the padding, which is where a wrong
    // key normally shows.
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n1, data.data(), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), out.data() + n1, &n2) != 1)
        throw Error(encode ? "EncryptHelper: encryption failed" : "EncryptHelper: the data does not decrypt with this key");
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

std::string EncryptHelper::Encrypt(std::string_view text, std::string_view key) {
    auto bytes = EncryptByte(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), key, true);
    return CryptUtils::Base64Encode(std::span<const std::uint8_t>(bytes));
}

std::string EncryptHelper::Decrypt(std::string_view base64, std::string_view key) {
    auto data = CryptUtils::Base64DecodeToByte(base64);
    if (!data) throw Error("EncryptHelper: the text is not Base64");
    auto bytes = EncryptByte(*data, key, false);
    return std::string(bytes.begin(), bytes.end());
}

void EncryptHelper::EncyptFile(const std::string& path, std::string_view key) {
    namespace fs = std::filesystem;
    // With an error code the file system calls below report failure by their result instead of
    // throwing their own exception type.
    std::error_code ec;
    // Lua names the file: only files of the persistent folder are rewritten.
    if (!path.empty() && !PathUtils::IsWithinSpecialPath(path, {SpecialPathType::Persistent}))
        throw Error("EncryptHelper: " + path + " is outside the persistent folder; refused");
    // An empty path skips the folder check above so that it gets this message.
    if (path.empty() || !fs::is_regular_file(path, ec)) throw Error("空路径:" + path);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // A file that could not be opened is caught here, before anything is written.
    if (!in.good() && !in.eof()) throw Error("EncryptHelper: cannot read " + path);
    std::string plain = ss.str();
    // Nothing in the result marks it as encrypted, so a second call on the same path encrypts it
    // once more.
    auto bytes = EncryptByte(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()), key, true);
    // The original stays intact until the encrypted copy is complete.
    std::string tmp = path + ".enc.tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            fs::remove(tmp, ec);
            throw Error("EncryptHelper: cannot write " + path);
        }
    }
    // The inner block has closed the stream by now, so its buffer has been written out before the
    // copy takes the file's name. Both names are in one folder, so the rename does not cross file
    // systems.
    fs::rename(tmp, path, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw Error("EncryptHelper: cannot replace " + path);
    }
}
