// The SQL Server functions and the collation that translated statements call inside SQLite.
#pragma once

#include "sqlerror.h"
#include "sqltypes.h"

#include <functional>
#include <string>

struct sqlite3;
struct sqlite3_context;
struct sqlite3_value;

namespace vantiro::engine {

struct RuntimeContext {
    ConvContext conv;
    // Current local date and time as stored datetime text "YYYY-MM-DD HH:MM:SS.mmm" (GETDATE()).
    std::function<std::string()> now;
};

// The system clock's local date and time as stored datetime text "YYYY-MM-DD HH:MM:SS.mmm".
std::string localNow();

// Registers on `db`, for the context `ctx` (which must outlive the connection's use):
//   collation VT_CI                                 compareText
//   upper(x), lower(x)                              Unicode (override SQLite's ASCII ones)
//   like(pattern, value[, escape])                  likeMatch (overrides SQLite's LIKE)
//   sum(x), avg(x)                                  aggregates exact to 4 decimals for money/decimal
//                                                   values (ten times 0.10 sums to exactly 1.0);
//                                                   integer inputs give an integer sum
//   vt_cast(value, srcType, dstType, style)         convertValue(Cast); srcType '' = unknown,
//                                                   types as TypeSpec::text(); style -1 = none
//   vt_assign(value, srcType, dstType, column)      convertValue(Assign); column only for messages
//   vt_add(a, b)                                    '+' when operand types are not known at translation:
//                                                   text+text joins, numbers add (text side converted,
//                                                   conversion error if it cannot be), a datetime text
//                                                   plus a number adds days; NULL gives NULL
//   vt_getdate()                                    ctx.now()
//   vt_dateadd(part, n, d)  vt_datediff(part, a, b)  vt_datepart(part, d)   part as text: 'day',
//                                                   'dd', 'd', 'month', 'mm', 'm', 'year', 'yy', 'yyyy',
//                                                   'hour', 'hh', 'minute', 'mi', 'n', 'second', 'ss', 's',
//                                                   'millisecond', 'ms', 'week', 'wk', 'ww', 'weekday', 'dw',
//                                                   'dayofyear', 'dy', 'y', 'quarter', 'qq', 'q'; d is stored
//                                                   datetime text or a string converted with ctx.conv
//   vt_datename(part, d)                            month/weekday names in English like SQL Server's default
//   vt_len(s)                                       characters without trailing blanks
//   vt_charindex(needle, hay[, start])              1-based, case-insensitive, 0 when absent
//   vt_replace(s, from, to)                         case-insensitive search
//   vt_substring(s, start, len)                     SQL Server's rules for start <= 0
//   vt_left(s, n), vt_right(s, n), vt_replicate(s, n), vt_space(n), vt_reverse(s)
//   vt_round(x, n[, truncate])                      SQL Server ROUND (negative n allowed)
//   vt_ceiling(x), vt_floor(x)
//   vt_concat(...)                                  CONCAT: NULL counts as ''
//   vt_isnumeric(x), vt_isdate(x)                   1 or 0
//   vt_error(message, number)                       raises that error
// Errors raised inside these functions carry SQL Server's message; sqlite3_errmsg() returns it and
// the engine maps it back to a SqlError with the number given by lastRuntimeErrorNumber().
void registerRuntime(sqlite3 *db, RuntimeContext *ctx);

// Registers (called by registerRuntime; builtins.cpp):
//   vt_intcheck(x, type)                            x when it fits tinyint/smallint/int/bigint, else 8115
//   vt_xor(a, b)                                    a ^ b of integers
//   vt_stuff(s, start, length, insert)              STUFF
//   vt_eomonth(d[, months])                         EOMONTH, a date
//   vt_format(value, type, pattern[, culture])      FORMAT: .NET date and number patterns
//   vt_string_agg(value, sep[, key, desc]...)       STRING_AGG [WITHIN GROUP (ORDER BY key [DESC], ...)]
void registerBuiltins(sqlite3 *db, RuntimeContext *ctx);

// Makes `e` the error of the runtime function call `ctx` (message and number, see lastRuntimeErrorNumber).
void raiseRuntimeError(sqlite3_context *ctx, const SqlError &e);

// The value SQLite passes to a function, as the engine's Value.
Value argValue(sqlite3_value *v);

// Number of the last SqlError raised inside a runtime function on this thread (0 if none since reset).
int lastRuntimeErrorNumber();
void resetRuntimeError();

} // namespace vantiro::engine
