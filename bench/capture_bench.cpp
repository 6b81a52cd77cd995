// Writing a captured screen as PNG, at three screen sizes: the capture's encode (one pass, the fast
// deflate level) and the default encode, beside the least any PNG writer at that level does: zlib's
// deflate at level 1 over the same filtered rows (one filter byte per row, rows left as they are).
// The picture is UI-like: a vertical gradient with flat panels and a few hard edges.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "engine/png_codec.h"

using namespace engine;

namespace {

// Draws one test picture per width, keeps it for the life of the program and feeds it to three
// benchmarks: two PngCodec encodes and a bare zlib deflate. Height follows from width at 16:9, so
// 640 gives 360, and pixels are four bytes each with no padding between rows, which the reference
// relies on when it steps by stride. The map's nodes stay put, so a returned reference holds when
// other widths are added. Each benchmark also reports its output size, since a faster encode may
// simply compress less.
const PngImage& Screen(int width) {
    static std::map<int, PngImage> cache;
    PngImage& img = cache[width];
    if (img.rgba.empty()) {
        img.width = width;
        img.height = width * 9 / 16;
        img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
                // Cells are 160 by 90 pixels and one in three along a row or column is a panel.
                // Its first nine columns and rows stay gradient, which makes the hard edges: (20,
                // 20) is panel, (5, 20) is not.
                const bool panel = (x / 160 + y / 90) % 3 == 0 && x % 160 > 8 && y % 90 > 8;
                // Runs from 20 at the top to 119 at the bottom; at half height it is 70, so the
                // sum fits a byte.
                p[0] = panel ? 230 : static_cast<std::uint8_t>(20 + y * 100 / img.height);
                p[1] = panel ? 200 : static_cast<std::uint8_t>(40 + y * 60 / img.height);
                p[2] = panel ? 90 : static_cast<std::uint8_t>(90 + x * 40 / img.width);
                p[3] = 255;
            }
    }
    return img;
}

void Encode(benchmark::State& state, PngCompression compression) {
    const PngImage& img = Screen(static_cast<int>(state.range(0)));
    std::string out, error;
    for (auto _ : state) {
        if (!PngCodec::Encode(img, out, error, compression)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(out.size());
}
void BM_CaptureEncode(benchmark::State& state) { Encode(state, PngCompression::Fast); }
void BM_DefaultEncode(benchmark::State& state) { Encode(state, PngCompression::Default); }

void BM_DeflateLevel1Reference(benchmark::State& state) {
    const PngImage& img = Screen(static_cast<int>(state.range(0)));
    const size_t stride = static_cast<size_t>(img.width) * 4;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        // Zeroed fields leave the allocator hooks null, which makes zlib use its default ones.
        z_stream z{};
        deflateInit(&z, 1);
        // Room for the worst case, so deflate does not run out of output and one Z_FINISH call is
        // enough. Width 640 feeds in 2561 * 360 = 921,960 bytes.
        out.resize(deflateBound(&z, (stride + 1) * img.height));
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        std::uint8_t filter = 0;
        for (int y = 0; y < img.height; ++y) {
            z.next_in = &filter;
            z.avail_in = 1;
            deflate(&z, Z_NO_FLUSH);
            // zlib takes a non-const pointer here but does not write to its input.
            z.next_in = const_cast<std::uint8_t*>(img.rgba.data() + y * stride);
            z.avail_in = static_cast<uInt>(stride);
            // The last row must carry Z_FINISH, or the stream's tail would stay in zlib's buffers
            // and total_out would be short.
            deflate(&z, y + 1 == img.height ? Z_FINISH : Z_NO_FLUSH);
        }
        out.resize(z.total_out);
        deflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes"] = static_cast<double>(out.size());
}

#define SIZES ->Arg(640)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_CaptureEncode) SIZES;
BENCHMARK(BM_DefaultEncode) SIZES;
BENCHMARK(BM_DeflateLevel1Reference) SIZES;

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nper picture, ours / reference: deflate level 1 over the same rows (medians, same run):\n");
    for (const char* w : {"640", "1280", "1920"}) {
        reporter.PrintTimeRatio(std::string("capture encode, width ") + w, std::string("BM_CaptureEncode/") + w,
                                std::string("BM_DeflateLevel1Reference/") + w);
        reporter.PrintTimeRatio(std::string("default encode, width ") + w, std::string("BM_DefaultEncode/") + w,
                                std::string("BM_DeflateLevel1Reference/") + w);
    }
    benchmark::Shutdown();
    return 0;
}
