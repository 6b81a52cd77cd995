#include "boot/memory_detector.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "engine/type_registry.h"
#include "boot/lua_manager.h"
#include "script/env.h"

ENGINE_REGISTER_TYPE(MemoryDetector, "MemoryDetector") {
    type.Constructor<>()
        .Field("ByteToM", &MemoryDetector::ByteToM)
        .Field("TotalAllocMemroyFormation", &MemoryDetector::TotalAllocMemroyFormation)
        .Field("TotalReservedMemoryFormation", &MemoryDetector::TotalReservedMemoryFormation)
        .Field("TotalUnusedReservedMemoryFormation", &MemoryDetector::TotalUnusedReservedMemoryFormation)
        .Field("ScriptHeapFormation", &MemoryDetector::ScriptHeapFormation)
        .Field("ScriptUsedFormation", &MemoryDetector::ScriptUsedFormation)
        .Field("x", &MemoryDetector::x)
        .Field("y", &MemoryDetector::y)
        .Field("w", &MemoryDetector::w)
        .Field("h", &MemoryDetector::h)
        .Method("Init", &MemoryDetector::Init)
        .Method("ResetGUISize", &MemoryDetector::ResetGUISize)
        .Method("OnGUI", +[](MemoryDetector* d) {
            auto labels = d->OnGUI();
            return std::vector<std::string>(labels.begin(), labels.end());
        });
}

namespace {

std::string Format(const std::string& pattern, double megabytes) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", megabytes);
    std::string out = pattern;
    auto at = out.find("{0}");
    if (at != std::string::npos) out.replace(at, 3, number);
    return out;
}

// Resident and virtual size of the process in bytes, from /proc/self/statm; zeros when unreadable.
std::pair<double, double> ProcessMemory() {
    std::ifstream in("/proc/self/statm");
    double pages = 0, resident = 0;
    if (!(in >> pages >> resident)) return {0, 0};
    double page = static_cast<double>(::sysconf(_SC_PAGESIZE));
    return {resident * page, pages * page};
}

}  // namespace

MemoryDetector::MemoryDetector() : ByteToM(0.000001) {}

void MemoryDetector::ResetGUISize() {
    x = 5;
    y = 1000;
    w = 1000;
    h = 48;
}

std::array<std::string, 5> MemoryDetector::OnGUI() {
    ResetGUISize();
    auto [allocated, reserved] = ProcessMemory();
    double script = 0;
    if (LuaManager* lua = LuaManager::Instance().get())
        if (auto env = lua->Env(); env && env->IsAlive()) script = static_cast<double>(env->MemoryInUse());
    return {Format(TotalAllocMemroyFormation, allocated * ByteToM), Format(TotalReservedMemoryFormation, reserved * ByteToM),
            Format(TotalUnusedReservedMemoryFormation, (reserved - allocated) * ByteToM),
            Format(ScriptHeapFormation, script * ByteToM), Format(ScriptUsedFormation, script * ByteToM)};
}
