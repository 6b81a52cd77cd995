// Glyphs rendered cold into a fresh font atlas (FreeType load and render, packing, the copy into the
// atlas), beside raw FreeType loading and rendering the same glyphs of the same face at the same
// size and reading each bitmap once, at three counts; ratios from medians.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <string>

#include "bench_ratio.h"
#include "engine/ui/text/font_face.h"

namespace {

constexpr int kPixelSize = 24;
constexpr char32_t kFirst = 0x4E00;  // CJK ideographs: every one a distinct, non-empty bitmap

void BM_ColdAtlasGlyphs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto face = engine::FontFace::Default();
    if (!face) return state.SkipWithError("the default font is not installed");
    for (auto _ : state) {
        engine::FontAtlas atlas(face);
        int placed = 0;
        for (int i = 0; i < n; ++i) placed += atlas.GetGlyph(kFirst + static_cast<char32_t>(i), kPixelSize).width > 0;
        benchmark::DoNotOptimize(placed);
        benchmark::DoNotOptimize(atlas.alpha().data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_RawFreeTypeGlyphs(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0 || FT_New_Face(lib, engine::FontFace::DefaultPath(), 0, &face) != 0)
        return state.SkipWithError("the default font is not installed");
    FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    for (auto _ : state) {
        unsigned sum = 0;
        for (int i = 0; i < n; ++i) {
            FT_UInt index = FT_Get_Char_Index(face, kFirst + static_cast<FT_ULong>(i));
            if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
            const FT_Bitmap& bm = face->glyph->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row) sum += bm.buffer[static_cast<long>(row) * bm.pitch];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

}  // namespace

BENCHMARK(BM_ColdAtlasGlyphs)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawFreeTypeGlyphs)->Arg(100)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper glyph, cold atlas / raw FreeType load and render (medians, same run):\n");
    for (const char* n : {"100", "1000", "3000"})
        reporter.PrintTimeRatio(std::string("glyphs ") + n, std::string("BM_ColdAtlasGlyphs/") + n,
                                std::string("BM_RawFreeTypeGlyphs/") + n);
    benchmark::Shutdown();
    return 0;
}
