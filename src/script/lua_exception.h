// A Lua error that reached the host: the error message and the Lua stack traceback at the point of the
// error.
#pragma once

#include <stdexcept>
#include <string>

namespace script {

class LuaException : public std::runtime_error {
  public:
    LuaException(std::string message, std::string traceback)
        : std::runtime_error(message), message_(std::move(message)), traceback_(std::move(traceback)) {}

    const std::string& message() const { return message_; }
    // "stack traceback:\n\t..." as Lua prints it; empty for errors raised before any Lua code ran.
    const std::string& traceback() const { return traceback_; }

  private:
    std::string message_;
    std::string traceback_;
};

}  // namespace script
