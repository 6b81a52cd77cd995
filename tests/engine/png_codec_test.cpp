/*
 * Exercises the PNG codec by encoding a small known image, decoding it again and comparing the raw
 * RGBA bytes. The helpers build valid files and then alter chosen header fields, recomputing the
 * header checksum so that a refusal comes from the declared size and not from a broken checksum.
 * The same codec is also driven through files on disk and through Texture2D. Failure cases check
 * that an error text is given and that outputs are left empty or unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/png_codec.h"

using engine::PngCodec;
using engine::PngCompression;
using engine::PngImage;

namespace {

// Holds 3 * 2 pixels of 4 bytes, 24 bytes in all, row after row.
PngImage Sample() {
    PngImage img;
    img.width = 3;
    img.height = 2;
    // Distinct colours and alphas, so a swapped channel or a flipped row shows.
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,  //
                10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    return img;
}

std::string Encoded() {
    std::string png, error;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // returns a string.
    EXPECT_TRUE(PngCodec::Encode(Sample(), png, error)) << error;
    return png;
}

// Bitwise CRC-32 as PNG uses it, computed here so that the codec is not checked against itself.
std::uint32_t Crc32(const std::string& bytes, size_t from, size_t count) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < from + count; ++i) {
        c ^= static_cast<std::uint8_t>(bytes[i]);
        // The subtraction turns the low bit into a mask: 1 gives all ones and applies the
        // polynomial, 0 gives zero and leaves a plain shift.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void Put32(std::string& bytes, size_t at, std::uint32_t v) {
    // Most significant byte first, as PNG stores numbers: 3 becomes 00 00 00 03.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// The encoded sample with the header declaring another size (its checksum made right again).
std::string Declaring(std::uint32_t width, std::uint32_t height) {
    std::string png = Encoded();
    // After the 8-byte signature come a 4-byte length and a 4-byte type, so width is at 16 and
    // height at 20. The checksum at 29 covers the type and 13 data bytes, which is 17 bytes from
    // offset 12.
    Put32(png, 16, width);
    Put32(png, 20, height);
    Put32(png, 29, Crc32(png, 12, 17));
    return png;
}

TEST(PngCodecTest, RoundTripKeepsEveryChannelAndRowOrder) {
    std::string png = Encoded();
    EXPECT_TRUE(PngCodec::HasSignature(png));
    PngImage back;
    std::string error;
    ASSERT_TRUE(PngCodec::Decode(png, back, error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.rgba, Sample().rgba);
}

TEST(PngCodecTest, EveryCompressionDecodesToTheSamePixels) {
    PngImage img;
    img.width = 67;  // odd sizes, so a row stride mistake shows
    img.height = 41;
    // Sums above 255 wrap in the cast: x 66, y 40, c 3 gives 462 + 520 + 183 + 0 = 1165, stored as
    // 141. The uneven pattern makes shifted pixels differ from their neighbours.
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            for (int c = 0; c < 4; ++c) img.rgba.push_back(static_cast<std::uint8_t>(x * 7 + y * 13 + c * 61 + (x * y) % 5));
    std::string def, fast, error;
    ASSERT_TRUE(PngCodec::Encode(img, def, error, PngCompression::Default)) << error;
    ASSERT_TRUE(PngCodec::Encode(img, fast, error, PngCompression::Fast)) << error;
    for (const std::string* png : {&def, &fast}) {
        PngImage back;
        ASSERT_TRUE(PngCodec::Decode(*png, back, error)) << error;
        EXPECT_EQ(back.width, img.width);
        EXPECT_EQ(back.height, img.height);
        EXPECT_EQ(back.rgba, img.rgba);
    }
}

TEST(PngCodecTest, FilesAreWrittenAndWriteFailuresReported) {
    // The process id keeps parallel runs from writing the same file.
    const std::string path = "/tmp/h-core-png-" + std::to_string(::getpid()) + ".png";
    std::string error;
    ASSERT_TRUE(PngCodec::EncodeToFile(Sample(), path, error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngImage back;
    ASSERT_TRUE(PngCodec::Decode(bytes, back, error)) << error;
    EXPECT_EQ(back.rgba, Sample().rgba);
    std::remove(path.c_str());
    EXPECT_FALSE(PngCodec::EncodeToFile(Sample(), "/dev/full", error));  // no space left
    EXPECT_FALSE(PngCodec::EncodeToFile(Sample(), "/tmp/no-such-folder-here/x.png", error));
}

TEST(PngCodecTest, TextureLoadsAndEncodesThroughTheCodec) {
    engine::Texture2D texture("t", 8, 8);
    ASSERT_TRUE(texture.LoadImage(Encoded()));
    EXPECT_EQ(texture.width(), 3);  // the image's size replaces the one made with
    EXPECT_EQ(texture.height(), 2);
    EXPECT_EQ(texture.pixels32(), Sample().rgba);

    std::vector<std::uint8_t> changed = Sample().rgba;
    changed[0] = 7;
    ASSERT_TRUE(texture.SetPixels32(changed));
    engine::Texture2D again("again", 1, 1);
    ASSERT_TRUE(again.LoadImage(texture.EncodeToPNG()));
    EXPECT_EQ(again.pixels32(), changed);

    std::string error;
    EXPECT_FALSE(texture.LoadImage("not a png", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(texture.pixels32(), changed);  // a failed load leaves the texture alone

    engine::Texture2D blank("blank", 2, 2);  // made in code: transparent black
    PngImage decoded;
    ASSERT_TRUE(PngCodec::Decode(blank.EncodeToPNG(), decoded, error)) << error;
    // 2 * 2 pixels of 4 bytes make the 16 zeros.
    EXPECT_EQ(decoded.rgba, std::vector<std::uint8_t>(16, 0));
    EXPECT_TRUE(engine::Texture2D("empty", 0, 0).EncodeToPNG().empty());
}

TEST(PngCodecTest, HostileFilesAreRefusedWithAReason) {
    std::string png = Encoded();
    std::string badData = png;
    // The file ends with a 12-byte closing chunk, preceded by the 4-byte checksum of the data
    // chunk, so size - 20 falls on the last four data bytes.
    badData[png.size() - 20] ^= 0x5A;  // inside the image data: its checksum no longer matches
    // The cuts follow the chunk layout: 20 bytes end right after the width, 33 are the signature
    // plus the whole 25-byte header chunk, and dropping 16 removes the closing chunk and the data
    // checksum. A declared 100000 by 100000 would need 40 GB of pixels, so it must be refused by
    // its size alone.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"signature only", png.substr(0, 8)},
        {"cut in the header", png.substr(0, 20)},
        {"cut in the data", png.substr(0, png.size() - 16)},
        {"header only", png.substr(0, 33)},
        {"damaged data", badData},
        {"NUL bytes", std::string(64, '\0')},
        {"over the pixel cap", Declaring(100000, 100000)},
        {"at the cap, lying about its data", Declaring(16384, 16384)},
        {"zero width", Declaring(0, 2)},
    };
    for (const auto& c : cases) {
        PngImage out;
        std::string error;
        EXPECT_FALSE(PngCodec::Decode(c.bytes, out, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // A refused file must not leave half-decoded pixels behind.
        EXPECT_TRUE(out.rgba.empty()) << c.what;
    }
}

TEST(PngCodecTest, EncodeRefusesPixelsThatDoNotMatchTheSize) {
    PngImage img = Sample();
    // 23 bytes remain where 3 * 2 * 4 = 24 are needed.
    img.rgba.pop_back();
    std::string out, error;
    EXPECT_FALSE(PngCodec::Encode(img, out, error));
    img = Sample();
    img.width = 0;
    EXPECT_FALSE(PngCodec::Encode(img, out, error));
    EXPECT_TRUE(out.empty());
}

TEST(PngCodecTest, SizeIsReadFromTheHeaderAlone) {
    int w = 0, h = 0;
    const std::string png = Encoded();
    ASSERT_TRUE(PngCodec::ReadSize(std::string_view(png).substr(0, PngCodec::kHeaderBytes), w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    std::string notPng = png;
    notPng[1] = 'X';
    // The height ends at byte 24, so 23 bytes are one short. 0x80000000 is one more than a 32-bit
    // signed int can hold.
    for (const std::string& bad : {png.substr(0, 23), notPng, Declaring(0, 5), Declaring(0x80000000u, 1)})
        EXPECT_FALSE(PngCodec::ReadSize(bad, w, h));
    EXPECT_EQ(w, 3);  // a refused header leaves the sizes alone
}

}  // namespace
