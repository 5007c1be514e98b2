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

#include <optional>
#include <string>
#include <string_view>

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

} // namespace vantiro::engine
