#include "checks.h"

#include "lexer.h"
#include "parser.h"
#include "sqlerror.h"
#include "textutil.h"
#include "translator.h"

#include <set>

namespace vantiro::engine {

using namespace ast;

namespace {

std::string bracketed(const std::string &name)
{
    std::string out = "[";
    for (char c : name) out += c == ']' ? std::string("]]") : std::string(1, c);
    return out + "]";
}

std::string triggerName(int64_t id, const char *what)
{
    return "vt_ck_" + std::to_string(id) + "_" + what;
}

// The table's columns that the condition names (SQL Server's message names the column when there is one).
std::vector<std::string> namedColumns(const TableMeta &meta, const std::string &condition)
{
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const Token &t : tokenize(condition)) {
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::QuotedIdentifier) continue;
        const ColumnMeta *c = meta.column(t.text);
        if (c && seen.insert(lower(c->name)).second) out.push_back(c->name);
    }
    return out;
}

} // namespace

void addCheckConstraint(Catalog &cat, SessionState &st, const CheckTarget &t, const TableConstraint &k,
                        const std::string &column, bool checkRows, int line)
{
    std::string q = quoteIdent(t.schema);
    auto meta = cat.table(t.schema, t.table);
    if (!meta) throw SqlError("Invalid object name '" + t.table + "'.", err::InvalidObject, line);
    std::string name = k.name;
    if (!name.empty() && cat.objectId(t.schema, name) != 0)
        throw SqlError("There is already an object named '" + name + "' in the database.", err::ObjectExists, line);
    // the condition over the row as a query of the table: SELECT 1 FROM t WHERE NOT (condition)
    std::string from = t.temp ? t.table : bracketed(t.database) + ".." + bracketed(t.table);
    std::vector<StmtPtr> parsed = parseBatch("SELECT 1 FROM " + from + " WHERE NOT (" + k.exprText + ")");
    Translator tr(cat, st);
    Translated rows = tr.select(*parsed.at(0)->select);
    if (!rows.params.empty())
        throw SqlError("Variables are not allowed in a CHECK constraint.", err::VariableInCheck, line);
    std::string tableRef = q + "." + quoteIdent(meta->name);
    size_t at = rows.sql.find(tableRef);
    if (at == std::string::npos)
        throw SqlError("The construct 'this CHECK condition' is not supported by the embedded engine.", err::NotSupported,
                       line);
    if (checkRows) {
        SqliteStmt existing(cat.db(), "SELECT EXISTS (" + rows.sql + ")");
        existing.step();
        if (existing.integer(0) != 0) {
            std::vector<std::string> cols = column.empty() ? namedColumns(*meta, k.exprText) : std::vector<std::string>{column};
            std::string shown = name.empty() ? autoConstraintName("CK", t.table, column, 0) : name;
            throw SqlError("The ALTER TABLE statement conflicted with the CHECK constraint \"" + shown +
                               "\". The conflict occurred in database \"" + t.database + "\", table \"" + qualifiedName(t.table) +
                               "\"" + (cols.size() == 1 ? ", column '" + cols[0] + "'" : std::string()) + ".",
                           err::ConstraintConflict, line);
        }
    }
    SqliteStmt ins(cat.db(), "INSERT INTO " + q +
                                 ".__vt_objects(name, xtype, parent_id, crdate, definition) VALUES (?1, 'C', ?2,"
                                 " strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), ?3)");
    ins.bind(1, name.empty() ? std::string("__pending") : name).bind(2, t.tableId).bind(3, "(" + k.exprText + ")");
    ins.step();
    int64_t id = sqlite3_last_insert_rowid(cat.db());
    if (name.empty()) {
        name = autoConstraintName("CK", t.table, column, id);
        SqliteStmt up(cat.db(), "UPDATE " + q + ".__vt_objects SET name = ?1 WHERE id = ?2");
        up.bind(1, name).bind(2, id);
        up.step();
    }
    // the row the trigger sees stands in for the table; only the columns the condition names, so
    // the others stay free to be dropped
    std::vector<std::string> used = namedColumns(*meta, k.exprText);
    std::string row = "(SELECT ";
    for (size_t i = 0; i < used.size(); ++i)
        row += (i ? ", " : "") + std::string("NEW.") + quoteIdent(used[i]) + " AS " + quoteIdent(used[i]);
    if (used.empty()) row += "1 AS vt_row";
    row += ")";
    std::string test = rows.sql.substr(0, at) + row + rows.sql.substr(at + tableRef.size());
    std::vector<std::string> cols = column.empty() ? namedColumns(*meta, k.exprText) : std::vector<std::string>{column};
    for (const char *action : {"INSERT", "UPDATE"}) {
        std::string text = std::string("The ") + action + " statement conflicted with the CHECK constraint \"" + name +
                           "\". The conflict occurred in database \"" + t.database + "\", table \"" + qualifiedName(t.table) + "\"" +
                           (cols.size() == 1 ? ", column '" + cols[0] + "'" : std::string()) + ".";
        std::string raise = quoteString(std::string("vt547:") + action + ":C:" + std::to_string(id) + ":" + text);
        execSql(cat.db(), "CREATE TRIGGER " + q + "." + quoteIdent(triggerName(id, action)) + " AFTER " + action +
                              " ON " + quoteIdent(meta->name) + " FOR EACH ROW WHEN EXISTS (" + test +
                              ") BEGIN SELECT RAISE(ABORT, " + raise + "); END");
    }
    cat.invalidate(t.schema);
}

std::string checkOnColumn(Catalog &cat, const std::string &schema, int64_t tableId, const std::string &column)
{
    auto meta = std::make_shared<TableMeta>();
    ColumnMeta c;
    c.name = column;
    meta->columns.push_back(c);
    SqliteStmt st(cat.db(), "SELECT name, definition FROM " + quoteIdent(schema) +
                                ".__vt_objects WHERE xtype = 'C' AND parent_id = ?1 ORDER BY id");
    st.bind(1, tableId);
    while (st.step())
        if (!namedColumns(*meta, st.text(1)).empty()) return st.text(0);
    return {};
}

void dropCheckConstraint(Catalog &cat, const std::string &schema, int64_t id)
{
    std::string q = quoteIdent(schema);
    for (const char *action : {"INSERT", "UPDATE"})
        execSql(cat.db(), "DROP TRIGGER IF EXISTS " + q + "." + quoteIdent(triggerName(id, action)));
    SqliteStmt del(cat.db(), "DELETE FROM " + q + ".__vt_objects WHERE id = ?1");
    del.bind(1, id);
    del.step();
    cat.invalidate(schema);
}

std::optional<ResolvedTable> checkConstraintsView(Catalog &cat, const std::string &schema, const std::string &database)
{
    static auto meta = catalogViewMeta("check_constraints",
                                       {{"name", "nvarchar(128)"}, {"object_id", "int"}, {"schema_id", "int"},
                                        {"parent_object_id", "int"}, {"type", "char(2)"}, {"type_desc", "nvarchar(60)"},
                                        {"create_date", "datetime"}, {"modify_date", "datetime"},
                                        {"is_disabled", "bit"}, {"is_not_trusted", "bit"}, {"parent_column_id", "int"},
                                        {"definition", "nvarchar(max)"}, {"is_system_named", "bit"}});
    ResolvedTable r;
    r.catalogView = true;
    r.database = database;
    r.schema = schema;
    r.meta = meta;
    std::string s = quoteIdent(schema);
    r.from = "(SELECT name AS name, id AS object_id, " +
             schemaIdSql(s, rowSchemaNameSql(s, "o"), cat.hasTable(schema, "__vt_schemas")) + " AS schema_id, parent_id AS parent_object_id, ('C ' COLLATE VT_CI) AS type,"
             " 'CHECK_CONSTRAINT' AS type_desc, crdate AS create_date, crdate AS modify_date, 0 AS is_disabled,"
             " 0 AS is_not_trusted, 0 AS parent_column_id, vt_definition(definition) AS definition,"
             " CASE WHEN name LIKE 'CK[_][_]%' THEN 1 ELSE 0 END AS is_system_named FROM " +
             s + ".__vt_objects o WHERE xtype = 'C')";
    return r;
}

} // namespace vantiro::engine
