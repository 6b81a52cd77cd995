// The scripts' local key-value store: typed values under text keys in one SQLite file in the
// persistent folder (table "Game"), with an in-memory cache in front. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "services/component_singleton.h"
#include "engine/component.h"

struct sqlite3;
struct sqlite3_stmt;

namespace SQL {

// A failed statement, a missing database, or a value that does not convert.
class SqlException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shared text builders of the statement code.
class StringUtil {
public:
    // Emptied and handed out again on every call; the caller uses it before the next call.
    static std::string& GetShareStringBuilder();
    static std::string Concat(std::string_view s1, std::string_view s2, std::string_view s3);
    static std::string Concat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4);

    static std::string SharedStringBuilder;
    static std::string internalStringBuilder;
};

// Rows of one query, read column by column.
class SqlDataReader {
public:
    SqlDataReader(sqlite3* db, sqlite3_stmt* stmt, bool ownsStatement);
    ~SqlDataReader();
    SqlDataReader(const SqlDataReader&) = delete;
    SqlDataReader& operator=(const SqlDataReader&) = delete;

    // Moves to the next row; false after the last one.
    bool Read();
    int FieldCount() const;
    std::string GetName(int i) const;
    // Throws when the query has no such column.
    int GetOrdinal(std::string_view name) const;
    bool IsDBNull(int i) const;
    // The typed reads throw on a NULL cell or a value that does not fit.
    std::string GetString(int i) const;
    std::int32_t GetInt32(int i) const;
    std::int64_t GetInt64(int i) const;
    float GetFloat(int i) const;
    void Close();

private:
    void CheckCell(int i) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool owns_;
    bool hasRow_ = false;
};

// The one command object of an open database: the statements it has prepared, kept for reuse.
class SqliteCommand {
public:
    explicit SqliteCommand(sqlite3* db) : db_(db) {}
    ~SqliteCommand() { Dispose(); }
    SqliteCommand(const SqliteCommand&) = delete;
    SqliteCommand& operator=(const SqliteCommand&) = delete;

    // A reset statement for `sql`, prepared on first use.
    sqlite3_stmt* Prepare(const std::string& sql);
    void Dispose();

    // The store's own statements by slot, so a write neither rebuilds nor looks up its text, with
    // the positions of their @key, @valueType and @value parameters (0: none).
    struct Kept {
        sqlite3_stmt* stmt = nullptr;
        int key = 0, valueType = 0, value = 0;
    };
    static constexpr std::size_t kKeptSlots = 16;
    // Null until Keep filled the slot.
    const Kept* Find(std::size_t slot) const { return slot < kKeptSlots && kept_[slot].stmt ? &kept_[slot] : nullptr; }
    const Kept& Keep(std::size_t slot, const std::string& sql);

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
    Kept kept_[kKeptSlots];
};

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A plain object: a script that still holds it after the manager closes it gets errors, not a crash.
class SqlData {
public:
    enum class EDataType { String = 1, Int = 2, Long = 3, Float = 4 };
    // A cached value, kept as its own kind; monostate is "none".
    using Value = std::variant<std::monostate, std::string, std::int32_t, std::int64_t, float>;

    static constexpr const char* tableName = "Game";
    static constexpr const char* _KEY = "key";
    static constexpr const char* _VALUE_TYPE = "valueType";
    static constexpr const char* _VALUE_INT = "valueInt";
    static constexpr const char* _VALUE_STRING = "valueString";
    static constexpr const char* _VALUE_FLOAT = "valueFloat";
    static constexpr const char* _VALUE_LONG = "valueLong";
    static constexpr const char* keyIndexName = "Game_key";
    // How long a statement waits for another connection's lock before it fails.
    static constexpr int kBusyTimeoutMs = 2000;

    // Opens (creating when absent) persistent folder + "/" + dbName + ".db". A failure is written to
    // the engine console and leaves the object without a database: every later call then throws.
    explicit SqlData(const std::string& dbName);
    ~SqlData();
    SqlData(const SqlData&) = delete;
    SqlData& operator=(const SqlData&) = delete;

    void SetValue_String(const std::string& key, const std::string& value);
    void SetValue_Int(const std::string& key, int value);
    void SetValue_Long(const std::string& key, std::int64_t value);
    void SetValue_Float(const std::string& key, float value);
    std::string GetValue_String(const std::string& key, const std::string& defaultValue = "");
    int GetValue_Int(const std::string& key, int defaultValue = 0);
    std::int64_t GetValue_Long(const std::string& key, std::int64_t defaultValue = 0);
    float GetValue_Float(const std::string& key, float defaultValue = 0);
    bool ContainsKey(const std::string& key);
    void DeleteValue(const std::string& key);
    void Close();
    bool IsOpen() const { return SqlConnection != nullptr; }

    std::string GetDataPath(const std::string& databasePath);
    void LoadData();
    bool ExistTable(const std::string& name);
    void SQL_CreateTable(const std::vector<std::string>& col, const std::vector<std::string>& colType);
    // Raw statement text: for host code only, never for text that comes from outside.
    std::unique_ptr<SqlDataReader> ExecuteReader(const std::string& command);
    void ExecuteNonQuery(const std::string& command);
    bool ExecuteScalar(const std::string& command);

    sqlite3* SqlConnection = nullptr;
    std::unique_ptr<SqliteCommand> SqlCommand;
    std::unordered_map<std::string, Value, StringHash, std::equal_to<>> dataHashTable;
    std::vector<std::string> COL_NAMES;
    std::vector<std::string> COL_TYPES;
    std::unordered_map<std::string, int> ordinalDict;

    // Conversions of a cached value to each kind (the typed reads use them); throw SqlException.
    static std::int32_t ToInt32(const Value& v);
    static std::int64_t ToInt64(const Value& v);
    static float ToFloat(const Value& v);
    static std::string ToString(const Value& v);

private:
    void RequireOpen() const;
    Value GetValue(const std::string& key, Value defaultValue);
    void SQL_Select(const std::string& key, Value& out, bool& found);
    void SQL_Insert(const std::string& key, const Value& value, EDataType eData);
    // Inserts only when no row has the key; whether it did.
    bool SQL_InsertIfAbsent(const std::string& key, const Value& value, EDataType eData);
    void LoadKnownKeys();
    // The number of rows it changed.
    int SQL_Update(const std::string& key, const Value& value, EDataType eData);
    bool SQL_Has(const std::string& key);
    void SQL_Delete(const std::string& key);
    void CacheOrdinal();
    void CacheAll();
    void Write(const std::string& key, Value value, EDataType type);
    Value ReadRow(sqlite3_stmt* stmt, int typeCode);
    // The statement of a key operation; the write ones are per value column.
    enum class Op { Select, Has, Delete, Insert, Update, InsertIfAbsent };
    const SqliteCommand::Kept& Statement(Op op, EDataType type = EDataType::String);

    std::string path_;
    // With the cached keys, the keys that have a row as far as this connection knows (those it
    // found at open): picks the write that usually needs no second statement.
    std::unordered_set<std::string> knownKeys_;
};

class SqlManager : public services::Singleton<SqlManager>, public std::enable_shared_from_this<SqlManager> {
public:
    // Closes any open database, then opens `dbName`: a plain file name (no '/', '\\', '..' or NUL).
    void ConnectDB(const std::string& dbName);
    void Dispose() override;

    void SetString(const std::string& key, const std::string& values);
    void SetInt(const std::string& key, int value);
    void SetLong(const std::string& key, std::int64_t value);
    void SetFloat(const std::string& key, float value);
    std::string GetString(const std::string& key, const std::string& defaultValue = "");
    int GetInt(const std::string& key, int defaultValue = 0);
    std::int64_t GetLong(const std::string& key, std::int64_t defaultValue = 0);
    float GetFloat(const std::string& key, float defaultValue = 0);
    bool HasKey(const std::string& key);
    int HasKeyByLua(const std::string& key);
    void DeleteValue(const std::string& keys);

    std::shared_ptr<SqlData> sql;

private:
    SqlData& Open();
};

// Developer check of an open store (no host code runs it).
class TestSqlData : public engine::Component {
public:
    void Test();
};

}  // namespace SQL
