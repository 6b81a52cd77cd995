// Console lines through the engine log and the log file's hook into the log file, beside writing the
// same lines with a buffered std::ofstream (and with one flushed after every line, the durability the
// log file keeps: each record reaches the operating system before the logging call returns), at
// 1,000, 10,000 and 100,000 lines. Ratios of the median rates are printed at the end (run with
// --benchmark_repetitions=5).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_ratio.h"
#include "services/log_file.h"
#include "engine/log.h"
#include "engine/platform/application.h"

namespace {

namespace fs = std::filesystem;

BenchPersistentFolder& Dir() {
    static BenchPersistentFolder f("host-log-bench");
    return f;
}

const std::vector<std::string>& Messages(size_t n) {
    static std::vector<std::string> all;
    while (all.size() < n) all.push_back("frame " + std::to_string(all.size()) + " loaded bundle ui/main in 3 ms");
    return all;
}

void BM_LogHookToFile(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto& messages = Messages(n);
    Log::Init(true);
    const std::string path = Dir().path + "/hook.txt";
    for (auto _ : state) {
        state.PauseTiming();
        Log::s_LogOutPutThread->OpenFile(path);  // truncates, so every pass writes a fresh file
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) engine::Debug::Log(messages[i]);
    }
    Log::ResetForTests();
    if (fs::file_size(path) < n * messages[0].size()) state.SkipWithError("the log file is short");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

template <bool kFlushEachLine>
void BM_Ofstream(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    const auto& messages = Messages(n);
    const std::string path = Dir().path + (kFlushEachLine ? "/flushed.txt" : "/plain.txt");
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        state.ResumeTiming();
        for (size_t i = 0; i < n; ++i) {
            // The same bytes the hook writes: time, tab, message, newline.
            out << LogOutPutThread::TimeText() << '\t' << messages[i] << '\n';
            if constexpr (kFlushEachLine) out.flush();
        }
        out.flush();
        benchmark::DoNotOptimize(out.good());
        state.PauseTiming();
        out.close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_OfstreamBuffered(benchmark::State& state) { BM_Ofstream<false>(state); }
void BM_OfstreamFlushedPerLine(benchmark::State& state) { BM_Ofstream<true>(state); }

BENCHMARK(BM_LogHookToFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfstreamBuffered)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OfstreamFlushedPerLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Dir();
    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime per line, ours / reference (medians of one run):\n");
    for (int n : {1000, 10000, 100000}) {
        std::string a = "/";
        a += std::to_string(n);
        reporter.PrintTimeRatio("hook / buffered ofstream" + a, "BM_LogHookToFile" + a, "BM_OfstreamBuffered" + a);
        reporter.PrintTimeRatio("hook / ofstream flushed per line" + a, "BM_LogHookToFile" + a, "BM_OfstreamFlushedPerLine" + a);
    }
    benchmark::Shutdown();
    return 0;
}
