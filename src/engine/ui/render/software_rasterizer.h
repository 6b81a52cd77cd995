// A software rasterizer for what the canvases hold: textured, vertex-coloured triangles blended
// over an RGBA image, with clip rectangles and a stencil for masks. It favours being simple and
// exact over being fast; it only runs when a picture of the screen is asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math.h"

namespace engine {

// An 8-bit RGBA image, rows stored top to bottom.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    RasterImage() = default;
    RasterImage(int w, int h, Color fill = {0, 0, 0, 1});
    // Pixel (x, y) with y counted from the bottom row, as screen points are.
    const std::uint8_t* PixelAt(int x, int y) const;
};

// A vertex in screen pixels (origin bottom-left), its texture coordinate and colour.
struct RasterVertex {
    float x = 0, y = 0;
    float u = 0, v = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Texels a draw samples; rows stored top to bottom, v = 0 at the bottom row. No texels means white.
struct RasterTexture {
    const std::uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
    bool repeat = false;  // else clamp to the edge
    // In place of rgba: one coverage byte per texel of a white texture (a glyph atlas).
    const std::uint8_t* alpha = nullptr;
};

enum class StencilMode {
    None,
    Test,     // draw only where the stencil equals the reference
    Write,    // where the stencil equals reference - 1 and the sample is not transparent, set it to the reference
    Release,  // where the stencil equals the reference, set it back to reference - 1
};

struct RasterState {
    const RasterTexture* texture = nullptr;
    bool clip = false;
    Rect clipRect;  // screen pixels, origin bottom-left
    StencilMode stencil = StencilMode::None;
    int stencilRef = 0;
    bool writeColor = true;
    // Draws the sample's luminance (Rec. 601 weights) in place of its colour: the grey UI shader.
    bool greyscale = false;
};

class SoftwareRasterizer {
public:
    explicit SoftwareRasterizer(RasterImage& target);

    // Draws triangles given by index triples into `vertices`; out-of-range indices, non-finite
    // positions and degenerate triangles are skipped.
    void DrawTriangles(const std::vector<RasterVertex>& vertices, const std::vector<std::uint32_t>& indices,
                       const RasterState& state);
    void ClearStencil();
    // Triangles skipped for bad indices or positions since construction.
    int rejectedTriangles() const { return rejected_; }

private:
    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, const RasterState& state);

    RasterImage& target_;
    std::vector<std::uint8_t> stencil_;
    int rejected_ = 0;
};

}  // namespace engine
