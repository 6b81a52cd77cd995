// Logger interface of the facade and its two implementations: the engine console and stdout.
#pragma once

#include <string>
#include <string_view>

class LoggerUtility {
public:
    virtual ~LoggerUtility() = default;
    virtual void Log(std::string_view message) = 0;
    virtual void Warning(std::string_view message) = 0;
    virtual void Error(std::string_view message) = 0;
};

class EngineLoggerUtility : public LoggerUtility {
public:
    enum class LogColor { White = 0, Red = 1, Yellow = 2, Blue = 3, Green = 4 };

    explicit EngineLoggerUtility(std::string filterStr) : filterString(std::move(filterStr)) {}
    // Information and warnings pass only when they contain the filter; errors always pass.
    void Log(std::string_view message) override;
    void Warning(std::string_view message) override;
    void Error(std::string_view message) override;
    void Log(std::string_view message, LogColor color);

    std::string filterString;
};

class ConsoleLogger : public LoggerUtility {
public:
    void Log(std::string_view message) override;
    void Warning(std::string_view message) override;
    void Error(std::string_view message) override;
};
