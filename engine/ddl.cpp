#include "ddl.h"

#include "checks.h"
#include "definitions.h"

#include "parser.h"
#include "sqlerror.h"
#include "textutil.h"

#include <map>
#include <set>

namespace vantiro::engine {

using namespace ast;

int xtypeOf(BaseType b)
{
    switch (b) {
    case BaseType::Bit: return 104;
    case BaseType::TinyInt: return 48;
    case BaseType::SmallInt: return 52;
    case BaseType::Int: return 56;
    case BaseType::BigInt: return 127;
    case BaseType::Decimal: return 106;
    case BaseType::Numeric: return 108;
    case BaseType::Money: return 60;
    case BaseType::SmallMoney: return 122;
    case BaseType::Float: return 62;
    case BaseType::Real: return 59;
    case BaseType::Char: return 175;
    case BaseType::VarChar: return 167;
    case BaseType::NChar: return 239;
    case BaseType::NVarChar: return 231;
    case BaseType::Text: return 35;
    case BaseType::NText: return 99;
    case BaseType::UniqueIdentifier: return 36;
    case BaseType::DateTime: return 61;
    case BaseType::SmallDateTime: return 58;
    case BaseType::DateTime2: return 42;
    case BaseType::Date: return 40;
    case BaseType::Time: return 41;
    case BaseType::Binary: return 173;
    case BaseType::VarBinary: return 165;
    case BaseType::Image: return 34;
    }
    return 0;
}

namespace {

// Precision and scale as syscolumns reports them.
std::pair<int, int> precScale(const TypeSpec &t)
{
    switch (t.base) {
    case BaseType::Bit:
    case BaseType::TinyInt:
    case BaseType::SmallInt:
    case BaseType::Int:
    case BaseType::BigInt:
    case BaseType::Money:
    case BaseType::SmallMoney: return decimalShape(t);
    case BaseType::Float: return {53, 0};
    case BaseType::Real: return {24, 0};
    case BaseType::Decimal:
    case BaseType::Numeric: return {t.precision, t.scale};
    case BaseType::DateTime: return {23, 3};
    case BaseType::SmallDateTime: return {16, 0};
    case BaseType::DateTime2: return {27, 7};
    case BaseType::Date: return {10, 0};
    case BaseType::Time: return {16, 7};
    case BaseType::Char:
    case BaseType::VarChar:
    case BaseType::NChar:
    case BaseType::NVarChar: return {t.length, 0};
    default: return {0, 0};
    }
}

std::string nowText()
{
    return "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')";
}

bool isConstantDefault(const Expr &e)
{
    switch (e.kind) {
    case ExprKind::Null:
    case ExprKind::Integer:
    case ExprKind::Decimal:
    case ExprKind::Float:
    case ExprKind::Money:
    case ExprKind::String:
    case ExprKind::BinaryLit: return true;
    case ExprKind::Unary: return e.left && isConstantDefault(*e.left);
    default: return false;
    }
}

std::string joinColumns(const std::vector<std::string> &cols)
{
    std::string s;
    for (size_t i = 0; i < cols.size(); ++i) s += (i ? "," : "") + cols[i];
    return s;
}

} // namespace

SchemaEditor::Target SchemaEditor::targetOf(const ObjectName &name)
{
    if (!name.server.empty())
        throw SqlError("Could not find server '" + name.server + "' in sys.servers.", err::ServerNotFound);
    Target t;
    t.database = Catalog::databaseFor(name, st_.database);
    t.schema = cat_.schemaOf(t.database);
    t.name = name.object;
    t.temp = t.schema == "temp";
    if (t.name.empty()) throw SqlError("An object or column name is missing or empty.", err::EmptyName);
    if (!name.schema.empty() && !iequals(name.schema, "dbo") && !t.temp) {
        auto owner = cat_.findSchema(t.schema, name.schema);
        if (!owner)
            throw SqlError("The specified schema name \"" + name.schema +
                               "\" either does not exist or you do not have permission to use it.",
                           err::SchemaMissing);
        t.name = storedName(*owner, name.object);
    }
    return t;
}

void SchemaEditor::ensureNameFree(const std::string &schema, const std::string &name, int line)
{
    if (cat_.objectId(schema, name) != 0)
        throw SqlError("There is already an object named '" + splitStoredName(name).second + "' in the database.",
                       err::ObjectExists, line);
}

int64_t SchemaEditor::insertObject(const std::string &schema, const std::string &name, const std::string &xtype,
                                   int64_t parent, const std::string &definition)
{
    SqliteStmt st(cat_.db(), "INSERT INTO " + quoteIdent(schema) +
                                 ".__vt_objects(name, xtype, parent_id, crdate, definition) VALUES (?1, ?2, ?3, " +
                                 nowText() + ", ?4)");
    st.bind(1, name).bind(2, xtype).bind(3, parent);
    st.bind(4, definition.empty() ? Value::null() : Value::text(definition));
    st.step();
    return sqlite3_last_insert_rowid(cat_.db());
}

void SchemaEditor::insertColumn(const std::string &schema, int64_t objectId, int colid, const ColumnDef &c,
                                bool nullable, int64_t defaultId)
{
    const TypeSpec &t = *c.type;
    auto ps = precScale(t);
    bool isChar = t.category() == TypeCategory::String && t.base != BaseType::UniqueIdentifier;
    SqliteStmt st(cat_.db(), "INSERT INTO " + quoteIdent(schema) +
                                 ".__vt_columns(object_id, colid, name, type, type_name, xtype, length, prec, scale,"
                                 " char_max, nullable, is_identity, seed, incr, default_sql, default_id)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)");
    st.bind(1, objectId).bind(2, static_cast<int64_t>(colid)).bind(3, c.name).bind(4, t.text()).bind(5, t.name());
    st.bind(6, static_cast<int64_t>(xtypeOf(t.base))).bind(7, static_cast<int64_t>(t.maxBytes()));
    st.bind(8, static_cast<int64_t>(ps.first)).bind(9, static_cast<int64_t>(ps.second));
    st.bind(10, isChar ? Value::integer(t.length) : Value::null());
    st.bind(11, static_cast<int64_t>(nullable ? 1 : 0)).bind(12, static_cast<int64_t>(c.identity ? 1 : 0));
    st.bind(13, c.identity ? Value::integer(c.seed) : Value::null());
    st.bind(14, c.identity ? Value::integer(c.increment) : Value::null());
    st.bind(15, c.defaultText.empty() ? Value::null() : Value::text(c.defaultText));
    st.bind(16, defaultId);
    st.step();
}

int64_t SchemaEditor::addDefault(const std::string &schema, const std::string &table, int64_t tableId,
                                 const std::string &column, const std::string &name)
{
    std::string n = name;
    if (n.empty()) {
        // SQL Server's own pattern for unnamed defaults; the hash part comes from the object id.
        int64_t id = insertObject(schema, "__pending", "D", tableId);
        n = autoConstraintName("DF", table, column, id);
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) + ".__vt_objects SET name = ?1 WHERE id = ?2");
        up.bind(1, n).bind(2, id);
        up.step();
        return id;
    }
    ensureNameFree(schema, n, 0);
    return insertObject(schema, n, "D", tableId);
}

void SchemaEditor::addKey(const std::string &schema, const std::string &table, int64_t tableId,
                          const TableConstraint &k, int line)
{
    bool pk = k.kind == TableConstraint::Kind::PrimaryKey;
    auto meta = cat_.table(schema, table);
    if (pk && meta) {
        for (const auto &key : meta->keys)
            if (key.primaryKey)
                throw SqlError("Table '" + plainName(table) + "' already has a primary key defined on it.", err::PrimaryKeyExists, line);
    }
    std::string name = k.name;
    int64_t id;
    if (name.empty()) {
        id = insertObject(schema, "__pending", pk ? "PK" : "UQ", tableId);
        name = autoConstraintName(pk ? "PK" : "UQ", table, "", id);
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) + ".__vt_objects SET name = ?1 WHERE id = ?2");
        up.bind(1, name).bind(2, id);
        up.step();
    } else {
        ensureNameFree(schema, name, line);
        id = insertObject(schema, name, pk ? "PK" : "UQ", tableId);
    }
    std::vector<std::string> cols;
    std::string colSql;
    for (const auto &c : k.columns) {
        const ColumnMeta *cm = meta ? meta->column(c) : nullptr;
        if (!cm)
            throw SqlError("Column name '" + c + "' does not exist in the target table or view.", err::ColumnNotInTarget, line);
        if (pk && cm->nullable)
            throw SqlError("Cannot define PRIMARY KEY constraint on nullable column in table '" + plainName(table) + "'.", err::NullablePrimaryKey,
                           line);
        cols.push_back(cm->name);
        colSql += (colSql.empty() ? "" : ", ") + quoteIdent(cm->name);
    }
    std::string sqliteName = table + "$" + name;
    try {
        execSql(cat_.db(), "CREATE UNIQUE INDEX " + quoteIdent(schema) + "." + quoteIdent(sqliteName) + " ON " +
                               quoteIdent(table) + " (" + colSql + ")");
    } catch (const SqliteError &e) {
        throw SqlError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name '" +
                           qualifiedName(table) + "' and the index name '" + name + "'.",
                       err::DuplicateKeyInNewIndex, line);
    }
    if (!pk) uniqueNulls(schema, table, sqliteName, cols);
    SqliteStmt st(cat_.db(), "INSERT INTO " + quoteIdent(schema) +
                                 ".__vt_indexes(object_id, name, sqlite_name, is_unique, is_primary_key, constraint_id,"
                                 " columns) VALUES (?1, ?2, ?3, 1, ?4, ?5, ?6)");
    st.bind(1, tableId).bind(2, name).bind(3, sqliteName).bind(4, static_cast<int64_t>(pk ? 1 : 0)).bind(5, id);
    st.bind(6, joinColumns(cols));
    st.step();
    cat_.invalidate(schema);
}

void SchemaEditor::uniqueNulls(const std::string &schema, const std::string &table, const std::string &sqliteName,
                               const std::vector<std::string> &columns)
{
    // SQLite's unique index takes any number of NULLs; SQL Server's takes one (NULL equals NULL
    // there). Rows with a NULL in the key are checked by triggers that fail as the index would.
    auto meta = cat_.table(schema, table);
    if (!meta) return;
    std::string anyNull, same, failure = "UNIQUE constraint failed: ";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnMeta *c = meta->column(columns[i]);
        if (c && c->nullable) anyNull += std::string(anyNull.empty() ? "" : " OR ") + "NEW." + quoteIdent(c->name) + " IS NULL";
        same += (i ? " AND " : "") + ("k." + quoteIdent(columns[i]) + " IS NEW." + quoteIdent(columns[i]));
        failure += (i ? ", " : "") + meta->name + "." + columns[i];
    }
    if (anyNull.empty()) return;
    std::string q = quoteIdent(schema), t = quoteIdent(meta->name);
    std::string raise = " BEGIN SELECT RAISE(ABORT, " + quoteString(failure) + "); END";
    execSql(cat_.db(), "CREATE TRIGGER " + q + "." + quoteIdent("__vt_uqnull_" + sqliteName + "_i") + " BEFORE INSERT ON " +
                           t + " FOR EACH ROW WHEN (" + anyNull + ") AND EXISTS (SELECT 1 FROM " + t + " AS k WHERE " +
                           same + ")" + raise);
    execSql(cat_.db(), "CREATE TRIGGER " + q + "." + quoteIdent("__vt_uqnull_" + sqliteName + "_u") + " BEFORE UPDATE ON " +
                           t + " FOR EACH ROW WHEN (" + anyNull + ") AND EXISTS (SELECT 1 FROM " + t + " AS k WHERE " +
                           same + " AND k.rowid <> NEW.rowid)" + raise);
}

void SchemaEditor::dropUniqueNulls(const std::string &schema, const std::string &sqliteName)
{
    for (const char *suffix : {"_i", "_u"})
        execSql(cat_.db(), "DROP TRIGGER IF EXISTS " + quoteIdent(schema) + "." +
                               quoteIdent("__vt_uqnull_" + sqliteName + suffix));
}

std::vector<int64_t> SchemaEditor::foreignKeysOf(const std::string &schema, int64_t tableId)
{
    std::vector<int64_t> ids;
    SqliteStmt st(cat_.db(), "SELECT DISTINCT constraint_id FROM " + quoteIdent(schema) +
                                 ".__vt_foreign_keys WHERE object_id = ?1");
    st.bind(1, tableId);
    while (st.step()) ids.push_back(st.integer(0));
    return ids;
}

std::string SchemaEditor::foreignKeyOnColumn(const std::string &schema, int64_t tableId, int colid)
{
    SqliteStmt st(cat_.db(), "SELECT o.name FROM " + quoteIdent(schema) + ".__vt_foreign_keys k JOIN " +
                                 quoteIdent(schema) + ".__vt_objects o ON o.id = k.constraint_id"
                                 " WHERE (k.object_id = ?1 AND k.colid = ?2) OR (k.ref_object_id = ?1 AND k.ref_colid = ?2)"
                                 " ORDER BY k.constraint_id");
    st.bind(1, tableId).bind(2, static_cast<int64_t>(colid));
    return st.step() ? st.text(0) : std::string();
}

void SchemaEditor::addForeignKey(const std::string &database, const std::string &schema, const std::string &table,
                                 int64_t tableId, const TableConstraint &k, bool checkRows, int line)
{
    // the name first: SQL Server's messages about a bad key already carry it
    std::string name = k.name;
    int64_t id = 0;
    if (name.empty()) {
        id = insertObject(schema, "__pending", "F", tableId);
        name = autoConstraintName("FK", table, k.columns.empty() ? std::string() : k.columns[0], id);
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) + ".__vt_objects SET name = ?1 WHERE id = ?2");
        up.bind(1, name).bind(2, id);
        up.step();
    } else {
        ensureNameFree(schema, name, line);
    }
    if (!k.refTable.server.empty() || !iequals(Catalog::databaseFor(k.refTable, database), database))
        throw SqlError("Cross-database foreign key references are not supported. Foreign key '" + k.refTable.text() + "'.",
                       err::CrossDatabaseForeignKey, line);
    auto child = cat_.table(schema, table);
    auto parent = cat_.table(schema, storedName(k.refTable.schema, k.refTable.object));
    if (!parent || parent->xtype != "U")
        throw SqlError("Foreign key '" + name + "' references invalid table '" + k.refTable.text() + "'.", err::ForeignKeyInvalidTable, line);
    std::vector<const ColumnMeta *> cols, refs;
    for (const auto &c : k.columns) {
        const ColumnMeta *m = child ? child->column(c) : nullptr;
        if (!m)
            throw SqlError("Foreign key '" + name + "' references invalid column '" + c + "' in referencing table '" +
                               table + "'.",
                           err::ForeignKeyInvalidColumn, line);
        cols.push_back(m);
    }
    std::vector<std::string> refNames = k.refColumns;
    if (refNames.empty())
        for (const auto &key : parent->keys)
            if (key.primaryKey) refNames = key.columns;
    for (const auto &c : refNames) {
        const ColumnMeta *m = parent->column(c);
        if (!m)
            throw SqlError("Foreign key '" + name + "' references invalid column '" + c + "' in referenced table '" +
                               parent->name + "'.",
                           err::ForeignKeyInvalidReferencedColumn, line);
        refs.push_back(m);
    }
    if (!refs.empty() && refs.size() != cols.size())
        throw SqlError("Number of referencing columns in foreign key differs from number of referenced columns, table '" +
                           table + "'.",
                       err::ForeignKeyColumnCount, line);
    // the referenced columns must be exactly the columns of a primary or unique key
    bool keyed = false;
    for (const auto &key : parent->keys) {
        if (key.columns.size() != refs.size() || refs.empty()) continue;
        bool all = true;
        for (const auto *r : refs) {
            bool found = false;
            for (const auto &kc : key.columns) found |= iequals(kc, r->name);
            all &= found;
        }
        keyed |= all;
    }
    if (!keyed)
        throw SqlError("There are no primary or candidate keys in the referenced table '" + plainName(parent->name) +
                           "' that match the referencing column list in the foreign key '" + name + "'.",
                       err::ForeignKeyWithoutKey, line);
    if (id == 0) id = insertObject(schema, name, "F", tableId);

    std::string q = quoteIdent(schema);
    std::string childMatch, parentMatch, childNotNull, parentChanged, updateOf, refUpdateOf;
    for (size_t i = 0; i < cols.size(); ++i) {
        std::string cc = quoteIdent(cols[i]->name), pc = quoteIdent(refs[i]->name);
        std::string sep = i ? " AND " : "";
        childMatch += sep + "p." + pc + " = NEW." + cc;
        parentMatch += sep + "c." + cc + " = OLD." + pc;
        childNotNull += sep + "NEW." + cc + " IS NOT NULL";
        parentChanged += (i ? " OR " : "") + ("OLD." + pc + " IS NOT NEW." + pc);
        updateOf += (i ? ", " : "") + cc;
        refUpdateOf += (i ? ", " : "") + pc;
        SqliteStmt ins(cat_.db(), "INSERT INTO " + q +
                                      ".__vt_foreign_keys(constraint_id, ordinal, object_id, colid, ref_object_id, ref_colid)"
                                      " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        ins.bind(1, id).bind(2, static_cast<int64_t>(i + 1)).bind(3, tableId).bind(4, static_cast<int64_t>(cols[i]->colid));
        ins.bind(5, parent->id).bind(6, static_cast<int64_t>(refs[i]->colid));
        ins.step();
    }
    std::string childTable = quoteIdent(table), parentTable = quoteIdent(parent->name);
    auto conflict = [&](const char *action, bool reference) {
        std::string text = std::string("The ") + action + " statement conflicted with the " +
                           (reference ? "REFERENCE" : "FOREIGN KEY") + " constraint \"" + name +
                           "\". The conflict occurred in database \"" + database + "\", table \"" +
                           qualifiedName(reference ? table : parent->name) + "\", column '" +
                           (reference ? cols[0]->name : refs[0]->name) + "'.";
        // the session words the message from the catalogue when it happens (names may have
        // changed since); the text made now is the fallback
        return "SELECT RAISE(ABORT, " +
               quoteString(std::string("vt547:") + action + ":" + (reference ? "R" : "F") + ":" + std::to_string(id) +
                           ":" + text) +
               ");";
    };
    if (checkRows) {
        SqliteStmt bad(cat_.db(), "SELECT EXISTS (SELECT 1 FROM " + q + "." + childTable + " AS NEW WHERE " + childNotNull +
                                      " AND NOT EXISTS (SELECT 1 FROM " + q + "." + parentTable + " AS p WHERE " +
                                      childMatch + "))");
        bad.step();
        if (bad.integer(0))
            throw SqlError("The ALTER TABLE statement conflicted with the FOREIGN KEY constraint \"" + name +
                               "\". The conflict occurred in database \"" + database + "\", table \"" + qualifiedName(parent->name) +
                               "\", column '" + refs[0]->name + "'.",
                           err::ConstraintConflict, line);
    }
    std::string prefix = "CREATE TRIGGER " + q + "." + quoteIdent("__vt_fk" + std::to_string(id));
    std::string missing = "WHEN " + childNotNull + " AND NOT EXISTS (SELECT 1 FROM " + parentTable + " AS p WHERE " +
                          childMatch + ") BEGIN ";
    std::string used = " AND EXISTS (SELECT 1 FROM " + childTable + " AS c WHERE " + parentMatch + ") BEGIN ";
    execSql(cat_.db(), prefix.substr(0, prefix.size() - 1) + "_ci\" BEFORE INSERT ON " + childTable + " FOR EACH ROW " +
                           missing + conflict("INSERT", false) + " END");
    execSql(cat_.db(), prefix.substr(0, prefix.size() - 1) + "_cu\" BEFORE UPDATE OF " + updateOf + " ON " + childTable +
                           " FOR EACH ROW " + missing + conflict("UPDATE", false) + " END");
    execSql(cat_.db(), prefix.substr(0, prefix.size() - 1) + "_pd\" BEFORE DELETE ON " + parentTable +
                           " FOR EACH ROW WHEN 1" + used + conflict("DELETE", true) + " END");
    execSql(cat_.db(), prefix.substr(0, prefix.size() - 1) + "_pu\" BEFORE UPDATE OF " + refUpdateOf + " ON " +
                           parentTable + " FOR EACH ROW WHEN (" + parentChanged + ")" + used +
                           conflict("UPDATE", true) + " END");
    cat_.invalidate(schema);
}

void SchemaEditor::dropForeignKey(const std::string &schema, int64_t constraintId)
{
    std::string q = quoteIdent(schema);
    for (const char *suffix : {"_ci", "_cu", "_pd", "_pu"})
        execSql(cat_.db(), "DROP TRIGGER IF EXISTS " + q + "." +
                               quoteIdent("__vt_fk" + std::to_string(constraintId) + suffix));
    for (const char *sql : {".__vt_foreign_keys WHERE constraint_id = ?1", ".__vt_objects WHERE id = ?1"}) {
        SqliteStmt d(cat_.db(), "DELETE FROM " + q + sql);
        d.bind(1, constraintId);
        d.step();
    }
    cat_.invalidate(schema);
}

void SchemaEditor::rebuildWithout(const std::string &schema, const TableMeta &meta, const ColumnMeta &column, int line)
{
    if (!meta.indexes.empty() || !foreignKeysOf(schema, meta.id).empty())
        throw SqlError("The construct 'dropping an identity column of a table with keys or indexes' is not supported by the embedded engine.",
                       err::NotSupported, line);
    std::string q = quoteIdent(schema);
    // the SQLite default of each remaining column, as the table holds it
    std::map<std::string, std::pair<bool, std::string>> shape; // lower name -> (not null, default text)
    {
        SqliteStmt info(cat_.db(), "SELECT name, \"notnull\", dflt_value FROM pragma_table_info(?1, ?2)");
        info.bind(1, meta.name).bind(2, schema);
        while (info.step()) shape[lower(info.text(0))] = {info.integer(1) != 0, info.text(2)};
    }
    // the table's checks (triggers) go with it when it is dropped: made again on the new one
    const std::vector<std::string> dependents = tableDependents(cat_.db(), schema, meta.name, line);
    std::string scratch = meta.name + "$rebuild";
    std::string create = "CREATE TABLE " + q + "." + quoteIdent(scratch) + " (";
    std::string names;
    bool first = true;
    for (const auto &c : meta.columns) {
        if (c.colid == column.colid) continue;
        if (c.computed) { // computed again from the rows, never copied
            create += (first ? "" : ", ") + generatedColumnSql(cat_, st_, schema, meta, c, line);
            first = false;
            continue;
        }
        const auto &sh = shape[lower(c.name)];
        create += (first ? "" : ", ") + quoteIdent(c.name) + " " +
                  (c.identity ? std::string("INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL") : c.type.sqliteDecl()) +
                  (!c.identity && sh.first ? " NOT NULL" : "") +
                  (!c.identity && !sh.second.empty() ? " DEFAULT " + sh.second : "");
        first = false;
        names += (names.empty() ? "" : ", ") + quoteIdent(c.name);
    }
    create += ")";
    execSql(cat_.db(), create);
    execSql(cat_.db(), "INSERT INTO " + q + "." + quoteIdent(scratch) + " (" + names + ") SELECT " + names + " FROM " + q +
                           "." + quoteIdent(meta.name));
    execSql(cat_.db(), "DROP TABLE " + q + "." + quoteIdent(meta.name));
    execSql(cat_.db(), "ALTER TABLE " + q + "." + quoteIdent(scratch) + " RENAME TO " + quoteIdent(meta.name));
    for (const auto &sql : dependents) execSql(cat_.db(), sql);
}

void SchemaEditor::addComputed(const std::string &schema, const std::string &table, int64_t tableId, int colid,
                               const ColumnDef &c, int line)
{
    ColumnDef shown;
    shown.name = c.name;
    shown.type = addComputedColumn(cat_, st_, schema, table, tableId, colid, c, line);
    insertColumn(schema, tableId, colid, shown, !(c.nullable && !*c.nullable), 0);
    cat_.invalidate(schema);
}

std::string SchemaEditor::sqliteDefault(const ColumnDef &c)
{
    if (!c.defaultExpr || !isConstantDefault(*c.defaultExpr)) return "";
    Translator tr(cat_, st_);
    Translated d = tr.defaultValue(*c.defaultExpr, *c.type, c.name);
    if (d.columns.empty()) return "";
    return " DEFAULT " + d.sql;
}

void SchemaEditor::createTableFrom(const Target &t, const std::vector<ColumnDef> &columns,
                                   const std::vector<TableConstraint> &constraints, int line)
{
    ensureNameFree(t.schema, t.name, line);
    if (columns.empty())
        throw SqlError("CREATE TABLE must have at least one column.", err::Syntax, line);
    std::set<std::string> names;
    const ColumnDef *identity = nullptr;
    std::set<std::string> pkColumns;
    for (const auto &c : columns) {
        if (!names.insert(lower(c.name)).second)
            throw SqlError("Column names in each table must be unique. Column name '" + c.name + "' in table '" + plainName(t.name) +
                               "' is specified more than once.",
                           err::DuplicateColumnName, line);
        if (c.identity) {
            if (identity)
                throw SqlError("Multiple identity columns specified for table '" + plainName(t.name) +
                                   "'. Only one identity column per table is allowed.",
                               err::MultipleIdentityColumns, line);
            bool ok = c.type->category() == TypeCategory::Integer && c.type->base != BaseType::Bit;
            ok = ok || ((c.type->base == BaseType::Decimal || c.type->base == BaseType::Numeric) && c.type->scale == 0);
            if (!ok || c.nullable.value_or(false))
                throw SqlError("Identity column '" + c.name +
                                   "' must be of data type int, bigint, smallint, tinyint, or decimal or numeric with a scale of 0, and constrained to be nonnullable.",
                               err::InvalidIdentityType, line);
            if (c.increment == 0)
                throw SqlError("Identity column '" + c.name + "' contains invalid INCREMENT.", err::InvalidIdentityIncrement, line);
            identity = &c;
        }
        if (c.primaryKey) pkColumns.insert(lower(c.name));
    }
    std::vector<TableConstraint> keys;
    for (const auto &c : columns) {
        if (c.primaryKey || c.unique) {
            TableConstraint k;
            k.kind = c.primaryKey ? TableConstraint::Kind::PrimaryKey : TableConstraint::Kind::Unique;
            k.name = c.keyName;
            k.columns = c.keyColumns.empty() ? std::vector<std::string>{c.name} : c.keyColumns;
            if (c.primaryKey)
                for (const auto &kc : k.columns) pkColumns.insert(lower(kc));
            keys.push_back(std::move(k));
        }
    }
    for (const auto &k : constraints) {
        if (k.kind == TableConstraint::Kind::PrimaryKey)
            for (const auto &cn : k.columns) pkColumns.insert(lower(cn));
        if (k.kind == TableConstraint::Kind::PrimaryKey || k.kind == TableConstraint::Kind::Unique) {
            TableConstraint copy;
            copy.kind = k.kind;
            copy.name = k.name;
            copy.columns = k.columns;
            keys.push_back(std::move(copy));
        } else if (k.kind != TableConstraint::Kind::Default && k.kind != TableConstraint::Kind::ForeignKey &&
                   k.kind != TableConstraint::Kind::Check) {
            throw SqlError("The construct 'this table constraint' is not supported by the embedded engine.",
                           err::NotSupported, line);
        }
    }
    int pkCount = 0;
    for (const auto &k : keys) pkCount += k.kind == TableConstraint::Kind::PrimaryKey;
    if (pkCount > 1)
        throw SqlError("Cannot add multiple PRIMARY KEY constraints to table '" + plainName(t.name) + "'.", err::MultiplePrimaryKeys, line);

    std::string sql = "CREATE TABLE " + quoteIdent(t.schema) + "." + quoteIdent(t.name) + " (";
    bool firstColumn = true;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto &c = columns[i];
        if (c.computed) continue; // added once the table is there: its expression reads the others
        bool notNull = c.identity || pkColumns.count(lower(c.name)) || (c.nullable && !*c.nullable);
        sql += (firstColumn ? "" : ", ") + quoteIdent(c.name) + " ";
        firstColumn = false;
        if (c.identity) {
            sql += "INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL";
        } else {
            sql += c.type->sqliteDecl();
            if (notNull) sql += " NOT NULL" + sqliteDefault(c);
        }
    }
    sql += ")";
    execSql(cat_.db(), sql);
    int64_t id = insertObject(t.schema, t.name, "U", 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto &c = columns[i];
        if (c.computed) continue;
        bool notNull = c.identity || pkColumns.count(lower(c.name)) || (c.nullable && !*c.nullable);
        int64_t defId = 0;
        if (c.defaultExpr) defId = addDefault(t.schema, t.name, id, c.name, c.defaultName);
        insertColumn(t.schema, id, static_cast<int>(i + 1), c, !notNull, defId);
    }
    for (const auto &k : constraints) {
        if (k.kind != TableConstraint::Kind::Default) continue;
        ColumnDef const *target = nullptr;
        for (const auto &c : columns)
            if (iequals(c.name, k.forColumn)) target = &c;
        if (!target) throw SqlError("Invalid column name '" + k.forColumn + "'.", err::InvalidColumn, line);
        int64_t defId = addDefault(t.schema, t.name, id, target->name, k.name);
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(t.schema) +
                                     ".__vt_columns SET default_sql = ?1, default_id = ?2 WHERE object_id = ?3 AND name = ?4");
        up.bind(1, k.exprText).bind(2, defId).bind(3, id).bind(4, target->name);
        up.step();
    }
    cat_.invalidate(t.schema);
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].computed) addComputed(t.schema, t.name, id, static_cast<int>(i + 1), columns[i], line);
    for (const auto &k : keys) addKey(t.schema, t.name, id, k, line);
    // SQL Server skips foreign keys of temporary tables
    if (!t.temp) {
        for (const auto &c : columns)
            for (const auto &fk : c.foreignKeys) addForeignKey(t.database, t.schema, t.name, id, fk, false, line);
        for (const auto &k : constraints)
            if (k.kind == TableConstraint::Kind::ForeignKey) addForeignKey(t.database, t.schema, t.name, id, k, false, line);
    }
    CheckTarget ct{t.temp ? std::string("tempdb") : t.database, t.schema, t.name, id, t.temp};
    for (const auto &c : columns)
        for (const auto &k : c.checks) addCheckConstraint(cat_, st_, ct, k, c.name, false, line);
    for (const auto &k : constraints)
        if (k.kind == TableConstraint::Kind::Check) addCheckConstraint(cat_, st_, ct, k, std::string(), false, line);
    // the identity's values are handed out by the engine from its seed (no sequence row yet)
    cat_.invalidate(t.schema);
}

void SchemaEditor::createTable(const Stmt &s)
{
    Target t = targetOf(s.table);
    createTableFrom(t, s.columnDefs, s.constraints, s.line);
}

void SchemaEditor::createTableFor(const ObjectName &name, const std::vector<OutputColumn> &columns, int line)
{
    Target t = targetOf(name);
    std::vector<ColumnDef> defs;
    bool identityTaken = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto &o = columns[i];
        if (o.info.name.empty())
            throw SqlError("An object or column name is missing or empty. For SELECT INTO statements, verify each column has a name. For other statements, look for empty alias names. Aliases defined as \"\" or [] are not allowed. Change the alias to a valid name.",
                           err::EmptyName, line);
        ColumnDef c;
        c.name = o.info.name;
        c.type = o.info.type;
        c.typeText = o.info.type.text();
        if (o.identity && !identityTaken) {
            c.identity = true;
            c.seed = o.seed;
            c.increment = o.increment ? o.increment : 1;
            identityTaken = true;
            c.nullable = false;
        } else {
            c.nullable = true;
        }
        defs.push_back(std::move(c));
    }
    createTableFrom(t, defs, {}, line);
}

void SchemaEditor::alterTable(const Stmt &s)
{
    ResolvedTable r = cat_.resolve(s.table, st_.database);
    if (r.catalogView || r.view)
        throw SqlError("'" + s.table.text() + "' is not a user table. Cannot perform ALTER TABLE.", err::AlterNotAUserTable, s.line);
    const std::string schema = r.schema;
    const std::string table = r.meta->name;
    const int64_t tableId = r.meta->id;
    std::string qtable = quoteIdent(schema) + "." + quoteIdent(table);

    if (s.alterAction == "ADD") {
        for (const auto &c : s.columnDefs) {
            auto meta = cat_.table(schema, table);
            if (meta->column(c.name))
                throw SqlError("Column names in each table must be unique. Column name '" + c.name + "' in table '" +
                                   plainName(table) + "' is specified more than once.",
                               err::DuplicateColumnName, s.line);
            if (c.identity || c.primaryKey)
                throw SqlError("The construct 'adding an identity or key column' is not supported by the embedded engine.",
                               err::NotSupported, s.line);
            if (c.computed) {
                int colid = 1;
                for (const auto &m : meta->columns) colid = std::max(colid, m.colid + 1);
                addComputed(schema, table, tableId, colid, c, s.line);
                for (const auto &k : c.checks)
                    addCheckConstraint(cat_, st_, {r.database, schema, table, tableId, r.temp}, k, c.name, !s.noCheck, s.line);
                continue;
            }
            bool notNull = c.nullable && !*c.nullable;
            std::string sql = "ALTER TABLE " + qtable + " ADD COLUMN " + quoteIdent(c.name) + " " + c.type->sqliteDecl();
            if (notNull) {
                std::string def = sqliteDefault(c);
                if (def.empty()) {
                    SqliteStmt cnt(cat_.db(), "SELECT EXISTS (SELECT 1 FROM " + qtable + ")");
                    cnt.step();
                    if (cnt.integer(0))
                        throw SqlError("ALTER TABLE only allows columns to be added that can contain nulls, or have a DEFAULT definition specified, or the column being added is an identity or timestamp column, or alternatively if none of the previous conditions are satisfied the table must be empty to allow addition of this column. Column '" +
                                           c.name + "' cannot be added to non-empty table '" + plainName(table) +
                                           "' because it does not satisfy these conditions.",
                                       err::AddColumnNotNull, s.line);
                    // An empty table takes the column; SQLite needs some default for NOT NULL.
                    def = c.type->category() == TypeCategory::String || c.type->category() == TypeCategory::DateTime
                              ? " DEFAULT ''"
                              : c.type->category() == TypeCategory::Binary ? " DEFAULT X''" : " DEFAULT 0";
                }
                sql += " NOT NULL" + def;
            }
            execSql(cat_.db(), sql);
            int64_t defId = 0;
            if (c.defaultExpr) defId = addDefault(schema, table, tableId, c.name, c.defaultName);
            int colid = 1;
            for (const auto &m : meta->columns) colid = std::max(colid, m.colid + 1);
            insertColumn(schema, tableId, colid, c, !notNull, defId);
            if (c.unique) {
                cat_.invalidate(schema);
                TableConstraint k;
                k.kind = TableConstraint::Kind::Unique;
                k.name = c.keyName;
                k.columns = {c.name};
                addKey(schema, table, tableId, k, s.line);
            }
            cat_.invalidate(schema);
            if (!r.temp)
                for (const auto &fk : c.foreignKeys) addForeignKey(r.database, schema, table, tableId, fk, true, s.line);
            for (const auto &k : c.checks)
                addCheckConstraint(cat_, st_, {r.database, schema, table, tableId, r.temp}, k, c.name, !s.noCheck, s.line);
        }
        for (const auto &k : s.constraints) {
            if (k.kind == TableConstraint::Kind::Default) {
                auto meta = cat_.table(schema, table);
                const ColumnMeta *c = meta->column(k.forColumn);
                if (!c) throw SqlError("Invalid column name '" + k.forColumn + "'.", err::InvalidColumn, s.line);
                if (!c->defaultSql.empty())
                    throw SqlError("Column already has a DEFAULT bound to it.", err::DefaultExists, s.line);
                int64_t defId = addDefault(schema, table, tableId, c->name, k.name);
                SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) +
                                             ".__vt_columns SET default_sql = ?1, default_id = ?2 WHERE object_id = ?3 AND name = ?4");
                up.bind(1, k.exprText).bind(2, defId).bind(3, tableId).bind(4, c->name);
                up.step();
            } else if (k.kind == TableConstraint::Kind::PrimaryKey || k.kind == TableConstraint::Kind::Unique) {
                addKey(schema, table, tableId, k, s.line);
            } else if (k.kind == TableConstraint::Kind::ForeignKey) {
                if (!r.temp) addForeignKey(r.database, schema, table, tableId, k, !s.noCheck, s.line);
            } else if (k.kind == TableConstraint::Kind::Check) {
                addCheckConstraint(cat_, st_, {r.database, schema, table, tableId, r.temp}, k, std::string(), !s.noCheck,
                                   s.line);
            } else {
                throw SqlError("The construct 'this table constraint' is not supported by the embedded engine.",
                               err::NotSupported, s.line);
            }
            cat_.invalidate(schema);
        }
        return;
    }
    if (s.alterAction == "DROP COLUMN") {
        for (const auto &name : s.columns) {
            auto meta = cat_.table(schema, table);
            const ColumnMeta *c = meta->column(name);
            if (!c) {
                if (s.ifExists) continue;
                throw SqlError("ALTER TABLE DROP COLUMN failed because column '" + name + "' does not exist in table '" +
                                   plainName(table) + "'.",
                               err::DropMissingColumn, s.line);
            }
            if (std::string cc = computedOnColumn(*meta, c->name); !cc.empty() && !c->computed)
                throw SqlError("The column '" + cc + "' is dependent on column '" + c->name +
                                   "'.\nALTER TABLE DROP COLUMN " + c->name +
                                   " failed because one or more objects access this column.",
                               err::ColumnDependency, s.line);
            if (std::string ck = checkOnColumn(cat_, schema, tableId, c->name); !ck.empty())
                throw SqlError("The object '" + ck + "' is dependent on column '" + c->name +
                                   "'.\nALTER TABLE DROP COLUMN " + c->name +
                                   " failed because one or more objects access this column.",
                               err::ColumnDependency, s.line);
            if (c->defaultId) {
                std::string dn = cat_.objectName(schema, c->defaultId);
                throw SqlError("The object '" + dn + "' is dependent on column '" + c->name +
                                   "'.\nALTER TABLE DROP COLUMN " + c->name +
                                   " failed because one or more objects access this column.",
                               err::ColumnDependency, s.line);
            }
            for (const auto &ix : meta->indexes)
                for (const auto &ic : ix.columns)
                    if (iequals(ic, c->name))
                        throw SqlError("The object '" + ix.name + "' is dependent on column '" + c->name +
                                           "'.\nALTER TABLE DROP COLUMN " + c->name +
                                           " failed because one or more objects access this column.",
                                       err::ColumnDependency, s.line);
            std::string fk = foreignKeyOnColumn(schema, tableId, c->colid);
            if (!fk.empty())
                throw SqlError("The object '" + fk + "' is dependent on column '" + c->name +
                                   "'.\nALTER TABLE DROP COLUMN " + c->name +
                                   " failed because one or more objects access this column.",
                               err::ColumnDependency, s.line);
            if (meta->columns.size() == 1)
                throw SqlError("ALTER TABLE DROP COLUMN failed because '" + c->name +
                                   "' is the only data column in table '" + plainName(table) + "'. A table must have at least one data column.",
                               err::DropOnlyColumn, s.line);
            if (c->identity)
                rebuildWithout(schema, *meta, *c, s.line);
            else
                execSql(cat_.db(), "ALTER TABLE " + qtable + " DROP COLUMN " + quoteIdent(c->name));
            if (c->computed) forgetComputedColumn(cat_.db(), schema, tableId, c->colid);
            SqliteStmt del(cat_.db(), "DELETE FROM " + quoteIdent(schema) + ".__vt_columns WHERE object_id = ?1 AND colid = ?2");
            del.bind(1, tableId).bind(2, static_cast<int64_t>(c->colid));
            del.step();
            cat_.invalidate(schema);
        }
        return;
    }
    if (s.alterAction == "DROP CONSTRAINT") {
        for (const auto &name : s.names) {
            SqliteStmt find(cat_.db(), "SELECT id, xtype FROM " + quoteIdent(schema) +
                                           ".__vt_objects WHERE name = ?1 AND parent_id = ?2");
            find.bind(1, name).bind(2, tableId);
            if (!find.step()) {
                if (s.ifExists) continue;
                throw SqlError("'" + name + "' is not a constraint.\nCould not drop constraint. See previous errors.", err::NotAConstraint,
                               s.line);
            }
            int64_t id = find.integer(0);
            std::string xtype = find.text(1);
            find.finalize();
            if (xtype == "F") {
                dropForeignKey(schema, id);
                continue;
            }
            if (xtype == "C") {
                dropCheckConstraint(cat_, schema, id);
                continue;
            }
            if (xtype == "PK" || xtype == "UQ") {
                SqliteStmt refd(cat_.db(), "SELECT o.name, f.name FROM " + quoteIdent(schema) + ".__vt_foreign_keys k JOIN " +
                                               quoteIdent(schema) + ".__vt_objects f ON f.id = k.constraint_id JOIN " +
                                               quoteIdent(schema) + ".__vt_objects o ON o.id = k.object_id JOIN " +
                                               quoteIdent(schema) + ".__vt_indexes i ON i.constraint_id = ?2"
                                               " WHERE k.ref_object_id = ?1 AND (',' || lower(i.columns) || ',') LIKE"
                                               " ('%,' || lower((SELECT name FROM " + quoteIdent(schema) +
                                               ".__vt_columns WHERE object_id = ?1 AND colid = k.ref_colid)) || ',%')");
                refd.bind(1, tableId).bind(2, id);
                if (refd.step())
                    throw SqlError("The constraint '" + name + "' is being referenced by table '" + refd.text(0) +
                                       "', foreign key constraint '" + refd.text(1) +
                                       "'.\nCould not drop constraint. See previous errors.",
                                   err::ConstraintReferenced, s.line);
            }
            if (xtype == "D") {
                SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) +
                                             ".__vt_columns SET default_sql = NULL, default_id = 0 WHERE default_id = ?1");
                up.bind(1, id);
                up.step();
            } else {
                SqliteStmt ix(cat_.db(), "SELECT sqlite_name FROM " + quoteIdent(schema) +
                                             ".__vt_indexes WHERE constraint_id = ?1");
                ix.bind(1, id);
                std::string sqliteName = ix.step() ? ix.text(0) : std::string();
                ix.finalize();
                if (!sqliteName.empty()) {
                    execSql(cat_.db(), "DROP INDEX IF EXISTS " + quoteIdent(schema) + "." + quoteIdent(sqliteName));
                    dropUniqueNulls(schema, sqliteName);
                }
                SqliteStmt del(cat_.db(), "DELETE FROM " + quoteIdent(schema) + ".__vt_indexes WHERE constraint_id = ?1");
                del.bind(1, id);
                del.step();
            }
            SqliteStmt del(cat_.db(), "DELETE FROM " + quoteIdent(schema) + ".__vt_objects WHERE id = ?1");
            del.bind(1, id);
            del.step();
            cat_.invalidate(schema);
        }
        return;
    }
    if (s.alterAction == "ALTER COLUMN") {
        const ColumnDef &c = s.columnDefs[0];
        auto meta = cat_.table(schema, table);
        const ColumnMeta *old = meta->column(c.name);
        if (!old) throw SqlError("Invalid column name '" + c.name + "'.", err::InvalidColumn, s.line);
        if (old->type.category() != c.type->category() || old->identity)
            throw SqlError("The construct 'ALTER COLUMN to another kind of type' is not supported by the embedded engine.",
                           err::NotSupported, s.line);
        // Same family of types: check every stored value fits, then record the new type.
        execSql(cat_.db(), "UPDATE " + qtable + " SET " + quoteIdent(old->name) + " = vt_assign(" +
                               quoteIdent(old->name) + ", " + quoteString(old->type.text()) + ", " +
                               quoteString(c.type->text()) + ", " + quoteString(old->name) + ")");
        bool nullable = !c.nullable.has_value() || *c.nullable;
        if (!nullable) {
            SqliteStmt nulls(cat_.db(), "SELECT EXISTS (SELECT 1 FROM " + qtable + " WHERE " + quoteIdent(old->name) +
                                            " IS NULL)");
            nulls.step();
            if (nulls.integer(0))
                throw SqlError("Cannot insert the value NULL into column '" + old->name + "', table '" + plainName(table) +
                                   "'; column does not allow nulls. UPDATE fails.",
                               err::NullInsert, s.line);
        }
        auto ps = precScale(*c.type);
        bool isChar = c.type->category() == TypeCategory::String;
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(schema) +
                                     ".__vt_columns SET type = ?1, type_name = ?2, xtype = ?3, length = ?4, prec = ?5,"
                                     " scale = ?6, char_max = ?7, nullable = ?8 WHERE object_id = ?9 AND colid = ?10");
        up.bind(1, c.type->text()).bind(2, c.type->name()).bind(3, static_cast<int64_t>(xtypeOf(c.type->base)));
        up.bind(4, static_cast<int64_t>(c.type->maxBytes())).bind(5, static_cast<int64_t>(ps.first));
        up.bind(6, static_cast<int64_t>(ps.second)).bind(7, isChar ? Value::integer(c.type->length) : Value::null());
        up.bind(8, static_cast<int64_t>(nullable ? 1 : 0)).bind(9, tableId).bind(10, static_cast<int64_t>(old->colid));
        up.step();
        cat_.invalidate(schema);
        return;
    }
    throw SqlError("Incorrect syntax near 'ALTER'.", err::Syntax, s.line);
}

void SchemaEditor::dropTables(const Stmt &s)
{
    for (const auto &name : s.objects) {
        auto r = cat_.tryResolve(name, st_.database);
        if (!r || r->catalogView || r->view) {
            if (s.ifExists && !r) continue;
            throw SqlError("Cannot drop the table '" + name.text() + "', because it does not exist or you do not have permission.",
                           err::DropMissing, s.line);
        }
        SqliteStmt refd(cat_.db(), "SELECT 1 FROM " + quoteIdent(r->schema) +
                                       ".__vt_foreign_keys WHERE ref_object_id = ?1 AND object_id <> ?1");
        refd.bind(1, r->meta->id);
        if (refd.step())
            throw SqlError("Could not drop object '" + name.text() + "' because it is referenced by a FOREIGN KEY constraint.",
                           err::ReferencedByForeignKey, s.line);
        refd.finalize();
        for (int64_t fk : foreignKeysOf(r->schema, r->meta->id)) dropForeignKey(r->schema, fk);
        execSql(cat_.db(), "DROP TABLE " + quoteIdent(r->schema) + "." + quoteIdent(r->meta->name));
        forgetObject(r->schema, r->meta->id);
    }
}

void SchemaEditor::forgetObject(const std::string &schema, int64_t id)
{
    // the catalogue rows of a table or view: its columns, indexes, and the constraints it owns
    std::string q = quoteIdent(schema);
    for (const char *sql : {".__vt_columns WHERE object_id = ?1", ".__vt_indexes WHERE object_id = ?1",
                            ".__vt_objects WHERE id = ?1 OR parent_id = ?1"}) {
        SqliteStmt d(cat_.db(), "DELETE FROM " + q + sql);
        d.bind(1, id);
        d.step();
    }
    forgetComputedColumn(cat_.db(), schema, id, 0);
    cat_.invalidate(schema);
}

void SchemaEditor::createIndex(const Stmt &s)
{
    ResolvedTable r = cat_.resolve(s.table, st_.database);
    if (r.catalogView || r.view)
        throw SqlError("The construct 'indexes on views' is not supported by the embedded engine.", err::NotSupported, s.line);
    for (const auto &ix : r.meta->indexes)
        if (iequals(ix.name, s.indexName))
            throw SqlError("The operation failed because an index or statistics with name '" + s.indexName +
                               "' already exists on table '" + plainName(r.meta->name) + "'.",
                           err::IndexExists, s.line);
    std::string cols;
    std::vector<std::string> names;
    for (size_t i = 0; i < s.columns.size(); ++i) {
        const ColumnMeta *c = r.meta->column(s.columns[i]);
        if (!c)
            throw SqlError("Column name '" + s.columns[i] + "' does not exist in the target table or view.", err::ColumnNotInTarget, s.line);
        cols += (i ? ", " : "") + quoteIdent(c->name) + (s.columnsDesc[i] ? " DESC" : "");
        names.push_back(c->name);
    }
    std::string sqliteName = r.meta->name + "$" + s.indexName;
    try {
        execSql(cat_.db(), std::string("CREATE ") + (s.unique ? "UNIQUE " : "") + "INDEX " + quoteIdent(r.schema) + "." +
                               quoteIdent(sqliteName) + " ON " + quoteIdent(r.meta->name) + " (" + cols + ")");
    } catch (const SqliteError &) {
        throw SqlError("The CREATE UNIQUE INDEX statement terminated because a duplicate key was found for the object name '" +
                           qualifiedName(r.meta->name) + "' and the index name '" + s.indexName + "'.",
                       err::DuplicateKeyInNewIndex, s.line);
    }
    // A text column is often compared with a number (a label typed as digits): SQL Server reads the
    // text as a number then. A shadow index on the column read as an integer lets such look-ups seek.
    const ColumnMeta *first = r.meta->column(names[0]);
    if (first && first->type.category() == TypeCategory::String)
        execSql(cat_.db(), "CREATE INDEX " + quoteIdent(r.schema) + "." + quoteIdent(sqliteName + "$num") + " ON " +
                               quoteIdent(r.meta->name) + " (CAST(" + quoteIdent(first->name) + " AS INTEGER) COLLATE BINARY)");
    if (s.unique) uniqueNulls(r.schema, r.meta->name, sqliteName, names);
    SqliteStmt st(cat_.db(), "INSERT INTO " + quoteIdent(r.schema) +
                                 ".__vt_indexes(object_id, name, sqlite_name, is_unique, is_primary_key, constraint_id,"
                                 " columns) VALUES (?1, ?2, ?3, ?4, 0, 0, ?5)");
    st.bind(1, r.meta->id).bind(2, s.indexName).bind(3, sqliteName).bind(4, static_cast<int64_t>(s.unique ? 1 : 0));
    st.bind(5, joinColumns(names));
    st.step();
    cat_.invalidate(r.schema);
}

void SchemaEditor::dropIndex(const Stmt &s)
{
    auto r = cat_.tryResolve(s.table, st_.database);
    const IndexMeta *found = nullptr;
    if (r && !r->catalogView)
        for (const auto &ix : r->meta->indexes)
            if (iequals(ix.name, s.indexName) && !ix.primaryKey) found = &ix;
    if (!found) {
        if (s.ifExists) return;
        throw SqlError("Cannot drop the index '" + s.table.text() + "." + s.indexName +
                           "', because it does not exist or you do not have permission.",
                       err::DropMissing, s.line);
    }
    execSql(cat_.db(), "DROP INDEX " + quoteIdent(r->schema) + "." + quoteIdent(found->sqliteName));
    dropUniqueNulls(r->schema, found->sqliteName);
    execSql(cat_.db(), "DROP INDEX IF EXISTS " + quoteIdent(r->schema) + "." + quoteIdent(found->sqliteName + "$num"));
    SqliteStmt del(cat_.db(), "DELETE FROM " + quoteIdent(r->schema) + ".__vt_indexes WHERE object_id = ?1 AND name = ?2");
    del.bind(1, r->meta->id).bind(2, found->name);
    del.step();
    cat_.invalidate(r->schema);
}

void SchemaEditor::createView(const Stmt &s)
{
    Target t = targetOf(s.table);
    if (t.temp) throw SqlError("Cannot create a view on a temporary object.", err::ViewOnTemporaryObject, s.line);
    ensureNameFree(t.schema, t.name, s.line);
    std::string saved = st_.database;
    st_.database = t.database;
    Translated q;
    try {
        Translator tr(cat_, st_);
        q = tr.select(*s.select);
    } catch (...) {
        st_.database = saved;
        throw;
    }
    st_.database = saved;
    std::set<std::string> seen;
    for (size_t i = 0; i < q.columns.size(); ++i) {
        const auto &c = q.columns[i].info;
        if (c.name.empty())
            throw SqlError("Create View or Function failed because no column name was specified for column " +
                               std::to_string(i + 1) + ".",
                           err::ViewColumnUnnamed, s.line);
        if (!seen.insert(lower(c.name)).second)
            throw SqlError("Column names in each view or function must be unique. Column name '" + c.name +
                               "' in view or function '" + plainName(t.name) + "' is specified more than once.",
                           err::DuplicateViewColumn, s.line);
    }
    int64_t id = insertObject(t.schema, t.name, "V", 0, s.bodyText);
    for (size_t i = 0; i < q.columns.size(); ++i) {
        ColumnDef c;
        c.name = q.columns[i].info.name;
        c.type = q.columns[i].info.type;
        insertColumn(t.schema, id, static_cast<int>(i + 1), c, true, 0);
    }
    cat_.invalidate(t.schema);
}

void SchemaEditor::dropViews(const Stmt &s)
{
    for (const auto &name : s.objects) {
        auto r = cat_.tryResolve(name, st_.database);
        if (!r || !r->view) {
            if (s.ifExists && !r) continue;
            throw SqlError("Cannot drop the view '" + name.text() + "', because it does not exist or you do not have permission.",
                           err::DropMissing, s.line);
        }
        forgetObject(r->schema, r->meta->id);
    }
}

void SchemaEditor::truncate(const Stmt &s)
{
    ResolvedTable r = cat_.resolve(s.table, st_.database);
    if (r.catalogView || r.view)
        throw SqlError("Cannot truncate table '" + s.table.text() + "' because it is not a table.", err::TruncateNotATable, s.line);
    std::string q = quoteIdent(r.schema);
    SqliteStmt refd(cat_.db(), "SELECT 1 FROM " + q + ".__vt_foreign_keys WHERE ref_object_id = ?1");
    refd.bind(1, r.meta->id);
    if (refd.step())
        throw SqlError("Cannot truncate table '" + s.table.text() + "' because it is being referenced by a FOREIGN KEY constraint.",
                       err::TruncateReferencedTable, s.line);
    refd.finalize();
    execSql(cat_.db(), "DELETE FROM " + q + "." + quoteIdent(r.meta->name));
    if (r.meta->identityColumn()) {
        // the next row takes the seed again
        SqliteStmt del(cat_.db(), "DELETE FROM " + q + ".sqlite_sequence WHERE name = ?1");
        del.bind(1, r.meta->name);
        del.step();
    }
}

void SchemaEditor::rename(const std::string &object, const std::string &newName, const std::string &kind)
{
    if (newName.empty()) throw SqlError("Parameter @newname cannot be empty.", err::EmptyNewName);
    // object is "table" or "table.column" / "table.index" (brackets allowed)
    std::vector<std::string> parts = splitNameParts(object);
    std::string k = upper(kind);
    if (k == "COLUMN") {
        if (parts.size() < 2) throw SqlError("Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong.", err::RenameAmbiguous);
        ObjectName tn;
        tn.object = parts[parts.size() - 2];
        if (parts.size() >= 3) tn.schema = parts[parts.size() - 3];
        if (parts.size() >= 4) tn.database = parts[parts.size() - 4];
        ResolvedTable r = cat_.resolve(tn, st_.database);
        const ColumnMeta *c = r.meta->column(parts.back());
        if (!c || r.catalogView || r.view)
            throw SqlError("Either the parameter @objname is ambiguous or the claimed @objtype (COLUMN) is wrong.", err::RenameAmbiguous);
        if (r.meta->column(newName) && !iequals(newName, c->name))
            throw SqlError("Column name '" + newName + "' already exists in the target table.", err::RenameColumnExists);
        execSql(cat_.db(), "ALTER TABLE " + quoteIdent(r.schema) + "." + quoteIdent(r.meta->name) + " RENAME COLUMN " +
                               quoteIdent(c->name) + " TO " + quoteIdent(newName));
        SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(r.schema) + ".__vt_columns SET name = ?1 WHERE object_id = ?2 AND colid = ?3");
        up.bind(1, newName).bind(2, r.meta->id).bind(3, static_cast<int64_t>(c->colid));
        up.step();
        // index column lists name the column too
        SqliteStmt ix(cat_.db(), "SELECT rowid, columns FROM " + quoteIdent(r.schema) + ".__vt_indexes WHERE object_id = ?1");
        ix.bind(1, r.meta->id);
        std::vector<std::pair<int64_t, std::string>> changes;
        while (ix.step()) {
            std::string cols = "," + ix.text(1) + ",";
            std::string from = "," + c->name + ",";
            size_t p = lower(cols).find(lower(from));
            if (p == std::string::npos) continue;
            cols.replace(p, from.size(), "," + newName + ",");
            changes.emplace_back(ix.integer(0), cols.substr(1, cols.size() - 2));
        }
        ix.finalize();
        for (const auto &ch : changes) {
            SqliteStmt u(cat_.db(), "UPDATE " + quoteIdent(r.schema) + ".__vt_indexes SET columns = ?1 WHERE rowid = ?2");
            u.bind(1, ch.second).bind(2, ch.first);
            u.step();
        }
        cat_.invalidate(r.schema);
        return;
    }
    if (k == "INDEX")
        throw SqlError("The construct 'sp_rename of an index' is not supported by the embedded engine.", err::NotSupported);
    ObjectName on;
    on.object = parts.back();
    if (parts.size() >= 2) on.schema = parts[parts.size() - 2];
    if (parts.size() >= 3) on.database = parts[parts.size() - 3];
    ResolvedTable r = cat_.resolve(on, st_.database);
    if (r.catalogView) throw SqlError("No item by the name of '" + object + "' could be found in the current database '" +
                                          st_.database + "', given that @itemtype was input as '(null)'.",
                                      err::RenameItemNotFound);
    // the object stays in its schema under the new name
    const std::string stored = storedName(splitStoredName(r.meta->name).first, newName);
    ensureNameFree(r.schema, stored, 0);
    if (!r.view) {
        execSql(cat_.db(), "ALTER TABLE " + quoteIdent(r.schema) + "." + quoteIdent(r.meta->name) + " RENAME TO " +
                               quoteIdent(stored));
    }
    SqliteStmt up(cat_.db(), "UPDATE " + quoteIdent(r.schema) + ".__vt_objects SET name = ?1 WHERE id = ?2");
    up.bind(1, stored).bind(2, r.meta->id);
    up.step();
    cat_.invalidate(r.schema);
}

} // namespace vantiro::engine
