// Stored procedures and schemas of a database: their definitions are kept as written in the
// database's own catalogue (__vt_objects, xtype 'P'), their parameters in __vt_parameters, the
// schemas made with CREATE SCHEMA in __vt_schemas; a definition is parsed again when first run.
#pragma once

#include "ast.h"
#include "catalog.h"
#include "state.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantiro::engine {

// A stored procedure ready to run: its definition parsed once.
struct ProcedureDef {
    int64_t id = 0;
    std::string database;   // canonical name
    std::string name;       // as created
    std::string definition; // the CREATE PROCEDURE text
    std::vector<ast::StmtPtr> parsed; // one CreateProcedure statement

    const ast::Stmt &statement() const { return *parsed.front(); }
};

// Parsed definitions a session keeps, keyed by database and id; a changed text is parsed anew.
using ProcedureCache = std::map<std::string, std::shared_ptr<const ProcedureDef>>;

class ProcedureStore {
public:
    ProcedureStore(Catalog &catalog, SessionState &state, ProcedureCache &cache)
        : cat_(catalog), st_(state), cache_(cache) {}

    // CREATE PROCEDURE (2714 when the name is taken), ALTER PROCEDURE (208 when missing),
    // CREATE OR ALTER PROCEDURE.
    void define(const ast::Stmt &s);
    // DROP PROCEDURE [IF EXISTS] a, b: 3701 for a missing one without IF EXISTS.
    void drop(const ast::Stmt &s);
    // The procedure `name` names in the current (or named) database; nullptr when there is none.
    std::shared_ptr<const ProcedureDef> find(const ast::ObjectName &name);
    // The same for other modules: `types` is an SQL list of xtypes, "('FN', 'IF')".
    std::shared_ptr<const ProcedureDef> find(const ast::ObjectName &name, const char *types);
    // ENABLE / DISABLE TRIGGER.
    void enableTriggers(const ast::Stmt &s);
    // P, FN, IF or TR: the catalogue type of what a CREATE statement defines.
    static std::string objectType(const ast::Stmt &s);

    void createSchema(const ast::Stmt &s);
    void dropSchema(const ast::Stmt &s);

    // Catalogue views over procedures and schemas: sys.procedures, sys.sql_modules, sys.parameters,
    // sys.schemas. `schema` is the database's SQLite schema.
    static std::optional<ResolvedTable> catalogView(Catalog &catalog, const std::string &view,
                                                    const std::string &schema, const std::string &database);

private:
    void ensureTables(const std::string &schema);
    void announceChange(const std::string &schema);

    Catalog &cat_;
    SessionState &st_;
    ProcedureCache &cache_;
};

} // namespace vantiro::engine
