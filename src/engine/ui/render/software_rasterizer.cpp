#include "engine/ui/render/software_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

std::uint8_t ToByte(float v) {
    v = std::clamp(v, 0.0f, 1.0f);
    // lround of a float in 0..255: x + 0.5 is exact in double, so the floor rounds half away as it does.
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(v * 255.0f) + 0.5));
}

// i / 255.0f for every byte: the same floats the blend divided out before.
struct ByteFractions {
    float of[256];
    ByteFractions() {
        for (int i = 0; i < 256; ++i) of[i] = static_cast<float>(i) / 255.0f;
    }
};
const ByteFractions kFraction;

// x / 255 for x below 65536 (a blend sum is at most 255 * 255 + 127), by multiply and shift.
inline std::uint8_t Div255(unsigned x) { return static_cast<std::uint8_t>((x * 0x8081u) >> 23); }

// Each channel of a run of pixels becomes (add[channel] + d * inv) / 255, floored; `add` holds the
// source's share plus 127, so the sums stay below 65,153 and fit 16-bit lanes, where
// (x + 1 + (x >> 8)) >> 8 is the same quotient.
void BlendRun(std::uint8_t* d, std::size_t bytes, const unsigned add[4], unsigned inv) {
    std::size_t i = 0;
#if defined(__SSE2__)
    auto lane = [](unsigned v) { return static_cast<short>(static_cast<std::uint16_t>(v)); };
    const __m128i sum = _mm_setr_epi16(lane(add[0]), lane(add[1]), lane(add[2]), lane(add[3]), lane(add[0]),
                                       lane(add[1]), lane(add[2]), lane(add[3]));
    const __m128i mul = _mm_set1_epi16(lane(inv)), one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    auto quotient = [&](__m128i x) {
        x = _mm_add_epi16(_mm_mullo_epi16(x, mul), sum);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
    };
    for (; i + 16 <= bytes; i += 16) {
        __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i lo = quotient(_mm_unpacklo_epi8(px, zero)), hi = quotient(_mm_unpackhi_epi8(px, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < bytes; i += 4) {
        d[i] = Div255(add[0] + d[i] * inv);
        d[i + 1] = Div255(add[1] + d[i + 1] * inv);
        d[i + 2] = Div255(add[2] + d[i + 2] * inv);
        d[i + 3] = Div255(add[3] + d[i + 3] * inv);
    }
}

struct Sample {
    float r, g, b, a;
};

// Expects whole texel numbers. With size 4 and repeat, -1 becomes 3 and 4 becomes 0; without
// repeat they stop at 0 and 3.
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
    // Two counter-clockwise triangles run along their shared edge in opposite directions, so
    // exactly one of them meets this condition.
    return dy > 0 || (dy == 0 && dx < 0);
}

bool Finite(const RasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

}  // namespace

// Negative sizes become 0, which leaves an empty buffer. The body reads the clamped members, not
// the parameters.
RasterImage::RasterImage(int w, int h, Color fill) : width(std::max(0, w)), height(std::max(0, h)) {
    rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const std::uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
    for (std::size_t i = 0; i < rgba.size(); i += 4) std::copy(px, px + 4, rgba.begin() + static_cast<std::ptrdiff_t>(i));
}

const std::uint8_t* RasterImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    // The bottom row comes last in memory: at height 4, y = 0 is row 3.
    int row = height - 1 - y;
    return rgba.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
}

SoftwareRasterizer::SoftwareRasterizer(RasterImage& target)
    : target_(target), stencil_(static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height), 0) {}

void SoftwareRasterizer::ClearStencil() { std::fill(stencil_.begin(), stencil_.end(), 0); }

void SoftwareRasterizer::DrawTriangles(const std::vector<RasterVertex>& vertices,
                                       const std::vector<std::uint32_t>& indices, const RasterState& state) {
    // Written as i + 2 < size so that an empty list cannot underflow; one or two leftover indices
    // are ignored.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        std::uint32_t ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
        if (ia >= vertices.size() || ib >= vertices.size() || ic >= vertices.size()) {
            // A bad triple is counted and skipped, and the triangles after it are still drawn.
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
    if (x0 >= x1 || y0 >= y1) return;

    // Per row, the pixels whose centres pass the edge tests form one run: each computed edge value
    // moves one way along a row (every rounding step is monotonic), so each test holds on a prefix or
    // a suffix, found by bisection with the very test the pixels would get.
    struct EdgeOf {
        const RasterVertex *p, *q;
        bool own;
        double slope;  // how the value moves with x: the negated y extent, computed as the edge computes it
        double step = 0, base = 0;  // where the value crosses zero on row centre sy: base + step * sy
        // A vertical edge's value does not depend on the row (0 times the row offset is exactly 0):
        // where its run starts or ends is found once, on the first row that needs it.
        bool vertical = false;
        int bound = 0;
        bool bounded = false;
    };
    EdgeOf edges[3] = {{&b, &c, ownA, static_cast<double>(c.y) - static_cast<double>(b.y)},
                       {&c, &a, ownB, static_cast<double>(a.y) - static_cast<double>(c.y)},
                       {&a, &b, ownC, static_cast<double>(b.y) - static_cast<double>(a.y)}};
    for (EdgeOf& e : edges) {
        if (e.slope == 0) continue;
        e.step = (static_cast<double>(e.q->x) - e.p->x) / e.slope;
        e.base = e.p->x - e.step * e.p->y - 0.5;
        e.vertical = e.q->x == e.p->x;
    }
    auto inside = [](const EdgeOf& e, int px, double sy) {
        double v = Edge(e.p->x, e.p->y, e.q->x, e.q->y, px + 0.5, sy);
        return v > 0 || (v == 0 && e.own);
    };
    // The first pixel of [l, h) where `holds` stops holding (h when it holds throughout), for a test
    // that holds on a prefix: from a guess, a few steps, else bisection.
    auto firstFailing = [](int l, int h, int guess, auto holds) {
        guess = std::clamp(guess, l, h);
        for (int step = 0; step < 3; ++step) {
            bool before = guess == l || holds(guess - 1);
            bool at = guess < h && holds(guess);
            if (before && !at) return guess;
            if (!before) --guess;
            else ++guess;
        }
        while (l < h) {
            int m = l + (h - l) / 2;
            if (holds(m)) l = m + 1;
            else h = m;
        }
        return l;
    };
    auto run = [&](double sy, int& lo, int& hi) {
        lo = x0;
        hi = x1;
        for (EdgeOf& e : edges) {
            if (e.vertical) {
                if (!e.bounded) {
                    int guess = e.base > x0 ? (e.base < x1 ? static_cast<int>(e.base) + 1 : x1) : x0;
                    e.bound = e.slope > 0 ? firstFailing(x0, x1, guess, [&](int px) { return inside(e, px, sy); })
                                          : firstFailing(x0, x1, guess, [&](int px) { return !inside(e, px, sy); });
                    e.bounded = true;
                }
                if (e.slope > 0) hi = std::min(hi, e.bound);
                else lo = std::max(lo, e.bound);
            } else if (e.slope != 0) {
                // Where the value crosses zero along the row, as a guess only (NaN guesses the start).
                double cross = e.base + e.step * sy;
                int guess = cross > lo ? (cross < hi ? static_cast<int>(cross) + 1 : hi) : lo;
                if (e.slope > 0) {  // falls along the row: the run ends at the first pixel outside
                    hi = firstFailing(lo, hi, guess, [&](int px) { return inside(e, px, sy); });
                } else {  // rises: the run starts at the first pixel inside
                    lo = firstFailing(lo, hi, guess, [&](int px) { return !inside(e, px, sy); });
                }
            } else if (!inside(e, lo, sy)) {
                hi = lo;
            }
            if (lo >= hi) return;
        }
        if (state.clip) {
            const float right = state.clipRect.x + state.clipRect.width;
            while (lo < hi && (lo + 0.5 < state.clipRect.x || lo + 0.5 >= right)) ++lo;
            while (lo < hi && (hi - 0.5 < state.clipRect.x || hi - 0.5 >= right)) --hi;
        }
    };
    const bool clipRows = state.clip;
    const float clipTop = state.clipRect.y + state.clipRect.height;

    // One colour and no texels: every pixel gets the same source, and the float blend rounds to the
    // integer blend exactly (its error stays far below the distance of (r*a + d*(255-a))/255 from
    // any half, which it never equals), so the weights are not needed.
    const RasterTexture* tex = state.texture;
    const bool untextured = !tex || (!tex->rgba && !tex->alpha) || tex->width <= 0 || tex->height <= 0;
    if (untextured && !state.greyscale && state.writeColor &&
        (state.stencil == StencilMode::None || state.stencil == StencilMode::Test) && a.r == b.r && a.r == c.r &&
        a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a && a.a == c.a) {
        const unsigned alpha = a.a, inv = 255 - alpha;
        if (alpha == 0) return;  // a transparent sample paints nothing
        const unsigned cr = a.r * alpha + 127, cg = a.g * alpha + 127, cb = a.b * alpha + 127,
                       ca = 255 * alpha + 127;
        const bool test = state.stencil == StencilMode::Test;
        const unsigned add[4] = {cr, cg, cb, ca};
        for (int py = y0; py < y1; ++py) {
            double sy = py + 0.5;
            if (clipRows && (sy < state.clipRect.y || sy >= clipTop)) continue;
            int lo, hi;
            run(sy, lo, hi);
            if (lo >= hi) continue;
            const std::size_t rowStart = static_cast<std::size_t>(target_.height - 1 - py) * static_cast<std::size_t>(target_.width);
            std::uint8_t* d = target_.rgba.data() + (rowStart + static_cast<std::size_t>(lo)) * 4;
            const std::uint8_t* st = stencil_.data() + rowStart + static_cast<std::size_t>(lo);
            const std::size_t bytes = static_cast<std::size_t>(hi - lo) * 4;
            if (inv == 0 && !test) {  // opaque: one pixel value stored along the run, by doubling copies
                const std::uint8_t px[4] = {a.r, a.g, a.b, 255};
                if (bytes < 256) {
                    for (std::size_t i = 0; i < bytes; i += 4) std::memcpy(d + i, px, 4);
                    continue;
                }
                std::memcpy(d, px, 4);
                for (std::size_t done = 4; done < bytes; done *= 2) std::memcpy(d + done, d, std::min(done, bytes - done));
                continue;
            }
            if (!test) {
                BlendRun(d, bytes, add, inv);
                continue;
            }
            for (int px = lo; px < hi; ++px, d += 4, ++st) {
                if (test && *st != state.stencilRef) continue;
                if (inv == 0) {
                    d[0] = a.r, d[1] = a.g, d[2] = a.b, d[3] = 255;
                } else {
                    d[0] = Div255(cr + d[0] * inv);
                    d[1] = Div255(cg + d[1] * inv);
                    d[2] = Div255(cb + d[2] * inv);
                    d[3] = Div255(ca + d[3] * inv);
                }
            }
        }
        return;
    }

    for (int py = y0; py < y1; ++py) {
        double sy = py + 0.5;
        if (clipRows && (sy < state.clipRect.y || sy >= clipTop)) continue;
        int lo, hi;
        run(sy, lo, hi);
        for (int px = lo; px < hi; ++px) {
            double sx = px + 0.5;
            double ea = Edge(b.x, b.y, c.x, c.y, sx, sy);
            double eb = Edge(c.x, c.y, a.x, a.y, sx, sy);
            double ec = Edge(a.x, a.y, b.x, b.y, sx, sy);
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
            d[0] = ToByte(sr * sa + kFraction.of[d[0]] * inv);
            d[1] = ToByte(sg * sa + kFraction.of[d[1]] * inv);
            d[2] = ToByte(sb * sa + kFraction.of[d[2]] * inv);
            d[3] = ToByte(sa + kFraction.of[d[3]] * inv);
        }
    }
}

}  // namespace engine
