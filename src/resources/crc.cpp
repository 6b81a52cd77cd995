#include "resources/crc.h"

#include <zlib.h>

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "engine/log.h"
#include "engine/type_registry.h"

namespace {

// Slicing by 16: table k holds the CRC of a byte followed by k zero bytes. (Eight slices were not
// enough to keep up with zlib's CRC-32 here; sixteen are 8 KiB and stay in the first-level cache.)
constexpr int kSlices = 16;

struct Tables {
    std::array<std::array<std::uint16_t, 256>, kSlices> t{};
};

// Row 0 is worked out bit by bit and each later row from the one before it, so the rows must be
// filled in rising order of k.
constexpr Tables MakeTables() {
    Tables tables{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        // The reflected form shifts right, and the bit that falls out decides whether the
        // polynomial is mixed in. Byte 1 gives 0xA001 after the first step and ends as 0xC0C1.
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        tables.t[0][i] = crc;
    }
    for (int k = 1; k < kSlices; ++k)
        for (unsigned i = 0; i < 256; ++i) {
            std::uint16_t prev = tables.t[k - 1][i];
            // Feeds one more zero byte through the register. For k = 1, i = 1, prev is 0xC0C1, so
            // the entry is 0xC0 ^ t[0][0xC1] = 0xC0 ^ 0x90C1 = 0x9001.
            tables.t[k][i] = static_cast<std::uint16_t>((prev >> 8) ^ tables.t[0][prev & 0xFF]);
        }
    return tables;
}

constexpr Tables kTables = MakeTables();

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}



}  // namespace

ENGINE_REGISTER_TYPE(CRC, "CRC") {
    using Bytes = std::vector<std::uint8_t>;
    // The lambdas pick one overload each; CRC_GetModbus16 has two, so its bare name would be
    // ambiguous here.
    type.NoConstructor()
        .StaticMethod("CRC_GetModbus16", [](const Bytes& b) { return CRC::CRC_GetModbus16(std::span<const std::uint8_t>(b)); })
        .StaticMethod("Str_change_byte", [](const std::string& t) { return CRC::Str_change_byte(t); })
        .StaticMethod("StringCRC", [](const std::string& t) { return CRC::StringCRC(t); })
        .StaticMethod("ZipCRC", [](const Bytes& b) { return CRC::ZipCRC(b); });
}


const std::array<std::uint16_t, 256>& CRC::Table() { return kTables.t[0]; }

namespace {
// Puts p[0] in the low bits on every machine, which the lookups in Update count on; memcpy allows
// any alignment.
std::uint32_t LoadLE32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big)
        v = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    return v;
}
}  // namespace

namespace {

std::uint16_t TableUpdate(std::uint16_t crc, const std::uint8_t* p, std::size_t length) {
    const auto& t = kTables.t;
    std::uint32_t c = crc;
    while (length >= kSlices) {
        // The register only meets the first two bytes; the other lookups do not wait for it.
        std::uint32_t w0 = LoadLE32(p) ^ c, w1 = LoadLE32(p + 4), w2 = LoadLE32(p + 8), w3 = LoadLE32(p + 12);
        c = t[15][w0 & 0xFF] ^ t[14][(w0 >> 8) & 0xFF] ^ t[13][(w0 >> 16) & 0xFF] ^ t[12][w0 >> 24] ^
            t[11][w1 & 0xFF] ^ t[10][(w1 >> 8) & 0xFF] ^ t[9][(w1 >> 16) & 0xFF] ^ t[8][w1 >> 24] ^
            t[7][w2 & 0xFF] ^ t[6][(w2 >> 8) & 0xFF] ^ t[5][(w2 >> 16) & 0xFF] ^ t[4][w2 >> 24] ^
            t[3][w3 & 0xFF] ^ t[2][(w3 >> 8) & 0xFF] ^ t[1][(w3 >> 16) & 0xFF] ^ t[0][w3 >> 24];
        p += kSlices;
        length -= kSlices;
    }
    while (length--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return static_cast<std::uint16_t>(c);
}

#if defined(__x86_64__)
// Carry-less multiply folding. A 16-byte block read little-endian holds the message's bits in
// order, the first 64 (its high-degree half) in the low lane. Moving a block n bits further on
// multiplies it by x^n; modulo the polynomial that is a product with x^n mod P, and a constant
// x^(n-1) mod P stored bit-reversed in 64 bits yields it exactly (the product's one-bit offset is
// the missing x). The folded block is finished by the table code.
constexpr std::uint64_t FoldConstant(unsigned n) {
    std::uint32_t r = 1;  // x^0, normal bit order, polynomial 0x18005
    for (unsigned i = 0; i < n - 1; ++i) {
        r <<= 1;
        if (r & 0x10000u) r ^= 0x18005u;
    }
    std::uint64_t reflected = 0;
    for (unsigned d = 0; d < 16; ++d)
        if (r & (1u << d)) reflected |= std::uint64_t(1) << (63 - d);
    return reflected;
}

// Fold by 512 bits: the low lane moves 512 + 64 bits, the high lane 512.
constexpr std::uint64_t kFold512Low = FoldConstant(576), kFold512High = FoldConstant(512);
constexpr std::uint64_t kFold128Low = FoldConstant(192), kFold128High = FoldConstant(128);

__attribute__((target("pclmul,sse4.1"))) inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

__attribute__((target("pclmul,sse4.1"))) std::uint16_t FoldUpdate(std::uint16_t crc, const std::uint8_t* p,
                                                                   std::size_t length) {
    auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // A starting value is the same as those bits added to the message's first two bytes.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(crc));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    length -= 64;
    const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512High), static_cast<long long>(kFold512Low));
    while (length >= 64) {
        x0 = Fold(x0, k512, load(p));
        x1 = Fold(x1, k512, load(p + 16));
        x2 = Fold(x2, k512, load(p + 32));
        x3 = Fold(x3, k512, load(p + 48));
        p += 64;
        length -= 64;
    }
    const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128High), static_cast<long long>(kFold128Low));
    __m128i x = Fold(Fold(Fold(x0, k128, x1), k128, x2), k128, x3);
    while (length >= 16) {
        x = Fold(x, k128, load(p));
        p += 16;
        length -= 16;
    }
    alignas(16) std::uint8_t block[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(block), x);
    return TableUpdate(TableUpdate(0, block, 16), p, length);
}

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

}  // namespace

std::uint16_t CRC::Update(std::uint16_t crc, const void* data, std::size_t length) {
    const auto* p = static_cast<const std::uint8_t*>(data);
#if defined(__x86_64__)
    if (length >= 64 && HasCarrylessMultiply()) return FoldUpdate(crc, p, length);
#endif
    return TableUpdate(crc, p, length);
}

// Fills from the last digit backwards, so leading zeros stay: 0x00A1 gives "00A1".
std::string CRC::ToHex(std::uint16_t crc) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[i] = digits[crc & 0xF];
        crc = static_cast<std::uint16_t>(crc >> 4);
    }
    return out;
}

// Starting at 0 makes "123456789" give "BB3D"; the MODBUS variant has the same polynomial but
// starts at 0xFFFF. Empty input gives "0000".
std::string CRC::CRC_GetModbus16(std::span<const std::uint8_t> bytes) { return ToHex(Update(0, bytes.data(), bytes.size())); }

std::string CRC::CRC_GetModbus16(std::string_view bytes) { return ToHex(Update(0, bytes.data(), bytes.size())); }

std::optional<std::vector<std::uint8_t>> CRC::Str_change_byte(std::string_view text) {
    std::string digits;
    digits.reserve(text.size());
    for (char c : text) {
        // White space goes before pairing, so it may even split a pair: "A B C" gives 0xAB and
        // 0x0C.
        if (c == '\n' || c == ' ' || c == '\t' || c == '\r') continue;
        if (HexValue(c) < 0) {
            engine::Debug::LogError("数据包含非法字符\n");
            return std::nullopt;
        }
        digits.push_back(c);
    }
    std::vector<std::uint8_t> out;
    out.reserve(digits.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
    if (i < digits.size()) out.push_back(static_cast<std::uint8_t>(HexValue(digits[i])));
    return out;
}

// The checksum covers the decoded bytes, not the characters: "31 32" gives the CRC of "12".
std::optional<std::string> CRC::StringCRC(std::string_view hex) {
    auto bytes = Str_change_byte(hex);
    if (!bytes) return std::nullopt;
    return CRC_GetModbus16(*bytes);
}

std::int64_t CRC::ZipCRC(std::span<const std::uint8_t> bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const std::uint8_t* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // zlib takes a 32-bit length, so larger input goes in pieces of at most 1 GiB, each
        // continuing the last CRC.
        uInt chunk = static_cast<uInt>(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::int64_t>(crc);
}
