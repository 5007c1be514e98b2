// Table, index and view definitions: CREATE/ALTER/DROP TABLE, CREATE/DROP INDEX, CREATE/DROP VIEW,
// TRUNCATE and SELECT ... INTO, kept both as SQLite objects and in the SQL Server catalogue.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "state.h"
#include "translator.h"

#include <string>
#include <vector>

namespace vantiro::engine {

// syscolumns.xtype / sys.columns.system_type_id of a type.
int xtypeOf(BaseType b);

class SchemaEditor {
public:
    SchemaEditor(Catalog &catalog, SessionState &state) : cat_(catalog), st_(state) {}

    void createTable(const ast::Stmt &s);
    void alterTable(const ast::Stmt &s);
    void dropTables(const ast::Stmt &s);
    void createIndex(const ast::Stmt &s);
    void dropIndex(const ast::Stmt &s);
    void createView(const ast::Stmt &s);
    void dropViews(const ast::Stmt &s);
    void truncate(const ast::Stmt &s);
    // Creates the table of SELECT ... INTO from the query's result columns.
    void createTableFor(const ast::ObjectName &name, const std::vector<OutputColumn> &columns, int line);
    // sp_rename: objname, newname, objtype ('' / 'OBJECT' / 'COLUMN' / 'INDEX')
    void rename(const std::string &object, const std::string &newName, const std::string &kind);

private:
    struct Target {
        std::string database, schema, name;
        bool temp = false;
    };
    Target targetOf(const ast::ObjectName &name);
    void createTableFrom(const Target &t, const std::vector<ast::ColumnDef> &columns,
                         const std::vector<ast::TableConstraint> &constraints, int line);
    int64_t insertObject(const std::string &schema, const std::string &name, const std::string &xtype, int64_t parent,
                         const std::string &definition = {});
    void insertColumn(const std::string &schema, int64_t objectId, int colid, const ast::ColumnDef &c, bool nullable,
                      int64_t defaultId);
    void addKey(const std::string &schema, const std::string &table, int64_t tableId, const ast::TableConstraint &k,
                int line);
    int64_t addDefault(const std::string &schema, const std::string &table, int64_t tableId, const std::string &column,
                       const std::string &name);
    std::string sqliteDefault(const ast::ColumnDef &c);
    // A computed column (definitions.h) and its __vt_columns row.
    void addComputed(const std::string &schema, const std::string &table, int64_t tableId, int colid,
                     const ast::ColumnDef &c, int line);
    // Foreign keys: the catalogue rows and the triggers that check the rows on both sides.
    void addForeignKey(const std::string &database, const std::string &schema, const std::string &table,
                       int64_t tableId, const ast::TableConstraint &k, bool checkRows, int line);
    void dropForeignKey(const std::string &schema, int64_t constraintId);
    std::vector<int64_t> foreignKeysOf(const std::string &schema, int64_t tableId);
    // One NULL only in a unique key, as SQL Server: triggers on the key's nullable columns.
    void uniqueNulls(const std::string &schema, const std::string &table, const std::string &sqliteName,
                     const std::vector<std::string> &columns);
    void dropUniqueNulls(const std::string &schema, const std::string &sqliteName);
    // Name of a foreign key that uses the column on either side, or "".
    std::string foreignKeyOnColumn(const std::string &schema, int64_t tableId, int colid);
    // Drops a column SQLite cannot drop in place (the identity) by copying the table without it.
    void rebuildWithout(const std::string &schema, const TableMeta &meta, const ColumnMeta &column, int line);
    void ensureNameFree(const std::string &schema, const std::string &name, int line);
    void forgetObject(const std::string &schema, int64_t id);

    Catalog &cat_;
    SessionState &st_;
};

} // namespace vantiro::engine
