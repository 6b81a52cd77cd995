#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/ui/render/software_rasterizer.h"

namespace engine {
namespace {

RasterVertex V(float x, float y, float u = 0, float v = 0, std::uint8_t a = 255) {
    RasterVertex r;
    r.x = x;
    r.y = y;
    r.u = u;
    r.v = v;
    r.a = a;
    return r;
}

// A quad from (x0, y0) to (x1, y1) as two triangles, uvs 0..1, the way canvases emit them.
void Quad(std::vector<RasterVertex>& vs, std::vector<std::uint32_t>& is, float x0, float y0, float x1, float y1,
          std::uint8_t alpha = 255) {
    auto base = static_cast<std::uint32_t>(vs.size());
    vs.push_back(V(x0, y0, 0, 0, alpha));
    vs.push_back(V(x0, y1, 0, 1, alpha));
    vs.push_back(V(x1, y1, 1, 1, alpha));
    vs.push_back(V(x1, y0, 1, 0, alpha));
    for (std::uint32_t i : {0u, 1u, 2u, 2u, 3u, 0u}) is.push_back(base + i);
}

int CountWhere(const RasterImage& img, std::uint8_t red) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += img.PixelAt(x, y)[0] == red;
    return n;
}

TEST(SoftwareRasterizer, QuadCoversItsPixelsOnceWithoutSeamOrOverlap) {
    RasterImage img(10, 10);
    SoftwareRasterizer r(img);
    std::vector<RasterVertex> vs;
    std::vector<std::uint32_t> is;
    Quad(vs, is, 2, 2, 6, 6, 128);  // half alpha shows a pixel painted twice
    r.DrawTriangles(vs, is, {});
    EXPECT_EQ(CountWhere(img, 128), 16);
    EXPECT_EQ(CountWhere(img, 0), 84);
    EXPECT_EQ(img.PixelAt(2, 2)[0], 128);
    EXPECT_EQ(img.PixelAt(5, 5)[0], 128);
    EXPECT_EQ(img.PixelAt(6, 6)[0], 0);
}

TEST(SoftwareRasterizer, TextureTexelsLandWhereTheirUvsPoint) {
    // Rows top to bottom: top row red, green; bottom row blue, white.
    const std::vector<std::uint8_t> texels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    RasterTexture tex{texels.data(), 2, 2, false};
    RasterImage img(2, 2);
    SoftwareRasterizer r(img);
    std::vector<RasterVertex> vs;
    std::vector<std::uint32_t> is;
    Quad(vs, is, 0, 0, 2, 2);
    RasterState state;
    state.texture = &tex;
    r.DrawTriangles(vs, is, state);
    auto rgb = [&](int x, int y) {
        const std::uint8_t* p = img.PixelAt(x, y);
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(0, 1), (std::vector<int>{255, 0, 0}));  // top left
    EXPECT_EQ(rgb(1, 1), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(0, 0), (std::vector<int>{0, 0, 255}));  // bottom left
    EXPECT_EQ(rgb(1, 0), (std::vector<int>{255, 255, 255}));
}

// A coverage-only texture draws exactly as the white RGBA texture of the same alpha, also between
// texels, at the edges and when repeated.
TEST(SoftwareRasterizer, CoverageTextureDrawsAsItsWhiteRgbaTexture) {
    const std::vector<std::uint8_t> alpha = {0, 255, 17, 128, 64, 200, 255, 3, 90};
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t a : alpha) rgba.insert(rgba.end(), {255, 255, 255, a});
    for (bool repeat : {false, true}) {
        RasterTexture white{rgba.data(), 3, 3, repeat};
        RasterTexture coverage{nullptr, 3, 3, repeat, alpha.data()};
        auto draw = [](const RasterTexture& tex) {
            RasterImage img(13, 11, {0.2f, 0.4f, 0.6f, 1});
            SoftwareRasterizer r(img);
            std::vector<RasterVertex> vs;
            std::vector<std::uint32_t> is;
            Quad(vs, is, 0.5f, 0.25f, 12.75f, 10.5f);
            for (auto& v : vs) {
                v.u = v.u * 2.3f - 0.6f;  // past both edges
                v.v = v.v * 1.7f - 0.3f;
                v.g = 180;
                v.a = 230;
            }
            RasterState state;
            state.texture = &tex;
            r.DrawTriangles(vs, is, state);
            return img.rgba;
        };
        EXPECT_EQ(draw(coverage), draw(white)) << "repeat " << repeat;
    }
}

// One-colour untextured triangles take a run-and-integer-blend path; a white texel makes the same
// triangles take the per-pixel interpolating path. Both must paint the same bytes, for edges on
// and between pixel centres, slivers, far-off vertices, clips and stencil tests.
TEST(SoftwareRasterizer, OneColourTrianglesPaintAsTheInterpolatingPathDoes) {
    const std::vector<std::uint8_t> whiteTexel = {255, 255, 255, 255};
    const RasterTexture white{whiteTexel.data(), 1, 1, false};
    std::mt19937 rng(7);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto coord = [&](int kind, float size) {
        switch (kind) {
            case 0: return std::round(uni(-2, size + 2));          // on pixel corners
            case 1: return std::round(uni(-2, size + 2) * 4) / 4;  // quarter pixels: some on centres
            case 2: return uni(-3e5f, 3e5f);                       // far off screen
            default: return uni(-3, size + 3);
        }
    };
    for (int round = 0; round < 400; ++round) {
        const int w = 5 + static_cast<int>(rng() % 40), h = 5 + static_cast<int>(rng() % 30);
        RasterImage flat(w, h, {0.2f, 0.5f, 0.7f, 0.6f}), interpolated = flat;
        SoftwareRasterizer rf(flat), ri(interpolated);
        for (int draw = 0; draw < 8; ++draw) {
            const int kind = static_cast<int>(rng() % 4);
            const std::uint8_t r = rng(), g = rng(), b = rng(), a = draw % 3 == 0 ? 255 : rng();
            std::vector<RasterVertex> vs;
            for (int i = 0; i < 6; ++i)
                vs.push_back({coord(kind, static_cast<float>(w)), coord(kind, static_cast<float>(h)), 0, 0, r, g, b, a});
            const std::vector<std::uint32_t> is = {0, 1, 2, 2, 3, 0, 3, 4, 5};
            RasterState state;
            state.clip = draw % 4 == 1;
            state.clipRect = {uni(-1, static_cast<float>(w)), uni(-1, static_cast<float>(h)), uni(0, 30), uni(0, 30)};
            if (draw == 6) state.stencil = StencilMode::Test;
            rf.DrawTriangles(vs, is, state);
            state.texture = &white;
            ri.DrawTriangles(vs, is, state);
        }
        ASSERT_EQ(flat.rgba, interpolated.rgba) << "round " << round;
    }
}

TEST(SoftwareRasterizer, VertexColourAndAlphaBlendOverWhatIsThere) {
    RasterImage img(4, 4, {0, 0, 1, 1});
    SoftwareRasterizer r(img);
    std::vector<RasterVertex> vs;
    std::vector<std::uint32_t> is;
    Quad(vs, is, 0, 0, 4, 4, 64);
    for (auto& v : vs) v.g = v.b = 0;  // red at a quarter alpha
    r.DrawTriangles(vs, is, {});
    const std::uint8_t* p = img.PixelAt(1, 1);
    EXPECT_NEAR(p[0], 64, 1);
    EXPECT_NEAR(p[2], 191, 1);
    EXPECT_EQ(p[3], 255);
}

TEST(SoftwareRasterizer, ClipRectAndStencilLimitChildren) {
    RasterImage img(8, 8);
    SoftwareRasterizer r(img);
    std::vector<RasterVertex> mask, child;
    std::vector<std::uint32_t> maskIdx, childIdx;
    Quad(mask, maskIdx, 0, 0, 4, 8);
    Quad(child, childIdx, 0, 0, 8, 8);

    RasterState write;
    write.stencil = StencilMode::Write;
    write.stencilRef = 1;
    write.writeColor = false;
    r.DrawTriangles(mask, maskIdx, write);
    RasterState test;
    test.stencil = StencilMode::Test;
    test.stencilRef = 1;
    r.DrawTriangles(child, childIdx, test);
    EXPECT_EQ(CountWhere(img, 255), 32);
    EXPECT_EQ(img.PixelAt(3, 0)[0], 255);
    EXPECT_EQ(img.PixelAt(4, 0)[0], 0);

    // Released, the masked area no longer passes the test.
    RasterState release = write;
    release.stencil = StencilMode::Release;
    r.DrawTriangles(mask, maskIdx, release);
    RasterImage second(8, 8);
    img = second;
    r.DrawTriangles(child, childIdx, test);
    EXPECT_EQ(CountWhere(img, 255), 0);

    RasterState clipped;
    clipped.clip = true;
    clipped.clipRect = {2, 2, 3, 3};
    r.DrawTriangles(child, childIdx, clipped);
    EXPECT_EQ(CountWhere(img, 255), 9);
    EXPECT_EQ(img.PixelAt(2, 2)[0], 255);
    EXPECT_EQ(img.PixelAt(5, 5)[0], 0);
}

TEST(SoftwareRasterizer, BadGeometryIsSkipped) {
    RasterImage img(16, 16);
    SoftwareRasterizer r(img);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<RasterVertex> vs = {V(0, 0), V(nan, 5), V(5, 5), V(inf, 0), V(-1e30f, -1e30f), V(1e30f, -1e30f),
                                    V(0, 1e30f), V(3, 3), V(3, 3)};
    // NaN, infinity, an index past the end, a degenerate triangle, then one far larger than the image.
    std::vector<std::uint32_t> is = {0, 1, 2, 0, 3, 2, 0, 2, 99, 7, 8, 7, 4, 5, 6};
    r.DrawTriangles(vs, is, {});
    EXPECT_EQ(r.rejectedTriangles(), 3);
    EXPECT_EQ(CountWhere(img, 255), 16 * 16);  // the huge triangle covers the whole image
    std::vector<std::uint32_t> ragged = {0, 2};  // an incomplete triple draws nothing
    r.DrawTriangles(vs, ragged, {});
    EXPECT_EQ(r.rejectedTriangles(), 3);
}

}  // namespace
}  // namespace engine
