// Date and time: reading date/time strings, the stored texts datetime values are kept as,
// and CONVERT's date/time styles.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <cmath>
#include <cstdio>

namespace vantiro::engine {

namespace typesimpl {

namespace {

// Turns date and time text into calendar fields, and turns those fields into day counts, canonical
// stored strings and styled output. Free-form text goes through a Scanner that parseDateTimeText
// hands to one date parser, chosen by the leading digits, and then to parseTime. readDateTime and
// formatDateTime try the fixed stored layout first and fall back to that free-form path.
// Arithmetic goes through a signed count of days or milliseconds from 1900-01-01, so carries cross
// days, months and years without special cases. Division there rounds toward negative infinity,
// which keeps the time of day non-negative for moments before 1900.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
const char *const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
// The pivot is 50: 49 becomes 2049 and 50 becomes 1950. Callers pass at most two digits.
int twoDigitYear(int y) { return y < 50 ? 2000 + y : 1900 + y; }

// A cursor over a date/time string.
struct Scanner {
    // The scanner only views the text, so the caller's string must outlive it. Copying a scanner
    // is cheap and gives a probe that can read ahead without moving the original.
    std::string_view s;
    size_t i = 0;

    bool end() const { return i >= s.size(); }
    // Past the end this yields '\0' instead of reading out of bounds, so callers can test for a
    // separator without checking end() first.
    char peek(size_t ahead = 0) const { return i + ahead < s.size() ? s[i + ahead] : '\0'; }
    void skipBlanks() { while (!end() && isBlank(s[i])) ++i; }
    bool eat(char c) { if (peek() == c) { ++i; return true; } return false; }
    // Reads up to maxDigits digits; count receives how many were read.
    int number(int &count, int maxDigits = 9)
    {
        // The cap of nine digits keeps v within int. Digits beyond maxDigits stay unread, so a
        // caller that must refuse longer runs has to look at what follows. A count of 0 tells a
        // missing number from a real zero.
        int v = 0;
        count = 0;
        while (!end() && isDigit(s[i]) && count < maxDigits) {
            v = v * 10 + (s[i++] - '0');
            ++count;
        }
        return v;
    }
    std::string_view word()
    {
        // Returns an empty view, with the cursor unmoved, when no letter is next.
        const size_t start = i;
        while (!end() && isAsciiAlpha(s[i]))
            ++i;
        return s.substr(start, i - start);
    }
    size_t digitsAhead() const
    {
        size_t n = 0;
        while (i + n < s.size() && isDigit(s[i + n]))
            ++n;
        return n;
    }
};

int monthFromName(std::string_view w)
{
    // Accepts the full name or exactly its first three letters, so "Dec" and "December" match but
    // "Dece" does not. Returns 1 to 12, or 0 for no match.
    for (int m = 0; m < 12; ++m) {
        const std::string_view full = kMonthNames[m];
        if (iequals(w, full) || (w.size() == 3 && iequals(w, full.substr(0, 3))))
            return m + 1;
    }
    // The one four-letter abbreviation accepted; the loop above matches only three letters or the
    // whole name.
    if (iequals(w, "sept"))
        return 9;
    return 0;
}

// hh[:mi[:ss[.fff | :mmm]]] [AM|PM]   (an hour alone needs AM/PM)
DateParse parseTime(Scanner &sc, DateTimeParts &p)
{
    // Fields are collected in locals and copied to p only after every check passes, so a failed
    // attempt leaves p as it was. The scanner does move on failure, which is why a caller that
    // wants to retry passes a copy.
    int n = 0;
    int hour = sc.number(n, 2);
    if (n == 0)
        return DateParse::Syntax;
    int minute = 0, second = 0, ms = 0;
    bool colon = false;
    if (sc.eat(':')) {
        colon = true;
        minute = sc.number(n, 2);
        if (n == 0)
            return DateParse::Syntax;
        if (sc.eat(':')) {
            second = sc.number(n, 2);
            if (n == 0)
                return DateParse::Syntax;
            if (sc.eat('.')) {
                int digits = 0;
                while (!sc.end() && isDigit(sc.peek())) {
                    // Digits after the third are consumed but dropped, so .1239 gives 123 ms with
                    // no rounding.
                    if (digits < 3)
                        ms = ms * 10 + (sc.peek() - '0');
                    ++digits;
                    ++sc.i;
                }
                // A fraction after '.' is scaled to milliseconds: ".5" is 5 with one digit read,
                // multiplied by 10 twice to give 500.
                for (int d = std::min(digits, 3); d < 3; ++d)
                    ms *= 10;
            } else if (sc.eat(':')) {
                // After a colon the number is a plain count of milliseconds, so ":5" means 5 ms
                // where ".5" means 500 ms.
                ms = sc.number(n, 3);
                if (n == 0)
                    return DateParse::Syntax;
            }
        }
    }
    sc.skipBlanks();
    const size_t mark = sc.i;
    const std::string_view w = sc.word();
    if (iequals(w, "AM") || iequals(w, "PM")) {
        if (hour > 12)
            return DateParse::Syntax;
        // 12 is the zero hour of each half-day: 12 AM becomes 0, and 12 PM becomes 0 + 12 = 12.
        if (hour == 12)
            hour = 0;
        if (iequals(w, "PM"))
            hour += 12;
    } else {
        // The word was not AM or PM, so it and the blanks' end position are restored for the
        // caller to judge. Without a colon the lone number is no time at all.
        sc.i = mark;
        if (!colon)
            return DateParse::Syntax;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return DateParse::Syntax;
    p.hour = hour;
    p.minute = minute;
    p.second = second;
    p.millisecond = ms;
    return DateParse::Ok;
}

bool looksLikeTime(const Scanner &sc)
{
    // Tells a time from a date without consuming anything: one or two digits followed by ':' or by
    // AM/PM, with blanks allowed before the latter. "10:30" and "10 PM" qualify, "10/12" does not.
    const size_t n = sc.digitsAhead();
    if (n == 0 || n > 2)
        return false;
    if (sc.peek(n) == ':')
        return true;
    Scanner probe = sc;
    probe.i += n;
    probe.skipBlanks();
    const std::string_view w = probe.word();
    return iequals(w, "AM") || iequals(w, "PM");
}

DateParse setDate(DateTimeParts &p, int y, int m, int d)
{
    // The month test comes before daysInMonth, and a bad date is reported as Range, not Syntax,
    // because the text was well formed. p is changed only on success.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return DateParse::Range;
    p.year = y;
    p.month = m;
    p.day = d;
    return DateParse::Ok;
}

// Numeric date with separators: the order of the parts follows the DATEFORMAT unless the
// first part has four digits (then it is year-month-day).
DateParse parseNumericDate(Scanner &sc, DateFormat fmt, DateTimeParts &p)
{
    int c1 = 0, c2 = 0, c3 = 0;
    const int n1 = sc.number(c1, 4);
    // Whichever separator comes first must also be the second one, so "12/14-2026" is a syntax
    // error.
    const char sep = sc.peek();
    if (sep != '/' && sep != '-' && sep != '.')
        return DateParse::Syntax;
    ++sc.i;
    const int n2 = sc.number(c2, 4);
    if (c2 == 0 || c2 > 2 || !sc.eat(sep))
        return DateParse::Syntax;
    // The last part may have one, two or four digits, but at most two when a four-digit year came
    // first, since it is then the day.
    const int n3 = sc.number(c3, 4);
    if (c3 == 0 || c3 == 3 || (c1 == 4 && c3 > 2))
        return DateParse::Syntax;
    if (c1 == 4)
        return setDate(p, n1, n2, n3);
    if (c1 == 3)
        return DateParse::Syntax;
    const int vals[3] = {n1, n2, n3};
    const int counts[3] = {c1, c2, c3};
    // Indexed by the numeric value of DateFormat, so the entries must stay in the order of its
    // enumerators.
    static const char *orders[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
    const char *order = orders[static_cast<int>(fmt)];
    int y = 0, m = 0, d = 0;
    // Each letter of the order says what the part in that position is. With "dmy", 12/14/2026
    // gives day 12 and month 14, which setDate then reports as Range; with "mdy" it is December
    // 14.
    for (int k = 0; k < 3; ++k) {
        switch (order[k]) {
        case 'y':
            if (counts[k] == 4) y = vals[k];
            else if (counts[k] <= 2) y = twoDigitYear(vals[k]);
            else return DateParse::Syntax;
            break;
        case 'm': if (counts[k] > 2) return DateParse::Syntax; m = vals[k]; break;
        case 'd': if (counts[k] > 2) return DateParse::Syntax; d = vals[k]; break;
        }
    }
    return setDate(p, y, m, d);
}

// Dates with a month name: "Dec 14 2026", "14 Dec 2026", "December 14, 2026", "14-Dec-2026", "Dec 2026".
DateParse parseAlphaDate(Scanner &sc, DateTimeParts &p)
{
    int month = 0;
    int nums[2] = {0, 0};
    int counts[2] = {0, 0};
    int found = 0;
    // Collects one month name and up to two numbers in whatever order they come, skipping
    // separators. It stops at a time or an unknown word and leaves that for parseDateTimeText.
    for (;;) {
        while (!sc.end() && (isBlank(sc.peek()) || sc.peek() == ',' || sc.peek() == '-' || sc.peek() == '/'
                             || sc.peek() == '.'))
            ++sc.i;
        if (sc.end())
            break;
        if (isDigit(sc.peek())) {
            // A number counts as a time only once a month and another number have been read. In
            // "Dec 14 2026 10:30" the loop stops at 10, which would otherwise be a third number
            // and a syntax error.
            if (looksLikeTime(sc) && month != 0 && found > 0)
                break;
            if (found == 2)
                return DateParse::Syntax;
            nums[found] = sc.number(counts[found], 4);
            ++found;
            // number() stops after four digits, so a digit still waiting means a run of five or
            // more.
            if (isDigit(sc.peek()))
                return DateParse::Syntax;
        } else if (isAsciiAlpha(sc.peek())) {
            const size_t mark = sc.i;
            const int m = monthFromName(sc.word());
            // An unknown word, or a second month name, is put back so the caller sees it and
            // rejects it if it is no time.
            if (m == 0 || month != 0) {
                sc.i = mark;
                break;
            }
            month = m;
        } else {
            break;
        }
    }
    if (month == 0 || found == 0)
        return DateParse::Syntax;
    int year = 0, day = 1;
    // A single number must be a four-digit year, and the day stays 1: "Dec 2026" is December 1,
    // while "Dec 14" is refused.
    if (found == 1) {
        if (counts[0] != 4)
            return DateParse::Syntax;
        year = nums[0];
    } else if (counts[0] == 4 || counts[1] == 4) {
        // The four-digit number is the year wherever it stands, so "Dec 14 2026" and "Dec 2026 14"
        // give the same date. If both have four digits, the day check below refuses them.
        const int yi = counts[0] == 4 ? 0 : 1;
        year = nums[yi];
        day = nums[1 - yi];
        if (counts[1 - yi] > 2)
            return DateParse::Syntax;
    } else {
        if (counts[0] > 2 || counts[1] > 2)
            return DateParse::Syntax;
        // With no four-digit number the first is the day and the second the year: "Dec 14 26" is
        // December 14, 2026.
        day = nums[0];
        year = twoDigitYear(nums[1]);
    }
    return setDate(p, year, month, day);
}
std::string twoDigits(int v)
{
    // The width in these three helpers is a minimum: shorter values are zero-padded, longer ones
    // are not cut to it.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string fourDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

std::string threeDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", v);
    return buf;
}

} // namespace

int64_t totalMs(const DateTimeParts &p)
{
    // Milliseconds from 1900-01-01 00:00, negative for earlier moments. The multiplication by an
    // int64_t keeps the time part from being computed in int.
    return dayNumber(p.year, p.month, p.day) * kMsPerDay
        + ((p.hour * 60 + p.minute) * 60 + p.second) * int64_t(1000) + p.millisecond;
}

DateTimeParts fromTotalMs(int64_t ms)
{
    // Floors the day and keeps the remainder non-negative, so the two agree: -1 ms is day -1 with
    // the last millisecond left over, 1899-12-31 23:59:59.999.
    const int64_t days = floorDiv(ms, kMsPerDay);
    int64_t rest = ms % kMsPerDay; // not ms - days * kMsPerDay, which overflows near the ends of int64
    if (rest < 0) rest += kMsPerDay;
    DateTimeParts p = fromDayNumber(days);
    p.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

DateParse parseDateTimeText(std::string_view text, DateFormat fmt, DateTimeParts &out)
{
    // Fields the text doesn't give keep these defaults: a time alone falls on 1900-01-01, a date
    // alone at midnight, and blank text yields the defaults unchanged. out is written only on
    // success.
    DateTimeParts p; // 1900-01-01 00:00:00.000
    Scanner sc{trimBlanks(text)};
    if (sc.end()) {
        out = p;
        return DateParse::Ok;
    }
    if (looksLikeTime(sc)) {
        // Tried on a copy, because the text counts as a bare time only if nothing but blanks
        // follows; otherwise sc must still be at the start for the date parsers.
        Scanner probe = sc;
        if (parseTime(probe, p) == DateParse::Ok) {
            probe.skipBlanks();
            if (probe.end()) {
                out = p;
                return DateParse::Ok;
            }
        }
    }
    DateParse r;
    bool iso = false;
    // The length of the leading digit run, together with the character after it, selects the date
    // parser.
    const size_t lead = sc.digitsAhead();
    if (lead == 4 && (sc.peek(4) == '\0' || isBlank(sc.peek(4)))) { // a year alone: January 1st
        int n = 0;
        r = setDate(p, sc.number(n, 4), 1, 1);
    } else if (lead == 8 || lead == 6) {
        int n = 0;
        // Unseparated digits are year, month, day whatever the DATEFORMAT: 20261214 and 261214
        // both give December 14, 2026.
        const int y = lead == 8 ? sc.number(n, 4) : twoDigitYear(sc.number(n, 2));
        const int m = sc.number(n, 2);
        const int d = sc.number(n, 2);
        r = setDate(p, y, m, d);
        iso = true;
    } else if (lead > 0 && (sc.peek(lead) == '/' || sc.peek(lead) == '-' || sc.peek(lead) == '.')) {
        iso = lead == 4;
        r = parseNumericDate(sc, fmt, p);
    } else {
        r = parseAlphaDate(sc, p);
    }
    if (r == DateParse::Syntax)
        return r;
    // An out-of-range date is held back until the rest is checked, so bad syntax wins: "2026-02-30
    // 10:30" is Range, but "2026-02-30 abc" is Syntax.
    const DateParse dateResult = r;
    // Optional time after blanks (or 'T' after an ISO date).
    const bool t = iso && (sc.peek() == 'T' || sc.peek() == 't');
    if (t)
        ++sc.i;
    else
        sc.skipBlanks();
    if (!sc.end()) {
        // Looks at the previous character instead of whether skipBlanks moved, since
        // parseAlphaDate may already have consumed the blanks before the time.
        if (!t && sc.i > 0 && !isBlank(sc.s[sc.i - 1]))
            return DateParse::Syntax;
        if (parseTime(sc, p) != DateParse::Ok)
            return DateParse::Syntax;
        sc.skipBlanks();
        if (!sc.end())
            return DateParse::Syntax;
    } else if (t) {
        // A 'T' promises a time, so "2026-12-14T" is refused.
        return DateParse::Syntax;
    }
    if (dateResult != DateParse::Ok)
        return dateResult;
    out = p;
    return DateParse::Ok;
}

// datetime keeps time in 1/300 second ticks: .001 reads as .000, .002 as .003, .005 as .007.
DateTimeParts roundToDateTimeTicks(const DateTimeParts &p)
{
    // Rounds to the nearest tick and then back to whole milliseconds, so the last digit ends up 0,
    // 3 or 7. For 999 the tick is 300 and ms becomes 1000.
    const int ticks = static_cast<int>(std::lround(p.millisecond * 0.3));
    const int ms = static_cast<int>(std::lround(ticks * 10.0 / 3.0));
    if (ms == p.millisecond)
        return p;
    DateTimeParts q = p;
    q.millisecond = 0;
    // Adding through the total lets 1000 ms carry: 23:59:59.999 becomes midnight of the next day.
    return fromTotalMs(totalMs(q) + ms);
}

DateTimeParts roundToMinute(const DateTimeParts &p)
{
    // The threshold is 29.999 seconds, not 30: 10:15:29.998 gives 10:15 and 10:15:29.999 gives
    // 10:16. Rounding up goes through the total so it can carry into the next hour or day.
    const bool up = p.second * 1000 + p.millisecond >= 29999;
    DateTimeParts q = p;
    q.second = 0;
    q.millisecond = 0;
    return up ? fromTotalMs(totalMs(q) + 60000) : q;
}
DateTimeParts partsFromDays(double days)
{
    // The fraction is the time of day, counted forward even for negatives: 1.5 is 1900-01-02 12:00
    // and -0.25 is 1899-12-31 18:00.
    return fromTotalMs(std::llround(days * kMsPerDay));
}

} // namespace typesimpl

using namespace typesimpl;

std::optional<DateFormat> parseDateFormat(std::string_view text)
{
    static const std::pair<const char *, DateFormat> names[] = {
        {"mdy", DateFormat::mdy}, {"dmy", DateFormat::dmy}, {"ymd", DateFormat::ymd},
        {"ydm", DateFormat::ydm}, {"myd", DateFormat::myd}, {"dym", DateFormat::dym},
    };
    // Surrounding blanks are ignored; text that names none of the six orders gives nullopt,
    // leaving the error to the caller.
    const std::string_view t = trimBlanks(text);
    for (const auto &[name, fmt] : names)
        if (iequals(t, name))
            return fmt;
    return std::nullopt;
}
int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month out of range gives 0 days, so no day number can pass a check against it, and the
    // table is never indexed outside its bounds.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

int64_t dayNumber(int year, int month, int day)
{
    // days from the civil calendar (proleptic Gregorian), shifted so 1900-01-01 is day 0
    const int64_t y = static_cast<int64_t>(year) - (month <= 2);
    // Years here start in March, which puts the leap day last, and are grouped in 400-year cycles
    // of 146097 days. For 1900-01-01, y is 1899, era 4 and yoe 299.
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    // Days before the month, counted from March 1: April has mp 1 and gives (153 + 2) / 5 = 31.
    // The formula reproduces the 31/30 pattern without a table.
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t sinceEpoch = era * 146097 + doe - 719468; // days since 1970-01-01
    return sinceEpoch + 25567;
}

DateTimeParts fromDayNumber(int64_t days)
{
    // Undoes dayNumber step by step, so the offsets here must match the ones there.
    const int64_t z = days - 25567 + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections remove leap days before dividing by 365. The last term matters only on the
    // cycle's final day: for doe 146096 it gives 145999 / 365 = 399, where 146000 would give a
    // year of 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    DateTimeParts p;
    // January and February belong to the March-based year before, so one is added back for them.
    p.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    p.month = static_cast<int>(m);
    p.day = static_cast<int>(d);
    p.hour = p.minute = p.second = p.millisecond = 0;
    return p;
}

std::optional<DateTimeParts> parseStoredDateTime(std::string_view s, DateTimeForm *form)
{
    // Indexes s without a bounds check; the size tests below must run before date or time is
    // called. Only digits pass, so signs and blanks are refused.
    auto num = [&](size_t at, size_t len, int &out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!isDigit(s[i]))
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    DateTimeParts p;
    auto date = [&](size_t at) {
        return num(at, 4, p.year) && s[at + 4] == '-' && num(at + 5, 2, p.month) && s[at + 7] == '-'
            && num(at + 8, 2, p.day) && p.month >= 1 && p.month <= 12 && p.day >= 1
            && p.day <= daysInMonth(p.year, p.month);
    };
    auto time = [&](size_t at) {
        return num(at, 2, p.hour) && s[at + 2] == ':' && num(at + 3, 2, p.minute) && s[at + 5] == ':'
            && num(at + 6, 2, p.second) && s[at + 8] == '.' && num(at + 9, 3, p.millisecond) && p.hour < 24
            && p.minute < 60 && p.second < 60;
    };
    // The exact lengths 23, 10 and 12 tell the three forms apart, so at most one is tried and p
    // never mixes fields from a failed form. form may be null, and is left alone when nothing
    // matches.
    if (s.size() == 23 && date(0) && s[10] == ' ' && time(11)) {
        if (form)
            *form = DateTimeForm::DateTime;
        return p;
    }
    if (s.size() == 10 && date(0)) {
        if (form)
            *form = DateTimeForm::Date;
        return p;
    }
    if (s.size() == 12 && time(0)) {
        if (form)
            *form = DateTimeForm::Time;
        return p;
    }
    return std::nullopt;
}

DateTimeParts readDateTime(const Value &v, const ConvContext &ctx)
{
    switch (v.kind()) {
    case Value::Kind::Text: {
        // The stored layout is tried first, so such text reads the same under every DATEFORMAT.
        // Text of that shape with an impossible day, such as 2026-02-30, falls through to the
        // parser below and is reported as out of range.
        if (auto p = parseStoredDateTime(v.asText()))
            return *p;
        DateTimeParts p;
        const DateParse r = parseDateTimeText(v.asText(), ctx.dateFormat, p);
        if (r == DateParse::Range)
            fail(err::DateOutOfRange,
                 "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
        if (r != DateParse::Ok)
            fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
        return p;
    }
    case Value::Kind::Int:
    case Value::Kind::Real: {
        // Numbers are days since 1900-01-01, with fractions as time of day. The year check holds
        // the result to the four digits that the stored form has room for.
        const DateTimeParts p = partsFromDays(v.asReal());
        if (p.year < 1 || p.year > 9999)
            overflow("expression", "datetime");
        return p;
    }
    default:
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
    }
}

std::string storeDateTime(const DateTimeParts &d, DateTimeForm form)
{
    // Zero padding gives the exact lengths parseStoredDateTime expects, and for years 1 to 9999 it
    // makes strings of one form sort in time order. The two functions must change together.
    const std::string date = fourDigits(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
    const std::string time =
        twoDigits(d.hour) + ":" + twoDigits(d.minute) + ":" + twoDigits(d.second) + "." + threeDigits(d.millisecond);
    switch (form) {
    case DateTimeForm::Date: return date;
    case DateTimeForm::Time: return time;
    default: return date + " " + time;
    }
}

std::string formatDateTime(std::string_view stored, int style)
{
    DateTimeParts p;
    // Text not in stored form is read as year-month-day, independent of the session's DATEFORMAT.
    // Both parsers give a month of 1 to 12, which the month name lookup below relies on.
    if (auto s = parseStoredDateTime(stored))
        p = *s;
    else if (parseDateTimeText(stored, DateFormat::ymd, p) != DateParse::Ok)
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");

    const std::string yyyy = fourDigits(p.year), yy = twoDigits(p.year % 100);
    const std::string mm = twoDigits(p.month), dd = twoDigits(p.day);
    const std::string mon = std::string(kMonthNames[p.month - 1]).substr(0, 3);
    const std::string hms = twoDigits(p.hour) + ":" + twoDigits(p.minute) + ":" + twoDigits(p.second);
    const std::string mmm = threeDigits(p.millisecond);
    // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const std::string ampm = p.hour < 12 ? "AM" : "PM";
    char buf[64];
    switch (style) {
    case -1: case 0: case 100:
        // Day and hour are padded with a space, not a zero, so the columns line up for one-digit
        // values.
        std::snprintf(buf, sizeof buf, "%s %2d %s %2d:%02d%s", mon.c_str(), p.day, yyyy.c_str(), h12, p.minute,
                      ampm.c_str());
        return buf;
    // In the date-only pairs from here to 112, adding 100 to the style turns a two-digit year into
    // four digits. The styles with a time of day give the same text for both numbers.
    case 1: return mm + "/" + dd + "/" + yy;
    case 101: return mm + "/" + dd + "/" + yyyy;
    case 2: return yy + "." + mm + "." + dd;
    case 102: return yyyy + "." + mm + "." + dd;
    case 3: return dd + "/" + mm + "/" + yy;
    case 103: return dd + "/" + mm + "/" + yyyy;
    case 4: return dd + "." + mm + "." + yy;
    case 104: return dd + "." + mm + "." + yyyy;
    case 5: return dd + "-" + mm + "-" + yy;
    case 105: return dd + "-" + mm + "-" + yyyy;
    case 6: return dd + " " + mon + " " + yy;
    case 106: return dd + " " + mon + " " + yyyy;
    case 7: return mon + " " + dd + ", " + yy;
    case 107: return mon + " " + dd + ", " + yyyy;
    case 8: case 24: case 108: return hms;
    case 9: case 109:
        std::snprintf(buf, sizeof buf, "%s %2d %s %2d:%02d:%02d:%s%s", mon.c_str(), p.day, yyyy.c_str(), h12,
                      p.minute, p.second, mmm.c_str(), ampm.c_str());
        return buf;
    case 10: return mm + "-" + dd + "-" + yy;
    case 110: return mm + "-" + dd + "-" + yyyy;
    case 11: return yy + "/" + mm + "/" + dd;
    case 111: return yyyy + "/" + mm + "/" + dd;
    case 12: return yy + mm + dd;
    case 112: return yyyy + mm + dd;
    case 13: case 113: return dd + " " + mon + " " + yyyy + " " + hms + ":" + mmm;
    case 14: case 114: return hms + ":" + mmm;
    case 20: case 120: return yyyy + "-" + mm + "-" + dd + " " + hms;
    case 21: case 25: case 121: return yyyy + "-" + mm + "-" + dd + " " + hms + "." + mmm;
    case 22:
        std::snprintf(buf, sizeof buf, "%s/%s/%s %2d:%02d:%02d %s", mm.c_str(), dd.c_str(), yy.c_str(), h12,
                      p.minute, p.second, ampm.c_str());
        return buf;
    case 23: return yyyy + "-" + mm + "-" + dd;
    case 126: case 127:
        // The fraction is left out when it is zero: 10:30:00 stays as it is, while half a second
        // later prints 10:30:00.500.
        return yyyy + "-" + mm + "-" + dd + "T" + hms + (p.millisecond ? "." + mmm : std::string());
    default:
        fail(err::InvalidDateStyle, std::to_string(style) + " is not a valid style number when converting from datetime to a character string.");
    }
}

} // namespace vantiro::engine
