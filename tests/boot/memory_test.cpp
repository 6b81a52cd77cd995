/*
 * Checks how memory figures are read, refreshed and acted on. A temporary file takes the place of
 * the system's meminfo, and the tests raise the GameRoot update events by hand after stepping the
 * player. Figures go from the file into MemoryInfo::minf in bytes and from there into
 * MemoryManager in megabytes. All of this state is static, so it is reset before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/global_event.h"
#include "engine/platform/application.h"
#include "engine/platform/java_bridge.h"
#include "engine/log.h"
#include "engine/player.h"
#include "boot/game_root.h"
#include "boot/memory_manager.h"
#include "boot/zorn_event_lua_helper.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct MemoryTest : ::testing::Test {
    fs::path file = fs::temp_directory_path() / ("meminfo-" + std::to_string(::getpid()));
    void SetUp() override {
        Application::Reset();
        GameRoot::ResetStatics();
        ZornEventLuaHelper::Reset();
        MemoryManager::Reset();
        Application::settings().extra["meminfoPath"] = file.string();
    }
    void TearDown() override {
        MemoryManager::Reset();
        ZornEventLuaHelper::Reset();
        GameRoot::ResetStatics();
        Application::Reset();
        fs::remove(file);
    }
    void WriteMeminfo(const std::string& text) { std::ofstream(file) << text; }
    Player player;
    LogCapture log;
};

// Holds keys that contain or resemble one another, such as Active, Inactive and Active(anon), plus
// lines without a unit or a number, to catch loose matching.
const char* kMeminfo =
    "MemTotal:        4096000 kB\n"
    "MemFree:          512000 kB\n"
    "MemAvailable:    1024000 kB\n"
    "Buffers:           10000 kB\n"
    "Cached:           300000 kB\n"
    "SwapCached:         2000 kB\n"
    "Active:           700000 kB\n"
    "Inactive:         800000 kB\n"
    "Active(anon):      50000 kB\n"
    "HugePages_Total:       0\n"
    "Hugepagesize:       2048 kB\n"
    "DirectMap4k:  no digits here\n"
    "SwapTotal:             0 kB\n";

}  // namespace

TEST_F(MemoryTest, FiguresComeFromExactKeys) {
    WriteMeminfo(kMeminfo);
    ASSERT_TRUE(MemoryInfo::getMemInfo());
    auto& m = MemoryInfo::minf;
    EXPECT_EQ(m.memtotal, 4096000LL * 1024);
    EXPECT_EQ(m.active, 700000LL * 1024);  // not "Inactive:" nor "Active(anon):"
    EXPECT_EQ(m.inactive, 800000LL * 1024);
    EXPECT_EQ(m.cached, 300000LL * 1024);
    EXPECT_EQ(m.swapcached, 2000LL * 1024);
    // Used memory is the total less MemAvailable, not less MemFree.
    EXPECT_EQ(m.memused, (4096000LL - 1024000LL) * 1024);

    MemoryManager::Init();
    player.Step(0.016);
    GameRoot::s_OnApplicationLateUpdate();
    // kB divided by 1024: 4096000 gives 4000, MemFree 512000 gives 500, and used 3072000 gives
    // 3000.
    EXPECT_FLOAT_EQ(MemoryManager::allMemory, 4000);
    EXPECT_FLOAT_EQ(MemoryManager::freeMemory, 500);
    EXPECT_FLOAT_EQ(MemoryManager::usedMemory, 3000);
    EXPECT_FALSE(MemoryManager::NeedReleaseMemory());  // no limit off the iPhone

    fs::remove(file);
    EXPECT_FALSE(MemoryInfo::getMemInfo());
}

TEST_F(MemoryTest, ReadsEveryHalfSecondOfScaledTime) {
    WriteMeminfo("MemTotal: 1024 kB\nMemAvailable: 1024 kB\n");
    MemoryManager::Init();
    // The step advances the clock first, then the late-update event lets the manager compare it
    // with its last reading. 0.125 is exact in binary, so the sums below carry no rounding error.
    auto tick = [&](double dt) {
        player.Step(dt);
        GameRoot::s_OnApplicationLateUpdate();
    };
    tick(0.125);  // first check reads at once
    EXPECT_FLOAT_EQ(MemoryManager::allMemory, 1);
    WriteMeminfo("MemTotal: 2048 kB\nMemAvailable: 1024 kB\n");
    // Four ticks make exactly 0.5 s since the last reading, which is not yet enough; the fifth
    // brings 0.625 s and triggers it.
    for (int i = 0; i < 4; ++i) tick(0.125);
    EXPECT_FLOAT_EQ(MemoryManager::allMemory, 1);
    tick(0.125);
    EXPECT_FLOAT_EQ(MemoryManager::allMemory, 2);
    WriteMeminfo("MemTotal: 4096 kB\nMemAvailable: 1024 kB\n");
    tick(0.125);
    player.set_timeScale(0);
    // These ticks last 2.5 s in real time but add nothing to scaled time, so the new file stays
    // unread.
    for (int i = 0; i < 20; ++i) tick(0.125);
    EXPECT_FLOAT_EQ(MemoryManager::allMemory, 2);
}

TEST_F(MemoryTest, LowMemoryOnlyWarnsOnAndroidAndFreesElsewhere) {
    std::vector<std::string> delivered;
    int freeEvents = 0;
    GlobalEvent::AddEvent(MemoryEvent::FreeMemory, services::EventHandle([&](const services::EventArgs&) { ++freeEvents; }), false);
    ZornEventLuaHelper::Init();
    ZornEventLuaHelper::HostDispatchEventToLuaHandler =
        boot::HostDispatchEventToLua([&](const std::string& name, const services::EventArgs&) { delivered.push_back(name); });
    MemoryManager::Init();

    player.LowMemory();
    // The Lua side gets its events on the update, so the handler's list is meaningful only after
    // this call.
    GameRoot::s_OnApplicationUpdate();
    EXPECT_TRUE(log.Contains(LogType::Warning, "低内存警告！！！"));
    EXPECT_EQ(freeEvents, 0);
    EXPECT_TRUE(delivered.empty());

    Application::settings().platform = RuntimePlatform::WindowsPlayer;
    player.LowMemory();
    GameRoot::s_OnApplicationUpdate();
    EXPECT_EQ(freeEvents, 1);
    EXPECT_EQ(delivered, (std::vector<std::string>{"FreeMemory"}));
    EXPECT_EQ(EngineSettings::unusedAssetUnloads, 1);
    EXPECT_EQ(EngineSettings::garbageCollections, 1);
    // The listener refers to a local counter and must be gone before the test returns.
    GlobalEvent::RemoveEvent(MemoryEvent::FreeMemory);
}

TEST_F(MemoryTest, LimitsConversionsAndTheJavaCollection) {
    Application::settings().platform = RuntimePlatform::IPhonePlayer;
    struct Case {
        std::int64_t total;
        float limit;
    };
    // The totals are one byte below 512 MiB, 1 GiB and 2 GiB, then 2 GiB itself. That last byte
    // moves the limit from 1295 to 1940. The field is set directly, so no file is read.
    for (Case c : {Case{536870911, 225}, Case{1073741823, 545}, Case{2147483647, 1295}, Case{2147483648LL, 1940}}) {
        MemoryInfo::minf.memtotal = c.total;
        EXPECT_EQ(MemoryInfo::GetMemoryLimit(), c.limit) << c.total;
    }
    EXPECT_EQ(MemoryManager::ByteToM(1048576), 1.0);
    // The number is taken as kB: 123 becomes 125952 bytes. Text without digits gives -1, which
    // cannot be mistaken for a real size.
    EXPECT_EQ(MemoryInfo::mVal("memtotal:123kb"), 123 * 1024);
    EXPECT_EQ(MemoryInfo::mVal("none"), -1);
    JavaBridge::ClearCalls();
    MemoryInfo::gc_Collect();
    auto calls = JavaBridge::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].className, "java.lang.System");
    EXPECT_EQ(calls[0].method, "gc");
    EXPECT_TRUE(calls[0].isStatic);
}
