// Helpers shared by the files that implement sqltypes.h (collation, decimal, date/time,
// conversion, type spec, LIKE): ASCII and UTF-8 text helpers, exact decimal digit strings,
// date/time text parsing, and the errors conversions raise.
#pragma once

#include "sqlerror.h"
#include "sqltypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantiro::engine::typesimpl {

// ---------------------------------------------------------------------------- text helpers

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

inline std::string_view trimTrailingSpaces(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

inline bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

inline std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = asciiLower(c);
    return out;
}

inline char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return 0xFFFD;
    if (end - p < extra)
        return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

inline void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

inline size_t charCount(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// The first n characters of s.
inline std::string_view firstChars(std::string_view s, size_t n)
{
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

inline bool isAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c & 0x80)
            return false;
    return true;
}

// ---------------------------------------------------------------------------- collation

// Compares two characters as compareText compares one-character strings.
int compareCharsCollated(char32_t a, char32_t b);

// ---------------------------------------------------------------------------- decimal text
//
// Exact decimal numbers as digit strings: used for money/decimal rounding and range checks,
// where binary doubles would round 2.675 the wrong way.

struct Decimal {
    bool negative = false;
    std::string ip; // integer digits, no leading zeros ("" for zero)
    std::string fp; // fraction digits

    bool isZero() const
    {
        return ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    }
};

void normalize(Decimal &d);
Decimal decimalFromInt(int64_t v);
// The double's 15-significant-digit decimal form: the digits a decimal or money value was meant to have.
Decimal decimalFromDouble(double v);
// Rounds half away from zero (or cuts) keeping `places` fraction digits; places may be negative.
void roundAt(Decimal &d, int places, bool truncate = false);
std::string decimalText(const Decimal &d, int scale, bool thousands = false);
double decimalToDouble(const Decimal &d);
// Integer part as int64 (fraction dropped); nullopt when it does not fit.
std::optional<int64_t> decimalToInt(const Decimal &d);
// Strict decimal literal: [sign] digits [. digits], at least one digit.
std::optional<Decimal> parseDecimalText(std::string_view s);
// Money literal: blanks, a sign before or after a currency symbol, thousands commas, one point.
std::optional<Decimal> parseMoneyText(std::string_view s);
// Float literal: [sign] (digits [. digits] | . digits) [e [sign] digits].
std::optional<double> parseFloatText(std::string_view s);
// Strict integer literal: [sign] digits. nullopt if malformed; sets overflow when it is too big.
std::optional<int64_t> parseIntText(std::string_view s, bool &overflow);
// SQL Server prints floats like C's %g but with three exponent digits: 1e+006.
std::string floatText(double v, int style, bool single);

// ---------------------------------------------------------------------------- errors

[[noreturn]] inline void fail(int number, const std::string &message) { throw SqlError(message, number); }

[[noreturn]] inline void overflow(const std::string &from, const std::string &to)
{
    fail(err::ArithOverflow, "Arithmetic overflow error converting " + from + " to data type " + to + ".");
}

// ---------------------------------------------------------------------------- date and time

constexpr int64_t kMsPerDay = 86400000;

enum class DateParse { Ok, Syntax, Range };

// Milliseconds since 1900-01-01 of a point in time, and back.
int64_t totalMs(const DateTimeParts &p);
DateTimeParts fromTotalMs(int64_t ms);

// Reads any string form a datetime accepts; numeric day/month/year forms follow `fmt`.
DateParse parseDateTimeText(std::string_view text, DateFormat fmt, DateTimeParts &out);

// datetime keeps time in 1/300 second ticks: .001 reads as .000, .002 as .003, .005 as .007.
DateTimeParts roundToDateTimeTicks(const DateTimeParts &p);
DateTimeParts roundToMinute(const DateTimeParts &p);

// A number of days since 1900-01-01 (the time as a fraction) as a point in time.
DateTimeParts partsFromDays(double days);

// ---------------------------------------------------------------------------- type specs

inline TypeSpec makeType(BaseType base, int length = 0, int precision = 0, int scale = 0)
{
    TypeSpec t;
    t.base = base;
    t.length = length;
    t.precision = precision;
    t.scale = scale;
    return t;
}

} // namespace vantiro::engine::typesimpl
