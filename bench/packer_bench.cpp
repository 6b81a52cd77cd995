// Packer benchmarks, each beside its reference in the same run (read the ratio from the medians of
// --benchmark_repetitions):
//  - the map-file glob over 1k, 10k and 100k content paths against glibc's fnmatch(FNM_PATHNAME),
//    which matches the same patterns (no "**") the same way;
//  - a pattern of 5, 10 and 20 stars that cannot match a 64-character path, against fnmatch;
//  - packing a content folder of one 4, 16 or 64 MiB file against libzip adding that file to an
//    archive from a file source. Both report the process's peak resident memory during the run
//    (counter "peak_rss_MiB"), which stays flat as the entry grows.
#include <benchmark/benchmark.h>
#include <fnmatch.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "packer/bundle_packer.h"

namespace fs = std::filesystem;
using packer::BundlePacker;

namespace {

const std::vector<std::string> kPatterns{"UI/Common/*.png", "Art/*/Icons/?_*.png", "LuaCode/*/ui/*.txt", "Sprite/Tag*/*"};

// Content-like paths; about one in eight matches some pattern.
std::vector<std::string> Paths(size_t n) {
    static const char* const tops[] = {"UI/Common/", "Art/Hero/Icons/", "LuaCode/LuaGame/ui/", "Sprite/Tag1/",
                                       "Prefabs/", "Config/", "Audio/", "Art/Maps/"};
    static const char* const exts[] = {".png", ".txt", ".prefab", ".wav"};
    std::mt19937 rng(11);
    std::vector<std::string> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(std::string(tops[rng() % 8]) + "a_item" + std::to_string(rng() % 100000) + exts[rng() % 4]);
    return out;
}

void BM_Glob(benchmark::State& state) {
    auto paths = Paths(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t hits = 0;
        for (auto& p : paths)
            for (auto& pattern : kPatterns) hits += BundlePacker::GlobMatch(pattern, p);
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_Glob)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Glob_Fnmatch(benchmark::State& state) {
    auto paths = Paths(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        size_t hits = 0;
        for (auto& p : paths)
            for (auto& pattern : kPatterns) hits += fnmatch(pattern.c_str(), p.c_str(), FNM_PATHNAME) == 0;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_Glob_Fnmatch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

std::string ManyStars(int stars) {
    std::string p;
    for (int i = 0; i < stars; ++i) p += "*a";
    return p + "b";
}

void BM_GlobManyStars(benchmark::State& state) {
    const std::string pattern = ManyStars(static_cast<int>(state.range(0)));
    const std::string path(64, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(BundlePacker::GlobMatch(pattern, path));
}
BENCHMARK(BM_GlobManyStars)->Arg(5)->Arg(10)->Arg(20);

void BM_GlobManyStars_Fnmatch(benchmark::State& state) {
    const std::string pattern = ManyStars(static_cast<int>(state.range(0)));
    const std::string path(64, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(fnmatch(pattern.c_str(), path.c_str(), FNM_PATHNAME));
}
BENCHMARK(BM_GlobManyStars_Fnmatch)->Arg(5)->Arg(10)->Arg(20);

// Peak resident memory since the last reset, in MiB (VmHWM; writing 5 to clear_refs resets it).
void ResetPeakRss() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakRssMiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// A content folder holding one text file of `mib` MiB (log-like lines, so deflate works as on text).
struct LargeContent {
    explicit LargeContent(long mib) {
        root = fs::temp_directory_path() / ("h-packbench-" + std::to_string(::getpid()) + "-" + std::to_string(mib));
        fs::remove_all(root);
        fs::create_directories(root / "content/Data");
        file = root / "content/Data/big.txt";
        std::ofstream out(file, std::ios::binary);
        std::mt19937 rng(3);
        std::string line;
        for (long written = 0; written < (mib << 20); written += static_cast<long>(line.size())) {
            line = "frame " + std::to_string(rng() % 1000000) + " unit " + std::to_string(rng() % 512) + " hp " +
                   std::to_string(rng() % 10000) + "\n";
            out << line;
        }
    }
    ~LargeContent() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root, file;
};

void BM_PackLargeEntry(benchmark::State& state) {
    LargeContent c(state.range(0));
    BundlePacker::Options o;
    o.contentDir = (c.root / "content").string();
    o.appDir = (c.root / "app").string();
    o.clean = true;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakRss();
        BundlePacker::Report report;
        if (!BundlePacker::Pack(o, report)) state.SkipWithError("pack failed");
        peak = std::max(peak, PeakRssMiB());
    }
    state.counters["peak_rss_MiB"] = peak;
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_PackLargeEntry)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_PackLargeEntry_LibzipFileSource(benchmark::State& state) {
    LargeContent c(state.range(0));
    const std::string archive = (c.root / "plain.zip").string();
    double peak = 0;
    for (auto _ : state) {
        ResetPeakRss();
        int code = 0;
        zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        zip_source_t* src = za ? zip_source_file(za, c.file.c_str(), 0, -1) : nullptr;
        if (!src || zip_file_add(za, "assets/0", src, ZIP_FL_OVERWRITE) < 0 || zip_close(za) != 0)
            state.SkipWithError("libzip failed");
        peak = std::max(peak, PeakRssMiB());
    }
    state.counters["peak_rss_MiB"] = peak;
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_PackLargeEntry_LibzipFileSource)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
