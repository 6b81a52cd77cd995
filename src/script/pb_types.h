#pragma once

// Type tables behind the "pb" Lua module: descriptors resolved by libprotobuf, flattened into what the
// codec needs so encoding and decoding never touch reflection. Nothing here calls into Lua.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace google::protobuf {
class Descriptor;
class DescriptorPool;
class EnumDescriptor;
class FieldDescriptor;
class FileDescriptor;
class FileDescriptorProto;
}  // namespace google::protobuf

namespace script::pb {

namespace gpb = google::protobuf;

// Same numbering as FieldDescriptor::Type, so conversion is a cast.
enum class Kind : uint8_t {
    Double = 1,
    Float,
    Int64,
    UInt64,
    Int32,
    Fixed64,
    Fixed32,
    Bool,
    String,
    Group,
    Message,
    Bytes,
    UInt32,
    Enum,
    SFixed32,
    SFixed64,
    SInt32,
    SInt64,
};

enum WireType : uint8_t { kVarint = 0, kFixed64 = 1, kLen = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

// Field and enum value names live once per VM in a Lua sequence; the tables refer to them by index so
// the codec can push a key with one lua_rawgeti instead of hashing a fresh string.
class NameInterner {
  public:
    int Intern(std::string_view name);
    size_t size() const { return names_.size(); }
    const std::string& at(size_t i) const { return names_[i]; }

  private:
    std::deque<std::string> names_;  // deque: index_ keys view into these
    std::unordered_map<std::string_view, int> index_;
};

struct MsgInfo;
struct EnumInfo;

struct FieldInfo {
    uint32_t number = 0;
    Kind kind = Kind::Int32;
    uint8_t wire = kVarint;  // wire type of a single element
    bool repeated = false;
    bool packed = false;
    bool map = false;
    bool implicit = false;  // proto3 field without presence: zero values are not written
    uint8_t tag_len = 0;
    uint8_t packed_tag_len = 0;
    uint8_t tag[5] = {};
    uint8_t packed_tag[5] = {};
    int16_t oneof = -1;  // index into MsgInfo::oneofs
    int name = 0;        // index into the interned names
    const MsgInfo* msg = nullptr;
    const EnumInfo* enm = nullptr;
    const gpb::FieldDescriptor* desc = nullptr;
};

struct MsgInfo {
    const gpb::Descriptor* desc = nullptr;
    std::vector<FieldInfo> fields;         // ascending field number, the order libprotobuf writes them
    std::vector<int32_t> slot;             // field number -> index into fields, when numbers are dense enough
    std::vector<std::vector<int>> oneofs;  // member names of each oneof (proto3 `optional` not included)
    bool map_entry = false;

    const FieldInfo* Find(uint32_t number) const {
        if (slot.empty()) return FindSparse(number);
        if (number >= slot.size() || slot[number] < 0) return nullptr;
        return &fields[static_cast<size_t>(slot[number])];
    }
    const FieldInfo* FindSparse(uint32_t number) const;
};

struct EnumInfo {
    struct Value {
        int32_t number;
        int name;
    };
    const gpb::EnumDescriptor* desc = nullptr;
    std::vector<Value> values;  // declaration order; aliases keep their first name for decoding
    std::unordered_map<int32_t, int> by_number;  // only for enums too long to scan
    std::unordered_map<std::string_view, int32_t> by_name;

    int NameOf(int32_t number) const;  // interned name index, 0 when unknown
    bool Find(std::string_view name, int32_t* number) const;
};

struct TypeEntry {
    const MsgInfo* msg = nullptr;
    const EnumInfo* enm = nullptr;
};

// One generation of loaded types. pb.clear() starts a new one; an old one lives on while a running
// encode or decode still holds it.
class Db {
  public:
    using TypeMap = std::map<std::string, TypeEntry, std::less<>>;

    Db();
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Adds the files of a serialized FileDescriptorSet. Files already loaded with the same content are
    // accepted again. Files built before a failure stay loaded.
    bool Load(const char* data, size_t size, NameInterner& names, std::string* error);

    // Accepts names with or without the leading dot.
    const TypeEntry* Find(std::string_view name) const;
    bool Remove(std::string_view name);
    // Drops one field of a message type by name, so it is neither encoded nor decoded any more; false
    // when there is no such field (a map entry's key and value cannot be dropped).
    bool RemoveField(std::string_view type, std::string_view field, const NameInterner& names);
    const TypeMap& types() const { return types_; }

  private:
    bool BuildOne(const gpb::FileDescriptorProto& proto, std::string normalized, NameInterner& names,
                  std::string* error);
    bool AddGenerated(const std::string& name, NameInterner& names, std::string* error, int depth);
    void Register(const gpb::FileDescriptor* file, NameInterner& names);
    void BuildFields(MsgInfo& m, NameInterner& names);
    FieldInfo MakeField(const gpb::FieldDescriptor* fd, int name);
    // Extensions join the fields of the type they extend, keyed by their own name (or, when a field
    // of that name exists, by their full name in brackets), so they are kept like any other field.
    void AddExtensions(const gpb::FileDescriptor* file, NameInterner& names);
    // Replaces a message's field list. The old lists are kept for the life of this generation: an
    // encode or decode that a finalizer interrupted may still be walking them.
    void ReplaceFields(MsgInfo& m, std::vector<FieldInfo> fields);
    void RegisterNames(const gpb::FileDescriptor* file);

    std::unique_ptr<gpb::DescriptorPool> pool_;
    std::map<std::string, std::string, std::less<>> files_;  // file name -> normalized proto bytes
    TypeMap types_;
    std::unordered_map<const gpb::Descriptor*, MsgInfo*> msg_by_desc_;
    std::unordered_map<const gpb::EnumDescriptor*, EnumInfo*> enum_by_desc_;
    std::deque<MsgInfo> msgs_;  // deque: the codec keeps raw pointers across later loads
    std::deque<EnumInfo> enums_;
    std::deque<std::vector<FieldInfo>> retiredFields_;
    std::deque<std::vector<int32_t>> retiredSlots_;
    std::deque<std::vector<std::vector<int>>> retiredOneofs_;
};

}  // namespace script::pb
