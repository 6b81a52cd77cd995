/*
 * Checks the 64-bit key exchange and the RC4 cipher against fixed vectors and against separate
 * 128-bit arithmetic. The first half takes dh64 from products and powers to drawn key pairs that
 * must agree on one secret, with zero inputs and a wrong secret refused by exceptions. The second
 * half runs RC4Cipher whole, in pieces and in place, then wraps it in RC4Stream over a stream in
 * memory, writing with one instance and reading back with another under the same key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "net/dh64.h"
#include "net/rc4.h"
#include "resources/crypt_utils.h"

using DH64::dh64;

namespace {

__extension__ typedef unsigned __int128 u128;

// This is 59 below 2^64, so even the sum of two values below P can overflow 64 bits. As it is held
// apart from dh64::P, a wrong modulus there shows as a mismatch here.
constexpr std::uint64_t P = 18446744073709551557ull;

// Widened before multiplying, as the product of two 64-bit values can need 128 bits.
std::uint64_t RefMul(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint64_t>(u128(a) * b % P); }
std::uint64_t RefPow(std::uint64_t a, std::uint64_t e) {
    std::uint64_t r = 1;
    a %= P;
    // Square and multiply from the lowest bit. For 5 to the power 3, r becomes 5, a becomes 25,
    // then r becomes 125. An exponent of 0 skips the loop and gives 1.
    for (; e; e >>= 1, a = RefMul(a, a))
        if (e & 1) r = RefMul(r, a);
    return r;
}

std::string Base64Le(std::uint64_t v) {
    std::array<std::uint8_t, 8> b{};
    // Lowest byte first, whatever the machine's own order: 5 gives 05 and seven zero bytes, in
    // Base64 BQAAAAAAAAA=.
    for (int i = 0; i < 8; ++i) b[static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    return CryptUtils::Base64Encode(std::span<const std::uint8_t>(b));
}

std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string Hex(const std::vector<std::uint8_t>& b) {
    // Upper case, as the expected strings are compared letter by letter.
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (auto c : b) {
        out.push_back(d[c >> 4]);
        out.push_back(d[c & 15]);
    }
    return out;
}

}  // namespace

TEST(Dh64, WorkedValuesAndTheirWireForm) {
    // The private keys 1 and 2 lay the generator bare: 5 and 5 squared.
    struct Case {
        std::uint64_t priv, pub;
        const char* base64;
    } cases[] = {
        {0x0123456789ABCDEFull, 0x445FEA74F4A7A181ull, "gaGn9HTqX0Q="},
        {1, 5, "BQAAAAAAAAA="},
        {2, 25, "GQAAAAAAAAA="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dh64::Publickey(c.priv), c.pub) << c.priv;
        EXPECT_EQ(Base64Le(dh64::Publickey(c.priv)), c.base64) << c.priv;
        EXPECT_EQ(std::strlen(c.base64), 12u);
    }
}

TEST(Dh64, ModularArithmeticAgreesWithWideIntegers) {
    // P - 1 is -1 modulo P, so its square is 1.
    EXPECT_EQ(dh64::mulModP(P - 1, P - 1), 1u);
    EXPECT_EQ(dh64::powmodp(P + 1, 1), 1u);  // a base above p is reduced first
    // P / 2 and P / 2 + 1 double to P - 1 and P + 1, the two sides of the reduction. Zero is left
    // out, since powmodp throws on it.
    const std::uint64_t values[] = {1, 2, 3, 59, 0xFFFFFFFFull, 0x100000000ull, 0x7FFFFFFFFFFFFFFFull,
                                    0x8000000000000000ull, P / 2, P / 2 + 1, P - 2, P - 1};
    for (auto a : values)
        for (auto b : values) {
            EXPECT_EQ(dh64::mulModP(a, b), RefMul(a, b)) << a << " * " << b;
            EXPECT_EQ(dh64::powmodp(a, b), RefPow(a, b)) << a << " ^ " << b;
        }
}

TEST(Dh64, ZeroBaseOrExponentIsRefused) {
    try {
        dh64::powmodp(0, 5);
        // FAIL returns from the test and does not throw invalid_argument, so the catch below
        // cannot hide it.
        FAIL() << "zero base accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "dh64 zero public key.");
    }
    try {
        dh64::Secret(0, 12345);
        FAIL() << "zero exponent accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "dh64 zero private key.");
    }
}

TEST(Dh64, DrawnKeysAreInRangeDistinctAndAgreeOnTheSecret) {
    std::set<std::uint64_t> seen;
    bool highBit = false;
    for (int i = 0; i < 64; ++i) {
        std::uint64_t a = dh64::PrivateKey(), b = dh64::PrivateKey();
        for (auto k : {a, b}) {
            EXPECT_GE(k, 1u);
            EXPECT_LT(k, 1ull << 63);
            // Set once a key reaches 2^62, the upper half of the range. With even draws, all 128
            // keys would miss it with a probability of 2^-128.
            highBit |= (k >> 62) != 0;
            seen.insert(k);
        }
        EXPECT_EQ(dh64::Publickey(a), RefPow(5, a));
        EXPECT_EQ(dh64::Secret(a, dh64::Publickey(b)), dh64::Secret(b, dh64::Publickey(a)));
    }
    EXPECT_EQ(seen.size(), 128u);
    EXPECT_TRUE(highBit);  // the whole 63-bit range is used
}

TEST(Dh64, SelfCheckPrintsAndRefusesAWrongSecret) {
    std::uint64_t a = 0x0123456789ABCDEFull, b = 99;
    std::uint64_t pubB = dh64::Publickey(b), secret = dh64::Secret(a, pubB);
    testing::internal::CaptureStdout();
    DH64Test::check(a, pubB, secret);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::to_string(a) + " " + std::to_string(pubB) + " " + std::to_string(secret) + "\n");
    // Keeps the output out of the test log. A capture must be ended with GetCapturedStdout before
    // the next one begins.
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        {
            try {
                DH64Test::check(a, pubB, secret + 1);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "secret not match");
                // Thrown on, as EXPECT_THROW still has to see the exception after its text was
                // compared.
                throw;
            }
        },
        std::runtime_error);
    testing::internal::GetCapturedStdout();

    testing::internal::CaptureStdout();
    DH64Test::test(3);
    std::string out = testing::internal::GetCapturedStdout();
    // Two lines for each of the three rounds.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 6);
}

TEST(Rc4, KnownVectorsWholeAndInPieces) {
    struct Case {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const auto& c : cases) {
        auto key = Bytes(c.key), plain = Bytes(c.plain);
        Brisk::Crypto::RC4Cipher whole(key);
        std::vector<std::uint8_t> out(plain.size());
        whole.XORKeyStream(out, 0, plain, 0, plain.size());
        EXPECT_EQ(Hex(out), c.cipher) << c.key;

        // The stream position carries over between calls; in place works too.
        Brisk::Crypto::RC4Cipher pieces(key);
        auto buf = plain;
        // Cuts after 3 of 9, 1 of 5 and 4 of 14 bytes. If the second call began the key stream
        // anew, the bytes behind the cut would come out wrong.
        size_t cut = plain.size() / 3;
        pieces.XORKeyStream(buf, 0, buf, 0, cut);
        pieces.XORKeyStream(buf, cut, buf, cut, plain.size() - cut);
        EXPECT_EQ(Hex(buf), c.cipher) << c.key;
    }
    Brisk::Crypto::RC4Cipher c(Bytes("k"));
    std::vector<std::uint8_t> small(4);
    // Three bytes from offset 2 would end at 5 in a destination of 4, while the source range fits.
    EXPECT_THROW(c.XORKeyStream(small, 2, small, 0, 3), std::out_of_range);
}

TEST(Rc4, KeySizeLimits) {
    // The sizes just outside the limits; 1 and 256 below are the accepted ends.
    for (size_t n : {size_t{0}, size_t{257}}) {
        try {
            Brisk::Crypto::RC4Cipher c(std::vector<std::uint8_t>(n, 1));
            FAIL() << n << " key bytes accepted";
        } catch (const Brisk::Crypto::RC4KeySizeException& e) {
            EXPECT_EQ(std::string(e.what()), "RC4Stream: invalid key size " + std::to_string(n));
        }
    }
    EXPECT_NO_THROW(Brisk::Crypto::RC4Cipher(std::vector<std::uint8_t>(1, 1)));
    EXPECT_NO_THROW(Brisk::Crypto::RC4Cipher(std::vector<std::uint8_t>(256, 1)));
}

namespace {

// One position serves reading and writing, as in a file, so written data can be read only after
// moving back. A write in the middle overwrites and keeps the length; one past the end extends it.
class MemoryStream : public net::Stream {
public:
    std::vector<std::uint8_t> data;
    std::int64_t pos = 0;
    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return true; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(data.size()); }
    std::int64_t Position() const override { return pos; }
    void SetPosition(std::int64_t p) override { pos = p; }
    std::int64_t Seek(std::int64_t offset, net::SeekOrigin origin) override {
        pos = (origin == net::SeekOrigin::Begin ? 0 : origin == net::SeekOrigin::End ? Length() : pos) +
              offset;
        return pos;
    }
    void SetLength(std::int64_t n) override { data.resize(static_cast<size_t>(n)); }
    void Flush() override {}
    int Read(std::span<std::uint8_t> buffer, int offset, int count) override {
        // Reading at the end gives 0, the usual sign that the stream is exhausted.
        int n = std::min<int>(count, static_cast<int>(Length() - pos));
        std::copy_n(data.begin() + pos, n, buffer.begin() + offset);
        pos += n;
        return n;
    }
    void Write(std::span<const std::uint8_t> buffer, int offset, int count) override {
        data.resize(std::max<size_t>(data.size(), static_cast<size_t>(pos + count)));
        std::copy_n(buffer.begin() + offset, count, data.begin() + pos);
        pos += count;
    }
};

}  // namespace

TEST(Rc4, StreamEncryptsOnWriteDecryptsOnReadAndForwards) {
    auto inner = std::make_shared<MemoryStream>();
    auto key = Bytes("Secret");
    auto plain = Bytes("xxAttack at dawn");
    const auto original = plain;
    {
        Brisk::Crypto::RC4Stream writer(inner, key);
        writer.Write(plain, 2, static_cast<int>(plain.size()) - 2);
        EXPECT_EQ(plain, original);  // the caller's buffer is not touched
        EXPECT_EQ(writer.Length(), 14);
        EXPECT_EQ(writer.Position(), 14);
        // The position belongs to inner, so without this the reader would start at 14 and find
        // nothing.
        EXPECT_EQ(writer.Seek(0, net::SeekOrigin::Begin), 0);
    }
    EXPECT_EQ(Hex(inner->data), "459448701A190F4FA514250A38D4");

    // A new instance starts its key stream at the beginning, where the encryption of these bytes
    // began too.
    Brisk::Crypto::RC4Stream reader(inner, key);
    std::vector<std::uint8_t> back(20, 0);
    // Fourteen bytes are there, so indexes 3 to 16 are filled although 20 are asked for.
    int n = reader.Read(back, 3, 20);
    ASSERT_EQ(n, 14);
    EXPECT_EQ(std::string(back.begin() + 3, back.begin() + 17), "Attack at dawn");
    EXPECT_EQ(reader.Read(back, 0, 5), 0);
}
