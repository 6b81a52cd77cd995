// The name hash, CRC-16/ARC and its hex reader, the reconnect MAC, Base64/MD5 and the AES helper.
#include <random>

#include "fixture.h"
#include "resources/crc.h"
#include "resources/crypt_utils.h"
#include "resources/encrypt_helper.h"
#include "resources/hash.h"

namespace restest {
namespace {

// Checks checksums, hashes and the AES helper in three ways: against fixed vectors, against slow
// definitions spelled out here, and by round trips. Bytes turns literal text into the byte vectors
// that many calls take. The first tests run without a fixture, so the MAC test starts and resets
// GameLog itself. The AES tests share EncryptHelperTest, which resets the application settings
// around each test, because the default key lives there and would otherwise leak into the next
// one.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The byte-at-a-time definition, to check the table-driven code against.
std::uint16_t Crc16Arc(const std::vector<std::uint8_t>& data) {
    // The register starts at 0 and gets no final xor, so empty input yields 0, as the "CRC of
    // nothing" vector expects.
    std::uint16_t crc = 0;
    for (auto b : data) {
        crc ^= b;
        // Bits leave from the low end, hence the reflected polynomial 0xA001. For the single byte
        // 0x01 the register goes 0xA001, 0xF001, 0xD801 and so on, and is 0xC0C1 after the eighth
        // step.
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

TEST(HashesTest, KnownVectors) {
    struct Case {
        const char* what;
        std::string actual, expected;
    };
    // The calls run while this table is built, so a value() on an empty optional throws before the
    // first comparison. Inputs that hold a zero byte pass their length, since a string_view made
    // from the bare literal would stop at the zero.
    const Case cases[] = {
        {"hashGen abc", hash::hashGen("abc"), "8b5c880ba1179b1a"},
        {"hashGen empty: the two seeds", hash::hashGen(""), "05150000a7c6674e"},
        {"hashGen of text is hashGen of its UTF-8 bytes", hash::hashGen("主界面"),
         CryptUtils::ToHex(hash::hashGen(std::span<const std::uint8_t>(Bytes("\xe4\xb8\xbb\xe7\x95\x8c\xe9\x9d\xa2"))))},
        {"CRC 123456789", CRC::CRC_GetModbus16(std::string_view("123456789")), "BB3D"},
        {"CRC of nothing", CRC::CRC_GetModbus16(std::string_view("")), "0000"},
        {"CRC of 00", CRC::CRC_GetModbus16(std::string_view("\0", 1)), "0000"},
        {"CRC of 01", CRC::CRC_GetModbus16(std::string_view("\x01", 1)), "C0C1"},
        {"StringCRC of spaced hex", CRC::StringCRC("31 32 33\n34 35\t36 37 38 39\r").value(), "BB3D"},
        {"Base64 of bytes", CryptUtils::Base64Encode(std::string_view("\x00\xff\x10", 3)), "AP8Q"},
        {"Base64 of text", CryptUtils::Base64Encode(std::string_view("hello")), "aGVsbG8="},
        {"Base64 decode", CryptUtils::Base64Decode("aGVs bG8=\n").value(), "hello"},
        {"MD5 of abc", CryptUtils::GetMd5Hash(*CryptUtils::CreateMD5(), std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72"},
        {"MD5 of nothing", CryptUtils::GetMd5Hash(CryptUtils::MD5{}, std::string_view("")), "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
    // The same digest as the first row, as raw bytes: the first hex pair, 8b, is the first byte.
    EXPECT_EQ(hash::hashGen1("abc"), (std::vector<std::uint8_t>{0x8b, 0x5c, 0x88, 0x0b, 0xa1, 0x17, 0x9b, 0x1a}));
}

TEST(HashesTest, CrcMatchesTheDefinitionOnEveryLengthAndSplit) {
    // A fixed seed keeps the data the same from run to run, so a failing length can be reproduced.
    std::mt19937 rng(7);
    // Short lengths take the tables, from 64 bytes the folding path with its block and tail cases.
    for (size_t len : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u, 192u,
                       1000u, 4099u, 65536u + 37u}) {
        std::vector<std::uint8_t> data(len);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        std::uint16_t whole = CRC::Update(0, data.data(), data.size());
        EXPECT_EQ(whole, Crc16Arc(data)) << len;
        // Continuing over pieces gives the same value (the download checks files in chunks).
        for (size_t cut : {len / 3, len > 70 ? len - 70 : 0, len > 1 ? size_t{1} : size_t{0}}) {
            // The inner result is the starting value of the outer call. For 1000 bytes the cuts
            // are 333, 930 and 1; the second leaves 70 bytes, enough for the continued call to
            // take the folding path. For length 0 all three cuts are 0.
            std::uint16_t split = CRC::Update(CRC::Update(0, data.data(), cut), data.data() + cut, len - cut);
            EXPECT_EQ(split, whole) << len << " cut at " << cut;
        }
    }
    // Table entry 1 is the CRC of the single byte 01, the same value as in KnownVectors.
    EXPECT_EQ(CRC::Table()[1], 0xC0C1);
    // ZipCRC is the 32-bit CRC, shown here by its standard check value for "123456789".
    EXPECT_EQ(CRC::ZipCRC(Bytes("123456789")), 0xCBF43926);
}

TEST(HashesTest, HexReader) {
    engine::LogCapture log;
    // Spaces are dropped before digits are paired, so a pair may be split: "a b" gives 0xAB.
    EXPECT_EQ(CRC::Str_change_byte("a b 0 1").value(), (std::vector<std::uint8_t>{0xAB, 0x01}));
    // An odd digit at the end becomes a byte of its own with a zero high half: "c" gives 0x0C.
    EXPECT_EQ(CRC::Str_change_byte("abc").value(), (std::vector<std::uint8_t>{0xAB, 0x0C}));
    EXPECT_EQ(CRC::Str_change_byte("").value(), std::vector<std::uint8_t>{});
    // Has to come before the bad inputs below, because the capture keeps what it has seen.
    EXPECT_FALSE(log.Contains("数据包含非法字符"));
    EXPECT_FALSE(CRC::Str_change_byte("12g4").has_value());
    EXPECT_FALSE(CRC::StringCRC("0x12").has_value());
    // One message for each refused text: the 'g' in "12g4" and the 'x' in "0x12".
    EXPECT_EQ(log.Count("数据包含非法字符"), 2u);
}

TEST(HashesTest, ReconnectMacReadsEightBytesOfEach) {
    auto x = Bytes("ABCDEFGH-ignored");
    auto y = Bytes("12345678");
    std::uint64_t mac = hash::hmac(x, y);
    EXPECT_EQ(mac, hash::hmac(Bytes("ABCDEFGH"), Bytes("12345678tail")));
    // The definition: MD5 of x8 y8 x8 y8 x8 y8, halves read little-endian and combined by xor.
    std::string buffer;
    for (int i = 0; i < 3; ++i) buffer += "ABCDEFGH12345678";
    auto d = CryptUtils::MD5{}.ComputeHash(std::string_view(buffer));
    std::uint64_t lo = 0, hi = 0;
    // Going from index 7 down to 0 leaves d[0] in the lowest byte of lo and d[8] in the lowest
    // byte of hi.
    for (int i = 7; i >= 0; --i) {
        lo = (lo << 8) | d[i];
        hi = (hi << 8) | d[8 + i];
    }
    EXPECT_EQ(mac, lo ^ hi);
    // Changes just the eighth byte of x, the last one that counts.
    EXPECT_NE(mac, hash::hmac(Bytes("ABCDEFGX"), y));

    GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    engine::LogCapture log;
    // Five bytes are fewer than the eight needed, so the result is 0 and an error is logged rather
    // than memory being read past the end.
    EXPECT_EQ(hash::hmac(Bytes("short"), y), 0u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "hmac"));
    GameLog::Reset();
}

TEST(HashesTest, Base64RejectsMalformedText) {
    // In turn: a length that is no multiple of four, data after padding, too much padding, a
    // character outside the alphabet, padding alone, and a character after a finished text.
    for (const char* bad : {"abc", "ab=c", "a===", "ab*d", "====", "aGVsbG8=x"}) EXPECT_FALSE(CryptUtils::Base64DecodeToByte(bad)) << bad;
    // Empty text is valid: the optional holds an empty vector.
    EXPECT_EQ(CryptUtils::Base64DecodeToByte("").value(), std::vector<std::uint8_t>{});
    EXPECT_EQ(CryptUtils::Base64DecodeToByte("AP8Q").value(), (std::vector<std::uint8_t>{0x00, 0xFF, 0x10}));
}

class EncryptHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::Reset();
        GameLog::Init(std::make_shared<EngineLoggerUtility>(""), GameLog::LogLevel::All);
    }
    void TearDown() override {
        GameLog::Reset();
        engine::Application::Reset();
    }
    // The test framework makes a new fixture object for each test, so message counts start from
    // zero.
    engine::LogCapture log_;
};

TEST_F(EncryptHelperTest, KeyParsing) {
    // Twenty characters are cut to the first sixteen.
    EXPECT_EQ(EncryptHelper::ParseKey("0123456789abcdefghij"), Bytes("0123456789abcdef"));
    // Twelve characters are cut to eight, without the "too short" message.
    EXPECT_EQ(EncryptHelper::ParseKey("0123456789ab").size(), 8u);
    EXPECT_FALSE(log_.Contains("长度太短"));
    // Six characters are filled up with zero bytes to eight, and this time the message is logged.
    EXPECT_EQ(EncryptHelper::ParseKey("secret"), (std::vector<std::uint8_t>{'s', 'e', 'c', 'r', 'e', 't', 0, 0}));
    EXPECT_EQ(log_.Count("长度太短"), 1u);
    EXPECT_FALSE(log_.Contains("secret")) << "the key is never logged";
    // No key and no default key set.
    EXPECT_THROW(EncryptHelper::ParseKey(""), EncryptHelper::Error);
    // A 12-character key gives 8 bytes, which the cipher refuses.
    EXPECT_THROW(EncryptHelper::Encrypt("x", "0123456789ab"), EncryptHelper::Error);
}

TEST_F(EncryptHelperTest, RoundTripsWithGivenAndDefaultKeys) {
    const std::string key16 = "0123456789abcdef";
    std::string secret = EncryptHelper::Encrypt("攻击力+10", key16);
    EXPECT_EQ(EncryptHelper::Decrypt(secret, key16), "攻击力+10");
    // AES-128-ECB with PKCS7: one block for up to 15 bytes, two for 16.
    EXPECT_EQ(EncryptHelper::EncryptByte(Bytes("fifteen bytes!!"), key16, true).size(), 16u);
    // PKCS7 adds a whole block when the text already fills its last one, so 16 bytes become 32.
    EXPECT_EQ(EncryptHelper::EncryptByte(Bytes("sixteen bytes!!!"), key16, true).size(), 32u);
    // A wrong key normally shows up as bad padding, which can look valid by chance for some pairs
    // of key and text. Take care when changing these literals.
    EXPECT_THROW(EncryptHelper::Decrypt(secret, "fedcba9876543210"), EncryptHelper::Error);
    EXPECT_THROW(EncryptHelper::Decrypt("not base64!", key16), EncryptHelper::Error);

    engine::Application::settings().extra[EncryptHelper::kDefaultKeySetting] = "Abcdefghij0123456789XY";  // 22 characters
    std::string withDefault = EncryptHelper::Encrypt("hello", "");
    EXPECT_EQ(EncryptHelper::Decrypt(withDefault, ""), "hello");
    // The default is cut like a given key, so its first 16 characters decrypt the same text.
    EXPECT_EQ(EncryptHelper::Decrypt(withDefault, "Abcdefghij012345"), "hello") << "the default key text gives a 128-bit key";
}

TEST_F(EncryptHelperTest, FileEncryption) {
    TempDir dir;
    engine::Application::settings().persistentDataPath = dir.str();
    auto file = dir.path() / "save.dat";
    WriteFile(file, "plain save data");
    EncryptHelper::EncyptFile(file.string(), "0123456789abcdef");
    std::string enc = ReadFile(file);
    // The 15 bytes of plain text and one byte of padding make one block; the file holds raw bytes,
    // not Base64.
    EXPECT_EQ(enc.size(), 16u);
    auto back = EncryptHelper::EncryptByte(Bytes(enc), "0123456789abcdef", false);
    EXPECT_EQ(std::string(back.begin(), back.end()), "plain save data");
    // A bad key leaves the file as it was.
    EXPECT_THROW(EncryptHelper::EncyptFile(file.string(), "short"), EncryptHelper::Error);
    // The key is refused before the file is rewritten, so the earlier encrypted bytes are still
    // there.
    EXPECT_EQ(ReadFile(file), enc);
    // Caught by hand because the message is checked too: it has to name the path.
    try {
        EncryptHelper::EncyptFile((dir.path() / "missing").string(), "0123456789abcdef");
        FAIL();
    } catch (const EncryptHelper::Error& e) {
        EXPECT_EQ(std::string(e.what()), "空路径:" + (dir.path() / "missing").string());
    }
}

}  // namespace
}  // namespace restest
