/*
 * Sends log text to one installed logger, kept with its level in a single State() record. Init
 * fills that record; each call then asks Passes() whether its mask bit is set and a logger exists,
 * and only then forwards the text. The calls that take an exception turn it into text with
 * Report(). The logger classes decide where the text goes: the engine console, with a substring
 * filter for logs and warnings, or standard output.
 */
#include "services/game_log.h"

#include <cstdio>
#include <iostream>

#include "engine/log.h"
#include "engine/type_registry.h"

namespace {

// A script passes the exception as its message text and the strings as a list.
template <void (*Report)(const std::exception&, std::initializer_list<std::string_view>)>
void ReportFromScript(const std::string& exception, const std::vector<std::string>& message) {
    // The strings are joined first because an initializer_list cannot be built with a length known
    // only at run time. `joined` outlives the call, so the view passed on stays valid.
    std::string joined;
    for (const auto& m : message) joined += m;
    Report(std::runtime_error(exception), {joined});
}

}  // namespace

ENGINE_REGISTER_ENUM(GameLog::LogLevel, "GameLog.LogLevel") {
    type.Value("All", GameLog::LogLevel::All)
        .Value("Log", GameLog::LogLevel::Log)
        .Value("Warning", GameLog::LogLevel::Warning)
        .Value("Error", GameLog::LogLevel::Error)
        .Value("Off", GameLog::LogLevel::Off);
}
ENGINE_REGISTER_TYPE(GameLog, "GameLog") {
    type.NoConstructor()
        .StaticProperty("Level", [] { return GameLog::Level(); })
        .StaticProperty("LEVEL_MASK_LOG", [] { return GameLog::LEVEL_MASK_LOG; })
        .StaticProperty("LEVEL_MASK_WARNING", [] { return GameLog::LEVEL_MASK_WARNING; })
        .StaticProperty("LEVEL_MASK_ERROR", [] { return GameLog::LEVEL_MASK_ERROR; })
        .StaticMethod("Init", &GameLog::Init)
        .StaticMethod("Log", +[](const std::string& m) { GameLog::Log(m); })
        .StaticMethod("LogWarning", +[](const std::string& m) { GameLog::LogWarning(m); })
        .StaticMethod("LogError", +[](const std::string& m) { GameLog::LogError(m); })
        .StaticMethod("Warning", &ReportFromScript<&GameLog::Warning>)
        .StaticMethod("Error", &ReportFromScript<&GameLog::Error>)
        .StaticMethod("Assert", +[](bool b, const std::any&) { GameLog::Assert(b); });
}
ENGINE_REGISTER_TYPE(LoggerUtility, "LoggerUtility") {
    type.NoConstructor()
        .Method("Log", +[](LoggerUtility* l, const std::string& m) { l->Log(m); })
        .Method("Warning", +[](LoggerUtility* l, const std::string& m) { l->Warning(m); })
        .Method("Error", +[](LoggerUtility* l, const std::string& m) { l->Error(m); });
}
ENGINE_REGISTER_ENUM(EngineLoggerUtility::LogColor, "EngineLoggerUtility.LogColor") {
    type.Value("White", EngineLoggerUtility::LogColor::White)
        .Value("Red", EngineLoggerUtility::LogColor::Red)
        .Value("Yellow", EngineLoggerUtility::LogColor::Yellow)
        .Value("Blue", EngineLoggerUtility::LogColor::Blue)
        .Value("Green", EngineLoggerUtility::LogColor::Green);
}
ENGINE_REGISTER_TYPE(EngineLoggerUtility, "EngineLoggerUtility") {
    type.Base<LoggerUtility>()
        .Constructor<std::string>()
        .Field("filterString", &EngineLoggerUtility::filterString)
        .Method("Log", +[](EngineLoggerUtility* l, const std::string& m) { l->Log(m); })
        .Method("Log", +[](EngineLoggerUtility* l, const std::string& m, EngineLoggerUtility::LogColor c) { l->Log(m, c); });
}
ENGINE_REGISTER_TYPE(ConsoleLogger, "ConsoleLogger") { type.Base<LoggerUtility>().Constructor<>(); }

namespace {

struct LogState {
    std::shared_ptr<LoggerUtility> logger;
    // Zero has no mask bit set, so nothing passes before Init.
    std::uint32_t level = 0;
};

LogState& State() {
    static LogState s;
    return s;
}

// A level holds the mask bits it lets through: Warning is 6 = 4 + 2, so warnings (6 & 2 = 2) pass
// and plain logs (6 & 1 = 0) do not. A null logger stops everything, whatever the level.
bool Passes(std::uint32_t mask) { return (State().level & mask) != 0 && State().logger; }

// Our exceptions carry no separate stack text; the engine's exception report gives type and message.
std::string Report(const std::exception& ex, std::initializer_list<std::string_view> message) {
    // For the strings "a" and "b" and an exception reading "x" the result is "ab\nx\n\n"; the last
    // two line ends enclose the empty place of the stack.
    std::string text;
    for (auto m : message) text += m;
    text += "\n";
    text += ex.what();
    text += "\n";
    text += "\n";
    return text;
}

}  // namespace

void GameLog::Init(std::shared_ptr<LoggerUtility> logger, LogLevel level) {
    State().logger = std::move(logger);
    State().level = static_cast<std::uint32_t>(level);
}

GameLog::LogLevel GameLog::Level() { return static_cast<LogLevel>(State().level); }

// Assigning a fresh state also releases this class's share of the logger.
void GameLog::Reset() { State() = LogState{}; }

void GameLog::Log(std::string_view message) {
    if (Passes(LEVEL_MASK_LOG)) State().logger->Log(message);
}

void GameLog::LogWarning(std::string_view message) {
    if (Passes(LEVEL_MASK_WARNING)) State().logger->Warning(message);
}

void GameLog::LogError(std::string_view message) {
    if (Passes(LEVEL_MASK_ERROR)) State().logger->Error(message);
}

void GameLog::Warning(const std::exception& ex, std::initializer_list<std::string_view> message) {
    // The report is built only once the mask has passed, so a filtered call costs no string work.
    if (Passes(LEVEL_MASK_WARNING)) State().logger->Warning("Waining:" + Report(ex, message));
}

void GameLog::Error(const std::exception& ex, std::initializer_list<std::string_view> message) {
    if (Passes(LEVEL_MASK_ERROR)) State().logger->Error("Error:" + Report(ex, message));
}

void EngineLoggerUtility::Log(std::string_view message) {
    // An empty filterString is found in every text and so lets all through; otherwise the message
    // must contain it, case included.
    if (message.find(filterString) != std::string_view::npos) engine::Debug::Log(message);
}

void EngineLoggerUtility::Warning(std::string_view message) {
    if (message.find(filterString) != std::string_view::npos) engine::Debug::LogWarning(message);
}

// Errors skip the filter, so a narrow filterString cannot hide them.
void EngineLoggerUtility::Error(std::string_view message) { engine::Debug::LogError(message); }

void EngineLoggerUtility::Log(std::string_view message, LogColor color) {
    static const char* names[] = {"White", "Red", "Yellow", "Blue", "Green"};
    if (message.find(filterString) == std::string_view::npos) return;
    int i = static_cast<int>(color);
    // The index is checked because a cast can yield a number outside the table: 1 picks Red, 7
    // falls back to White.
    const char* name = i >= 0 && i < 5 ? names[i] : "White";
    engine::Debug::Log("<color=" + std::string(name) + ">" + std::string(message) + "</color>");
}

// endl flushes each line, so the text is not left in the buffer if the process ends abruptly.
void ConsoleLogger::Log(std::string_view message) { std::cout << message << std::endl; }
void ConsoleLogger::Warning(std::string_view message) { std::cout << message << std::endl; }
void ConsoleLogger::Error(std::string_view message) { std::cout << message << std::endl; }
