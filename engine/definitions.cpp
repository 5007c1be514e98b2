#include "definitions.h"

#include "lexer.h"
#include "parser.h"
#include "sqlerror.h"
#include "textutil.h"
#include "translator.h"

#include <sqlite3.h>

#include <cctype>
#include <optional>
#include <vector>

namespace vantiro::engine {

using namespace ast;

namespace {

std::string bracketed(const std::string &name)
{
    std::string out = "[";
    for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
    return out + "]";
}

std::string quoted(const std::string &text, bool national)
{
    std::string out = national ? "N'" : "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// How tightly an expression binds, for the parentheses SQL Server writes around a part.
int precedence(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Binary:
        if (e.text == "OR") return 1;
        if (e.text == "AND") return 2;
        if (e.text == "=" || e.text == "<>" || e.text == "<" || e.text == ">" || e.text == "<=" || e.text == ">=")
            return 4;
        if (e.text == "*" || e.text == "/" || e.text == "%") return 6;
        return 5;
    case ExprKind::Unary: return e.text == "NOT" ? 3 : 7;
    case ExprKind::Like:
    case ExprKind::IsNull: return 4;
    case ExprKind::Between: return e.negated ? 1 : 2; // written as comparisons joined by OR / AND
    case ExprKind::InList: return e.negated ? 2 : 1;
    default: return 9;
    }
}

std::string form(const Expr &e);

std::string part(const Expr &child, int parent, bool right, bool associative)
{
    int p = precedence(child);
    std::string s = form(child);
    if (p < parent || (right && p == parent && !associative)) return "(" + s + ")";
    return s;
}

std::string typeText(const Expr &e)
{
    std::string t = e.castTypeText.empty() && e.castType ? e.castType->text() : e.castTypeText;
    size_t open = t.find('(');
    std::string base = t.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    std::string rest = open == std::string::npos ? std::string() : t.substr(open);
    std::string compact;
    for (char c : rest)
        if (c != ' ') compact += c;
    return bracketed(lower(base)) + lower(compact);
}

std::string form(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Null: return "NULL";
    case ExprKind::Integer:
    case ExprKind::Decimal:
    case ExprKind::Float:
    case ExprKind::Money: return "(" + e.text + ")";
    case ExprKind::String: return quoted(e.text, e.nationalString);
    case ExprKind::BinaryLit: return e.text;
    case ExprKind::Column: return bracketed(e.parts.back());
    case ExprKind::Variable: return e.text;
    case ExprKind::Unary: {
        if (e.text == "NOT") return "NOT " + part(*e.left, 3, false, true);
        const Expr &x = *e.left;
        bool number = x.kind == ExprKind::Integer || x.kind == ExprKind::Decimal || x.kind == ExprKind::Float ||
                      x.kind == ExprKind::Money;
        if (number) return "(" + e.text + x.text + ")";
        return e.text + part(x, 7, false, true);
    }
    case ExprKind::Binary: {
        int p = precedence(e);
        bool logical = e.text == "AND" || e.text == "OR";
        bool associative = logical || e.text == "*" || e.text == "&" || e.text == "|" || e.text == "^";
        std::string op = logical ? " " + e.text + " " : e.text;
        // a chain of AND or OR is kept as a balanced tree: written flat, as it was typed
        return part(*e.left, p, false, true) + op + part(*e.right, p, true, associative);
    }
    case ExprKind::Like: {
        std::string s = part(*e.left, 4, false, true) + " like " + part(*e.right, 4, true, false);
        if (e.extra) s += " escape " + form(*e.extra);
        return e.negated ? "NOT " + s : s;
    }
    case ExprKind::Between: {
        std::string x = part(*e.left, 4, false, true);
        if (e.negated) return x + "<" + part(*e.args[0], 4, true, false) + " OR " + x + ">" + part(*e.args[1], 4, true, false);
        return x + ">=" + part(*e.args[0], 4, true, false) + " AND " + x + "<=" + part(*e.args[1], 4, true, false);
    }
    case ExprKind::InList: {
        // SQL Server writes the list as comparisons, last value first
        std::string x = part(*e.left, 4, false, true), s;
        for (size_t i = e.args.size(); i-- > 0;) {
            if (!s.empty()) s += e.negated ? " AND " : " OR ";
            s += x + (e.negated ? "<>" : "=") + part(*e.args[i], 4, true, false);
        }
        return s;
    }
    case ExprKind::IsNull: return part(*e.left, 4, false, true) + (e.negated ? " IS NOT NULL" : " IS NULL");
    case ExprKind::Function: {
        std::string s = lower(e.text) + "(";
        if (e.distinct) s += "distinct ";
        if (e.star) s += "*";
        for (size_t i = 0; i < e.args.size(); ++i) s += (i ? "," : "") + form(*e.args[i]);
        if (e.over) throw SqlError("no stored form", err::General);
        return s + ")";
    }
    case ExprKind::Cast: {
        std::string s = std::string(e.tryCast ? "TRY_CONVERT(" : "CONVERT(") + typeText(e) + "," + form(*e.left);
        if (e.style) s += "," + form(*e.style);
        return s + ")";
    }
    case ExprKind::Case: {
        std::string s = "case";
        if (e.left) s += " " + form(*e.left);
        for (size_t i = 0; i + 1 < e.args.size(); i += 2) s += " when " + form(*e.args[i]) + " then " + form(*e.args[i + 1]);
        if (e.extra) s += " else " + form(*e.extra);
        return s + " end";
    }
    case ExprKind::DatePartFn: {
        std::string s = lower(e.text) + "(" + (e.parts.empty() ? std::string() : e.parts[0]);
        for (const auto &a : e.args) s += "," + form(*a);
        return s + ")";
    }
    default: throw SqlError("no stored form", err::General);
    }
}

void getdateForComputed(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *rt = static_cast<RuntimeContext *>(sqlite3_user_data(ctx));
    std::string now = rt->now ? rt->now() : std::string();
    sqlite3_result_text(ctx, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

void definitionFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    if (!p || !*p) {
        sqlite3_result_null(ctx);
        return;
    }
    std::string out = storedDefinition(std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, out.c_str(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

void recursionFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const int64_t level = sqlite3_value_int64(argv[0]), limit = sqlite3_value_int64(argv[1]);
    if (limit > 0 && level > limit) {
        raiseRuntimeError(ctx, SqlError("The statement terminated. The maximum recursion " + std::to_string(limit) +
                                            " has been exhausted before statement completion.",
                                        err::MaxRecursionExhausted));
        return;
    }
    sqlite3_result_int64(ctx, level);
}

bool hasComputedTable(sqlite3 *db, const std::string &schema)
{
    SqliteStmt st(db, "SELECT count(*) FROM " + quoteIdent(schema) + ".sqlite_schema WHERE name = '__vt_computed'");
    st.step();
    return st.integer(0) > 0;
}

// Functions whose value is not fixed by their arguments: a computed column over one of them is
// computed on every read and cannot be PERSISTED.
bool nonDeterministic(std::string_view text)
{
    static const char *const calls[] = {"GETDATE",        "GETUTCDATE",        "SYSDATETIME", "SYSUTCDATETIME",
                                        "SYSDATETIMEOFFSET", "NEWID",           "NEWSEQUENTIALID", "RAND"};
    const std::vector<Token> tokens = tokenize(std::string(text));
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        if (t.kind != TokenKind::Identifier) continue;
        if (iequals(t.text, "CURRENT_TIMESTAMP")) return true;
        // a function call, not a column that happens to have such a name
        if (i + 1 >= tokens.size() || tokens[i + 1].text != "(") continue;
        for (const char *n : calls)
            if (iequals(t.text, n)) return true;
    }
    return false;
}

// Index of the first character after the object name that starts at `p` of SQLite's text of a
// CREATE statement ("name", [name], `name` or a bare word).
size_t pastName(const std::string &sql, size_t p)
{
    if (p >= sql.size()) return p;
    const char open = sql[p];
    const char close = open == '[' ? ']' : open;
    if (open == '"' || open == '[' || open == '`' || open == '\'') {
        for (size_t i = p + 1; i < sql.size(); ++i) {
            if (sql[i] != close) continue;
            if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close) {
                ++i;
                continue;
            }
            return i + 1;
        }
        return sql.size();
    }
    while (p < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[p])) || sql[p] == '_' || sql[p] == '$' ||
                              static_cast<unsigned char>(sql[p]) >= 0x80))
        ++p;
    return p;
}

// SQLite's text of an index or trigger of a table, made to create it in the SQLite schema `q`
// again (SQLite keeps the text without the schema before the object's name).
std::string inSchema(const std::string &sql, const std::string &q)
{
    for (const char *prefix : {"CREATE UNIQUE INDEX ", "CREATE INDEX ", "CREATE TRIGGER "}) {
        const std::string_view pre(prefix);
        if (sql.size() > pre.size() && iequals(sql.substr(0, pre.size()), pre))
            return sql.substr(0, pre.size()) + q + "." + sql.substr(pre.size());
    }
    return {};
}

// Adds the column `column` (SQLite's definition of it) to the table by building the table again:
// SQLite cannot add a STORED generated column in place. The rows, the identity's last value, the
// table's indexes and triggers are kept; the caller's statement makes it all or nothing.
void addColumnByRebuild(sqlite3 *db, const std::string &schema, const std::string &table, const std::string &column,
                        int line)
{
    const std::string q = quoteIdent(schema);
    const std::string target = q + "." + quoteIdent(table);
    std::string create;
    {
        SqliteStmt st(db, "SELECT sql FROM " + q + ".sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        st.bind(1, table);
        if (st.step()) create = st.text(0);
    }
    const std::vector<std::string> dependents = tableDependents(db, schema, table, line);
    const std::string_view createTable = "CREATE TABLE ";
    size_t end = create.find_last_not_of(" \t\r\n");
    if (create.size() <= createTable.size() || !iequals(create.substr(0, createTable.size()), createTable) ||
        end == std::string::npos || create[end] != ')')
        throw SqlError("The construct 'adding a persisted computed column to this table' is not supported by the embedded engine.",
                       err::NotSupported, line);
    const size_t open = create.find_first_not_of(" \t\r\n", pastName(create, createTable.size()));
    if (open == std::string::npos || create[open] != '(' || open >= end)
        throw SqlError("The construct 'adding a persisted computed column to this table' is not supported by the embedded engine.",
                       err::NotSupported, line);
    const std::string definitions = create.substr(open, end - open); // "(" and the columns, without the last ")"

    std::string kept;
    {
        SqliteStmt st(db, "SELECT name FROM pragma_table_xinfo(?1, ?2) WHERE hidden = 0 ORDER BY cid");
        st.bind(1, table).bind(2, schema);
        while (st.step()) kept += (kept.empty() ? "" : ", ") + quoteIdent(st.text(0));
    }
    std::optional<int64_t> lastIdentity;
    try {
        SqliteStmt st(db, "SELECT seq FROM " + q + ".sqlite_sequence WHERE name = ?1 COLLATE NOCASE");
        st.bind(1, table);
        if (st.step()) lastIdentity = st.integer(0);
    } catch (const SqliteError &) {
        // no table of this schema has an identity
    }

    const std::string scratch = q + "." + quoteIdent(table + "$rebuild");
    execSql(db, "CREATE TABLE " + scratch + " AS SELECT " + kept + " FROM " + target);
    execSql(db, "DROP TABLE " + target);
    try {
        execSql(db, "CREATE TABLE " + target + " " + definitions + ", " + column + ")");
    } catch (const SqliteError &) {
        throw SqlError("The construct 'this computed column expression' is not supported by the embedded engine.",
                       err::NotSupported, line);
    }
    execSql(db, "INSERT INTO " + target + " (" + kept + ") SELECT " + kept + " FROM " + scratch);
    execSql(db, "DROP TABLE " + scratch);
    for (const auto &sql : dependents) execSql(db, sql);
    // the identity's counter as it was (the copy leaves SQLite's largest value, or a row where there was none)
    try {
        SqliteStmt del(db, "DELETE FROM " + q + ".sqlite_sequence WHERE name = ?1 COLLATE NOCASE");
        del.bind(1, table);
        del.step();
    } catch (const SqliteError &) {
        // no table of this schema has an identity
    }
    if (lastIdentity) {
        SqliteStmt ins(db, "INSERT INTO " + q + ".sqlite_sequence(name, seq) VALUES (?1, ?2)");
        ins.bind(1, table).bind(2, *lastIdentity);
        ins.step();
    }
}

// The SQLite expression of a computed column over the other columns of `meta`, and its type.
std::pair<std::string, TypeSpec> generatedExpression(Catalog &cat, SessionState &st, const TableMeta &meta,
                                                     const Expr &e, int line)
{
    Translator tr(cat, st);
    Translated x = tr.computed(e, meta);
    if (!x.params.empty())
        throw SqlError("The name \"" + x.params[0] + "\" is not permitted in this context. Valid expressions are constants, constant expressions, and (in some contexts) variables. Column names are not permitted.",
                       err::VariableInCheck, line);
    std::string sql = x.sql;
    for (size_t p; (p = sql.find("vt_getdate()")) != std::string::npos;) sql.replace(p, 12, "vt_getdate_gc()");
    return {sql, x.columns.at(0).info.type};
}

} // namespace

std::vector<std::string> tableDependents(sqlite3 *db, const std::string &schema, const std::string &table, int line)
{
    const std::string q = quoteIdent(schema);
    std::vector<std::string> dependents;
    SqliteStmt st(db, "SELECT sql FROM " + q +
                          ".sqlite_schema WHERE tbl_name = ?1 COLLATE NOCASE AND type IN ('index', 'trigger')"
                          " AND sql IS NOT NULL ORDER BY type = 'trigger'");
    st.bind(1, table);
    while (st.step()) {
        std::string again = inSchema(st.text(0), q);
        if (again.empty())
            throw SqlError("The construct 'building this table again' is not supported by the embedded engine.",
                           err::NotSupported, line);
        dependents.push_back(std::move(again));
    }
    return dependents;
}

std::string generatedColumnSql(Catalog &cat, SessionState &st, const std::string &schema, const TableMeta &table,
                               const ColumnMeta &c, int line)
{
    SqliteStmt kept(cat.db(), "SELECT is_persisted FROM " + quoteIdent(schema) +
                                  ".__vt_computed WHERE object_id = ?1 AND colid = ?2");
    kept.bind(1, table.id).bind(2, static_cast<int64_t>(c.colid));
    const bool persisted = kept.step() && kept.integer(0) != 0;
    std::vector<StmtPtr> parsed = parseBatch("SELECT " + c.computedSql);
    if (parsed.size() != 1 || !parsed[0]->select || parsed[0]->select->specs.size() != 1 ||
        parsed[0]->select->specs[0].items.size() != 1)
        throw SqlError("The construct 'this computed column expression' is not supported by the embedded engine.",
                       err::NotSupported, line);
    auto [sql, type] = generatedExpression(cat, st, table, *parsed[0]->select->specs[0].items[0].expr, line);
    return quoteIdent(c.name) + " " + c.type.sqliteDecl() + " GENERATED ALWAYS AS (" + sql + ")" +
           (persisted ? " STORED" : " VIRTUAL") + (persisted && !c.nullable ? " NOT NULL" : "");
}

std::string sqlServerForm(const Expr &e) { return form(e); }

std::string storedDefinition(std::string_view text)
{
    try {
        std::vector<StmtPtr> parsed = parseBatch("SELECT " + std::string(text));
        if (parsed.size() == 1 && parsed[0]->select && parsed[0]->select->specs.size() == 1 &&
            parsed[0]->select->specs[0].items.size() == 1 && parsed[0]->select->specs[0].from.empty())
            return "(" + form(*parsed[0]->select->specs[0].items[0].expr) + ")";
    } catch (const std::exception &) {
        // not an expression this writer knows: shown as written
    }
    return "(" + std::string(text) + ")";
}

void registerDefinitionFunctions(sqlite3 *db, RuntimeContext *ctx)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "vt_definition", 1, flags, nullptr, definitionFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vt_getdate_gc", 0, flags, ctx, getdateForComputed, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vt_recursion", 2, SQLITE_UTF8, nullptr, recursionFunction, nullptr, nullptr, nullptr);
}

TypeSpec addComputedColumn(Catalog &cat, SessionState &st, const std::string &schema, const std::string &table,
                           int64_t tableId, int colid, const ColumnDef &c, int line)
{
    auto meta = cat.table(schema, table);
    if (!meta) throw SqlError("Invalid object name '" + table + "'.", err::InvalidObject, line);
    for (const Token &t : tokenize(c.computedText)) {
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier) continue;
        const ColumnMeta *used = meta->column(t.text);
        if (used && used->computed)
            throw SqlError("Computed column '" + used->name + "' in table '" + plainName(table) +
                               "' is not allowed to be used in another computed-column definition.",
                           err::ComputedOnComputed, line);
    }
    const bool notNull = c.nullable && !*c.nullable;
    if (!c.persisted && (notNull || !c.checks.empty() || !c.foreignKeys.empty()))
        throw SqlError("Only UNIQUE or PRIMARY KEY constraints can be created on computed columns, while CHECK, FOREIGN "
                       "KEY, and NOT NULL constraints require that computed columns be persisted.",
                       err::ComputedConstraintNotPersisted, line);
    if (c.persisted && nonDeterministic(c.computedText))
        throw SqlError("Computed column '" + c.name + "' in table '" + plainName(table) +
                           "' cannot be persisted because the column is non-deterministic.",
                       err::ComputedNotDeterministic, line);
    auto [sql, type] = generatedExpression(cat, st, *meta, *c.computed, line);
    const std::string column = quoteIdent(c.name) + " " + type.sqliteDecl() + " GENERATED ALWAYS AS (" + sql + ")";
    if (c.persisted) {
        // kept in the row, as SQL Server keeps a PERSISTED column
        addColumnByRebuild(cat.db(), schema, meta->name, column + " STORED" + (notNull ? " NOT NULL" : ""), line);
    } else {
        try {
            execSql(cat.db(), "ALTER TABLE " + quoteIdent(schema) + "." + quoteIdent(meta->name) + " ADD COLUMN " +
                                  column + " VIRTUAL");
        } catch (const SqliteError &) {
            throw SqlError("The construct 'this computed column expression' is not supported by the embedded engine.",
                           err::NotSupported, line);
        }
    }
    std::string q = quoteIdent(schema);
    if (!hasComputedTable(cat.db(), schema))
        execSql(cat.db(), "CREATE TABLE IF NOT EXISTS " + q +
                              ".__vt_computed(object_id INTEGER NOT NULL, colid INTEGER NOT NULL, definition TEXT NOT NULL,"
                              " is_persisted INTEGER NOT NULL, PRIMARY KEY(object_id, colid))");
    SqliteStmt ins(cat.db(), "INSERT INTO " + q + ".__vt_computed(object_id, colid, definition, is_persisted) VALUES (?1, ?2, ?3, ?4)");
    ins.bind(1, tableId).bind(2, static_cast<int64_t>(colid)).bind(3, c.computedText);
    ins.bind(4, static_cast<int64_t>(c.persisted ? 1 : 0));
    ins.step();
    return type;
}

void loadComputedColumns(sqlite3 *db, const std::string &schema, TableMeta &table)
{
    try {
        SqliteStmt st(db, "SELECT colid, definition FROM " + quoteIdent(schema) + ".__vt_computed WHERE object_id = ?1");
        st.bind(1, table.id);
        while (st.step())
            for (auto &c : table.columns)
                if (c.colid == st.integer(0)) {
                    c.computed = true;
                    c.computedSql = st.text(1);
                }
    } catch (const SqliteError &) {
        // a file without computed columns
    }
}

void forgetComputedColumn(sqlite3 *db, const std::string &schema, int64_t tableId, int colid)
{
    if (!hasComputedTable(db, schema)) return;
    SqliteStmt del(db, "DELETE FROM " + quoteIdent(schema) +
                           ".__vt_computed WHERE object_id = ?1 AND (colid = ?2 OR ?2 = 0)");
    del.bind(1, tableId).bind(2, static_cast<int64_t>(colid));
    del.step();
}

std::string computedOnColumn(const TableMeta &table, const std::string &column)
{
    for (const auto &c : table.columns) {
        if (!c.computed) continue;
        for (const Token &t : tokenize(c.computedSql))
            if ((t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier) && iequals(t.text, column))
                return c.name;
    }
    return {};
}

std::optional<ResolvedTable> definitionsView(Catalog &cat, const std::string &view, const std::string &schema,
                                             const std::string &database)
{
    ResolvedTable r;
    r.catalogView = true;
    r.database = database;
    r.schema = schema;
    std::string s = quoteIdent(schema);
    if (view == "computed_columns") {
        static auto meta = catalogViewMeta("computed_columns",
                                           {{"object_id", "int"}, {"name", "nvarchar(128)"}, {"column_id", "int"},
                                            {"system_type_id", "tinyint"}, {"user_type_id", "int"},
                                            {"max_length", "smallint"}, {"precision", "tinyint"}, {"scale", "tinyint"},
                                            {"collation_name", "nvarchar(128)"}, {"is_nullable", "bit"},
                                            {"is_identity", "bit"}, {"is_computed", "bit"}, {"definition", "nvarchar(max)"},
                                            {"uses_database_collation", "bit"}, {"is_persisted", "bit"}});
        r.meta = meta;
        if (!hasComputedTable(cat.db(), schema)) {
            r.from = "(SELECT NULL AS object_id, NULL AS name, NULL AS column_id, NULL AS system_type_id,"
                     " NULL AS user_type_id, NULL AS max_length, NULL AS precision, NULL AS scale,"
                     " NULL AS collation_name, NULL AS is_nullable, NULL AS is_identity, NULL AS is_computed,"
                     " NULL AS definition, NULL AS uses_database_collation, NULL AS is_persisted WHERE 0)";
            return r;
        }
        r.from = "(SELECT c.object_id AS object_id, c.name AS name, c.colid AS column_id, c.xtype AS system_type_id,"
                 " c.xtype AS user_type_id, c.length AS max_length, c.prec AS precision, c.scale AS scale,"
                 " CASE WHEN c.char_max IS NOT NULL THEN 'Latin1_General_CI_AS' END AS collation_name,"
                 " c.nullable AS is_nullable, 0 AS is_identity, 1 AS is_computed, vt_definition(k.definition) AS definition,"
                 " 1 AS uses_database_collation, k.is_persisted AS is_persisted FROM " +
                 s + ".__vt_computed k JOIN " + s + ".__vt_columns c ON c.object_id = k.object_id AND c.colid = k.colid)";
        return r;
    }
    if (view == "default_constraints") {
        static auto meta = catalogViewMeta("default_constraints",
                                           {{"name", "nvarchar(128)"}, {"object_id", "int"}, {"principal_id", "int"},
                                            {"schema_id", "int"}, {"parent_object_id", "int"}, {"type", "char(2)"},
                                            {"type_desc", "nvarchar(60)"}, {"create_date", "datetime"},
                                            {"modify_date", "datetime"}, {"is_ms_shipped", "bit"},
                                            {"is_published", "bit"}, {"is_schema_published", "bit"},
                                            {"parent_column_id", "int"}, {"definition", "nvarchar(max)"},
                                            {"is_system_named", "bit"}});
        r.meta = meta;
        r.from = "(SELECT o.name AS name, o.id AS object_id, NULL AS principal_id, " +
                 schemaIdSql(s, rowSchemaNameSql(s, "o"), cat.hasTable(schema, "__vt_schemas")) + " AS schema_id,"
                 " o.parent_id AS parent_object_id, 'D ' AS type, 'DEFAULT_CONSTRAINT' AS type_desc,"
                 " o.crdate AS create_date, o.crdate AS modify_date, 0 AS is_ms_shipped, 0 AS is_published,"
                 " 0 AS is_schema_published, c.colid AS parent_column_id, vt_definition(c.default_sql) AS definition,"
                 " CASE WHEN o.name LIKE 'DF[_][_]%' THEN 1 ELSE 0 END AS is_system_named FROM " +
                 s + ".__vt_objects o JOIN " + s + ".__vt_columns c ON c.default_id = o.id WHERE o.xtype = 'D')";
        return r;
    }
    return std::nullopt;
}

} // namespace vantiro::engine
