// The developer log file: once `Log::Init(true)` runs, every engine console message (any thread) is
// counted for the developer overlay and written to a text file under the persistent folder "Log".
// The writer has no thread of its own: it writes on the thread that logged, one whole record under
// one lock, each record handed to the operating system before the logging call returns.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/callback.h"
#include "engine/log.h"

namespace services {
// Counts of console messages seen by the log hook; the developer overlay shows them.
struct LogCounters {
    static inline std::atomic<int> log{0};
    static inline std::atomic<int> warning{0};
    static inline std::atomic<int> error{0};
    static void Reset();
};
}  // namespace services

// One console message handed from the hook to the writer.
class LogInfo {
public:
    LogInfo() = default;
    LogInfo(std::string content, std::string track, engine::LogType type)
        : m_logContent(std::move(content)), m_logTrack(std::move(track)), m_logType(type) {}

    std::string m_logContent;
    std::string m_logTrack;
    engine::LogType m_logType = engine::LogType::Log;
};

// The open log file: a descriptor written with whole records.
class LogFileWriter {
public:
    ~LogFileWriter();
    // Creates or truncates the file; false with `error`.
    bool Open(const std::string& path, std::string& error);
    // Writes every byte; false with `error` (a full disk, an I/O error). A partial record may remain.
    bool Write(const std::string& bytes, std::string& error);
    void Close();
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

class LogOutPutThread {
public:
    static constexpr const char* LogPath = "Log";
    static constexpr const char* expandName = "txt";
    // 117 hyphen-minus characters bracket error, assertion and exception records.
    static const std::string& Rule();

    // The open file; null until Init succeeds and after Close.
    std::shared_ptr<LogFileWriter> mLogWriter;

    // Opens a new file named for this moment (an older file of that name is replaced). A failure is
    // written to the console as "LogOutPutThread Init Exception:" + its text; no file is open then.
    void Init();
    // Init's work for a given path: replaces a file there with a new log file.
    bool OpenFile(const std::string& path);
    // Writes one record. A failed write is caught: it is reported once on the console (until a write
    // succeeds again) and never reaches the caller.
    void Log(const LogInfo& log);
    void Close();
    void UpLoadLogic(const std::string& logPath) {}
    void ExitLogic() {}
    void Pause() { ExitLogic(); }

    // The file name Init uses at this moment, without folder and extension.
    static std::string LogFileName();
    // Names (no folder, no extension) of the ".txt" files directly in the persistent "Log" folder,
    // which is created when missing.
    static std::vector<std::string> GetLogFileNameList();
    static std::string GetPath(const std::string& logName);
    static std::string LoadLogContent(const std::string& logName);
    // The local date and time as records show it: MM/dd/yyyy HH:mm:ss (this thread's copy).
    static const std::string& TimeText();

private:
    std::mutex mutex_;
    bool failing_ = false;  // the last write failed; reported once per run of failures
};

class Log {
public:
    static inline std::shared_ptr<LogOutPutThread> s_LogOutPutThread = std::make_shared<LogOutPutThread>();

    // Switches the engine console on or off; with true also opens the log file, joins the boot
    // component's quit chain and subscribes the log hooks (once, however often it is called).
    static void Init(bool isOpenLog);

    // How the quit handler joins the boot component's quit chain; the boot component installs it.
    static std::function<void(const services::ApplicationVoidCallback&)>& QuitChainJoiner();

    // The quit handler: unsubscribes both hooks, then closes the file.
    static void OnQuit();
    // The threaded hook's work for one message; logging from inside it is dropped, never recursing.
    static void EngineLogCallBackThread(const std::string& log, const std::string& track, engine::LogType type);
    // Unsubscribes and closes without the quit chain, and zeroes the counters (between tests).
    static void ResetForTests();

private:
    static void SetEngineDebugSwitch(bool open);
    static void EngineLogCallBack(const std::string& log, const std::string& track, engine::LogType type) {}
};
