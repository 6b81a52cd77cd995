// The hot-patch runtime: a patch file (docs/hot-patch-format.md) names host methods that scripts
// reach and gives each a Lua replacement. Once loaded, every script call of such a method, in every
// VM, runs the replacement; host code calling the method directly is not affected. Main thread only.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
struct TypeInfo;
}

namespace script {

// What is wrong with a patch: damaged, too large, or naming a method the host does not have.
class PatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HotPatch {
public:
    static constexpr char kMagic[8] = {'G', 'H', 'P', 'A', 'T', 'C', 'H', '\x1a'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::uint32_t kMaxMethods = 4096;
    static constexpr std::uint16_t kMaxNameBytes = 512;
    static constexpr std::uint32_t kMaxSourceBytes = 4u << 20;
    static constexpr std::uint64_t kMaxFileBytes = 64u << 20;

    enum class Kind : std::uint8_t { Instance = 0, Static = 1 };

    struct Method {
        std::string className;  // the full name scripts use under Host, e.g. "EngineBridge.Resource.ResourceRef"
        std::string methodName;
        Kind kind = Kind::Instance;
        // A Lua chunk run once per VM with the original method as its argument; it returns the
        // replacement (called with self first for an instance method).
        std::string source;
    };

    // The methods of a patch, read with every size checked; throws PatchError.
    static std::vector<Method> Parse(std::istream& in);
    // Parses the patch, checks every method against the type registry and that each source
    // compiles, then replaces the methods of the patch loaded before (all or nothing); throws
    // PatchError and changes nothing on failure.
    static void Load(std::istream& in);
    // The bytes of a patch file holding `methods`.
    static std::string Write(const std::vector<Method>& methods);
    // Forgets the loaded patch: scripts reach the host's own methods again.
    static void Clear();
    // Methods the loaded patch replaces.
    static std::size_t Count();

    // For the binding: the replacement of `name` as reached from class `cls`, which resolves to
    // the method defined on `definer` (classes from `cls` up to `definer` are searched); null when
    // none is patched.
    struct Entry {
        std::uint64_t id = 0;  // unique across loads
        std::string display;   // "Class.Method"
        std::string chunkName;
        std::string source;
    };
    static const Entry* Find(const engine::TypeInfo* cls, const engine::TypeInfo* definer, const std::string& name,
                             bool isStatic);
    // Changes with each load and clear; zero while no patch was ever loaded.
    static std::uint64_t generation();
};

}  // namespace script
