/*
 * Keeps the T-SQL modules of a database (procedures, functions, triggers) and its user schemas as
 * rows in `__vt_` tables beside the data, and offers them again as SQL Server catalog views.
 * Defining a module writes its text to `__vt_objects` and its details to the parameter and trigger
 * tables, all joined by the object's id. Finding one reads that text back and parses it, keeping
 * the parsed form in `cache_` under database and id for as long as the text stays equal. Function
 * and trigger changes also move SQLite's schema cookie, so that translations kept elsewhere are
 * renewed. The methods that write create the side tables on demand, while reading and dropping
 * cope with their absence.
 */
#include "procedures.h"

#include "ddl.h"
#include "parser.h"
#include "sqlerror.h"
#include "textutil.h"

namespace vantiro::engine {

using namespace ast;

namespace {

// `%S` stands for the quoted schema and is filled in by withSchema. IF NOT EXISTS lets the whole
// script run again when just one of the tables is missing.
const char *tablesDdl =
    "CREATE TABLE IF NOT EXISTS %S.__vt_parameters(object_id INTEGER NOT NULL, parameter_id INTEGER NOT NULL,"
    " name TEXT NOT NULL, type_name TEXT NOT NULL, xtype INTEGER NOT NULL, max_length INTEGER NOT NULL,"
    " prec INTEGER NOT NULL, scale INTEGER NOT NULL, is_output INTEGER NOT NULL, has_default INTEGER NOT NULL,"
    " PRIMARY KEY(object_id, parameter_id));"
    "CREATE TABLE IF NOT EXISTS %S.__vt_schemas(schema_id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " create_date TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS %S.__vt_triggers(object_id INTEGER PRIMARY KEY, is_disabled INTEGER NOT NULL DEFAULT 0,"
    " events TEXT NOT NULL);";

// Puts the quoted schema in place of every `%S`.
std::string withSchema(std::string sql, const std::string &schema)
{
    std::string q = quoteIdent(schema);
    size_t p = 0;
    while ((p = sql.find("%S", p)) != std::string::npos) {
        sql.replace(p, 2, q);
        // Searching goes on after the inserted name, so a schema whose own name contains `%S` is
        // not expanded again, which would otherwise loop forever.
        p += q.size();
    }
    return sql;
}

// Schemas that exist without a row in `__vt_schemas`: createSchema refuses these names as taken,
// and dropSchema gives them a message of their own. Case does not matter.
bool builtInSchema(const std::string &name)
{
    return iequals(name, "dbo") || iequals(name, "sys") || iequals(name, "guest") ||
           iequals(name, "INFORMATION_SCHEMA");
}

// The CHECK constraint of the database whose condition calls the function `name`, or "".
std::string checkCalling(Catalog &cat, const std::string &schema, const std::string &name)
{
    // Constraints are kept as text, so the call is looked for among the tokens of each definition;
    // a match inside a string literal or a longer name does not count.
    SqliteStmt st(cat.db(), "SELECT name, definition FROM " + quoteIdent(schema) + ".__vt_objects WHERE xtype = 'C'");
    while (st.step()) {
        std::vector<Token> t;
        try {
            t = tokenize(st.text(1));
        } catch (const SqlError &) {
            // A definition the lexer rejects cannot be searched; it is passed over so that it does
            // not block the drop of an unrelated function.
            continue;
        }
        // Looks at four tokens at a time: qualifier, dot, name, opening parenthesis. `dbo.f(x)`
        // matches at its first token, while a column `t.f` without the parenthesis does not.
        // Writing the bound as `i + 3 < size` also keeps lists shorter than four tokens out, where
        // `size - 3` would wrap around.
        for (size_t i = 0; i + 3 < t.size(); ++i)
            if (t[i + 1].kind == TokenKind::Operator && t[i + 1].text == "." && iequals(t[i + 2].text, name) &&
                t[i + 3].kind == TokenKind::Operator && t[i + 3].text == "(")
                return st.text(0);
    }
    return {};
}

// A stored ALTER PROCEDURE text reads as the CREATE it now stands for, as SQL Server keeps it.
std::string storedDefinition(const Stmt &s)
{
    // Only the leading keyword changes: `alter proc p ...` is stored as `CREATE proc p ...`, and
    // the rest keeps its spacing and case. Text that starts with anything else is stored as it
    // came.
    std::string text = s.bodyText;
    if (s.alter && text.size() >= 5 && iequals(text.substr(0, 5), "ALTER")) text = "CREATE" + text.substr(5);
    return text;
}

} // namespace

// Looks before creating, so that the DDL runs only when one of the three tables is missing and not
// at each definition.
void ProcedureStore::ensureTables(const std::string &schema)
{
    if (!cat_.hasTable(schema, "__vt_parameters") || !cat_.hasTable(schema, "__vt_schemas") ||
        !cat_.hasTable(schema, "__vt_triggers"))
        execSql(cat_.db(), withSchema(tablesDdl, schema));
}

// The `xtype` code under which the module is stored: IF for an inline table function, FN for other
// functions, TR for triggers. Any other statement kind counts as a procedure, so callers must pass
// only statements that create modules.
std::string ProcedureStore::objectType(const Stmt &s)
{
    if (s.kind == StmtKind::CreateFunction) return s.inlineTable ? "IF" : "FN";
    if (s.kind == StmtKind::CreateTrigger) return "TR";
    return "P";
}

// Stores a CREATE, ALTER or CREATE OR ALTER of a module. The name, parent and type checks come
// first and the module's rows are written only after them, so a refused statement leaves the
// existing module as it was.
void ProcedureStore::define(const Stmt &s)
{
    const std::string type = objectType(s);
    if (type != "P" && !s.table.object.empty() && s.table.object[0] == '#')
        throw SqlError("Cannot create the temporary object '" + s.table.object + "'.", err::SchemaMissing, s.line);
    // Functions and triggers with a `#` name have already been refused above, so only procedures
    // get this message.
    if (!s.table.object.empty() && s.table.object[0] == '#')
        throw SqlError("The construct 'temporary stored procedures' is not supported by the embedded engine.",
                       err::NotSupported, s.line);
    std::string database = Catalog::databaseFor(s.table, st_.database);
    std::string schema = cat_.schemaOf(database);
    std::string q = quoteIdent(schema);
    ensureTables(schema);
    // the module's stored name: in its schema, which must exist (a trigger: its table's schema)
    std::string stored = s.table.object;
    // Objects of `dbo` keep their bare name; those of another schema get that schema as a prefix.
    // dropSchema relies on this prefix to find what a schema still holds.
    if (!s.table.schema.empty() && !iequals(s.table.schema, "dbo")) {
        auto owner = cat_.findSchema(schema, s.table.schema);
        if (!owner)
            throw SqlError("The specified schema name \"" + s.table.schema +
                               "\" either does not exist or you do not have permission to use it.",
                           err::SchemaMissing, s.line);
        stored = storedName(*owner, s.table.object);
    }
    // Stays 0 for procedures and functions, which belong to no table.
    int64_t parentId = 0;
    if (type == "TR") {
        // The parent must be an ordinary table in the same database as the trigger: views, catalog
        // views and temporary tables are refused.
        auto target = cat_.tryResolve(s.parent, database);
        if (!target || target->view || target->catalogView || target->temp ||
            !iequals(Catalog::databaseFor(s.parent, st_.database), database))
            throw SqlError("The object '" + s.parent.text() + "' does not exist or is invalid for this operation.", err::InvalidObjectForOperation,
                           s.line);
        parentId = target->meta->id;
        const std::string tableSchema = splitStoredName(target->meta->name).first;
        // An unqualified trigger name takes the schema of its table. A written schema must agree
        // with it, so `dbo.tr` on a table in `sales` is an error.
        if (!s.table.schema.empty() && !iequals(s.table.schema, tableSchema))
            throw SqlError("Cannot create trigger '" + s.table.text() + "' because its schema is different from the schema of the target table or view.",
                           err::TriggerSchemaMismatch, s.line);
        stored = storedName(tableSchema, s.table.object);
    }
    // The lookup goes by name alone, since objects of all types share one namespace; the type
    // found decides below which error applies. An id of 0 means the name is free.
    int64_t id = 0;
    std::string xtype;
    {
        SqliteStmt st(cat_.db(), "SELECT id, xtype FROM " + q + ".__vt_objects WHERE name = ?1");
        st.bind(1, stored);
        if (st.step()) {
            id = st.integer(0);
            xtype = st.text(1);
        }
    }
    // An ALTER cannot change the type, not even from a scalar function (FN) to an inline one (IF).
    // A procedure whose name belongs to something other than a module, such as a table, passes
    // here and gets the "already an object" message below.
    if (id != 0 && xtype != type && (s.alter || s.orAlter) &&
        (xtype == "P" || xtype == "FN" || xtype == "IF" || xtype == "TR" || type != "P"))
        throw SqlError("Cannot perform alter on '" + s.table.object + "' because it is an incompatible object type.", err::IncompatibleObjectType,
                       s.line);
    // Only an ALTER or CREATE OR ALTER of the same type replaces. A plain CREATE of a taken name
    // fails, as does an ALTER of a missing one, while CREATE OR ALTER of a missing one goes on to
    // the INSERT.
    bool replace = id != 0 && xtype == type && (s.alter || s.orAlter);
    if (id != 0 && !replace)
        throw SqlError("There is already an object named '" + s.table.object + "' in the database.", err::ObjectExists,
                       s.line);
    if (id == 0 && s.alter)
        throw SqlError("Invalid object name '" + s.table.object + "'.", err::InvalidObject, s.line);
    std::string definition = storedDefinition(s);
    if (replace) {
        // The row is updated in place, so the id and creation date survive, and with the id a
        // trigger's disabled state. The old parameters must go first: numbering starts again
        // below, and leftovers would clash with the primary key.
        SqliteStmt up(cat_.db(), "UPDATE " + q + ".__vt_objects SET definition = ?2, parent_id = ?3 WHERE id = ?1");
        up.bind(1, id).bind(2, definition).bind(3, parentId);
        up.step();
        SqliteStmt del(cat_.db(), "DELETE FROM " + q + ".__vt_parameters WHERE object_id = ?1");
        del.bind(1, id);
        del.step();
    } else {
        SqliteStmt ins(cat_.db(), "INSERT INTO " + q +
                                      ".__vt_objects(name, xtype, parent_id, crdate, definition)"
                                      " VALUES (?1, ?3, ?4, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), ?2)");
        // The numbers in the SQL are not in column order: ?2 is the definition and ?3 the type,
        // whatever their place in the VALUES list.
        ins.bind(1, stored).bind(2, definition).bind(3, type).bind(4, parentId);
        ins.step();
        // Must be read before the parameter or trigger rows are inserted, because each insert on
        // this connection replaces the value.
        id = sqlite3_last_insert_rowid(cat_.db());
    }
    // Prepared once and used for the return value as well as for each parameter.
    SqliteStmt par(cat_.db(), "INSERT INTO " + q +
                                  ".__vt_parameters(object_id, parameter_id, name, type_name, xtype, max_length, prec,"
                                  " scale, is_output, has_default) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // The events are kept as one comma-separated text. On an ALTER the conflict clause renews only
    // `events`, so a disabled trigger stays disabled.
    if (type == "TR") {
        std::string events;
        for (const auto &e : s.names) events += (events.empty() ? "" : ",") + e;
        SqliteStmt tr(cat_.db(), "INSERT INTO " + q + ".__vt_triggers(object_id, is_disabled, events) VALUES (?1, 0, ?2)"
                                     " ON CONFLICT(object_id) DO UPDATE SET events = excluded.events");
        tr.bind(1, id).bind(2, events);
        tr.step();
        announceChange(schema);
    }
    // Only scalar functions have a single return type to record; an inline table function gets
    // rows for its parameters alone.
    if (type == "FN") {
        // the return value is parameter 0, as sys.parameters shows it
        const TypeSpec &t = *s.returnType;
        par.bind(1, id).bind(2, static_cast<int64_t>(0)).bind(3, std::string()).bind(4, t.name());
        par.bind(5, static_cast<int64_t>(xtypeOf(t.base))).bind(6, static_cast<int64_t>(t.maxBytes()));
        par.bind(7, static_cast<int64_t>(0)).bind(8, static_cast<int64_t>(0));
        par.bind(9, static_cast<int64_t>(1)).bind(10, static_cast<int64_t>(0));
        par.step();
    }
    // Parameters are numbered from 1 in the order they are declared, which leaves 0 to the return
    // value.
    int n = 0;
    for (const auto &p : s.procParams) {
        const TypeSpec &t = *p.type;
        int prec = 0, scale = 0;
        // Decimals keep their declared digits and the integer types and money get fixed ones:
        // `decimal(9,2)` gives 9 and 2, `int` 10 and 0, `money` 19 and 4. Other types stay at 0
        // and 0.
        if (t.base == BaseType::Decimal || t.base == BaseType::Numeric) {
            prec = t.precision;
            scale = t.scale;
        } else if (t.category() == TypeCategory::Integer || t.base == BaseType::Money) {
            prec = t.base == BaseType::BigInt ? 19 : t.base == BaseType::Int ? 10 : t.base == BaseType::SmallInt ? 5
                 : t.base == BaseType::TinyInt ? 3 : t.base == BaseType::Bit ? 1 : 19;
            scale = t.base == BaseType::Money ? 4 : 0;
        }
        // SQLite refuses new bindings on a statement that has been stepped until it is reset. The
        // first round needs this too, when the return value has already used the statement.
        par.reset();
        par.bind(1, id).bind(2, static_cast<int64_t>(++n)).bind(3, p.name).bind(4, t.name());
        par.bind(5, static_cast<int64_t>(xtypeOf(t.base))).bind(6, static_cast<int64_t>(t.maxBytes()));
        par.bind(7, static_cast<int64_t>(prec)).bind(8, static_cast<int64_t>(scale));
        par.bind(9, static_cast<int64_t>(p.output ? 1 : 0)).bind(10, static_cast<int64_t>(p.hasDefault ? 1 : 0));
        par.step();
    }
    // A replaced module keeps its id and therefore its cache key, so the parsed form of the former
    // text is dropped here. A caller still holding that definition keeps it alive through its
    // shared_ptr.
    cache_.erase(lower(database) + ":" + std::to_string(id));
    if (type == "FN" || type == "IF") announceChange(schema); // translations that call it are made anew
}

// Creating a table and dropping it at once leaves the schema as it was, but the cookie has moved.
// Call it after the rows are written, so that whoever reloads finds the new state.
void ProcedureStore::announceChange(const std::string &schema)
{
    // Other connections learn of a changed function or trigger as of any schema change: by SQLite's
    // schema cookie (their kept translations are made anew).
    execSql(cat_.db(), "CREATE TABLE " + quoteIdent(schema) + ".__vt_trigger_change(x); DROP TABLE " +
                           quoteIdent(schema) + ".__vt_trigger_change;");
    // The cookie is for the other connections; this connection's own catalog is told directly.
    cat_.invalidate(schema);
}

// Serves both ENABLE and DISABLE TRIGGER. All ids are collected before any flag is changed, so one
// unknown trigger name in the list leaves every trigger as it was.
void ProcedureStore::enableTriggers(const Stmt &s)
{
    std::string database = Catalog::databaseFor(s.parent, st_.database);
    std::string schema = cat_.schemaOf(database);
    std::string q = quoteIdent(schema);
    auto target = cat_.tryResolve(s.parent, st_.database);
    if (!target || target->view || target->catalogView)
        throw SqlError("Cannot find the object \"" + s.parent.object +
                           "\" because it does not exist or you do not have permissions.",
                       err::ObjectNotFound, s.line);
    ensureTables(schema);
    std::vector<int64_t> ids;
    // No names in the statement means all triggers of the table.
    if (s.objects.empty()) {
        SqliteStmt st(cat_.db(), "SELECT id FROM " + q + ".__vt_objects WHERE xtype = 'TR' AND parent_id = ?1");
        st.bind(1, target->meta->id);
        while (st.step()) ids.push_back(st.integer(0));
    }
    for (const auto &n : s.objects) {
        // The trigger must hang on this very table, and it is looked up under the table's schema,
        // where define stored it. A trigger of the same name on another table is not found.
        SqliteStmt st(cat_.db(), "SELECT id FROM " + q + ".__vt_objects WHERE xtype = 'TR' AND parent_id = ?1 AND name = ?2");
        st.bind(1, target->meta->id).bind(2, storedName(splitStoredName(target->meta->name).first, n.object));
        if (!st.step())
            throw SqlError("Cannot find the object \"" + n.object +
                               "\" because it does not exist or you do not have permissions.",
                           err::ObjectNotFound, s.line);
        ids.push_back(st.integer(0));
    }
    for (int64_t id : ids) {
        SqliteStmt up(cat_.db(), "UPDATE " + q + ".__vt_triggers SET is_disabled = ?2 WHERE object_id = ?1");
        // The column holds the opposite of the statement's flag: enabling writes 0, disabling
        // writes 1.
        up.bind(1, id).bind(2, static_cast<int64_t>(s.enable ? 0 : 1));
        up.step();
    }
    announceChange(schema);
}

// Drops the listed procedures, functions or triggers one after another, each with its side rows
// and cache entry before the next name is looked at.
void ProcedureStore::drop(const Stmt &s)
{
    const bool function = s.kind == StmtKind::DropFunction, trigger = s.kind == StmtKind::DropTrigger;
    // Becomes the IN list of the lookup, so an object of another type counts as missing: DROP
    // PROCEDURE never removes a function of that name.
    const char *types = function ? "('FN', 'IF', 'TF')" : trigger ? "('TR')" : "('P')";
    for (const auto &name : s.objects) {
        std::string database = Catalog::databaseFor(name, st_.database);
        std::string schema = cat_.schemaOf(database);
        std::string q = quoteIdent(schema);
        int64_t id = 0;
        {
            SqliteStmt st(cat_.db(), "SELECT id FROM " + q + ".__vt_objects WHERE name = ?1 AND xtype IN " + types);
            st.bind(1, storedName(name.schema, name.object));
            if (st.step()) id = st.integer(0);
        }
        if (id == 0) {
            // IF EXISTS passes over just this name; the rest of the list is still dropped.
            if (s.ifExists) continue;
            throw SqlError(std::string("Cannot drop the ") + (function ? "function" : trigger ? "trigger" : "procedure") +
                               " '" + name.object +
                               "', because it does not exist or you do not have permission.",
                           err::DropMissing, s.line);
        }
        // A function used by a CHECK constraint must stay, or later writes to that table could not
        // evaluate the constraint. This has to be tested before the first DELETE.
        if (function) {
            std::string user = checkCalling(cat_, schema, name.object);
            if (!user.empty())
                throw SqlError("Cannot DROP FUNCTION '" + name.text() + "' because it is being referenced by object '" +
                                   user + "'.",
                               err::DropReferencedObject, s.line);
        }
        SqliteStmt del(cat_.db(), "DELETE FROM " + q + ".__vt_objects WHERE id = ?1");
        del.bind(1, id);
        del.step();
        // Dropping does not call ensureTables, so the parameter table may not be there.
        if (cat_.hasTable(schema, "__vt_parameters")) {
            SqliteStmt dp(cat_.db(), "DELETE FROM " + q + ".__vt_parameters WHERE object_id = ?1");
            dp.bind(1, id);
            dp.step();
        }
        cache_.erase(lower(database) + ":" + std::to_string(id));
        // Triggers and functions are announced because kept translations may depend on them;
        // dropping a procedure needs no such signal.
        if (trigger) {
            SqliteStmt dt(cat_.db(), "DELETE FROM " + q + ".__vt_triggers WHERE object_id = ?1");
            dt.bind(1, id);
            dt.step();
            announceChange(schema);
        } else if (function) {
            announceChange(schema);
        }
    }
}

std::shared_ptr<const ProcedureDef> ProcedureStore::find(const ObjectName &name)
{
    return find(name, "('P')");
}

// Returns the parsed module, or nullptr when no object of the given types has the name. `types`
// goes into the SQL as it is, so it must be a parenthesised list of quoted codes such as `('FN',
// 'IF')`, written in the code and never taken from a statement.
std::shared_ptr<const ProcedureDef> ProcedureStore::find(const ObjectName &name, const char *types)
{
    // define refuses names with `#`, so there is nothing to look up.
    if (name.object.empty() || name.object[0] == '#') return nullptr;
    std::string database = Catalog::databaseFor(name, st_.database);
    std::string schema = cat_.schemaOf(database);
    SqliteStmt st(cat_.db(), "SELECT id, name, definition FROM " + quoteIdent(schema) +
                                 ".__vt_objects WHERE name = ?1 AND xtype IN " + types);
    st.bind(1, storedName(name.schema, name.object));
    if (!st.step()) return nullptr;
    int64_t id = st.integer(0);
    // Ids are unique only within one database, hence the database in the key. It is lowercased so
    // that `Shop` and `SHOP` share the entry `shop:7`.
    std::string key = lower(database) + ":" + std::to_string(id);
    std::string definition = st.text(2);
    auto it = cache_.find(key);
    // The text is read from the table at each call and compared, so a change made by another
    // connection, which cannot reach this cache, is noticed here.
    if (it != cache_.end() && it->second->definition == definition) return it->second;
    auto def = std::make_shared<ProcedureDef>();
    def->id = id;
    def->database = database;
    def->name = st.text(1);
    def->definition = definition;
    def->parsed = parseBatch(definition);
    // The stored text must read as exactly one module statement. An error here or in the parser
    // leaves the cache untouched, since the entry is set only afterwards.
    if (def->parsed.size() != 1 ||
        (def->parsed[0]->kind != StmtKind::CreateProcedure && def->parsed[0]->kind != StmtKind::CreateFunction &&
         def->parsed[0]->kind != StmtKind::CreateTrigger))
        throw SqlError("The definition of '" + def->name + "' cannot be read.", err::General);
    cache_[key] = def;
    return def;
}

// Adds a user schema to the current database, refusing built-in names and those already present.
void ProcedureStore::createSchema(const Stmt &s)
{
    const std::string &name = s.names.at(0);
    std::string schema = cat_.schemaOf(st_.database);
    ensureTables(schema);
    // The name column compares without case, so `Sales` is taken once `sales` exists.
    SqliteStmt st(cat_.db(), "SELECT count(*) FROM " + quoteIdent(schema) + ".__vt_schemas WHERE name = ?1");
    st.bind(1, name);
    st.step();
    if (builtInSchema(name) || st.integer(0) > 0)
        throw SqlError("There is already an object named '" + name + "' in the database.", err::ObjectExists, s.line);
    // Ids start at 5 and go on from the highest present: an empty table gives 5, a highest id of 7
    // gives 8. The inner `max` with one argument is the aggregate over the rows, the outer one
    // with two picks the larger value.
    SqliteStmt ins(cat_.db(), "INSERT INTO " + quoteIdent(schema) +
                                  ".__vt_schemas(schema_id, name, create_date) VALUES ((SELECT max(5, coalesce(max(schema_id) + 1, 5)) FROM " +
                                  quoteIdent(schema) + ".__vt_schemas), ?1, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    ins.bind(1, name);
    ins.step();
}

void ProcedureStore::dropSchema(const Stmt &s)
{
    const std::string &name = s.names.at(0);
    std::string schema = cat_.schemaOf(st_.database);
    // Stays 0 when the schema table does not exist, which then counts as a missing schema; nothing
    // is created just to drop something.
    int changes = 0;
    if (cat_.hasTable(schema, "__vt_schemas")) {
        // a schema still holding objects stays
        SqliteStmt used(cat_.db(), "SELECT name FROM " + quoteIdent(schema) +
                                       ".__vt_objects WHERE substr(name, 1, length(?1) + 1) = (?1 || char(31)) COLLATE NOCASE"
                                       " ORDER BY id LIMIT 1");
        // The name is compared together with the separator char(31) that follows it in stored
        // names. Dropping `sales` thus finds `Sales` + char(31) + `orders`, but neither an object
        // of schema `sales2` nor a `dbo` object called `sales`.
        used.bind(1, name);
        if (used.step())
            throw SqlError("Cannot drop schema '" + name + "' because it is being referenced by object '" +
                               splitStoredName(used.text(0)).second + "'.",
                           err::DropReferencedObject, s.line);
        used.finalize();
        SqliteStmt del(cat_.db(), "DELETE FROM " + quoteIdent(schema) + ".__vt_schemas WHERE name = ?1");
        del.bind(1, name);
        del.step();
        // Tells whether the schema existed; it must be read before any other write on this
        // connection.
        changes = sqlite3_changes(cat_.db());
    }
    // Built-in schemas have no row to delete and so arrive here too, where they get a refusal
    // instead of "does not exist".
    if (changes == 0 && !s.ifExists) {
        if (builtInSchema(name))
            throw SqlError("Cannot drop schema '" + name + "'.", err::DropSchemaRefused, s.line);
        throw SqlError("Cannot drop the schema '" + name + "', because it does not exist or you do not have permission.",
                       err::DropMissing, s.line);
    }
}

// Builds a catalog view as a subquery over the `__vt_` tables: `from` holds the SQL and `meta` the
// column names and T-SQL types. The two must be changed together, as each column in `meta` needs
// an alias of the same name in the subquery. `view` is compared exactly, so it must come in lower
// case.
std::optional<ResolvedTable> ProcedureStore::catalogView(Catalog &cat, const std::string &view,
                                                         const std::string &schema, const std::string &database)
{
    ResolvedTable r;
    r.catalogView = true;
    r.database = database;
    r.schema = schema;
    std::string s = quoteIdent(schema);
    // Reading a view does not create tables, so a database where nothing has been defined yet may
    // lack them; a subquery naming a missing table would fail to prepare.
    bool extra = cat.hasTable(schema, "__vt_parameters") && cat.hasTable(schema, "__vt_schemas");
    if (view == "triggers") {
        // Static, so the column list is built at the first request and shared by later ones; it
        // must not depend on the schema or database.
        static auto meta = catalogViewMeta("triggers", {{"name", "nvarchar(128)"}, {"object_id", "int"},
                                                        {"parent_class", "tinyint"},
                                                        {"parent_class_desc", "nvarchar(60)"}, {"parent_id", "int"},
                                                        {"type", "char(2)"}, {"type_desc", "nvarchar(60)"},
                                                        {"create_date", "datetime"}, {"modify_date", "datetime"},
                                                        {"is_ms_shipped", "bit"}, {"is_disabled", "bit"},
                                                        {"is_not_for_replication", "bit"},
                                                        {"is_instead_of_trigger", "bit"}});
        r.meta = meta;
        // A trigger without a row of its own, or a database without the table, reads as enabled.
        std::string disabled = cat.hasTable(schema, "__vt_triggers")
                                   ? "coalesce((SELECT t.is_disabled FROM " + s + ".__vt_triggers t WHERE t.object_id = o.id), 0)"
                                   : std::string("0");
        r.from = "(SELECT " + objectNameSql("o.name") + " AS name, o.id AS object_id, 1 AS parent_class, 'OBJECT_OR_COLUMN' AS parent_class_desc,"
                 " o.parent_id AS parent_id, 'TR' AS type, 'SQL_TRIGGER' AS type_desc, o.crdate AS create_date,"
                 " o.crdate AS modify_date, 0 AS is_ms_shipped, " + disabled + " AS is_disabled,"
                 " 0 AS is_not_for_replication, 0 AS is_instead_of_trigger FROM " + s + ".__vt_objects o WHERE o.xtype = 'TR')";
        return r;
    }
    if (view == "procedures") {
        static auto meta = catalogViewMeta("procedures", {{"name", "nvarchar(128)"}, {"object_id", "int"},
                                                          {"principal_id", "int"}, {"schema_id", "int"},
                                                          {"parent_object_id", "int"}, {"type", "char(2)"},
                                                          {"type_desc", "nvarchar(60)"}, {"create_date", "datetime"},
                                                          {"modify_date", "datetime"}, {"is_ms_shipped", "bit"},
                                                          {"is_published", "bit"}, {"is_schema_published", "bit"},
                                                          {"is_auto_executed", "bit"},
                                                          {"is_execution_replicated", "bit"},
                                                          {"is_repl_serializable_subscription", "bit"},
                                                          {"skips_repl_constraints", "bit"}});
        r.meta = meta;
        // The stored name is split for display: the object part becomes `name`, and the schema
        // part is turned into its id.
        r.from = "(SELECT " + objectNameSql("o.name") + " AS name, id AS object_id, NULL AS principal_id, " +
                 schemaIdSql(s, schemaNameSql("o.name"), cat.hasTable(schema, "__vt_schemas")) +
                 " AS schema_id, 0 AS parent_object_id,"
                 " 'P' AS type, 'SQL_STORED_PROCEDURE' AS type_desc, crdate AS create_date, crdate AS modify_date,"
                 " 0 AS is_ms_shipped, 0 AS is_published, 0 AS is_schema_published, 0 AS is_auto_executed,"
                 " 0 AS is_execution_replicated, 0 AS is_repl_serializable_subscription, 0 AS skips_repl_constraints"
                 " FROM " + s + ".__vt_objects o WHERE xtype = 'P')";
        return r;
    }
    // Modules of all types come from the one `definition` column. Procedures, functions and
    // triggers need no rewriting, as storedDefinition has already turned ALTER into CREATE.
    if (view == "sql_modules") {
        static auto meta = catalogViewMeta("sql_modules", {{"object_id", "int"}, {"definition", "nvarchar(max)"},
                                                           {"uses_ansi_nulls", "bit"}, {"uses_quoted_identifier", "bit"},
                                                           {"is_schema_bound", "bit"},
                                                           {"uses_database_collation", "bit"},
                                                           {"is_recompiled", "bit"}, {"null_on_null_input", "bit"},
                                                           {"execute_as_principal_id", "int"}});
        r.meta = meta;
        // a view keeps its query alone: its module reads as the CREATE VIEW it was made by
        r.from = "(SELECT id AS object_id, CASE xtype WHEN 'V' THEN 'CREATE VIEW ' || " + viewHeadSql("name") +
                 " || ' AS ' || definition"
                 " ELSE definition END AS definition, 1 AS uses_ansi_nulls, 1 AS uses_quoted_identifier,"
                 " 0 AS is_schema_bound, 1 AS uses_database_collation, 0 AS is_recompiled, 0 AS null_on_null_input,"
                 " NULL AS execute_as_principal_id FROM " + s + ".__vt_objects WHERE xtype IN ('P', 'FN', 'IF', 'TF', 'TR', 'V'))";
        return r;
    }
    if (view == "parameters") {
        static auto meta = catalogViewMeta("parameters", {{"object_id", "int"}, {"name", "nvarchar(128)"},
                                                          {"parameter_id", "int"}, {"system_type_id", "tinyint"},
                                                          {"user_type_id", "int"}, {"max_length", "smallint"},
                                                          {"precision", "tinyint"}, {"scale", "tinyint"},
                                                          {"is_output", "bit"}, {"is_cursor_ref", "bit"},
                                                          {"has_default_value", "bit"}, {"is_readonly", "bit"},
                                                          {"default_value", "nvarchar(4000)"}, {"is_nullable", "bit"}});
        r.meta = meta;
        // Without the tables the view is empty but keeps all its columns, so a query naming them
        // still compiles; `WHERE 0` removes the single row of NULLs.
        if (!extra) {
            r.from = "(SELECT NULL AS object_id, NULL AS name, NULL AS parameter_id, NULL AS system_type_id,"
                     " NULL AS user_type_id, NULL AS max_length, NULL AS precision, NULL AS scale, NULL AS is_output,"
                     " NULL AS is_cursor_ref, NULL AS has_default_value, NULL AS is_readonly, NULL AS default_value,"
                     " NULL AS is_nullable WHERE 0)";
            return r;
        }
        // Both type id columns carry the same `xtype`. `has_default_value` is a constant 0, as SQL
        // Server shows it for T-SQL modules; the stored `has_default` does not appear here.
        r.from = "(SELECT object_id AS object_id, name AS name, parameter_id AS parameter_id, xtype AS system_type_id,"
                 " xtype AS user_type_id, max_length AS max_length, prec AS precision, scale AS scale,"
                 " is_output AS is_output, 0 AS is_cursor_ref, 0 AS has_default_value, 0 AS is_readonly,"
                 " NULL AS default_value, 1 AS is_nullable FROM " + s + ".__vt_parameters)";
        return r;
    }
    if (view == "schemas") {
        static auto meta = catalogViewMeta("schemas", {{"name", "nvarchar(128)"}, {"schema_id", "int"},
                                                       {"principal_id", "int"}});
        r.meta = meta;
        // `dbo` has no row in the table and is added with id 1, clear of the created schemas,
        // which start at 5. The parenthesis is closed only after the optional UNION.
        r.from = "(SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id";
        if (extra) r.from += " UNION ALL SELECT name, schema_id, 1 FROM " + s + ".__vt_schemas";
        r.from += ")";
        return r;
    }
    // An empty result means the name is none of the views built here, as opposed to a view without
    // rows.
    return std::nullopt;
}

} // namespace vantiro::engine
