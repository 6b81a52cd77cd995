#include "engine/ui/render/software_rasterizer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

std::uint8_t ToByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

struct Sample {
    float r, g, b, a;
};

float WrapCoordinate(float t, int size, bool repeat) {
    if (repeat) {
        t = std::fmod(t, static_cast<float>(size));
        if (t < 0) t += static_cast<float>(size);
        return t;
    }
    return std::clamp(t, 0.0f, static_cast<float>(size - 1));
}

const std::uint8_t* Texel(const RasterTexture& tex, int x, int y) {
    // v grows upwards while rows are stored downwards.
    int row = tex.height - 1 - y;
    return tex.rgba + (static_cast<std::size_t>(row) * static_cast<std::size_t>(tex.width) + static_cast<std::size_t>(x)) * 4;
}

// Bilinear sample at texture coordinate (u, v); texel centres sit at half-texel offsets.
Sample SampleTexture(const RasterTexture* tex, float u, float v) {
    if (!tex || (!tex->rgba && !tex->alpha) || tex->width <= 0 || tex->height <= 0) return {1, 1, 1, 1};
    float fx = u * static_cast<float>(tex->width) - 0.5f;
    float fy = v * static_cast<float>(tex->height) - 0.5f;
    if (!std::isfinite(fx) || !std::isfinite(fy)) return {0, 0, 0, 0};
    if (!tex->repeat) {
        fx = std::clamp(fx, 0.0f, static_cast<float>(tex->width - 1));
        fy = std::clamp(fy, 0.0f, static_cast<float>(tex->height - 1));
    }
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = fx - x0f, ty = fy - y0f;
    int x0 = static_cast<int>(WrapCoordinate(x0f, tex->width, tex->repeat));
    int y0 = static_cast<int>(WrapCoordinate(y0f, tex->height, tex->repeat));
    int x1 = static_cast<int>(WrapCoordinate(x0f + 1, tex->width, tex->repeat));
    int y1 = static_cast<int>(WrapCoordinate(y0f + 1, tex->height, tex->repeat));
    if (!tex->rgba) {
        // White texels: the colour channels interpolate 255s to exactly 1, as an RGBA copy would.
        auto at = [tex](int x, int y) {
            return static_cast<int>(tex->alpha[static_cast<std::size_t>(tex->height - 1 - y) *
                                                   static_cast<std::size_t>(tex->width) +
                                               static_cast<std::size_t>(x)]);
        };
        int a00 = at(x0, y0), a10 = at(x1, y0), a01 = at(x0, y1), a11 = at(x1, y1);
        float top = a00 + (a10 - a00) * tx;
        float bottom = a01 + (a11 - a01) * tx;
        return {1, 1, 1, (top + (bottom - top) * ty) / 255.0f};
    }
    const std::uint8_t* p00 = Texel(*tex, x0, y0);
    const std::uint8_t* p10 = Texel(*tex, x1, y0);
    const std::uint8_t* p01 = Texel(*tex, x0, y1);
    const std::uint8_t* p11 = Texel(*tex, x1, y1);
    float out[4];
    for (int c = 0; c < 4; ++c) {
        float top = p00[c] + (p10[c] - p00[c]) * tx;
        float bottom = p01[c] + (p11[c] - p01[c]) * tx;
        out[c] = (top + (bottom - top) * ty) / 255.0f;
    }
    return {out[0], out[1], out[2], out[3]};
}

// Edge function: twice the signed area of (a, b, p); in double, so vertices far off screen neither
// overflow nor lose the pixels they do cover.
double Edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Pixels exactly on an edge belong to the triangle only for top or left edges, so two triangles
// sharing an edge never paint a pixel twice.
bool OwnsEdge(float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    return dy > 0 || (dy == 0 && dx < 0);
}

bool Finite(const RasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

}  // namespace

RasterImage::RasterImage(int w, int h, Color fill) : width(std::max(0, w)), height(std::max(0, h)) {
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

const std::uint8_t* RasterImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    int row = height - 1 - y;
    return rgba.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

SoftwareRasterizer::SoftwareRasterizer(RasterImage& target)
    : target_(target), stencil_(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height), 0) {}

void SoftwareRasterizer::ClearStencil() { std::fill(stencil_.begin(), stencil_.end(), 0); }

void SoftwareRasterizer::DrawTriangles(const std::vector<RasterVertex>& vertices,
                                       const std::vector<std::uint32_t>& indices, const RasterState& state) {
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::uint32_t ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size()) {
            ++rejected_;
            continue;
        }
        const RasterVertex &a = vertices[ia], &b = vertices[ib], &c = vertices[ic];
        if (!Finite(a) || !Finite(b) || !Finite(c)) {
            ++rejected_;
            continue;
        }
        DrawTriangle(a, b, c, state);
    }
}

void SoftwareRasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b0, const RasterVertex& c0,
                                      const RasterState& state) {
    double area = Edge(a.x, a.y, b0.x, b0.y, c0.x, c0.y);
    if (area == 0 || !std::isfinite(area)) return;
    // Counter-clockwise from here on, so inside means all edge functions are positive.
    const RasterVertex& b = area > 0 ? b0 : c0;
    const RasterVertex& c = area > 0 ? c0 : b0;
    area = std::fabs(area);

    float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    float limitX = static_cast<float>(target_.width), limitY = static_cast<float>(target_.height);
    if (state.clip) {
        minX = std::max(minX, state.clipRect.x);
        minY = std::max(minY, state.clipRect.y);
        maxX = std::min(maxX, state.clipRect.x + state.clipRect.width);
        maxY = std::min(maxY, state.clipRect.y + state.clipRect.height);
    }
    // Clamped before converting, so far-away vertices cannot overflow the integer range.
    int x0 = static_cast<int>(std::floor(std::clamp(minX, 0.0f, limitX)));
    int x1 = static_cast<int>(std::ceil(std::clamp(maxX, 0.0f, limitX)));
    int y0 = static_cast<int>(std::floor(std::clamp(minY, 0.0f, limitY)));
    int y1 = static_cast<int>(std::ceil(std::clamp(maxY, 0.0f, limitY)));
    bool ownA = OwnsEdge(b.x, b.y, c.x, c.y), ownB = OwnsEdge(c.x, c.y, a.x, a.y), ownC = OwnsEdge(a.x, a.y, b.x, b.y);

    for (int py = y0; py < y1; ++py) {
        double sy = py + 0.5;
        if (state.clip && (sy < state.clipRect.y || sy >= state.clipRect.y + state.clipRect.height)) continue;
        for (int px = x0; px < x1; ++px) {
            double sx = px + 0.5;
            if (state.clip && (sx < state.clipRect.x || sx >= state.clipRect.x + state.clipRect.width)) continue;
            double ea = Edge(b.x, b.y, c.x, c.y, sx, sy);
            double eb = Edge(c.x, c.y, a.x, a.y, sx, sy);
            double ec = Edge(a.x, a.y, b.x, b.y, sx, sy);
            if (ea < 0 || eb < 0 || ec < 0) continue;
            if ((ea == 0 && !ownA) || (eb == 0 && !ownB) || (ec == 0 && !ownC)) continue;
            auto wa = static_cast<float>(ea / area), wb = static_cast<float>(eb / area), wc = static_cast<float>(ec / area);

            std::size_t index = static_cast<std::size_t>(target_.height - 1 - py) * static_cast<std::size_t>(target_.width) +
                                static_cast<std::size_t>(px);
            std::uint8_t& stencil = stencil_[index];
            if (state.stencil == StencilMode::Test && stencil != state.stencilRef) continue;
            if (state.stencil == StencilMode::Release) {
                if (stencil == state.stencilRef && state.stencilRef > 0) stencil = static_cast<std::uint8_t>(state.stencilRef - 1);
                continue;
            }

            float u = a.u * wa + b.u * wb + c.u * wc;
            float v = a.v * wa + b.v * wb + c.v * wc;
            Sample s = SampleTexture(state.texture, u, v);
            float vr = (a.r * wa + b.r * wb + c.r * wc) / 255.0f;
            float vg = (a.g * wa + b.g * wb + c.g * wc) / 255.0f;
            float vb = (a.b * wa + b.b * wb + c.b * wc) / 255.0f;
            float va = (a.a * wa + b.a * wb + c.a * wc) / 255.0f;
            float sr = s.r * vr, sg = s.g * vg, sb = s.b * vb, sa = s.a * va;
            if (state.greyscale) sr = sg = sb = 0.299f * sr + 0.587f * sg + 0.114f * sb;

            if (state.stencil == StencilMode::Write) {
                if (stencil + 1 != state.stencilRef || sa <= 0) continue;
                stencil = static_cast<std::uint8_t>(state.stencilRef);
            }
            if (!state.writeColor || sa <= 0) continue;

            std::uint8_t* d = target_.rgba.data() + index * 4;
            float inv = 1.0f - sa;
            d[0] = ToByte(sr * sa + d[0] / 255.0f * inv);
            d[1] = ToByte(sg * sa + d[1] / 255.0f * inv);
            d[2] = ToByte(sb * sa + d[2] / 255.0f * inv);
            d[3] = ToByte(sa + d[3] / 255.0f * inv);
        }
    }
}

}  // namespace engine
