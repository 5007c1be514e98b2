// Runtime functions behind STUFF, EOMONTH, FORMAT, STRING_AGG and the range check of integer
// arithmetic. Registered by registerRuntime; contracts in runtime.h.
#include "runtime.h"

#include "sqlerror.h"
#include "textutil.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace vantiro::engine {

namespace {

using Function = void (*)(sqlite3_context *, int, sqlite3_value **);

template <Function F>
void guardedCall(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    try {
        F(ctx, argc, argv);
    } catch (const SqlError &e) {
        raiseRuntimeError(ctx, e);
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

RuntimeContext &contextOf(sqlite3_context *ctx) { return *static_cast<RuntimeContext *>(sqlite3_user_data(ctx)); }

bool isNullArg(sqlite3_value *v) { return sqlite3_value_type(v) == SQLITE_NULL; }

std::string textOf(sqlite3_value *v) { return valueText(argValue(v)); }

int64_t integerOf(sqlite3_value *v)
{
    Value x = argValue(v);
    if (x.kind() == Value::Kind::Text) {
        if (auto n = parseNumber(x.asText())) return n->asInt();
        throw SqlError("Conversion failed when converting the varchar value '" + x.asText() + "' to data type int.",
                       err::Conversion);
    }
    return x.asInt();
}

void resultText(sqlite3_context *ctx, const std::string &s)
{
    sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// ============================================================================ integer range

// vt_intcheck(x, type): x when it fits `type` (tinyint, smallint, int, bigint), else error 8115.
void fnIntCheck(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) return sqlite3_result_null(ctx);
    const std::string type = textOf(argv[1]);
    long long lo = -2147483648LL, hi = 2147483647LL;
    if (type == "tinyint") lo = 0, hi = 255;
    else if (type == "smallint") lo = -32768, hi = 32767;
    else if (type == "bigint") lo = INT64_MIN, hi = INT64_MAX;
    auto overflow = [&](const std::string &shown) {
        if (type == "tinyint" || type == "smallint")
            throw SqlError("Arithmetic overflow error for data type " + type + ", value = " + shown + ".",
                           err::ArithOverflow);
        throw SqlError("Arithmetic overflow error converting expression to data type " + type + ".",
                       err::ArithOverflow);
    };
    if (kind == SQLITE_INTEGER) {
        const sqlite3_int64 n = sqlite3_value_int64(v);
        if (n < lo || n > hi) overflow(std::to_string(n));
        return sqlite3_result_int64(ctx, n);
    }
    if (kind == SQLITE_FLOAT) {
        // SQLite turns a 64-bit overflow into a REAL
        const double d = sqlite3_value_double(v);
        if (!(d >= static_cast<double>(lo) && d <= static_cast<double>(hi)) || type == "bigint") {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.0f", d);
            overflow(buf);
        }
        return sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(std::trunc(d)));
    }
    sqlite3_result_value(ctx, v);
}

// vt_xor(a, b): bitwise exclusive or of two integers (T-SQL's ^); NULL when either is NULL.
void fnXor(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1])) return sqlite3_result_null(ctx);
    sqlite3_result_int64(ctx, integerOf(argv[0]) ^ integerOf(argv[1]));
}

// ============================================================================ strings

// vt_stuff(s, start, length, insert): SQL Server's STUFF, in characters; NULL when start is
// outside 1..len(s) or length is negative.
void fnStuff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[1]) || isNullArg(argv[2])) return sqlite3_result_null(ctx);
    const std::u32string s = toCodePoints(textOf(argv[0]));
    const int64_t start = integerOf(argv[1]);
    const int64_t length = integerOf(argv[2]);
    if (start < 1 || start > static_cast<int64_t>(s.size()) || length < 0) return sqlite3_result_null(ctx);
    const std::u32string insert = isNullArg(argv[3]) ? std::u32string() : toCodePoints(textOf(argv[3]));
    const size_t from = static_cast<size_t>(start - 1);
    const size_t cut = std::min<size_t>(static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(s.size()))),
                                        s.size() - from);
    std::u32string out = s.substr(0, from) + insert + s.substr(from + cut);
    resultText(ctx, fromCodePoints(out));
}

// ============================================================================ dates

// vt_eomonth(d[, months]): the last day of d's month (moved by `months`), as a date.
void fnEoMonth(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNullArg(argv[0]) || (argc > 1 && isNullArg(argv[1]))) return sqlite3_result_null(ctx);
    DateTimeParts d = readDateTime(argValue(argv[0]), contextOf(ctx).conv);
    int64_t month = static_cast<int64_t>(d.year) * 12 + (d.month - 1) + (argc > 1 ? integerOf(argv[1]) : 0);
    const int64_t year = month / 12;
    if (month < 0 || year < 1 || year > 9999)
        throw SqlError("Adding a value to a 'date' column caused an overflow.", err::DateOverflow);
    DateTimeParts r;
    r.year = static_cast<int>(year);
    r.month = static_cast<int>(month % 12) + 1;
    r.day = daysInMonth(r.year, r.month);
    resultText(ctx, storeDateTime(r, DateTimeForm::Date));
}

// ============================================================================ FORMAT

struct Culture {
    char decimal = '.';
    char group = ',';
    const char *currency = "$";
    bool currencyAfter = false;
    const char *const *months = nullptr;
    const char *const *days = nullptr;
    const char *shortDate = "M/d/yyyy";
    const char *longDate = "dddd, MMMM d, yyyy";
    const char *shortTime = "h:mm tt";
    const char *longTime = "h:mm:ss tt";
};

const char *const kMonthsEn[] = {"January", "February", "March", "April", "May", "June", "July",
                                 "August", "September", "October", "November", "December"};
const char *const kDaysEn[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kMonthsPt[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho",
                                 "agosto", "setembro", "outubro", "novembro", "dezembro"};
const char *const kDaysPt[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira", "quinta-feira",
                               "sexta-feira", "sábado"};

std::optional<Culture> cultureNamed(const std::string &name)
{
    const std::string n = lower(name);
    Culture c;
    c.months = kMonthsEn;
    c.days = kDaysEn;
    if (n.empty() || n == "en-us" || n == "en") return c;
    if (n == "pt-br" || n == "pt") {
        c.decimal = ',';
        c.group = '.';
        c.currency = "R$ ";
        c.months = kMonthsPt;
        c.days = kDaysPt;
        c.shortDate = "dd/MM/yyyy";
        c.longDate = "dddd, d' de 'MMMM' de 'yyyy";
        c.shortTime = "HH:mm";
        c.longTime = "HH:mm:ss";
        return c;
    }
    if (n == "en-gb") {
        c.currency = "£";
        c.shortDate = "dd/MM/yyyy";
        c.longDate = "dd MMMM yyyy";
        c.shortTime = "HH:mm";
        c.longTime = "HH:mm:ss";
        return c;
    }
    if (n == "de-de" || n == "de") {
        c.decimal = ',';
        c.group = '.';
        c.shortDate = "dd.MM.yyyy";
        c.shortTime = "HH:mm";
        c.longTime = "HH:mm:ss";
        return c;
    }
    return std::nullopt;
}

std::string pad(int64_t v, size_t width)
{
    std::string s = std::to_string(v < 0 ? -v : v);
    if (s.size() < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// .NET custom date format: yyyy yy MM M MMM MMMM dd d ddd dddd HH H hh h mm m ss s fff ff f tt,
// 'quoted' text and \x escapes; anything else is copied.
std::string formatDate(const DateTimeParts &d, const std::string &pattern, const Culture &c)
{
    std::string out;
    const int weekday = static_cast<int>(((dayNumber(d.year, d.month, d.day) % 7) + 7 + 1) % 7); // 1900-01-01 was a Monday
    size_t i = 0;
    while (i < pattern.size()) {
        const char ch = pattern[i];
        size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == ch) ++n;
        switch (ch) {
        case 'y':
            out += n <= 2 ? pad(d.year % 100, n) : pad(d.year, n);
            break;
        case 'M':
            if (n >= 4) out += c.months[d.month - 1];
            else if (n == 3) out += std::string(c.months[d.month - 1]).substr(0, 3);
            else out += pad(d.month, n);
            break;
        case 'd':
            if (n >= 4) out += c.days[weekday];
            else if (n == 3) out += std::string(c.days[weekday]).substr(0, 3);
            else out += pad(d.day, n);
            break;
        case 'H': out += pad(d.hour, std::min<size_t>(n, 2)); break;
        case 'h': out += pad(d.hour % 12 == 0 ? 12 : d.hour % 12, std::min<size_t>(n, 2)); break;
        case 'm': out += pad(d.minute, std::min<size_t>(n, 2)); break;
        case 's': out += pad(d.second, std::min<size_t>(n, 2)); break;
        case 'f':
        case 'F': {
            std::string ms = pad(d.millisecond, 3) + "0000";
            out += ms.substr(0, std::min<size_t>(n, 7));
            break;
        }
        case 't': out += n == 1 ? std::string(d.hour < 12 ? "A" : "P") : std::string(d.hour < 12 ? "AM" : "PM"); break;
        case '\'':
        case '"': {
            size_t end = pattern.find(ch, i + 1);
            if (end == std::string::npos) end = pattern.size();
            out += pattern.substr(i + 1, end - i - 1);
            i = std::min(end + 1, pattern.size());
            continue;
        }
        case '\\':
            if (i + 1 < pattern.size()) out += pattern[i + 1];
            i += 2;
            continue;
        default: out.append(n, ch); break;
        }
        i += n;
    }
    return out;
}

// Digits of |v| rounded to `decimals` places, with the culture's separators.
std::string fixed(double v, int decimals, bool grouped, const Culture &c)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(roundDecimal(v, decimals)));
    std::string s = buf;
    size_t dot = s.find('.');
    std::string integral = s.substr(0, dot), frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    if (grouped)
        for (int k = static_cast<int>(integral.size()) - 3; k > 0; k -= 3) integral.insert(static_cast<size_t>(k), 1, c.group);
    return frac.empty() ? integral : integral + c.decimal + frac;
}

// .NET custom number format: 0 and # digit places, one '.', ',' grouping (or scaling at the end),
// '%' (times 100), 'quoted' text; the first ';' section only.
std::string formatCustomNumber(double v, std::string pattern, const Culture &c)
{
    size_t semi = pattern.find(';');
    if (semi != std::string::npos) pattern = pattern.substr(0, semi);
    bool percent = pattern.find('%') != std::string::npos;
    if (percent) v *= 100;
    size_t dot = pattern.find('.');
    std::string ip = pattern.substr(0, dot), fp = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool grouped = false;
    for (char ch : ip) {
        if (ch == '0') ++minInt;
        if (ch == ',') grouped = true;
    }
    // a ',' right before the point divides by 1000 per comma
    size_t lastDigit = ip.find_last_of("0#");
    if (lastDigit != std::string::npos)
        for (size_t k = lastDigit + 1; k < ip.size() && ip[k] == ','; ++k) v /= 1000, grouped = false;
    for (char ch : fp) {
        if (ch == '0') ++minFrac, ++maxFrac;
        if (ch == '#') ++maxFrac;
    }
    std::string digits = fixed(v, maxFrac, false, Culture{});
    std::string integral = digits.substr(0, digits.find('.'));
    std::string frac = digits.find('.') == std::string::npos ? "" : digits.substr(digits.find('.') + 1);
    while (static_cast<int>(frac.size()) > minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
    if (integral == "0" && minInt == 0) integral.clear();
    while (static_cast<int>(integral.size()) < minInt) integral.insert(0, 1, '0');
    if (grouped)
        for (int k = static_cast<int>(integral.size()) - 3; k > 0; k -= 3) integral.insert(static_cast<size_t>(k), 1, c.group);
    std::string number = integral + (frac.empty() ? "" : std::string(1, c.decimal) + frac);
    bool negative = v < 0 && (number.find_first_not_of("0.,") != std::string::npos);
    // copy the literal parts of the pattern around the number
    std::string prefix, suffix;
    bool seenDigit = false;
    for (size_t k = 0; k < pattern.size(); ++k) {
        char ch = pattern[k];
        if (ch == '0' || ch == '#' || ch == '.' || ch == ',') {
            seenDigit = true;
            continue;
        }
        std::string lit;
        if (ch == '\'' || ch == '"') {
            size_t end = pattern.find(ch, k + 1);
            if (end == std::string::npos) end = pattern.size();
            lit = pattern.substr(k + 1, end - k - 1);
            k = end;
        } else if (ch == '\\' && k + 1 < pattern.size()) {
            lit = pattern.substr(++k, 1);
        } else {
            lit = std::string(1, ch);
        }
        (seenDigit ? suffix : prefix) += lit;
    }
    return (negative ? "-" : "") + prefix + number + suffix;
}

std::optional<std::string> formatNumber(const Value &value, const std::string &pattern, const Culture &c)
{
    const double v = value.kind() == Value::Kind::Text ? parseNumber(value.asText()).value_or(Value::real(0)).asReal()
                                                       : value.asReal();
    const bool integral = value.kind() == Value::Kind::Int;
    if (pattern.empty()) return std::nullopt;
    const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])));
    const std::string rest = pattern.substr(1);
    const bool standard = rest.empty() || (rest.size() <= 2 && std::all_of(rest.begin(), rest.end(), ::isdigit));
    if (standard && std::string("NCDFPXG").find(kind) != std::string::npos) {
        const int places = rest.empty() ? -1 : std::stoi(rest);
        const std::string sign = v < 0 ? "-" : "";
        switch (kind) {
        case 'N': return sign + fixed(v, places < 0 ? 2 : places, true, c);
        case 'F': return sign + fixed(v, places < 0 ? 2 : places, false, c);
        case 'P': return sign + fixed(v * 100, places < 0 ? 2 : places, true, c) + (c.decimal == ',' ? "%" : "%");
        case 'C': {
            std::string n = fixed(v, places < 0 ? 2 : places, true, c);
            if (v < 0) return c.decimal == ',' ? "-" + std::string(c.currency) + n : "(" + std::string(c.currency) + n + ")";
            return std::string(c.currency) + n;
        }
        case 'D': {
            if (!integral) return std::nullopt;
            std::string n = std::to_string(value.asInt() < 0 ? -value.asInt() : value.asInt());
            if (places > 0 && static_cast<int>(n.size()) < places) n.insert(0, static_cast<size_t>(places) - n.size(), '0');
            return sign + n;
        }
        case 'X': {
            if (!integral) return std::nullopt;
            char buf[32];
            std::snprintf(buf, sizeof buf, pattern[0] == 'x' ? "%llx" : "%llX",
                          static_cast<unsigned long long>(value.asInt()));
            std::string n = buf;
            if (places > 0 && static_cast<int>(n.size()) < places) n.insert(0, static_cast<size_t>(places) - n.size(), '0');
            return n;
        }
        case 'G': {
            std::string n = valueText(value);
            if (c.decimal != '.') std::replace(n.begin(), n.end(), '.', c.decimal);
            return n;
        }
        }
    }
    return formatCustomNumber(v, pattern, c);
}

// vt_format(value, type, pattern[, culture]): FORMAT for dates/times (by the value's SQL Server
// type) and numbers, .NET patterns, cultures en-US (default), pt-BR, en-GB, de-DE. NULL for a
// pattern or culture it cannot read, as SQL Server answers an invalid format.
void fnFormat(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (isNullArg(argv[0]) || isNullArg(argv[2])) return sqlite3_result_null(ctx);
    const std::string type = lower(textOf(argv[1]));
    const std::string pattern = textOf(argv[2]);
    const auto culture = cultureNamed(argc > 3 && !isNullArg(argv[3]) ? textOf(argv[3]) : std::string());
    if (!culture) throw SqlError("'" + textOf(argv[3]) + "' is not a supported culture.", err::UnsupportedCulture);
    const bool isDate = type.rfind("date", 0) == 0 || type == "smalldatetime" || type == "time";
    if (isDate) {
        DateTimeParts d = readDateTime(argValue(argv[0]), contextOf(ctx).conv);
        std::string p = pattern;
        if (p.size() == 1) {
            switch (p[0]) {
            case 'd': p = culture->shortDate; break;
            case 'D': p = culture->longDate; break;
            case 't': p = culture->shortTime; break;
            case 'T': p = culture->longTime; break;
            case 'g': p = std::string(culture->shortDate) + " " + culture->shortTime; break;
            case 'G': p = std::string(culture->shortDate) + " " + culture->longTime; break;
            case 's': p = "yyyy'-'MM'-'dd'T'HH':'mm':'ss"; break;
            case 'u': p = "yyyy'-'MM'-'dd HH':'mm':'ss'Z'"; break;
            case 'M':
            case 'm': p = culture->decimal == ',' ? "d' de 'MMMM" : "MMMM d"; break;
            case 'Y':
            case 'y': p = culture->decimal == ',' ? "MMMM' de 'yyyy" : "MMMM yyyy"; break;
            default: return sqlite3_result_null(ctx);
            }
        }
        return resultText(ctx, formatDate(d, p, *culture));
    }
    const auto text = formatNumber(argValue(argv[0]), pattern, *culture);
    if (!text) return sqlite3_result_null(ctx);
    resultText(ctx, *text);
}

// ============================================================================ STRING_AGG

// vt_string_agg(value, separator[, key, descending]...): the non-NULL values joined by the
// separator, in the order of the keys (NULL keys first; text by the database's collation),
// else in the order they came; NULL when there was none.
struct AggRow {
    std::string text;
    std::vector<Value> keys;
};
struct AggState {
    std::vector<AggRow> rows;
    std::vector<bool> descending;
    std::string separator;
};

int compareKeys(const Value &a, const Value &b)
{
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : a.isNull() ? -1 : 1;
    const bool an = a.kind() == Value::Kind::Int || a.kind() == Value::Kind::Real;
    const bool bn = b.kind() == Value::Kind::Int || b.kind() == Value::Kind::Real;
    if (an && bn) {
        if (a.kind() == Value::Kind::Int && b.kind() == Value::Kind::Int)
            return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
        return a.asReal() < b.asReal() ? -1 : a.asReal() > b.asReal() ? 1 : 0;
    }
    if (an != bn) return an ? -1 : 1;
    return compareText(valueText(a), valueText(b));
}

void stringAggStep(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto **slot = static_cast<AggState **>(sqlite3_aggregate_context(ctx, sizeof(AggState *)));
    if (!slot) return sqlite3_result_error_nomem(ctx);
    if (!*slot) {
        *slot = new AggState;
        (*slot)->separator = textOf(argv[1]);
        for (int i = 2; i + 1 < argc; i += 2) (*slot)->descending.push_back(integerOf(argv[i + 1]) != 0);
    }
    if (isNullArg(argv[0])) return;
    AggRow row;
    row.text = textOf(argv[0]);
    for (int i = 2; i + 1 < argc; i += 2) row.keys.push_back(argValue(argv[i]));
    (*slot)->rows.push_back(std::move(row));
}

void stringAggFinal(sqlite3_context *ctx)
{
    auto **slot = static_cast<AggState **>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<AggState> state(slot ? *slot : nullptr);
    if (!state || state->rows.empty()) return sqlite3_result_null(ctx);
    if (!state->descending.empty()) {
        std::stable_sort(state->rows.begin(), state->rows.end(), [&](const AggRow &a, const AggRow &b) {
            for (size_t k = 0; k < state->descending.size(); ++k) {
                int c = compareKeys(a.keys[k], b.keys[k]);
                if (c != 0) return state->descending[k] ? c > 0 : c < 0;
            }
            return false;
        });
    }
    std::string out;
    for (size_t i = 0; i < state->rows.size(); ++i) {
        if (i) out += state->separator;
        out += state->rows[i].text;
    }
    resultText(ctx, out);
}

void stringAggStepGuarded(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guardedCall<stringAggStep>(ctx, argc, argv);
}

struct Entry {
    const char *name;
    int args;
    Function fn;
};

const Entry kEntries[] = {
    {"vt_intcheck", 2, guardedCall<fnIntCheck>},
    {"vt_xor", 2, guardedCall<fnXor>},
    {"vt_stuff", 4, guardedCall<fnStuff>},
    {"vt_eomonth", 1, guardedCall<fnEoMonth>},
    {"vt_eomonth", 2, guardedCall<fnEoMonth>},
    {"vt_format", 3, guardedCall<fnFormat>},
    {"vt_format", 4, guardedCall<fnFormat>},
};

} // namespace

void registerBuiltins(sqlite3 *db, RuntimeContext *ctx)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const auto &e : kEntries) {
        if (sqlite3_create_function_v2(db, e.name, e.args, flags, ctx, e.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw SqlError(std::string("Cannot register ") + e.name + ": " + sqlite3_errmsg(db));
    }
    if (sqlite3_create_function_v2(db, "vt_string_agg", -1, SQLITE_UTF8, ctx, nullptr, stringAggStepGuarded,
                                   stringAggFinal, nullptr) != SQLITE_OK)
        throw SqlError(std::string("Cannot register vt_string_agg: ") + sqlite3_errmsg(db));
}

} // namespace vantiro::engine
