// String interning: one shared instance per distinct text, either in the permanent pool (never
// cleared) or in a removable table that Clear empties. Instances are compared by address.
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class UniqueString {
public:
    using Instance = std::shared_ptr<const std::string>;

    // The interned instance of the text (an existing one when the text was interned before); null
    // for a null text.
    static Instance Intern(const char* str, bool removable);
    static Instance Intern(std::string_view str, bool removable);
    // The permanent pool's instance, else the removable table's, else null.
    static Instance IsInterned(std::string_view str);
    // Empties the removable table; the permanent pool keeps its entries. Instances handed out
    // stay valid for their holders.
    static void Clear();
};
