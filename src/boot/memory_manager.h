// The memory monitor: re-reads the device's memory figures every half second of game time and
// answers the engine's low-memory event (off Android it also frees assets and tells Lua).
#pragma once

#include <cstdint>
#include <string>

// Memory figures in bytes.
struct MemoryInfoRecord {
    std::int64_t memtotal = 0, memfree = 0, memused = 0, memavailable = 0, active = 0, inactive = 0, cached = 0,
                 swapcached = 0, swaptotal = 0, swapfree = 0;
};

class MemoryInfo {
public:
    using meminf = MemoryInfoRecord;
    static inline meminf minf;
    static constexpr int limitNum = 100;

    static bool GetMemoryInfo() { return getMemInfo(); }
    // Reads the meminfo file (the setting "meminfoPath", "/proc/meminfo" by default); false when absent.
    static bool getMemInfo();
    // The first run of digits, as kB, in bytes; -1 when the text has none.
    static std::int64_t mVal(const std::string& s);
    static float GetMemoryLimit();
    static void gc_Collect();
    static std::string MeminfoPath();
};

class MemoryManager {
public:
    static inline bool OpenAutoMemoryClean = true;
    static inline double totalReservedMemory = 0, totalAllocatedMemory = 0;
    static inline float freeMemory = 0, allMemory = 0, usedMemory = 0;
    static inline float UpdateMemoryTime = 0.5f;
    static inline float tempTime = 0;

    static void Init();
    static void Update() { MonitorMemorySize(); }
    static void MonitorMemorySize();
    static bool NeedReleaseMemory();
    static void OnLowMemoryCallBack();
    static void FreeMemory();
    static void FreeHeapMemory() {}
    static double ByteToM(std::int64_t byteCount) { return static_cast<double>(byteCount) / 1048576.0; }
    // The editor's memory box on the developer test root's GUI pass.
    static void GUI();
    // The box's text.
    static std::string GUIText();

    // Type-initialisation state again (tests).
    static void Reset();

private:
    static inline int lowMemoryHandler_ = 0;
};
