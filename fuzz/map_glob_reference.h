// The map-file glob written the plain way, by trying every split of the path at each star: slow
// (exponential in the number of stars) but easy to check by eye, so the packer's matcher can be
// compared with it on short inputs.
#pragma once

#include <string_view>

namespace map_glob_reference {

// "*" matches within one folder level, "**" across levels ("**/" also matches no folder at all),
// "?" one character other than '/'.
inline bool NaiveGlob(std::string_view p, std::string_view s) {
    if (p.empty()) return s.empty();
    if (p.size() >= 2 && p[0] == '*' && p[1] == '*') {
        std::string_view rest = p.substr(2);
        if (!rest.empty() && rest[0] == '/' && NaiveGlob(rest.substr(1), s)) return true;
        for (size_t i = 0; i <= s.size(); ++i)
            if (NaiveGlob(rest, s.substr(i))) return true;
        return false;
    }
    if (p[0] == '*') {
        for (size_t i = 0; i <= s.size(); ++i) {
            if (NaiveGlob(p.substr(1), s.substr(i))) return true;
            if (i < s.size() && s[i] == '/') return false;
        }
        return false;
    }
    if (s.empty()) return false;
    if (p[0] == '?') return s[0] != '/' && NaiveGlob(p.substr(1), s.substr(1));
    return p[0] == s[0] && NaiveGlob(p.substr(1), s.substr(1));
}

}  // namespace map_glob_reference
