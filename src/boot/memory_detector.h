// The developer overlay of the process's allocation figures. The developer console creates one, but
// nothing registers its drawing, so it is never shown.
#pragma once

#include <array>
#include <string>

class MemoryDetector {
public:
    MemoryDetector();

    double ByteToM = 0;  // bytes to decimal megabytes
    std::string TotalAllocMemroyFormation = "Alloc Memory : {0}M";
    std::string TotalReservedMemoryFormation = "Reserved Memory : {0}M";
    std::string TotalUnusedReservedMemoryFormation = "Unused Reserved: {0}M";
    std::string ScriptHeapFormation = "Script Heap : {0}M";
    std::string ScriptUsedFormation = "Script Used : {0}M";
    int x = 0, y = 0, w = 0, h = 0;

    void Init() {}
    // x 5, y 1000, w 1000, h 48; the five rows stacked from y down.
    void ResetGUISize();
    // The five label texts, each in the rectangle of its row: allocated (resident), reserved
    // (virtual), unused reserved, script heap and used script heap (the Lua VM's memory).
    std::array<std::string, 5> OnGUI();
    // Row k (0 to 4) as x, y + k * h, w, h.
    std::array<int, 4> RowRect(int k) const { return {x, y + k * h, w, h}; }
};
