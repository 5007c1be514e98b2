// SQL Server's rules for errors and control flow that span statements: what an error ends (the
// statement, the procedure or the batch), the error a CATCH block handles, @@ERROR, @@NESTLEVEL,
// XACT_ABORT and the uncommittable transaction, and the messages RAISERROR builds.
#pragma once

#include "sqlerror.h"
#include "sqltypes.h"
#include "value.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vantiro::engine {

// An error as ERROR_NUMBER(), ERROR_MESSAGE() and the others report it inside CATCH.
struct RaisedError {
    int number = 0;
    int severity = 16;
    int state = 1;
    int line = 0;
    std::string message;
    std::string procedure; // "" outside a stored procedure
};

struct ControlState {
    int lastError = 0;                 // @@ERROR: number of the last statement's error, 0 after success
    std::vector<RaisedError> handling; // errors that running CATCH blocks handle, innermost last
    int nestLevel = 0;                 // @@NESTLEVEL: stored procedures running
    bool xactAbort = false;            // SET XACT_ABORT ON
    bool doomed = false;               // the open transaction can only be rolled back (XACT_STATE() = -1)
    std::string procedure;             // stored procedure running ("" in the batch)
    int64_t procedureId = 0;           // @@PROCID
    std::string tranName;              // name given to the outermost BEGIN TRAN
    std::vector<std::string> savepoints; // SAVE TRAN names, oldest first (lower case)
};

// How far an error reaches when no CATCH takes it.
enum class ErrorReach {
    Statement, // the statement ends; the batch goes on with the next one
    Scope,     // compile-time errors (an unknown table or column): the procedure or batch being run ends,
               // a CATCH of the same procedure cannot take it, one of a caller can
    Batch,     // conversion failures, THROW, nesting past 32: the batch ends
};

// The reach SQL Server gives an error number (errors raised by THROW are told apart by the caller).
ErrorReach errorReach(int number);

// RAISERROR's message: `format` with printf-like %d %i %u %o %x %X %s (flags - + 0 # blank, width,
// precision, '*') filled from `args`; a missing or NULL argument shows "(null)"; %% is one '%'.
std::string raiserrorText(const std::string &format, const std::vector<Value> &args);

// The ERROR_*() functions, XACT_STATE(): value and type for `name` (upper case) when it is one of them.
std::optional<std::pair<Value, TypeSpec>> controlFunction(const std::string &name, const ControlState &control,
                                                          int trancount);

// Standard texts.
namespace msg {
constexpr const char *doomed =
    "The current transaction cannot be committed and cannot support operations that write to the log file. "
    "Roll back the transaction.";
constexpr const char *doomedAtEnd = "Uncommittable transaction is detected at the end of the batch. The transaction is rolled back.";
constexpr const char *nesting = "Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).";
std::string trancountMismatch(int before, int after);
} // namespace msg

} // namespace vantiro::engine
