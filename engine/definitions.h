// Column and constraint definitions as SQL Server keeps and shows them: its normalised text of an
// expression ("([qty]>(0))", "((3))", "(getdate())"), and computed columns (name AS expr
// [PERSISTED]): SQLite generated columns over the translated expression, described in the
// database's __vt_computed table (the expression as written, whether it is persisted).
#pragma once

#include "ast.h"
#include "catalog.h"
#include "runtime.h"
#include "state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace vantiro::engine {

// SQL Server's text of an expression as its catalogue keeps it, without the outer parentheses:
// names in brackets, numbers in parentheses, function names in lower case, no blanks around
// operators ("[qty]>(0) AND [code] like 'A%'"). Throws SqlError for what it cannot write.
std::string sqlServerForm(const ast::Expr &e);

// The definition SQL Server shows for an expression written `text`: "(" + its form + ")"; the
// text as written in parentheses when it cannot be read.
std::string storedDefinition(std::string_view text);

// Registers on `db`:
//   vt_definition(text)   storedDefinition(text); NULL for NULL or ''
//   vt_getdate_gc()       GETDATE() for a computed column (one value per statement)
//   vt_recursion(level, limit)  level, or Msg 530 past a recursive CTE's MAXRECURSION (0: none)
void registerDefinitionFunctions(sqlite3 *db, RuntimeContext *ctx);

// Adds the computed column `c` (c.computed set) at `colid` to the table `table` (object `tableId`)
// of the SQLite schema `schema` and returns its type; Msg 1759 when it names another computed
// column, 4936 when a PERSISTED one reads the clock or another value not fixed by the row, 8183
// for NOT NULL, CHECK or FOREIGN KEY on one that is not PERSISTED. The caller records the column
// itself in __vt_columns.
TypeSpec addComputedColumn(Catalog &catalog, SessionState &state, const std::string &schema, const std::string &table,
                       int64_t tableId, int colid, const ast::ColumnDef &c, int line);

// SQLite's definition of the computed column `c` of `table` of the SQLite schema `schema` ("name
// type GENERATED ALWAYS AS (...) VIRTUAL", or STORED when persisted), for building the table again.
std::string generatedColumnSql(Catalog &catalog, SessionState &state, const std::string &schema, const TableMeta &table,
                               const ColumnMeta &c, int line);

// SQLite's texts that create the indexes and triggers of the table `table` of the SQLite schema
// `schema` again once the table is built anew (they go with the table when it is dropped).
std::vector<std::string> tableDependents(sqlite3 *db, const std::string &schema, const std::string &table, int line);

// Fills ColumnMeta::computed/computedSql of `table` from __vt_computed (files without it have none).
void loadComputedColumns(sqlite3 *db, const std::string &schema, TableMeta &table);

// Forgets the computed column `colid` of the table (its column is dropped by the caller); 0: all
// of them (the table is dropped).
void forgetComputedColumn(sqlite3 *db, const std::string &schema, int64_t tableId, int colid);

// Name of a computed column of `table` whose expression names `column`, or "".
std::string computedOnColumn(const TableMeta &table, const std::string &column);

// sys.computed_columns and sys.default_constraints of the database whose SQLite schema is `schema`.
std::optional<ResolvedTable> definitionsView(Catalog &catalog, const std::string &view, const std::string &schema,
                                             const std::string &database);

} // namespace vantiro::engine
