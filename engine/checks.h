// CHECK constraints: a catalogue row (xtype 'C', its condition as written) and two SQLite triggers
// that test each inserted or updated row against the translated condition, failing the statement
// with SQL Server's 547 message when the condition is false (NULL passes, as on SQL Server).
#pragma once

#include "ast.h"
#include "catalog.h"
#include "state.h"

#include <optional>
#include <string>

namespace vantiro::engine {

struct CheckTarget {
    std::string database; // canonical name ("tempdb" for #temp tables)
    std::string schema;   // SQLite schema
    std::string table;
    int64_t tableId = 0;
    bool temp = false;
};

// Adds the constraint `k` (kind Check; `column` for one written after a column). With `checkRows`
// the rows already in the table must pass, else 547 "The ALTER TABLE statement conflicted ...".
void addCheckConstraint(Catalog &catalog, SessionState &state, const CheckTarget &target, const ast::TableConstraint &k,
                        const std::string &column, bool checkRows, int line);

// Name of a CHECK constraint of the table whose condition names `column`, or "".
std::string checkOnColumn(Catalog &catalog, const std::string &schema, int64_t tableId, const std::string &column);

// Drops the constraint with object id `id` (its triggers and catalogue row).
void dropCheckConstraint(Catalog &catalog, const std::string &schema, int64_t id);

// sys.check_constraints of the database whose SQLite schema is `schema`.
std::optional<ResolvedTable> checkConstraintsView(Catalog &catalog, const std::string &schema,
                                                  const std::string &database);

} // namespace vantiro::engine
