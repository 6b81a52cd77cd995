/*
 * Throws when an argument or condition fails its check, and otherwise returns with no other
 * effect. Missing values raise ArgumentMissingError, which carries the parameter name, while a
 * false condition raises a plain runtime_error. Optional and any values from scripts are turned
 * into pointers, null standing for absent, before the same checks run.
 */
#include "services/guard.h"

#include <any>
#include <optional>

#include "engine/type_registry.h"

ENGINE_REGISTER_TYPE(Guard, "Guard") {
    using S = const std::string&;
    type.NoConstructor()
        .StaticMethod("AssertException", &Guard::AssertException)
        .StaticMethod("NotEmptyOrNull", +[](const std::optional<std::string>& v, S name) {
            Guard::NotEmptyOrNull(v ? &*v : nullptr, name);
        })
        .StaticMethod("ElementNotEmptyOrNull", +[](const std::vector<std::string>& v, S name) { Guard::ElementNotEmptyOrNull(v, name); })
        .StaticMethod("NotNull", +[](const std::any& v, S name) { Guard::NotNull(v.has_value() ? &v : nullptr, name); });
}

// The base class is built before the member, so the name is first read for the text and only then
// moved. For a parameter named path the text ends in (Parameter 'path').
services::ArgumentMissingError::ArgumentMissingError(std::string paramName, std::string_view message)
    : std::invalid_argument(std::string(message) + " (Parameter '" + paramName + "')"), paramName_(std::move(paramName)) {}

// A normal return is always true; a false condition leaves by the exception instead.
bool Guard::AssertException(bool expr, const std::string& msg) {
    if (!expr) throw std::runtime_error(msg);
    return true;
}

void Guard::NotEmptyOrNull(const std::string* argumentValue, const std::string& argumentName) {
    if (!argumentValue || argumentValue->empty()) throw services::ArgumentMissingError(argumentName, kMissing);
}

void Guard::NotEmptyOrNull(std::string_view argumentValue, const std::string& argumentName) {
    if (argumentValue.empty()) throw services::ArgumentMissingError(argumentName, kMissing);
}

// Stops at the first bad element; an empty list passes.
void Guard::ElementNotEmptyOrNull(const std::vector<const std::string*>& argumentValue, const std::string& argumentName) {
    for (const std::string* e : argumentValue)
        if (!e || e->empty()) throw services::ArgumentMissingError(argumentName, "Argument element can not be Empty or Null.");
}

void Guard::ElementNotEmptyOrNull(const std::vector<std::string>& argumentValue, const std::string& argumentName) {
    for (const std::string& e : argumentValue)
        if (e.empty()) throw services::ArgumentMissingError(argumentName, "Argument element can not be Empty or Null.");
}

void Guard::NotNull(const void* argumentValue, const std::string& argumentName) {
    if (!argumentValue) throw services::ArgumentMissingError(argumentName, kMissing);
}
