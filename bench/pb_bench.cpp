// pb.encode / pb.decode from Lua beside libprotobuf's reflection path (DynamicMessage) on the same
// address-book message, timed in the same run. "speedup" is libprotobuf's time over ours.

#include <benchmark/benchmark.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "script/pb_module.h"

namespace {

namespace gpb = google::protobuf;

// The one schema for both sides: the fixture builds libprotobuf's pool from it and hands the same
// descriptor, serialized, to pb.load. A type_name starts with a dot because it is fully qualified.
const char kAddressBook[] = R"(
  name: "addressbook.proto" package: "tutorial" syntax: "proto3"
  message_type {
    name: "Person"
    field { name: "name" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "id" number: 2 label: LABEL_OPTIONAL type: TYPE_INT32 }
    field { name: "email" number: 3 label: LABEL_OPTIONAL type: TYPE_STRING }
    field { name: "phones" number: 4 label: LABEL_REPEATED type: TYPE_MESSAGE
            type_name: ".tutorial.Person.PhoneNumber" }
    nested_type {
      name: "PhoneNumber"
      field { name: "number" number: 1 label: LABEL_OPTIONAL type: TYPE_STRING }
      field { name: "type" number: 2 label: LABEL_OPTIONAL type: TYPE_ENUM
              type_name: ".tutorial.Person.PhoneType" }
    }
    enum_type {
      name: "PhoneType"
      value { name: "MOBILE" number: 0 }
      value { name: "HOME" number: 1 }
      value { name: "WORK" number: 2 }
    }
  }
)";

// descriptor_set must be a global before this runs. C++ fetches the functions and person_bytes by
// name, so they are globals; encode, decode and T are locals, which spares the timed loops a
// global lookup per call. round_trip passes each decoded table to the next encode, so from the
// second pass on it encodes what decode built.
const char kLuaSetup[] = R"(
  local pb = require "pb"
  assert(pb.load(descriptor_set))
  local encode, decode = pb.encode, pb.decode
  local T = "tutorial.Person"
  person = {
    name = "John Doe", id = 1234, email = "jdoe@example.com",
    phones = {{number = "555-4321", type = "HOME"}, {number = "555-1234", type = "WORK"}},
  }
  person_bytes = encode(T, person)
  function round_trip(n)
    local msg = person
    for _ = 1, n do msg = decode(T, encode(T, msg)) end
  end
  function encode_only(n)
    for _ = 1, n do encode(T, person) end
  end
  function decode_only(n)
    local bytes = person_bytes
    for _ = 1, n do decode(T, bytes) end
  end
)";

void Die(const char* what) {
    std::fprintf(stderr, "pb_bench: %s\n", what);
    std::abort();
}

// Holds one Lua state and one libprotobuf message that carry the same person. The constructor
// aborts unless both sides produce identical bytes, so the timings that follow compare equal work.
class Fixture {
  public:
    Fixture() : L(luaL_newstate()) {
        gpb::FileDescriptorProto file;
        if (!gpb::TextFormat::ParseFromString(kAddressBook, &file)) Die("bad address book descriptor");
        if (!pool_.BuildFile(file)) Die("address book does not build");
        gpb::FileDescriptorSet set;
        *set.add_file() = file;

        luaL_openlibs(L);
        script::RegisterPb(L);
        std::string bytes = set.SerializeAsString();
        // The length is passed because the descriptor holds zero bytes, such as the number of
        // MOBILE, and a C string would end there.
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, "descriptor_set");
        if (luaL_dostring(L, kLuaSetup) != LUA_OK) Die(lua_tostring(L, -1));

        lua_getglobal(L, "person_bytes");
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        wire_.assign(s, len);
        lua_pop(L, 1);

        prototype_ = factory_.GetPrototype(pool_.FindMessageTypeByName("tutorial.Person"));
        message_.reset(prototype_->New());
        // Besides checking the bytes, this parse leaves message_ filled, which the encode
        // benchmark needs since it serializes without parsing first. The person takes 59 bytes: 10
        // for the name, 3 for the id, 18 for the email and 14 for each phone.
        if (!message_->ParseFromString(wire_)) Die("libprotobuf cannot parse our bytes");
        std::string again;
        message_->SerializeToString(&again);
        if (again != wire_) Die("libprotobuf writes different bytes than pb.encode");
    }
    ~Fixture() { lua_close(L); }

    // Runs the Lua function `fn` for n operations; returns seconds.
    double Lua(const char* fn, int n) {
        lua_getglobal(L, fn);
        lua_pushinteger(L, n);
        auto t0 = std::chrono::steady_clock::now();
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) Die(lua_tostring(L, -1));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    template <typename Fn>
    double Native(int n, Fn&& fn) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) fn();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    lua_State* L;
    gpb::DescriptorPool pool_;
    // Declared after pool_ and before message_: members are destroyed in reverse, so the message
    // goes before the factory that made its type, and the factory before its pool.
    gpb::DynamicMessageFactory factory_{&pool_};
    const gpb::Message* prototype_ = nullptr;
    std::unique_ptr<gpb::Message> message_;
    std::string wire_;
    std::string out_;
};

constexpr int kBatch = 256;

// Each iteration runs a batch of ours and then one of the reference, but reports only ours as its
// time. With totals of 512 µs and 256 µs over 256 operations, ours_ns is 2000, libprotobuf_ns is
// 1000 and speedup is 0.5; above 1 means the Lua side is faster.
template <typename Ref>
void Compare(benchmark::State& state, const char* lua_fn, Ref&& ref) {
    Fixture f;
    double ours = 0, theirs = 0;
    int64_t ops = 0;
    for (auto _ : state) {
        double a = f.Lua(lua_fn, kBatch);
        double b = f.Native(kBatch, [&] { ref(f); });
        ours += a;
        theirs += b;
        ops += kBatch;
        state.SetIterationTime(a);
    }
    state.SetItemsProcessed(ops);
    state.counters["ours_ns"] = ours * 1e9 / static_cast<double>(ops);
    state.counters["libprotobuf_ns"] = theirs * 1e9 / static_cast<double>(ops);
    state.counters["speedup"] = theirs / ours;
}

// Lua table -> bytes -> Lua table, against bytes -> DynamicMessage -> bytes.
void BM_PbRoundTrip(benchmark::State& state) {
    Compare(state, "round_trip", [](Fixture& f) {
        f.message_->ParseFromString(f.wire_);
        f.message_->SerializeToString(&f.out_);
        benchmark::DoNotOptimize(f.out_.data());
    });
}

void BM_PbEncode(benchmark::State& state) {
    Compare(state, "encode_only", [](Fixture& f) {
        f.message_->SerializeToString(&f.out_);
        benchmark::DoNotOptimize(f.out_.data());
    });
}

void BM_PbDecode(benchmark::State& state) {
    Compare(state, "decode_only", [](Fixture& f) {
        // Parsing clears the message first, so phones do not pile up over the batch.
        f.message_->ParseFromString(f.wire_);
        benchmark::DoNotOptimize(f.message_.get());
    });
}

// Without manual time the value given to SetIterationTime would not be used, and the reported time
// would take in the reference batch.
BENCHMARK(BM_PbRoundTrip)->UseManualTime();
BENCHMARK(BM_PbEncode)->UseManualTime();
BENCHMARK(BM_PbDecode)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
