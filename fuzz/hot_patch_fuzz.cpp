// Patch files: the input is a patch file's bytes. It is parsed and, when it parses, loaded against
// the registry (its sources compiled, never run). Errors are expected, crashes and leaks are not.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "script/hot_patch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::istringstream in(bytes);
        script::HotPatch::Load(in);
    } catch (const script::PatchError&) {
    }
    script::HotPatch::Clear();
    return 0;
}
