// User functions and DML triggers of a session.
//
// Both are kept like stored procedures (procedures.h): their text as written in the database's
// __vt_objects (xtype FN scalar function, IF inline table-valued function, TR trigger), parameters
// in __vt_parameters, a trigger's actions and state in __vt_triggers; a definition is parsed once
// per session and again only when its text changes.
//
// A scalar function call translates to vt_udf('database', object id, arguments...): SQLite calls
// back into the session, which runs the body with its own variables. Each statement and expression
// of the body is translated and prepared once (its variables as parameters), so a call per row
// reads no SQL again. An inline table-valued function is expanded into the query that uses it.
//
// A DML trigger sees the rows of its statement through the `inserted` and `deleted` tables: while
// a statement changes a table with triggers, temporary SQLite triggers of the session copy each
// changed row into the session's temporary capture tables, tagged with the trigger nesting level.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "procedures.h"
#include "sqlite.h"
#include "state.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantiro::engine {

// A trigger of a table as the session fires it.
struct TriggerInfo {
    int64_t id = 0;
    std::string name;
    bool onInsert = false, onUpdate = false, onDelete = false;
    bool disabled = false;
};

// What a running trigger shows as `inserted` / `deleted` and UPDATE(column).
struct TriggerScope {
    int nestLevel = 0;                  // @@NESTLEVEL inside the trigger
    std::string database, schema;       // the table's database and SQLite schema
    std::string table;                  // the table's name
    std::string insertedFrom, deletedFrom; // SQL of the two pseudo-tables
    std::set<std::string> updatedColumns;  // lower-case; every column for INSERT
    int64_t triggerId = 0, tableId = 0;
};

class ModuleHost {
public:
    using ErrorMapper = std::function<SqlError(const SqliteError &)>;
    ModuleHost(Catalog &catalog, SessionState &state, ProcedureCache &cache, ErrorMapper mapError);
    ~ModuleHost();
    ModuleHost(const ModuleHost &) = delete;
    ModuleHost &operator=(const ModuleHost &) = delete;

    // Registers vt_udf and vt_capture_level on the session's connection.
    void registerOn(sqlite3 *db);

    // ---- functions -------------------------------------------------------------------------
    // The user function `name` names (FN or IF) in `currentDb`; nullptr when there is none.
    std::shared_ptr<const ProcedureDef> function(const ast::ObjectName &name, const std::string &currentDb);
    // Runs the scalar function `id` of `database` with argument values already of the parameters' types.
    Value callScalar(std::string_view database, int64_t id, std::vector<Value> args);

    // ---- triggers --------------------------------------------------------------------------
    // Enabled triggers of a table (SQLite schema, object id) for an action ("INSERT", "UPDATE", "DELETE").
    std::vector<TriggerInfo> triggersFor(const std::string &schema, int64_t tableId, const std::string &action);
    // Makes the capture of the table's changed rows ready; returns its capture number.
    int prepareCapture(const std::string &schema, const std::string &table, int64_t tableId);
    // Captured rows are tagged with `level` while a statement at that trigger level changes the table
    // (0: not captured).
    void setCaptureLevel(int capture, int level);
    // SQL of the rows captured for `capture` at `level`: inserted (new rows) or deleted (old rows).
    std::string capturedRows(int capture, int level, bool inserted);
    // Forgets the rows captured at `level`.
    void clearCapture(int capture, int level);
    // Triggers running, innermost last.
    std::vector<TriggerScope> &triggerScopes() { return scopes_; }
    const TriggerScope *currentTrigger() const;
    // Triggers changed: the cached lists are read again.
    void forgetTriggers() { triggerGeneration_ = 0; }

    Catalog &catalog() { return cat_; }
    SessionState &state() { return st_; }
    ProcedureCache &cache() { return cache_; }

private:
    struct Compiled;
    struct Capture {
        std::string schema, table;
        int64_t tableId = 0;
        std::string name; // temporary capture table (old and new rows, tagged)
        // the table description it was made for, kept alive so that a new description can never
        // take its address and pass for it
        std::shared_ptr<const TableMeta> meta;
        int level = 0;
    };
    Compiled &compiled(std::string_view database, int64_t id);
    // `c`, its prepared statements dropped when tables or functions changed since they were made
    Compiled &current(Compiled &c);
    std::shared_ptr<const ProcedureDef> load(const std::string &database, int64_t id, const std::string &name,
                                             const std::string &definition);
    void loadTriggers(const std::string &schema);

    Catalog &cat_;
    SessionState &st_;
    ProcedureCache &cache_;
    ErrorMapper mapError_;
    std::map<std::string, std::unique_ptr<Compiled>> compiled_; // "database:id" (lower)
    // the function called last, so that a call per row finds it without building its key
    struct LastCalled {
        std::string database; // as the call names it
        int64_t id = 0;
        Compiled *compiled = nullptr;
    } last_;
    uint64_t triggerGeneration_ = 0;
    std::map<std::string, std::map<int64_t, std::vector<TriggerInfo>>> triggers_; // schema -> table -> triggers
    std::vector<Capture> captures_;
    std::vector<TriggerScope> scopes_;
    int scalarDepth_ = 0;
};

// Refuses what a function body may not hold, as SQL Server does when the function is created
// (Msg 443 for side effects, 444 for a SELECT that returns rows).
void checkFunctionBody(const ast::Stmt &definition);

// Refuses what a trigger body may not hold (a RETURN with a value, Msg 178).
void checkTriggerBody(const ast::Stmt &definition);

} // namespace vantiro::engine
