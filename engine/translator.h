// Turns parsed T-SQL queries and data changes into SQLite SQL with SQL Server's semantics:
// names resolved against the catalogue, types inferred, conversions and collations made explicit.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "session.h"
#include "state.h"

#include <optional>
#include <string>
#include <vector>

namespace vantiro::engine {

struct OutputColumn {
    ColumnInfo info;
    bool identity = false;       // a direct reference to an identity column (SELECT INTO keeps it)
    long long seed = 1, increment = 1;
};

// A literal of the statement that the translation passes as a parameter, and how its value is
// prepared before binding. A translation made this way (Translator::setRecording) can be kept and
// run again for the same statement with other literals.
struct SlotSpec {
    int token = -1;                 // index of the literal's token in the batch
    bool negated = false;           // a minus sign folded into the literal
    ast::ExprKind kind = ast::ExprKind::Integer;
    bool national = false;
    bool converted = false;         // convert the value to `target` before binding
    std::optional<TypeSpec> source;
    TypeSpec target;
    ConvMode mode = ConvMode::Cast;
    int style = -1;
    std::string column;

    // The value to bind for the literal written `tokenText` at this place.
    Value bindValue(const std::string &tokenText, const ConvContext &ctx) const;
};

std::string slotName(int token);

struct Translated {
    std::string sql;
    std::vector<OutputColumn> columns;  // result columns (SELECT, OUTPUT)
    std::vector<std::string> params;    // names bound as ?1, ?2, ... (variables with '@', parameters)
    std::vector<std::string> assignTo;  // SELECT @v = ...: one variable per column
    bool identityTarget = false;        // INSERT into a table with an identity column
    // INSERT of explicit identity values (IDENTITY_INSERT ON) into a column counting down: the
    // statement returns the values it wrote, whose smallest may become the current value.
    bool explicitIdentityDown = false;
    int64_t identitySeed = 0, identityIncrement = 0;
    std::vector<SlotSpec> slots;        // literals passed as parameters (recording only)
    bool cacheable = false;             // recording succeeded: no literal value shaped the SQL
    std::vector<std::string> databases; // databases whose tables the statement uses
    std::string targetDatabase, targetSchema, targetTable; // INSERT/UPDATE/DELETE: the table written
    int64_t targetId = 0;               // ... and its object id; 0 for a #temp table or none
};

class Translator {
public:
    Translator(Catalog &catalog, SessionState &state);

    // Literals of the statement become parameters described by Translated::slots.
    void setRecording(bool on) { recording_ = on; }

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
    // A computed column's expression over the other columns of `table`, naming them unqualified.
    Translated computed(const ast::Expr &expr, const TableMeta &table);

private:
    struct Impl;
    Translated finish(Impl &impl, Translated t) const;
    Catalog &catalog_;
    SessionState &state_;
    bool recording_ = false;
};

// Text of a value as a SQLite literal.
std::string sqlLiteral(const Value &v);

// Value and type of a literal as written in T-SQL ("12.50" is numeric(4,2), N'x' nvarchar(1)...).
std::pair<Value, TypeSpec> literalValue(ast::ExprKind kind, const std::string &text, bool national);

} // namespace vantiro::engine
