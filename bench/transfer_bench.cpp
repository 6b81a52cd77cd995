// Transfers beside the standard tools, in the same run:
//  - extraction of a ~50 MB archive of mixed files (made by Debian's zip) by ZipUtility and by unzip;
//  - a 200 MB loopback download from one nginx by HttpDownLoad and by the curl tool.
// Each iteration runs both; the reported time is ours, "ratio" is our time / the tool's time.
// The data is generated under the temporary folder at start and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "../tests/resources/transfer_support.h"
#include "services/routine_root.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/player.h"
#include "resources/http_download.h"
#include "resources/zip_utility.h"

using namespace transfer_test;
using Clock = std::chrono::steady_clock;

namespace {

// State shared by both benchmarks. dir is declared first, so it is built before the other members
// and destroyed after them.
struct Data {
    TempDir dir{"bench"};
    std::string archive;
    std::int64_t archiveBytes = 0;
    std::int64_t extractedBytes = 0;
};

// The function-local static is built on the first call and destroyed at normal program exit, so
// both benchmarks work under one temporary folder.
Data& Shared() {
    static Data d;
    return d;
}

// Text that deflates like source or data tables: words drawn from a small vocabulary.
std::string TextBytes(size_t n, unsigned seed) {
    static const char* words[] = {"local", "function", "return", "end", "if", "then", "self", "config", "item",
                                  "value", "=", "{", "}", "0", "1", "255", "name", "id", "level", "\n"};
    std::mt19937 gen(seed);
    std::string s;
    // The slack of 16 avoids a reallocation: the last pass starts at n - 1 at most and adds no
    // more than "function" plus a space, 9 characters, so the text peaks at n + 8.
    s.reserve(n + 16);
    while (s.size() < n) {
        // The 20 must equal the number of entries in words. A larger modulus would read past the
        // array, a smaller one would leave words unused.
        s += words[gen() % 20];
        s += ' ';
    }
    // Cuts the overshoot, possibly in the middle of a word, so the caller gets exactly n bytes.
    s.resize(n);
    return s;
}

// Numbered("b", 3, ".bytes") gives "b3.bytes"; an empty suffix gives a bare folder name such as
// "m3".
std::string Numbered(const char* prefix, int i, const char* suffix) {
    std::string name(prefix);
    name += std::to_string(i);
    name += suffix;
    return name;
}

// Builds the source tree and the archive on the first call. This runs before the caller's timing
// loop, so none of it enters the measured time.
bool PrepareArchive() {
    Data& d = Shared();
    if (!d.archive.empty()) return true;
    fs::path src = d.dir.path() / "src";
    std::int64_t total = 0;
    // Incompressible bundles, compressible scripts and many small files.
    for (int i = 0; i < 20; ++i) {
        // Sizes grow by 1000 bytes per file, from 2,097,152 to 2,116,152, and every file gets its
        // own seed, so no two requests are the same.
        std::string bytes = RandomBytes(2 * 1024 * 1024 + i * 1000, 100 + i);
        WriteFile(src / "bundles" / Numbered("b", i, ".bytes"), bytes);
        total += static_cast<std::int64_t>(bytes.size());
    }
    for (int i = 0; i < 60; ++i) {
        std::string bytes = TextBytes(600 * 1024 + i * 100, 200 + i);
        // i % 6 spreads the 60 scripts over six folders, ten in each: f0, f6 and f12 all land in
        // m0.
        WriteFile(src / "lua" / Numbered("m", i % 6, "") / Numbered("f", i, ".lua"), bytes);
        total += static_cast<std::int64_t>(bytes.size());
    }
    for (int i = 0; i < 400; ++i) {
        std::string bytes = i % 2 ? RandomBytes(4000 + i, 300 + i) : TextBytes(6000 + i, 300 + i);
        WriteFile(src / "small" / Numbered("s", i, ".txt"), bytes);
        total += static_cast<std::int64_t>(bytes.size());
    }
    d.archive = (d.dir.path() / "mixed.zip").string();
    // Changing into src first makes zip store names relative to it, such as bundles/b0.bytes,
    // instead of paths that include the temporary folder. The && keeps zip from running if cd
    // fails.
    std::string cmd = "cd ";
    cmd += src.string();
    cmd += " && zip -q -r ";
    cmd += d.archive;
    cmd += " bundles lua small";
    if (std::system(cmd.c_str()) != 0) return false;
    d.archiveBytes = static_cast<std::int64_t>(fs::file_size(d.archive));
    // The uncompressed total, about 81 MB, is the numerator of both extraction rates; the
    // archive's own size is only reported.
    d.extractedBytes = total;
    return true;
}

void BM_UnzipBesideUnzipTool(benchmark::State& state) {
    if (!PrepareArchive()) return state.SkipWithError("zip could not make the archive");
    Data& d = Shared();
    engine::Application::settings().persistentDataPath = d.dir.path().string();
    fs::path ours = d.dir.path() / "ours";
    fs::path tool = d.dir.path() / "tool";
    double oursTotal = 0, toolTotal = 0;
    for (auto _ : state) {
        // Both output trees go before t0, so each side extracts into a missing folder and the
        // deletion is not timed.
        fs::remove_all(ours);
        fs::remove_all(tool);
        auto t0 = Clock::now();
        // The call returns before extraction is finished, so the loop polls isDone and reads the
        // result only after that. Polling can add roughly one sleep of 200 microseconds to our
        // time.
        auto r = ZipUtility::UnzipFileAsync(d.archive, ours.string(), "");
        while (!r->isDone.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        auto t1 = Clock::now();
        if (!r->isSuccess()) return state.SkipWithError(r->error().c_str());
        std::string cmd = "unzip -qq -o " + d.archive + " -d " + tool.string();
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("unzip failed");
        // t1 ends our span and starts the tool's, so the tool's span also holds the result check,
        // the building of the command and the start of the shell and process.
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count();
        double b = std::chrono::duration<double>(t2 - t1).count();
        oursTotal += a;
        toolTotal += b;
        state.SetIterationTime(a);
    }
    state.counters["archive_MB"] = static_cast<double>(d.archiveBytes) / 1e6;
    // The totals are sums over all iterations, so the bytes are multiplied by the iteration count.
    // With 5 iterations of 81 MB in 2 s in total, the rate is about 203 MB/s.
    state.counters["ours_MBps"] = static_cast<double>(d.extractedBytes) * state.iterations() / oursTotal / 1e6;
    state.counters["unzip_MBps"] = static_cast<double>(d.extractedBytes) * state.iterations() / toolTotal / 1e6;
    // Below 1 means ours was faster: 2.0 s against 2.5 s gives 0.8.
    state.counters["ratio"] = oursTotal / toolTotal;
}

void BM_DownloadBesideCurlTool(benchmark::State& state) {
    Data& d = Shared();
    if (NginxBinary().empty()) return state.SkipWithError("nginx is not installed (Debian package nginx-light)");
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    Nginx nginx;
    if (!nginx.Start()) return state.SkipWithError(nginx.error().c_str());
    constexpr std::int64_t kBytes = 200 * 1000 * 1000;
    {
        // The inner scope closes the stream, and so flushes the file, before anything downloads
        // it.
        std::ofstream out(nginx.root() / "big.bin", std::ios::binary);
        std::string block = RandomBytes(1 << 20, 400);
        // One random block of 1 MiB is repeated: 190 whole blocks, then a last write of 770,560
        // bytes, which makes exactly kBytes.
        for (std::int64_t left = kBytes; left > 0; left -= static_cast<std::int64_t>(block.size()))
            out.write(block.data(), static_cast<std::streamsize>(std::min<std::int64_t>(left, block.size())));
    }
    engine::Application::settings().persistentDataPath = d.dir.path().string();
    engine::Player player;
    engine::GameObject::Create("RoutineRoot")->AddComponent<RoutineRoot>();
    std::string ours = (d.dir.path() / "dl-ours.bin").string();
    std::string tool = (d.dir.path() / "dl-tool.bin").string();
    double oursTotal = 0, toolTotal = 0;
    for (auto _ : state) {
        fs::remove(ours);
        fs::remove(tool);
        // Fresh for each iteration. The callback holds references to both, so the iteration must
        // not move on until it has run.
        int calls = 0;
        bool ok = false;
        auto t0 = Clock::now();
        auto job = HttpDownLoad::Load(nginx.Url("big.bin"), ours, "", [&](bool r) {
            ++calls;
            ok = r;
        });
        // This thread has to keep stepping the player while it waits. The half-millisecond sleep
        // limits how late the callback is noticed.
        while (calls == 0) {
            player.Step(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        auto t1 = Clock::now();
        if (!ok || static_cast<std::int64_t>(fs::file_size(ours)) != kBytes)
            return state.SkipWithError("our download failed");
        // With -f curl returns an error code on an HTTP error status, so an error page is not
        // timed as a download.
        std::string cmd = "curl -s -f -o " + tool + " " + nginx.Url("big.bin");
        if (std::system(cmd.c_str()) != 0) return state.SkipWithError("curl failed");
        auto t2 = Clock::now();
        double a = std::chrono::duration<double>(t1 - t0).count();
        double b = std::chrono::duration<double>(t2 - t1).count();
        oursTotal += a;
        toolTotal += b;
        state.SetIterationTime(a);
    }
    // Clears the last pair of files; earlier pairs were removed at the start of the next
    // iteration.
    fs::remove(ours);
    fs::remove(tool);
    state.counters["ours_MBps"] = static_cast<double>(kBytes) * state.iterations() / oursTotal / 1e6;
    state.counters["curl_MBps"] = static_cast<double>(kBytes) * state.iterations() / toolTotal / 1e6;
    state.counters["ratio"] = oursTotal / toolTotal;
}

}  // namespace

// Manual time makes the value given to SetIterationTime the reported one; otherwise the tool's run
// and the deletions would count too. The fixed count keeps the library from choosing its own
// number of these long iterations.
BENCHMARK(BM_UnzipBesideUnzipTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DownloadBesideCurlTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
