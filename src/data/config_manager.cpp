#include "data/config_manager.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "engine/log.h"
#include "data/text_util.h"
#include "engine/type_registry.h"

namespace Common {

// Recursive because the holder enters again: parsing a row calls Get for the records it refers to,
// and RefreshStrInfo calls Import. A plain mutex would deadlock there.
std::recursive_mutex ConfigManager::_iLock;
std::shared_ptr<ConfigManager> ConfigManager::_instance;
bool ConfigManager::_init = false;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// Lines end at CR LF, LF or CR; reading stops at the first empty line.
std::vector<std::string_view> ReadLines(std::string_view text) {
    // The views point into the caller's text, which has to outlive them.
    std::vector<std::string_view> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '\r' && text[j] != '\n') ++j;
        // For "a\r\nb\n\nc" the result is a and b, and c is not read. A line of nothing but tabs
        // is not empty in this sense; FileRows skips it and goes on.
        if (j == i) break;
        lines.push_back(text.substr(i, j - i));
        // The pair counts as one line end. Taken singly, the line feed would look like an empty
        // line and end the reading after the first row.
        if (j + 1 < text.size() && text[j] == '\r' && text[j + 1] == '\n')
            i = j + 2;
        else
            i = j + 1;
    }
    return lines;
}

std::vector<std::string> Cut(std::string_view line) { return data::text::Split(line, "\t"); }

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string NameOf(const ConfigClass* c) { return c ? c->name() : std::string("null"); }

// Copies the fields `cls` and its bases declare (and the asset set) from one record to another.
void CopyFields(const ConfigClass* cls, BaseConfig& to, const BaseConfig& from) {
    const ConfigClass* toCls = ConfigClassOf(to);
    const ConfigClass* fromCls = ConfigClassOf(from);
    // Both records are checked before the first field is written, so a mismatch throws with the
    // target unchanged.
    if (!toCls || !fromCls || !toCls->IsSubclassOf(cls) || !fromCls->IsSubclassOf(cls))
        throw ConfigError("record " + Num(to.id) + " is not a " + cls->fullName());
    for (const ConfigClass* c : cls->Chain())
        for (const ConfigFieldInfo* f : c->OwnFields()) f->copy(to, from);
    // The pointer is copied, not the set: afterwards both records share one asset set.
    to._assets = from._assets;
}

// Drops the records a failed refresh parsed from the new text.
void DropAdded(ConfigManager::RecordTable* table, const std::set<std::int64_t>& before) {
    if (!table) return;
    // The ids are gathered first so that the table does not change while it is being iterated.
    std::vector<std::int64_t> added;
    for (auto& [id, rec] : *table)
        if (!before.count(id)) added.push_back(id);
    for (std::int64_t id : added) table->erase(id);
}

// A missing table gives an empty set, so DropAdded later treats every record in a table created
// since then as added.
std::set<std::int64_t> IdsOf(const ConfigManager::RecordTable* table) {
    std::set<std::int64_t> ids;
    if (table)
        for (auto& [id, rec] : *table) ids.insert(id);
    return ids;
}

}  // namespace

// --- instance --------------------------------------------------------------------------------

std::shared_ptr<ConfigManager> ConfigManager::Instance() {
    Lock lock(_iLock);
    _init = true;
    // Made under the lock, so two threads asking at the same time get the same object.
    if (!_instance) _instance = std::make_shared<ConfigManager>(Token{});
    return _instance;
}

// Unlike Instance, this neither creates a manager nor marks it initialised, so the result is null
// before the first use and after Reset.
std::shared_ptr<ConfigManager> ConfigManager::CurrentInstance() {
    Lock lock(_iLock);
    return _instance;
}

bool ConfigManager::IsInitialised() {
    Lock lock(_iLock);
    return _init;
}

void ConfigManager::Reset() {
    Lock lock(_iLock);
    _instance.reset();
    _init = false;
}

void ConfigManager::Destroy() {
    Lock lock(_iLock);
    // The static pointer may be the last owner; without this second one, resetting it would delete
    // the object while its own method is still running. The _init flag stays set here, and Reset
    // is what clears it.
    auto keep = shared_from_this();
    Clear();
    // A manager that has already been replaced empties its own tables but leaves the current
    // instance in place.
    if (_instance.get() == this) _instance.reset();
}

void ConfigManager::Clear() {
    Lock lock(_iLock);
    _configs.clear();
    _sourceData.clear();
    _dicFileFieldInfo.clear();
}

bool ConfigManager::IsConfigClass(Type type) { return type && type->IsSubclassOf(ConfigClassOf<BaseConfig>()); }

void ConfigManager::_debug(std::string_view message) {
    if (IsDebug) engine::Debug::LogError(message);
}

// --- import ----------------------------------------------------------------------------------

void ConfigManager::ChcekParseString(std::string& strData) {
    if (strData.empty()) return;
    // One outer pair of braces is removed before the escapes are read: {{1}} becomes {1}. A cell
    // of just {} has length 2, fails the test and stays as it is.
    if (strData.size() > 2 && strData.front() == '{' && strData.back() == '}') strData = strData.substr(1, strData.size() - 2);
    if (strData.find('\\') == std::string::npos) return;
    std::string out;
    out.reserve(strData.size());
    for (size_t i = 0; i < strData.size(); ++i) {
        if (strData[i] != '\\') {
            out.push_back(strData[i]);
        } else if (i + 1 < strData.size() && strData[i + 1] == 'r') {
            out.push_back('\r');
            ++i;
        } else if (i + 1 < strData.size() && strData[i + 1] == 'n') {
            out.push_back('\n');
            ++i;
        } else {
            // Reached for a backslash at the end of the cell or before a character other than r
            // and n. Only the backslash is consumed, so \x becomes /x.
            out.push_back('/');
        }
    }
    strData = std::move(out);
}

// Goes through the name row first and the type row second, and finishes a row before giving up, so
// one attempt reports all bad columns of that row. A type row longer than the name row throws; a
// shorter one leaves the remaining fields without a type check.
bool ConfigManager::CheckConfig(Type t, const std::vector<std::string>& arrFieldName,
                                const std::vector<std::string>& arrFieldType) {
    if (!t) return false;
    bool ok = true;
    for (size_t k = 0; k < arrFieldName.size(); ++k) {
        if (t->FindField(arrFieldName[k])) continue;
        _debug("配置表" + t->name() + "导入字段名(FieldName)错误（第3行，第" + Num(static_cast<std::int64_t>(k + 1)) +
               "列） ： 字段名\"" + arrFieldName[k] + "\"在类\"" + t->name() + "\"中不存在，导入失败！");
        ok = false;
    }
    // The second pass uses the result of FindField without a null test, so it must not start while
    // a name is unknown.
    if (!ok) return false;
    for (size_t k = 0; k < arrFieldType.size(); ++k) {
        const std::string col = Num(static_cast<std::int64_t>(k + 1));
        if (k >= arrFieldName.size())
            throw ConfigError("the type row of " + t->fullName() + " has more cells (" + Num(static_cast<std::int64_t>(arrFieldType.size())) +
                              ") than the field-name row (" + Num(static_cast<std::int64_t>(arrFieldName.size())) + ")");
        const ConfigFieldInfo* f = t->FindField(arrFieldName[k]);
        const std::string typeName = f->typeName();
        // Outside DebugMode a column may only feed a field marked readOnly.
        if (!DebugMode && !f->readOnly) {
            _debug("配置表" + t->name() + "写入权限错误（第1行，第" + col + "列） ： 字段名\"" + f->name() +
                   "\"该字段不是readonly，导入失败！");
            ok = false;
        }
        const std::string& cell = arrFieldType[k];
        // A cell such as int[]@; is compared as int[]. The tail is dropped for this comparison
        // only: the stored header keeps it, and ParseRow hands the full cell to the field's
        // reader. An '@' in a cell without "[]@" is left in and takes part in the comparison.
        const std::string cut = cell.find("[]@") != std::string::npos ? cell.substr(0, cell.find('@')) : cell;
        auto startsWith = [&](std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; };
        // A varying number can be filled from a plain numeric column. Both sides are tested by
        // prefix, so a column typed float[] passes as well when the field's type name begins with
        // IVaryingNumber.
        const bool match = cut == typeName || (startsWith(typeName, "IVaryingNumber") &&
                                                (startsWith(cut, "double") || startsWith(cut, "float") || startsWith(cut, "int")));
        if (!match) {
            _debug("配置表" + t->name() + "导入字段类型(FieldType)错误（第1行，第" + col + "列） ： 类型\"" + cell + "\"与类型\"" +
                   typeName + "\"不匹配，导入失败！  FieldType: " + cut + "|   typeName:" + typeName);
            ok = false;
        }
    }
    return ok;
}

void ConfigManager::Import(Type type, const std::string& strInfo, Type derivedType, const ConfigDataCallBack& callBack) {
    if (!IsConfigClass(type)) {
        _debug("导入的配置类型不符合要求，type name = " + NameOf(type));
        return;
    }
    Lock lock(_iLock);
    if (type->varying) {
        // A second varying-number table replaces the first without a report.
        _varyingNumberType = type;
    }
    _configs[type];
    if (_sourceData.contains(type) && !derivedType) return;

    const std::vector<std::string_view> lines = ReadLines(strInfo);
    if (lines.size() < 3) throw ConfigError("the table text of " + type->fullName() + " has fewer than three lines");
    HeaderRows header{Cut(lines[0]), Cut(lines[1]), Cut(lines[2])};
    const Type checked = derivedType ? derivedType : type;
    if (!CheckConfig(checked, header[2], header[0])) return;
    if (!_dicFileFieldInfo.count(checked->name())) _dicFileFieldInfo.emplace(checked->name(), std::move(header));

    if (derivedType && _sourceData.contains(type)) {
        FileRows(type, checked, derivedType, lines, *_sourceData.find(type), true, callBack);
    } else {
        // Filed in place: rows filed before a failing row stay.
        _sourceData.insert(type, RowTable{});
        FileRows(type, checked, derivedType, lines, *_sourceData.find(type), false, callBack);
    }
}

void ConfigManager::FileRows(Type type, Type checked, Type derivedType, const std::vector<std::string_view>& lines,
                             RowTable& rows, bool merging, const ConfigDataCallBack& callBack) {
    const std::vector<std::string>& names = _dicFileFieldInfo.at(checked->name())[2];
    for (size_t li = 3; li < lines.size(); ++li) {
        const std::string_view line = lines[li];
        const auto n = static_cast<std::int64_t>(li + 1);
        if (line.find_first_not_of('\t') == std::string_view::npos) continue;
        std::string_view idText = line.substr(0, line.find('\t'));
        if (!merging) {
            if (!idText.empty() && idText.back() == '@') idText.remove_suffix(1);
            if (!idText.empty() && idText.front() == '#') continue;
        }
        const std::string formatError = "配置表" + type->name() + "导入配置数据id错误（第" + Num(n) + "行 , 第1列） ： 数据id号（" +
                                        std::string(idText) + "）的格式不符合要求，导入此配置数据失败!";
        if (!merging && idText.empty()) {
            engine::Debug::LogWarning(formatError);
            continue;
        }
        std::int64_t id = 0;
        if (!data::text::ParseInteger(idText, id)) {
            _debug(formatError);
            continue;
        }
        std::vector<std::string> cells = Cut(line);
        for (size_t c = 0; c < cells.size(); ++c) {
            ChcekParseString(cells[c]);
            if (callBack) {
                if (c >= names.size())
                    throw ConfigError("row " + Num(n) + " of " + checked->fullName() + " has more cells than field names");
                callBack(n - 1, names[c], cells[c]);
            }
        }
        if (rows.contains(id)) {
            _debug("配置表" + (merging ? checked->name() : type->name()) + "导入配置数据id错误（第" + Num(n) + "行 , 第1列） ： 数据id（" +
                   std::string(idText) + "）已导入，导入此配置数据失败!");
            continue;
        }
        rows.insert(id, FileLineInfo{std::move(cells), derivedType});
    }
}

void ConfigManager::ImportLogged(Type type, const std::string& strInfo, Type derivedType,
                                 const ConfigDataCallBack& callBack, Type named) {
    try {
        Import(type, strInfo, derivedType, callBack);
    } catch (...) {
        engine::Debug::LogError("导入配置表出错:类型:" + (named ? named->fullName() : std::string("null")));
        throw;
    }
}

// --- records ---------------------------------------------------------------------------------

const ConfigManager::HeaderRows& ConfigManager::HeadersOf(Type cls) const {
    auto it = _dicFileFieldInfo.find(cls->name());
    if (it == _dicFileFieldInfo.end()) throw ConfigError("no table header is stored for " + cls->fullName());
    return it->second;
}

std::shared_ptr<BaseConfig> ConfigManager::ParseRow(Type cls, const std::vector<std::string>& cells, const HeaderRows& header) {
    if (!cls->create) throw ConfigError(cls->fullName() + " cannot be created");
    const std::vector<std::string>& names = header[2];
    const std::vector<std::string>& types = header[0];
    if (cells.size() > names.size())
        throw ConfigError("the row has " + Num(static_cast<std::int64_t>(cells.size())) + " cells but the table names " +
                          Num(static_cast<std::int64_t>(names.size())) + " fields");
    std::shared_ptr<BaseConfig> rec = cls->create();
    ConfigReadContext ctx{this, rec.get()};
    for (size_t i = 0; i < cells.size(); ++i) {
        const ConfigFieldInfo* f = cls->FindField(names[i]);
        if (!f) throw ConfigError(cls->fullName() + " has no field '" + names[i] + "'");
        const std::string& cell = cells[i];
        if (data::text::TrimEnd(cell).empty()) continue;  // the field keeps its initial value
        if (f->isString && f->asset) rec->Assets().insert(cell);
        const std::string_view typeCell = i < types.size() ? std::string_view(types[i]) : std::string_view();
        if (!f->read(*rec, cell, typeCell, ctx)) {
            engine::Debug::LogError("Config Type " + cls->fullName() + " ParseError: field: '" + f->name() + "' value: " + cell);
            return nullptr;
        }
    }
    return rec;
}

std::shared_ptr<BaseConfig> ConfigManager::Get(Type type, std::int64_t id, bool tryGet) {
    if (!type) return nullptr;
    Lock lock(_iLock);
    if (RecordTable* table = _configs.find(type))
        if (auto* rec = table->find(id)) return *rec;
    RowTable* rows = _sourceData.find(type);
    if (!rows) return nullptr;
    try {
        const FileLineInfo* row = rows->find(id);
        if (!row) throw ConfigError("Config not imported! Type: " + type->fullName() + " ID: " + Num(id) + ".");
        const Type cls = row->DerivedType ? row->DerivedType : type;
        for (auto& [t, i] : parsing_)
            if (t == type && i == id)
                throw ConfigError("the record refers back to itself through its references (" + type->fullName() + " " + Num(id) + ")");
        if (parsing_.size() >= kMaxReferenceDepth)
            throw ConfigError("references nest deeper than " + Num(static_cast<std::int64_t>(kMaxReferenceDepth)) + " records");
        parsing_.emplace_back(type, id);
        struct Pop {
            std::vector<std::pair<Type, std::int64_t>>& v;
            ~Pop() { v.pop_back(); }
        } pop{parsing_};
        // Nested lookups only add parsed records; rows and headers stay where they are.
        std::shared_ptr<BaseConfig> rec = ParseRow(cls, row->LineData, HeadersOf(cls));
        if (!rec) {
            _debug("解析配置类型: " + cls->name() + " ID: " + Num(id) + " 发生错误.");
            return nullptr;
        }
        _configs[type].insert(id, rec);
        return rec;
    } catch (const std::exception& e) {
        if (!tryGet) engine::Debug::LogError(type->name() + " id: " + Num(id) + " parse Error! Because " + e.what());
        return nullptr;
    }
}

std::shared_ptr<BaseConfig> ConfigResolveRecord(ConfigReadContext& ctx, const ConfigClass* cls, std::string_view cell) {
    if (!cls) return nullptr;
    std::int64_t id = 0;
    if (!data::text::ParseInteger(cell, id)) {
        ConfigManager::_debug("引用的自定义类型" + cls->name() + "的数据（" + std::string(cell) + "）格式有误，返回空值");
        return nullptr;
    }
    return ctx.manager->Get(cls, id, false);
}

std::shared_ptr<IVaryingNumber> ConfigResolveVarying(ConfigReadContext& ctx, std::string_view cell) {
    const std::string t = data::detail::Underscores(cell);
    if (!t.empty() && t.front() == '@') {
        static constexpr std::string_view kPlain = "@Varying:", kInvert = "@-Varying:";
        bool invert = false;
        std::string_view rest;
        if (std::string_view(t).substr(0, kPlain.size()) == kPlain) {
            rest = std::string_view(t).substr(kPlain.size());
        } else if (std::string_view(t).substr(0, kInvert.size()) == kInvert) {
            rest = std::string_view(t).substr(kInvert.size());
            invert = true;
        } else {
            return nullptr;
        }
        std::int64_t id = 0;
        const ConfigClass* table = ctx.manager->_varyingNumberType;
        if (!table || !data::text::ParseInteger(rest, id)) return nullptr;
        auto number = std::dynamic_pointer_cast<IVaryingNumber>(ctx.manager->Get(table, id, false));
        if (!number) return nullptr;
        return invert ? number->Clone(true) : number;
    }
    double v = 0;
    if (!data::text::ParseDouble(data::detail::ExponentSigns(t), v)) return nullptr;
    return std::make_shared<ConstantVarNumber>(v);
}

// A row that does not parse leaves a null entry, so callers have to test the elements. All rows
// not yet parsed are parsed here.
std::vector<std::shared_ptr<BaseConfig>> ConfigManager::Get(Type type) {
    std::vector<std::shared_ptr<BaseConfig>> out;
    for (std::int64_t id : GetAllId(type)) out.push_back(Get(type, id, false));
    return out;
}

// The ids come from the imported rows, not from the parsed records, so a record that exists only
// through addConfigToDic is not listed. Contains and GetCount look at the rows in the same way,
// while IsParsed and IsExistDic look at the records. The copied list also lets callers parse while
// they walk it.
std::vector<std::int64_t> ConfigManager::GetAllId(Type type) {
    Lock lock(_iLock);
    std::vector<std::int64_t> ids;
    if (const RowTable* rows = _sourceData.find(type))
        for (auto& [id, row] : *rows) ids.push_back(id);
    return ids;
}

bool ConfigManager::Contains(Type type, std::int64_t id) {
    Lock lock(_iLock);
    const RowTable* rows = _sourceData.find(type);
    return rows && rows->contains(id);
}

bool ConfigManager::Contains(Type type) {
    Lock lock(_iLock);
    return _sourceData.contains(type);
}

int ConfigManager::GetCount(Type type) {
    Lock lock(_iLock);
    const RowTable* rows = _sourceData.find(type);
    return rows ? static_cast<int>(rows->size()) : 0;
}

bool ConfigManager::IsExistDic(Type type) {
    Lock lock(_iLock);
    return _configs.contains(type);
}

bool ConfigManager::IsParsed(Type type, std::int64_t id) {
    Lock lock(_iLock);
    const RecordTable* table = _configs.find(type);
    return table && table->contains(id);
}

// Removes the parsed record but keeps its row, so the next Get builds a new object from the text.
// Whoever still holds the old record keeps that one, and later refreshes do not update it.
bool ConfigManager::RemoveParsed(Type type, std::int64_t id) {
    Lock lock(_iLock);
    RecordTable* table = _configs.find(type);
    return table && table->erase(id);
}

// Empties the record table without removing it, so IsExistDic still answers true.
void ConfigManager::ClearParsed(Type type) {
    Lock lock(_iLock);
    if (RecordTable* table = _configs.find(type)) table->clear();
}

// No value means the class has no record table; otherwise every imported row is parsed and
// entered, with null for those that fail. Holding the lock throughout keeps the list of ids and
// the lookups consistent.
std::optional<ConfigManager::RecordTable> ConfigManager::GetConfigDict(Type t) {
    Lock lock(_iLock);
    if (!_configs.contains(t)) return std::nullopt;
    RecordTable out;
    for (std::int64_t id : GetAllId(t)) out.insert(id, Get(t, id, false));
    return out;
}

std::optional<ConfigManager::RecordTable> ConfigManager::GetConfigDict(const std::string& typeName) {
    const ConfigClass* t = FindConfigClass(typeName);
    if (!t) return std::nullopt;
    return GetConfigDict(t);
}

std::optional<OrderedMap<std::string, std::shared_ptr<BaseConfig>>> ConfigManager::GetConfigs(Type type) {
    VaryingExtension::DefaultEx();
    Lock lock(_iLock);
    if (!type || !_sourceData.contains(type)) {
        engine::Debug::LogError(NameOf(type) + " parse Error! Because ");
        return std::nullopt;
    }
    try {
        OrderedMap<std::string, std::shared_ptr<BaseConfig>> out;
        for (std::int64_t id : GetAllId(type)) out.insert(Num(id), Get(type, id, false));
        return out;
    } catch (const std::exception& e) {
        engine::Debug::LogError(type->name() + " parse Error! Because " + e.what());
        return std::nullopt;
    }
}

// The record is filed under its own class, whereas Get files rows of a derived class under the
// base. A derived record added here is therefore not found by asking for the base. An id already
// present keeps its record.
void ConfigManager::addConfigToDic(const std::shared_ptr<BaseConfig>& c) {
    if (!c) return;
    Lock lock(_iLock);
    const ConfigClass* cls = ConfigClassOf(*c);
    if (!cls) {
        _debug("addConfigToDic: the record's class is not registered");
        return;
    }
    RecordTable& table = _configs[cls];
    if (table.contains(c->id)) {
        _debug("类名为" + cls->name() + "的配置表中已存在对应的实例！");
        return;
    }
    table.insert(c->id, c);
}

// Walks the classes that the fields of t refer to, breadth first, and returns them with the most
// distant first. The class t itself is not in the list. A class that is not a record class gives
// no value, while one without references gives an empty list.
std::optional<std::vector<ConfigManager::Type>> ConfigManager::GetConfigTypePriorityArray(Type t) {
    if (!IsConfigClass(t)) return std::nullopt;
    auto referenced = [](Type c) {
        std::vector<Type> out;
        for (const ConfigFieldInfo* f : c->AllFields()) f->references(out);
        return out;
    };
    struct Entry {
        Type cls;
        std::vector<Type> chain;  // the classes that led here, starting with t
    };
    std::deque<Entry> queue;
    for (Type r : referenced(t))
        if (r != t) queue.push_back({r, {t}});
    std::vector<Type> list;
    while (!queue.empty()) {
        Entry e = std::move(queue.front());
        queue.pop_front();
        list.push_back(e.cls);
        e.chain.push_back(e.cls);
        // The chain belongs to one path, so it stops cycles but not repeats. If t refers to A and
        // B and both refer to C, the walk gives A, B, C, C and the result is C, C, B, A.
        for (Type r : referenced(e.cls))
            if (std::find(e.chain.begin(), e.chain.end(), r) == e.chain.end()) queue.push_back({r, e.chain});
    }
    // A class is queued after each class that refers to it, so once reversed, and as long as there
    // are no cycles, its first appearance comes before theirs.
    std::reverse(list.begin(), list.end());
    return list;
}

// --- refresh ---------------------------------------------------------------------------------

void ConfigManager::RefreshStrInfo(Type type, const std::string& strInfo) {
    if (!IsConfigClass(type)) {
        Import(type, strInfo, nullptr, nullptr);  // reports the class
        return;
    }
    Lock lock(_iLock);
    // Rows and header are taken out first, since Import ignores a class that already has rows and
    // keeps a header that is already stored. The saved copies serve to restore both after a
    // failure.
    std::optional<RowTable> oldRows;
    if (RowTable* r = _sourceData.find(type)) oldRows = std::move(*r);
    _sourceData.erase(type);
    std::optional<HeaderRows> oldHeader;
    if (auto it = _dicFileFieldInfo.find(type->name()); it != _dicFileFieldInfo.end()) {
        oldHeader = std::move(it->second);
        _dicFileFieldInfo.erase(it);
    }
    // Marks the records that come from the old text. Parsing during the refresh can add others
    // from the new text, which need no update and must go if the refresh fails.
    const std::set<std::int64_t> before = IdsOf(_configs.find(type));
    try {
        Import(type, strInfo, nullptr, nullptr);
        const RowTable* rows = _sourceData.find(type);
        // Import returns normally when the header does not fit the class; the missing row table is
        // the only sign of it. Throwing leads into the restoring branch.
        if (!rows) throw ConfigError("RefreshStrInfo: the new text of " + type->fullName() + " did not import");
        // All new versions are parsed before a single old record is written. One bad row therefore
        // stops the refresh while the records in use still have their old values.
        std::vector<std::pair<std::shared_ptr<BaseConfig>, std::shared_ptr<BaseConfig>>> updates;
        if (RecordTable* table = _configs.find(type)) {
            // A snapshot, because parsing a row can call Get and insert further records into this
            // same table.
            const std::vector<std::pair<std::int64_t, std::shared_ptr<BaseConfig>>> parsed(table->begin(), table->end());
            for (auto& [id, rec] : parsed) {
                if (!before.count(id)) continue;  // parsed from the new text during this refresh
                const FileLineInfo* row = rows->find(id);
                // A record that has been handed out cannot lose its row: the refresh is refused as
                // a whole. Rows that were not parsed yet may disappear freely.
                if (!row)
                    throw ConfigError("RefreshStrInfo: record " + Num(id) + " of " + type->fullName() + " is missing from the new text");
                // Get would return the old record from the table, so the row is parsed directly.
                auto fresh = ParseRow(type, row->LineData, HeadersOf(type));
                if (!fresh) throw ConfigError("RefreshStrInfo: record " + Num(id) + " of " + type->fullName() + " does not parse");
                updates.emplace_back(rec, std::move(fresh));
            }
        }
        // The values are written into the existing objects, so everyone holding a record sees the
        // new text without asking again.
        for (auto& [rec, fresh] : updates) CopyFields(type, *rec, *fresh);
    } catch (...) {
        // The new rows and header are removed before the old ones go back in, and the records
        // parsed from the new text are dropped, since their rows no longer exist. The exception
        // then goes on to the caller.
        _sourceData.erase(type);
        if (oldRows) _sourceData.insert(type, std::move(*oldRows));
        _dicFileFieldInfo.erase(type->name());
        if (oldHeader) _dicFileFieldInfo.emplace(type->name(), std::move(*oldHeader));
        DropAdded(_configs.find(type), before);
        throw;
    }
}

// Refreshes only the rows of one derived class within the base's table. It follows the same steps
// as the form for a single class: save, import, parse everything, then copy, with the saved state
// put back on failure.
void ConfigManager::RefreshStrInfo(Type baseType, Type derivedType, const std::string& strInfo) {
    if (!IsConfigClass(baseType) || !derivedType) {
        Import(baseType, strInfo, derivedType, nullptr);
        return;
    }
    Lock lock(_iLock);
    std::optional<RowTable> backup;
    std::set<std::int64_t> collected;
    if (RowTable* rows = _sourceData.find(baseType)) {
        // Copied rather than moved, because the rows of the other classes have to stay in the
        // table during the import.
        backup = *rows;
        for (auto& [id, row] : *rows)
            if (row.DerivedType == derivedType) collected.insert(id);
        // The old rows of this class must go first, or the merging import would reject the new
        // ones as duplicates.
        for (std::int64_t id : collected) rows->erase(id);
    }
    std::optional<HeaderRows> oldHeader;
    if (auto it = _dicFileFieldInfo.find(derivedType->name()); it != _dicFileFieldInfo.end()) {
        oldHeader = std::move(it->second);
        _dicFileFieldInfo.erase(it);
    }
    const std::set<std::int64_t> before = IdsOf(_configs.find(baseType));
    try {
        Import(baseType, strInfo, derivedType, nullptr);
        const RowTable* rows = _sourceData.find(baseType);
        // The base table can exist thanks to other classes, so its presence proves nothing. The
        // header was removed above and is stored again only when the new one passes its check,
        // which makes it the sign of success.
        if (!rows || !_dicFileFieldInfo.count(derivedType->name()))
            throw ConfigError("RefreshStrInfo: the new text of " + derivedType->fullName() + " did not import");
        std::vector<std::pair<std::shared_ptr<BaseConfig>, std::shared_ptr<BaseConfig>>> updates;
        if (RecordTable* table = _configs.find(baseType)) {
            const std::vector<std::pair<std::int64_t, std::shared_ptr<BaseConfig>>> parsed(table->begin(), table->end());
            for (auto& [id, rec] : parsed) {
                // Skips records parsed during this refresh and those whose rows belong to another
                // class.
                if (!before.count(id) || !collected.count(id)) continue;
                const FileLineInfo* row = rows->find(id);
                if (!row || row->DerivedType != derivedType)
                    throw ConfigError("RefreshStrInfo: record " + Num(id) + " of " + derivedType->fullName() +
                                      " is missing from the new text");
                auto fresh = ParseRow(derivedType, row->LineData, HeadersOf(derivedType));
                if (!fresh) throw ConfigError("RefreshStrInfo: record " + Num(id) + " of " + derivedType->fullName() + " does not parse");
                updates.emplace_back(rec, std::move(fresh));
            }
        }
        for (auto& [rec, fresh] : updates) CopyFields(derivedType, *rec, *fresh);
    } catch (...) {
        _sourceData.erase(baseType);
        if (backup) _sourceData.insert(baseType, std::move(*backup));
        _dicFileFieldInfo.erase(derivedType->name());
        if (oldHeader) _dicFileFieldInfo.emplace(derivedType->name(), std::move(*oldHeader));
        DropAdded(_configs.find(baseType), before);
        throw;
    }
}

// --- export and report -----------------------------------------------------------------------

std::optional<std::string> ConfigManager::ExportStrInfo(Type t) {
    if (!IsConfigClass(t)) {
        _debug("导出类型" + NameOf(t) + "错误！该类型未继承Config或不是Config");
        return std::nullopt;
    }
    Lock lock(_iLock);
    const RecordTable* table = _configs.find(t);
    if (!table) {
        _debug("导出类型" + t->name() + "不存在！该类型未在数据字典中");
        return std::nullopt;
    }
    std::vector<const ConfigFieldInfo*> columns;
    for (const ConfigClass* c : t->Chain())
        for (const ConfigFieldInfo* f : c->OwnFields())
            if (f->readOnly) columns.push_back(f);
    std::string out;
    // Tabs stand between cells and not after the last, and each line ends in CR LF: two columns
    // give "a\tb\r\n".
    auto line = [&](auto cellOf) {
        for (size_t k = 0; k < columns.size(); ++k) {
            if (k) out.push_back('\t');
            cellOf(k, *columns[k]);
        }
        out += "\r\n";
    };
    line([&](size_t, const ConfigFieldInfo& f) { out += f.typeName(); });
    line([&](size_t k, const ConfigFieldInfo& f) {
        // A field without a comment gets a numbered placeholder, so the second column reads 注释2.
        // With at least one column this keeps the line from being empty, which would end the
        // reading on import.
        out += f.hasComment ? f.comment : "注释" + Num(static_cast<std::int64_t>(k + 1));
    });
    line([&](size_t, const ConfigFieldInfo& f) { out += f.name(); });
    for (auto& entry : *table) {
        const BaseConfig* rec = entry.second.get();
        if (!rec) continue;
        line([&](size_t, const ConfigFieldInfo& f) { f.write(*rec, out); });
    }
    return out;
}

// Counts parsed records, not rows: a class that was imported but not yet read appears with a count
// of 0.
std::string ConfigManager::GetStatusReport() {
    Lock lock(_iLock);
    const std::string rule(70, '=');
    std::string s = "ConfigManager Status Report:\n\n";
    size_t total = 0;
    for (auto& [cls, table] : _configs) {
        s += rule + "\n";
        s += "Type: " + cls->fullName() + "\n";
        s += "Count: " + std::to_string(table.size()) + "\n";
        s += rule + "\n";
        total += table.size();
    }
    s += "Total Configs: " + std::to_string(total) + "\n\n\n";
    return s;
}

std::string ConfigManager::InfoToStr(const std::vector<engine::Variant>& objs) {
    std::string sb = "[";
    for (size_t i = 0; i < objs.size(); ++i) {
        if (i) sb += ",";
        const engine::Variant& v = objs[i];
        if (auto* b = std::get_if<bool>(&v)) sb += *b ? "True" : "False";
        else if (auto* n = std::get_if<std::int64_t>(&v)) sb += std::to_string(*n);
        else if (auto* d = std::get_if<double>(&v)) sb += data::text::FormatDouble(*d);
        else if (auto* s = std::get_if<std::string>(&v)) sb += *s;
        else if (auto* r = std::get_if<engine::Ref<engine::Object>>(&v)) sb += r->get() ? r->get()->name() : "null";
    }
    sb += "]";
    return sb;
}

// --- registry --------------------------------------------------------------------------------

// A record class from the scripts: a type value, a class table or a registered name; none and the
// empty text read as no class.
struct ConfigTypeArg {
    // Kept apart from cls() so that a rejected type can still be named in a message.
    const engine::TypeInfo* type = nullptr;
    const ConfigClass* cls() const { return ConfigClassOf(type); }
    std::string name() const { return type ? type->name : std::string("null"); }
};

}  // namespace Common

template <>
struct engine::Marshal<Common::ConfigTypeArg> {
    static Common::ConfigTypeArg Read(ValueReader& r, int s) {
        switch (r.TypeAt(s)) {
            case ScriptType::None: return {};
            case ScriptType::String: {
                const std::string_view name = r.ToString(s);
                if (name.empty()) return {};
                // The full name is tried first and the short name only if that finds nothing.
                const TypeInfo* t = TypeRegistry::Get().FindFull(name);
                return {t ? t : TypeRegistry::Get().Find(name)};
            }
            default: return {r.ToType(s)};
        }
    }
    static void Write(ValueWriter& w, const Common::ConfigTypeArg& t) { t.type ? w.Type(t.type) : w.Nil(); }
    // Type values and tables rank above none and text, which other kinds of parameter can take
    // too; GetConfigDict, for one, has both a class and a text form.
    static int Match(ValueReader& r, int s) {
        auto t = r.TypeAt(s);
        return t == ScriptType::Object || t == ScriptType::Table ? 2 : (t == ScriptType::None || t == ScriptType::String) ? 1 : 0;
    }
};

namespace Common {
namespace {

using TypeArg = ConfigTypeArg;
using Record = std::shared_ptr<BaseConfig>;

const engine::TypeInfo* InfoOf(const ConfigClass* c) { return c ? c->info : nullptr; }

// Copies the table into a map sorted by id; no table stays no value, so scripts can tell it from
// an empty one.
template <class M>
std::optional<std::map<std::int64_t, Record>> ById(const std::optional<M>& table) {
    if (!table) return std::nullopt;
    std::map<std::int64_t, Record> out;
    for (auto& [id, rec] : *table) out.emplace(id, rec);
    return out;
}

// A cell callback from the scripts: called with the line index, the field name and the cell; a text
// it returns replaces the cell.
using ScriptCellCallback = std::function<std::optional<std::string>(std::int64_t, std::string, std::string)>;
ConfigDataCallBack CellCallback(const ScriptCellCallback& fn) {
    // An empty function has to become a null callback. A wrapper around it would count as set, and
    // FileRows would call it for the first cell.
    if (!fn) return nullptr;
    return [fn](std::int64_t id, const std::string& field, std::string& data) {
        if (auto replaced = fn(id, field, data)) data = std::move(*replaced);
    };
}

// The base class is tested here because Import, given a null class, could only report "null"
// instead of the name. A derived argument that names no record class is passed on as none, which
// makes it a plain import.
void ImportFromScript(ConfigManager& m, const TypeArg& t, const std::string& text, const TypeArg& derived,
                      const ScriptCellCallback& callback) {
    const ConfigClass* cls = t.cls();
    if (!cls) {
        ConfigManager::_debug("导入的配置类型不符合要求，type name = " + t.name());
        return;
    }
    m.Import(cls, text, derived.cls(), CellCallback(callback));
}

std::map<std::string, std::vector<std::vector<std::string>>> HeaderTables(const ConfigManager& m) {
    std::map<std::string, std::vector<std::vector<std::string>>> out;
    for (auto& [name, rows] : m.getDicFileFieldInfo()) out.emplace(name, std::vector<std::vector<std::string>>(rows.begin(), rows.end()));
    return out;
}

}  // namespace

ENGINE_REGISTER_TYPE(FileLineInfo, "FileLineInfo") {
    type.Field("LineData", &FileLineInfo::LineData).Property("DerivedType", [](FileLineInfo* f) { return InfoOf(f->DerivedType); });
}

ENGINE_REGISTER_TYPE(ConfigManager, "Common.ConfigManager") {
    type.NoConstructor();
    type.StaticProperty("Instance", [] { return ConfigManager::Instance(); })
        .StaticProperty("_instance", [] { return ConfigManager::CurrentInstance(); })
        .StaticProperty("_init", [] { return ConfigManager::IsInitialised(); })
        .StaticField("IsDebug", &ConfigManager::IsDebug)
        .StaticMethod("Reset", &ConfigManager::Reset)
        .StaticMethod("IsConfigClass", [](TypeArg t) { return ConfigManager::IsConfigClass(t.cls()); })
        .StaticMethod("ChcekParseString",
                      [](std::string data) {
                          ConfigManager::ChcekParseString(data);
                          return data;
                      })
        .StaticMethod("_debug", [](const std::string& message) { ConfigManager::_debug(message); })
        .StaticMethod("InfoToStr", [](const std::vector<engine::Variant>& objs) { return ConfigManager::InfoToStr(objs); })
        .Field("DebugMode", &ConfigManager::DebugMode)
        .Property("_varyingNumberType", [](ConfigManager* m) { return InfoOf(m->varyingNumberType()); })
        // The tables as the scripts read them: copies keyed by the classes' full names.
        .Property("_configs",
                  [](ConfigManager* m) {
                      // Held while the copies are made, so an import on another thread cannot
                      // change the tables in between.
                      Lock lock(ConfigManager::_iLock);
                      std::map<std::string, std::map<std::int64_t, Record>> out;
                      for (auto& [cls, table] : m->configs()) out.emplace(cls->fullName(), *ById(std::optional(table)));
                      return out;
                  })
        .Property("_sourceData",
                  [](ConfigManager* m) {
                      Lock lock(ConfigManager::_iLock);
                      std::map<std::string, std::map<std::int64_t, FileLineInfo>> out;
                      for (auto& [cls, rows] : m->sourceData()) {
                          auto& into = out[cls->fullName()];
                          for (auto& [id, row] : rows) into.emplace(id, row);
                      }
                      return out;
                  })
        .Property("_dicFileFieldInfo", [](ConfigManager* m) { return HeaderTables(*m); });
    type.Method("Destroy", &ConfigManager::Destroy)
        .Method("Clear", &ConfigManager::Clear)
        .Method("GetStatusReport", &ConfigManager::GetStatusReport)
        .Method("Import",
                [](ConfigManager& m, TypeArg t, const std::string& text) { ImportFromScript(m, t, text, {}, nullptr); })
        .Method("Import", [](ConfigManager& m, TypeArg t, const std::string& text,
                             TypeArg derived) { ImportFromScript(m, t, text, derived, nullptr); })
        .Method("Import", &ImportFromScript)
        .Method("CheckConfig",
                [](ConfigManager& m, TypeArg t, const std::vector<std::string>& names, const std::vector<std::string>& types) {
                    return m.CheckConfig(t.cls(), names, types);
                })
        .Method("getDicFileFieldInfo", [](ConfigManager& m) { return HeaderTables(m); })
        .Method("Get", [](ConfigManager& m, TypeArg t, std::int64_t id, bool tryGet) { return m.Get(t.cls(), id, tryGet); })
        .Method("Get", [](ConfigManager& m, TypeArg t) { return m.Get(t.cls()); })
        .Method("GetAllId", [](ConfigManager& m, TypeArg t) { return m.GetAllId(t.cls()); })
        .Method("Contains", [](ConfigManager& m, TypeArg t, std::int64_t id) { return m.Contains(t.cls(), id); })
        .Method("Contains", [](ConfigManager& m, TypeArg t) { return m.Contains(t.cls()); })
        .Method("GetCount", [](ConfigManager& m, TypeArg t) { return m.GetCount(t.cls()); })
        .Method("IsExistDic", [](ConfigManager& m, TypeArg t) { return m.IsExistDic(t.cls()); })
        .Method("IsExistConfigFromDic", [](ConfigManager& m, TypeArg t, std::int64_t id) { return m.IsParsed(t.cls(), id); })
        .Method("GetConfigDict", [](ConfigManager& m, TypeArg t) { return ById(m.GetConfigDict(t.cls())); })
        .Method("GetConfigDict", [](ConfigManager& m, const std::string& typeName) { return ById(m.GetConfigDict(typeName)); })
        .Method("GetConfigDictForStr",
                [](ConfigManager& m, TypeArg t) -> std::optional<std::map<std::string, Record>> {
                    // The map is sorted by text, so the key "10" comes before "9". GetConfigs
                    // below ends in the same kind of map.
                    auto all = m.GetConfigDict(t.cls());
                    if (!all) return std::nullopt;
                    std::map<std::string, Record> out;
                    for (auto& [id, rec] : *all) out.emplace(std::to_string(id), rec);
                    return out;
                })
        .Method("GetConfigs",
                [](ConfigManager& m, TypeArg t) -> std::optional<std::map<std::string, Record>> {
                    auto all = m.GetConfigs(t.cls());
                    if (!all) return std::nullopt;
                    return std::map<std::string, Record>(all->begin(), all->end());
                })
        .Method("removeConfigFromDic", [](ConfigManager& m, TypeArg t, std::int64_t id) { return m.RemoveParsed(t.cls(), id); })
        .Method("ClearConfigDic",
                [](ConfigManager& m, TypeArg t) {
                    m.ClearParsed(t.cls());
                    return false;
                })
        .Method("addConfigToDic", [](ConfigManager& m, const Record& c) { m.addConfigToDic(c); })
        .Method("GetConfigTypePriorityArray",
                [](ConfigManager& m, TypeArg t) -> std::optional<std::vector<const engine::TypeInfo*>> {
                    // No value and an empty list stay distinct for the scripts: the first means
                    // the argument is not a record class.
                    auto order = m.GetConfigTypePriorityArray(t.cls());
                    if (!order) return std::nullopt;
                    std::vector<const engine::TypeInfo*> out;
                    for (const ConfigClass* c : *order) out.push_back(InfoOf(c));
                    return out;
                })
        .Method("RefreshStrInfo",
                [](ConfigManager& m, TypeArg t, const std::string& text) { m.RefreshStrInfo(t.cls(), text); })
        .Method("RefreshStrInfo", [](ConfigManager& m, TypeArg base, TypeArg derived,
                                     const std::string& text) { m.RefreshStrInfo(base.cls(), derived.cls(), text); })
        .Method("ExportStrInfo", [](ConfigManager& m, TypeArg t) { return m.ExportStrInfo(t.cls()); })
        .Method("DicChangeToStrInfo", [](ConfigManager& m, TypeArg t) { return m.DicChangeToStrInfo(t.cls()); });
}

}  // namespace Common
