// The key-value store beside raw SQLite prepared statements on the same file layout and journal
// mode, and the word filter beside a plain transcription of its rules. Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "../fuzz/filter_reference.h"
#include "data/filter_sensitive_words.h"
#include "data/sql_data.h"
#include "engine/platform/application.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    Folder() {
        char pattern[] = "/tmp/host-data-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
        engine::Application::settings().persistentDataPath = path;
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};
Folder& Dir() {
    static Folder f;
    return f;
}

constexpr int kKeys = 64;
std::string Key(int i) { return "key" + std::to_string(i); }

// --- key-value store -------------------------------------------------------------------------

SQL::SqlManager& OpenStore(const char* name) {
    Dir();
    SQL::SqlManager& m = SQL::SqlManager::Instance();
    m.ConnectDB(name);
    for (int i = 0; i < kKeys; ++i) m.SetInt(Key(i), i);
    return m;
}

// The same table, created by the same statement, with SQLite's default journal mode in both.
struct Raw {
    explicit Raw(const char* name) {
        Dir();
        std::string file = Dir().path + "/" + name + ".db";
        fs::remove(file);
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
        Exec("Create Table Game (key TEXT,valueType INTEGER,valueInt INTEGER,valueString TEXT,valueFloat REAL,valueLong TEXT)");
        sqlite3_prepare_v2(db, "insert into Game (key,valueType,valueInt) values (?1,2,?2)", -1, &insert, nullptr);
        for (int i = 0; i < kKeys; ++i) {
            std::string k = Key(i);
            sqlite3_bind_text(insert, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, i);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_prepare_v2(db, "update Game set valueInt=?1,valueType=?2 where key=?3", -1, &update, nullptr);
        sqlite3_prepare_v2(db, "select * from Game where key=?1", -1, &select, nullptr);
    }
    ~Raw() {
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    void Exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    void SetInt(const std::string& key, int v) {
        sqlite3_bind_int64(update, 1, v);
        sqlite3_bind_int64(update, 2, 2);
        sqlite3_bind_text(update, 3, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(update) != SQLITE_DONE) std::abort();
        sqlite3_reset(update);
    }
    int GetInt(const std::string& key, int dflt) {
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int v = dflt;
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_int(select, 1) == 2) v = sqlite3_column_int(select, 2);
        sqlite3_reset(select);
        return v;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* select = nullptr;
};

void BM_SetInt_Store(benchmark::State& state) {
    SQL::SqlManager& m = OpenStore("bench_store");
    const std::string key = Key(7);
    int i = 0;
    for (auto _ : state) m.SetInt(key, ++i);
    state.SetItemsProcessed(state.iterations());
    m.Dispose();
}
void BM_SetInt_RawSqlite(benchmark::State& state) {
    Raw raw("bench_raw");
    const std::string key = Key(7);
    int i = 0;
    for (auto _ : state) raw.SetInt(key, ++i);
    state.SetItemsProcessed(state.iterations());
}

// A read that reaches the file: the key is dropped from the cache before each read.
void BM_GetIntUncached_Store(benchmark::State& state) {
    SQL::SqlManager& m = OpenStore("bench_store");
    const std::string key = Key(7);
    int sum = 0;
    for (auto _ : state) {
        m.sql->dataHashTable.erase(key);
        sum += m.GetInt(key, 0);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    m.Dispose();
}
void BM_GetIntUncached_RawSqlite(benchmark::State& state) {
    Raw raw("bench_raw");
    const std::string key = Key(7);
    int sum = 0;
    for (auto _ : state) sum += raw.GetInt(key, 0);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_GetIntCached_Store(benchmark::State& state) {
    SQL::SqlManager& m = OpenStore("bench_store");
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back(Key(i));
        m.GetInt(keys.back(), 0);
    }
    int sum = 0;
    size_t k = 0;
    for (auto _ : state) {
        sum += m.GetInt(keys[k], 0);
        k = (k + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    m.Dispose();
}
// The floor a cache can reach: a bare hash-map lookup of the same keys.
void BM_GetIntCached_BareHashMap(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) {
        keys.push_back(Key(i));
        map[keys.back()] = i;
    }
    int sum = 0;
    size_t k = 0;
    for (auto _ : state) {
        auto it = map.find(keys[k]);
        sum += it == map.end() ? 0 : it->second;
        k = (k + 1) & (kKeys - 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SetInt_Store);
BENCHMARK(BM_SetInt_RawSqlite);
BENCHMARK(BM_GetIntUncached_Store);
BENCHMARK(BM_GetIntUncached_RawSqlite);
BENCHMARK(BM_GetIntCached_Store);
BENCHMARK(BM_GetIntCached_BareHashMap);

// --- word filter -----------------------------------------------------------------------------

// 1 MiB of chat-like text: runs of common Chinese characters, English words, digits and
// punctuation, with listed words sprinkled in; 5,000 words, half Chinese, half English.
struct FilterData {
    std::string list, text;
    FilterData() {
        std::mt19937 rng(20240501);
        const std::string hanzi =
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所"
            "民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日"
            "那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想"
            "已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指"
            "几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权"
            "收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集";
        std::vector<std::string> chars;
        for (size_t i = 0; i < hanzi.size(); i += 3) chars.push_back(hanzi.substr(i, 3));
        std::vector<std::string> vocab;
        for (int i = 0; i < 20000; ++i) {
            std::string w;
            int len = 3 + static_cast<int>(rng() % 6);
            for (int k = 0; k < len; ++k) w.push_back(static_cast<char>('a' + rng() % 26));
            vocab.push_back(w);
        }
        std::vector<std::string> words;
        for (int i = 0; i < 2500; ++i) {
            std::string w;
            int len = 2 + static_cast<int>(rng() % 3);
            for (int k = 0; k < len; ++k) w += chars[rng() % chars.size()];
            words.push_back(w);
        }
        for (int i = 0; i < 2500; ++i) words.push_back(vocab[rng() % vocab.size()]);
        std::shuffle(words.begin(), words.end(), rng);
        for (auto& w : words) list += w + "\n";

        const char* punct[] = {"，", "。", "！", "? ", ", ", ". ", "😀", "123", " "};
        while (text.size() < (1u << 20)) {
            switch (rng() % 10) {
                case 0: text += words[rng() % words.size()]; break;
                case 1: case 2: text += punct[rng() % 9]; break;
                case 3: case 4: case 5:
                    for (int k = 0, n = 1 + static_cast<int>(rng() % 5); k < n; ++k) text += vocab[rng() % vocab.size()] + " ";
                    break;
                default:
                    for (int k = 0, n = 4 + static_cast<int>(rng() % 20); k < n; ++k) text += chars[rng() % chars.size()];
            }
        }
    }
};
FilterData& Filter() {
    static FilterData d;
    return d;
}

void BM_Filter_Index(benchmark::State& state) {
    FilterData& d = Filter();
    FilterSensitiveWords::InitializeFromText(d.list);
    std::string out;
    for (auto _ : state) {
        bool masked = FilterSensitiveWords::Mask(d.text, out);
        benchmark::DoNotOptimize(masked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
void BM_Filter_NaiveReference(benchmark::State& state) {
    FilterData& d = Filter();
    filter_reference::NaiveFilter naive(d.list);
    for (auto _ : state) {
        std::string out = naive.Mask(d.text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_Filter_Index)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_NaiveReference)->Unit(benchmark::kMillisecond);

// Keeps each run's rate so that main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) it = r.counters.find("bytes_per_second");
            if (it != r.counters.end()) rates[r.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The two filters must agree before their speeds mean anything.
    {
        FilterData& d = Filter();
        FilterSensitiveWords::InitializeFromText(d.list);
        std::string out;
        const std::string ours = FilterSensitiveWords::Mask(d.text, out) ? out : d.text;
        const std::string naive = filter_reference::NaiveFilter(d.list).Mask(d.text);
        size_t stars = 0;
        for (char c : ours) stars += c == '*';
        std::printf("filter: %zu bytes of text, 5000 words, %zu stars; results %s\n", d.text.size(), stars,
                    ours == naive ? "identical" : "DIFFER");
        if (ours != naive) return 1;
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& r = reporter.rates;
    auto ratio = [&](const char* what, const char* ours, const char* ref, const char* goal) {
        if (r.count(ours) && r.count(ref) && r[ref] > 0) std::printf("%-34s %8.3f   (%s)\n", what, r[ours] / r[ref], goal);
    };
    std::printf("\nratios (ours / reference, same run):\n");
    ratio("SetInt store / raw sqlite", "BM_SetInt_Store", "BM_SetInt_RawSqlite", "goal >= 0.8");
    ratio("GetInt uncached store / raw sqlite", "BM_GetIntUncached_Store", "BM_GetIntUncached_RawSqlite", "goal >= 0.8");
    ratio("GetInt cached store / bare hash map", "BM_GetIntCached_Store", "BM_GetIntCached_BareHashMap", "floor of any cache");
    ratio("filter index / naive reference", "BM_Filter_Index", "BM_Filter_NaiveReference", "same results");
    if (r.count("BM_GetIntCached_Store"))
        std::printf("%-34s %8.1f M/s (goal >= 10 M/s)\n", "GetInt cached", r["BM_GetIntCached_Store"] / 1e6);
    if (r.count("BM_Filter_Index"))
        std::printf("%-34s %8.1f MB/s (goal >= 100 MB/s; naive %.1f MB/s)\n", "filter over 1 MiB", r["BM_Filter_Index"] / 1e6,
                    r["BM_Filter_NaiveReference"] / 1e6);
    benchmark::Shutdown();
    return 0;
}
