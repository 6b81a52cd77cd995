/*
 * Delivers log entries to registered callbacks and turns exceptions into text. The short Debug
 * functions funnel into Write, which checks the global switch, copies the callbacks under the
 * lock, then runs them unlocked on the writing thread: threaded handlers, main-thread handlers,
 * then sinks. Callbacks and switch sit in one process-wide LogState. LogCapture registers itself
 * as a sink and stores entries behind its own mutex.
 */
#include "engine/log.h"

#include <atomic>
#include <cxxabi.h>
#include <map>
#include <typeinfo>

#include "engine/thread.h"

namespace engine {

namespace {

struct LogState {
    // Recursive, so copying or erasing a callback under the lock may itself log without the thread
    // blocking on itself.
    std::recursive_mutex mutex;
    // Atomic because Write reads it without taking the mutex.
    std::atomic<bool> enabled{true};
    // One counter serves all three maps, so an id names at most one callback: if a handler gets 1,
    // a sink added next gets 2.
    int nextId = 1;
    std::map<int, LogHandler> mainHandlers;
    std::map<int, LogHandler> threadedHandlers;
    std::map<int, std::function<void(const LogEntry&)>> sinks;
};

LogState& State() {
    static LogState* s = new LogState();  // never destroyed: logging may happen during static teardown
    return *s;
}

}  // namespace

const char* LogTypeName(LogType type) {
    switch (type) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

void Debug::Write(LogType type, std::string_view message, std::string_view stackTrace) {
    auto& s = State();
    // Relaxed order is enough, as the flag guards no other data. Returning here also avoids the
    // string copies below.
    if (!s.enabled.load(std::memory_order_relaxed)) return;
    LogEntry entry{type, std::string(message), std::string(stackTrace)};
    // Copy the handlers so one may remove itself or log again while it runs.
    std::vector<LogHandler> threaded, main;
    std::vector<std::function<void(const LogEntry&)>> sinks;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, h] : s.threadedHandlers) threaded.push_back(h);
        // On other threads the main handlers are skipped, not queued for later.
        if (IsMainThread())
            for (auto& [id, h] : s.mainHandlers) main.push_back(h);
        for (auto& [id, h] : s.sinks) sinks.push_back(h);
    }
    for (auto& h : threaded) h(entry.message, entry.stackTrace, type);
    for (auto& h : main) h(entry.message, entry.stackTrace, type);
    for (auto& sink : sinks) sink(entry);
}

void Debug::Log(std::string_view m) { Write(LogType::Log, m); }
void Debug::LogWarning(std::string_view m) { Write(LogType::Warning, m); }
void Debug::LogError(std::string_view m) { Write(LogType::Error, m); }
void Debug::LogAssertion(std::string_view m) { Write(LogType::Assert, m); }
void Debug::LogException(const std::exception& e) { Write(LogType::Exception, ExceptionText(e)); }
void Debug::LogException(std::exception_ptr e) { Write(LogType::Exception, ExceptionText(e)); }

void Debug::SetLogEnabled(bool on) { State().enabled = on; }
bool Debug::LogEnabled() { return State().enabled; }

int Debug::AddMainThreadHandler(LogHandler h) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.mainHandlers[s.nextId] = std::move(h);
    return s.nextId++;
}

int Debug::AddThreadedHandler(LogHandler h) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.threadedHandlers[s.nextId] = std::move(h);
    return s.nextId++;
}

void Debug::RemoveHandler(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The id can be in only one of the maps, and erasing an unknown id does nothing.
    s.mainHandlers.erase(id);
    s.threadedHandlers.erase(id);
}

int Debug::AddSink(std::function<void(const LogEntry&)> sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks[s.nextId] = std::move(sink);
    return s.nextId++;
}

void Debug::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

std::string ExceptionText(const std::exception& e) {
    int status = 0;
    // The reference is to a polymorphic class, so typeid gives the thrown type:
    // std::runtime_error("x") becomes "std::runtime_error: x".
    const char* mangled = typeid(e).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string type = status == 0 && demangled ? demangled : mangled;
    // __cxa_demangle allocates with malloc, so the buffer is freed here, after its text was
    // copied; free accepts the null left by a failure.
    std::free(demangled);
    return type + ": " + e.what();
}

std::string ExceptionText(std::exception_ptr e) {
    try {
        // Rethrowing gives access to the object behind the pointer. A null pointer skips this and,
        // like an exception not derived from std::exception, ends at the fallback text.
        if (e) std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ExceptionText(ex);
    } catch (...) {
    }
    return "unknown exception";
}

LogCapture::LogCapture() {
    // The callback captures this, so the object must stay at its address. It runs on whichever
    // thread writes, hence the lock.
    sinkId_ = Debug::AddSink([this](const LogEntry& e) {
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
    });
}

LogCapture::~LogCapture() { Debug::RemoveSink(sinkId_); }

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::Messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (auto& e : entries_) out.push_back(e.message);
    return out;
}

// Takes no lock itself, because Count locks mutex_ and that mutex is not recursive.
bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogType type, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.type == type && e.message.find(text) != std::string::npos) return true;
    return false;
}

size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (auto& e : entries_)
        if (e.message.find(text) != std::string::npos) ++n;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine

#include "engine/type_registry.h"

namespace engine {

ENGINE_REGISTER_TYPE(Debug, "Debug") {
    // The plus turns the lambda into a plain function pointer.
    type.StaticMethod("Log", +[](const std::string& m) { Debug::Log(m); })
        .StaticMethod("LogWarning", +[](const std::string& m) { Debug::LogWarning(m); })
        .StaticMethod("LogError", +[](const std::string& m) { Debug::LogError(m); });
}

}  // namespace engine
