/*
 * Stores typed values under text keys in one SQLite table, where a type code in each row says
 * which value column holds the data. Calls enter through the manager, which forwards them to the
 * store it has open. The store answers from an in-memory map where it can and otherwise runs a
 * prepared statement that is compiled once and then reused. Opening must create the table, then
 * record its column positions, then read its keys, because later reads and writes rest on all
 * three. The string builders, the statement cache and the map are shared without locks, so calls
 * must not overlap between threads.
 */
#include "data/sql_data.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

#include "data/text_util.h"
#include "engine/platform/application.h"
#include "engine/log.h"
#include "engine/type_registry.h"

namespace SQL {

// One buffer serves every statement text built here. Each call to GetShareStringBuilder empties
// it, so a reference from an earlier call then shows the new text: finish with one text before
// calling anything that builds another.
std::string StringUtil::SharedStringBuilder;
std::string StringUtil::internalStringBuilder;

std::string& StringUtil::GetShareStringBuilder() {
    SharedStringBuilder.clear();
    return SharedStringBuilder;
}

std::string StringUtil::Concat(std::string_view s1, std::string_view s2, std::string_view s3) {
    // The buffer is emptied before the arguments are read, so none of them may view
    // internalStringBuilder itself. The caller gets a copy, which later calls leave alone.
    internalStringBuilder.clear();
    internalStringBuilder.append(s1).append(s2).append(s3);
    return internalStringBuilder;
}

std::string StringUtil::Concat(std::string_view s1, std::string_view s2, std::string_view s3, std::string_view s4) {
    internalStringBuilder.clear();
    internalStringBuilder.append(s1).append(s2).append(s3).append(s4);
    return internalStringBuilder;
}

namespace {

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
    std::string text(what);
    // SQLite keeps only the message of the latest call on the connection, so Fail has to run
    // before another call replaces it. With a null `db` the text is `what` alone.
    if (db) {
        text += ": ";
        text += sqlite3_errmsg(db);
    }
    throw SqlException(text);
}

// Runs a cached statement once: bindings and state are cleared again however the run ends, so a
// statement never keeps pointers to a caller's text.
class Run {
public:
    // The statement comes from the cache and is shared, so two live runs must never use the same
    // one: the second would bind over the first, and its end would reset both.
    Run(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Run() {
        // A reset keeps the bindings, so both calls are needed. The reset also ends the read that
        // an unfinished select holds open. Its return code only repeats a failure that Step has
        // already thrown, so it is not checked.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // From a kept statement: its slot and parameter positions.
    Run(sqlite3* db, const SqliteCommand::Kept& kept) : Run(db, kept.stmt) {}
    Run& Text(int index, std::string_view v) {
        // SQLITE_STATIC makes SQLite keep the pointer instead of copying the bytes, so the text
        // must outlive this run. An empty std::string binds as empty text, while a view with a
        // null pointer binds as NULL.
        Check(sqlite3_bind_text(stmt_, Index(index), v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        return *this;
    }
    Run& Int(int index, std::int64_t v) {
        Check(sqlite3_bind_int64(stmt_, Index(index), v));
        return *this;
    }
    Run& Real(int index, double v) {
        Check(sqlite3_bind_double(stmt_, Index(index), v));
        return *this;
    }
    Run& Text(const char* name, std::string_view v) {
        Check(sqlite3_bind_text(stmt_, Index(name), v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
        return *this;
    }
    Run& Int(const char* name, std::int64_t v) {
        Check(sqlite3_bind_int64(stmt_, Index(name), v));
        return *this;
    }
    Run& Real(const char* name, double v) {
        Check(sqlite3_bind_double(stmt_, Index(name), v));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        // A select gives SQLITE_ROW once per row and then SQLITE_DONE. The writes here give no
        // rows, so for them a single step does all the work and returns false.
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(db_, "statement failed");
    }
    sqlite3_stmt* stmt() const { return stmt_; }

private:
    int Index(int index) {
        // SQLite numbers parameters from 1 and answers 0 for a name the statement lacks. Kept
        // positions are stored unchecked, so the 0 is caught here: the select has no @value, for
        // example, and binding its `value` position throws.
        if (index <= 0) throw SqlException("statement lacks a parameter it needs");
        return index;
    }
    int Index(const char* name) {
        int i = sqlite3_bind_parameter_index(stmt_, name);
        if (i == 0) throw SqlException(std::string("statement has no parameter ") + name);
        return i;
    }
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail(db_, "binding a parameter failed");
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// Limits for a number before it is rounded half to even. -2147483648.5 rounds to -2147483648,
// which fits, so the low end is included; 2147483647.5 rounds to 2147483648, which does not, so
// the high end is excluded.
constexpr double kInt32Low = -2147483648.5, kInt32High = 2147483647.5;
// 2^63 is exact as a double, while the largest 64-bit integer, 2^63 - 1, is not. Range checks
// therefore use "less than 2^63".
constexpr double kTwo63 = 9223372036854775808.0;

}  // namespace

// --- SqlDataReader ---------------------------------------------------------------------------

SqlDataReader::SqlDataReader(sqlite3* db, sqlite3_stmt* stmt, bool ownsStatement)
    : db_(db), stmt_(stmt), owns_(ownsStatement) {}

SqlDataReader::~SqlDataReader() { Close(); }

bool SqlDataReader::Read() {
    if (!stmt_) throw SqlException("the reader is closed");
    int rc = sqlite3_step(stmt_);
    // The assignment is intended: it marks the row as current and returns true. On the other
    // outcomes the flag is cleared first, so cell getters throw instead of reading a row that is
    // gone. Callers should stop at the first false, since another step would start the finished
    // statement over.
    if (rc == SQLITE_ROW) return hasRow_ = true;
    hasRow_ = false;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "reading a row failed");
}

// The count belongs to the compiled statement, not to a row, so it is available before the first
// Read; CacheOrdinal depends on that. A closed reader has 0 columns, which makes the name and
// position lookups throw.
int SqlDataReader::FieldCount() const { return stmt_ ? sqlite3_column_count(stmt_) : 0; }

std::string SqlDataReader::GetName(int i) const {
    const char* n = stmt_ && i >= 0 && i < FieldCount() ? sqlite3_column_name(stmt_, i) : nullptr;
    if (!n) throw SqlException("no column " + std::to_string(i));
    return n;
}

int SqlDataReader::GetOrdinal(std::string_view name) const {
    // The comparison is exact, including case, and the first match wins when two columns share a
    // name.
    for (int i = 0; i < FieldCount(); ++i)
        if (const char* n = sqlite3_column_name(stmt_, i); n && name == n) return i;
    throw SqlException("no column named '" + std::string(name) + "'");
}

void SqlDataReader::CheckCell(int i) const {
    if (!stmt_ || !hasRow_) throw SqlException("the reader has no current row");
    if (i < 0 || i >= FieldCount()) throw SqlException("no column " + std::to_string(i));
}

bool SqlDataReader::IsDBNull(int i) const {
    // The value getters call this first, so the checks for a closed reader, a missing row and a
    // bad position apply to them too. It also reads the cell's type before any conversion, after
    // which SQLite no longer defines what the type call returns.
    CheckCell(i);
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}

std::string SqlDataReader::GetString(int i) const {
    if (IsDBNull(i)) throw SqlException("column '" + GetName(i) + "' is NULL");
    // The text call must come before the byte count: it may convert the cell to UTF-8, and the
    // count then refers to that form. Building the string from the length keeps any NUL bytes
    // inside the value.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::int64_t SqlDataReader::GetInt64(int i) const {
    if (IsDBNull(i)) throw SqlException("column '" + GetName(i) + "' is NULL");
    if (sqlite3_column_type(stmt_, i) == SQLITE_INTEGER) return sqlite3_column_int64(stmt_, i);
    // Long values are kept as decimal text; anything else must read as a whole integer too.
    std::int64_t v = 0;
    if (!data::text::ParseInteger(GetString(i), v))
        throw SqlException("column '" + GetName(i) + "' does not hold a 64-bit integer");
    return v;
}

std::int32_t SqlDataReader::GetInt32(int i) const {
    std::int64_t v = GetInt64(i);
    // The range is checked while the value still has 64 bits. 2147483648 throws here, where a cast
    // alone would turn it into a negative number.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw SqlException("column '" + GetName(i) + "' does not fit a 32-bit integer");
    return static_cast<std::int32_t>(v);
}

float SqlDataReader::GetFloat(int i) const {
    if (IsDBNull(i)) throw SqlException("column '" + GetName(i) + "' is NULL");
    int t = sqlite3_column_type(stmt_, i);
    // Integer cells are accepted as well, and SQLite widens them to double. Narrowing to float can
    // then lose digits: 16777217 becomes 16777216.
    if (t == SQLITE_FLOAT || t == SQLITE_INTEGER) return static_cast<float>(sqlite3_column_double(stmt_, i));
    float v = 0;
    if (!data::text::ParseFloat(GetString(i), v)) throw SqlException("column '" + GetName(i) + "' does not hold a number");
    return v;
}

void SqlDataReader::Close() {
    // A closed reader has no statement, so a second Close, or the destructor after an explicit
    // one, does nothing. A statement the reader does not own is only reset, because its owner will
    // use it again.
    if (!stmt_) return;
    if (owns_)
        sqlite3_finalize(stmt_);
    else
        sqlite3_reset(stmt_);
    stmt_ = nullptr;
    hasRow_ = false;
}

// --- SqliteCommand ---------------------------------------------------------------------------

sqlite3_stmt* SqliteCommand::Prepare(const std::string& sql) {
    // The exact SQL text is the cache key, so the same text always yields the same statement
    // object. The pointer stays valid until Dispose; callers must not finalize it.
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        // After a failed prepare `stmt` is null and finalizing it does nothing, so the connection
        // still holds the prepare error that Fail reads.
        sqlite3_finalize(stmt);
        Fail(db_, "preparing '" + sql + "' failed");
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

void SqliteCommand::Dispose() {
    for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
    // The slots hold copies of the pointers just finalized. Emptying them keeps a later lookup
    // from handing out a dead statement.
    for (Kept& k : kept_) k = Kept{};
}

const SqliteCommand::Kept& SqliteCommand::Keep(std::size_t slot, const std::string& sql) {
    if (slot >= kKeptSlots) throw SqlException("no statement slot " + std::to_string(slot));
    sqlite3_stmt* stmt = Prepare(sql);
    // The parameter positions are looked up once, so later runs bind by number and skip the search
    // by name. A name that the statement lacks is stored as 0. The statement itself still belongs
    // to `statements_`.
    kept_[slot] = {stmt, sqlite3_bind_parameter_index(stmt, "@key"), sqlite3_bind_parameter_index(stmt, "@valueType"),
                   sqlite3_bind_parameter_index(stmt, "@value")};
    return kept_[slot];
}

// --- SqlData ---------------------------------------------------------------------------------

namespace {
// Attempts 0 to 39 are followed by a wait and attempt 40 gives up, which makes 41 tries. The waits
// grow from 5 ms to 200 ms and add up to 4.1 seconds, besides any time spent in SQLite's own busy
// wait.
constexpr int kSetupAttempts = 40;
}  // namespace

// COL_NAMES and COL_TYPES pair up by position, so an edit to one needs the same edit to the other.
// Failures derived from std::exception do not leave the constructor: they are logged and the store
// ends up closed. A caller first notices when a later operation throws from RequireOpen.
SqlData::SqlData(const std::string& dbName)
    : COL_NAMES{_KEY, _VALUE_TYPE, _VALUE_INT, _VALUE_STRING, _VALUE_FLOAT, _VALUE_LONG},
      COL_TYPES{"TEXT", "INTEGER", "INTEGER", "TEXT", "REAL", "TEXT"} {
    try {
        // The name comes from the scripts: it must not lead the file out of the persistent folder.
        if (dbName.find('/') != std::string::npos || dbName.find('\\') != std::string::npos ||
            dbName.find("..") != std::string::npos || dbName.find('\0') != std::string::npos)
            throw SqlException("the database name must be a plain file name (no '/', '\\', '..' or NUL)");
        // An empty folder would otherwise give a path such as "/sample.db", at the root of the
        // file system.
        if (engine::Application::persistentDataPath().empty()) throw SqlException("no persistent folder is set");
        path_ = GetDataPath(dbName + ".db");
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            // A failed open usually still returns a handle, which carries the message and has to
            // be closed. The message is copied first because closing frees it. A null handle means
            // SQLite could not allocate one.
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close(db);
            throw SqlException("cannot open the file: " + msg);
        }
        // Stored before the setup starts, because the setup statements pass through RequireOpen
        // and the outer catch relies on Close finding the handle.
        SqlConnection = db;
        SqlCommand = std::make_unique<SqliteCommand>(db);
        // Another connection's lock is waited for, not failed on; WAL lets readers and the writer
        // overlap and, with synchronous NORMAL, a write costs no flush to disk.
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // A second process setting up the same new file at this moment can hold a lock that SQLite
        // reports at once instead of waiting for (a deadlock it breaks): the setup is tried again.
        for (int attempt = 0;; ++attempt) {
            try {
                ExecuteNonQuery("PRAGMA journal_mode=WAL");
                ExecuteNonQuery("PRAGMA synchronous=NORMAL");
                LoadData();
                break;
            } catch (const std::exception& e) {
                const int code = sqlite3_errcode(db) & 0xff;
                const bool locked = code == SQLITE_BUSY || code == SQLITE_LOCKED || std::strstr(e.what(), "database is locked");
                if (!locked || attempt >= kSetupAttempts) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(5 * (attempt + 1)));
            }
        }
        // Needs the table that LoadData has just ensured, and must finish before the first value
        // is read, because ReadRow finds its columns through this map.
        CacheOrdinal();
        LoadKnownKeys();
    } catch (const std::exception& e) {
        engine::Debug::LogError("SqlData: opening database '" + dbName + "' (" + path_ + ") failed: " + e.what());
        Close();
    }
}

SqlData::~SqlData() { Close(); }

void SqlData::RequireOpen() const {
    if (!SqlConnection) throw SqlException("SqlData: the database '" + path_ + "' is not open");
}

std::string SqlData::GetDataPath(const std::string& databasePath) {
    return StringUtil::Concat(engine::Application::persistentDataPath(), "/", databasePath);
}

void SqlData::LoadData() {
    if (!ExistTable(tableName)) {
        try {
            SQL_CreateTable(COL_NAMES, COL_TYPES);
        } catch (const std::exception&) {
            // Another process may have created it between the check and the create: its table is
            // the same one, so the store carries on with it.
            if (!ExistTable(tableName)) throw;
        }
    }
    // Files written before the index existed gain it here; lookups by key then skip the scan.
    std::string& sb = StringUtil::GetShareStringBuilder();
    // The builder is fetched only after the table step, since SQL_CreateTable fills the same
    // buffer. The index is not unique, so it does not stop a key from having two rows; Write is
    // what keeps keys single.
    sb.append("CREATE INDEX IF NOT EXISTS ").append(keyIndexName).append(" ON ").append(tableName);
    sb.append(" (").append(_KEY).append(")");
    ExecuteNonQuery(sb);
}

bool SqlData::ExistTable(const std::string& name) {
    RequireOpen();
    Run run(SqlConnection, SqlCommand->Prepare("SELECT COUNT(*) FROM sqlite_master where type='table' and name=@name;"));
    run.Text("@name", name);
    return run.Step() && sqlite3_column_int64(run.stmt(), 0) > 0;
}

void SqlData::SQL_CreateTable(const std::vector<std::string>& col, const std::vector<std::string>& colType) {
    // Lists of different lengths are logged and no table is made, without an exception. For
    // columns {a, b} with types {TEXT, REAL} the text ends in "(a TEXT,b REAL)". Names and types
    // are inserted unquoted, so they must be plain SQL words.
    if (col.size() != colType.size()) {
        engine::Debug::LogError("col Count != col Type Count.");
        return;
    }
    std::string& sb = StringUtil::GetShareStringBuilder();
    sb.append("Create Table ").append(tableName).append(" (");
    for (size_t i = 0; i < col.size(); ++i) {
        if (i) sb.push_back(',');
        sb.append(col[i]).push_back(' ');
        sb.append(colType[i]);
    }
    sb.push_back(')');
    ExecuteNonQuery(sb);
}

std::unique_ptr<SqlDataReader> SqlData::ExecuteReader(const std::string& command) {
    RequireOpen();
    sqlite3_stmt* stmt = nullptr;
    // Compiled anew on each call and owned by the returned reader, unlike the statements in the
    // cache. SQLite compiles only the first statement of the text; anything after its semicolon is
    // ignored.
    if (sqlite3_prepare_v2(SqlConnection, command.c_str(), static_cast<int>(command.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Fail(SqlConnection, "preparing '" + command + "' failed");
    }
    return std::make_unique<SqlDataReader>(SqlConnection, stmt, true);
}

void SqlData::ExecuteNonQuery(const std::string& command) {
    auto reader = ExecuteReader(command);
    while (reader->Read()) {
    }
}

bool SqlData::ExecuteScalar(const std::string& command) {
    auto reader = ExecuteReader(command);
    // No row, no column and NULL all count as false. A first cell that is not a 32-bit integer
    // throws from GetInt32 instead.
    if (!reader->Read() || reader->FieldCount() == 0 || reader->IsDBNull(0)) return false;
    return reader->GetInt32(0) > 0;
}

void SqlData::CacheOrdinal() {
    // No row is read: the compiled select already knows its column names. Taking positions from
    // the actual table lets the code work with a file whose columns are in another order, and a
    // file lacking one of them fails here, which makes the open fail.
    auto reader = ExecuteReader(std::string("select * from ") + tableName);
    ordinalDict.clear();
    for (const std::string& name : COL_NAMES) ordinalDict[name] = reader->GetOrdinal(name);
    reader->Close();
}

SqlData::Value SqlData::ReadRow(sqlite3_stmt* stmt, int typeCode) {
    auto column = [&](const char* name) { return ordinalDict.at(name); };
    auto nullCheck = [&](int i, const char* name) {
        if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
            throw SqlException(std::string("column '") + name + "' is NULL");
    };
    // Only the column named by the type code is read, so leftovers in the others do not matter.
    // Code 3, for instance, reads the long column, and its text "5000000000" becomes a 64-bit
    // integer. A code that matches no case yields the empty alternative, which GetValue turns into
    // the caller's default.
    switch (typeCode) {
        case static_cast<int>(EDataType::String): {
            int i = column(_VALUE_STRING);
            nullCheck(i, _VALUE_STRING);
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
        }
        case static_cast<int>(EDataType::Int): {
            int i = column(_VALUE_INT);
            nullCheck(i, _VALUE_INT);
            if (sqlite3_column_type(stmt, i) != SQLITE_INTEGER) throw SqlException("column 'valueInt' does not hold an integer");
            const std::int64_t v = sqlite3_column_int64(stmt, i);
            if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
                throw SqlException("column 'valueInt' does not hold a 32-bit integer");
            return static_cast<std::int32_t>(v);
        }
        case static_cast<int>(EDataType::Long): {
            int i = column(_VALUE_LONG);
            nullCheck(i, _VALUE_LONG);
            // A column declared TEXT turns integers into text as they are stored, so this branch
            // serves tables that declare the column differently.
            if (sqlite3_column_type(stmt, i) == SQLITE_INTEGER) return static_cast<std::int64_t>(sqlite3_column_int64(stmt, i));
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            std::int64_t v = 0;
            if (!data::text::ParseInteger(std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(stmt, i))), v))
                throw SqlException("column 'valueLong' does not hold a 64-bit integer");
            return v;
        }
        case static_cast<int>(EDataType::Float): {
            int i = column(_VALUE_FLOAT);
            nullCheck(i, _VALUE_FLOAT);
            int t = sqlite3_column_type(stmt, i);
            if (t != SQLITE_FLOAT && t != SQLITE_INTEGER) throw SqlException("column 'valueFloat' does not hold a number");
            return static_cast<float>(sqlite3_column_double(stmt, i));
        }
        default:
            return std::monostate{};
    }
}

const SqliteCommand::Kept& SqlData::Statement(Op op, EDataType type) {
    const bool write = op == Op::Insert || op == Op::Update || op == Op::InsertIfAbsent;
    // Writes need one slot per value type, reads one slot per operation. With operation value 4
    // and type value 2 the slot is 3 + (4 - 3) * 4 + (2 - 1) = 8. A new operation or type has to
    // fit this numbering, or two statements would share a slot.
    const size_t slot = write ? 3 + (static_cast<size_t>(op) - 3) * 4 + (static_cast<size_t>(type) - 1) : static_cast<size_t>(op);
    if (const SqliteCommand::Kept* kept = SqlCommand->Find(slot)) return *kept;
    // The order must follow the EDataType values, which start at 1. The column is looked up for
    // reads as well, so `type` has to be a valid value even where the statement ignores it.
    static const char* const columns[] = {_VALUE_STRING, _VALUE_INT, _VALUE_LONG, _VALUE_FLOAT};
    const char* column = columns[static_cast<int>(type) - 1];
    std::string& sb = StringUtil::GetShareStringBuilder();
    switch (op) {
        case Op::Select:
            sb.append("select * from ").append(tableName).append(" where ").append(_KEY).append("=@key");
            break;
        case Op::Has:
            sb.append("select count(*) from ").append(tableName).append(" where ").append(_KEY).append("=@key");
            break;
        case Op::Delete:
            sb.append("delete from ").append(tableName).append(" where key=@key");
            break;
        case Op::Insert:
            sb.append("insert into ").append(tableName).append(" (").append(_KEY).append(",").append(_VALUE_TYPE);
            sb.append(",").append(column).append(") values (@key,@valueType,@value)");
            break;
        case Op::Update:
            // Only the column of the new type is written. When a key changes from an integer to a
            // string, the old integer stays in its column, and the new type code keeps readers
            // away from it.
            sb.append("update ").append(tableName).append(" set ").append(column).append("=@value,");
            sb.append(_VALUE_TYPE).append("=@valueType where ").append(_KEY).append("=@key");
            break;
        case Op::InsertIfAbsent:
            // The check and the insert are one statement, so no other connection can add the key
            // between them. Both uses of @key are the same parameter, so binding it once is
            // enough.
            sb.append("insert into ").append(tableName).append(" (").append(_KEY).append(",").append(_VALUE_TYPE);
            sb.append(",").append(column).append(") select @key,@valueType,@value where not exists (select 1 from ");
            sb.append(tableName).append(" where ").append(_KEY).append("=@key)");
            break;
    }
    return SqlCommand->Keep(slot, sb);
}

void SqlData::SQL_Select(const std::string& key, Value& out, bool& found) {
    const SqliteCommand::Kept& st = Statement(Op::Select);
    Run run(SqlConnection, st);
    run.Text(st.key, key);
    found = run.Step();
    // `out` is left untouched when the key has no row. When it has one, ReadRow copies the value
    // out before `run` resets the statement.
    if (!found) return;
    out = ReadRow(run.stmt(), static_cast<int>(sqlite3_column_int64(run.stmt(), ordinalDict.at(_VALUE_TYPE))));
}

bool SqlData::SQL_Has(const std::string& key) {
    const SqliteCommand::Kept& st = Statement(Op::Has);
    Run run(SqlConnection, st);
    run.Text(st.key, key);
    return run.Step() && sqlite3_column_int64(run.stmt(), 0) > 0;
}

namespace {

// `scratch` holds the long value's decimal text (the long column keeps text) until the step.
void BindValue(Run& run, int index, const SqlData::Value& value, std::string& scratch) {
    // The held alternative decides how the value is bound, while the caller's EDataType decided
    // the column, so the two must agree. The empty alternative binds nothing and the parameter
    // stays NULL. Widening a float to double is exact, so the value survives the way back.
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                run.Text(index, v);
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                run.Int(index, v);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                scratch = std::to_string(v);
                run.Text(index, scratch);
            } else if constexpr (std::is_same_v<V, float>) {
                run.Real(index, static_cast<double>(v));
            }
        },
        value);
}

}  // namespace

void SqlData::SQL_Insert(const std::string& key, const Value& value, EDataType eData) {
    const SqliteCommand::Kept& st = Statement(Op::Insert, eData);
    std::string longText;  // declared before the run: it must outlive the step and the reset
    Run run(SqlConnection, st);
    run.Text(st.key, key).Int(st.valueType, static_cast<int>(eData));
    BindValue(run, st.value, value, longText);
    run.Step();
}

int SqlData::SQL_Update(const std::string& key, const Value& value, EDataType eData) {
    const SqliteCommand::Kept& st = Statement(Op::Update, eData);
    std::string longText;  // declared before the run: it must outlive the step and the reset
    Run run(SqlConnection, st);
    run.Text(st.key, key).Int(st.valueType, static_cast<int>(eData));
    BindValue(run, st.value, value, longText);
    run.Step();
    // Counts the rows the update matched, even if their values did not change, so 0 means that the
    // key has no row. It has to be read before the next write on this connection.
    return sqlite3_changes(SqlConnection);
}

bool SqlData::SQL_InsertIfAbsent(const std::string& key, const Value& value, EDataType eData) {
    const SqliteCommand::Kept& st = Statement(Op::InsertIfAbsent, eData);
    std::string longText;  // declared before the run: it must outlive the step and the reset
    Run run(SqlConnection, st);
    run.Text(st.key, key).Int(st.valueType, static_cast<int>(eData));
    BindValue(run, st.value, value, longText);
    run.Step();
    return sqlite3_changes(SqlConnection) > 0;
}

void SqlData::LoadKnownKeys() {
    // This set is a snapshot of the keys at opening. Write adds new keys to `dataHashTable`
    // instead, and DeleteValue removes a key from both. An outdated entry costs Write one extra
    // statement, no more.
    knownKeys_.clear();
    std::string& sb = StringUtil::GetShareStringBuilder();
    sb.append("select ").append(_KEY).append(" from ").append(tableName);
    Run run(SqlConnection, SqlCommand->Prepare(sb));
    while (run.Step()) {
        if (sqlite3_column_type(run.stmt(), 0) == SQLITE_NULL) continue;
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(run.stmt(), 0));
        knownKeys_.emplace(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(run.stmt(), 0)));
    }
}

void SqlData::SQL_Delete(const std::string& key) {
    const SqliteCommand::Kept& st = Statement(Op::Delete);
    Run run(SqlConnection, st);
    run.Text(st.key, key);
    run.Step();
}

void SqlData::CacheAll() {
    RequireOpen();
    std::string& sb = StringUtil::GetShareStringBuilder();
    sb.append("select * from ").append(tableName);
    Run run(SqlConnection, SqlCommand->Prepare(sb));
    const int keyCol = ordinalDict.at(_KEY), typeCol = ordinalDict.at(_VALUE_TYPE);
    while (run.Step()) {
        int code = static_cast<int>(sqlite3_column_int64(run.stmt(), typeCol));
        // Rows with an unknown type code or a NULL key are passed over. A row whose value does not
        // fit its code makes ReadRow throw, which ends the fill and keeps what was cached up to
        // then.
        if (code < 1 || code > 4 || sqlite3_column_type(run.stmt(), keyCol) == SQLITE_NULL) continue;
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(run.stmt(), keyCol));
        std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(run.stmt(), keyCol)));
        dataHashTable[key] = ReadRow(run.stmt(), code);
    }
}

bool SqlData::ContainsKey(const std::string& key) {
    RequireOpen();
    // A cached key is answered without asking the database. Keys that are not cached cost a query
    // each time, as the result is not remembered.
    if (dataHashTable.find(std::string_view(key)) != dataHashTable.end()) return true;
    return SQL_Has(key);
}

void SqlData::Write(const std::string& key, Value value, EDataType type) {
    RequireOpen();
    // One statement in the common case: an update for a key this connection has seen, an insert
    // for one it has not. Either falls back to the other when another connection got there first
    // (a row deleted or added behind our back), so a key never has two rows and no write is lost.
    // A cached key has a row as far as this connection knows, so one lookup serves both the
    // choice and the cache update; knownKeys_ only answers for keys not cached.
    if (auto it = dataHashTable.find(std::string_view(key)); it != dataHashTable.end()) {
        // The cache changes only after the statement has succeeded; if it throws, the old cached
        // value stays. In a fresh file the first write of "lv" takes the insert-if-absent path
        // below, and the second finds it cached and updates here.
        if (SQL_Update(key, value, type) == 0) SQL_Insert(key, value, type);
        it->second = std::move(value);
        return;
    }
    if (knownKeys_.count(key)) {
        if (SQL_Update(key, value, type) == 0) SQL_Insert(key, value, type);
    } else {
        if (!SQL_InsertIfAbsent(key, value, type)) SQL_Update(key, value, type);
    }
    // The lookup above found no entry, so this always inserts.
    dataHashTable.emplace(key, std::move(value));
}

void SqlData::SetValue_String(const std::string& key, const std::string& value) {
    Write(key, value, EDataType::String);
}
void SqlData::SetValue_Int(const std::string& key, int value) { Write(key, value, EDataType::Int); }
void SqlData::SetValue_Long(const std::string& key, std::int64_t value) {
    Write(key, value, EDataType::Long);
}
void SqlData::SetValue_Float(const std::string& key, float value) { Write(key, value, EDataType::Float); }

SqlData::Value SqlData::GetValue(const std::string& key, Value defaultValue) {
    // Outside the try on purpose of the contract: a closed store throws, while a failed read of
    // one key is logged and gives the default.
    RequireOpen();
    if (auto it = dataHashTable.find(std::string_view(key)); it != dataHashTable.end()) {
        if (std::holds_alternative<std::monostate>(it->second)) return defaultValue;
        return it->second;
    }
    Value result;
    try {
        bool found = false;
        SQL_Select(key, result, found);
        // A row with an unknown type code is cached as the empty alternative, so later calls
        // return their default without a query. Missing keys and failed reads are not cached, so
        // the next call asks the database again.
        if (found) dataHashTable.emplace(key, result);
    } catch (const std::exception& e) {
        engine::Debug::LogError(std::string("SqlData: reading key '") + key + "' failed: " + e.what());
        result = std::monostate{};
    }
    if (std::holds_alternative<std::monostate>(result)) return defaultValue;
    return result;
}

std::int32_t SqlData::ToInt32(const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* l = std::get_if<std::int64_t>(&v)) {
        if (*l < std::numeric_limits<std::int32_t>::min() || *l > std::numeric_limits<std::int32_t>::max())
            throw SqlException("the value " + std::to_string(*l) + " does not fit a 32-bit integer");
        return static_cast<std::int32_t>(*l);
    }
    if (auto* f = std::get_if<float>(&v)) {
        double d = *f;
        // Written as a negated "in range" so that NaN, for which both comparisons are false, is
        // rejected too. Values that pass are rounded: 2.5 gives 2 and 3.5 gives 4.
        if (!(d >= kInt32Low && d < kInt32High))
            throw SqlException("the value " + data::text::FormatFloat(*f) + " does not fit a 32-bit integer");
        return static_cast<std::int32_t>(std::nearbyint(d));  // halves to even
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        std::int32_t out = 0;
        if (!data::text::ParseInteger(*s, out)) throw SqlException("the text '" + *s + "' is not a 32-bit integer");
        return out;
    }
    return 0;
}

std::int64_t SqlData::ToInt64(const Value& v) {
    if (auto* i = std::get_if<std::int32_t>(&v)) return *i;
    if (auto* l = std::get_if<std::int64_t>(&v)) return *l;
    if (auto* f = std::get_if<float>(&v)) {
        // Here the rounding comes first and the check applies to the rounded number. NaN stays NaN
        // and fails the check, as does a float of exactly 2^63.
        double r = std::nearbyint(static_cast<double>(*f));
        if (!(r >= -kTwo63 && r < kTwo63))
            throw SqlException("the value " + data::text::FormatFloat(*f) + " does not fit a 64-bit integer");
        return static_cast<std::int64_t>(r);
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        std::int64_t out = 0;
        if (!data::text::ParseInteger(*s, out)) throw SqlException("the text '" + *s + "' is not a 64-bit integer");
        return out;
    }
    return 0;
}

float SqlData::ToFloat(const Value& v) {
    if (auto* f = std::get_if<float>(&v)) return *f;
    if (auto* i = std::get_if<std::int32_t>(&v)) return static_cast<float>(*i);
    // Large integers lose precision, as a float holds only 24 significant bits.
    if (auto* l = std::get_if<std::int64_t>(&v)) return static_cast<float>(*l);
    if (auto* s = std::get_if<std::string>(&v)) {
        float out = 0;
        if (!data::text::ParseFloat(*s, out)) throw SqlException("the text '" + *s + "' is not a number");
        return out;
    }
    return 0;
}

std::string SqlData::ToString(const Value& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (auto* l = std::get_if<std::int64_t>(&v)) return std::to_string(*l);
    if (auto* f = std::get_if<float>(&v)) return data::text::FormatFloat(*f);
    return {};
}

std::string SqlData::GetValue_String(const std::string& key, const std::string& defaultValue) {
    // A stored value is converted to the type asked for, so an integer 5 reads as "5". In the
    // numeric getters below, the conversion runs outside GetValue's error handling: text that does
    // not parse, or a number out of range, throws instead of giving the default.
    return ToString(GetValue(key, defaultValue));
}
int SqlData::GetValue_Int(const std::string& key, int defaultValue) { return ToInt32(GetValue(key, defaultValue)); }
std::int64_t SqlData::GetValue_Long(const std::string& key, std::int64_t defaultValue) {
    return ToInt64(GetValue(key, defaultValue));
}
float SqlData::GetValue_Float(const std::string& key, float defaultValue) { return ToFloat(GetValue(key, defaultValue)); }

void SqlData::DeleteValue(const std::string& key) {
    RequireOpen();
    // The cached value goes first. If the delete then throws, the next read asks the database
    // instead of returning a value whose row may be gone. Deleting a key that has no row is not an
    // error.
    if (auto it = dataHashTable.find(std::string_view(key)); it != dataHashTable.end()) dataHashTable.erase(it);
    SQL_Delete(key);
    knownKeys_.erase(key);
}

void SqlData::Close() {
    if (SqlCommand) {
        // Cached statements are finalized while their connection is still open. The null checks
        // make repeated calls harmless, which the destructor needs after an explicit Close.
        SqlCommand->Dispose();
        SqlCommand.reset();
    }
    if (SqlConnection) {
        // The v2 form accepts a connection that still has a reader's statement open: SQLite then
        // frees it once the last statement is finalized.
        sqlite3_close_v2(SqlConnection);
        SqlConnection = nullptr;
    }
}

// --- SqlManager ------------------------------------------------------------------------------

void SqlManager::ConnectDB(const std::string& dbName) {
    // The old store is closed before the new one opens, which also covers reopening the same file.
    // If the new open fails, `sql` still points to a store, but a closed one, so the error
    // surfaces at the first get or set.
    Dispose();
    sql = std::make_shared<SqlData>(dbName);
}

void SqlManager::Dispose() {
    if (!sql) return;
    auto db = std::move(sql);
    sql.reset();
    // Closed explicitly, because scripts can hold their own reference through the "sql" property
    // and dropping ours would then leave the file open.
    db->Close();
}

SqlData& SqlManager::Open() {
    if (!sql) throw SqlException("SqlManager: no database is open (call ConnectDB first)");
    return *sql;
}

void SqlManager::SetString(const std::string& key, const std::string& values) { Open().SetValue_String(key, values); }
void SqlManager::SetInt(const std::string& key, int value) { Open().SetValue_Int(key, value); }
void SqlManager::SetLong(const std::string& key, std::int64_t value) { Open().SetValue_Long(key, value); }
void SqlManager::SetFloat(const std::string& key, float value) { Open().SetValue_Float(key, value); }
std::string SqlManager::GetString(const std::string& key, const std::string& defaultValue) {
    return Open().GetValue_String(key, defaultValue);
}
int SqlManager::GetInt(const std::string& key, int defaultValue) { return Open().GetValue_Int(key, defaultValue); }
std::int64_t SqlManager::GetLong(const std::string& key, std::int64_t defaultValue) {
    return Open().GetValue_Long(key, defaultValue);
}
float SqlManager::GetFloat(const std::string& key, float defaultValue) { return Open().GetValue_Float(key, defaultValue); }
bool SqlManager::HasKey(const std::string& key) { return Open().ContainsKey(key); }
int SqlManager::HasKeyByLua(const std::string& key) { return Open().ContainsKey(key) ? 1 : 0; }
void SqlManager::DeleteValue(const std::string& keys) { Open().DeleteValue(keys); }

// --- TestSqlData -----------------------------------------------------------------------------

void TestSqlData::Test() {
    // Needs an open database. Each run flips the key: without "lv" it logs False and 0, stores 1
    // and logs 1; the next run on the same file logs True and 1, deletes the key and logs 0.
    SqlManager& m = SqlManager::Instance();
    const bool has = m.HasKey("lv");
    engine::Debug::LogWarning(has ? "True" : "False");
    engine::Debug::Log("值为 " + std::to_string(m.GetInt("lv", 0)));
    if (has)
        m.DeleteValue("lv");
    else
        m.SetInt("lv", 1);
    engine::Debug::Log("值为 " + std::to_string(m.GetInt("lv", 0)));
    m.DestroySelf();
}

ENGINE_REGISTER_ENUM(SqlData::EDataType, "SQL.SqlData.EDataType") {
    type.Value("String", SqlData::EDataType::String)
        .Value("Int", SqlData::EDataType::Int)
        .Value("Long", SqlData::EDataType::Long)
        .Value("Float", SqlData::EDataType::Float);
}

ENGINE_REGISTER_TYPE(StringUtil, "SQL.StringUtil") {
    // The lambda around GetShareStringBuilder returns by value, so a script receives a copy of the
    // emptied buffer and cannot write into the shared one. The call still clears that buffer.
    type.NoConstructor()
        .StaticMethod("GetShareStringBuilder", [] { return StringUtil::GetShareStringBuilder(); })
        .StaticMethod("Concat", [](const std::string& a, const std::string& b,
                                   const std::string& c) { return StringUtil::Concat(a, b, c); })
        .StaticMethod("Concat", [](const std::string& a, const std::string& b, const std::string& c,
                                   const std::string& d) { return StringUtil::Concat(a, b, c, d); })
        .StaticProperty("SharedStringBuilder", [] { return StringUtil::SharedStringBuilder; })
        .StaticProperty("internalStringBuilder", [] { return StringUtil::internalStringBuilder; });
}

// Raw statements (ExecuteReader, ExecuteNonQuery, ExecuteScalar, SQL_CreateTable) stay out of the
// registry: the scripts must not hand the store statement text.
ENGINE_REGISTER_TYPE(SqlData, "SQL.SqlData") {
    type.Constructor<std::string>()
        .StaticProperty("tableName", [] { return std::string(SqlData::tableName); })
        .StaticProperty("_KEY", [] { return std::string(SqlData::_KEY); })
        .StaticProperty("_VALUE_TYPE", [] { return std::string(SqlData::_VALUE_TYPE); })
        .StaticProperty("_VALUE_INT", [] { return std::string(SqlData::_VALUE_INT); })
        .StaticProperty("_VALUE_STRING", [] { return std::string(SqlData::_VALUE_STRING); })
        .StaticProperty("_VALUE_FLOAT", [] { return std::string(SqlData::_VALUE_FLOAT); })
        .StaticProperty("_VALUE_LONG", [] { return std::string(SqlData::_VALUE_LONG); })
        .Field("COL_NAMES", &SqlData::COL_NAMES)
        .Field("COL_TYPES", &SqlData::COL_TYPES)
        .Field("ordinalDict", &SqlData::ordinalDict)
        .Method("SetValue_String", &SqlData::SetValue_String)
        .Method("SetValue_Int", &SqlData::SetValue_Int)
        .Method("SetValue_Long", &SqlData::SetValue_Long)
        .Method("SetValue_Float", &SqlData::SetValue_Float)
        .Method("GetValue_String", &SqlData::GetValue_String)
        .Method("GetValue_Int", &SqlData::GetValue_Int)
        .Method("GetValue_Long", &SqlData::GetValue_Long)
        .Method("GetValue_Float", &SqlData::GetValue_Float)
        .Method("ContainsKey", &SqlData::ContainsKey)
        .Method("DeleteValue", &SqlData::DeleteValue)
        .Method("Close", &SqlData::Close)
        .Method("GetDataPath", &SqlData::GetDataPath)
        .Method("LoadData", &SqlData::LoadData)
        .Method("ExistTable", &SqlData::ExistTable);
}

ENGINE_REGISTER_TYPE(SqlManager, "SQL.SqlManager") {
    // shared_from_this gives the script shared ownership of the manager, which works only while a
    // shared_ptr already owns the instance.
    type.NoConstructor()
        .StaticProperty("Instance", [] { return SqlManager::Instance().shared_from_this(); })
        .Property("sql", [](SqlManager* m) { return m->sql; })
        .Method("ConnectDB", &SqlManager::ConnectDB)
        .Method("Init", &SqlManager::Init)
        .Method("Dispose", &SqlManager::Dispose)
        .Method("DestroySelf", static_cast<void (SqlManager::*)()>(&SqlManager::DestroySelf))
        .Method("SetString", &SqlManager::SetString)
        .Method("SetInt",
                [](SqlManager& m, const std::string& key, std::int64_t value) {
                    // A script number beyond the 32-bit range is an error, never a wrapped value.
                    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                        throw SqlException("SetInt: " + std::to_string(value) + " does not fit a 32-bit integer");
                    // The lambda takes 64 bits so that the check sees the script's number before
                    // any narrowing: 2147483648 throws, and whatever reaches this cast fits.
                    m.SetInt(key, static_cast<int>(value));
                })
        .Method("SetLong", &SqlManager::SetLong)
        .Method("SetFloat", &SqlManager::SetFloat)
        .Method("GetString", &SqlManager::GetString)
        .Method("GetInt", &SqlManager::GetInt)
        .Method("GetLong", &SqlManager::GetLong)
        .Method("GetFloat", &SqlManager::GetFloat)
        .Method("HasKey", &SqlManager::HasKey)
        .Method("HasKeyByLua", &SqlManager::HasKeyByLua)
        .Method("DeleteValue", &SqlManager::DeleteValue);
}

ENGINE_REGISTER_TYPE(TestSqlData, "SQL.TestSqlData") {
    type.Base<engine::Component>().Method("Test", &TestSqlData::Test);
}

}  // namespace SQL
