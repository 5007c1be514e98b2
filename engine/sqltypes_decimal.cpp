// Exact decimal digit strings: money/decimal rounding, number literals, numbers read from text.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vantiro::engine {

namespace typesimpl {

// Keeps decimals as digit strings, so rounding works on decimal digits instead of binary
// fractions. A value enters from an integer, a double or text, loses leading integer zeros and the
// sign of a zero in normalize, may be rounded or cut by roundAt, and leaves as text, double or
// int64. The text parsers trim blanks first and must then consume the whole string, otherwise they
// return nullopt. parseNumber tries an integer before a float, and roundDecimal chains
// decimalFromDouble, roundAt and decimalToDouble.
void normalize(Decimal &d)
{
    const size_t nz = d.ip.find_first_not_of('0');
    d.ip = nz == std::string::npos ? std::string() : d.ip.substr(nz);
    if (d.isZero())
        d.negative = false;
}

Decimal decimalFromInt(int64_t v)
{
    Decimal d;
    d.negative = v < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 defined: its magnitude 2^63 fits
    // uint64_t but not int64_t.
    const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    d.ip = mag == 0 ? std::string() : std::to_string(mag);
    return d;
}

// The double's 15-significant-digit decimal form: the digits a decimal or money value was meant to have.
Decimal decimalFromDouble(double v)
{
    Decimal d;
    // NaN and infinity become zero here, so a caller that wants to keep them has to test first, as
    // roundDecimal does.
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    char buf[64];
    // One digit before the point and 14 after it make 15 significant digits. 2.675 prints as
    // 2.67500000000000e+00, which ends up as ip "2" and fp "675".
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (isDigit(*p))
            digits += *p;
    const int exp = std::atoi(p + 1);
    if (exp >= 0) {
        // Exponent e means e + 1 integer digits. For 1e20 that is 21, so the 15 printed digits are
        // padded with six zeros.
        const size_t intLen = static_cast<size_t>(exp) + 1;
        if (digits.size() < intLen)
            digits.append(intLen - digits.size(), '0');
        d.ip = digits.substr(0, intLen);
        d.fp = digits.substr(intLen);
    } else {
        // 0.05 prints with exponent -2, so one zero goes in front of the digits and fp becomes
        // "05" once trailing zeros are gone.
        d.fp = std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    while (!d.fp.empty() && d.fp.back() == '0')
        d.fp.pop_back();
    normalize(d);
    return d;
}

// Rounds half away from zero (or cuts) keeping `places` fraction digits; places may be negative.
void roundAt(Decimal &d, int places, bool truncate)
{
    std::string digits = d.ip + d.fp;
    const int point = static_cast<int>(d.ip.size());
    // 123.456 with places 1 gives point 3 and keep 4: the digit at index 4 is '5', so 1234 becomes
    // 1235 and the result is 123.5. With places -2, 1250 keeps "12", rounds to "13" and is padded
    // back to 1300.
    const int keep = point + places; // digits kept, counted from the left
    if (keep >= static_cast<int>(digits.size())) {
        if (places > 0 && static_cast<int>(d.fp.size()) < places)
            d.fp.append(static_cast<size_t>(places) - d.fp.size(), '0');
        return;
    }
    // The rounding position lies more than one digit left of the number, so even rounding up
    // cannot reach it: 99 with places -3 is 0. keep == 0 is different and goes on, since 60 with
    // places -2 becomes 100.
    if (keep < 0) {
        d = Decimal{};
        if (places > 0)
            d.fp.assign(static_cast<size_t>(places), '0');
        return;
    }
    const bool up = !truncate && digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    int carryInto = point;
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        // Every kept digit was 9, or none was kept, so the carry adds an integer digit and the
        // point moves right: 9.99 with places 1 goes from "99" to "100" and reads 10.0.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++carryInto;
        }
    }
    // Put back zeros for the rounded-away integer digits.
    if (static_cast<int>(digits.size()) < carryInto)
        digits.append(static_cast<size_t>(carryInto - static_cast<int>(digits.size())), '0');
    d.ip = digits.substr(0, static_cast<size_t>(carryInto));
    d.fp = digits.substr(static_cast<size_t>(carryInto));
    if (places > 0 && static_cast<int>(d.fp.size()) < places)
        d.fp.append(static_cast<size_t>(places) - d.fp.size(), '0');
    // Clears the sign when rounding reached zero, as for -0.4 with places 0.
    normalize(d);
}

// Cuts fraction digits beyond scale without rounding, so call roundAt first where rounding is
// wanted. A shorter fraction is padded: 2.5 with scale 4 gives "2.5000".
std::string decimalText(const Decimal &d, int scale, bool thousands)
{
    std::string ip = d.ip.empty() ? "0" : d.ip;
    if (thousands) {
        // Going from right to left keeps the positions still to come valid: 1234567 gets commas at
        // 4 and then at 1, giving 1,234,567.
        for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(static_cast<size_t>(i), 1, ',');
    }
    std::string out = d.negative && !d.isZero() ? "-" + ip : ip;
    if (scale > 0) {
        std::string fp = d.fp.substr(0, static_cast<size_t>(scale));
        fp.append(static_cast<size_t>(scale) - fp.size(), '0');
        out += '.';
        out += fp;
    }
    return out;
}

double decimalToDouble(const Decimal &d)
{
    // Passing the full fraction length means nothing is cut, so strtod does the only rounding.
    const std::string text = decimalText(d, static_cast<int>(d.fp.size()));
    return std::strtod(text.c_str(), nullptr);
}

// Integer part as int64 (fraction dropped); nullopt when it does not fit.
std::optional<int64_t> decimalToInt(const Decimal &d)
{
    // The largest int64 has 19 digits. This relies on ip having no leading zeros, and it also
    // keeps the 128-bit sum below from overflowing.
    if (d.ip.size() > 19)
        return std::nullopt;
    unsigned __int128 mag = 0;
    for (char c : d.ip)
        mag = mag * 10 + static_cast<unsigned>(c - '0');
    // The negative side reaches one further, to 2^63, and the negation is done in 128 bits so that
    // this value survives.
    const unsigned __int128 limit = d.negative ? (static_cast<unsigned __int128>(1) << 63)
                                               : (static_cast<unsigned __int128>(1) << 63) - 1;
    if (mag > limit)
        return std::nullopt;
    return d.negative ? static_cast<int64_t>(-static_cast<__int128>(mag)) : static_cast<int64_t>(mag);
}

// Strict decimal literal: [sign] digits [. digits], at least one digit.
std::optional<Decimal> parseDecimalText(std::string_view s)
{
    s = trimBlanks(s);
    Decimal d;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        d.negative = s[i++] == '-';
    // Digits on either side of the point count, so "5." and ".5" are accepted while "." and an
    // empty string are not.
    bool any = false;
    for (; i < s.size() && isDigit(s[i]); ++i, any = true)
        d.ip += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i, any = true)
            d.fp += s[i];
    }
    if (!any || i != s.size())
        return std::nullopt;
    normalize(d);
    return d;
}

// Money literal: blanks, a sign before or after a currency symbol, thousands commas, one point.
std::optional<Decimal> parseMoneyText(std::string_view s)
{
    s = trimBlanks(s);
    Decimal d;
    size_t i = 0;
    // Each flag lets its item be taken once. "-$5" and "$-5" both work; in "-$-5" the second sign
    // stays unread and the end check rejects the text.
    bool sign = false, currency = false;
    auto takeSign = [&] {
        if (!sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
            d.negative = s[i++] == '-';
            sign = true;
        }
    };
    auto takeCurrency = [&] {
        if (currency || i >= s.size())
            return;
        static const char *symbols[] = {"$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5", "\xC2\xA2"}; // $ £ € ¥ ¢
        for (const char *sym : symbols) {
            // All symbols but the dollar sign take several UTF-8 bytes, so the position advances
            // by the byte length.
            const size_t n = std::strlen(sym);
            if (s.substr(i, n) == sym) {
                i += n;
                currency = true;
                return;
            }
        }
    };
    takeSign();
    takeCurrency();
    takeSign();
    while (i < s.size() && isBlank(s[i]))
        ++i;
    // Commas are dropped wherever they stand in the integer part, without checking groups of
    // three: "1,2,3" reads as 123. After the point a comma is rejected.
    for (; i < s.size() && (isDigit(s[i]) || s[i] == ','); ++i)
        if (s[i] != ',')
            d.ip += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            d.fp += s[i];
    }
    // No digit is required, so empty text or a lone "$" yields zero.
    if (i != s.size())
        return std::nullopt;
    normalize(d);
    return d;
}

// Float literal: [sign] (digits [. digits] | . digits) [e [sign] digits].
std::optional<double> parseFloatText(std::string_view s)
{
    s = trimBlanks(s);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    // The scan fixes the grammar before strtod runs, because strtod by itself would also take
    // "inf", "nan" and hexadecimal.
    bool mantissa = false;
    for (; i < s.size() && isDigit(s[i]); ++i)
        mantissa = true;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            mantissa = true;
    if (!mantissa)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        bool exp = false;
        for (; i < s.size() && isDigit(s[i]); ++i)
            exp = true;
        if (!exp)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string text(s);
    const double v = std::strtod(text.c_str(), nullptr);
    // Well-formed text can still be too large: "1e999" turns into infinity and is refused.
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Strict integer literal: [sign] digits. nullopt if malformed; sets overflow when it is too big.
std::optional<int64_t> parseIntText(std::string_view s, bool &overflow)
{
    overflow = false;
    s = trimBlanks(s);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == s.size())
        return std::nullopt;
    unsigned __int128 mag = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        mag = mag * 10 + static_cast<unsigned>(s[i] - '0');
        // Holding the value at 2^64 keeps long inputs within 128 bits, while the loop goes on so
        // that a later non-digit still makes the text malformed.
        if (mag > (static_cast<unsigned __int128>(1) << 64))
            mag = static_cast<unsigned __int128>(1) << 64; // saturate; still reported as overflow
    }
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 63) - (negative ? 0 : 1);
    if (mag > limit) {
        overflow = true;
        // An overflow returns a value of 0, not nullopt, so callers must look at the flag before
        // using the result.
        return 0;
    }
    return negative ? static_cast<int64_t>(-static_cast<__int128>(mag)) : static_cast<int64_t>(mag);
}

// SQL Server prints floats like C's %g but with three exponent digits: 1e+006.
std::string floatText(double v, int style, bool single)
{
    char buf[64];
    switch (style) {
    case 1: std::snprintf(buf, sizeof buf, "%.7e", v); break;
    case 2: std::snprintf(buf, sizeof buf, "%.15e", v); break;
    case 3: std::snprintf(buf, sizeof buf, single ? "%.8e" : "%.16e", v); break;
    default: std::snprintf(buf, sizeof buf, "%.6g", single ? static_cast<double>(static_cast<float>(v)) : v);
    }
    std::string s = buf;
    const size_t e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size()) {
        // Skips the 'e' and its sign: "1e+06" has digits "06", padded to "006".
        std::string digits = s.substr(e + 2);
        while (digits.size() < 3)
            digits.insert(digits.begin(), '0');
        s = s.substr(0, e + 2) + digits;
    }
    return s;
}

} // namespace typesimpl

using namespace typesimpl;

// ============================================================================ numbers as text

std::optional<Value> parseNumber(std::string_view s)
{
    bool over = false;
    // An integer beyond int64 falls through and is read as a float: 9223372036854775808 becomes a
    // real.
    if (const auto i = parseIntText(s, over); i && !over)
        return Value::integer(*i);
    if (const auto d = parseFloatText(s))
        return Value::real(*d);
    return std::nullopt;
}

bool isNumericText(std::string_view s)
{
    // Needed because parseMoneyText accepts empty text as zero.
    if (trimBlanks(s).empty())
        return false;
    // The money form covers currency symbols and commas, the float form covers exponents.
    return parseMoneyText(s).has_value() || parseFloatText(s).has_value();
}

// Going through 15 decimal digits makes 2.675 with places 2 round to 2.68, although the stored
// double is slightly below 2.675. NaN and infinity come back unchanged.
double roundDecimal(double x, int places, bool truncate)
{
    if (!std::isfinite(x))
        return x;
    Decimal d = decimalFromDouble(x);
    roundAt(d, places, truncate);
    return decimalToDouble(d);
}

} // namespace vantiro::engine
