// Small ASCII text helpers for names and keywords (SQL names compare case-insensitively).
#pragma once

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace vantiro::engine {

inline std::string upper(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return r;
}

inline std::string lower(std::string_view s)
{
    std::string r(s);
    std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return r;
}

inline bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// SQLite identifier quoting: "name" with inner quotes doubled.
inline std::string quoteIdent(std::string_view name)
{
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// SQL string literal: 'text' with inner quotes doubled.
inline std::string quoteString(std::string_view text)
{
    std::string r = "'";
    for (char c : text) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

} // namespace vantiro::engine
