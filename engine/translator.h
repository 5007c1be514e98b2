// Turns parsed T-SQL queries and data changes into SQLite SQL with SQL Server's semantics:
// names resolved against the catalogue, types inferred, conversions and collations made explicit.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "session.h"
#include "state.h"

#include <string>
#include <vector>

namespace vantiro::engine {

struct OutputColumn {
    ColumnInfo info;
    bool identity = false;       // a direct reference to an identity column (SELECT INTO keeps it)
    long long seed = 1, increment = 1;
};

struct Translated {
    std::string sql;
    std::vector<OutputColumn> columns;  // result columns (SELECT, OUTPUT)
    std::vector<std::string> params;    // names bound as ?1, ?2, ... (variables with '@', parameters)
    std::vector<std::string> assignTo;  // SELECT @v = ...: one variable per column
    bool identityTarget = false;        // INSERT into a table with an identity column
};

class Translator {
public:
    Translator(Catalog &catalog, SessionState &state);

    // SELECT (its INTO clause is left to the caller, which reads `columns` to create the table).
    Translated select(const ast::Select &select);
    Translated insert(const ast::Stmt &stmt);
    Translated update(const ast::Stmt &stmt);
    Translated remove(const ast::Stmt &stmt);
    // "SELECT <expr>": one value, for SET @v, PRINT and the like.
    Translated value(const ast::Expr &expr);
    // "SELECT CASE WHEN <cond> THEN 1 ELSE 0 END", for IF and WHILE.
    Translated condition(const ast::Expr &expr);
    // A default or other constant expression of a column definition, as SQLite SQL.
    Translated defaultValue(const ast::Expr &expr, const TypeSpec &target, const std::string &column);

private:
    struct Impl;
    Catalog &catalog_;
    SessionState &state_;
};

// Text of a value as a SQLite literal.
std::string sqlLiteral(const Value &v);

} // namespace vantiro::engine
