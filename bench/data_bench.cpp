// The key-value store beside raw SQLite prepared statements on the same file layout and mode, and
// the word filter beside a plain transcription of its rules, each at three sizes. Ratios of the
// median rates are printed at the end (run with --benchmark_repetitions=5).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_folder.h"
#include "bench_ratio.h"
#include "../fuzz/filter_reference.h"
#include "../fuzz/filter_trie_reference.h"
#include "data/filter_sensitive_words.h"
#include "data/sql_data.h"
#include "engine/platform/application.h"

namespace {

namespace fs = std::filesystem;

// Runs two comparisons that share one program: SqlManager against hand-prepared SQLite statements,
// and FilterSensitiveWords against two other matchers. The first call here creates the temporary
// folder and makes it the persistent data path, and Fill calls it before a store is connected.
// Store benchmarks build a fresh file, connect, run and must disconnect, because the next one
// deletes and rewrites the file of the same name. main first checks that the three filters give
// the same text, then runs the benchmarks and looks up their rates by run name to print the
// ratios.
BenchPersistentFolder& Dir() {
    static BenchPersistentFolder f("host-data-bench");
    return f;
}

// Key(42) is "key42". Fill and Keys both use it, so the lookups find the rows that were written.
std::string Key(int i) { return "key" + std::to_string(i); }

// --- key-value store -------------------------------------------------------------------------

// Both sides run in the store's mode: WAL, synchronous NORMAL, an index on the key column.
void Configure(sqlite3* db) {
    // Taken from the store's own constant, so a change there carries over to the raw side.
    sqlite3_busy_timeout(db, SQL::SqlData::kBusyTimeoutMs);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    // WAL mode is recorded in the file, but synchronous and the busy timeout belong to a
    // connection. That is why Raw calls Configure again after Fill has closed its own connection.
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
}

// A fresh file of `keys` Int rows, written in one transaction.
std::string Fill(const std::string& name, int keys) {
    const std::string file = Dir().path + "/" + name + ".db";
    // The -wal and -shm files go with the database; an old log left beside a new file would not
    // belong to it. A missing file is no error for fs::remove.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file + suffix);
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
    Configure(db);
    // The closing begin opens the transaction that holds the inserts below; without it each row
    // would be its own commit and filling 100,000 rows would be slow.
    sqlite3_exec(db,
                 "Create Table Game (key TEXT,valueType INTEGER,valueInt INTEGER,valueString TEXT,valueFloat REAL,valueLong TEXT);"
                 "CREATE INDEX Game_key ON Game (key); begin",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // The type column is set to 2, the value Raw::GetInt tests for.
    sqlite3_prepare_v2(db, "insert into Game (key,valueType,valueInt) values (?1,2,?2)", -1, &insert, nullptr);
    for (int i = 0; i < keys; ++i) {
        std::string k = Key(i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as k dies at the end of each pass.
        sqlite3_bind_text(insert, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, i);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        // A statement has to be reset before it can be bound and run again.
        sqlite3_reset(insert);
    }
    // Statements are finalized before the close; sqlite3_close refuses a connection that still has
    // some.
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

// Fill has to come first, while the store is disconnected, since it deletes the old file. The
// store is a single shared instance, so callers call Dispose before the next OpenStore. A failed
// connection aborts, as timings from a closed store would mean nothing.
SQL::SqlManager& OpenStore(int keys) {
    Fill("bench_store", keys);
    SQL::SqlManager& m = SQL::SqlManager::Instance();
    m.ConnectDB("bench_store");
    if (!m.sql || !m.sql->IsOpen()) std::abort();
    return m;
}

// Raw SQLite: the same statements, prepared once, on a file of the same layout and mode.
struct Raw {
    // Prepares the statements once, so the timed calls pay for bind, step and reset but not for
    // parsing SQL.
    explicit Raw(int keys) {
        const std::string file = Fill("bench_raw", keys);
        if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) std::abort();
        Configure(db);
        sqlite3_prepare_v2(db, "insert into Game (key,valueType,valueInt) values (?1,2,?2)", -1, &insert, nullptr);
        sqlite3_prepare_v2(db, "update Game set valueInt=?1,valueType=?2 where key=?3", -1, &update, nullptr);
        // The columns come in table order: 0 is the key, 1 the type and 2 the integer, which is
        // what GetInt reads.
        sqlite3_prepare_v2(db, "select * from Game where key=?1", -1, &select, nullptr);
        // The select yields one row of bound values when the key is absent and none when it is
        // present. Either way the step ends in SQLITE_DONE, so a key already there is not an
        // error.
        sqlite3_prepare_v2(db, "insert into Game (key,valueType,valueInt) select ?1,2,?2 where not exists (select 1 from Game where key=?1)",
                           -1, &insertIfAbsent, nullptr);
    }
    ~Raw() {
        sqlite3_finalize(insert);
        sqlite3_finalize(update);
        sqlite3_finalize(select);
        sqlite3_finalize(insertIfAbsent);
        sqlite3_close(db);
    }
    // SQLITE_STATIC binds the caller's bytes without a copy, which holds because key outlives the
    // step and the next call binds anew. No transaction is open, so each call commits by itself. A
    // repeated key would add a second row.
    void Insert(const std::string& key, int v) {
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, v);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        sqlite3_reset(insert);
    }
    // What a store shared with other connections must do for a key it has not seen: insert only
    // when no row has the key (the table has no unique index).
    void InsertIfAbsent(const std::string& key, int v) {
        sqlite3_bind_text(insertIfAbsent, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int64(insertIfAbsent, 2, v);
        if (sqlite3_step(insertIfAbsent) != SQLITE_DONE) std::abort();
        sqlite3_reset(insertIfAbsent);
    }
    // Parameters follow the statement's numbering: value, type, key. An update that matches no row
    // also ends in SQLITE_DONE, so the key must already be in the table for this to write
    // something.
    void SetInt(const std::string& key, int v) {
        sqlite3_bind_int64(update, 1, v);
        sqlite3_bind_int64(update, 2, 2);
        sqlite3_bind_text(update, 3, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(update) != SQLITE_DONE) std::abort();
        sqlite3_reset(update);
    }
    // Gives dflt both when no row has the key and when the row found is of another type.
    int GetInt(const std::string& key, int dflt) {
        sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int v = dflt;
        if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_int(select, 1) == 2) v = sqlite3_column_int(select, 2);
        // Besides readying the statement, this ends its read; a select left open would hold its
        // snapshot and keep the log from being fully checkpointed.
        sqlite3_reset(select);
        return v;
    }
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* insertIfAbsent = nullptr;
};

// The keys of a table of `n` rows in a shuffled order, so reads and writes spread over the table.
std::vector<std::string> Keys(int n) {
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(Key(i));
    // The fixed seed gives the store and the raw side the same order, so they touch the table in
    // the same pattern.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    return keys;
}

// Writes to keys already in the table (the store's rows exist, so each write is an update).
void BM_SetInt_Store(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SQL::SqlManager& m = OpenStore(n);
    const auto keys = Keys(n);
    size_t k = 0;
    int v = 0;
    for (auto _ : state) {
        // The value grows with each write, so when the loop comes back to a key it writes a
        // different number from last time.
        m.SetInt(keys[k], ++v);
        // A wrap by comparison instead of a remainder keeps the loop's own cost small.
        if (++k == keys.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
    // Disconnects the shared instance so that the next Fill can replace its file.
    m.Dispose();
}
void BM_SetInt_RawSqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The destructor closes this connection at the end of the function, after timing has stopped.
    Raw raw(n);
    const auto keys = Keys(n);
    size_t k = 0;
    int v = 0;
    for (auto _ : state) {
        raw.SetInt(keys[k], ++v);
        if (++k == keys.size()) k = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// 100,000 SetInt calls of new keys into an empty store, each one its own write.
constexpr int kBurst = 100000;
void BM_SetInt100k_Store(benchmark::State& state) {
    const auto keys = Keys(kBurst);
    for (auto _ : state) {
        // Creating the file, table and index is setup and stays outside the clock.
        state.PauseTiming();
        SQL::SqlManager& m = OpenStore(0);
        state.ResumeTiming();
        for (const std::string& key : keys) m.SetInt(key, 1);
        state.PauseTiming();
        // Inside the loop because another pass would delete and rebuild the file this store has
        // open.
        m.Dispose();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}
void BM_SetInt100k_RawSqlite(benchmark::State& state) {
    const auto keys = Keys(kBurst);
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the close can happen while timing is paused; a local object
        // would be destroyed at the end of the body, after timing resumes.
        auto raw = std::make_unique<Raw>(0);
        state.ResumeTiming();
        // Plain inserts without a look at the table: less work than a store that has to check for
        // the key first.
        for (const std::string& key : keys) raw->Insert(key, 1);
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

void BM_SetInt100k_RawInsertIfAbsent(benchmark::State& state) {
    const auto keys = Keys(kBurst);
    for (auto _ : state) {
        state.PauseTiming();
        auto raw = std::make_unique<Raw>(0);
        state.ResumeTiming();
        // The keys are distinct and the table starts empty, so the existence test finds nothing
        // and each call inserts one row. The difference from plain inserts is the price of the
        // index lookup.
        for (const std::string& key : keys) raw->InsertIfAbsent(key, 1);
        state.PauseTiming();
        raw.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
}

// A read that reaches the file: the key is dropped from the cache before each read.
void BM_GetIntUncached_Store(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SQL::SqlManager& m = OpenStore(n);
    const auto keys = Keys(n);
    size_t k = 0;
    int sum = 0;
    for (auto _ : state) {
        // The erase is timed along with the read, so the store's figure includes one hash-table
        // removal per call. Without it a second visit to a key could be answered from memory.
        m.sql->dataHashTable.erase(keys[k]);
        sum += m.GetInt(keys[k], 0);
        if (++k == keys.size()) k = 0;
    }
    // Uses the sum, so the compiler cannot drop the reads as dead code.
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    m.Dispose();
}
void BM_GetIntUncached_RawSqlite(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Raw raw(n);
    const auto keys = Keys(n);
    size_t k = 0;
    int sum = 0;
    for (auto _ : state) {
        sum += raw.GetInt(keys[k], 0);
        if (++k == keys.size()) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_GetIntCached_Store(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SQL::SqlManager& m = OpenStore(n);
    const auto keys = Keys(n);
    // Reads each key once before timing, so the loop below measures hits.
    for (const std::string& key : keys) m.GetInt(key, 0);
    int sum = 0;
    size_t k = 0;
    for (auto _ : state) {
        sum += m.GetInt(keys[k], 0);
        if (++k == keys.size()) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
    m.Dispose();
}
// The floor a cache can reach: a bare hash-map lookup of the same keys.
void BM_GetIntCached_BareHashMap(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unordered_map<std::string, int> map;
    const auto keys = Keys(n);
    // Same keys and table size as the store's benchmark; values differ in order, which does not
    // affect the lookup cost.
    for (int i = 0; i < n; ++i) map[keys[static_cast<size_t>(i)]] = i;
    int sum = 0;
    size_t k = 0;
    for (auto _ : state) {
        auto it = map.find(keys[k]);
        sum += it == map.end() ? 0 : it->second;
        if (++k == keys.size()) k = 0;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

// Writes and file reads wait on the disk as well: rates are taken from wall-clock time.
#define STORE_SIZES Arg(64)->Arg(10000)->Arg(100000)->UseRealTime()
// Cached lookups stay in memory, so they keep CPU time and their names carry no suffix.
#define CACHE_SIZES Arg(64)->Arg(10000)->Arg(100000)
BENCHMARK(BM_SetInt_Store)->STORE_SIZES;
BENCHMARK(BM_SetInt_RawSqlite)->STORE_SIZES;
// One iteration already covers 100,000 writes. The fixed count adds /iterations:1 to the name,
// before /real_time, and main spells out both.
BENCHMARK(BM_SetInt100k_Store)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SetInt100k_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SetInt100k_RawInsertIfAbsent)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GetIntUncached_Store)->STORE_SIZES;
BENCHMARK(BM_GetIntUncached_RawSqlite)->STORE_SIZES;
BENCHMARK(BM_GetIntCached_Store)->CACHE_SIZES;
BENCHMARK(BM_GetIntCached_BareHashMap)->CACHE_SIZES;

// --- word filter -----------------------------------------------------------------------------

// 1 MiB of chat-like text: runs of common Chinese characters, English words, digits and
// punctuation, with listed words sprinkled in; the list is half Chinese, half English words.
struct FilterData {
    std::string list, text;
    explicit FilterData(int wordCount) {
        // The fixed seed makes the list and text the same in each run. Reordering the calls to rng
        // changes both, and figures from before and after are then no longer comparable.
        std::mt19937 rng(20240501);
        const std::string hanzi =
            "的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所"
            "民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日"
            "那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想"
            "已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指"
            "几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权"
            "收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集";
        std::vector<std::string> chars;
        // These characters take three bytes each in UTF-8, so the cut falls between characters. A
        // character of another length in the string would split those after it.
        for (size_t i = 0; i < hanzi.size(); i += 3) chars.push_back(hanzi.substr(i, 3));
        std::vector<std::string> vocab;
        for (int i = 0; i < 60000; ++i) {
            std::string w;
            // Words have 3 to 8 letters.
            int len = 3 + static_cast<int>(rng() % 6);
            for (int k = 0; k < len; ++k) w.push_back(static_cast<char>('a' + rng() % 26));
            vocab.push_back(w);
        }
        std::vector<std::string> words;
        for (int i = 0; i < wordCount / 2; ++i) {
            std::string w;
            // 2 to 4 characters, which is 6 to 12 bytes.
            int len = 2 + static_cast<int>(rng() % 3);
            for (int k = 0; k < len; ++k) w += chars[rng() % chars.size()];
            words.push_back(w);
        }
        // Drawn from the vocabulary that the text also uses, so ordinary English runs hit the list
        // too. The same word can be drawn twice, so the list may hold repeats.
        for (int i = wordCount / 2; i < wordCount; ++i) words.push_back(vocab[rng() % vocab.size()]);
        std::shuffle(words.begin(), words.end(), rng);
        for (auto& w : words) list += w + "\n";

        const char* punct[] = {"，", "。", "！", "? ", ", ", ". ", "😀", "123", " "};
        // Ends at the first piece that reaches 1 MiB, so the text may run slightly over; the byte
        // rates use its real size.
        while (text.size() < (1u << 20)) {
            // Out of ten draws on average one is a listed word, two are punctuation, three are
            // runs of 1 to 5 English words and four are runs of 4 to 23 Chinese characters.
            switch (rng() % 10) {
                case 0: text += words[rng() % words.size()]; break;
                // 9 is the number of entries in punct and has to change with it.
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
// Builds the data for a word count on first use and keeps it. The check in main asks for the same
// counts before the benchmarks start, and the three filters are thus measured on identical text.
FilterData& Filter(int words) {
    static std::map<int, std::unique_ptr<FilterData>> data;
    auto& d = data[words];
    if (!d) d = std::make_unique<FilterData>(words);
    return *d;
}

// The sizes main checks and prints; the filter benchmarks repeat them in their Arg lists, and a
// size found in just one place would go unchecked or unprinted.
constexpr int kWordCounts[] = {100, 5000, 50000};

// The list's words in order, as the filter reads them (every line of the generated list is clean).
std::vector<std::string> OrderedWords(const std::string& list) {
    std::vector<std::string> words;
    // "ab\ncd\n" gives "ab" from 0 to 2 and "cd" from 3 to 5, then start is 6, the size, and the
    // loop ends. Empty lines are skipped and a last line without a newline still counts.
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) words.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

void BM_Filter_Index(benchmark::State& state) {
    FilterData& d = Filter(static_cast<int>(state.range(0)));
    // The word list is static state in the filter, so each size loads its own before timing;
    // otherwise the list of the previous benchmark would be in use.
    FilterSensitiveWords::InitializeFromText(d.list);
    std::string out;
    for (auto _ : state) {
        bool masked = FilterSensitiveWords::Mask(d.text, out);
        benchmark::DoNotOptimize(masked);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
void BM_Filter_NaiveReference(benchmark::State& state) {
    FilterData& d = Filter(static_cast<int>(state.range(0)));
    // Built outside the loop, so the time is for masking alone.
    filter_reference::NaiveFilter naive(d.list);
    for (auto _ : state) {
        std::string out = naive.Mask(d.text);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
// The filter's earlier index: a trie walked afresh from each text position, on the same words.
void BM_Filter_TrieWalk(benchmark::State& state) {
    FilterData& d = Filter(static_cast<int>(state.range(0)));
    FilterSensitiveWords::InitializeFromText(d.list);
    filter_reference::TrieWalk walk;
    // Takes the words already split, where the other two take the list as one text.
    walk.Build(OrderedWords(d.list));
    std::string out;
    for (auto _ : state) {
        bool masked = walk.Mask(d.text, out);
        benchmark::DoNotOptimize(masked);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_Filter_Index)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(5000)->Arg(50000);
BENCHMARK(BM_Filter_TrieWalk)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(5000)->Arg(50000);
BENCHMARK(BM_Filter_NaiveReference)->Unit(benchmark::kMillisecond)->Arg(100)->Arg(5000)->Arg(50000);


}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The filters must agree before their speeds mean anything.
    for (int words : kWordCounts) {
        FilterData& d = Filter(words);
        FilterSensitiveWords::InitializeFromText(d.list);
        std::string out;
        // Mask returns whether it masked something. On false the unchanged input is the result, so
        // that is what gets compared.
        const std::string ours = FilterSensitiveWords::Mask(d.text, out) ? out : d.text;
        const std::string naive = filter_reference::NaiveFilter(d.list).Mask(d.text);
        filter_reference::TrieWalk walk;
        walk.Build(OrderedWords(d.list));
        // out can be reused here because ours already holds its own copy.
        const std::string walked = walk.Mask(d.text, out) ? out : d.text;
        // The star count shows that the text really had matches; three filters that mask nothing
        // would agree as well.
        size_t stars = 0;
        for (char c : ours) stars += c == '*';
        const bool same = ours == naive && ours == walked;
        std::printf("filter: %zu bytes of text, %d words, %zu stars; results %s\n", d.text.size(), words, stars,
                    same ? "identical" : "DIFFER");
        // Stops before a single benchmark runs, with a failing exit code.
        if (!same) return 1;
    }

    MedianRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Rates by run name; 0 for a benchmark that did not run.
    struct Rates {
        const MedianRateReporter& r;
        bool count(const std::string& name) const { return r.Rate(name) > 0; }
        double operator[](const std::string& name) const { return r.Rate(name); }
    } r{reporter};
    // Divides rates, so above 1 means the store or filter is faster, the reverse of
    // PrintTimeRatio, which divides times. A line is left out when either side did not run, for
    // example under a benchmark filter.
    auto ratio = [&](const std::string& what, const std::string& ours, const std::string& ref, const char* goal) {
        if (r.count(ours) && r.count(ref)) std::printf("%-44s %8.3f   (%s)\n", what.c_str(), r[ours] / r[ref], goal);
    };
    std::printf("\nratios of median rates (ours / reference, same run):\n");
    for (int n : {64, 10000, 100000}) {
        std::string a = "/";
        a += std::to_string(n);  // appended, as GCC 12 misreads a literal prefixed to a temporary
        // Repeats the full run name with its suffix; a name that does not match reads as rate 0
        // and the line disappears.
        ratio("SetInt store / raw sqlite" + a, "BM_SetInt_Store" + a + "/real_time", "BM_SetInt_RawSqlite" + a + "/real_time", "goal >= 0.8");
        ratio("GetInt uncached store / raw sqlite" + a, "BM_GetIntUncached_Store" + a + "/real_time", "BM_GetIntUncached_RawSqlite" + a + "/real_time",
              "same mode");
        ratio("GetInt cached store / bare hash map" + a, "BM_GetIntCached_Store" + a, "BM_GetIntCached_BareHashMap" + a,
              "floor of any cache");
    }
    ratio("100,000 SetInt store / raw inserts", "BM_SetInt100k_Store/iterations:1/real_time", "BM_SetInt100k_RawSqlite/iterations:1/real_time",
          "goal >= 0.95");
    ratio("100,000 SetInt store / raw insert-if-absent", "BM_SetInt100k_Store/iterations:1/real_time",
          "BM_SetInt100k_RawInsertIfAbsent/iterations:1/real_time", "same statement");
    for (int n : {64, 10000, 100000}) {
        std::string a = "/";
        a += std::to_string(n);  // appended, as GCC 12 misreads a literal prefixed to a temporary
        // Depends on the store's side alone; if the raw benchmark was left out, its column shows
        // 0.
        if (r.count("BM_SetInt_Store" + a + "/real_time"))
            std::printf("%-44s %10.0f writes/s, raw %10.0f\n", ("SetInt" + a).c_str(), r["BM_SetInt_Store" + a + "/real_time"],
                        r["BM_SetInt_RawSqlite" + a + "/real_time"]);
        if (r.count("BM_GetIntUncached_Store" + a + "/real_time"))
            std::printf("%-44s %10.0f reads/s (%.2f us), raw %10.0f\n", ("GetInt uncached" + a).c_str(),
                        r["BM_GetIntUncached_Store" + a + "/real_time"], 1e6 / r["BM_GetIntUncached_Store" + a + "/real_time"],
                        r["BM_GetIntUncached_RawSqlite" + a + "/real_time"]);
    }
    // kBurst * 1e3 / rate turns writes per second back into milliseconds for the whole burst:
    // 200,000 per second gives 500 ms.
    if (r.count("BM_SetInt100k_Store/iterations:1/real_time"))
        std::printf("%-44s %10.1f ms (raw inserts %.1f ms, raw insert-if-absent %.1f ms)\n", "100,000 SetInt",
                    kBurst * 1e3 / r["BM_SetInt100k_Store/iterations:1/real_time"],
                    kBurst * 1e3 / r["BM_SetInt100k_RawSqlite/iterations:1/real_time"],
                    kBurst * 1e3 / r["BM_SetInt100k_RawInsertIfAbsent/iterations:1/real_time"]);
    for (int n : kWordCounts) {
        std::string a = "/";
        a += std::to_string(n);  // appended, as GCC 12 misreads a literal prefixed to a temporary
        // The ratio to the trie walk has its own test, so a run without that benchmark prints 0.00
        // there instead of dividing by zero.
        if (r.count("BM_Filter_Index" + a))
            std::printf("%-44s %8.1f MB/s (trie walk %.1f MB/s, ratio %.2f; naive %.1f MB/s)\n", ("filter over 1 MiB, words" + a).c_str(),
                        r["BM_Filter_Index" + a] / 1e6, r["BM_Filter_TrieWalk" + a] / 1e6,
                        r.count("BM_Filter_TrieWalk" + a) ? r["BM_Filter_Index" + a] / r["BM_Filter_TrieWalk" + a] : 0.0,
                        r["BM_Filter_NaiveReference" + a] / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
