// Errors raised by the engine, worded and numbered as SQL Server words them.
#pragma once

#include <stdexcept>
#include <string>

namespace vantiro::engine {

namespace err {
constexpr int Syntax = 102;             // Incorrect syntax near '%s'.
constexpr int InvalidColumn = 207;      // Invalid column name '%s'.
constexpr int InvalidObject = 208;      // Invalid object name '%s'.
constexpr int DateConversion = 241;     // Conversion failed when converting date and/or time from character string.
constexpr int DateOutOfRange = 242;     // The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.
constexpr int Conversion = 245;         // Conversion failed when converting the varchar value '%s' to data type int.
constexpr int ArithOverflow = 8115;     // Arithmetic overflow error converting %s to data type %s.
constexpr int MoneyConversion = 235;    // Cannot convert a char value to money. The char value has incorrect syntax.
constexpr int NumericConversion = 8114; // Error converting data type varchar to numeric.
constexpr int Truncation = 8152;        // String or binary data would be truncated.
constexpr int NullInsert = 515;         // Cannot insert the value NULL into column ...
constexpr int DivideByZero = 8134;      // Divide by zero error encountered.
constexpr int ObjectExists = 2714;      // There is already an object named '%s' in the database.
constexpr int PrimaryKey = 2627;        // Violation of PRIMARY KEY constraint ...
constexpr int UniqueIndex = 2601;       // Cannot insert duplicate key row ...
constexpr int DatabaseMissing = 911;    // Database '%s' does not exist. Make sure that the name is entered correctly.
constexpr int DatabaseExists = 1801;    // Database '%s' already exists. Choose a different database name.
constexpr int FileExists = 5170;        // Cannot create file '%s' because it already exists.
constexpr int Cancelled = 3617;         // the batch was stopped by a cancel from the client
constexpr int NestedTooDeeply = 191;   // Some part of your SQL statement is nested too deeply. ...
constexpr int QueryTooComplex = 8623;   // The query processor ran out of internal resources ...
constexpr int NotSupported = 40000;     // engine-specific: a construct outside the supported T-SQL subset
constexpr int General = 50000;
} // namespace err

// Msg 824 for a database file whose header or pages are damaged, naming the file and what to do.
inline std::string damagedFileMessage(const std::string &database, const std::string &file, const std::string &detail)
{
    return (file.empty() ? "The file" : "The file \"" + file + "\"") + " of database '" + database +
           "' is damaged (" + detail + "). Restore the database from a backup copy; keep the damaged file aside.";
}

inline const char *queryTooComplexMessage()
{
    return "The query processor ran out of internal resources and could not produce a query plan. This is a rare "
           "event and only expected for extremely complex queries or queries that reference a very large number of "
           "tables or partitions. Please simplify the query. If you believe you have received this message in error, "
           "contact Customer Support Services for more information.";
}

inline const char *nestedTooDeeplyMessage()
{
    return "Some part of your SQL statement is nested too deeply. Rewrite the query or break it up into smaller queries.";
}

class SqlError : public std::runtime_error {
public:
    explicit SqlError(const std::string &message, int number = err::General, int line = 0)
        : std::runtime_error(message), number_(number), line_(line) {}
    int number() const { return number_; }
    int line() const { return line_; }
    // Severity (level) and state as SQL Server reports them: 16 and 1 unless RAISERROR/THROW said
    // otherwise. `procedure` names the stored procedure that raised it ("" in a batch).
    int severity() const { return severity_; }
    int state() const { return state_; }
    const std::string &procedure() const { return procedure_; }
    SqlError &withSeverity(int severity, int state)
    {
        severity_ = severity;
        state_ = state;
        return *this;
    }
    SqlError &inProcedure(const std::string &name)
    {
        if (procedure_.empty()) procedure_ = name;
        return *this;
    }
    SqlError &atLine(int line)
    {
        if (line_ == 0) line_ = line;
        return *this;
    }

private:
    int number_;
    int line_;
    int severity_ = 16;
    int state_ = 1;
    std::string procedure_;
};

} // namespace vantiro::engine
