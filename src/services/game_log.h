// The host's logging facade: filters each call by a level mask and hands the text to the installed
// logger. Nothing is written before Init.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "services/logger_utility.h"

class GameLog {
public:
    enum class LogLevel : std::uint32_t { All = 0xFFFFFFFFu, Log = 7, Warning = 6, Error = 4, Off = 0 };
    static constexpr std::uint32_t LEVEL_MASK_LOG = 1;
    static constexpr std::uint32_t LEVEL_MASK_WARNING = 2;
    static constexpr std::uint32_t LEVEL_MASK_ERROR = 4;

    static void Init(std::shared_ptr<LoggerUtility> logger, LogLevel level);
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    // "Waining:"/"Error:" + the strings + "\n" + the exception's message + "\n" + its stack + "\n".
    static void Warning(const std::exception& ex, std::initializer_list<std::string_view> message = {});
    static void Error(const std::exception& ex, std::initializer_list<std::string_view> message = {});
    static void Assert(bool condition, std::string_view info = {}) {}

    static LogLevel Level();
    // Back to the state before Init (tests).
    static void Reset();
};
