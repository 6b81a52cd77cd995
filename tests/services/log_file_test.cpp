/*
 * Drives the log system through its public calls and its open writer, then reads the resulting
 * files back from disk and compares them line by line. Each test starts from a fresh temporary
 * folder and reset statics. It calls Init, sends messages through Debug, and looks at three
 * results: the file, the LogCounters and the captured console output. Those counters, the
 * application settings and the Log statics are process-wide, so SetUp and TearDown must both put
 * them back. Calling quitChain plays the part of the application quitting and runs whatever Init
 * subscribed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "services/log_file.h"
#include "services/path_utils.h"
#include "engine/log.h"
#include "engine/platform/application.h"

namespace fs = std::filesystem;
using engine::Debug;

namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so it shows up later as a wrong line count rather than as an error here.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Empty lines are kept and the final newline adds no extra entry: "a\n\nb\n" gives "a", "", "b".
// The line counts and indexes used below depend on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Anchored at the start and ending in the tab, so a match is exactly the 20-character prefix, such
// as "01/02/2024 10:20:30" plus the tab.
const std::regex kTimeTab(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d\t)");

// The message of a record line (after time and tab); fails the test when the line is not one.
std::string MessageOf(const std::string& line) {
    // EXPECT_TRUE does not stop the test. Without a match the length is 0 and the whole line comes
    // back, so the caller's own comparison fails with readable text.
    std::smatch m;
    EXPECT_TRUE(std::regex_search(line, m, kTimeTab)) << line;
    return line.substr(m.length());
}

struct LogFileTest : ::testing::Test {
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and test name keep test processes running at the same time out of each
        // other's folders. A folder left by an earlier run with the same id is removed next.
        root = "/tmp/h-core-log-" + std::to_string(getpid()) + "-" + info->name();
        fs::remove_all(root);
        fs::create_directories(root);
        auto& s = engine::Application::settings();
        s.persistentDataPath = root;
        s.productName = "Game";
        s.deviceUniqueIdentifier = "dev42";
        Log::ResetForTests();
        // The handler Init wants run at quit lands in quitChain instead of a real application. The
        // lambda holds this, so TearDown must clear the joiner before the fixture is destroyed.
        Log::QuitChainJoiner() = [this](const services::ApplicationVoidCallback& h) { quitChain += h; };
    }
    void TearDown() override {
        Log::ResetForTests();
        Log::QuitChainJoiner() = nullptr;
        // Log::Init(false) turns the console off for the whole process, which would silence every
        // later test that captures messages.
        Debug::SetLogEnabled(true);
        engine::Application::Reset();
        fs::remove_all(root);
    }
    // The one file in the persistent "Log" folder.
    std::string LogFile() const {
        // Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a
        // value. The empty-list check then keeps files[0] in range.
        std::vector<std::string> files;
        for (auto& e : fs::directory_iterator(root + "/Log")) files.push_back(e.path().string());
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : files[0];
    }

    std::string root;
    // Empty until Init subscribes, so testing it as a bool tells whether any hook was installed.
    services::ApplicationVoidCallback quitChain;
    engine::LogCapture capture;
};

TEST_F(LogFileTest, NothingIsCountedOrWrittenBeforeInit) {
    Debug::Log("l");
    Debug::LogWarning("w");
    Debug::LogError("e");
    EXPECT_FALSE(fs::exists(root + "/Log"));
    EXPECT_EQ(services::LogCounters::log + services::LogCounters::warning + services::LogCounters::error, 0);
    EXPECT_FALSE(quitChain);
}

TEST_F(LogFileTest, RecordsAreFramedByTypeAndCounted) {
    Log::Init(true);
    std::string path = LogFile();
    // The expected name is product, platform, device, an eight-digit date, then '#' and the time
    // to the second. Two Inits within one second therefore produce the same name.
    EXPECT_TRUE(std::regex_match(fs::path(path).filename().string(),
                                 std::regex(R"(Game_Android_dev42_\d{8}#\d\d_\d\d_\d\d\.txt)")))
        << path;

    Debug::Log("info 信息");
    Debug::LogWarning("careful");
    // The only trace with a line break, so this record takes six lines while the assert and
    // exception records take five.
    Debug::Write(engine::LogType::Error, "broke", "at Frame()\nat Main()");
    Debug::Write(engine::LogType::Assert, "asserted", "trace");
    Debug::Write(engine::LogType::Exception, "thrown", "");

    const std::string rule(117, '-');
    auto lines = Lines(Read(path));
    // Two plain records, then the error at 2 to 7, the assert at 8 to 12 and the exception at 13
    // to 17, which makes 18 lines. ASSERT is needed because the fixed indexes below would
    // otherwise run out of range.
    ASSERT_EQ(lines.size(), 2u + 6u + 5u + 5u);
    EXPECT_EQ(MessageOf(lines[0]), "info 信息");
    EXPECT_EQ(MessageOf(lines[1]), "careful");
    // Error: rule, time+tab+message, empty line, the trace as given, rule.
    EXPECT_EQ(lines[2], rule);
    EXPECT_EQ(MessageOf(lines[3]), "broke");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "at Frame()");
    EXPECT_EQ(lines[6], "at Main()");
    EXPECT_EQ(lines[7], rule);
    EXPECT_EQ(lines[8], rule);
    EXPECT_EQ(MessageOf(lines[9]), "asserted");
    EXPECT_EQ(lines[11], "trace");
    EXPECT_EQ(lines[12], rule);
    EXPECT_EQ(MessageOf(lines[14]), "thrown");
    EXPECT_EQ(lines[16], "");  // an empty trace still gets its line
    EXPECT_EQ(lines[17], rule);

    // Assertions and exceptions change no counter.
    EXPECT_EQ(services::LogCounters::log, 1);
    EXPECT_EQ(services::LogCounters::warning, 1);
    EXPECT_EQ(services::LogCounters::error, 1);
}

// Two threads write single-line and framed records at the same time. The file is then parsed as a
// sequence of complete records, so a line from one thread inside the other's frame breaks the
// parse. The order between the threads is left open.
TEST_F(LogFileTest, RecordsOfConcurrentThreadsStayWhole) {
    Log::Init(true);
    constexpr int kPerThread = 300;
    auto work = [](char tag) {
        for (int i = 0; i < kPerThread; ++i) {
            std::string m(1, tag);
            m += std::to_string(i);
            // Every third message is a framed error whose trace repeats the message, such as "a3"
            // with "a3-trace". A frame mixed from two records is therefore detectable. Each thread
            // makes 100 framed and 200 plain records.
            if (i % 3 == 0)
                Debug::Write(engine::LogType::Error, m, m + "-trace");
            else
                Debug::Log(m);
        }
    };
    std::thread a(work, 'a'), b(work, 'b');
    a.join();
    b.join();

    const std::string rule(117, '-');
    auto lines = Lines(Read(LogFile()));
    int records = 0;
    // The loop header counts records while the body advances the line index, by five for a framed
    // record and by one for a plain one.
    for (size_t i = 0; i < lines.size(); ++records) {
        if (lines[i] == rule) {
            ASSERT_LE(i + 4, lines.size());
            std::string m = MessageOf(lines[i + 1]);
            EXPECT_EQ(lines[i + 2], "");
            EXPECT_EQ(lines[i + 3], m + "-trace");
            EXPECT_EQ(lines[i + 4], rule);
            i += 5;
        } else {
            // Called only for its check that the line carries a time prefix; the returned text is
            // not needed.
            MessageOf(lines[i]);
            i += 1;
        }
    }
    EXPECT_EQ(records, 2 * kPerThread);
    EXPECT_EQ(services::LogCounters::log + services::LogCounters::error, 2 * kPerThread);
}

TEST_F(LogFileTest, AFailingWriteIsReportedOnceAndNeverRecurses) {
    Log::Init(true);
    std::string error;
    // Every write to this device fails for want of space.
    ASSERT_TRUE(Log::s_LogOutPutThread->mLogWriter->Open("/dev/full", error)) << error;
    for (int i = 0; i < 50; ++i) Debug::LogError("lost " + std::to_string(i));
    // The report went to the console's other listeners; the hook neither counted nor wrote it.
    EXPECT_EQ(capture.Count("LogOutPutThread write failed"), 1u);
    // The failure report is itself a console message. Had the hook counted it, the total would be
    // 51 instead of 50.
    EXPECT_EQ(services::LogCounters::error, 50);

    // A writable file again: writes resume, and a later failure is reported anew.
    std::string path = root + "/again.txt";
    ASSERT_TRUE(Log::s_LogOutPutThread->OpenFile(path));
    Debug::Log("back");
    // The file is read while still open for writing, so a record must have reached it by the time
    // Debug::Log returns. at(0) throws on an empty file instead of reading out of range.
    EXPECT_EQ(MessageOf(Lines(Read(path)).at(0)), "back");
    ASSERT_TRUE(Log::s_LogOutPutThread->mLogWriter->Open("/dev/full", error)) << error;
    Debug::Log("lost again");
    EXPECT_EQ(capture.Count("LogOutPutThread write failed"), 2u);
}

TEST_F(LogFileTest, TheFolderRemovedUnderTheWriterDisturbsNoLogger) {
    Log::Init(true);
    Debug::Log("before");
    // On POSIX systems an unlinked file stays writable through its open handle, so the ten
    // warnings below are expected to go through and be counted.
    fs::remove_all(root + "/Log");
    for (int i = 0; i < 10; ++i) Debug::LogWarning("after");
    EXPECT_EQ(services::LogCounters::warning, 10);
    // The viewer's list recreates the folder; the removed file is gone from it.
    EXPECT_TRUE(LogOutPutThread::GetLogFileNameList().empty());
    EXPECT_TRUE(fs::is_directory(root + "/Log"));
    quitChain();
    Debug::Log("closed");
    // Still 1, from "before": the message sent after quit reached no hook.
    EXPECT_EQ(services::LogCounters::log, 1);
}

TEST_F(LogFileTest, AnOpenFailureIsLoggedAndMessagesAreStillCounted) {
    // A regular file occupies the folder's name, so the folder cannot be created. The temporary
    // stream closes at the end of the statement.
    std::ofstream(root + "/Log") << "a file where the folder should be";
    Log::Init(true);
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "LogOutPutThread Init Exception:"));
    // The output object exists but holds no writer. Code that uses it must test mLogWriter, as
    // counting and the quit handler work without one.
    EXPECT_FALSE(Log::s_LogOutPutThread->mLogWriter);
    Debug::LogWarning("w");
    EXPECT_EQ(services::LogCounters::warning, 1);
    EXPECT_TRUE(quitChain);
    quitChain();  // closing with no file open does nothing
}

TEST_F(LogFileTest, QuitUnsubscribesAndClosesAndInitTwiceSubscribesOnce) {
    Log::Init(true);
    Log::Init(true);  // the same second's file is replaced, the hooks stay single
    Debug::Log("once");
    ASSERT_TRUE(Log::s_LogOutPutThread->mLogWriter);
    // Taken from the writer, not from LogFile(), because the two Inits may fall in different
    // seconds and leave two files. It is copied now since the writer is gone after quit.
    std::string path = Log::s_LogOutPutThread->mLogWriter->path();
    EXPECT_EQ(Lines(Read(path)).size(), 1u);
    EXPECT_EQ(quitChain.targetCount(), 1u);

    quitChain();
    EXPECT_FALSE(Log::s_LogOutPutThread->mLogWriter);
    Debug::LogError("after quit");
    EXPECT_EQ(Lines(Read(path)).size(), 1u);
    EXPECT_EQ(services::LogCounters::log, 1);
    EXPECT_EQ(services::LogCounters::error, 0);
}

TEST_F(LogFileTest, AnOlderFileOfTheSameNameIsReplaced) {
    // Retried when the clock's second turns between naming the file here and in Init.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string path = LogOutPutThread::GetPath(LogOutPutThread::LogFileName());
        fs::create_directories(root + "/Log");
        std::ofstream(path) << "old record\n";
        Log::Init(true);
        ASSERT_TRUE(Log::s_LogOutPutThread->mLogWriter);
        // The name built above holds the second at which it was built. If Init used a later one,
        // this attempt proves nothing about replacing, so another is made.
        if (Log::s_LogOutPutThread->mLogWriter->path() != path) continue;
        Debug::Log("new");
        auto lines = Lines(Read(path));
        // One line means the old record was truncated away; appending would give two.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(MessageOf(lines[0]), "new");
        return;
    }
    FAIL() << "the clock never held still for a second";
}

// With false, Init opens no file and subscribes nothing, and the dropped message does not even
// reach the capture.
TEST_F(LogFileTest, InitFalseOnlySwitchesTheConsoleOff) {
    Log::Init(false);
    EXPECT_FALSE(Debug::LogEnabled());
    Debug::Log("dropped");
    EXPECT_FALSE(capture.Contains("dropped"));
    EXPECT_FALSE(fs::exists(root + "/Log"));
    EXPECT_FALSE(quitChain);
}

TEST_F(LogFileTest, SavedLogsAreListedByNameAndRead) {
    EXPECT_TRUE(LogOutPutThread::GetLogFileNameList().empty());  // the folder is created
    ASSERT_TRUE(fs::is_directory(root + "/Log"));
    std::ofstream(root + "/Log/a.txt") << "alpha";
    std::ofstream(root + "/Log/b.log") << "beta";
    std::ofstream(root + "/Log/c.d.txt") << "gamma";
    // A directory with the right extension must not be listed. The list also leaves out b.log and
    // strips only the last extension, so c.d.txt becomes "c.d".
    fs::create_directories(root + "/Log/sub.txt");
    auto names = LogOutPutThread::GetLogFileNameList();
    // Directory iteration has no defined order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c.d"}));

    EXPECT_EQ(LogOutPutThread::GetPath("a"), root + "/Log/a.txt");
    EXPECT_EQ(LogOutPutThread::LoadLogContent("a"), "alpha");
    EXPECT_EQ(LogOutPutThread::LoadLogContent("missing"), "");
    EXPECT_TRUE(capture.Contains("path dont exists ! : " + root + "/Log/missing.txt"));
}

}  // namespace

// Settings that name the log file cannot move it: each becomes one plain part inside the log folder.
TEST_F(LogFileTest, SettingsWithPathPartsNameAFileInsideTheLogFolder) {
    // Covers parent steps, both slashes, a colon, a zero byte, empty names, a line break, an
    // overlong name and non-ASCII text. The explicit length 3 is needed because a plain literal
    // would end at the zero byte.
    const struct {
        std::string product, device;
    } cases[] = {
        {"../../escaped", "dev42"}, {"Game", "../../../tmp/escaped"}, {"..", ".."}, {"a/b\\c:d", std::string("x\0y", 3)},
        {"", ""}, {"Game\n", std::string(300, 'x')}, {"游戏", "设备"},
    };
    for (const auto& c : cases) {
        auto& s = engine::Application::settings();
        s.productName = c.product;
        s.deviceUniqueIdentifier = c.device;
        const std::string name = LogOutPutThread::LogFileName();
        EXPECT_EQ(name.find('/'), std::string::npos) << name;
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        EXPECT_EQ(name.find('\0'), std::string::npos) << name;
        // Common file systems limit a name to 255 bytes, which the 300-character device would
        // exceed unless shortened.
        EXPECT_LT(name.size(), 255u);
        Log::Init(true);
        ASSERT_TRUE(Log::s_LogOutPutThread->mLogWriter) << c.product;
        const fs::path written = Log::s_LogOutPutThread->mLogWriter->path();
        EXPECT_EQ(written.parent_path(), fs::path(root) / "Log") << written;
        Debug::Log("kept");
        EXPECT_TRUE(fs::exists(written)) << written;
        // Each case starts without a writer or a log folder, so a file left by the previous case
        // cannot satisfy the checks.
        Log::ResetForTests();
        fs::remove_all(root + "/Log");
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped_Android_dev42"));
    EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "The setting productName is not a plain file name"));
    EXPECT_TRUE(capture.Contains(engine::LogType::Warning, "The setting deviceUniqueIdentifier is not a plain file name"));
    // Plain names stay exactly what they were.
    EXPECT_EQ(PathUtils::PlainName("游戏-1.0_x"), "游戏-1.0_x");
    // A name that is nothing but ".." would mean the parent folder, so both dots are replaced.
    // Inside a longer name dots are harmless and stay; only the slashes become underscores.
    EXPECT_EQ(PathUtils::PlainName(".."), "__");
    EXPECT_EQ(PathUtils::PlainName("a/../b"), "a_.._b");
}
