// Configuration tables: tab-separated texts (a type row, a comment row, a field-name row, then one
// row per record) imported per record class and kept as text rows until a record is asked for.
// One lazily created manager, guarded by one re-entrant lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/base_config.h"
#include "data/config_record.h"
#include "engine/type_info.h"

namespace Common {

// Called for every cell of a stored row: the row's 0-based line index, the column's field name and
// the cell, which the callback may replace.
using ConfigDataCallBack = std::function<void(std::int64_t id, const std::string& fieldname, std::string& data)>;

struct FileLineInfo {
    std::vector<std::string> LineData;            // the cells after pre-processing
    const ConfigClass* DerivedType = nullptr;     // set for rows of a derived table
};

// A map that iterates in the order keys were first added.
template <class K, class V>
class OrderedMap {
    using Items = std::list<std::pair<K, V>>;

public:
    using iterator = typename Items::iterator;
    using const_iterator = typename Items::const_iterator;

    V* find(const K& k) {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    const V* find(const K& k) const {
        auto it = index_.find(k);
        return it == index_.end() ? nullptr : &it->second->second;
    }
    bool contains(const K& k) const { return index_.count(k) != 0; }
    // Appends a default value when the key is new.
    V& operator[](const K& k) {
        if (V* v = find(k)) return *v;
        items_.emplace_back(k, V{});
        index_.emplace(k, std::prev(items_.end()));
        return items_.back().second;
    }
    // False (nothing changed) when the key is present.
    bool insert(const K& k, V v) {
        if (contains(k)) return false;
        items_.emplace_back(k, std::move(v));
        index_.emplace(k, std::prev(items_.end()));
        return true;
    }
    bool erase(const K& k) {
        auto it = index_.find(k);
        if (it == index_.end()) return false;
        items_.erase(it->second);
        index_.erase(it);
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    OrderedMap() = default;
    OrderedMap(const OrderedMap& o) { *this = o; }
    OrderedMap& operator=(const OrderedMap& o) {
        if (this == &o) return *this;
        clear();
        for (auto& [k, v] : o.items_) insert(k, v);
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

private:
    Items items_;
    std::unordered_map<K, iterator> index_;
};

class ConfigManager : public std::enable_shared_from_this<ConfigManager> {
    struct Token {};

public:
    using Type = const ConfigClass*;
    using RecordTable = OrderedMap<std::int64_t, std::shared_ptr<BaseConfig>>;
    using RowTable = OrderedMap<std::int64_t, FileLineInfo>;
    using HeaderRows = std::array<std::vector<std::string>, 3>;  // types, comments, field names

    explicit ConfigManager(Token) {}

    // The manager, created on first use.
    static std::shared_ptr<ConfigManager> Instance();
    // Forgets the instance; the next Instance makes a new, empty manager.
    static void Reset();
    // Empties the tables and forgets the instance.
    void Destroy();
    // Empties records, rows and headers (the varying-number table stays registered).
    void Clear();

    // --- import --------------------------------------------------------------------------------
    // Fails with ConfigError on a text of fewer than three lines, a type row longer than the
    // field-name row, or (with a callback) a row with more cells than field names.
    void Import(Type type, const std::string& strInfo, Type derivedType, const ConfigDataCallBack& callBack);
    template <class T>
    void Import(const std::string& strInfo, const ConfigDataCallBack& callBack = nullptr) {
        ImportLogged(ConfigClassOf<T>(), strInfo, nullptr, callBack, ConfigClassOf<T>());
    }
    template <class B, class D>
    void Import(const std::string& strInfo, const ConfigDataCallBack& callBack = nullptr) {
        static_assert(std::is_base_of_v<B, D>);
        ImportLogged(ConfigClassOf<B>(), strInfo, ConfigClassOf<D>(), callBack, ConfigClassOf<D>());
    }
    bool CheckConfig(Type t, const std::vector<std::string>& arrFieldName, const std::vector<std::string>& arrFieldType);
    static void ChcekParseString(std::string& strData);
    static bool IsConfigClass(Type type);
    const std::unordered_map<std::string, HeaderRows>& getDicFileFieldInfo() const { return _dicFileFieldInfo; }
    static void _debug(std::string_view message);

    // --- lookups -------------------------------------------------------------------------------
    // The record, or null (a missing row is logged unless tryGet).
    std::shared_ptr<BaseConfig> Get(Type type, std::int64_t id, bool tryGet);
    template <class T>
    std::shared_ptr<T> Get(std::int64_t id, bool tryGet = false) {
        return std::dynamic_pointer_cast<T>(Get(ConfigClassOf<T>(), id, tryGet));
    }
    // One entry per row, in row order (null where a row fails).
    std::vector<std::shared_ptr<BaseConfig>> Get(Type type);
    template <class T>
    std::vector<std::shared_ptr<T>> Get() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& r : Get(ConfigClassOf<T>())) out.push_back(std::dynamic_pointer_cast<T>(r));
        return out;
    }
    std::vector<std::int64_t> GetAllId(Type type);
    template <class T>
    std::vector<std::int64_t> GetAllId() {
        return GetAllId(ConfigClassOf<T>());
    }
    bool Contains(Type type, std::int64_t id);
    template <class T>
    bool Contains(std::int64_t id) {
        return Contains(ConfigClassOf<T>(), id);
    }
    bool Contains(Type type);
    template <class T>
    bool Contains() {
        return Contains(ConfigClassOf<T>());
    }
    int GetCount(Type type);
    template <class T>
    int GetCount() {
        return GetCount(ConfigClassOf<T>());
    }
    bool IsExistDic(Type type);
    template <class T>
    bool IsExistDic() {
        return IsExistDic(ConfigClassOf<T>());
    }
    template <class T>
    bool IsExistConfigFromDic(std::int64_t id) {
        return IsParsed(ConfigClassOf<T>(), id);
    }
    std::optional<RecordTable> GetConfigDict(Type t);
    std::optional<RecordTable> GetConfigDict(const std::string& typeName);
    template <class T>
    std::optional<OrderedMap<std::int64_t, std::shared_ptr<T>>> GetConfigDict() {
        auto all = GetConfigDict(ConfigClassOf<T>());
        if (!all) return std::nullopt;
        OrderedMap<std::int64_t, std::shared_ptr<T>> out;
        for (auto& [id, r] : *all) out.insert(id, std::dynamic_pointer_cast<T>(r));
        return out;
    }
    template <class T>
    std::optional<OrderedMap<std::string, std::shared_ptr<T>>> GetConfigDictForStr() {
        auto all = GetConfigDict(ConfigClassOf<T>());
        if (!all) return std::nullopt;
        OrderedMap<std::string, std::shared_ptr<T>> out;
        for (auto& [id, r] : *all) out.insert(std::to_string(id), std::dynamic_pointer_cast<T>(r));
        return out;
    }
    std::optional<OrderedMap<std::string, std::shared_ptr<BaseConfig>>> GetConfigs(Type type);

    template <class T>
    bool removeConfigFromDic(std::int64_t id) {
        return RemoveParsed(ConfigClassOf<T>(), id);
    }
    // Drops every parsed record of T; answers false in every case.
    template <class T>
    bool ClearConfigDic() {
        ClearParsed(ConfigClassOf<T>());
        return false;
    }
    void addConfigToDic(const std::shared_ptr<BaseConfig>& c);

    // The classes t's fields refer to, referenced ones first (none when t is no record class).
    std::optional<std::vector<Type>> GetConfigTypePriorityArray(Type t);
    template <class T>
    std::optional<std::vector<Type>> GetConfigTypePriorityArray() {
        return GetConfigTypePriorityArray(ConfigClassOf<T>());
    }

    // Reloads a table in place: records handed out before show the new values. The whole new text
    // is checked first; on failure (ConfigError) the table stays as it was.
    void RefreshStrInfo(Type type, const std::string& strInfo);
    void RefreshStrInfo(Type baseType, Type derivedType, const std::string& strInfo);
    template <class T>
    void RefreshStrInfo(const std::string& strInfo) {
        RefreshStrInfo(ConfigClassOf<T>(), strInfo);
    }
    template <class B, class D>
    void RefreshStrInfo(const std::string& strInfo) {
        RefreshStrInfo(ConfigClassOf<B>(), ConfigClassOf<D>(), strInfo);
    }

    // The parsed records of a class as a table text (none, logged, when it cannot be exported).
    std::optional<std::string> ExportStrInfo(Type t);
    std::optional<std::string> DicChangeToStrInfo(Type t) { return ExportStrInfo(t); }
    template <class T>
    std::optional<std::string> ExportStrInfo() {
        return ExportStrInfo(ConfigClassOf<T>());
    }
    template <class T>
    std::optional<std::string> DicChangeToStrInfo() {
        return ExportStrInfo(ConfigClassOf<T>());
    }

    std::string GetStatusReport();
    static std::string InfoToStr(const std::vector<engine::Variant>& objs);

    Type varyingNumberType() const { return _varyingNumberType; }
    const OrderedMap<Type, RecordTable>& configs() const { return _configs; }
    const OrderedMap<Type, RowTable>& sourceData() const { return _sourceData; }
    // The instance if one exists (never creates), and whether Instance was read since the last Reset.
    static std::shared_ptr<ConfigManager> CurrentInstance();
    static bool IsInitialised();

    // The operations behind the generic per-class forms.
    bool IsParsed(Type type, std::int64_t id);
    bool RemoveParsed(Type type, std::int64_t id);
    void ClearParsed(Type type);

    static inline bool IsDebug = true;
    bool DebugMode = false;
    static std::recursive_mutex _iLock;

    // Nested reference lookups deeper than this fail the outer record instead of exhausting the stack.
    static constexpr size_t kMaxReferenceDepth = 512;

private:
    friend std::shared_ptr<BaseConfig> ConfigResolveRecord(ConfigReadContext&, const ConfigClass*, std::string_view);
    friend std::shared_ptr<IVaryingNumber> ConfigResolveVarying(ConfigReadContext&, std::string_view);

    void ImportLogged(Type type, const std::string& strInfo, Type derivedType, const ConfigDataCallBack& callBack,
                      Type named);
    void FileRows(Type type, Type checked, Type derivedType, const std::vector<std::string_view>& lines, RowTable& rows,
                  bool merging, const ConfigDataCallBack& callBack);
    // Builds a record of `cls` from a row; null when a value is none (logged); throws ConfigError.
    std::shared_ptr<BaseConfig> ParseRow(Type cls, const std::vector<std::string>& cells, const HeaderRows& header);
    const HeaderRows& HeadersOf(Type cls) const;

    OrderedMap<Type, RecordTable> _configs;
    OrderedMap<Type, RowTable> _sourceData;
    std::unordered_map<std::string, HeaderRows> _dicFileFieldInfo;
    Type _varyingNumberType = nullptr;
    std::vector<std::pair<Type, std::int64_t>> parsing_;  // rows being turned into records, outermost first

    static std::shared_ptr<ConfigManager> _instance;
    static bool _init;
};

}  // namespace Common
