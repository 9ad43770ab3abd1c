// Small readings of command-line and file text shared by the renderer's parts.
#pragma once

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

// Whether `s` ends in `suffix` (given in lower case), in any case.
inline bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
            return false;
    return true;
}

// The whole text as strtod reads it in the C locale (whatever the user's locale), finite.
inline bool ParseFiniteDouble(const std::string& text, double& value) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    value = strtod_l(text.c_str(), &end, c);
    return end == text.c_str() + text.size() && std::isfinite(value);
}
