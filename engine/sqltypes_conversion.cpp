// Conversions between SQL Server types, as CAST, CONVERT and assignments to columns apply them.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vantiro::engine {

using namespace typesimpl;

namespace {

// Being [[noreturn]] matters to the callers: in toExact and toApprox the Blob case calls this and
// has neither break nor return. If it came back, control would fall into the Null case and hand
// the blob out unconverted.
[[noreturn]] void notAllowed(const TypeSpec &from, const TypeSpec &to)
{
    fail(err::ConversionNotAllowed, "Explicit conversion from data type " + from.name() + " to " + to.name() + " is not allowed.");
}

// How overflow messages name the converted type.
std::string overflowSourceName(const TypeSpec &src)
{
    switch (src.category()) {
    case TypeCategory::String: return src.isUnicode() ? "nvarchar" : "varchar";
    case TypeCategory::Exact:
        return src.base == BaseType::Money || src.base == BaseType::SmallMoney ? src.name() : std::string("numeric");
    case TypeCategory::Integer: return src.base == BaseType::BigInt ? "bigint" : "int";
    case TypeCategory::Approx: return src.name();
    default: return "expression";
    }
}
bool isMoney(BaseType b) { return b == BaseType::Money || b == BaseType::SmallMoney; }

// The type a value is converted from: the declared source when it fits how the value is stored.
TypeSpec effectiveSource(const Value &v, const TypeSpec *source)
{
    if (!source)
        return naturalType(v);
    const TypeCategory c = source->category();
    switch (v.kind()) {
    case Value::Kind::Text:
        return c == TypeCategory::String || c == TypeCategory::DateTime ? *source : naturalType(v);
    case Value::Kind::Int:
        return c == TypeCategory::Integer || c == TypeCategory::Exact || c == TypeCategory::Approx ? *source
                                                                                                   : naturalType(v);
    case Value::Kind::Real:
        return c == TypeCategory::Exact || c == TypeCategory::Approx ? *source : naturalType(v);
    case Value::Kind::Blob:
        return c == TypeCategory::Binary ? *source : naturalType(v);
    case Value::Kind::Null: break;
    }
    return *source;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Days since 1900-01-01 (with the time as a fraction) of a date/time text.
double daysOf(const std::string &text)
{
    const auto p = parseStoredDateTime(text);
    DateTimeParts d;
    if (p) {
        d = *p;
    } else if (parseDateTimeText(text, DateFormat::ymd, d) != DateParse::Ok) {
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
    }
    return static_cast<double>(totalMs(d)) / kMsPerDay;
}

// Bounds are inclusive, so 255 fits tinyint while 256 and -1 overflow. For bigint the limits stay
// at the full 64-bit range and the test can't fail, so a caller must detect 64-bit overflow before
// it has an int64_t to pass.
void checkIntRange(int64_t v, BaseType target, const TypeSpec &targetType)
{
    int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    switch (target) {
    case BaseType::TinyInt: lo = 0; hi = 255; break;
    case BaseType::SmallInt: lo = -32768; hi = 32767; break;
    case BaseType::Int: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
    default: break;
    }
    if (v < lo || v > hi)
        overflow("expression", targetType.name());
}

// Brings each kind of value to a 64-bit integer first and leaves the narrowing to one final
// checkIntRange. The branches therefore have to catch just what doesn't fit 64 bits, plus the
// cases that need their own error message. Bit targets are routed to toBit by convertValue and
// don't come through here.
Value toInteger(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    int64_t result = 0;
    switch (v.kind()) {
    case Value::Kind::Int:
        result = v.asInt();
        break;
    case Value::Kind::Real: {
        const double d = v.asReal();
        if (src.category() == TypeCategory::Exact) {
            // money rounds to the nearest integer; decimal cuts the fraction
            Decimal dec = decimalFromDouble(d);
            // The third argument chooses between cutting and rounding: 2.7 becomes 3 when the
            // source is money and 2 when it is decimal.
            roundAt(dec, 0, !isMoney(src.base));
            const auto i = decimalToInt(dec);
            if (!i)
                overflow("expression", target.name());
            result = *i;
        } else {
            // The test has to come before the cast, since converting a NaN, an infinity or a
            // double outside the int64_t range is undefined behaviour in C++. Values that pass are
            // cut toward zero, so -2.9 gives -2.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2233720368547758e18)
                overflow("expression", target.name());
            result = static_cast<int64_t>(std::trunc(d));
        }
        break;
    }
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            const double days = daysOf(v.asText());
            // Rounds to the nearest day instead of cutting the time off: 1900-01-02 18:00 is 1.75
            // days and gives 2, while 06:00 on the same day gives 1.
            result = static_cast<int64_t>(std::llround(days));
        } else {
            const std::string_view s = v.asText();
            // A text that is empty or blank counts as 0 and is not a syntax error. This has to be
            // settled before parseIntText is asked.
            if (trimBlanks(s).empty()) {
                result = 0;
                break;
            }
            bool over = false;
            const auto i = parseIntText(s, over);
            if (!i)
                fail(err::Conversion, "Conversion failed when converting the " + src.name() + " value "
                                          + quoted(v.asText()) + " to data type " + target.name() + ".");
            // An int target has its own error number and quotes the offending text, for example
            // for '3000000000'. The other integer types report the generic overflow, either just
            // below when the text exceeds 64 bits or in checkIntRange when it merely exceeds the
            // target.
            if (target.base == BaseType::Int && (over || *i < std::numeric_limits<int32_t>::min() ||
                                                 *i > std::numeric_limits<int32_t>::max()))
                fail(err::ConversionOverflowsInt, "The conversion of the " + src.name() + " value " + quoted(v.asText()) +
                              " overflowed an int column.");
            if (over)
                overflow("expression", target.name());
            result = *i;
        }
        break;
    case Value::Kind::Blob: {
        const auto &b = v.asBlob();
        const size_t width = target.maxBytes();
        uint64_t u = 0;
        // When the blob is longer than the target, its leading bytes are dropped and the low-order
        // ones kept. Five bytes 01 00 00 00 02 going to a 4-byte int start at index 1 and give 2.
        const size_t from = b.size() > width ? b.size() - width : 0;
        for (size_t i = from; i < b.size(); ++i)
            u = (u << 8) | b[i];
        const size_t bits = (b.size() - from) * 8;
        if (bits > 0 && bits < 64 && (u >> (bits - 1)) & 1 && target.base != BaseType::TinyInt)
            u |= ~uint64_t(0) << bits; // sign-extend the big-endian two's complement bytes
        result = static_cast<int64_t>(u);
        break;
    }
    case Value::Kind::Null: return v;
    }
    checkIntRange(result, target.base, target);
    return Value::integer(result);
}

// Numbers become 1 when they are not zero, so 0.5 and -3 both give 1, without rounding and without
// a range error. A blob gives 1 as soon as one byte is nonzero. Text goes through the words true
// and false first, then through the integer parser, so a text such as 'yes' raises a conversion
// error.
Value toBit(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    switch (v.kind()) {
    case Value::Kind::Int: return Value::integer(v.asInt() != 0);
    case Value::Kind::Real: return Value::integer(v.asReal() != 0);
    case Value::Kind::Blob: {
        for (unsigned char c : v.asBlob())
            if (c)
                return Value::integer(1);
        return Value::integer(0);
    }
    case Value::Kind::Text: {
        if (src.category() == TypeCategory::DateTime)
            notAllowed(src, target);
        const std::string_view s = trimBlanks(v.asText());
        if (iequals(s, "true"))
            return Value::integer(1);
        if (iequals(s, "false") || s.empty())
            return Value::integer(0);
        bool over = false;
        const auto i = parseIntText(s, over);
        if (!i)
            fail(err::Conversion, "Conversion failed when converting the " + src.name() + " value "
                                      + quoted(v.asText()) + " to data type bit.");
        // A number too large for 64 bits is certainly not zero, so overflow counts as 1 here
        // instead of raising an error.
        return Value::integer(over || *i != 0);
    }
    case Value::Kind::Null: break;
    }
    return v;
}

// Collects the value as a Decimal, rounds it to the target's scale and only then checks its size,
// so the check sees the number that will be stored. The result is returned as a REAL. Money
// targets use a fixed scale of 4 and their own text parser and error messages.
Value toExact(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    const bool money = isMoney(target.base);
    const int scale = money ? 4 : target.scale;
    Decimal d;
    switch (v.kind()) {
    case Value::Kind::Int: d = decimalFromInt(v.asInt()); break;
    case Value::Kind::Real:
        // An infinity or NaN has no decimal digits to work with, so it is reported as an overflow
        // before decimalFromDouble sees it.
        if (!std::isfinite(v.asReal()))
            overflow(overflowSourceName(src), money ? target.name() : "numeric");
        d = decimalFromDouble(v.asReal());
        break;
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            d = decimalFromDouble(daysOf(v.asText()));
        } else if (money) {
            const auto m = parseMoneyText(v.asText());
            if (!m)
                fail(err::MoneyConversion, "Cannot convert a char value to money. The char value has incorrect syntax.");
            d = *m;
        } else {
            const auto m = parseDecimalText(v.asText());
            if (!m)
                fail(err::NumericConversion, "Error converting data type " + overflowSourceName(src) + " to numeric.");
            d = *m;
        }
        break;
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    // Rounding must precede the range checks because it can add an integer digit: 999.996 for
    // decimal(5,2) becomes 1000.00, which no longer fits.
    roundAt(d, scale);
    if (money) {
        // money: -922,337,203,685,477.5808 .. 922,337,203,685,477.5807; smallmoney: +-214,748.3647
        const bool small = target.base == BaseType::SmallMoney;
        // The limits are the digits of the largest amounts times 10,000, with the decimal point
        // left out. The negative side reaches one unit further, so -214748.3648 fits smallmoney
        // and 214748.3648 does not.
        const std::string limit = small ? (d.negative ? "2147483648" : "2147483647")
                                        : (d.negative ? "9223372036854775808" : "9223372036854775807");
        std::string scaled = d.ip + d.fp.substr(0, 4);
        // Digit strings of equal length order the same way as the numbers they spell, so a plain
        // text comparison is enough. It also avoids going through a double, which can't hold 19
        // digits exactly.
        if (scaled.size() > limit.size() || (scaled.size() == limit.size() && scaled > limit))
            overflow("expression", target.name());
    } else {
        const int precision = target.precision > 0 ? target.precision : 18;
        // The integer part may use the digits that the scale leaves over: decimal(10,2) has room
        // for 8 of them. A target without a precision is checked as if it had 18.
        if (static_cast<int>(d.ip.size()) > precision - scale)
            overflow(overflowSourceName(src), "numeric");
    }
    return Value::real(decimalToDouble(d));
}

// Dates become fractional days through daysOf, and blank text becomes 0 before parseFloatText is
// tried. Float targets keep the full double, while real targets are narrowed at the end.
Value toApprox(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    double d = 0;
    switch (v.kind()) {
    case Value::Kind::Int: d = static_cast<double>(v.asInt()); break;
    case Value::Kind::Real: d = v.asReal(); break;
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            d = daysOf(v.asText());
        } else if (trimBlanks(v.asText()).empty()) {
            d = 0;
        } else {
            const auto f = parseFloatText(v.asText());
            if (!f)
                fail(err::NumericConversion, "Error converting data type " + overflowSourceName(src) + " to float.");
            d = *f;
        }
        break;
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    if (target.base == BaseType::Real) {
        // Checked before the narrowing cast, because a double beyond float's range has no defined
        // float value.
        if (std::fabs(d) > std::numeric_limits<float>::max())
            overflow("expression", "real");
        // The round trip through float drops the digits a real can't hold, so the stored double is
        // the float's exact value: 0.1 turns into about 0.100000001490116.
        d = static_cast<double>(static_cast<float>(d));
    }
    return Value::real(d);
}

std::string hexText(const std::vector<unsigned char> &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Text of a number being converted to a string, per its source type and CONVERT style.
std::string numberToString(const Value &v, const TypeSpec &src, int style)
{
    if (v.kind() == Value::Kind::Int) {
        if (src.base == BaseType::Bit)
            return v.asInt() ? "1" : "0";
        if (isMoney(src.base)) {
            Decimal d = decimalFromInt(v.asInt());
            return decimalText(d, style == 2 ? 4 : 2, style == 1);
        }
        if (src.category() == TypeCategory::Exact)
            return decimalText(decimalFromInt(v.asInt()), src.scale);
        if (src.category() == TypeCategory::Approx)
            return floatText(static_cast<double>(v.asInt()), style, src.base == BaseType::Real);
        return std::to_string(v.asInt());
    }
    const double x = v.asReal();
    if (isMoney(src.base)) {
        Decimal d = decimalFromDouble(x);
        const int places = style == 2 ? 4 : 2;
        roundAt(d, places);
        return decimalText(d, places, style == 1);
    }
    if (src.category() == TypeCategory::Exact) {
        Decimal d = decimalFromDouble(x);
        roundAt(d, src.scale);
        return decimalText(d, src.scale);
    }
    return floatText(x, style, src.base == BaseType::Real);
}

std::string dateTimeToString(const std::string &stored, const TypeSpec &src, int style)
{
    // Without a style, the newer types keep an ISO-like text and just the older datetime types
    // fall through to style 0. The stored form has three decimals, so adding "0000" gives time and
    // datetime2 the seven digits of their full precision: 10:30:00.123 becomes 10:30:00.1230000.
    // An explicit style skips this block and goes straight to formatDateTime.
    if (style < 0) {
        DateTimeForm form = DateTimeForm::DateTime;
        const auto p = parseStoredDateTime(stored, &form);
        switch (src.base) {
        case BaseType::Date:
            if (p)
                return storeDateTime(*p, DateTimeForm::Date);
            break;
        case BaseType::Time:
            if (p)
                return storeDateTime(*p, DateTimeForm::Time) + "0000";
            break;
        case BaseType::DateTime2:
            if (p)
                return storeDateTime(*p) + "0000";
            break;
        default: break;
        }
        if (!p)
            return formatDateTime(stored, 0);
    }
    return formatDateTime(stored, style < 0 ? 0 : style);
}

// Builds the full text first, then fits it to the target length. Lengths count characters, not
// UTF-8 bytes. A length of 0 or -1 means no limit, so the text is neither cut nor padded.
Value toString(const Value &v, const TypeSpec &src, const TypeSpec &target, ConvMode mode, int style)
{
    std::string s;
    bool number = false;
    switch (v.kind()) {
    case Value::Kind::Int:
    case Value::Kind::Real:
        s = numberToString(v, src, style);
        number = true;
        break;
    case Value::Kind::Text:
        s = src.category() == TypeCategory::DateTime ? dateTimeToString(v.asText(), src, style) : v.asText();
        break;
    case Value::Kind::Blob: {
        const auto &b = v.asBlob();
        if (style == 1)
            s = "0x" + hexText(b);
        else if (style == 2)
            s = hexText(b);
        else
            s.assign(b.begin(), b.end());
        break;
    }
    case Value::Kind::Null: return v;
    }
    const bool fixed = target.base == BaseType::Char || target.base == BaseType::NChar;
    const int length = target.length;
    if (length > 0) {
        const size_t n = static_cast<size_t>(length);
        const size_t have = charCount(s);
        if (have > n) {
            if (number) {
                // A number is not shortened, since the remaining digits would read as a different
                // number. Assignment raises the truncation error. In a cast, 12345 to varchar(3)
                // gives "*" when the source is an integer type, and other numeric sources raise an
                // overflow.
                if (mode == ConvMode::Assign)
                    fail(err::Truncation, "String or binary data would be truncated.");
                if (v.kind() == Value::Kind::Int && src.category() == TypeCategory::Integer)
                    s = "*";
                else
                    overflow(overflowSourceName(src), target.name());
            } else {
                // firstChars finds where n characters end, and its byte size is what s is cut to,
                // so a multi-byte character isn't split. On assignment the surplus may be dropped
                // silently if it is nothing but blanks: "abc  " fits varchar(3), "abcd" raises the
                // error.
                const std::string_view kept = firstChars(s, n);
                if (mode == ConvMode::Assign
                    && std::string_view(s).substr(kept.size()).find_first_not_of(' ') != std::string_view::npos)
                    fail(err::Truncation, "String or binary data would be truncated.");
                s.resize(kept.size());
            }
        }
        // Padding runs after the cut and counts the characters again, so a "*" put in for a number
        // is filled up as well: char(3) gets "*" and two blanks.
        if (fixed) {
            const size_t now = charCount(s);
            if (now < n)
                s.append(n - now, ' ');
        }
    }
    return Value::text(std::move(s));
}

bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Expects a character that isHex has accepted; others would give a meaningless number. 'C' is
// lowered first and gives 2 + 10 = 12.
int hexValue(char c) { return isDigit(c) ? c - '0' : (asciiLower(c) - 'a' + 10); }

// Accepts a 16-byte blob or a text of 36 characters, with or without braces, and produces the
// upper-case 8-4-4-4-12 form for both. Blobs of another size, numbers and dates are refused as not
// allowed, whereas badly formed text gets the conversion error.
Value toGuid(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    if (v.kind() == Value::Kind::Blob && v.asBlob().size() == 16) {
        const auto &b = v.asBlob();
        // the first three groups are stored little-endian
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        std::vector<unsigned char> bytes(16);
        // Bytes 00 01 02 ... 0F come out as 03020100-0504-0706-0809-0A0B0C0D0E0F: the first three
        // groups are reversed and the last eight bytes keep their order.
        for (int i = 0; i < 16; ++i)
            bytes[static_cast<size_t>(i)] = b[static_cast<size_t>(order[i])];
        const std::string h = hexText(bytes);
        return Value::text(h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4)
                           + "-" + h.substr(20));
    }
    if (v.kind() != Value::Kind::Text || src.category() == TypeCategory::DateTime)
        notAllowed(src, target);
    std::string_view s = trimBlanks(v.asText());
    // 38 is the 36 characters of the plain form plus the two braces. An opening brace without its
    // partner stays in place and fails the length test below.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    bool ok = s.size() == 36;
    for (size_t i = 0; ok && i < s.size(); ++i)
        ok = (i == 8 || i == 13 || i == 18 || i == 23) ? s[i] == '-' : isHex(s[i]);
    if (!ok)
        fail(err::GuidConversion, "Conversion failed when converting from a character string to uniqueidentifier.");
    std::string out(s);
    for (char &c : out)
        c = asciiUpper(c);
    return Value::text(out);
}
// Works in two stages: the first switch turns the value into DateTimeParts, the second rounds,
// checks and formats them for the target. Numbers are read as days since 1900-01-01 and are
// accepted for datetime and smalldatetime targets; date, time and datetime2 refuse them.
Value toDateTime(const Value &v, const TypeSpec &src, const TypeSpec &target, const ConvContext &ctx)
{
    const BaseType t = target.base;
    const bool legacy = t == BaseType::DateTime || t == BaseType::SmallDateTime;
    DateTimeParts p;
    switch (v.kind()) {
    case Value::Kind::Int:
    case Value::Kind::Real:
        if (!legacy)
            notAllowed(src, target);
        p = partsFromDays(v.asReal());
        if (p.year < 1 || p.year > 9999)
            overflow("expression", target.name());
        break;
    case Value::Kind::Text: {
        // The stored layout is tried just for sources known to be date/time types. A varchar goes
        // to the general parser, where ctx.dateFormat can matter, even if its text happens to look
        // like a stored value.
        const auto stored = src.category() == TypeCategory::DateTime ? parseStoredDateTime(v.asText()) : std::nullopt;
        if (stored) {
            p = *stored;
        } else {
            const DateParse r = parseDateTimeText(v.asText(), ctx.dateFormat, p);
            // An impossible date is reported as out of range for the two older types. For date,
            // time and datetime2 the same result falls through to the general conversion error
            // below.
            if (r == DateParse::Range && legacy)
                fail(err::DateOutOfRange, "The conversion of a " + src.name() + " data type to a " + target.name()
                                              + " data type resulted in an out-of-range value.");
            if (r != DateParse::Ok)
                fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
        }
        break;
    }
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    auto outOfRange = [&] {
        fail(err::DateOutOfRange, "The conversion of a " + src.name() + " data type to a " + target.name()
                                      + " data type resulted in an out-of-range value.");
    };
    switch (t) {
    case BaseType::DateTime:
        // Rounding goes before the year check because it can carry into the next day: the last
        // moments of the year 9999 may land in the year 10000, which must be rejected.
        p = roundToDateTimeTicks(p);
        if (p.year < 1753 || p.year > 9999)
            outOfRange();
        return Value::text(storeDateTime(p));
    case BaseType::SmallDateTime:
        p = roundToMinute(p);
        // The same order matters here: a time in the last minute of 2079-06-06 that is carried to
        // midnight lies past the upper limit and is refused.
        if (p.year < 1900 || totalMs(p) > totalMs(DateTimeParts{2079, 6, 6, 23, 59, 0, 0}))
            outOfRange();
        return Value::text(storeDateTime(p));
    case BaseType::Date: return Value::text(storeDateTime(p, DateTimeForm::Date));
    case BaseType::Time: return Value::text(storeDateTime(p, DateTimeForm::Time));
    default: return Value::text(storeDateTime(p));
    }
}

// Two digits make one byte, so "1F" gives 1 * 16 + 15 = 31, and an odd number of digits or a
// character that isn't hex yields nullopt. An empty text is valid and gives zero bytes, which lets
// a bare "0x" convert to an empty binary.
std::optional<std::vector<unsigned char>> parseHex(std::string_view s)
{
    if (s.size() % 2)
        return std::nullopt;
    std::vector<unsigned char> out;
    for (size_t i = 0; i < s.size(); i += 2) {
        if (!isHex(s[i]) || !isHex(s[i + 1]))
            return std::nullopt;
        out.push_back(static_cast<unsigned char>(hexValue(s[i]) * 16 + hexValue(s[i + 1])));
    }
    return out;
}

// Remembers whether the bytes came from an integer, because numbers are fitted at the front and
// other data at the back. Int 258 becomes 00 00 01 02: binary(2) keeps 01 02 and binary(6) adds
// two zero bytes on the left. Text "ab" in binary(4) gets its zeros on the right instead.
Value toBinary(const Value &v, const TypeSpec &src, const TypeSpec &target, ConvMode mode, int style)
{
    std::vector<unsigned char> bytes;
    bool number = false;
    switch (v.kind()) {
    case Value::Kind::Blob: bytes = v.asBlob(); break;
    case Value::Kind::Text: {
        if (src.category() == TypeCategory::DateTime)
            notAllowed(src, target);
        const std::string &s = v.asText();
        // Styles 1 and 2 read the text as hex digits, with style 1 demanding the 0x prefix and
        // style 2 taking the digits alone. With other styles the text's UTF-8 bytes are copied
        // unchanged.
        if (style == 1 || style == 2) {
            std::string_view h = s;
            if (style == 1) {
                if (h.size() < 2 || h[0] != '0' || (h[1] != 'x' && h[1] != 'X'))
                    fail(err::NumericConversion, "Error converting data type varchar to varbinary.");
                h.remove_prefix(2);
            }
            const auto parsed = parseHex(h);
            if (!parsed)
                fail(err::NumericConversion, "Error converting data type varchar to varbinary.");
            bytes = *parsed;
        } else {
            bytes.assign(s.begin(), s.end());
        }
        break;
    }
    case Value::Kind::Int: {
        if (src.category() != TypeCategory::Integer)
            notAllowed(src, target);
        const int64_t i = v.asInt();
        int width = src.base == BaseType::BigInt ? 8
                  : src.base == BaseType::SmallInt ? 2
                  : (src.base == BaseType::TinyInt || src.base == BaseType::Bit) ? 1 : 4;
        // Writes the highest byte first. The shift is done on the unsigned value so that negative
        // numbers yield their two's complement bytes: smallint -2 gives FF FE.
        for (int k = width - 1; k >= 0; --k)
            bytes.push_back(static_cast<unsigned char>((static_cast<uint64_t>(i) >> (8 * k)) & 0xFF));
        number = true;
        break;
    }
    case Value::Kind::Real: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    if (target.length > 0) {
        const size_t n = static_cast<size_t>(target.length);
        if (bytes.size() > n) {
            // Assignment refuses the surplus without looking at it, so unlike blanks in toString,
            // even zero bytes are not dropped silently.
            if (mode == ConvMode::Assign)
                fail(err::Truncation, "String or binary data would be truncated.");
            if (number)
                bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(n));
            else
                bytes.resize(n);
        }
        // Varbinary keeps its shorter length; filling up to n applies to the fixed-length type.
        if (target.base == BaseType::Binary && bytes.size() < n) {
            if (number)
                bytes.insert(bytes.begin(), n - bytes.size(), 0);
            else
                bytes.resize(n, 0);
        }
    }
    return Value::blob(std::move(bytes));
}

} // namespace

// Picks bigint as soon as the number leaves the 32-bit range, so 2147483648 is bigint. Text and
// blobs get their own size as length, at least 1 even when empty, and MAX (-1) above 8000. NULL is
// given int as a placeholder type.
TypeSpec naturalType(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Int: {
        const int64_t i = v.asInt();
        const bool fits = i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
        return makeType(fits ? BaseType::Int : BaseType::BigInt);
    }
    case Value::Kind::Real: return makeType(BaseType::Float);
    case Value::Kind::Text: {
        const size_t n = charCount(v.asText());
        return makeType(BaseType::VarChar, n > 8000 ? -1 : std::max<int>(1, static_cast<int>(n)));
    }
    case Value::Kind::Blob: {
        const size_t n = v.asBlob().size();
        return makeType(BaseType::VarBinary, n > 8000 ? -1 : std::max<int>(1, static_cast<int>(n)));
    }
    case Value::Kind::Null: break;
    }
    return makeType(BaseType::Int);
}

// Entry point of the conversions: NULL leaves first, effectiveSource settles how to read the
// value, and the target's category picks the converter. The mode reaches just toString and
// toBinary, so it affects what happens to values that are too long. Numeric and date range errors
// are raised in both modes.
Value convertValue(const Value &v, const TypeSpec *source, const TypeSpec &target, const ConvContext &ctx,
                   ConvMode mode, int style)
{
    if (v.isNull())
        return v;
    const TypeSpec src = effectiveSource(v, source);
    switch (target.category()) {
    case TypeCategory::Integer:
        return target.base == BaseType::Bit ? toBit(v, src, target) : toInteger(v, src, target);
    case TypeCategory::Exact: return toExact(v, src, target);
    case TypeCategory::Approx: return toApprox(v, src, target);
    case TypeCategory::String:
        return target.base == BaseType::UniqueIdentifier ? toGuid(v, src, target)
                                                         : toString(v, src, target, mode, style);
    case TypeCategory::DateTime: {
        // CONVERT(datetime, text, style): the style tells the order of day, month and year
        if (style >= 0 && src.category() == TypeCategory::String) {
            // The style's date order is set on a copy, leaving the caller's context as it was.
            ConvContext styled = ctx;
            // The remainder treats two-digit and four-digit-year styles alike: 3 and 103 both mean
            // day first, 20 and 120 both year first. Styles not listed, such as 0 and 100, keep
            // the caller's date format.
            switch (style % 100) {
            case 1: case 10: styled.dateFormat = DateFormat::mdy; break;
            case 3: case 4: case 5: styled.dateFormat = DateFormat::dmy; break;
            case 11: case 20: case 21: case 23: case 26: case 27: styled.dateFormat = DateFormat::ymd; break;
            default: break;
            }
            return toDateTime(v, src, target, styled);
        }
        return toDateTime(v, src, target, ctx);
    }
    case TypeCategory::Binary: return toBinary(v, src, target, mode, style);
    }
    return v;
}
std::string valueText(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Int: return std::to_string(v.asInt());
    case Value::Kind::Real: {
        char buf[64];
        // Fifteen significant digits hide binary rounding noise: the sum 0.1 + 0.2 prints as 0.3.
        // %g also drops trailing zeros and changes to exponent form for large values, so 1e20
        // becomes "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", v.asReal());
        return buf;
    }
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Blob: return std::string(v.asBlob().begin(), v.asBlob().end());
    case Value::Kind::Null: break;
    }
    return {};
}

} // namespace vantiro::engine
