// The engine console log: entries from any thread, a global switch, a main-thread event, a threaded
// event delivered on the logging thread, and sinks (the player's stdout printer, tests' capture).
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Numbering of the engine's log types as its log events report them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

const char* LogTypeName(LogType type);

struct LogEntry {
    LogType type;
    std::string message;
    std::string stackTrace;
};

using LogHandler = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;

class Debug {
public:
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    // Writes the exception's full text (type, message, stack) as an Exception entry.
    static void LogException(const std::exception& e);
    static void LogException(std::exception_ptr e);
    static void Write(LogType type, std::string_view message, std::string_view stackTrace = {});

    // The engine logger's switch; off drops every entry before any event or sink sees it.
    static void SetLogEnabled(bool on);
    static bool LogEnabled();

    // Handlers return an id for removal. Main-thread handlers see only entries written on the main thread.
    static int AddMainThreadHandler(LogHandler h);
    static int AddThreadedHandler(LogHandler h);
    static void RemoveHandler(int id);

    // Sinks see every entry (any thread), after the events.
    static int AddSink(std::function<void(const LogEntry&)> sink);
    static void RemoveSink(int id);
};

// Full text of a caught exception: its type name and message.
std::string ExceptionText(const std::exception& e);
std::string ExceptionText(std::exception_ptr e);

// Records every console entry while alive; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    std::vector<std::string> Messages() const;
    // True when some entry's message contains `text`.
    bool Contains(std::string_view text) const;
    bool Contains(LogType type, std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    int sinkId_;
};

}  // namespace engine
