// A 1920x1080 canvas picture drawn by the software rasterizer: a full-screen backdrop and a grid of
// N flat-coloured panels (every third one translucent) placed through a 1.5 canvas scale with
// quarter-pixel offsets, so their edges fall between pixels, beside two references over the same
// pixel rectangles: a plain fill with one colour each, and a bare scalar integer blend of each colour
// (as the compiler vectorizes it, no more); ratios per frame from medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/ui/render/software_rasterizer.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// Corners are in screen pixels with y growing upwards; the two reference loops flip the rows when
// they write. The colour is not premultiplied by its alpha.
struct Panel {
    float x0, y0, x1, y1;
    std::uint8_t r, g, b, a;
};

// Returns n + 1 rectangles, the opaque backdrop first so that the panels land on top of it. n must
// be positive, because cols divides below. For n = 10, cols is ceil(sqrt(17.8)) = 5 and rows is
// (10 + 4) / 5 = 2, rounded up so that a part-filled last row still has room.
std::vector<Panel> Panels(int n) {
    std::vector<Panel> out;
    out.push_back({0, 0, kWidth, kHeight, 30, 40, 60, 255});
    const int cols = static_cast<int>(std::ceil(std::sqrt(n * 16.0 / 9.0)));
    const int rows = (n + cols - 1) / cols;
    // The grid is laid out on 1280 x 720 canvas units, which the 1.5 scale turns into the full
    // 1920 x 1080 pixels.
    const float cw = 1280.0f / static_cast<float>(cols), ch = 720.0f / static_cast<float>(rows);
    for (int i = 0; i < n; ++i) {
        // For n = 10 the cells are 256 x 360 units, so panel 6 starts at (256, 360) and covers
        // 384.25 to 767.75 across and 540.25 to 1079.75 up. The modulo terms keep the colour
        // channels within a byte: red stays between 60 and 209.
        float x = static_cast<float>(i % cols) * cw, y = static_cast<float>(i / cols) * ch;
        // Canvas units to screen pixels at scale 1.5, a quarter-pixel inset on each side.
        out.push_back({x * 1.5f + 0.25f, y * 1.5f + 0.25f, (x + cw) * 1.5f - 0.25f, (y + ch) * 1.5f - 0.25f,
                       static_cast<std::uint8_t>(60 + i % 150), static_cast<std::uint8_t>(200 - i % 120),
                       static_cast<std::uint8_t>(90 + i % 100), static_cast<std::uint8_t>(i % 3 == 0 ? 160 : 255)});
    }
    return out;
}

void BM_CanvasRender(benchmark::State& state) {
    const std::vector<Panel> panels = Panels(static_cast<int>(state.range(0)));
    std::vector<engine::RasterVertex> vs;
    std::vector<std::uint32_t> is;
    for (const Panel& p : panels) {
        // Each panel's indices are relative to its own first vertex: the backdrop uses base 0, the
        // first panel base 4.
        auto base = static_cast<std::uint32_t>(vs.size());
        // Only the first corner spells out its type; the loop deduces the list's element type from
        // it and the other braces convert to it.
        for (auto [x, y, u, v] : {std::array<float, 4>{p.x0, p.y0, 0, 0}, {p.x0, p.y1, 0, 1}, {p.x1, p.y1, 1, 1},
                                  {p.x1, p.y0, 1, 0}})
            vs.push_back({x, y, u, v, p.r, p.g, p.b, p.a});
        for (std::uint32_t k : {0u, 1u, 2u, 2u, 3u, 0u}) is.push_back(base + k);
    }
    engine::RasterImage img(kWidth, kHeight);
    engine::RasterState st;
    for (auto _ : state) {
        // Constructed inside the loop, so its setup is part of the frame time. The vertex and
        // index lists are built beforehand and are not.
        engine::SoftwareRasterizer r(img);
        r.DrawTriangles(vs, is, st);
        benchmark::DoNotOptimize(img.rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PlainRectFill(benchmark::State& state) {
    const std::vector<Panel> panels = Panels(static_cast<int>(state.range(0)));
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        for (const Panel& p : panels) {
            // Rounding removes the quarter-pixel insets: 384.25 to 767.75 becomes 384 to 768, and
            // the next panel, from 768.25, also starts at 768. The ranges are half-open, so
            // neighbours neither overlap nor leave a gap.
            const int x0 = static_cast<int>(std::lround(p.x0)), x1 = static_cast<int>(std::lround(p.x1));
            const int y0 = static_cast<int>(std::lround(p.y0)), y1 = static_cast<int>(std::lround(p.y1));
            // Red goes into the lowest byte and alpha into the highest. The alpha is merely
            // stored, so a translucent panel costs the same as an opaque one here.
            const std::uint32_t c = p.r | p.g << 8 | p.b << 16 | static_cast<std::uint32_t>(p.a) << 24;
            // Rows are stored top first while y grows upwards, so y = 0 goes to row 1079.
            for (int y = y0; y < y1; ++y)
                std::fill_n(pixels.data() + static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x0, x1 - x0, c);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// The least a rasterizer of these panels does: each rectangle's pixels blended with its colour in
// integer arithmetic (opaque ones stored).
void BM_BareRectBlend(benchmark::State& state) {
    const std::vector<Panel> panels = Panels(static_cast<int>(state.range(0)));
    // Never cleared between frames: the opaque backdrop overwrites every pixel first, so the
    // translucent panels blend over the same values in each iteration.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (auto _ : state) {
        for (const Panel& p : panels) {
            const int x0 = static_cast<int>(std::lround(p.x0)), x1 = static_cast<int>(std::lround(p.x1));
            const int y0 = static_cast<int>(std::lround(p.y0)), y1 = static_cast<int>(std::lround(p.y1));
            const unsigned a = p.a, inv = 255 - a;
            // The source share and the rounding term are the same for the whole rectangle, so they
            // are computed once. Red 60 at alpha 160 over the backdrop's 30 gives (9600 + 127 + 30
            // * 95) / 255 = 49. The largest possible sum, 65152, still divides to 255, so the
            // casts to a byte lose nothing.
            const unsigned cr = p.r * a + 127, cg = p.g * a + 127, cb = p.b * a + 127, ca = 255 * a + 127;
            const std::uint8_t px[4] = {p.r, p.g, p.b, 255};
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* d = rgba.data() + (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x0) * 4;
                // An opaque panel needs no read of the destination, so its pixels are copied whole
                // and the blend is skipped.
                if (a == 255) {
                    for (int x = x0; x < x1; ++x, d += 4) std::memcpy(d, px, 4);
                    continue;
                }
                for (int x = x0; x < x1; ++x, d += 4) {
                    d[0] = static_cast<std::uint8_t>((cr + d[0] * inv) / 255);
                    d[1] = static_cast<std::uint8_t>((cg + d[1] * inv) / 255);
                    d[2] = static_cast<std::uint8_t>((cb + d[2] * inv) / 255);
                    d[3] = static_cast<std::uint8_t>((ca + d[3] * inv) / 255);
                }
            }
        }
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

// The argument counts the panels without the backdrop, so a run with 10 draws 11 rectangles.
BENCHMARK(BM_CanvasRender)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRectFill)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRectBlend)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper 1920x1080 frame, rasterized canvas / plain fill of the same rectangles (medians, same run):\n");
    for (const char* n : {"10", "100", "1000"})
        reporter.PrintTimeRatio(std::string("panels ") + n, std::string("BM_CanvasRender/") + n,
                                std::string("BM_PlainRectFill/") + n);
    // The same rasterizer medians are set against the second reference, so both tables come from
    // one run.
    std::printf("\nper 1920x1080 frame, rasterized canvas / bare scalar integer blend of the same rectangles:\n");
    for (const char* n : {"10", "100", "1000"})
        reporter.PrintTimeRatio(std::string("panels ") + n, std::string("BM_CanvasRender/") + n,
                                std::string("BM_BareRectBlend/") + n);
    benchmark::Shutdown();
    return 0;
}
