/*
 * Each call finds a static method by type name, method name and argument count, then runs it with
 * variant arguments. Open and Names turn a failure into a console error and a false or empty
 * result, while PathOf and Content let the exception reach their caller.
 */
#include "devtools/log_files.h"

#include <stdexcept>

#include "engine/log.h"
#include "engine/type_registry.h"

namespace log_files {

namespace {

// The first static overload with this arity wins; argument types are not compared. Null stands for
// a missing type as well as a missing overload.
const engine::MethodInfo* Find(const char* typeName, const char* method, int arity) {
    const engine::TypeInfo* t = engine::TypeRegistry::Get().Find(typeName);
    if (!t) return nullptr;
    for (const engine::MethodInfo* m : t->FindMethods(method))
        if (m->isStatic && m->arity == arity && m->invoke) return m;
    return nullptr;
}

engine::Variant Call(const char* typeName, const char* method, std::vector<engine::Variant> args) {
    const engine::MethodInfo* m = Find(typeName, method, static_cast<int>(args.size()));
    if (!m) throw std::runtime_error(std::string("the log file member ") + typeName + "." + method + " is not available");
    return m->invoke(nullptr, args);
}

// Anything but a string becomes an empty text.
std::string Text(const engine::Variant& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

}  // namespace

bool Open() {
    try {
        Call("Log", "Init", {engine::Variant(true)});
        return true;
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
        return false;
    }
}

std::vector<std::string> Names() {
    try {
        engine::Variant v = Call("LogOutPutThread", "GetLogFileNameList", {});
        // Both casts take pointers, so an unexpected result type gives null and ends in the empty
        // list instead of an exception.
        if (auto* any = std::get_if<std::any>(&v))
            if (auto* names = std::any_cast<std::vector<std::string>>(any)) return *names;
    } catch (const std::exception& e) {
        engine::Debug::LogError(engine::ExceptionText(e));
    }
    return {};
}

std::string PathOf(const std::string& logName) {
    return Text(Call("LogOutPutThread", "GetPath", {engine::Variant(logName)}));
}

std::string Content(const std::string& logName) {
    return Text(Call("LogOutPutThread", "LoadLogContent", {engine::Variant(logName)}));
}

}  // namespace log_files
