/*
 * Drives the key-value store through its singleton and checks what reaches the SQLite file through
 * separate connections. Every fixture test works in a temporary folder set as the persistent data
 * path, so connecting "save" uses save.db there. Values are written, read from the store's cache,
 * then read again after a reopen, which empties that cache and forces the read to the file. Other
 * tests prepare or change the file from outside to see how the store copes with foreign rows,
 * locks and damage. The process test skips the singleton and opens the data class directly in
 * forked children.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "data/sql_data.h"
#include "engine/platform/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/player.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;
using SQL::SqlException;
using SQL::SqlManager;

namespace {

// Reads a database file directly, as any other SQLite client would.
std::vector<std::vector<std::string>> Query(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::vector<std::string>> rows;
    // Read-only without the create flag, so a missing file is a failure instead of a new empty
    // database. SQLite normally hands out a handle even when opening fails, and it has to be
    // closed as well.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << file;
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    // After a failed prepare st stays null: the loop is skipped, finalizing null does nothing, and
    // the caller gets no rows.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            // The text is fetched before its byte count, so the count belongs to the UTF-8 form,
            // and using it keeps embedded NUL bytes. A SQL null becomes the word NULL, which looks
            // the same as that stored text; use typeof in the query where the difference matters.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row.push_back(t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(st, i))) : "NULL");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Runs one or more statements separated by semicolons on a connection of its own. The ASSERT
// leaves only this helper, so the calling test goes on after a failed open. The message pointer
// stays null on success, which sqlite3_free accepts.
void Exec(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// Gives each test an empty folder and no store instance. The singleton outlives a single test, so
// it is destroyed before as well as after; in TearDown this comes before the folder is deleted,
// while its file still exists.
struct SqlStoreTest : ::testing::Test {
    void SetUp() override {
        engine::Application::Reset();
        char pattern[] = "/tmp/host-sql-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        engine::Application::settings().persistentDataPath = dir;
        // Instance() makes a store when there is none, so HasInstance is asked first.
        if (SqlManager::HasInstance()) SqlManager::Instance().DestroySelf();
    }
    void TearDown() override {
        if (SqlManager::HasInstance()) SqlManager::Instance().DestroySelf();
        // With an error code the removal does not throw out of TearDown when it fails.
        std::error_code ec;
        fs::remove_all(dir, ec);
        engine::Application::Reset();
    }
    SqlManager& Store() { return SqlManager::Instance(); }
    // Closes the database and connects again on the same singleton. The new connection starts with
    // an empty cache, so reads after this call show what was really written.
    void Reopen(const std::string& name = "save") {
        Store().Dispose();
        Store().ConnectDB(name);
    }
    // Has to match the path that ConnectDB builds: persistent folder, name, then ".db".
    std::string File(const std::string& name = "save") const { return dir + "/" + name + ".db"; }

    std::string dir;
};

}  // namespace

TEST_F(SqlStoreTest, NewFileGetsTheGameTableAndReopeningKeepsIt) {
    Store().ConnectDB("save");
    ASSERT_TRUE(fs::exists(File()));
    auto ddl = Query(File(), "select sql from sqlite_master where type='table'");
    ASSERT_EQ(ddl.size(), 1u);
    // SQLite keeps the column list as it was written, so a change of spacing, order or type in the
    // statement fails here.
    EXPECT_EQ(ddl[0][0],
              "CREATE TABLE Game (key TEXT,valueType INTEGER,valueInt INTEGER,valueString TEXT,valueFloat REAL,valueLong TEXT)");

    Store().SetInt("a", 1);
    Reopen();
    EXPECT_EQ(Query(File(), "select count(*) from sqlite_master where type='table'").at(0).at(0), "1");
    EXPECT_EQ(Store().GetInt("a", 0), 1);

    // The command-line tool reads the same file.
    if (fs::exists("/usr/bin/sqlite3")) {
        // The store is closed first, so the tool works on the file alone. On machines without the
        // tool this part is skipped silently.
        Store().Dispose();
        std::string cmd = "/usr/bin/sqlite3 '" + File() + "' \"select valueInt from Game where key='a'\"";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[64] = {};
        size_t n = fread(buf, 1, sizeof buf - 1, p);
        pclose(p);
        EXPECT_EQ(std::string(buf, n), "1\n");
    }
}

TEST_F(SqlStoreTest, FilesRunInWriteAheadModeAndGainTheKeyIndex) {
    // A file from before the index: the plain table with a row in it.
    Exec(File(), "Create Table Game (key TEXT,valueType INTEGER,valueInt INTEGER,valueString TEXT,valueFloat REAL,"
                 "valueLong TEXT); insert into Game (key,valueType,valueInt) values ('old',2,7)");
    // Connecting must add the missing index to the existing table and keep its row.
    Store().ConnectDB("save");
    EXPECT_EQ(Store().GetInt("old", 0), 7);
    auto indexes = Query(File(), "select tbl_name, sql from sqlite_master where type='index'");
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0][0], "Game");
    EXPECT_NE(indexes[0][1].find("(key)"), std::string::npos) << indexes[0][1];
    // Write-ahead mode is recorded in the database file, so this separate connection reports it
    // too.
    EXPECT_EQ(Query(File(), "pragma journal_mode").at(0).at(0), "wal");
    // A lookup by key uses the index instead of scanning the table.
    auto plan = Query(File(), "explain query plan select * from Game where key='old'");
    // The last column of a query plan row is its description; it names an index for a search and
    // has none for a plain scan.
    ASSERT_FALSE(plan.empty());
    EXPECT_NE(plan[0].back().find("INDEX"), std::string::npos) << plan[0].back();
    // A second connect must find the index and not add another.
    Reopen();
    EXPECT_EQ(Query(File(), "select count(*) from sqlite_master where type='index'").at(0).at(0), "1");
}

TEST_F(SqlStoreTest, OtherConnectionsDoNotMakeWritesFail) {
    Store().ConnectDB("save");
    Store().SetInt("a", 1);

    // A reader in the middle of a transaction.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &reader), SQLITE_OK);
    // A plain begin takes no lock yet; the select starts the read snapshot. It stays open during
    // the next two writes, which write-ahead mode allows.
    ASSERT_EQ(sqlite3_exec(reader, "begin; select count(*) from Game;", nullptr, nullptr, nullptr), SQLITE_OK);
    Store().SetInt("a", 2);
    Store().SetString("b", "x");
    sqlite3_exec(reader, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(reader);

    // A writer that holds the lock for a moment: the store waits for it.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &writer), SQLITE_OK);
    // "begin immediate" takes the write lock at once, so the lock is surely held before the store
    // tries to write.
    ASSERT_EQ(sqlite3_exec(writer, "begin immediate; insert into Game (key,valueType,valueInt) values ('w',2,5)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    std::thread release([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(writer, "commit", nullptr, nullptr, nullptr);
    });
    // Runs while the other thread still sleeps on the lock, so a store that gave up at once would
    // throw here. The thread is joined before its connection is closed.
    EXPECT_NO_THROW(Store().SetInt("c", 3));
    release.join();
    sqlite3_close(writer);

    // A cached key whose row another connection deleted is written back, once.
    Exec(File(), "delete from Game where key='b'");
    // The cache still holds "b" although the row is gone. An update alone would touch no row and
    // lose the value, so the store has to insert it again.
    Store().SetString("b", "y");

    // A key another connection added after this one opened is updated, not given a second row.
    Exec(File(), "insert into Game (key,valueType,valueInt) values ('late',2,1)");
    // Nothing in the cache tells of this row, so a cache miss must not be taken to mean that the
    // key is new.
    Store().SetInt("late", 9);
    EXPECT_EQ(Query(File(), "select count(*) from Game where key='late'").at(0).at(0), "1");

    Reopen();
    EXPECT_EQ(Store().GetInt("a", 0), 2);
    EXPECT_EQ(Store().GetInt("late", 0), 9);
    EXPECT_EQ(Query(File(), "select count(*) from Game where key='b'").at(0).at(0), "1");
    EXPECT_EQ(Store().GetString("b", ""), "y");
    EXPECT_EQ(Store().GetInt("c", 0), 3);
    EXPECT_EQ(Store().GetInt("w", 0), 5);
}

TEST_F(SqlStoreTest, TypedValuesRoundTripThroughCacheAndFile) {
    Store().ConnectDB("save");
    // 2 to the power 40, 1099511627776, does not fit in 32 bits, so a narrowing anywhere on the
    // way would show.
    const std::int64_t big = std::int64_t(1) << 40;
    Store().SetString("s", "héllo 世界");
    Store().SetString("empty", "");
    Store().SetInt("i", -123);
    Store().SetLong("l", big);
    Store().SetLong("lmin", std::numeric_limits<std::int64_t>::min());
    Store().SetLong("lmax", std::numeric_limits<std::int64_t>::max());
    Store().SetFloat("f", 0.1f);
    Store().SetFloat("frac", -2.75f);

    // The first pass reads the cache; the reopen at its end makes the second pass read the file.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "cached" : "reopened");
        EXPECT_EQ(Store().GetString("s", "x"), "héllo 世界");
        EXPECT_EQ(Store().GetString("empty", "x"), "");
        EXPECT_EQ(Store().GetInt("i", 0), -123);
        EXPECT_EQ(Store().GetLong("l", 0), big);
        EXPECT_EQ(Store().GetLong("lmin", 0), std::numeric_limits<std::int64_t>::min());
        EXPECT_EQ(Store().GetLong("lmax", 0), std::numeric_limits<std::int64_t>::max());
        // Exact comparison is right here: widening a float to double and narrowing it again loses
        // nothing.
        EXPECT_EQ(Store().GetFloat("f", 0), 0.1f);
        EXPECT_EQ(Store().GetFloat("frac", 0), -2.75f);
        Reopen();
    }

    // In the file: one row per key, the kind's own column, longs as decimal text, floats widened.
    auto rows = Query(File(), "select key, valueType, valueInt, valueString, valueFloat, typeof(valueLong), valueLong "
                              "from Game where key in ('i','l','f') order by key");
    ASSERT_EQ(rows.size(), 3u);
    // The type codes are 2 for int, 3 for long and 4 for float. 0.1f is not exactly 0.1, and the
    // widened value shows at 15 digits as 0.100000001490116. The typeof column tells a real null
    // from text.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"f", "4", "NULL", "NULL", "0.100000001490116", "null", "NULL"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"i", "2", "-123", "NULL", "NULL", "null", "NULL"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"l", "3", "NULL", "NULL", "NULL", "text", "1099511627776"}));
}

TEST_F(SqlStoreTest, ReadsConvertAcrossKinds) {
    struct Case {
        const char* what;
        std::function<void(SqlManager&)> set;
        std::function<void(SqlManager&)> check;
    };
    // Each case stores one value under "k" and reads it as other kinds. Halves go to the even
    // neighbour, so 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. A value outside the target's
    // range, such as 3e9 for an int whose maximum is 2147483647, raises an error instead of being
    // cut or replaced by the default.
    const std::vector<Case> cases = {
        {"float 2.5 to int rounds to even", [](SqlManager& s) { s.SetFloat("k", 2.5f); },
         [](SqlManager& s) { EXPECT_EQ(s.GetInt("k", 0), 2); }},
        {"float 3.5 to int rounds to even", [](SqlManager& s) { s.SetFloat("k", 3.5f); },
         [](SqlManager& s) { EXPECT_EQ(s.GetInt("k", 0), 4); }},
        {"float -2.5 to long", [](SqlManager& s) { s.SetFloat("k", -2.5f); },
         [](SqlManager& s) { EXPECT_EQ(s.GetLong("k", 0), -2); }},
        {"float to text", [](SqlManager& s) { s.SetFloat("k", 0.1f); },
         [](SqlManager& s) { EXPECT_EQ(s.GetString("k", ""), "0.1"); }},
        {"float too big for int", [](SqlManager& s) { s.SetFloat("k", 3e9f); },
         [](SqlManager& s) { EXPECT_THROW(s.GetInt("k", 0), SqlException); }},
        {"int to float and text", [](SqlManager& s) { s.SetInt("k", 7); },
         [](SqlManager& s) {
             EXPECT_EQ(s.GetFloat("k", 0), 7.0f);
             EXPECT_EQ(s.GetString("k", ""), "7");
             EXPECT_EQ(s.GetLong("k", 0), 7);
         }},
        {"long beyond int", [](SqlManager& s) { s.SetLong("k", std::int64_t(1) << 40); },
         [](SqlManager& s) {
             // The same stored long is an error as an int but still readable as text.
             EXPECT_THROW(s.GetInt("k", 0), SqlException);
             EXPECT_EQ(s.GetString("k", ""), "1099511627776");
         }},
        {"numeric text", [](SqlManager& s) { s.SetString("k", " -42 "); },
         [](SqlManager& s) {
             // Blanks around the number are accepted for all three numeric kinds.
             EXPECT_EQ(s.GetInt("k", 0), -42);
             EXPECT_EQ(s.GetLong("k", 0), -42);
             EXPECT_EQ(s.GetFloat("k", 0), -42.0f);
         }},
        {"fractional text", [](SqlManager& s) { s.SetString("k", "1.5"); },
         [](SqlManager& s) {
             EXPECT_EQ(s.GetFloat("k", 0), 1.5f);
             // Text is parsed, not rounded: a stored float 2.5 reads as an int, the text "1.5"
             // does not.
             EXPECT_THROW(s.GetInt("k", 0), SqlException);
         }},
        {"non-numeric text", [](SqlManager& s) { s.SetString("k", "abc"); },
         [](SqlManager& s) {
             // The key exists, so the default 0 is not used; a failed conversion throws.
             EXPECT_THROW(s.GetInt("k", 0), SqlException);
             EXPECT_THROW(s.GetFloat("k", 0), SqlException);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store().ConnectDB("conv");
        c.set(Store());
        // The same check runs before and after the reopen, so cached values and file values must
        // convert alike.
        c.check(Store());  // from the cache
        Reopen("conv");
        c.check(Store());  // from the file
        // All cases share one file, so the row is removed to let the next case start with a new
        // key.
        Store().DeleteValue("k");
    }
}

TEST_F(SqlStoreTest, RewritingAKeyWithAnotherKindKeepsOneRowAndReadsTheNewKind) {
    Store().ConnectDB("save");
    Store().SetInt("k", 5);
    Store().SetString("k", "five");
    EXPECT_EQ(Store().GetString("k", ""), "five");
    Reopen();
    EXPECT_EQ(Store().GetString("k", ""), "five");
    // The old column keeps its value; the type code decides what is read.
    auto rows = Query(File(), "select valueType, valueInt, valueString from Game where key='k'");
    ASSERT_EQ(rows.size(), 1u);
    // Code 1 marks text. The leftover 5 in valueInt does no harm, since reads follow the code.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "5", "five"}));
}

TEST_F(SqlStoreTest, KeysAndValuesWithSqlSyntaxAreStoredVerbatim) {
    // Covers quotes, statement separators, a parameter-like name, the empty key and non-ASCII
    // text. The explicit length 10 keeps the bytes after the NUL; a plain literal would end at
    // "nul".
    const std::vector<std::string> keys = {"it's", "\"quoted\"", "a;b", "x'); DROP TABLE Game; --", "key=@key", "",
                                           std::string("nul\0inside", 10), "中文键"};
    Store().ConnectDB("save");
    // Each value carries its key and index, so two keys that ran together would be noticed.
    for (size_t i = 0; i < keys.size(); ++i) Store().SetString(keys[i], keys[i] + "|" + std::to_string(i));
    Reopen();
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(Store().GetString(keys[i], "missing"), keys[i] + "|" + std::to_string(i));
    EXPECT_EQ(Query(File(), "select count(*) from Game").at(0).at(0), std::to_string(keys.size()));
    Store().DeleteValue("x'); DROP TABLE Game; --");
    // Exactly one row is gone: the key was matched as data and the table is still there.
    EXPECT_EQ(Query(File(), "select count(*) from Game").at(0).at(0), std::to_string(keys.size() - 1));
}

TEST_F(SqlStoreTest, AbsentKeysDefaultsExistenceAndDelete) {
    Store().ConnectDB("save");
    EXPECT_EQ(Store().GetString("none", "dflt"), "dflt");
    EXPECT_EQ(Store().GetString("none"), "");
    EXPECT_EQ(Store().GetInt("none", 9), 9);
    EXPECT_EQ(Store().HasKeyByLua("none"), 0);
    {
        // The capture lives only in this block, and deleting an absent key must log nothing.
        engine::LogCapture log;
        Store().DeleteValue("none");
        EXPECT_TRUE(log.Entries().empty());
    }

    Store().SetInt("lv", 3);
    Reopen();
    // Existence asks the file and leaves the cache alone.
    EXPECT_TRUE(Store().HasKey("lv"));
    EXPECT_EQ(Store().HasKeyByLua("lv"), 1);
    // Looks into the cache itself: HasKey and HasKeyByLua have not filled it, while the GetInt
    // below does.
    EXPECT_EQ(Store().sql->dataHashTable.count("lv"), 0u);
    EXPECT_EQ(Store().GetInt("lv", 0), 3);
    EXPECT_EQ(Store().sql->dataHashTable.count("lv"), 1u);

    Store().DeleteValue("lv");
    EXPECT_FALSE(Store().HasKey("lv"));
    // The cached 3 has to go together with the row, or this would still return it.
    EXPECT_EQ(Store().GetInt("lv", -1), -1);
    Reopen();
    EXPECT_FALSE(Store().HasKey("lv"));
}

TEST_F(SqlStoreTest, CallsWithoutAnOpenDatabaseRaiseErrors) {
    // At this point the store object exists but has never been connected; further down it is
    // connected and then disposed. Both states must throw instead of returning the default.
    EXPECT_THROW(Store().GetInt("k", 0), SqlException);
    EXPECT_THROW(Store().SetString("k", "v"), SqlException);
    EXPECT_THROW(Store().HasKey("k"), SqlException);
    Store().ConnectDB("save");
    Store().Dispose();
    EXPECT_THROW(Store().DeleteValue("k"), SqlException);

    // Names that would leave the persistent folder are refused; the store then has no database.
    const std::vector<std::string> badNames = {"../escape", "sub/file", "back\\slash", std::string("nul\0x", 5), ".."};
    for (const std::string& name : badNames) {
        SCOPED_TRACE(name);
        engine::LogCapture log;
        // A refused name is logged, not thrown. The error comes with the next access, because no
        // database is open.
        Store().ConnectDB(name);
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "plain file name"));
        EXPECT_THROW(Store().SetInt("k", 1), SqlException);
    }
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape.db"));
    // Counts every entry, so a stray subfolder or file would fail too. SQLite removes its
    // write-ahead side files when the last connection closes, which leaves the one database.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // only save.db

    // Without a persistent folder the connect must be refused, not fall back to some other
    // directory.
    engine::Application::settings().persistentDataPath.clear();
    engine::LogCapture log;
    Store().ConnectDB("save");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "no persistent folder"));
    EXPECT_THROW(Store().GetInt("k", 0), SqlException);
}

TEST_F(SqlStoreTest, BrokenFilesAreReportedAndLeftUntouched) {
    const std::string garbage(4096, 'x');
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the store opens it.
    std::ofstream(File("bad"), std::ios::binary) << garbage;
    {
        engine::LogCapture log;
        Store().ConnectDB("bad");
        EXPECT_TRUE(log.Contains(engine::LogType::Error, "SqlData: opening database 'bad'"));
        EXPECT_THROW(Store().SetInt("k", 1), SqlException);
    }
    std::ifstream in(File("bad"), std::ios::binary);
    // Comparing the whole content shows that the failed open neither replaced the file nor wrote a
    // table into it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);

    // A table "Game" without the value columns cannot be used.
    Exec(File("old"), "create table Game (key TEXT, valueType INTEGER)");
    engine::LogCapture log;
    Store().ConnectDB("old");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "valueInt"));
    EXPECT_THROW(Store().GetInt("k", 0), SqlException);
}

TEST_F(SqlStoreTest, UnreadableRowsGiveTheDefaultAndAreLogged) {
    // Connecting and closing once creates the table that the inserts below need.
    Store().ConnectDB("save");
    Store().Dispose();
    // The first row claims an int but has a null column. The second must not be read as 12 just
    // because it starts with digits. The third has a code outside the four known ones, 1 to 4.
    Exec(File(), "insert into Game (key, valueType) values ('nullint', 2);"
                 "insert into Game (key, valueType, valueLong) values ('badlong', 3, '12abc');"
                 "insert into Game (key, valueType, valueInt) values ('odd', 7, 1)");
    Store().ConnectDB("save");
    engine::LogCapture log;
    EXPECT_EQ(Store().GetInt("nullint", 9), 9);
    EXPECT_EQ(Store().GetLong("badlong", 8), 8);
    // One message for each of the two bad rows; unlike a failed conversion between kinds, they do
    // not throw.
    EXPECT_EQ(log.Count("SqlData: reading key"), 2u);
    // An unknown type code reads as none: the default, without an error, and the key exists.
    log.Clear();
    EXPECT_EQ(Store().GetInt("odd", 5), 5);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(Store().HasKey("odd"));
}

TEST_F(SqlStoreTest, DeveloperTestTogglesTheLvKeyAndClosesTheStore) {
    engine::Player player;
    auto* host = engine::GameObject::Create("tester")->AddComponent<SQL::TestSqlData>();
    engine::LogCapture log;
    Store().ConnectDB("save");
    // With no "lv" key the run reports False, logs the values 0 and 1, stores 1 and destroys the
    // singleton. The next run finds the key and deletes it, so the store must be connected anew
    // after each call.
    host->Test();
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "False"));
    // The capture is not cleared in between, so these counts have to be taken before the second
    // run.
    EXPECT_EQ(log.Count("值为 0"), 1u);
    EXPECT_EQ(log.Count("值为 1"), 1u);
    EXPECT_FALSE(SqlManager::HasInstance());

    Store().ConnectDB("save");
    EXPECT_EQ(Store().GetInt("lv", 0), 1);
    host->Test();
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "True"));
    Store().ConnectDB("save");
    EXPECT_FALSE(Store().HasKey("lv"));
}

// Two processes opening one new store at the same moment: both find the table and keep their
// store, whichever of them made it.
TEST_F(SqlStoreTest, TwoProcessesCreatingOneNewStoreBothKeepIt) {
    // Only a file that does not exist yet can be raced for, so each pair gets a new name;
    // repeating makes an unlucky overlap more likely.
    constexpr int kPairs = 12;
    int failedPairs = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        const std::string name = "race" + std::to_string(pair);
        // Both children block on this pipe until the parent lets them go.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = ::fork();
            ASSERT_GE(children[k], 0);
            if (children[k] == 0) {
                ::close(gate[1]);
                char go;
                // The child has closed its own write end, so if the parent dies the read can
                // return 0 bytes and the child exits with 3 instead of hanging.
                if (::read(gate[0], &go, 1) != 1) ::_exit(3);
                // Exit codes: 0 for success, 1 if the store did not open, 2 if the value read back
                // differs, 3 if the start signal failed.
                int code = 1;
                // Added after the fork, so it affects the child alone and brings its messages to
                // stderr.
                engine::Debug::AddSink([](const engine::LogEntry& e) { std::fprintf(stderr, "child: %s\n", e.message.c_str()); });
                {
                    // Opened after the fork, because SQLite connections must not be carried across
                    // one. The inner block closes it before _exit, which runs no destructors.
                    SQL::SqlData db(name);
                    if (db.IsOpen()) {
                        db.SetValue_Int("writer" + std::to_string(k), k + 1);
                        code = db.GetValue_Int("writer" + std::to_string(k)) == k + 1 ? 0 : 2;
                    }
                }
                ::_exit(code);
            }
        }
        ::close(gate[0]);
        // One byte for each child, written once both exist; each reads just one.
        ASSERT_EQ(::write(gate[1], "gg", 2), 2);  // both start at once
        ::close(gate[1]);
        bool pairOk = true;
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // A child killed by a signal has no exit code, so a normal exit is checked first.
            pairOk = pairOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) ADD_FAILURE() << "pair " << pair << ": status " << status;
        }
        if (!pairOk) ++failedPairs;
        // One table with its definition as always, and both writes in it.
        auto ddl = Query(File(name), "select sql from sqlite_master where type='table'");
        ASSERT_EQ(ddl.size(), 1u);
        EXPECT_EQ(ddl[0][0],
                  "CREATE TABLE Game (key TEXT,valueType INTEGER,valueInt INTEGER,valueString TEXT,valueFloat REAL,valueLong TEXT)");
        // A failed child may not have written its row, so two rows, writer0 and writer1, are
        // expected only when both succeeded.
        if (pairOk) {
            EXPECT_EQ(Query(File(name), "select count(*) from Game").at(0).at(0), "2");
        }
    }
    EXPECT_EQ(failedPairs, 0);
}
