#include "core/unique_string.h"

#include <map>

namespace {

using Table = std::map<std::string, UniqueString::Instance, std::less<>>;

Table& PermanentPool() {
    static Table pool;
    return pool;
}

Table& m_strings() {
    static Table strings;
    return strings;
}

UniqueString::Instance Find(const Table& t, std::string_view s) {
    // The table's std::less<> lets find take the view directly, without building a std::string for
    // each lookup.
    auto it = t.find(s);
    return it == t.end() ? nullptr : it->second;
}

}  // namespace

UniqueString::Instance UniqueString::Intern(const char* str, bool removable) {
    if (!str) return nullptr;
    return Intern(std::string_view(str), removable);
}

UniqueString::Instance UniqueString::Intern(std::string_view str, bool removable) {
    // The removable flag counts only for a new text; an existing entry stays in its table.
    if (auto found = IsInterned(str)) return found;
    auto instance = std::make_shared<const std::string>(str);
    (removable ? m_strings() : PermanentPool()).emplace(std::string(str), instance);
    return instance;
}

UniqueString::Instance UniqueString::IsInterned(std::string_view str) {
    if (auto p = Find(PermanentPool(), str)) return p;
    return Find(m_strings(), str);
}

void UniqueString::Clear() { m_strings().clear(); }
