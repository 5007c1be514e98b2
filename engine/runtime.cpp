// The SQL Server functions, collation and aggregates that translated statements call inside SQLite.
// Value semantics live in sqltypes.cpp; this file adapts them to SQLite's calling conventions.
#include "runtime.h"

#include "sqlerror.h"
#include "sqltypes_internal.h"

#include <sqlite3.h>

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>

namespace vantiro::engine {

namespace {

thread_local int t_lastError = 0;

// ============================================================================ SQLite plumbing

void raise(sqlite3_context *ctx, const SqlError &e)
{
    t_lastError = e.number();
    sqlite3_result_error(ctx, e.what(), -1);
}

[[noreturn]] void fail(int number, const std::string &message) { throw SqlError(message, number); }

RuntimeContext &runtimeOf(sqlite3_context *ctx) { return *static_cast<RuntimeContext *>(sqlite3_user_data(ctx)); }

bool isNull(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }


// A TEXT argument as it is; any other value as string functions see it (valueText).
std::string textArg(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return std::string(p, static_cast<size_t>(sqlite3_value_bytes(v)));
    }
    return valueText(argValue(v));
}

// An integer argument (REAL cut, numeric text read); conversion error for other text.
int64_t intArg(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return sqlite3_value_int64(v);
    case SQLITE_FLOAT: return static_cast<int64_t>(std::trunc(sqlite3_value_double(v)));
    default: {
        const std::string s = textArg(v);
        if (const auto n = parseNumber(s))
            return n->kind() == Value::Kind::Int ? n->asInt() : static_cast<int64_t>(std::trunc(n->asReal()));
        fail(err::Conversion, "Conversion failed when converting the varchar value '" + s + "' to data type int.");
    }
    }
}

void setText(sqlite3_context *ctx, const std::string &s)
{
    sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void setResult(sqlite3_context *ctx, const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: sqlite3_result_null(ctx); break;
    case Value::Kind::Int: sqlite3_result_int64(ctx, v.asInt()); break;
    case Value::Kind::Real: sqlite3_result_double(ctx, v.asReal()); break;
    case Value::Kind::Text: setText(ctx, v.asText()); break;
    case Value::Kind::Blob:
        if (v.asBlob().empty())
            sqlite3_result_zeroblob(ctx, 0);
        else
            sqlite3_result_blob64(ctx, v.asBlob().data(), v.asBlob().size(), SQLITE_TRANSIENT);
        break;
    }
}

using Function = void (*)(sqlite3_context *, int, sqlite3_value **);

// Turns exceptions into SQLite errors that carry SQL Server's message and number.
template <Function F>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        F(ctx, argc, argv);
    } catch (const SqlError &e) {
        raise(ctx, e);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// A type argument ('' = unknown), parsed once per statement when the argument is a constant.
const TypeSpec *typeArg(sqlite3_context *ctx, sqlite3_value **argv, int index, TypeSpec &local)
{
    if (auto *cached = static_cast<TypeSpec *>(sqlite3_get_auxdata(ctx, index)))
        return cached;
    if (isNull(argv[index]))
        return nullptr;
    const std::string text = textArg(argv[index]);
    if (text.empty())
        return nullptr;
    const auto parsed = TypeSpec::parse(text);
    if (!parsed)
        fail(err::UnknownType, "Type " + text + " is not a defined system type.");
    local = *parsed;
    sqlite3_set_auxdata(ctx, index, new TypeSpec(local), [](void *p) { delete static_cast<TypeSpec *>(p); });
    return &local;
}

// ============================================================================ text functions

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    setText(ctx, toUpper(textArg(argv[0])));
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    setText(ctx, toLower(textArg(argv[0])));
}

struct CachedLike {
    std::optional<char32_t> escape;
    LikePattern pattern;
};

// like(pattern, value[, escape]): SQLite calls it for "value LIKE pattern [ESCAPE e]".
void fnLike(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc == 3 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    std::optional<char32_t> escape;
    if (argc == 3) {
        const std::string e = textArg(argv[2]);
        const std::u32string cps = toCodePoints(e);
        if (cps.size() != 1)
            fail(err::InvalidLikeEscape, "The invalid escape character \"" + e + "\" was specified in a LIKE predicate.");
        escape = cps[0];
    }
    auto *cached = static_cast<CachedLike *>(sqlite3_get_auxdata(ctx, 0));
    std::unique_ptr<CachedLike> local;
    if (!cached || cached->escape != escape) {
        local = std::make_unique<CachedLike>(CachedLike{escape, LikePattern(textArg(argv[0]), escape)});
        cached = local.get();
    }
    sqlite3_result_int(ctx, cached->pattern.matches(textArg(argv[1])) ? 1 : 0);
    if (local)
        sqlite3_set_auxdata(ctx, 0, local.release(), [](void *p) { delete static_cast<CachedLike *>(p); });
}

void fnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB)
        return sqlite3_result_int64(ctx, sqlite3_value_bytes(argv[0]));
    // characters up to the last one that is not a blank, counted where the text lies
    std::string converted;
    const unsigned char *p = nullptr, *end = nullptr;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        p = sqlite3_value_text(argv[0]);
        end = p + sqlite3_value_bytes(argv[0]);
    } else {
        converted = textArg(argv[0]);
        p = reinterpret_cast<const unsigned char *>(converted.data());
        end = p + converted.size();
    }
    int64_t count = 0, kept = 0;
    while (p < end) {
        ++count;
        if (typesimpl::decodeUtf8(p, end) != U' ')
            kept = count;
    }
    sqlite3_result_int64(ctx, kept);
}

size_t findFrom(const std::u32string &hay, const std::u32string &needle, size_t from)
{
    if (needle.empty() || needle.size() > hay.size())
        return std::u32string::npos;
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && sameChar(hay[i + k], needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::u32string::npos;
}

void fnCharIndex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || (argc == 3 && isNull(argv[2])))
        return sqlite3_result_null(ctx);
    const std::u32string needle = toCodePoints(textArg(argv[0]));
    const std::u32string hay = toCodePoints(textArg(argv[1]));
    int64_t start = argc == 3 ? intArg(argv[2]) : 1;
    if (start < 1)
        start = 1;
    if (static_cast<uint64_t>(start) > hay.size())
        return sqlite3_result_int(ctx, 0);
    const size_t at = findFrom(hay, needle, static_cast<size_t>(start - 1));
    sqlite3_result_int64(ctx, at == std::u32string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

void fnReplace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    const std::u32string s = toCodePoints(textArg(argv[0]));
    const std::u32string from = toCodePoints(textArg(argv[1]));
    const std::u32string to = toCodePoints(textArg(argv[2]));
    if (from.empty())
        return setText(ctx, fromCodePoints(s));
    std::u32string out;
    size_t pos = 0;
    for (size_t at; (at = findFrom(s, from, pos)) != std::u32string::npos; pos = at + from.size()) {
        out.append(s, pos, at - pos);
        out += to;
    }
    out.append(s, pos, std::u32string::npos);
    setText(ctx, fromCodePoints(out));
}

// SUBSTRING keeps the characters at positions start .. start+len-1 that exist (positions from 1).
void fnSubstring(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    const int64_t start = intArg(argv[1]);
    const int64_t len = intArg(argv[2]);
    if (len < 0)
        fail(err::InvalidSubstringLength, "Invalid length parameter passed to the substring function.");
    const int64_t first = std::max<int64_t>(start, 1);
    const int64_t end = start > std::numeric_limits<int64_t>::max() - len ? std::numeric_limits<int64_t>::max()
                                                                         : start + len; // exclusive
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(argv[0]));
        const int64_t n = sqlite3_value_bytes(argv[0]);
        const int64_t last = std::min(end, n + 1);
        if (last <= first)
            return sqlite3_result_zeroblob(ctx, 0);
        return sqlite3_result_blob64(ctx, p + first - 1, static_cast<sqlite3_uint64>(last - first), SQLITE_TRANSIENT);
    }
    const std::u32string s = toCodePoints(textArg(argv[0]));
    const int64_t last = std::min<int64_t>(end, static_cast<int64_t>(s.size()) + 1);
    if (last <= first)
        return setText(ctx, std::string());
    setText(ctx, fromCodePoints(std::u32string_view(s).substr(static_cast<size_t>(first - 1),
                                                               static_cast<size_t>(last - first))));
}

void leftOrRight(sqlite3_context *ctx, sqlite3_value **argv, bool left)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const int64_t n = intArg(argv[1]);
    if (n < 0)
        fail(err::InvalidLeftRightLength, std::string("Invalid length parameter passed to the ") + (left ? "left" : "right") + " function.");
    const std::u32string s = toCodePoints(textArg(argv[0]));
    const size_t k = std::min<size_t>(static_cast<size_t>(n), s.size());
    const std::u32string_view view(s);
    setText(ctx, fromCodePoints(left ? view.substr(0, k) : view.substr(s.size() - k)));
}

void fnLeft(sqlite3_context *ctx, int, sqlite3_value **argv) { leftOrRight(ctx, argv, true); }
void fnRight(sqlite3_context *ctx, int, sqlite3_value **argv) { leftOrRight(ctx, argv, false); }

void repeated(sqlite3_context *ctx, const std::string &unit, int64_t n)
{
    if (n < 0)
        return sqlite3_result_null(ctx);
    const int64_t limit = sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1);
    if (!unit.empty() && n > limit / static_cast<int64_t>(unit.size()))
        return sqlite3_result_error_toobig(ctx);
    std::string out;
    out.reserve(unit.size() * static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i)
        out += unit;
    setText(ctx, out);
}

void fnReplicate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    repeated(ctx, textArg(argv[0]), intArg(argv[1]));
}

void fnSpace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    repeated(ctx, " ", intArg(argv[0]));
}

void fnReverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    std::u32string s = toCodePoints(textArg(argv[0]));
    std::reverse(s.begin(), s.end());
    setText(ctx, fromCodePoints(s));
}

void fnConcat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (!isNull(argv[i]))
            out += textArg(argv[i]);
    setText(ctx, out);
}

// ============================================================================ numbers

// A numeric argument: numbers as they are, numeric text read as a number.
Value numberArg(sqlite3_value *v)
{
    Value x = argValue(v);
    if (x.kind() == Value::Kind::Text || x.kind() == Value::Kind::Blob) {
        const auto n = parseNumber(valueText(x));
        if (!n)
            fail(err::NumericConversion, "Error converting data type varchar to float.");
        x = *n;
    }
    return x;
}

int64_t pow10(int n)
{
    int64_t p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

void fnRound(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNull(argv[0]) || isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const Value x = numberArg(argv[0]);
    const int64_t places = intArg(argv[1]);
    const bool truncate = argc == 3 && !isNull(argv[2]) && intArg(argv[2]) != 0;
    if (x.kind() == Value::Kind::Int) {
        if (places >= 0)
            return sqlite3_result_int64(ctx, x.asInt());
        if (places < -18)
            return sqlite3_result_int64(ctx, 0);
        const int64_t unit = pow10(static_cast<int>(-places));
        const int64_t v = x.asInt();
        __int128 q = v / unit;
        const int64_t r = v % unit;
        if (!truncate && (r < 0 ? -r : r) * 2 >= unit)
            q += v < 0 ? -1 : 1;
        const __int128 result = q * unit;
        if (result > std::numeric_limits<int64_t>::max() || result < std::numeric_limits<int64_t>::min())
            fail(err::ArithOverflow, "Arithmetic overflow error converting expression to data type bigint.");
        return sqlite3_result_int64(ctx, static_cast<int64_t>(result));
    }
    const int p = static_cast<int>(std::clamp<int64_t>(places, -400, 400));
    sqlite3_result_double(ctx, roundDecimal(x.asReal(), p, truncate));
}

// CEILING/FLOOR on the value's decimal digits: 2.9999999999999996 (meant as 3) stays 3.
double ceilingOrFloor(double x, bool ceiling)
{
    if (!std::isfinite(x) || std::fabs(x) >= 1e15)
        return x;
    const double whole = roundDecimal(x, 0, true);
    const double fraction = roundDecimal(x - whole, 10);
    if (ceiling)
        return fraction > 0 ? whole + 1 : whole;
    return fraction < 0 ? whole - 1 : whole;
}

void ceilingFloor(sqlite3_context *ctx, sqlite3_value **argv, bool ceiling)
{
    if (isNull(argv[0]))
        return sqlite3_result_null(ctx);
    const Value x = numberArg(argv[0]);
    if (x.kind() == Value::Kind::Int)
        return sqlite3_result_int64(ctx, x.asInt());
    sqlite3_result_double(ctx, ceilingOrFloor(x.asReal(), ceiling));
}

void fnCeiling(sqlite3_context *ctx, int, sqlite3_value **argv) { ceilingFloor(ctx, argv, true); }
void fnFloor(sqlite3_context *ctx, int, sqlite3_value **argv) { ceilingFloor(ctx, argv, false); }

void fnIsNumeric(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_result_int(ctx, 1);
    case SQLITE_TEXT: return sqlite3_result_int(ctx, isNumericText(textArg(argv[0])) ? 1 : 0);
    default: return sqlite3_result_int(ctx, 0);
    }
}

// Amounts in units of 0.0001 when the double is exactly the nearest double to such an amount.
bool toUnits(double d, int64_t &units)
{
    if (!std::isfinite(d) || std::fabs(d) >= 9e11)
        return false;
    const long long k = std::llround(d * 10000.0);
    if (static_cast<double>(k) / 10000.0 != d)
        return false;
    units = k;
    return true;
}

// The double nearest to units / 10000 / divisor.
double fromUnits(__int128 units, int64_t divisor = 1)
{
    constexpr __int128 exact = static_cast<__int128>(1) << 53;
    const __int128 denominator = static_cast<__int128>(divisor) * 10000;
    if (units > -exact && units < exact && denominator < exact)
        return static_cast<double>(units) / static_cast<double>(denominator); // one correctly rounded division
    return static_cast<double>(static_cast<long double>(units) / static_cast<long double>(denominator));
}

[[noreturn]] void bigintOverflow()
{
    fail(err::ArithOverflow, "Arithmetic overflow error converting expression to data type bigint.");
}

Value addNumbers(const Value &a, const Value &b)
{
    if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Int) {
        int64_t sum = 0;
        if (__builtin_add_overflow(a.asInt(), b.asInt(), &sum))
            bigintOverflow();
        return Value::integer(sum);
    }
    auto units = [](const Value &v, int64_t &u) {
        if (v.kind() == Value::Kind::Int) {
            if (v.asInt() > 900000000000000 || v.asInt() < -900000000000000)
                return false;
            u = v.asInt() * 10000;
            return true;
        }
        return toUnits(v.asReal(), u);
    };
    int64_t ua = 0, ub = 0;
    if (units(a, ua) && units(b, ub))
        return Value::real(fromUnits(static_cast<__int128>(ua) + ub));
    return Value::real(a.asReal() + b.asReal());
}

// ============================================================================ dates

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond, IsoWeek };

Part partArg(sqlite3_value *v, const char *function)
{
    static const std::pair<const char *, Part> names[] = {
        {"year", Part::Year}, {"yy", Part::Year}, {"yyyy", Part::Year},
        {"quarter", Part::Quarter}, {"qq", Part::Quarter}, {"q", Part::Quarter},
        {"month", Part::Month}, {"mm", Part::Month}, {"m", Part::Month},
        {"dayofyear", Part::DayOfYear}, {"dy", Part::DayOfYear}, {"y", Part::DayOfYear},
        {"day", Part::Day}, {"dd", Part::Day}, {"d", Part::Day},
        {"week", Part::Week}, {"wk", Part::Week}, {"ww", Part::Week},
        {"weekday", Part::Weekday}, {"dw", Part::Weekday}, {"w", Part::Weekday},
        {"hour", Part::Hour}, {"hh", Part::Hour},
        {"minute", Part::Minute}, {"mi", Part::Minute}, {"n", Part::Minute},
        {"second", Part::Second}, {"ss", Part::Second}, {"s", Part::Second},
        {"millisecond", Part::Millisecond}, {"ms", Part::Millisecond},
        {"iso_week", Part::IsoWeek}, {"isowk", Part::IsoWeek}, {"isoww", Part::IsoWeek},
    };
    const std::string text = textArg(v);
    const std::string lower = toLower(text);
    for (const auto &[name, part] : names)
        if (lower == name)
            return part;
    fail(err::UnknownFunctionOption, "'" + text + "' is not a recognized " + function + " option.");
}

using typesimpl::fromTotalMs;
using typesimpl::kMsPerDay;
using typesimpl::totalMs;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

int64_t msOfDay(const DateTimeParts &p) { return ((p.hour * 60 + p.minute) * 60 + p.second) * 1000LL + p.millisecond; }

// Sunday = 1 .. Saturday = 7 (1900-01-01, day 0, was a Monday).
int weekday(int64_t day) { return static_cast<int>(floorMod(day + 1, 7)) + 1; }

int isoWeek(int64_t day)
{
    const int64_t mondayBased = floorMod(day, 7); // Monday = 0
    const int64_t thursday = day - mondayBased + 3;
    const int year = fromDayNumber(thursday).year;
    return static_cast<int>((thursday - dayNumber(year, 1, 1)) / 7 + 1);
}

int datePart(Part part, const DateTimeParts &p)
{
    const int64_t day = dayNumber(p.year, p.month, p.day);
    switch (part) {
    case Part::Year: return p.year;
    case Part::Quarter: return (p.month - 1) / 3 + 1;
    case Part::Month: return p.month;
    case Part::DayOfYear: return static_cast<int>(day - dayNumber(p.year, 1, 1)) + 1;
    case Part::Day: return p.day;
    case Part::Week: {
        // week 1 holds January 1st; weeks start on Sunday
        const int64_t jan1 = dayNumber(p.year, 1, 1);
        return static_cast<int>((day - jan1 + weekday(jan1) - 1) / 7) + 1;
    }
    case Part::Weekday: return weekday(day);
    case Part::Hour: return p.hour;
    case Part::Minute: return p.minute;
    case Part::Second: return p.second;
    case Part::Millisecond: return p.millisecond;
    case Part::IsoWeek: return isoWeek(day);
    }
    return 0;
}

DateTimeParts addMonths(const DateTimeParts &p, int64_t months)
{
    const int64_t total = static_cast<int64_t>(p.year) * 12 + (p.month - 1) + months;
    DateTimeParts q = p;
    const int64_t year = floorDiv(total, 12);
    if (year < 1 || year > 9999)
        fail(err::DateOverflow, "Adding a value to a 'datetime' column caused an overflow.");
    q.year = static_cast<int>(year);
    q.month = static_cast<int>(floorMod(total, 12)) + 1;
    q.day = std::min(p.day, daysInMonth(q.year, q.month));
    return q;
}

bool isTimePart(Part part)
{
    return part == Part::Hour || part == Part::Minute || part == Part::Second || part == Part::Millisecond;
}

const char *partName(Part part)
{
    switch (part) {
    case Part::Year: return "year";
    case Part::Quarter: return "quarter";
    case Part::Month: return "month";
    case Part::DayOfYear: return "dayofyear";
    case Part::Day: return "day";
    case Part::Week: return "week";
    case Part::Weekday: return "weekday";
    case Part::Hour: return "hour";
    case Part::Minute: return "minute";
    case Part::Second: return "second";
    case Part::Millisecond: return "millisecond";
    case Part::IsoWeek: return "iso_week";
    }
    return "";
}

// DATEADD keeps the layout of its date argument: a stored date stays a date, a time a time.
std::string dateAdd(Part part, int64_t n, const Value &d, const ConvContext &conv)
{
    DateTimeForm form = DateTimeForm::DateTime;
    if (d.kind() == Value::Kind::Text)
        parseStoredDateTime(d.asText(), &form);
    if (form == DateTimeForm::Date && isTimePart(part))
        fail(err::DatepartNotForDate, std::string("The datepart ") + partName(part) + " is not supported by date function dateadd for data type date.");
    if (form == DateTimeForm::Time && !isTimePart(part))
        fail(err::DatepartNotForDate, std::string("The datepart ") + partName(part) + " is not supported by date function dateadd for data type time.");
    if (part == Part::IsoWeek)
        part = Part::Week;
    const DateTimeParts p = readDateTime(d, conv);
    DateTimeParts q;
    __int128 delta = 0; // milliseconds
    switch (part) {
    case Part::Year: q = addMonths(p, n * 12); break;
    case Part::Quarter: q = addMonths(p, n * 3); break;
    case Part::Month: q = addMonths(p, n); break;
    case Part::DayOfYear: case Part::Day: case Part::Weekday: delta = static_cast<__int128>(n) * kMsPerDay; break;
    case Part::Week: case Part::IsoWeek: delta = static_cast<__int128>(n) * 7 * kMsPerDay; break;
    case Part::Hour: delta = static_cast<__int128>(n) * 3600000; break;
    case Part::Minute: delta = static_cast<__int128>(n) * 60000; break;
    case Part::Second: delta = static_cast<__int128>(n) * 1000; break;
    case Part::Millisecond: delta = n; break;
    }
    if (part != Part::Year && part != Part::Quarter && part != Part::Month) {
        if (form == DateTimeForm::Time) // time of day wraps around midnight
            delta = static_cast<__int128>(floorMod(static_cast<int64_t>(delta % kMsPerDay) + msOfDay(p), kMsPerDay))
                  - msOfDay(p);
        const __int128 ms = static_cast<__int128>(totalMs(p)) + delta;
        constexpr int64_t lowest = -693595LL * kMsPerDay; // 0001-01-01
        const int64_t highest = (dayNumber(9999, 12, 31) + 1) * kMsPerDay - 1;
        if (ms < lowest || ms > highest)
            fail(err::DateOverflow, "Adding a value to a 'datetime' column caused an overflow.");
        q = fromTotalMs(static_cast<int64_t>(ms));
    }
    return storeDateTime(q, form);
}

int64_t dateDiff(Part part, const DateTimeParts &a, const DateTimeParts &b)
{
    const int64_t da = dayNumber(a.year, a.month, a.day), db = dayNumber(b.year, b.month, b.day);
    const int64_t ma = totalMs(a), mb = totalMs(b);
    switch (part) {
    case Part::Year: return b.year - a.year;
    case Part::Quarter: return (b.year * 4LL + (b.month - 1) / 3) - (a.year * 4LL + (a.month - 1) / 3);
    case Part::Month: return (b.year * 12LL + b.month) - (a.year * 12LL + a.month);
    case Part::DayOfYear: case Part::Day: case Part::Weekday: return db - da;
    case Part::Week: return floorDiv(db + 1, 7) - floorDiv(da + 1, 7); // Sunday boundaries
    case Part::IsoWeek: return floorDiv(db, 7) - floorDiv(da, 7);       // Monday boundaries
    case Part::Hour: return floorDiv(mb, 3600000) - floorDiv(ma, 3600000);
    case Part::Minute: return floorDiv(mb, 60000) - floorDiv(ma, 60000);
    case Part::Second: return floorDiv(mb, 1000) - floorDiv(ma, 1000);
    case Part::Millisecond: return mb - ma;
    }
    return 0;
}

// vt_dateadd(part, n, d[, type]): `type` 'datetime' or 'smalldatetime' narrows the range of the
// result to that type's (1753-01-01 and 1900-01-01 to 2079-06-06 onwards), raising 517 past it.
void fnDateAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const Part part = partArg(argv[0], "dateadd");
    if (isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    std::string out = dateAdd(part, intArg(argv[1]), argValue(argv[2]), runtimeOf(ctx).conv);
    if (argc > 3 && !isNull(argv[3])) {
        const std::string type = reinterpret_cast<const char *>(sqlite3_value_text(argv[3]));
        const bool small = type == "smalldatetime";
        if ((!small && out < "1753-01-01") || (small && (out < "1900-01-01" || out > "2079-06-06 23:59:59.999")))
            fail(err::DateOverflow, "Adding a value to a '" + type + "' column caused an overflow.");
    }
    setText(ctx, out);
}

void fnDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Part part = partArg(argv[0], "datediff");
    if (isNull(argv[1]) || isNull(argv[2]))
        return sqlite3_result_null(ctx);
    const ConvContext &conv = runtimeOf(ctx).conv;
    const int64_t n = dateDiff(part, readDateTime(argValue(argv[1]), conv), readDateTime(argValue(argv[2]), conv));
    if (n > std::numeric_limits<int32_t>::max() || n < std::numeric_limits<int32_t>::min())
        fail(err::DateDiffOverflow, "The datediff function resulted in an overflow. The number of dateparts separating two date/time "
                  "instances is too large. Try to use datediff with a less precise datepart.");
    sqlite3_result_int64(ctx, n);
}

void fnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const Part part = partArg(argv[0], "datepart");
    if (isNull(argv[1]))
        return sqlite3_result_null(ctx);
    sqlite3_result_int(ctx, datePart(part, readDateTime(argValue(argv[1]), runtimeOf(ctx).conv)));
}

void fnDateName(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    static const char *months[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
    static const char *days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const Part part = partArg(argv[0], "datename");
    if (isNull(argv[1]))
        return sqlite3_result_null(ctx);
    const DateTimeParts p = readDateTime(argValue(argv[1]), runtimeOf(ctx).conv);
    if (part == Part::Month)
        return setText(ctx, months[p.month - 1]);
    if (part == Part::Weekday)
        return setText(ctx, days[datePart(Part::Weekday, p) - 1]);
    setText(ctx, std::to_string(datePart(part, p)));
}

void fnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    const RuntimeContext &rt = runtimeOf(ctx);
    if (rt.now)
        return setText(ctx, rt.now());
    setText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString());
}

void fnIsDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNull(argv[0]))
        return sqlite3_result_int(ctx, 0);
    const std::string text = textArg(argv[0]);
    bool ok = false;
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) {
        try {
            ok = readDateTime(Value::text(text), runtimeOf(ctx).conv).year >= 1753;
        } catch (const SqlError &) {
            ok = false;
        }
    }
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

// ============================================================================ conversions and '+'

void fnCast(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    TypeSpec srcLocal, dstLocal;
    const TypeSpec *src = typeArg(ctx, argv, 1, srcLocal);
    const TypeSpec *dst = typeArg(ctx, argv, 2, dstLocal);
    if (!dst)
        fail(err::UnknownType, "Type  is not a defined system type.");
    const int style = isNull(argv[3]) ? -1 : static_cast<int>(intArg(argv[3]));
    setResult(ctx, convertValue(argValue(argv[0]), src, *dst, runtimeOf(ctx).conv, ConvMode::Cast, style));
}

void fnAssign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    TypeSpec srcLocal, dstLocal;
    const TypeSpec *src = typeArg(ctx, argv, 1, srcLocal);
    const TypeSpec *dst = typeArg(ctx, argv, 2, dstLocal);
    if (!dst)
        fail(err::UnknownType, "Type  is not a defined system type.");
    setResult(ctx, convertValue(argValue(argv[0]), src, *dst, runtimeOf(ctx).conv, ConvMode::Assign));
}

bool isNumber(const Value &v) { return v.kind() == Value::Kind::Int || v.kind() == Value::Kind::Real; }

// A text operand of '+' next to a number: read as int or float, or a conversion error.
Value textAsNumber(const Value &text, const Value &other)
{
    if (auto n = parseNumber(text.asText()))
        return *n;
    if (other.kind() == Value::Kind::Int)
        fail(err::Conversion,
             "Conversion failed when converting the varchar value '" + text.asText() + "' to data type int.");
    fail(err::NumericConversion, "Error converting data type varchar to float.");
}

// "YYYY-MM-DD HH:MM:SS.mmm" + n days.
std::string addDays(const std::string &stored, const Value &days)
{
    const DateTimeParts p = *parseStoredDateTime(stored);
    const long double delta = static_cast<long double>(days.asReal()) * kMsPerDay;
    const long double ms = static_cast<long double>(totalMs(p)) + std::round(delta);
    if (ms < -693595.0L * kMsPerDay || ms >= (dayNumber(9999, 12, 31) + 1.0L) * kMsPerDay)
        fail(err::DateOverflow, "Adding a value to a 'datetime' column caused an overflow.");
    return storeDateTime(fromTotalMs(static_cast<int64_t>(ms)));
}

bool isStoredDateTime(const Value &v)
{
    DateTimeForm form;
    return v.kind() == Value::Kind::Text && v.asText().size() == 23 && parseStoredDateTime(v.asText(), &form)
        && form == DateTimeForm::DateTime;
}

const char *kindName(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Int: return "int";
    case Value::Kind::Real: return "float";
    case Value::Kind::Text: return "varchar";
    case Value::Kind::Blob: return "varbinary";
    case Value::Kind::Null: break;
    }
    return "int";
}

Value add(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull())
        return Value::null();
    using K = Value::Kind;
    if (a.kind() == K::Text && b.kind() == K::Text)
        return Value::text(a.asText() + b.asText());
    if (a.kind() == K::Blob && b.kind() == K::Blob) {
        std::vector<unsigned char> joined = a.asBlob();
        joined.insert(joined.end(), b.asBlob().begin(), b.asBlob().end());
        return Value::blob(std::move(joined));
    }
    if (a.kind() == K::Blob || b.kind() == K::Blob)
        fail(err::IncompatibleOperands, std::string("The data types ") + kindName(a) + " and " + kindName(b)
                      + " are incompatible in the add operator.");
    if (isStoredDateTime(a) && isNumber(b))
        return Value::text(addDays(a.asText(), b));
    if (isStoredDateTime(b) && isNumber(a))
        return Value::text(addDays(b.asText(), a));
    const Value x = a.kind() == K::Text ? textAsNumber(a, b) : a;
    const Value y = b.kind() == K::Text ? textAsNumber(b, a) : b;
    return addNumbers(x, y);
}

void fnAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    setResult(ctx, add(argValue(argv[0]), argValue(argv[1])));
}

void fnError(sqlite3_context *, int, sqlite3_value **argv)
{
    const int number = isNull(argv[1]) ? err::General : static_cast<int>(intArg(argv[1]));
    fail(number, textArg(argv[0]));
}

int collate(void *, int n1, const void *a, int n2, const void *b)
{
    return compareText(std::string_view(static_cast<const char *>(a), static_cast<size_t>(n1)),
                       std::string_view(static_cast<const char *>(b), static_cast<size_t>(n2)));
}

// ============================================================================ SUM and AVG
//
// Money and decimal values are stored as REAL rounded to at most 4 decimals. While every input is
// such an amount, the sum is kept in units of 0.0001 so ten times 0.10 gives exactly 1.0.

struct SumState {
    int64_t count = 0;      // non-NULL inputs
    int64_t reals = 0;      // REAL inputs
    int64_t inexact = 0;    // REAL inputs that are not amounts of whole 0.0001 units
    __int128 ints = 0;      // sum of the integer inputs
    __int128 units = 0;     // sum of the exact REAL inputs, in 0.0001 units
    long double approx = 0; // sum of all REAL inputs
};

static_assert(std::is_trivially_copyable_v<SumState>);

// SQLite's aggregate memory is zeroed but only 8-byte aligned, too little for __int128 and
// long double: the state is copied in and out rather than used in place.
std::optional<SumState> loadState(sqlite3_context *ctx)
{
    const void *mem = sqlite3_aggregate_context(ctx, 0);
    if (!mem)
        return std::nullopt;
    SumState s;
    std::memcpy(&s, mem, sizeof s);
    return s;
}

void accumulate(sqlite3_context *ctx, sqlite3_value *arg, int sign, const char *op)
{
    void *mem = sqlite3_aggregate_context(ctx, sizeof(SumState));
    if (!mem)
        return sqlite3_result_error_nomem(ctx);
    SumState state;
    std::memcpy(&state, mem, sizeof state);
    SumState *s = &state;
    Value v = argValue(arg);
    if (v.isNull())
        return;
    if (v.kind() == Value::Kind::Text) {
        auto n = parseNumber(v.asText());
        if (!n)
            fail(err::InvalidOperandType, std::string("Operand data type varchar is invalid for ") + op + " operator.");
        v = *n;
    } else if (v.kind() == Value::Kind::Blob) {
        fail(err::InvalidOperandType, std::string("Operand data type varbinary is invalid for ") + op + " operator.");
    }
    s->count += sign;
    if (v.kind() == Value::Kind::Int) {
        s->ints += sign * static_cast<__int128>(v.asInt());
    } else {
        const double d = v.asReal();
        s->reals += sign;
        s->approx += sign * static_cast<long double>(d);
        int64_t u = 0;
        if (toUnits(d, u))
            s->units += sign * static_cast<__int128>(u);
        else
            s->inexact += sign;
    }
    std::memcpy(mem, &state, sizeof state);
}

Value sumOf(const std::optional<SumState> &s)
{
    if (!s || s->count == 0)
        return Value::null();
    if (s->reals == 0) {
        if (s->ints > std::numeric_limits<int64_t>::max() || s->ints < std::numeric_limits<int64_t>::min())
            bigintOverflow();
        return Value::integer(static_cast<int64_t>(s->ints));
    }
    if (s->inexact == 0)
        return Value::real(fromUnits(s->ints * 10000 + s->units));
    return Value::real(static_cast<double>(s->approx + static_cast<long double>(s->ints)));
}

// AVG of integers is an integer (cut toward zero), as in SQL Server.
Value avgOf(const std::optional<SumState> &s)
{
    if (!s || s->count == 0)
        return Value::null();
    if (s->reals == 0)
        return Value::integer(static_cast<int64_t>(s->ints / s->count));
    if (s->inexact == 0)
        return Value::real(fromUnits(s->ints * 10000 + s->units, s->count));
    return Value::real(static_cast<double>((s->approx + static_cast<long double>(s->ints)) / s->count));
}

void sumStep(sqlite3_context *ctx, int, sqlite3_value **argv) { accumulate(ctx, argv[0], 1, "sum"); }
void sumInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { accumulate(ctx, argv[0], -1, "sum"); }
void avgStep(sqlite3_context *ctx, int, sqlite3_value **argv) { accumulate(ctx, argv[0], 1, "avg"); }
void avgInverse(sqlite3_context *ctx, int, sqlite3_value **argv) { accumulate(ctx, argv[0], -1, "avg"); }

template <Value (*Result)(const std::optional<SumState> &)>
void aggregateValue(sqlite3_context *ctx)
{
    try {
        setResult(ctx, Result(loadState(ctx)));
    } catch (const SqlError &e) {
        raise(ctx, e);
    }
}

// ============================================================================ registration

struct FunctionDef {
    const char *name;
    int args; // -1: any number
    Function fn;
    bool deterministic;
};

const FunctionDef kFunctions[] = {
    {"upper", 1, guarded<fnUpper>, true},
    {"lower", 1, guarded<fnLower>, true},
    {"like", 2, guarded<fnLike>, true},
    {"like", 3, guarded<fnLike>, true},
    {"vt_cast", 4, guarded<fnCast>, true},
    {"vt_assign", 4, guarded<fnAssign>, true},
    {"vt_add", 2, guarded<fnAdd>, true},
    {"vt_getdate", 0, guarded<fnGetDate>, false},
    {"vt_dateadd", 3, guarded<fnDateAdd>, true},
    {"vt_dateadd", 4, guarded<fnDateAdd>, true},
    {"vt_datediff", 3, guarded<fnDateDiff>, true},
    {"vt_datepart", 2, guarded<fnDatePart>, true},
    {"vt_datename", 2, guarded<fnDateName>, true},
    {"vt_len", 1, guarded<fnLen>, true},
    {"vt_charindex", 2, guarded<fnCharIndex>, true},
    {"vt_charindex", 3, guarded<fnCharIndex>, true},
    {"vt_replace", 3, guarded<fnReplace>, true},
    {"vt_substring", 3, guarded<fnSubstring>, true},
    {"vt_left", 2, guarded<fnLeft>, true},
    {"vt_right", 2, guarded<fnRight>, true},
    {"vt_replicate", 2, guarded<fnReplicate>, true},
    {"vt_space", 1, guarded<fnSpace>, true},
    {"vt_reverse", 1, guarded<fnReverse>, true},
    {"vt_round", 2, guarded<fnRound>, true},
    {"vt_round", 3, guarded<fnRound>, true},
    {"vt_ceiling", 1, guarded<fnCeiling>, true},
    {"vt_floor", 1, guarded<fnFloor>, true},
    {"vt_concat", -1, guarded<fnConcat>, true},
    {"vt_isnumeric", 1, guarded<fnIsNumeric>, true},
    {"vt_isdate", 1, guarded<fnIsDate>, true},
    {"vt_error", 2, guarded<fnError>, false},
};

void check(sqlite3 *db, int rc, const char *what)
{
    if (rc != SQLITE_OK)
        throw SqlError(std::string("Cannot register ") + what + ": " + sqlite3_errmsg(db));
}

} // namespace

void registerRuntime(sqlite3 *db, RuntimeContext *ctx)
{
    check(db, sqlite3_create_collation_v2(db, "VT_CI", SQLITE_UTF8, nullptr, collate, nullptr), "VT_CI");
    for (const auto &f : kFunctions) {
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS : 0);
        check(db, sqlite3_create_function_v2(db, f.name, f.args, flags, ctx, f.fn, nullptr, nullptr, nullptr), f.name);
    }
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    check(db, sqlite3_create_window_function(db, "sum", 1, flags, ctx, guarded<sumStep>, aggregateValue<sumOf>,
                                             aggregateValue<sumOf>, guarded<sumInverse>, nullptr),
          "sum");
    check(db, sqlite3_create_window_function(db, "avg", 1, flags, ctx, guarded<avgStep>, aggregateValue<avgOf>,
                                             aggregateValue<avgOf>, guarded<avgInverse>, nullptr),
          "avg");
    registerBuiltins(db, ctx);
}

std::string localNow()
{
    using namespace std::chrono;
    auto now = system_clock::now();
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

Value argValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        return Value::text(std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))));
    }
    case SQLITE_BLOB: {
        const auto *p = static_cast<const unsigned char *>(sqlite3_value_blob(v));
        const auto n = static_cast<size_t>(sqlite3_value_bytes(v));
        return Value::blob(p ? std::vector<unsigned char>(p, p + n) : std::vector<unsigned char>());
    }
    default: return Value::null();
    }
}

void raiseRuntimeError(sqlite3_context *ctx, const SqlError &e) { raise(ctx, e); }

int lastRuntimeErrorNumber() { return t_lastError; }

void resetRuntimeError() { t_lastError = 0; }

} // namespace vantiro::engine
