// The engine's catalogue: which databases exist and where their files are (master), how they are
// attached to the session's SQLite connection, and the SQL Server description of every table,
// column, key, default and index (kept in the __vt_* tables of each database file).
#pragma once

#include "ast.h"
#include "sqlite.h"
#include "sqltypes.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantiro::engine {

struct ColumnMeta {
    int colid = 0;
    std::string name;
    TypeSpec type;
    bool nullable = true;
    bool identity = false;
    long long seed = 1, increment = 1;
    std::string defaultSql;  // T-SQL text of the default ("GetDate()", "0"), empty when none
    int64_t defaultId = 0;   // object id of the default constraint
    std::shared_ptr<ast::Expr> defaultExpr; // parsed defaultSql, filled lazily
    bool computed = false;   // a computed column (name AS expr): never written
    std::string computedSql; // its expression as written
};

struct KeyMeta {
    int64_t id = 0;
    std::string name;
    bool primaryKey = false; // else unique
    std::vector<std::string> columns;
};

struct IndexMeta {
    std::string name;        // SQL Server name
    std::string sqliteName;  // SQLite index name
    bool unique = false;
    bool primaryKey = false;
    std::vector<std::string> columns;
};

struct TableMeta {
    int64_t id = 0;
    std::string name;
    std::string xtype = "U";        // U table, V view
    std::string definition;         // view: the SELECT text
    std::vector<ColumnMeta> columns;
    std::vector<KeyMeta> keys;
    std::vector<IndexMeta> indexes;

    const ColumnMeta *column(std::string_view name) const;
    int columnIndex(std::string_view name) const;
    const ColumnMeta *identityColumn() const;
};

struct DatabaseInfo {
    int64_t id = 0;
    std::string name;       // canonical spelling
    std::string fileName;   // data file (SQLite)
    std::string logFileName;
    std::string state;      // ONLINE / OFFLINE
};

// A table reference resolved for one statement.
struct ResolvedTable {
    std::shared_ptr<const TableMeta> meta;
    std::string database;   // canonical database name ("tempdb" for #temp tables)
    std::string schema;     // SQLite schema: main, temp or the attached name
    std::string from;       // SQL for FROM: "schema"."table" or a catalogue subquery
    bool catalogView = false;
    bool view = false;
    bool temp = false;
};

class Catalog {
public:
    Catalog(sqlite3 *db, std::string masterFile);

    sqlite3 *db() const { return db_; }

    // ---- databases (master) --------------------------------------------------------------
    std::optional<DatabaseInfo> findDatabase(std::string_view name) const;
    std::vector<DatabaseInfo> databases() const;
    // SQLite schema under which the database is reachable, attaching it when needed.
    // Throws "Database 'X' does not exist..." or "...offline" as SQL Server does.
    std::string schemaOf(std::string_view database);
    void createDatabase(const std::string &name, const std::string &fileName, const std::string &logFileName,
                        bool attachExisting);
    void dropDatabase(const std::string &name);
    void setDatabaseState(const std::string &name, const std::string &state);
    void detachDatabase(const std::string &name); // leaves the file, forgets the database
    void releaseDatabase(const std::string &name); // detaches from this connection only

    // ---- tables --------------------------------------------------------------------------
    // Resolves a table name used in a statement (current database for unqualified names).
    // Throws "Invalid object name 'X'." when it does not exist.
    ResolvedTable resolve(const ast::ObjectName &name, const std::string &currentDb);
    std::optional<ResolvedTable> tryResolve(const ast::ObjectName &name, const std::string &currentDb);
    std::shared_ptr<const TableMeta> table(const std::string &schema, std::string_view name);
    // Object id of any object (table, view, constraint) in a database, or 0.
    int64_t objectId(const std::string &schema, std::string_view name, std::string_view xtype = {});
    std::string objectName(const std::string &schema, int64_t id);
    // SQL Server's text for a row that breaks a foreign key (`reference`: a referenced row is
    // changed or deleted); empty when the key is not found in `schema`.
    std::string foreignKeyConflict(const std::string &schema, const std::string &database, int64_t constraintId,
                                   const std::string &action, bool reference);
    void invalidate(const std::string &schema);
    void invalidateAll();
    // Starts a new batch: schema changes made by other connections are looked for once per batch.
    void newEpoch() { ++epoch_; }
    // Grows whenever a table description may have changed (own DDL, or another connection's).
    uint64_t generation() const { return generation_; }
    // Attaches the databases if needed and looks for schema changes in them (once per batch);
    // true when nothing changed since `generation`.
    bool unchangedSince(const std::vector<std::string> &databases, uint64_t generation);
    // As unchangedSince, but the read of each database's schema stays open (a read transaction
    // of this connection) until releaseSnapshot(): a query run before then reads the very state
    // that was checked, without beginning a transaction of its own. Only for a connection outside
    // a transaction about to run a query that writes nothing.
    bool unchangedSinceHolding(const std::vector<std::string> &databases, uint64_t generation);
    void releaseSnapshot();

    // Database name that a name's parts point at (database part, tempdb for #names, else current).
    static std::string databaseFor(const ast::ObjectName &name, const std::string &currentDb);

    // The canonical spelling of a schema made with CREATE SCHEMA in the database reached as
    // `sqliteSchema` ("dbo" for dbo), or nullopt when the database has no such schema.
    std::optional<std::string> findSchema(const std::string &sqliteSchema, std::string_view name);
    // Whether the database has the table `table` (catalogue tables added over time).
    bool hasTable(const std::string &sqliteSchema, const char *table);

    // Makes sure the __vt_* catalogue tables exist in `schema` (also used for temp).
    void ensureMetadata(const std::string &schema);

private:
    // What master's write-ahead log shows of the last transaction committed to it, read from the
    // header of its shared index (the 48 bytes that every commit rewrites, kept twice so that a
    // reader can tell a torn read). Two equal stamps mean that master took no transaction in
    // between, so a database's registration seen at the first still holds at the second.
    // Not valid when it cannot be read for certain (master not in WAL mode, another layout, the
    // two copies caught in the middle of a commit): the registration is then looked at again.
    struct MasterStamp {
        bool valid = false;
        std::array<unsigned char, 48> bytes{};
        bool sameAs(const MasterStamp &o) const { return valid && o.valid && bytes == o.bytes; }
    };
    MasterStamp masterStamp();

    std::optional<ResolvedTable> catalogView(const ast::ObjectName &name, const std::string &database);
    std::shared_ptr<TableMeta> loadTable(const std::string &schema, std::string_view name);

    sqlite3 *db_;
    std::string masterFile_;
    std::map<std::string, std::map<std::string, std::shared_ptr<const TableMeta>>> cache_; // schema -> lower name
    std::map<std::string, int64_t> schemaVersion_;
    std::map<std::string, uint64_t> versionCheckedAt_; // schema -> epoch of the last cookie check
    std::map<std::string, uint64_t> registrationCheckedAt_; // schema -> epoch of the last look in master
    std::map<std::string, MasterStamp> registrationStamp_;  // schema -> master's stamp before that look
    int masterWal_ = -1;                                    // master in WAL mode: -1 not asked yet
    uint64_t epoch_ = 1;
    uint64_t generation_ = 1;
    void checkVersion(const std::string &schema, bool hold = false);
    bool holding_ = false;
    std::map<std::string, SqliteStmt> versionQueries_; // schema -> prepared PRAGMA schema_version
    SqliteStmt findDatabaseQuery_;
    std::vector<std::string> attachOrder_; // least recently used first
};

// Description of a catalogue view with the given columns (name, T-SQL type).
std::shared_ptr<TableMeta> catalogViewMeta(const char *name,
                                           const std::vector<std::pair<const char *, const char *>> &columns);

// Objects of a schema other than dbo keep the schema in their stored name (the __vt_objects name and
// the SQLite table name): "schema" + kSchemaSeparator + "name". dbo objects are stored under their
// own name, so files made before schemas held objects read unchanged.
inline constexpr char kSchemaSeparator = '\x1f';
// Stored name of `object` in `schema` (empty or dbo: the name itself).
std::string storedName(std::string_view schema, std::string_view object);
// The schema ("dbo" when none) and the object name a stored name stands for.
std::pair<std::string, std::string> splitStoredName(std::string_view stored);
// The object name alone of a stored name, as most messages show it.
inline std::string plainName(std::string_view stored) { return splitStoredName(stored).second; }
// "schema.name" of a stored name, as messages show objects ("dbo.t", "vendas.t").
std::string qualifiedName(std::string_view stored);
// SQL over a stored-name column: the object name alone, and its schema's name.
std::string objectNameSql(const std::string &column);
std::string schemaNameSql(const std::string &column);
// SQL over a stored-name column: the name as written after CREATE VIEW (schema.name outside dbo).
std::string viewHeadSql(const std::string &column);
// SQL for the schema of a __vt_objects row `alias`: its own (name), else its parent's (constraints,
// which keep plain names), else dbo. `s` is the quoted SQLite schema of the database.
std::string rowSchemaNameSql(const std::string &s, const std::string &alias);
// SQL for the schema id of a schema name expression: 1 for dbo; `hasSchemas` tells whether the
// database has the __vt_schemas table.
std::string schemaIdSql(const std::string &s, const std::string &schemaName, bool hasSchemas);

// Object id naming as SQL Server does for unnamed constraints: DF__Table__Colum__1A2B3C4D.
std::string autoConstraintName(const std::string &prefix, const std::string &table, const std::string &column,
                               int64_t id);

} // namespace vantiro::engine
