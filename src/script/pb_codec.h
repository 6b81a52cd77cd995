#pragma once

// Lua table <-> protobuf wire format, driven by the flattened tables of pb_types.h.

#include <cstddef>
#include <cstdlib>
#include <lua.hpp>

#include "script/pb_types.h"

namespace script::pb {

// libprotobuf's default recursion limit.
constexpr int kMaxDepth = 100;

// Encoder output, kept by the VM between calls. malloc'd so that growing it cannot throw.
struct Buffer {
    char* data = nullptr;
    size_t len = 0;
    size_t cap = 0;

    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { std::free(data); }

    bool Reserve(size_t extra) { return cap - len >= extra || Grow(extra); }
    bool Grow(size_t extra);
    void Release();
};

// Trivially destructible on purpose: it lives in frames that a Lua error may unwind.
struct CodecError {
    struct Step {
        const char* name;   // field name, or nullptr for an element index
        lua_Integer index;  // 1-based element of a repeated field
    };
    static constexpr int kMaxSteps = 24;

    char message[200];
    Step steps[kMaxSteps];  // innermost first
    int depth;
    bool truncated;

    void Reset() {
        message[0] = '\0';
        depth = 0;
        truncated = false;
    }
    void Field(const char* name) { Add({name, 0}); }
    void Index(lua_Integer index) { Add({nullptr, index}); }
    void Add(Step step) {
        if (depth < kMaxSteps)
            steps[depth++] = step;
        else
            truncated = true;
    }
    // "field 'phones[2].number': <message>", or just the message when no field is involved.
    void Format(char* out, size_t size) const;
};

// Encodes the table at absolute stack index `table`. `names` is the stack index of the interned names.
// Runs no Lua code and raises no Lua error of its own, which is what lets `out` be shared per VM.
bool Encode(lua_State* L, int names, int table, const MsgInfo& msg, Buffer& out, CodecError& err);

// Decodes into the table on top of the stack.
bool Decode(lua_State* L, int names, const MsgInfo& msg, const char* data, size_t size, CodecError& err);

}  // namespace script::pb
