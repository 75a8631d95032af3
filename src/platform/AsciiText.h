// ASCII-only text helpers shared by the layers, without regard to the locale:
// case folding (names in /proc, keys in the settings file), trimming blanks
// (settings and bookmark lines) and hex digits (escapes and colours).
#pragma once

#include <cstddef>
#include <string_view>

inline char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when a and b are equal apart from the case of ASCII letters.
inline bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

// str without the blanks (spaces, tabs, carriage returns) at either end.
inline std::string_view TrimBlanks(std::string_view str)
{
    while (!str.empty() && (str.front() == ' ' || str.front() == '\t' || str.front() == '\r'))
        str.remove_prefix(1);
    while (!str.empty() && (str.back() == ' ' || str.back() == '\t' || str.back() == '\r'))
        str.remove_suffix(1);
    return str;
}

// The value of a hex digit (either case), -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
