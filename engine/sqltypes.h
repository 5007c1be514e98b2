// SQL Server data types: parsing type texts, how each type is stored in SQLite,
// and the T-SQL conversion rules between values.
//
// Storage representation (what a column of the type holds in the SQLite file):
//   bit, tinyint, smallint, int, bigint        INTEGER (bit is 0 or 1)
//   decimal, numeric, money, smallmoney        REAL rounded to the type's scale (money: 4)
//   float, real                                REAL
//   char, varchar, nchar, nvarchar, text, ntext, uniqueidentifier
//                                              TEXT, UTF-8 (char/nchar padded with blanks to n)
//   datetime, smalldatetime, datetime2         TEXT "YYYY-MM-DD HH:MM:SS.mmm"
//   date                                       TEXT "YYYY-MM-DD"
//   time                                       TEXT "HH:MM:SS.mmm"
//   binary, varbinary, image                   BLOB
#pragma once

#include "value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantiro::engine {

enum class BaseType {
    Bit, TinyInt, SmallInt, Int, BigInt,
    Decimal, Numeric, Money, SmallMoney, Float, Real,
    Char, VarChar, NChar, NVarChar, Text, NText, UniqueIdentifier,
    DateTime, SmallDateTime, DateTime2, Date, Time,
    Binary, VarBinary, Image,
};

// Broad families used by comparison and arithmetic rules.
enum class TypeCategory { Integer, Exact, Approx, String, DateTime, Binary };

struct TypeSpec {
    BaseType base = BaseType::Int;
    int length = 0;    // chars (char types) or bytes (binary types); -1 = MAX; 0 = not applicable
    int precision = 0; // decimal/numeric precision (default 18)
    int scale = 0;     // decimal/numeric scale (default 0); money 4

    // Parses a type text as written in T-SQL: "Varchar(30)", "Money", "decimal(10, 2)",
    // "nvarchar(max)", "int", "DateTime", "double precision"... Case-insensitive.
    // Lengths left out take SQL Server's defaults (char/varchar/binary: 1; decimal: 18,0).
    // Returns nullopt for an unknown type name or malformed arguments.
    static std::optional<TypeSpec> parse(std::string_view text);

    std::string name() const;         // SQL Server's lower-case name: "varchar", "money", "datetime"
    std::string text() const;         // full text: "varchar(30)", "nvarchar(max)", "decimal(10,2)", "money"
    TypeCategory category() const;
    bool isUnicode() const;           // nchar, nvarchar, ntext
    std::string sqliteDecl() const;   // "INTEGER", "REAL", "TEXT COLLATE VT_CI", "TEXT", "BLOB"
    int maxBytes() const;             // syscolumns.length: int 4, money 8, datetime 8, varchar(30) 30,
                                      // nvarchar(30) 60, (max) -1, decimal by precision (5/9/13/17)

    bool operator==(const TypeSpec &o) const
    {
        return base == o.base && length == o.length && precision == o.precision && scale == o.scale;
    }
};

enum class DateFormat { mdy, dmy, ymd, ydm, myd, dym };
std::optional<DateFormat> parseDateFormat(std::string_view text); // "dmy" -> dmy, case-insensitive

struct ConvContext {
    DateFormat dateFormat = DateFormat::mdy;
};

enum class ConvMode {
    Cast,   // CAST/CONVERT: strings are cut to the target length silently
    Assign, // storing into a column: a string longer than the column raises err::Truncation
};

// Converts a value to the storage representation of `target`.
// `source` is the value's SQL Server type when known (it decides, e.g., that a TEXT holding
// "2026-12-14 10:00:00.000" is a datetime being formatted with `style`), or nullptr when unknown:
// then a TEXT value is treated as varchar, INTEGER as int, REAL as float, BLOB as varbinary.
// `style` is CONVERT's style number, -1 when none was given.
// NULL converts to NULL. Errors are SqlError with SQL Server's message and number, e.g.
//   "Conversion failed when converting the varchar value 'abc' to data type int."          (245)
//   "Cannot convert a char value to money. The char value has incorrect syntax."           (235)
//   "Error converting data type varchar to numeric."                                        (8114)
//   "Conversion failed when converting date and/or time from character string."             (241)
//   "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value." (242)
//   "Arithmetic overflow error converting expression to data type int."                     (8115)
//   "String or binary data would be truncated."                                             (8152, Assign only)
// Strings read as numbers may carry surrounding blanks; "0012" reads as 12; bit takes 0, 1, any
// other number as 1, and the strings 'True'/'False' (any case) as well as numeric strings.
// Datetime strings follow `ctx.dateFormat` for numeric day/month/year forms ("14/12/2026",
// "12-14-2026 10:30", "14.12.2026"), and always accept ISO forms ("2026-12-14", "20261214",
// "2026-12-14T10:30:00", with optional ".mmm"), month names ("Dec 14 2026 10:30AM"), and a
// time alone (date 1900-01-01). Dates before 1753-01-01 are out of range for datetime.
Value convertValue(const Value &v, const TypeSpec *source, const TypeSpec &target,
                   const ConvContext &ctx, ConvMode mode = ConvMode::Cast, int style = -1);

// Type of a value whose SQL Server type is unknown (the rule convertValue applies for nullptr).
TypeSpec naturalType(const Value &v);

// The type a comparison or arithmetic between two types is carried out in
// (SQL Server's data type precedence: datetime > float > decimal > money > bigint > int > ... > varchar).
TypeSpec dominantType(const TypeSpec &a, const TypeSpec &b);

// Precision and scale of an exact numeric type as decimal arithmetic sees it (int is (10,0), money (19,4)).
std::pair<int, int> decimalShape(const TypeSpec &t);

// Case-insensitive, accent-sensitive comparison that ignores trailing blanks
// (the collation of every character column; registered in SQLite as VT_CI).
// Orders like Latin1_General_CI_AS: "a" < "á" < "B" < "c".
int compareText(std::string_view a, std::string_view b);

// Upper/lower case over Unicode (UTF-8 in, UTF-8 out).
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// T-SQL LIKE: % and _, [abc], [a-z], [^x], optional escape character; case-insensitive and
// accent-sensitive like compareText.
bool likeMatch(std::string_view value, std::string_view pattern, std::optional<char32_t> escape = std::nullopt);

// Formats a stored datetime text "YYYY-MM-DD HH:MM:SS.mmm" the way CONVERT(varchar, d, style)
// does (style -1/0/100: "Dec 14 2026 10:30AM"; 103: "14/12/2026"; 120: "2026-12-14 10:30:00";
// 121: "2026-12-14 10:30:00.000"; 112: "20261214"; 108: "10:30:00"; 104, 23, 126 likewise).
std::string formatDateTime(std::string_view stored, int style);

// ---------------------------------------------------------------------------------------------
// Helpers shared by the conversions above and the runtime functions (runtime.cpp).

// A calendar date and time of day as datetime values carry them (milliseconds precision).
struct DateTimeParts {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool operator==(const DateTimeParts &) const = default;
};

// How a stored date/time text is laid out.
enum class DateTimeForm { DateTime, Date, Time };

// Reads a stored text "YYYY-MM-DD HH:MM:SS.mmm", "YYYY-MM-DD" or "HH:MM:SS.mmm" (exact layouts only).
std::optional<DateTimeParts> parseStoredDateTime(std::string_view stored, DateTimeForm *form = nullptr);

// Reads a value as a point in time: stored date/time text, any string form convertValue accepts for
// datetime (numeric forms follow ctx.dateFormat), or a number of days since 1900-01-01.
// Years 1..9999 are accepted. Throws SqlError 241 (syntax) or 242 (impossible date).
DateTimeParts readDateTime(const Value &v, const ConvContext &ctx);

// "YYYY-MM-DD HH:MM:SS.mmm", "YYYY-MM-DD", "HH:MM:SS.mmm".
std::string storeDateTime(const DateTimeParts &d, DateTimeForm form = DateTimeForm::DateTime);

// Days since 1900-01-01 (negative before it), and back (time fields of the result are 0).
int64_t dayNumber(int year, int month, int day);
DateTimeParts fromDayNumber(int64_t days);
int daysInMonth(int year, int month);

// UTF-8 <-> code points (malformed bytes read as U+FFFD).
std::u32string toCodePoints(std::string_view s);
std::string fromCodePoints(std::u32string_view s);

// True when two characters are equal under compareText (case ignored, accents kept).
bool sameChar(char32_t a, char32_t b);

// Reads a string as a number the way '+' and aggregates read text operands: surrounding blanks
// allowed; an integer literal that fits 64 bits gives Int, any other decimal or exponent literal
// gives Real; nullopt when the text is not a number.
std::optional<Value> parseNumber(std::string_view s);

// ISNUMERIC: the text converts to int, numeric, money or float (so "$1,000.50" and "1e5" count).
bool isNumericText(std::string_view s);

// Rounds half away from zero to `places` decimals (negative: tens, hundreds...), or cuts when
// `truncate`; works on the value's 15-significant-digit decimal form, so 2.675 rounds to 2.68.
double roundDecimal(double x, int places, bool truncate = false);

// Text of a value as string functions see it: integers in digits, REAL in its shortest
// 15-significant-digit form ("12.5", "0.3"), BLOB bytes as they are, NULL as "".
std::string valueText(const Value &v);

// A LIKE pattern compiled once and matched against many values (likeMatch compiles one per call).
class LikePattern {
public:
    explicit LikePattern(std::string_view pattern, std::optional<char32_t> escape = std::nullopt);
    bool matches(std::string_view value) const;

private:
    struct Token {
        enum Kind : unsigned char { Char, One, Many, Set } kind = Char;
        bool negated = false;
        char32_t ch = 0;                                   // Char
        std::vector<std::pair<char32_t, char32_t>> ranges; // Set: single characters have first == second
    };
    bool tokenMatches(const Token &t, char32_t c) const;
    template <typename Char>
    bool matchChars(std::basic_string_view<Char> value) const; // bytes of ASCII text, or code points
    std::vector<Token> tokens_;
};

} // namespace vantiro::engine
