/*
 * Copies engine console messages into a text file and counts them by type. Log::Init opens a fresh
 * file and then subscribes the hooks; from there each message runs on its own thread through the
 * threaded hook into LogOutPutThread::Log, which formats a record and hands it to LogFileWriter.
 * One mutex guards the current writer and its failure flag, another the subscription state, and a
 * per-thread flag stops the hook from feeding itself. On quit the hooks are removed before the
 * file is closed.
 */
#include "services/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "services/file_tool.h"
#include "services/path_tool.h"
#include "services/path_utils.h"
#include "services/resource_io_tool.h"
#include "engine/platform/application.h"
#include "engine/type_registry.h"

namespace fs = std::filesystem;

ENGINE_REGISTER_TYPE(LogInfo, "LogInfo") {
    type.Constructor<>()
        .Field("m_logContent", &LogInfo::m_logContent)
        .Field("m_logTrack", &LogInfo::m_logTrack)
        .Field("m_logType", &LogInfo::m_logType);
}

ENGINE_REGISTER_TYPE(LogFileWriter, "LogFileWriter") {
    type.NoConstructor().Property("path", [](LogFileWriter* w) { return w->path(); });
}

// Scripts get the same methods as native code, with two differences: a null record is ignored, and
// loading a log first asks PathUtils whether the resolved path may be used, returning an empty
// text if not.
ENGINE_REGISTER_TYPE(LogOutPutThread, "LogOutPutThread") {
    using S = const std::string&;
    type.Constructor<>()
        .StaticProperty("LogPath", [] { return std::string(LogOutPutThread::LogPath); })
        .StaticProperty("expandName", [] { return std::string(LogOutPutThread::expandName); })
        .Field("mLogWriter", &LogOutPutThread::mLogWriter)
        .Method("Init", &LogOutPutThread::Init)
        .Method("Log", [](LogOutPutThread* t, const std::shared_ptr<LogInfo>& info) {
            if (info) t->Log(*info);
        })
        .Method("Close", &LogOutPutThread::Close)
        .Method("UpLoadLogic", &LogOutPutThread::UpLoadLogic)
        .Method("ExitLogic", &LogOutPutThread::ExitLogic)
        .Method("Pause", &LogOutPutThread::Pause)
        .StaticMethod("GetLogFileNameList", &LogOutPutThread::GetLogFileNameList)
        .StaticMethod("GetPath", &LogOutPutThread::GetPath)
        .StaticMethod("LoadLogContent", +[](S name) -> std::string {
            std::string path = LogOutPutThread::GetPath(name);
            if (!PathUtils::ScriptMayUse("LogOutPutThread", "LoadLogContent", path)) return {};
            return LogOutPutThread::LoadLogContent(name);
        });
}

ENGINE_REGISTER_TYPE(Log, "Log") {
    type.NoConstructor().StaticField("s_LogOutPutThread", &Log::s_LogOutPutThread).StaticMethod("Init", &Log::Init);
}

// Three separate stores, so a message logged meanwhile on another thread may be counted before or
// after its own counter is cleared.
void services::LogCounters::Reset() {
    log = 0;
    warning = 0;
    error = 0;
}

// ---- LogFileWriter ----

LogFileWriter::~LogFileWriter() { Close(); }

// Any file already open is closed first, so reopening leaks no descriptor. On failure the writer
// stays closed and path() keeps its former value. O_CLOEXEC keeps the descriptor from programs
// started with exec.
bool LogFileWriter::Open(const std::string& path, std::string& error) {
    Close();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

bool LogFileWriter::Write(const std::string& bytes, std::string& error) {
    if (fd_ < 0) {
        error = "the log file is closed";
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    // One write call may take only part of the data: if 60 of 100 bytes go out, the next round
    // sends the remaining 40. A call interrupted by a signal is repeated, not reported.
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "write to '" + path_ + "' failed: " + std::strerror(errno);
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Can be called repeatedly. Resetting fd_ matters because the system reuses descriptor numbers,
// and a second close could hit an unrelated file. The path stays readable afterwards.
void LogFileWriter::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- LogOutPutThread ----

namespace {

// Appends the last two decimal digits, zero padded: 7 gives 07 and 123 gives 23.
void Two(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

// Uses localtime_r, which fills a caller's struct, because logging threads may convert times
// concurrently and localtime shares one static result.
std::tm LocalNow(std::time_t now) {
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

bool IsBracketed(engine::LogType type) {
    return type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception;
}

}  // namespace

const std::string& LogOutPutThread::Rule() {
    // Parentheses are needed here: with braces the string would hold two characters instead of 117
    // hyphens.
    static const std::string rule(117, '-');
    return rule;
}

// The returned reference points at this thread's cached text, which a later call on the same
// thread may overwrite; copy it to keep it.
const std::string& LogOutPutThread::TimeText() {
    // One conversion per second per thread: records of a busy second share it.
    thread_local std::time_t cachedSecond = -1;
    thread_local std::string cached;
    std::time_t now = std::time(nullptr);
    if (now != cachedSecond) {
        std::tm tm = LocalNow(now);
        std::string s;
        Two(s, tm.tm_mon + 1);
        s += '/';
        Two(s, tm.tm_mday);
        s += '/';
        s += std::to_string(tm.tm_year + 1900);
        s += ' ';
        Two(s, tm.tm_hour);
        s += ':';
        Two(s, tm.tm_min);
        s += ':';
        Two(s, tm.tm_sec);
        cached = std::move(s);
        // Set last, so that if building the text throws, the next call builds it again instead of
        // returning a stale one.
        cachedSecond = now;
    }
    return cached;
}

// The stamp has second resolution, with a time of 7:08:09 ending in #07_08_09, so two calls within
// one second give the same name.
std::string LogOutPutThread::LogFileName() {
    std::tm tm = LocalNow(std::time(nullptr));
    std::string stamp = std::to_string(tm.tm_year + 1900);
    Two(stamp, tm.tm_mon + 1);
    Two(stamp, tm.tm_mday);
    stamp += '#';
    Two(stamp, tm.tm_hour);
    stamp += '_';
    Two(stamp, tm.tm_min);
    stamp += '_';
    Two(stamp, tm.tm_sec);
    // Settings become a file name: each must stay one plain part inside the log folder.
    auto plain = [](const std::string& value, const char* setting, bool& warned) {
        std::string safe = PathUtils::PlainName(value);
        if (safe != value && !warned) {
            warned = true;
            engine::Debug::LogWarning(std::string("The setting ") + setting +
                                      " is not a plain file name; the log file is named with \"" + safe + "\"");
        }
        return safe;
    };
    // Static, so each setting is warned about once per process rather than at each new log file.
    static bool productWarned = false, deviceWarned = false;
    return plain(engine::Application::productName(), "productName", productWarned) + "_Android_" +
           plain(engine::SystemInfo::deviceUniqueIdentifier(), "deviceUniqueIdentifier", deviceWarned) + "_" + stamp;
}

void LogOutPutThread::Init() {
    std::string path =
        PathTool::GetAbsolutePath(ResLoadLocation::Persistent, PathTool::GetRelativelyPath(LogPath, LogFileName(), expandName));
    OpenFile(path);
}

// The new writer is opened completely before the lock is taken, so logging threads don't wait for
// file system work. The member is assigned only after success, and clearing failing_ lets the new
// file report its own first failure.
bool LogOutPutThread::OpenFile(const std::string& path) {
    try {
        UpLoadLogic(path);
        std::error_code ec;
        if (fs::exists(path, ec)) fs::remove(path);
        FileTool::CreatFilePath(path);
        auto writer = std::make_shared<LogFileWriter>();
        std::string error;
        if (!writer->Open(path, error)) throw std::runtime_error(error);
        std::lock_guard lock(mutex_);
        mLogWriter = std::move(writer);
        failing_ = false;
        return true;
    } catch (const std::exception& e) {
        engine::Debug::LogError("LogOutPutThread Init Exception:" + engine::ExceptionText(e));
        return false;
    }
}

void LogOutPutThread::Log(const LogInfo& log) {
    // Keeps its capacity between calls, which spares an allocation for most records. The text is
    // finished before locking, so the lock covers little more than the write.
    thread_local std::string record;
    record.clear();
    const std::string& time = TimeText();
    if (IsBracketed(log.m_logType)) {
        record += Rule();
        record += '\n';
        record += time;
        record += '\t';
        record += log.m_logContent;
        record += "\n\n";
        record += log.m_logTrack;
        record += '\n';
        record += Rule();
        record += '\n';
    } else {
        record += time;
        record += '\t';
        record += log.m_logContent;
        record += '\n';
    }
    std::string error;
    bool report = false;
    {
        std::lock_guard lock(mutex_);
        // With no file open the record is dropped silently, and failing_ stays as it was.
        if (!mLogWriter) return;
        bool ok = mLogWriter->Write(record, error);
        // Only the change from working to failing is reported: for the results ok, fail, fail, ok,
        // fail the second and the fifth are. The flag is updated before the report goes out, so if
        // that report comes back here as a record and fails too, it causes no further one.
        report = !ok && !failing_;
        failing_ = !ok;
    }
    // Outside the lock: the report reaches the console's other listeners, and this thread's hook drops it.
    if (report) engine::Debug::LogError("LogOutPutThread write failed: " + error);
}

void LogOutPutThread::Close() {
    ExitLogic();
    std::lock_guard lock(mutex_);
    // Closed explicitly because mLogWriter is shared: another holder may keep the writer alive,
    // and its writes then fail with an error instead of reaching the file.
    if (mLogWriter) mLogWriter->Close();
    mLogWriter.reset();
}

std::string LogOutPutThread::GetPath(const std::string& logName) {
    return PathTool::GetAbsolutePath(ResLoadLocation::Persistent, PathTool::GetRelativelyPath(LogPath, logName, expandName));
}

// Names come in directory order, which is unspecified, so sort them if order matters. After an
// exception the names gathered so far are still returned.
std::vector<std::string> LogOutPutThread::GetLogFileNameList() {
    std::string folder = engine::Application::persistentDataPath() + "/" + LogPath;
    std::vector<std::string> names;
    try {
        FileTool::CreatPath(folder);
        for (auto& entry : fs::directory_iterator(folder)) {
            std::string path = entry.path().string();
            // The length test must come before the comparison, since size() - 4 would wrap for a
            // shorter path. The match is case sensitive.
            if (!entry.is_regular_file() || path.size() < 4 || path.compare(path.size() - 4, 4, ".txt") != 0) continue;
            names.push_back(FileTool::RemoveExpandName(FileTool::GetFileNameByPath(path)));
        }
    } catch (const std::exception& e) {
        engine::Debug::LogError("LogOutPutThread GetLogFileNameList Exception:" + engine::ExceptionText(e));
    }
    return names;
}

std::string LogOutPutThread::LoadLogContent(const std::string& logName) {
    return ResourceIOTool::ReadStringByFile(GetPath(logName));
}

// ---- Log ----

namespace {

// An id of 0 means not subscribed. The mutex guards the other fields.
struct HookState {
    std::mutex mutex;
    int threadedId = 0;
    int mainId = 0;
    bool joinedQuitChain = false;
};

HookState& Hooks() {
    static HookState* s = new HookState();  // never destroyed: messages may arrive during teardown
    return *s;
}

// Per thread, so that while one thread is inside the hook, messages from other threads are still
// recorded.
thread_local bool inHook = false;

// Zeroing the ids makes a second call do nothing and lets a later Init subscribe again.
void Unsubscribe() {
    auto& h = Hooks();
    std::lock_guard lock(h.mutex);
    if (h.threadedId) engine::Debug::RemoveHandler(h.threadedId);
    if (h.mainId) engine::Debug::RemoveHandler(h.mainId);
    h.threadedId = h.mainId = 0;
}

}  // namespace

// A function-local static is built on first use, so the joiner can be installed during static
// initialization of another file. Until it is installed, Init skips the joining and tries again on
// its next call.
std::function<void(const services::ApplicationVoidCallback&)>& Log::QuitChainJoiner() {
    static std::function<void(const services::ApplicationVoidCallback&)> joiner;
    return joiner;
}

void Log::SetEngineDebugSwitch(bool open) { engine::Debug::SetLogEnabled(open); }

// With false only the console switch changes; hooks and an open file stay as they are. Each call
// with true starts a new file, and does so before subscribing, so that the first hooked message
// finds a writer. If opening fails the hooks are still added, and messages are counted but not
// written.
void Log::Init(bool isOpenLog) {
    SetEngineDebugSwitch(isOpenLog);
    if (!isOpenLog) return;
    s_LogOutPutThread->Close();
    s_LogOutPutThread->Init();
    auto& h = Hooks();
    std::lock_guard lock(h.mutex);
    if (!h.joinedQuitChain && QuitChainJoiner()) {
        // Runs with the hook mutex held, so the joiner must only store the callback: calling
        // OnQuit from within it would lock the same mutex twice.
        QuitChainJoiner()(services::ApplicationVoidCallback(&Log::OnQuit));
        h.joinedQuitChain = true;
    }
    if (!h.threadedId) h.threadedId = engine::Debug::AddThreadedHandler(&Log::EngineLogCallBackThread);
    if (!h.mainId) h.mainId = engine::Debug::AddMainThreadHandler(&Log::EngineLogCallBack);
}

void Log::EngineLogCallBackThread(const std::string& log, const std::string& track, engine::LogType type) {
    if (inHook) return;
    inHook = true;
    // Assertions and exceptions reach the file but raise no counter. Relaxed order is enough,
    // since no other data depends on these counts.
    switch (type) {
        case engine::LogType::Log: services::LogCounters::log.fetch_add(1, std::memory_order_relaxed); break;
        case engine::LogType::Warning: services::LogCounters::warning.fetch_add(1, std::memory_order_relaxed); break;
        case engine::LogType::Error: services::LogCounters::error.fetch_add(1, std::memory_order_relaxed); break;
        default: break;
    }
    try {
        s_LogOutPutThread->Log(LogInfo(log, track, type));
    } catch (...) {
        // Out of memory while building the record: the logging thread must go on.
    }
    // Reached on every path because the catch above swallows everything; were the flag left set,
    // this thread's later messages would all be dropped.
    inHook = false;
}

// Unsubscribing comes first so that new messages stop arriving; one already past the hook finds no
// writer and is dropped. The quit chain stays marked as joined, so a later Init does not join it
// twice.
void Log::OnQuit() {
    Unsubscribe();
    s_LogOutPutThread->Close();
}

void Log::ResetForTests() {
    Unsubscribe();
    s_LogOutPutThread->Close();
    {
        auto& h = Hooks();
        std::lock_guard lock(h.mutex);
        // Cleared here and not in OnQuit, so that the next Init joins the quit chain anew.
        h.joinedQuitChain = false;
    }
    services::LogCounters::Reset();
}
