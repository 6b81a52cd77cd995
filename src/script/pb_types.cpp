/*
 * Turns serialized descriptor sets into the flat message and enum tables the codec reads. Load
 * checks the whole set against files_, then builds files in dependency order; each one goes
 * through the pool, is recorded in files_ and has its types, fields and extensions registered, in
 * that order. The pool owns the descriptors the tables point at, so it must outlive them. Removing
 * a type only takes its name out of types_, and loading the same file again puts the name back. A
 * field list that gets replaced is retired, not freed.
 */
#include "script/pb_types.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <climits>
#include <functional>

namespace script::pb {

namespace {

constexpr int kMaxGeneratedDepth = 32;
// Register fills by_number only above this count and NameOf reads it only above it, so both must
// use the same limit: 16 values are scanned, 17 are hashed.
constexpr size_t kEnumScanLimit = 16;

uint8_t WireOf(Kind kind) {
    switch (kind) {
        case Kind::Double:
        case Kind::Fixed64:
        case Kind::SFixed64:
            return kFixed64;
        case Kind::Float:
        case Kind::Fixed32:
        case Kind::SFixed32:
            return kFixed32;
        case Kind::String:
        case Kind::Bytes:
        case Kind::Message:
            return kLen;
        case Kind::Group:
            return kStartGroup;
        default:
            return kVarint;
    }
}

// Writes a varint, seven bits at a time from the low end, with the high bit set on all but the
// last byte. Field 16 with kLen is (16 << 3) | 2 = 130, written as 0x82 0x01. A 32-bit value takes
// at most five bytes, which is the size of the tag arrays in FieldInfo.
uint8_t WriteTag(uint8_t* out, uint32_t value) {
    uint8_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<uint8_t>(value);
    return n;
}

void StripJsonNames(gpb::DescriptorProto* msg) {
    for (auto& f : *msg->mutable_field()) f.clear_json_name();
    for (auto& f : *msg->mutable_extension()) f.clear_json_name();
    for (auto& nested : *msg->mutable_nested_type()) StripJsonNames(&nested);
}

// protoc fills json_name and may add source info, FileDescriptor::CopyTo does neither, and "proto2" is
// the default syntax: compare files with all of that taken out so the same file always matches itself.
std::string Normalized(gpb::FileDescriptorProto proto) {
    // proto is a copy, so the message the caller passes to the pool keeps its json names.
    proto.clear_source_code_info();
    for (auto& msg : *proto.mutable_message_type()) StripJsonNames(&msg);
    for (auto& f : *proto.mutable_extension()) f.clear_json_name();
    if (proto.syntax() == "proto2") proto.clear_syntax();
    return proto.SerializeAsString();
}

class FirstError : public gpb::DescriptorPool::ErrorCollector {
  public:
    void AddError(const std::string& filename, const std::string& element, const gpb::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) return;
        text = filename;
        if (!element.empty()) text += ": " + element;
        text += ": " + message;
    }
    std::string text;
};

template <typename Fn>
void ForEachMessage(const gpb::Descriptor* d, const Fn& fn) {
    fn(d);
    for (int i = 0; i < d->nested_type_count(); ++i) ForEachMessage(d->nested_type(i), fn);
}

}  // namespace

// Returns a 1-based index, taken from the size after insertion, which leaves 0 free to mean no
// name. names_ itself is 0-based, so callers use at(index - 1): the first name gets index 1 and is
// read with at(0).
int NameInterner::Intern(std::string_view name) {
    auto it = index_.find(name);
    if (it != index_.end()) return it->second;
    const std::string& stored = names_.emplace_back(name);
    int index = static_cast<int>(names_.size());
    // The key must view the stored string, not the argument, whose memory may be gone after the
    // call.
    index_.emplace(stored, index);
    return index;
}

const FieldInfo* MsgInfo::FindSparse(uint32_t number) const {
    auto it = std::lower_bound(fields.begin(), fields.end(), number,
                               [](const FieldInfo& f, uint32_t n) { return f.number < n; });
    return it != fields.end() && it->number == number ? &*it : nullptr;
}

// Both branches give an alias its first declared name: the scan stops at the first match, and
// by_number was filled with emplace, which keeps the earlier entry. With A = 1 and B = 1, number 1
// yields A.
int EnumInfo::NameOf(int32_t number) const {
    if (values.size() <= kEnumScanLimit) {
        for (const Value& v : values)
            if (v.number == number) return v.name;
        return 0;
    }
    auto it = by_number.find(number);
    return it == by_number.end() ? 0 : it->second;
}

bool EnumInfo::Find(std::string_view name, int32_t* number) const {
    auto it = by_name.find(name);
    if (it == by_name.end()) return false;
    *number = it->second;
    return true;
}

Db::Db() : pool_(std::make_unique<gpb::DescriptorPool>()) {}
Db::~Db() = default;

// One leading dot is dropped, so .pkg.Msg and pkg.Msg reach the same entry. The pointer stays
// valid until that name is removed or the Db goes away, as map nodes do not move.
const TypeEntry* Db::Find(std::string_view name) const {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

bool Db::Remove(std::string_view name) {
    if (!name.empty() && name.front() == '.') name.remove_prefix(1);
    auto it = types_.find(name);
    if (it == types_.end()) return false;
    types_.erase(it);
    return true;
}

bool Db::Load(const char* data, size_t size, NameInterner& names, std::string* error) {
    if (size > static_cast<size_t>(INT_MAX)) {
        *error = "descriptor set too large";
        return false;
    }
    gpb::FileDescriptorSet set;
    // The partial parse does not log; required fields are checked after.
    if (!set.ParsePartialFromArray(data, static_cast<int>(size)) || !set.IsInitialized()) {
        *error = "bytes are not a FileDescriptorSet";
        return false;
    }

    // Check every file against what is loaded before building any, so a conflict changes nothing.
    const int count = set.file_size();
    std::vector<std::string> normalized(static_cast<size_t>(count));
    std::map<std::string, int, std::less<>> by_name;
    std::vector<int> todo;
    for (int i = 0; i < count; ++i) {
        const gpb::FileDescriptorProto& file = set.file(i);
        if (file.name().empty()) {
            *error = "descriptor set has a file without a name";
            return false;
        }
        normalized[static_cast<size_t>(i)] = Normalized(file);
        // emplace keeps the first position of a repeated name. If file a stands at 0 and 3,
        // it->second is 0, the two normalized texts are compared, and an identical copy is
        // skipped.
        auto [it, fresh] = by_name.emplace(file.name(), i);
        if (!fresh) {
            if (normalized[static_cast<size_t>(it->second)] != normalized[static_cast<size_t>(i)]) {
                *error = "file '" + file.name() + "' appears twice with different content";
                return false;
            }
            continue;
        }
        auto loaded = files_.find(file.name());
        if (loaded == files_.end()) {
            todo.push_back(i);
        } else if (loaded->second != normalized[static_cast<size_t>(i)]) {
            *error = "file '" + file.name() + "' is already loaded with different content";
            return false;
        }
    }
    for (const auto& [name, i] : by_name)
        if (files_.count(name)) RegisterNames(pool_->FindFileByName(name));

    // Files arrive in any order: build whichever has all its imports, until none is left.
    std::vector<bool> done(todo.size(), false);
    size_t remaining = todo.size();
    // Each pass builds the files whose imports are in files_. For a set of b, which imports a,
    // followed by a, the first pass skips b and builds a, and the second builds b. A file built
    // early in a pass already counts for those after it.
    while (remaining > 0) {
        bool progress = false;
        for (size_t t = 0; t < todo.size(); ++t) {
            if (done[t]) continue;
            const gpb::FileDescriptorProto& file = set.file(todo[t]);
            bool ready = true;
            for (const std::string& dep : file.dependency()) {
                if (files_.count(dep)) continue;
                if (by_name.count(dep)) {
                    ready = false;
                    break;
                }
                if (!AddGenerated(dep, names, error, 0)) {
                    // AddGenerated leaves error empty when it finds no such file; text already
                    // there came from a failed build and is kept.
                    if (error->empty())
                        error->assign("file '" + file.name() + "' imports '" + dep +
                                      "', which is neither loaded nor in the set");
                    return false;
                }
            }
            if (!ready) continue;
            if (!BuildOne(file, std::move(normalized[static_cast<size_t>(todo[t])]), names, error))
                return false;
            done[t] = true;
            --remaining;
            progress = true;
        }
        // A pass that built nothing means the rest wait on one another. The list names every
        // unbuilt file, so it can include one that merely imports a member of the cycle.
        if (!progress) {
            std::string names_left;
            for (size_t t = 0; t < todo.size(); ++t)
                if (!done[t])
                    names_left += (names_left.empty() ? "'" : ", '") + set.file(todo[t]).name() + "'";
            *error = "import cycle among " + names_left;
            return false;
        }
    }
    return true;
}

// Well-known types (google/protobuf/*.proto) are compiled into libprotobuf, so a set made without
// --include_imports still loads.
bool Db::AddGenerated(const std::string& name, NameInterner& names, std::string* error, int depth) {
    if (depth > kMaxGeneratedDepth) return false;
    const gpb::FileDescriptor* generated = gpb::DescriptorPool::generated_pool()->FindFileByName(name);
    if (!generated) return false;
    for (int i = 0; i < generated->dependency_count(); ++i) {
        const std::string& dep = generated->dependency(i)->name();
        if (!files_.count(dep) && !AddGenerated(dep, names, error, depth + 1)) return false;
    }
    gpb::FileDescriptorProto proto;
    // The definition is copied and built again in pool_, so its descriptors belong to this Db and
    // match the keys of msg_by_desc_ and enum_by_desc_.
    generated->CopyTo(&proto);
    return BuildOne(proto, Normalized(proto), names, error);
}

// The one place that adds to files_, so a name there means the pool accepted the file. When the
// pool refuses, the type tables stay as they were.
bool Db::BuildOne(const gpb::FileDescriptorProto& proto, std::string normalized, NameInterner& names,
                  std::string* error) {
    FirstError errors;
    const gpb::FileDescriptor* file = pool_->BuildFileCollectingErrors(proto, &errors);
    if (!file) {
        *error = "cannot load '" + proto.name() + "': " + errors.text;
        return false;
    }
    files_.emplace(proto.name(), std::move(normalized));
    Register(file, names);
    return true;
}

// Expects the types of all imported files to be registered, which building in dependency order
// provides. Extensions come last, since they are appended to field lists that BuildFields has
// completed.
void Db::Register(const gpb::FileDescriptor* file, NameInterner& names) {
    // Every type of the file gets its entry first, so fields can point at types declared later on.
    std::vector<MsgInfo*> created;
    auto add_enum = [&](const gpb::EnumDescriptor* e) {
        // A deque element keeps its address when more are added at the end, so the pointers stored
        // below stay valid.
        EnumInfo& info = enums_.emplace_back();
        info.desc = e;
        for (int i = 0; i < e->value_count(); ++i) {
            const gpb::EnumValueDescriptor* v = e->value(i);
            info.values.push_back({v->number(), names.Intern(v->name())});
            info.by_name.emplace(v->name(), v->number());
            if (e->value_count() > static_cast<int>(kEnumScanLimit))
                info.by_number.emplace(v->number(), info.values.back().name);
        }
        enum_by_desc_[e] = &info;
        types_.insert_or_assign(e->full_name(), TypeEntry{nullptr, &info});
    };
    for (int i = 0; i < file->enum_type_count(); ++i) add_enum(file->enum_type(i));
    for (int i = 0; i < file->message_type_count(); ++i) {
        ForEachMessage(file->message_type(i), [&](const gpb::Descriptor* d) {
            MsgInfo& info = msgs_.emplace_back();
            info.desc = d;
            msg_by_desc_[d] = &info;
            created.push_back(&info);
            types_.insert_or_assign(d->full_name(), TypeEntry{&info, nullptr});
            for (int e = 0; e < d->enum_type_count(); ++e) add_enum(d->enum_type(e));
        });
    }
    for (MsgInfo* info : created) BuildFields(*info, names);
    AddExtensions(file, names);
}

FieldInfo Db::MakeField(const gpb::FieldDescriptor* fd, int name) {
    FieldInfo f;
    f.number = static_cast<uint32_t>(fd->number());
    f.kind = static_cast<Kind>(fd->type());
    f.wire = WireOf(f.kind);
    f.repeated = fd->is_repeated();
    f.packed = fd->is_packed();
    f.map = fd->is_map();
    f.implicit = !f.repeated && !fd->has_presence();
    f.tag_len = WriteTag(f.tag, (f.number << 3) | f.wire);
    // Elements and packed runs carry different tags for the same number: a repeated int32 field 4
    // has 0x20 for one element and 0x22 for a packed run.
    f.packed_tag_len = WriteTag(f.packed_tag, (f.number << 3) | kLen);
    f.name = name;
    f.desc = fd;
    // at() throws if the type has no entry yet, so its MsgInfo must be created before this runs.
    if (f.kind == Kind::Message || f.kind == Kind::Group) f.msg = msg_by_desc_.at(fd->message_type());
    if (f.kind == Kind::Enum) f.enm = enum_by_desc_.at(fd->enum_type());
    return f;
}

namespace {
// Restores the two things lookup depends on, sorted fields and a matching slot table, so it must
// run after each change to the list.
void IndexFields(MsgInfo& m) {
    std::sort(m.fields.begin(), m.fields.end(),
              [](const FieldInfo& a, const FieldInfo& b) { return a.number < b.number; });
    m.slot.clear();
    // Dense numbers get a direct table, with -1 in the gaps. Three fields allow a top number up to
    // 2 * 3 + 32 = 38; with 39, slot stays empty and MsgInfo::Find goes to the binary search. The
    // empty check guards back().
    if (!m.fields.empty() && m.fields.back().number <= 2 * m.fields.size() + 32) {
        m.slot.assign(m.fields.back().number + 1, -1);
        for (size_t i = 0; i < m.fields.size(); ++i) m.slot[m.fields[i].number] = static_cast<int32_t>(i);
    }
}
}  // namespace

void Db::BuildFields(MsgInfo& m, NameInterner& names) {
    const gpb::Descriptor* d = m.desc;
    m.map_entry = d->options().map_entry();
    m.fields.reserve(static_cast<size_t>(d->field_count()));
    for (int i = 0; i < d->field_count(); ++i) {
        const gpb::FieldDescriptor* fd = d->field(i);
        FieldInfo f = MakeField(fd, names.Intern(fd->name()));
        if (const gpb::OneofDescriptor* o = fd->real_containing_oneof()) {
            f.oneof = static_cast<int16_t>(o->index());
            if (m.oneofs.size() <= static_cast<size_t>(o->index())) m.oneofs.resize(o->index() + 1);
            // Members are noted by name rather than position, because IndexFields sorts the fields
            // afterwards.
            m.oneofs[o->index()].push_back(f.name);
        }
        m.fields.push_back(f);
    }
    IndexFields(m);
}

// m keeps its address, so messages whose fields point at it see the new list at once.
void Db::ReplaceFields(MsgInfo& m, std::vector<FieldInfo> fields) {
    // Swapping moves the old buffers into the retired lists without invalidating their elements.
    retiredFields_.emplace_back().swap(m.fields);
    retiredSlots_.emplace_back().swap(m.slot);
    m.fields = std::move(fields);
    IndexFields(m);
}

void Db::AddExtensions(const gpb::FileDescriptor* file, NameInterner& names) {
    std::vector<const gpb::FieldDescriptor*> extensions;
    for (int i = 0; i < file->extension_count(); ++i) extensions.push_back(file->extension(i));
    for (int i = 0; i < file->message_type_count(); ++i)
        ForEachMessage(file->message_type(i), [&](const gpb::Descriptor* d) {
            for (int e = 0; e < d->extension_count(); ++e) extensions.push_back(d->extension(e));
        });
    for (const gpb::FieldDescriptor* fd : extensions) {
        auto target = msg_by_desc_.find(fd->containing_type());
        if (target == msg_by_desc_.end()) continue;  // an extended type from outside this pool's files
        MsgInfo& m = *target->second;
        bool taken = false;
        for (const FieldInfo& f : m.fields)
            if (f.number == static_cast<uint32_t>(fd->number())) taken = true;
        if (taken) continue;  // the same extension registered again
        std::string key = fd->name();
        // An extension pkg.id of a message that already has a field id is stored as [pkg.id].
        for (const FieldInfo& f : m.fields)
            if (names.at(static_cast<size_t>(f.name) - 1) == key) key = "[" + fd->full_name() + "]";
        // The list is copied, extended and swapped in, so each added extension retires one old
        // list and slot table.
        std::vector<FieldInfo> next = m.fields;
        next.push_back(MakeField(fd, names.Intern(key)));
        ReplaceFields(m, std::move(next));
    }
}

bool Db::RemoveField(std::string_view type, std::string_view field, const NameInterner& names) {
    const TypeEntry* entry = Find(type);
    if (!entry || !entry->msg) return false;
    auto it = msg_by_desc_.find(entry->msg->desc);
    if (it == msg_by_desc_.end()) return false;
    MsgInfo& m = *it->second;
    if (m.map_entry) return false;  // the codec reads a map entry's key and value by position
    std::vector<FieldInfo> next;
    next.reserve(m.fields.size());
    int removedName = 0;
    for (const FieldInfo& f : m.fields) {
        if (!removedName && names.at(static_cast<size_t>(f.name) - 1) == field)
            removedName = f.name;
        else
            next.push_back(f);
    }
    if (!removedName) return false;
    // The oneof member lists name their fields; the dropped one leaves its list.
    std::vector<std::vector<int>> oneofs = m.oneofs;
    // A list that becomes empty keeps its place, so the oneof indexes in the remaining fields
    // still fit.
    for (auto& members : oneofs) std::erase(members, removedName);
    retiredOneofs_.emplace_back().swap(m.oneofs);
    m.oneofs = std::move(oneofs);
    ReplaceFields(m, std::move(next));
    return true;
}

// emplace leaves existing entries alone, so only missing names return; fields dropped by
// RemoveField stay dropped.
void Db::RegisterNames(const gpb::FileDescriptor* file) {
    if (!file) return;
    auto add_enum = [&](const gpb::EnumDescriptor* e) {
        auto it = enum_by_desc_.find(e);
        if (it != enum_by_desc_.end()) types_.emplace(e->full_name(), TypeEntry{nullptr, it->second});
    };
    for (int i = 0; i < file->enum_type_count(); ++i) add_enum(file->enum_type(i));
    for (int i = 0; i < file->message_type_count(); ++i) {
        ForEachMessage(file->message_type(i), [&](const gpb::Descriptor* d) {
            auto it = msg_by_desc_.find(d);
            if (it != msg_by_desc_.end()) types_.emplace(d->full_name(), TypeEntry{it->second, nullptr});
            for (int e = 0; e < d->enum_type_count(); ++e) add_enum(d->enum_type(e));
        });
    }
}

}  // namespace script::pb
