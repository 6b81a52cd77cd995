// Resource benchmarks, each beside its reference in the same run:
//  - CRC-16/ARC over 4 KiB, 64 KiB and 1 MiB against zlib's crc32 over the same buffer (counter
//    "speed_vs_zlib": our bytes per second over zlib's);
//  - LoadAsync of an asset whose bundle is open (answered in the call) against a bare map lookup,
//    handle and callback;
//  - reading a manifest of 10,000 rows: the lists into the bundle map against a bare loop, and the
//    whole start-up read (open, parse, instantiate, map) against parsing the same JSON alone;
//  - releasing 1,000 / 2,000 / 10,000 open bundles (the last handles dropped, then the late step
//    that unloads them) against closing the same bundles with the engine directly (counter
//    "s_per_bundle": flat across the sizes when release is linear);
//  - the same release for units without files (the manager's bookkeeping alone) against a bare
//    hash map and queue;
//  - an immediate load from one of 100 / 1,000 / 10,000 open bundles against a hash-map lookup and a
//    handle, and against the ordered-map lookup the manager used to make (flat when lookups are).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <unordered_map>

#include "services/game_log.h"
#include "engine/platform/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_bundle_builder.h"
#include "engine/log.h"
#include "engine/player.h"
#include "resources/asset_data_storage.h"
#include "packer/bundle_packer.h"
#include "resources/crc.h"
#include "resources/resources_manager.h"

namespace fs = std::filesystem;
using namespace EngineBridge::Resource;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> RandomBuffer(size_t n) {
    std::vector<std::uint8_t> b(n);
    std::mt19937 rng(42);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

void BM_Crc16ArcVsZlibCrc32(benchmark::State& state) {
    auto buf = RandomBuffer(static_cast<size_t>(state.range(0)));
    double ours = 0, zlib = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::uint16_t a = CRC::Update(0, buf.data(), buf.size());
        auto t1 = Clock::now();
        uLong b = crc32(0L, buf.data(), static_cast<uInt>(buf.size()));
        auto t2 = Clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        ours += std::chrono::duration<double>(t1 - t0).count();
        zlib += std::chrono::duration<double>(t2 - t1).count();
    }
    double bytes = static_cast<double>(buf.size()) * static_cast<double>(state.iterations());
    state.counters["crc16_MiBps"] = bytes / ours / (1 << 20);
    state.counters["zlib_crc32_MiBps"] = bytes / zlib / (1 << 20);
    state.counters["speed_vs_zlib"] = zlib / ours;
}
BENCHMARK(BM_Crc16ArcVsZlibCrc32)->Arg(4 << 10)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// A player and a manager over a temporary app folder.
struct Host {
    fs::path dir;
    std::unique_ptr<engine::Player> player;
    ResourcesManager* manager = nullptr;

    explicit Host(const std::vector<packer::ManifestRow>& rows, bool writeBundles) {
        dir = fs::temp_directory_path() / ("h-res-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        engine::Application::Reset();
        engine::Application::settings().dataPath = dir.string();
        engine::Application::settings().persistentDataPath = (dir / "persistent").string();
        std::string streaming = packer::BundlePacker::StreamingFolder(dir.string());
        if (writeBundles)
            for (auto& r : rows) {
                engine::AssetBundleBuilder b(AssetInfo(r.Path, r.Guid).PathWithOutSuffix());
                b.AddText(AssetInfo(r.Path, r.Guid).NameWithOutSuffix(), "text");
                b.Write(streaming + "/" + AssetInfo(r.Path, r.Guid).LoadPath() + ".bytes");
            }
        packer::BundlePacker::WriteManifest(streaming + "/mainfest.bytes", rows);
        ResourcesManager::UsedAssetBundle = true;
        player = std::make_unique<engine::Player>();
    }
    ResourcesManager* Boot() {
        manager = ResourcesManager::CreateInstance();
        manager->InitLoad();
        return manager;
    }
    ~Host() {
        player.reset();
        ResourcesManager::UsedAssetBundle = false;
        engine::Application::Reset();
        fs::remove_all(dir);
    }
};

std::vector<packer::ManifestRow> Rows(int n) {
    std::vector<packer::ManifestRow> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        packer::ManifestRow r;
        r.Path = "Art/Folder" + std::to_string(i % 50) + "/Asset" + std::to_string(i) + ".png";
        r.Guid = packer::BundlePacker::MakeGuid(r.Path);
        if (i % 3 == 0) r.Dep = {"Art/Folder0/Asset0", "Common/Atlas"};
        r.RefCount = i % 7;
        r.Size = 1000 + i;
        rows.push_back(std::move(r));
    }
    return rows;
}

void BM_LoadAsyncOpenBundle(benchmark::State& state) {
    Host host({{"Config/A.txt", "ga", {}, 0, 1}}, true);
    ResourcesManager* m = host.Boot();
    auto keep = m->LoadImmediate("Config/A", nullptr).ref;  // the bundle stays open
    long answered = 0;
    AssetCallBack cb([&answered](std::shared_ptr<ResourceRef> r) { answered += r != nullptr; });
    for (auto _ : state) m->LoadAsset("Config/A", nullptr, cb);
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadAsyncOpenBundle);

// The reference: what any answer from an open bundle needs at least (find the unit, take a counted
// handle on its cached asset, call back).
void BM_LoadAsyncOpenBundle_Reference(benchmark::State& state) {
    struct Unit {
        int count = 0;
        std::shared_ptr<int> asset = std::make_shared<int>(1);
    };
    std::map<std::string, Unit> units;
    units["Config/A"];
    long answered = 0;
    std::function<void(std::shared_ptr<int>)> cb = [&answered](std::shared_ptr<int> r) { answered += r != nullptr; };
    for (auto _ : state) {
        std::string path = "Config/A";
        auto it = units.find(path);
        ++it->second.count;
        auto handle = std::shared_ptr<int>(it->second.asset);
        cb(handle);
        --it->second.count;
    }
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadAsyncOpenBundle_Reference);

void BM_ManifestLists10k(benchmark::State& state) {
    auto rows = Rows(10000);
    engine::Json t = packer::BundlePacker::ManifestTemplate(rows);
    const engine::Json& f = t["components"][0]["fields"];
    std::vector<std::vector<std::string>> lists;
    for (const char* n : {"Path", "RefCount", "Guid", "Dep", "Size"}) lists.push_back(f[n].get<std::vector<std::string>>());
    Host host({}, false);
    ResourcesManager* m = ResourcesManager::CreateInstance();
    std::vector<std::vector<std::string>*> ptrs;
    for (auto& l : lists) ptrs.push_back(&l);
    for (auto _ : state) {
        m->GetAssetInfo(ptrs);
        benchmark::DoNotOptimize(m->_fileInfos.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ManifestLists10k)->Unit(benchmark::kMillisecond);

// The reference: a bare loop that keys each row by its path less the suffix and keeps its text.
void BM_ManifestLists10k_Reference(benchmark::State& state) {
    auto rows = Rows(10000);
    for (auto _ : state) {
        std::unordered_map<std::string, std::pair<std::string, std::string>> map;
        map.reserve(rows.size());
        for (auto& r : rows) {
            std::string key = r.Path.substr(0, r.Path.rfind('.'));
            map.emplace(std::move(key), std::make_pair(r.Path, r.Guid));
        }
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ManifestLists10k_Reference)->Unit(benchmark::kMillisecond);

void BM_ManifestStartUpRead10k(benchmark::State& state) {
    Host host(Rows(10000), false);
    for (auto _ : state) {
        ResourcesManager* m = host.Boot();
        benchmark::DoNotOptimize(m->_fileInfos.size());
        state.PauseTiming();
        engine::Object::DestroyImmediate(m->gameObject());
        engine::Object::DestroyImmediate(engine::GameObject::Find("mainfest"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ManifestStartUpRead10k)->Unit(benchmark::kMillisecond);

// The reference: parsing the manifest template's JSON text alone.
void BM_ManifestStartUpRead10k_Reference(benchmark::State& state) {
    std::string text = packer::BundlePacker::ManifestTemplate(Rows(10000)).dump();
    for (auto _ : state) {
        auto j = engine::Json::parse(text);
        benchmark::DoNotOptimize(j.size());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ManifestStartUpRead10k_Reference)->Unit(benchmark::kMillisecond);

std::vector<packer::ManifestRow> FlatRows(int n) {
    std::vector<packer::ManifestRow> rows;
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        packer::ManifestRow r;
        r.Path = "Open/Folder" + std::to_string(i % 50) + "/B" + std::to_string(i) + ".txt";
        r.Guid = packer::BundlePacker::MakeGuid(r.Path);
        rows.push_back(std::move(r));
    }
    return rows;
}

std::string KeyOf(int i) { return "Open/Folder" + std::to_string(i % 50) + "/B" + std::to_string(i); }

// Each iteration opens n bundles through the manager (not timed), then drops every handle and runs
// the late step that unloads them (timed).
void BM_ReleaseOpenBundles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Host host(FlatRows(n), true);
    ResourcesManager* m = host.Boot();
    std::vector<std::shared_ptr<ResourceRef>> refs;
    refs.reserve(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) refs.push_back(m->LoadImmediate(KeyOf(i), nullptr).ref);
        if (static_cast<int>(m->_mLoadedResourceUnit.size()) != n + 1) {  // the bundles and the manifest
            state.SkipWithError("not every bundle opened");
            break;
        }
        state.ResumeTiming();
        refs.clear();
        host.player->Step(1.0 / 60);
        benchmark::DoNotOptimize(m->ResourceUnitCount);
    }
    if (m->ResourceUnitCount != 1) state.SkipWithError("bundles stayed open");
    state.counters["s_per_bundle"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReleaseOpenBundles)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the same bundles opened with the engine directly (not timed), then each asset and
// bundle unloaded (timed).
void BM_ReleaseOpenBundles_Reference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Host host(FlatRows(n), true);
    auto rows = FlatRows(n);
    std::string streaming = packer::BundlePacker::StreamingFolder(host.dir.string());
    std::vector<std::string> files;
    for (auto& r : rows) files.push_back(streaming + "/" + AssetInfo(r.Path, r.Guid).LoadPath() + ".bytes");
    std::vector<std::pair<std::shared_ptr<engine::AssetBundle>, std::shared_ptr<engine::Object>>> open;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            auto b = engine::AssetBundle::LoadFromFile(files[static_cast<size_t>(i)]);
            auto a = b ? b->LoadAsset(AssetInfo(rows[static_cast<size_t>(i)].Path, "").NameWithOutSuffix(), nullptr)
                       : nullptr;
            open.emplace_back(std::move(b), std::move(a));
        }
        state.ResumeTiming();
        for (auto& [bundle, asset] : open) {
            if (asset) engine::AssetBundle::UnloadAsset(asset.get());
            if (bundle) bundle->Unload(true);
        }
        open.clear();
    }
    state.counters["s_per_bundle"] = benchmark::Counter(
        static_cast<double>(n) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReleaseOpenBundles_Reference)->Arg(1000)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The manager's own share of a release: units whose files are missing hold no file, so dropping
// their last handles and the unload step are all bookkeeping (timed; opening them is not).
void BM_ReleaseUnitsWithoutFiles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Host host(FlatRows(n), false);
    ResourcesManager* m = host.Boot();
    engine::Debug::SetLogEnabled(false);
    std::vector<std::shared_ptr<ResourceRef>> refs;
    refs.reserve(static_cast<size_t>(n));
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < n; ++i) {
            m->LoadImmediate(KeyOf(i), nullptr);
            if (auto unit = m->FindLoadedUnit(KeyOf(i))) refs.push_back(unit->resourceRef());
        }
        host.player->Step(1.0 / 60);  // the units are held again: they stay
        if (m->ResourceUnitCount != n + 1) {
            state.SkipWithError("not every unit was registered");
            break;
        }
        state.ResumeTiming();
        refs.clear();
        host.player->Step(1.0 / 60);
        benchmark::DoNotOptimize(m->ResourceUnitCount);
    }
    engine::Debug::SetLogEnabled(true);
    if (m->ResourceUnitCount != 1) state.SkipWithError("units stayed registered");
    state.counters["s_per_unit"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReleaseUnitsWithoutFiles)->Arg(1000)->Arg(2000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the least such a release needs, counted handles given back to units in a hash map
// that are then queued and erased by key.
void BM_ReleaseUnitsWithoutFiles_Reference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    struct Unit {
        std::string key;
        int count = 0;
    };
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) keys.push_back(KeyOf(i));
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<std::string, std::shared_ptr<Unit>> units;
        std::vector<std::shared_ptr<Unit>> handles;
        for (auto& k : keys) {
            auto u = std::make_shared<Unit>(Unit{k, 1});
            units[k] = u;
            handles.push_back(u);
        }
        std::deque<std::shared_ptr<Unit>> queue;
        state.ResumeTiming();
        for (auto& h : handles)
            if (--h->count == 0) queue.push_back(h);
        handles.clear();
        while (!queue.empty()) {
            units.erase(queue.front()->key);
            queue.pop_front();
        }
        benchmark::DoNotOptimize(units.size());
    }
    state.counters["s_per_unit"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                      benchmark::Counter::kIs1000);
}
BENCHMARK(BM_ReleaseUnitsWithoutFiles_Reference)->Arg(1000)->Arg(2000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// An immediate load of an asset whose bundle is open, with n bundles open (each kept by a handle).
void BM_LookupWithOpenBundles(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Host host(FlatRows(n), true);
    ResourcesManager* m = host.Boot();
    std::vector<std::shared_ptr<ResourceRef>> keep;
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        keys.push_back(KeyOf(i));
        keep.push_back(m->LoadImmediate(keys.back(), nullptr).ref);
    }
    std::mt19937 rng(5);
    std::vector<size_t> order(4096);
    for (auto& o : order) o = rng() % keys.size();
    size_t at = 0;
    for (auto _ : state) {
        auto r = m->LoadImmediate(keys[order[at++ & 4095]], nullptr).ref;
        benchmark::DoNotOptimize(r.get());
    }
}
BENCHMARK(BM_LookupWithOpenBundles)->Arg(100)->Arg(1000)->Arg(10000);

// The references: the same keys found in a hash map of units, then a counted handle made on the
// unit's asset; and the lookup alone in an ordered map.
struct ReferenceUnit {
    int count = 0;
    std::shared_ptr<int> asset = std::make_shared<int>(1);
};

void BM_LookupWithOpenBundles_Reference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::unordered_map<std::string, std::shared_ptr<ReferenceUnit>> units;
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        keys.push_back(KeyOf(i));
        units[keys.back()] = std::make_shared<ReferenceUnit>();
    }
    std::mt19937 rng(5);
    std::vector<size_t> order(4096);
    for (auto& o : order) o = rng() % keys.size();
    size_t at = 0;
    for (auto _ : state) {
        std::string key = keys[order[at++ & 4095]];
        auto it = units.find(key);
        ++it->second->count;
        auto handle = std::make_shared<std::shared_ptr<int>>(it->second->asset);
        benchmark::DoNotOptimize(handle.get());
        --it->second->count;
    }
}
BENCHMARK(BM_LookupWithOpenBundles_Reference)->Arg(100)->Arg(1000)->Arg(10000);

void BM_LookupWithOpenBundles_OrderedMapReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    std::map<std::string, std::shared_ptr<ReferenceUnit>> units;
    std::vector<std::string> keys;
    for (int i = 0; i < n; ++i) {
        keys.push_back(KeyOf(i));
        units[keys.back()] = std::make_shared<ReferenceUnit>();
    }
    std::mt19937 rng(5);
    std::vector<size_t> order(4096);
    for (auto& o : order) o = rng() % keys.size();
    size_t at = 0;
    for (auto _ : state) {
        auto it = units.find(keys[order[at++ & 4095]]);
        benchmark::DoNotOptimize(it->second.get());
    }
}
BENCHMARK(BM_LookupWithOpenBundles_OrderedMapReference)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
