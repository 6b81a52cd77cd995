// Argument checks that fail by throwing to the caller; they log nothing.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace services {
// A required argument that is none or empty.
class ArgumentMissingError : public std::invalid_argument {
public:
    ArgumentMissingError(std::string paramName, std::string_view message);
    // The reference lives only as long as the exception object, so copy the name to keep it past
    // the handler.
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};
}  // namespace services

class Guard {
public:
    static bool AssertException(bool expr, const std::string& msg);
    // Form for a value that may be absent: null and empty fail alike, with the same message.
    static void NotEmptyOrNull(const std::string* argumentValue, const std::string& argumentName);
    static void NotEmptyOrNull(std::string_view argumentValue, const std::string& argumentName);
    // Absent elements are none.
    static void ElementNotEmptyOrNull(const std::vector<const std::string*>& argumentValue, const std::string& argumentName);
    static void ElementNotEmptyOrNull(const std::vector<std::string>& argumentValue, const std::string& argumentName);
    // Tests only the address and reads nothing behind it, so a pointer to an empty string passes.
    static void NotNull(const void* argumentValue, const std::string& argumentName);

    // An empty list fails with the same error type and message as a null argument.
    template <class T>
    static void CountGreaterZero(const std::vector<T>& argumentValue, const std::string& argumentName) {
        if (argumentValue.empty()) throw services::ArgumentMissingError(argumentName, kMissing);
    }

    template <class TException>
    static void Requires(bool condition) {
        if (condition) return;
        // Decided at compile time, because the branch not taken would not compile for every type:
        // std::runtime_error has no default constructor and gets the text, while std::exception is
        // thrown without one.
        if constexpr (std::is_default_constructible_v<TException>)
            throw TException();
        else
            throw TException("Requires failed");
    }

    static constexpr std::string_view kMissing = "Value cannot be null.";
};
