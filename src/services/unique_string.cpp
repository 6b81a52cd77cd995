/*
 * Keeps one shared string per distinct text in two static tables, one permanent and one that can
 * be emptied, and offers the text itself to scripts. A request first looks in both tables, the
 * permanent one first, and only a miss creates a string and stores it in the table the flag picks.
 * A text is therefore in at most one of the two tables.
 */
#include "services/unique_string.h"

#include <map>

#include "engine/type_registry.h"

// Scripts see the interned text itself; identity of instances is a host-side matter.
ENGINE_REGISTER_TYPE(UniqueString, "UniqueString") {
    type.NoConstructor()
        .StaticMethod("Intern", +[](const std::optional<std::string>& s, bool removable) -> std::optional<std::string> {
            if (!s) return std::nullopt;
            return *UniqueString::Intern(std::string_view(*s), removable);
        })
        .StaticMethod("IsInterned", +[](const std::string& s) -> std::optional<std::string> {
            auto found = UniqueString::IsInterned(s);
            if (!found) return std::nullopt;
            return *found;
        })
        .StaticMethod("Clear", &UniqueString::Clear);
}

namespace {

using Table = std::map<std::string, UniqueString::Instance, std::less<>>;

// Built on the first call, so code that interns during static initialisation finds the table ready
// whatever the order of the source files.
Table& PermanentPool() {
    static Table pool;
    return pool;
}

Table& m_strings() {
    static Table strings;
    return strings;
}

UniqueString::Instance Find(const Table& t, std::string_view s) {
    // std::less<> compares the string_view with the keys directly, so a lookup builds no temporary
    // std::string.
    auto it = t.find(s);
    return it == t.end() ? nullptr : it->second;
}

}  // namespace

UniqueString::Instance UniqueString::Intern(const char* str, bool removable) {
    if (!str) return nullptr;
    return Intern(std::string_view(str), removable);
}

UniqueString::Instance UniqueString::Intern(std::string_view str, bool removable) {
    // The removable flag counts only for a text not interned yet; otherwise the existing instance
    // comes back from whichever table holds it.
    if (auto found = IsInterned(str)) return found;
    auto instance = std::make_shared<const std::string>(str);
    (removable ? m_strings() : PermanentPool()).emplace(std::string(str), instance);
    return instance;
}

UniqueString::Instance UniqueString::IsInterned(std::string_view str) {
    if (auto p = Find(PermanentPool(), str)) return p;
    return Find(m_strings(), str);
}

// A removable text interned again after this gets a new instance, so its address differs from one
// kept from before.
void UniqueString::Clear() { m_strings().clear(); }
