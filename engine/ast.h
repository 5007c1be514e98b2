// Syntax tree of a T-SQL batch, as the parser builds it and the translator and interpreter read it.
#pragma once

#include "sqltypes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantiro::engine::ast {

struct Select;
struct Expr;
using ExprPtr = std::unique_ptr<Expr>;
using SelectPtr = std::unique_ptr<Select>;

// A multi-part object name: [server.][database.][schema.]object. Empty parts stay empty ("db..t").
struct ObjectName {
    std::string server, database, schema, object;
    std::string text() const; // as written, for messages: "QN_Principal..Vantiro"
    bool empty() const { return object.empty(); }
};

enum class ExprKind {
    Null, Integer, Decimal, Float, Money, String, BinaryLit, // literals (text holds the literal)
    Column,      // parts: up to [db.][schema.]table.column
    Star,        // * or qualifier.*
    Variable,    // @name / @@name (text)
    Unary,       // op: "-", "+", "~", "NOT"
    Binary,      // op: + - * / % & | ^ = <> < > <= >= !< !> AND OR
    Like,        // left LIKE right [ESCAPE extra]; negated
    Between,     // left BETWEEN args[0] AND args[1]; negated
    InList,      // left IN (args...); negated
    InSelect,    // left IN (select); negated
    IsNull,      // left IS [NOT] NULL; negated
    Exists,      // EXISTS (select)
    Subquery,    // (select) as a value
    Function,    // name(args); distinct; star for COUNT(*)
    Cast,        // CAST(left AS type) / CONVERT(type, left [, style]) / TRY_* (tryCast)
    Case,        // CASE [left] WHEN args[2i] THEN args[2i+1] ... [ELSE extra] END
    DatePartFn,  // DATEADD/DATEDIFF/DATEPART/DATENAME: name, text = part, args
};

struct OverClause {
    std::vector<ExprPtr> partitionBy;
    std::vector<std::pair<ExprPtr, bool>> orderBy; // expr, descending
};

struct Expr {
    ExprKind kind;
    std::string text;                 // literal text, variable name, operator, function name, date part
    std::vector<std::string> parts;   // column / star qualifier parts
    ExprPtr left, right, extra;
    std::vector<ExprPtr> args;
    SelectPtr select;
    bool negated = false;
    bool distinct = false;
    bool star = false;                // COUNT(*)
    bool tryCast = false;
    bool nationalString = false;      // N'...'
    std::optional<TypeSpec> castType;
    std::string castTypeText;
    ExprPtr style;                    // CONVERT style
    std::unique_ptr<OverClause> over;
    std::unique_ptr<OverClause> within; // WITHIN GROUP (ORDER BY ...): orderBy only
    int line = 0;
    int slot = -1;                    // literal: index of its token in the batch (-1 elsewhere)
    std::string spelled;              // Function: the name as written (text is upper case)

    explicit Expr(ExprKind k) : kind(k) {}
    Expr(const Expr &) = delete;
    Expr &operator=(const Expr &) = delete;
    // A chain of operators is a left-deep tree as long as the chain: take it apart from the
    // top down, so freeing it never recurses once per operator.
    ~Expr()
    {
        while (left && left->left) {
            ExprPtr next = std::move(left->left);
            left = std::move(next);
        }
    }
};

enum class JoinType { None, Inner, Left, Right, Full, Cross };

struct TableSource {
    enum class Kind { Named, Derived, Join, Values } kind = Kind::Named;
    ObjectName name;                       // Named
    std::string alias;                     // Named, Derived
    std::vector<std::string> columnAliases;// Derived: (a, b)
    SelectPtr select;                      // Derived
    JoinType joinType = JoinType::None;    // Join
    std::unique_ptr<TableSource> left, right;
    ExprPtr on;
    int line = 0;
    bool call = false;                     // Named: a table-valued function called with `args`
    std::vector<ExprPtr> args;             // its arguments; DEFAULT is a Null expression with text "DEFAULT"
};
using TableSourcePtr = std::unique_ptr<TableSource>;

struct SelectItem {
    ExprPtr expr;
    std::string alias;        // AS name / 'name' / name = expr
    std::string assignTo;     // SELECT @v = expr
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
};

// One SELECT ... [INTO] [FROM] [WHERE] [GROUP BY] [HAVING] block.
struct QuerySpec {
    bool distinct = false;
    ExprPtr top;
    bool topPercent = false;
    bool withTies = false;
    std::vector<SelectItem> items;
    ObjectName into;
    std::vector<TableSourcePtr> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
};

struct Cte {
    std::string name;
    std::vector<std::string> columns;
    SelectPtr select;
};

// A full query: [WITH ...] spec [UNION [ALL] | EXCEPT | INTERSECT spec ...] [ORDER BY ...]
struct Select {
    std::vector<Cte> ctes;
    std::vector<QuerySpec> specs;
    std::vector<std::string> setOps; // between specs: "UNION", "UNION ALL", "EXCEPT", "INTERSECT"
    std::vector<OrderItem> orderBy;
    ExprPtr offset, fetch;           // ORDER BY ... OFFSET n ROWS FETCH NEXT m ROWS ONLY
    bool rowValues = false;          // a VALUES table: each spec is one row of plain expressions
    int line = 0;
};

struct TableConstraint {
    enum class Kind { PrimaryKey, Unique, ForeignKey, Check, Default } kind = Kind::PrimaryKey;
    std::string name;
    std::vector<std::string> columns;
    ObjectName refTable;             // foreign key
    std::vector<std::string> refColumns;
    ExprPtr expr;                    // check / default
    std::string exprText;
    std::string forColumn;           // DEFAULT x FOR column
};

struct ColumnDef {
    std::string name;
    std::string typeText;
    std::optional<TypeSpec> type;
    bool identity = false;
    long long seed = 1, increment = 1;
    std::optional<bool> nullable;    // explicit NULL / NOT NULL
    ExprPtr defaultExpr;
    std::string defaultText;         // the default as written, e.g. "GetDate()"
    std::string defaultName;         // CONSTRAINT name DEFAULT ...
    bool primaryKey = false;
    bool unique = false;
    std::string keyName;             // CONSTRAINT name PRIMARY KEY/UNIQUE
    std::vector<std::string> keyColumns; // PRIMARY KEY/UNIQUE (cols) written after the column
    std::vector<TableConstraint> foreignKeys; // [CONSTRAINT n] [FOREIGN KEY] REFERENCES t (c)
    std::vector<TableConstraint> checks;      // [CONSTRAINT n] CHECK (expr) written after the column
};


enum class StmtKind {
    Select, Insert, Update, Delete, Truncate,
    CreateTable, AlterTable, DropTable, CreateIndex, DropIndex, CreateView, DropView,
    CreateDatabase, DropDatabase, AlterDatabase, Use,
    SetOption, Declare, SetVariable, If, While, Block, Break, Continue, Return,
    BeginTran, Commit, Rollback, Exec, Print, Empty,
    CreateProcedure, DropProcedure, TryCatch, Raiserror, Throw, SaveTran, CreateSchema, DropSchema,
    Backup, Restore,
    CreateFunction, DropFunction, CreateTrigger, DropTrigger, EnableTrigger,
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
struct BackupSpec; // BACKUP / RESTORE options (engine/backup.h)

struct Assignment {
    std::vector<std::string> column; // column parts (or variable in text)
    std::string variable;            // SET @v = ... inside UPDATE
    std::string op = "=";            // = += -= ...
    ExprPtr value;                   // nullptr = DEFAULT
};

struct DatabaseFile {
    std::string logicalName, fileName;
};

struct ExecArg {
    std::string name;   // @param = (empty when positional)
    ExprPtr value;
    bool output = false;
};

// A parameter of CREATE PROCEDURE: @name type [= default] [OUTPUT].
struct ProcParam {
    std::string name;   // with @
    std::string typeText;
    std::optional<TypeSpec> type;
    ExprPtr defaultValue;
    bool hasDefault = false;
    bool output = false;
};

struct Declaration {
    std::string name;   // with @
    std::string typeText;
    std::optional<TypeSpec> type;
    ExprPtr init;
};

struct Stmt {
    StmtKind kind;
    int line = 0;
    size_t offset = 0, length = 0; // where the statement stands in the batch

    // Select / Insert source
    SelectPtr select;
    // Insert / Update / Delete / Truncate / table DDL
    ObjectName table;
    std::string targetAlias;             // UPDATE alias / DELETE alias (name that is an alias in FROM)
    std::vector<std::string> columns;    // INSERT column list; DROP COLUMN names; index columns
    std::vector<bool> columnsDesc;       // index columns descending
    std::vector<std::vector<ExprPtr>> values; // INSERT VALUES rows
    bool defaultValues = false;
    std::vector<SelectItem> output;      // OUTPUT INSERTED.x / DELETED.x
    std::vector<Assignment> assignments; // UPDATE SET
    std::vector<TableSourcePtr> from;    // UPDATE/DELETE ... FROM
    ExprPtr where;
    ExprPtr top;
    // CREATE TABLE / ALTER TABLE
    std::vector<ColumnDef> columnDefs;
    std::vector<TableConstraint> constraints;
    std::string alterAction;             // ADD, DROP COLUMN, DROP CONSTRAINT, ALTER COLUMN, ADD CONSTRAINT
    std::vector<std::string> names;      // DROP CONSTRAINT names, DROP TABLE list as text...
    std::vector<ObjectName> objects;     // DROP TABLE/VIEW list
    bool ifExists = false;
    bool tableVariable = false;          // CREATE TABLE made by DECLARE @t TABLE (...): table is "#@t"
    // CREATE INDEX
    std::string indexName;
    bool unique = false;
    // CREATE VIEW
    std::string bodyText;
    // databases
    std::string database;
    std::vector<DatabaseFile> files, logFiles;
    bool forAttach = false;
    std::string optionText;              // ALTER DATABASE ... SET <optionText>
    // SET option / variable
    std::string option;                  // DATEFORMAT, NOCOUNT, ...
    std::string optionValue;
    std::vector<Declaration> declarations;
    std::string variable;
    std::string assignOp;                // = += ...
    ExprPtr expr;                        // SET @v = expr; IF/WHILE condition; PRINT; RETURN
    // control flow
    std::vector<StmtPtr> body;           // BLOCK statements; IF: body[0] then, body[1] else (optional)
    // EXEC
    ObjectName procedure;
    std::vector<ExecArg> args;
    std::string execText;                // EXEC ('dynamic sql') — literal text
    // CREATE [OR] ALTER PROCEDURE: `table` names it, `bodyText` is the whole definition as written,
    // `body` the statements after AS. EXEC @r = p keeps @r in `variable`. BEGIN/ROLLBACK/SAVE TRAN
    // keep the transaction or savepoint name in `variable`. RAISERROR/THROW keep their arguments
    // in `args` and RAISERROR's WITH options in `names`.
    std::vector<ProcParam> procParams;
    bool alter = false, orAlter = false;
    bool noCheck = false;                // ALTER TABLE ... WITH NOCHECK ADD: existing rows are not checked
    // BACKUP / RESTORE
    std::shared_ptr<BackupSpec> backup;
    // CREATE [OR ALTER] FUNCTION: `table` names it, `procParams` its parameters, `returnType` what a
    // scalar function returns (`body` its statements), `inlineTable` with `select` for RETURNS TABLE.
    std::optional<TypeSpec> returnType;
    std::string returnTypeText;
    bool inlineTable = false;
    // CREATE [OR ALTER] TRIGGER: `table` names it, `parent` the table it is on, `names` the actions
    // (INSERT, UPDATE, DELETE), `body` its statements. ENABLE/DISABLE TRIGGER: `objects` (empty for
    // ALL), `parent`, `enable`.
    ObjectName parent;
    bool enable = false;

    explicit Stmt(StmtKind k) : kind(k) {}
};

} // namespace vantiro::engine::ast
