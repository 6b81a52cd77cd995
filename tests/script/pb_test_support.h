#pragma once

// Shared fixture for the "pb" module tests: the .proto files under fixtures/ compiled by protoc into the
// FileDescriptorSet that scripts would load, a libprotobuf reference pool built from the same set, and
// Lua VMs with the module registered.

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "script/pb_module.h"

namespace pbtest {

namespace gpb = google::protobuf;

inline std::string FixtureDir() {
    const char* env = std::getenv("HOST_SOURCE_DIR");
    return std::string(env ? env : HOST_SOURCE_DIR) + "/tests/script/fixtures";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs protoc the way a project would: --include_imports, so the set is self-contained.
inline std::string CompileFixtures(const std::vector<std::string>& files) {
    std::string out = ::testing::TempDir() + "pb_fixtures_" + std::to_string(getpid()) + ".pb";
    std::string cmd = "protoc --include_imports -I'" + FixtureDir() + "' --descriptor_set_out='" + out + "'";
    for (const std::string& f : files) cmd += " '" + f + "'";
    int rc = std::system(cmd.c_str());
    std::string bytes = ReadFile(out);
    std::remove(out.c_str());
    if (rc != 0 || bytes.empty()) ADD_FAILURE() << "protoc failed (" << rc << "): " << cmd;
    return bytes;
}

// A parameter's printed form, which also names the ctest case: only characters safe in test names.
inline std::string CaseName(const std::string& type, const std::string& body) {
    std::string out = type + "/";
    for (char c : body) {
        bool keep = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '=';
        if (keep)
            out += c;
        else if (out.back() != '_')
            out += '_';
    }
    return out;
}

inline std::string Hex(const std::string& s) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// The reference side: the same files in a libprotobuf pool, and DynamicMessage built from it.
class Schema {
  public:
    explicit Schema(const std::string& set_bytes) : set_bytes_(set_bytes) {
        gpb::FileDescriptorSet set;
        EXPECT_TRUE(set.ParseFromString(set_bytes));
        for (const auto& file : set.file()) EXPECT_NE(pool_.BuildFile(file), nullptr) << file.name();
    }

    const std::string& set_bytes() const { return set_bytes_; }
    const gpb::DescriptorPool& pool() const { return pool_; }

    std::unique_ptr<gpb::Message> New(const std::string& type) {
        const gpb::Descriptor* d = pool_.FindMessageTypeByName(type);
        EXPECT_NE(d, nullptr) << type;
        return std::unique_ptr<gpb::Message>(factory_.GetPrototype(d)->New());
    }

    std::unique_ptr<gpb::Message> FromText(const std::string& type, const std::string& text) {
        auto msg = New(type);
        EXPECT_TRUE(gpb::TextFormat::ParseFromString(text, msg.get())) << type << ": " << text;
        return msg;
    }

    // Every message and enum type, with the leading dot, sorted.
    std::vector<std::string> TypeNames() const {
        std::vector<std::string> names;
        gpb::FileDescriptorSet set;
        set.ParseFromString(set_bytes_);
        for (const auto& fp : set.file()) {
            const gpb::FileDescriptor* f = pool_.FindFileByName(fp.name());
            for (int i = 0; i < f->enum_type_count(); ++i)
                names.push_back("." + f->enum_type(i)->full_name());
            for (int i = 0; i < f->message_type_count(); ++i) AddMessage(f->message_type(i), &names);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    static void AddMessage(const gpb::Descriptor* d, std::vector<std::string>* names) {
        names->push_back("." + d->full_name());
        for (int i = 0; i < d->enum_type_count(); ++i) names->push_back("." + d->enum_type(i)->full_name());
        for (int i = 0; i < d->nested_type_count(); ++i) AddMessage(d->nested_type(i), names);
    }

    std::string set_bytes_;
    gpb::DescriptorPool pool_;
    gpb::DynamicMessageFactory factory_{&pool_};
};

// common.proto, scalars.proto and legacy.proto, compiled once for the whole test program.
inline Schema& Fixtures() {
    static Schema* schema = new Schema(CompileFixtures({"scalars.proto", "legacy.proto"}));
    return *schema;
}

// Lua helpers shared by the tests: deep comparison and a stable dump for failure messages.
inline const char* kLuaPrelude = R"lua(
function same(a, b)
  if type(a) ~= type(b) then return false end
  if type(a) ~= "table" then return a == b end
  for k, v in pairs(a) do if not same(v, b[k]) then return false end end
  for k in pairs(b) do if a[k] == nil then return false end end
  return true
end

function show(v)
  if type(v) == "string" then return string.format("%q", v) end
  if type(v) ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(x, y) return tostring(x) < tostring(y) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = "[" .. show(k) .. "]=" .. show(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
)lua";

// A VM with the module registered as `pb` and the prelude run. Set `load` false for an empty registry.
class Vm {
  public:
    explicit Vm(bool load = true) : L(luaL_newstate()) {
        luaL_openlibs(L);
        script::RegisterPb(L);
        EXPECT_EQ(Run(std::string("pb = require 'pb'\n") + kLuaPrelude), "");
        if (load) {
            SetString("fixtures", Fixtures().set_bytes());
            EXPECT_EQ(Run("assert(pb.load(fixtures))"), "");
        }
    }
    ~Vm() { lua_close(L); }
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    // Runs a chunk: "" on success, else the error message.
    std::string Run(const std::string& code) {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK ||
            lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
            lua_pop(L, 1);
            return err;
        }
        return "";
    }

    // Value of `return <expr>` as a string (tostring for non-strings).
    std::string Eval(const std::string& expr) {
        std::string code = "return " + expr;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK ||
            lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
            lua_pop(L, 1);
            ADD_FAILURE() << expr << ": " << err;
            return "<error>";
        }
        size_t len = 0;
        const char* s = luaL_tolstring(L, -1, &len);
        std::string out(s, len);
        lua_pop(L, 2);
        return out;
    }

    void SetString(const char* name, const std::string& bytes) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }

    std::string GetString(const char* name) {
        lua_getglobal(L, name);
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        std::string out = s ? std::string(s, len) : std::string();
        lua_pop(L, 1);
        return out;
    }

    lua_State* L;
};

}  // namespace pbtest
