// The PNG decoder's fuzz seeds are real images of the kinds they are named after, so fuzzing starts
// from inputs that decode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/png_codec.h"

namespace fs = std::filesystem;

TEST(PngSeedCorpus, EverySeedDecodes) {
    const fs::path dir = fs::path(HOST_SOURCE_DIR) / "fuzz/corpus/png_decode_fuzz";
    int seeds = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() != ".png") continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        engine::PngImage image;
        std::string why;
        EXPECT_TRUE(engine::PngCodec::Decode(bytes, image, why)) << e.path() << ": " << why;
        EXPECT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * image.height * 4) << e.path();
        ++seeds;
    }
    EXPECT_GE(seeds, 10);
}
