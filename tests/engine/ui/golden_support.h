// Golden captures: a picture compared with tests/engine/ui/golden/<name>.png within 8 per channel;
// HOST_WRITE_GOLDEN=1 writes the file instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/png_codec.h"
#include "engine/ui/screen_renderer.h"

namespace goldentest {

// The ASSERT checks return from this function alone; the calling test runs on after a failure.
inline void ExpectGolden(const engine::RasterImage& img, const std::string& name) {
    std::string path = std::string(HOST_SOURCE_DIR) + "/tests/engine/ui/golden/" + name + ".png";
    if (const char* w = std::getenv("HOST_WRITE_GOLDEN"); w && std::string(w) == "1") {
        ASSERT_TRUE(engine::ScreenRenderer::WritePng(img, path));
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    // The extra parentheses keep this from being read as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::PngImage golden;
    std::string error;
    ASSERT_TRUE(engine::PngCodec::Decode(bytes, golden, error)) << error;
    // Sizes must match before the loop, which indexes both pictures by the length of one.
    ASSERT_EQ(golden.width, img.width);
    ASSERT_EQ(golden.height, img.height);
    int worst = 0, bad = 0;
    for (std::size_t i = 0; i < img.rgba.size(); ++i) {
        int d = std::abs(int(img.rgba[i]) - int(golden.rgba[i]));
        worst = std::max(worst, d);
        // Counts channels, alpha included, rather than pixels: a difference of 8 passes, 9 adds
        // one.
        bad += d > 8;
    }
    EXPECT_EQ(bad, 0) << name << ": channels off by more than 8, the worst by " << worst;
}

}  // namespace goldentest
