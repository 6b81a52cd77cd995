// Bundle benchmarks, each beside its reference in the same run:
//  - opening N distinct bundle files (1,000 / 3,000 / 10,000), all open at once, then releasing them,
//    against libzip opening each archive with its consistency check, reading the index entry and
//    closing it (so the ratio is the whole cost a bundle adds, release included);
//  - loading a text asset of 1 KiB / 64 KiB / 1 MiB out of an open bundle (the file opened again,
//    the entry read in chunks and its CRC checked) against libzip opening the archive and reading
//    the same entry whole.
// Read the ratio of the median aggregates (--benchmark_repetitions=5).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/player.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder() {
    static const fs::path dir = fs::temp_directory_path() / ("assets-bench-" + std::to_string(::getpid()));
    return dir;
}

// N bundle files of one small text asset each, written once per N.
const std::vector<std::string>& Bundles(size_t n) {
    static std::map<size_t, std::vector<std::string>> made;
    auto& paths = made[n];
    if (paths.empty()) {
        std::string sub = "n";
        sub += std::to_string(n);
        for (size_t i = 0; i < n; ++i) {
            std::string name = "Bench/";
            name.append(std::to_string(n)).append("/").append(std::to_string(i));
            engine::AssetBundleBuilder b(name);
            b.AddText("t", "text " + std::to_string(i));
            std::string file = std::to_string(i);
            file += ".bytes";
            paths.push_back((Folder() / sub / file).string());
            b.Write(paths.back());
        }
    }
    return paths;
}

// One bundle of one text asset of `size` bytes that do not deflate.
const std::string& BundleOfSize(size_t size) {
    static std::map<size_t, std::string> made;
    auto& path = made[size];
    if (path.empty()) {
        std::string text(size, '\0');
        std::mt19937 rng(7);
        for (auto& c : text) c = static_cast<char>(rng());
        engine::AssetBundleBuilder b("Bench/Size");
        b.AddText("t", std::move(text));
        path = (Folder() / ("size-" + std::to_string(size) + ".bytes")).string();
        b.Write(path);
    }
    return path;
}

void BM_OpenRelease_Bundles(benchmark::State& state) {
    const auto& paths = Bundles(static_cast<size_t>(state.range(0)));
    engine::Player player;
    std::vector<std::shared_ptr<engine::AssetBundle>> open;
    open.reserve(paths.size());
    for (auto _ : state) {
        for (auto& p : paths) open.push_back(engine::AssetBundle::LoadFromFile(p));
        for (auto& b : open) b->Unload(true);
        open.clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_OpenRelease_Libzip(benchmark::State& state) {
    const auto& paths = Bundles(static_cast<size_t>(state.range(0)));
    std::string index;
    for (auto _ : state) {
        for (auto& p : paths) {
            int err = 0;
            zip_t* z = zip_open(p.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
            zip_stat_t st;
            zip_stat(z, "bundle.json", 0, &st);
            zip_file_t* f = zip_fopen_index(z, st.index, 0);
            index.resize(st.size);
            benchmark::DoNotOptimize(zip_fread(f, index.data(), st.size));
            zip_fclose(f);
            zip_discard(z);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadText_Bundle(benchmark::State& state) {
    const std::string& path = BundleOfSize(static_cast<size_t>(state.range(0)));
    engine::Player player;
    auto bundle = engine::AssetBundle::LoadFromFile(path);
    for (auto _ : state) {
        auto text = bundle->LoadAsset<engine::TextAsset>("t");
        benchmark::DoNotOptimize(text->bytes().data());
        engine::AssetBundle::UnloadAsset(text.get());
    }
    bundle->Unload(true);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_LoadText_Libzip(benchmark::State& state) {
    const std::string& path = BundleOfSize(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
        zip_stat_t st;
        zip_stat(z, "assets/0", 0, &st);
        zip_file_t* f = zip_fopen_index(z, st.index, 0);
        std::string out(st.size, '\0');
        benchmark::DoNotOptimize(zip_fread(f, out.data(), st.size));
        char extra;
        benchmark::DoNotOptimize(zip_fread(f, &extra, 1));
        zip_fclose(f);
        zip_discard(z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_OpenRelease_Bundles)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRelease_Libzip)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadText_Bundle)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadText_Libzip)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
