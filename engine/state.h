// What a session remembers between statements: current database, SET options, variables,
// the batch's parameters, and the counters that @@ functions report.
#pragma once

#include "control.h"
#include "session.h"
#include "sqltypes.h"
#include "value.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantiro::engine {

class ModuleHost;

struct Variable {
    TypeSpec type;
    Value value;
};

struct SessionState {
    std::string database = "master";
    ConvContext conv;
    bool nocount = false;
    std::map<std::string, Variable> variables; // lower-case name with '@'; cleared at each batch
    Params params;                             // the batch's named parameters
    int64_t rowcount = 0;                      // @@ROWCOUNT
    std::optional<int64_t> identity;           // SCOPE_IDENTITY(): the last value of this scope
    std::optional<int64_t> lastIdentity;       // @@IDENTITY: the last value of any scope (a trigger's too)
    int trancount = 0;                         // @@TRANCOUNT
    int lockTimeout = 10000;                   // @@LOCK_TIMEOUT: ms a lock is waited for, -1 without limit
    std::string identityInsert;                // "schema.table" (lower) with IDENTITY_INSERT ON
    std::string identityInsertName;            // that table as "database.schema.table", for messages
    std::string machineName;
    std::string language = "us_english";
    ControlState control;                      // errors, procedures and XACT_ABORT across statements
    std::vector<std::string> tableVariables;   // their #temp tables ("#@t"); dropped when the next batch starts
    ModuleHost *modules = nullptr;             // user functions and triggers of the session (functions.h)
    bool opaqueVariables = false;              // translations keep variables as parameters, not values (function bodies)
};

} // namespace vantiro::engine
