/*
 * Keeps the catalog of a SQL Server-like engine inside SQLite: databases are rows of
 * main.__vt_databases, and the objects, columns, indexes and foreign keys of a database are rows
 * of __vt_ tables in its own file. A name is resolved by choosing a database, trying the built-in
 * system views, then attaching the file through schemaOf and loading the table's metadata through
 * a cache. That cache stands until SQLite's schema cookie, compared once per epoch_ for a schema,
 * is seen to move; generation_ then moves too, so work derived from the metadata can be recognised
 * as stale. attachOrder_ is both the list of attached databases and their order of last use. The
 * system views built here are SELECT texts over the __vt_ tables, each paired with a fixed column
 * list.
 */
#include "catalog.h"
#include "checks.h"
#include "definitions.h"
#include "procedures.h"

#include "sqlerror.h"
#include "textutil.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <filesystem>

namespace vantiro::engine {

namespace fs = std::filesystem;

// Scans in column order, ignoring letter case. The pointer leads into the columns vector, so it
// lasts only as long as this TableMeta lives and its columns are not changed; null means no such
// column.
const ColumnMeta *TableMeta::column(std::string_view n) const
{
    for (const auto &c : columns)
        if (iequals(c.name, n)) return &c;
    return nullptr;
}

// Gives the zero-based position in the vector, which is not the colid: the views built by viewMeta
// number their colids from 1. An unknown name gives -1, so test the result before using it as an
// index.
int TableMeta::columnIndex(std::string_view n) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (iequals(columns[i].name, n)) return static_cast<int>(i);
    return -1;
}

// Stops at the first flagged column, so a second one would go unnoticed. The pointer has the same
// lifetime as the one column() returns.
const ColumnMeta *TableMeta::identityColumn() const
{
    for (const auto &c : columns)
        if (c.identity) return &c;
    return nullptr;
}

// Builds a name for a constraint that was given none. With prefix "DF", table "Customers", column
// "Status" and id 1 the result is "DF__Customers__Statu__9E3779B1"; an empty column leaves its
// part out. The schema is dropped from the table name first, so that the separator character
// cannot end up in the constraint name.
std::string autoConstraintName(const std::string &prefix, const std::string &table, const std::string &column,
                               int64_t id)
{
    char hex[16];
    // The cast keeps the low 32 bits of the product. The multiplier is odd, so two ids that differ
    // in their low 32 bits give different suffixes, while neighbouring ids look unrelated.
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(id * 2654435761u));
    std::string plain = splitStoredName(table).second;
    std::string name = prefix + "__" + plain.substr(0, 9) + "__";
    if (!column.empty()) name += column.substr(0, 5) + "__";
    return name + hex;
}

// Forms the key under which an object is kept in __vt_objects. Objects of dbo are stored bare, so
// "Orders" and "dbo.Orders" lead to the same row; other schemas are joined to the object name by
// the separator. Lookups must go through this form.
std::string storedName(std::string_view schema, std::string_view object)
{
    if (schema.empty() || iequals(schema, "dbo")) return std::string(object);
    return std::string(schema) + kSchemaSeparator + std::string(object);
}

// Undoes storedName: cuts at the first separator, and reads a name without one as belonging to
// dbo. "dbo" comes back in lower case whatever spelling was first given.
std::pair<std::string, std::string> splitStoredName(std::string_view stored)
{
    size_t p = stored.find(kSchemaSeparator);
    if (p == std::string_view::npos) return {"dbo", std::string(stored)};
    return {std::string(stored.substr(0, p)), std::string(stored.substr(p + 1))};
}

// Form for messages: a bare "Orders" becomes "dbo.Orders", and a name stored under schema sales
// becomes "sales.Orders".
std::string qualifiedName(std::string_view stored)
{
    auto [schema, object] = splitStoredName(stored);
    return schema + "." + object;
}

// The SQL counterpart of the second half of splitStoredName. In a name stored as sales, char(31),
// Orders, instr gives 6 and substr starts at 7, which leaves "Orders". The argument is pasted in
// several times as SQL text, so it must be a column expression and not a value.
std::string objectNameSql(const std::string &column)
{
    // compared as the name column itself is (NOCASE), also in ORDER BY
    return "(CASE WHEN instr(" + column + ", char(31)) > 0 THEN substr(" + column + ", instr(" + column +
           ", char(31)) + 1) ELSE " + column + " END COLLATE NOCASE)";
}

// The SQL counterpart of the first half of splitStoredName: with the separator at position 6, five
// characters are taken, giving "sales". Without a separator the answer is 'dbo'.
std::string schemaNameSql(const std::string &column)
{
    return "(CASE WHEN instr(" + column + ", char(31)) > 0 THEN substr(" + column + ", 1, instr(" + column +
           ", char(31)) - 1) ELSE 'dbo' END COLLATE NOCASE)";
}

// Unlike qualifiedName, this leaves a dbo name without a prefix: only a stored separator turns
// into a dot.
std::string viewHeadSql(const std::string &column)
{
    return "(replace(" + column + ", char(31), '.') COLLATE NOCASE)";
}

// Finds the schema of an object row in three steps: its own name if that holds a separator, else
// the name of its parent, else dbo. The middle step serves constraints, whose names can be bare
// while their table sits in another schema. The alias must expose name and parent_id, and s must
// already be quoted; coalesce covers a parent row that is gone.
std::string rowSchemaNameSql(const std::string &s, const std::string &alias)
{
    return "(CASE WHEN instr(" + alias + ".name, char(31)) > 0 THEN " + schemaNameSql(alias + ".name") +
           " WHEN " + alias + ".parent_id <> 0 THEN coalesce((SELECT " + schemaNameSql("vt_p.name") + " FROM " + s +
           ".__vt_objects vt_p WHERE vt_p.id = " + alias + ".parent_id), 'dbo') ELSE 'dbo' END COLLATE NOCASE)";
}

// Turns a schema name, given as an SQL expression, into its id, with 1 standing for dbo and for a
// name that has no row.
std::string schemaIdSql(const std::string &s, const std::string &schemaName, bool hasSchemas)
{
    // A statement naming a table that does not exist cannot be prepared, so a file without
    // __vt_schemas gets the constant instead of the subquery.
    if (!hasSchemas) return "1";
    return "coalesce((SELECT vt_s.schema_id FROM " + s + ".__vt_schemas vt_s WHERE vt_s.name = " + schemaName +
           "), 1)";
}

namespace {

// Template in which %S is replaced by a quoted schema name through replaceAll; it is not a printf
// format. IF NOT EXISTS lets it run over a file that holds only some of the tables. AUTOINCREMENT
// keeps the id of a deleted object from being given out again, which matters because other rows
// refer to objects by id. __vt_indexes.columns is a comma-separated list that loadTable splits.
const char *metadataDdl =
    "CREATE TABLE IF NOT EXISTS %S.__vt_objects(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE,"
    " xtype TEXT NOT NULL, parent_id INTEGER NOT NULL DEFAULT 0, crdate TEXT NOT NULL, definition TEXT);"
    "CREATE INDEX IF NOT EXISTS %S.__vt_objects_name ON __vt_objects(name);"
    "CREATE TABLE IF NOT EXISTS %S.__vt_columns(object_id INTEGER NOT NULL, colid INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE, type TEXT NOT NULL, type_name TEXT NOT NULL, xtype INTEGER NOT NULL,"
    " length INTEGER NOT NULL, prec INTEGER NOT NULL, scale INTEGER NOT NULL, char_max INTEGER,"
    " nullable INTEGER NOT NULL, is_identity INTEGER NOT NULL DEFAULT 0, seed INTEGER, incr INTEGER,"
    " default_sql TEXT, default_id INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(object_id, colid));"
    "CREATE TABLE IF NOT EXISTS %S.__vt_indexes(object_id INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE,"
    " sqlite_name TEXT NOT NULL, is_unique INTEGER NOT NULL, is_primary_key INTEGER NOT NULL,"
    " constraint_id INTEGER NOT NULL DEFAULT 0, columns TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS %S.__vt_foreign_keys(constraint_id INTEGER NOT NULL, ordinal INTEGER NOT NULL,"
    " object_id INTEGER NOT NULL, colid INTEGER NOT NULL, ref_object_id INTEGER NOT NULL, ref_colid INTEGER NOT NULL,"
    " PRIMARY KEY(constraint_id, ordinal));";

// The text searched for must not be empty, since an empty string matches at every position and the
// loop would not end.
std::string replaceAll(std::string s, const std::string &from, const std::string &to)
{
    size_t p = 0;
    while ((p = s.find(from, p)) != std::string::npos) {
        s.replace(p, from.size(), to);
        // Skips over what was just inserted, so a replacement that itself contains the searched
        // text is not replaced again and the loop still ends.
        p += to.size();
    }
    return s;
}

// __vt_objects.xtype as SQL Server's char(2) type column, compared as its char type is
const char *const kTypeChar2 = "(substr(xtype || ' ', 1, 2) COLLATE VT_CI)";

// An empty schema counts as a system one because an unqualified name may mean a system view.
// INFORMATION_SCHEMA is not covered, which is why tryResolve tests it separately.
bool isSystemSchemaName(std::string_view s)
{
    return s.empty() || iequals(s, "dbo") || iequals(s, "sys");
}

// Describes one column of a system view. The parse result is used without a test, so the type text
// must be one that TypeSpec::parse accepts. colid is left for viewMeta to number.
ColumnMeta col(const char *name, const char *type, bool nullable = true)
{
    ColumnMeta c;
    c.name = name;
    c.type = *TypeSpec::parse(type);
    c.nullable = nullable;
    return c;
}

// Wraps a column list as a table of kind "V". Colids are given from 1 in list order, so the list
// should name the same columns, in the same order, as the SELECT it is paired with.
std::shared_ptr<TableMeta> viewMeta(const char *name, std::vector<ColumnMeta> cols)
{
    auto t = std::make_shared<TableMeta>();
    t->name = name;
    t->xtype = "V";
    t->columns = std::move(cols);
    for (size_t i = 0; i < t->columns.size(); ++i) t->columns[i].colid = static_cast<int>(i + 1);
    return t;
}

} // namespace

// Makes col and viewMeta, which are private to this unit, usable from elsewhere for views whose
// SELECT is built there. Columns made this way are all nullable.
std::shared_ptr<TableMeta> catalogViewMeta(const char *name,
                                           const std::vector<std::pair<const char *, const char *>> &columns)
{
    std::vector<ColumnMeta> cols;
    for (const auto &c : columns) cols.push_back(col(c.first, c.second));
    return viewMeta(name, std::move(cols));
}

// Runs no query. The connection must outlive the catalog, because statements kept in members are
// prepared on it; the folder of masterFile later serves as the default place for database files.
Catalog::Catalog(sqlite3 *db, std::string masterFile) : db_(db), masterFile_(std::move(masterFile)) {}

// Looks for the exact, case-sensitive name among all entries of the schema, indexes included.
// count(*) yields one row even when nothing matches, so the result of step needs no test.
bool Catalog::hasTable(const std::string &sqliteSchema, const char *table)
{
    SqliteStmt st(db_, "SELECT count(*) FROM " + quoteIdent(sqliteSchema) + ".sqlite_schema WHERE name = ?1");
    st.bind(1, std::string(table));
    st.step();
    return st.integer(0) > 0;
}

// Returns the schema name in its registered spelling, so callers can build stored names from it.
// dbo exists in every database without a row.
std::optional<std::string> Catalog::findSchema(const std::string &sqliteSchema, std::string_view name)
{
    if (iequals(name, "dbo")) return std::string("dbo");
    // Without this test the query below could not be prepared on a file that has no __vt_schemas.
    if (!hasTable(sqliteSchema, "__vt_schemas")) return std::nullopt;
    SqliteStmt st(db_, "SELECT name FROM " + quoteIdent(sqliteSchema) + ".__vt_schemas WHERE name = ?1");
    st.bind(1, name);
    if (!st.step()) return std::nullopt;
    return st.text(0);
}

// Can be repeated on the same schema, as the statements create only what is absent; schemaOf
// relies on this to complete files that lack the foreign key table.
void Catalog::ensureMetadata(const std::string &schema)
{
    execSql(db_, replaceAll(metadataDdl, "%S", quoteIdent(schema)));
}

// Picks the database a name refers to, without checking that it exists. A leading '#' wins over an
// explicit database part, so other..#t still means tempdb.
std::string Catalog::databaseFor(const ast::ObjectName &name, const std::string &currentDb)
{
    if (!name.object.empty() && name.object[0] == '#') return "tempdb";
    return name.database.empty() ? currentDb : name.database;
}

// ---- databases ---------------------------------------------------------------------------------

Catalog::MasterStamp Catalog::masterStamp()
{
    // Takes a copy of the header of master's shared write-ahead log index, which changes with a
    // commit to master. Comparing two copies tells schemaOf whether it must query master again,
    // without running a statement. Whenever the header cannot be read reliably the stamp is
    // returned without being marked valid.
    MasterStamp stamp;
    if (masterWal_ < 0) {
        SqliteStmt mode(db_, "PRAGMA main.journal_mode");
        masterWal_ = mode.step() && iequals(mode.text(0), "wal") ? 1 : 0;
    }
    if (masterWal_ != 1) return stamp;
    // The shared index is the one this connection has mapped since its first read of master;
    // region 0 opens with the two copies of the header, as SQLite's own readers take them.
    sqlite3_file *file = nullptr;
    // The order of these tests matters, as each one guards the next access: a file that was never
    // opened has no method table, and a method table below version 2 has no xShmMap member at all.
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods ||
        file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return stamp;
    void volatile *region = nullptr;
    // The fourth argument, 0, asks only for a region that already exists. If there is none the
    // call can succeed and leave region null, hence the second test.
    if (file->pMethods->xShmMap(file, 0, 32768, 0, &region) != SQLITE_OK || !region) return stamp;
    const auto *header = static_cast<const volatile unsigned char *>(region);
    // Length of one header copy: the first fills bytes 0 to 47 of the region and the second bytes
    // 48 to 95.
    constexpr size_t Size = 48;
    std::array<unsigned char, Size> first{}, second{};
    // Copied byte by byte because memcpy does not accept a volatile source, and other processes
    // may be writing this memory.
    for (size_t i = 0; i < Size; ++i) first[i] = header[i];
    std::atomic_thread_fence(std::memory_order_acquire); // a writer rewrites the second copy first
    for (size_t i = 0; i < Size; ++i) second[i] = header[Size + i];
    uint32_t version = 0;
    // memcpy reads the number without an aliasing cast; the index is kept in the machine's own
    // byte order, so no swap is needed.
    std::memcpy(&version, first.data(), sizeof version);
    constexpr uint32_t KnownLayout = 3007000;
    const bool initialised = first[12] == 1;
    // Differing copies mean that a writer was at work during the read. An unfamiliar layout or an
    // index not yet set up is turned down as well, since its bytes could not be compared
    // meaningfully.
    if (first != second || version != KnownLayout || !initialised) return stamp;
    stamp.bytes = first;
    stamp.valid = true;
    return stamp;
}

// Looks a database up in master, whatever its state. The statement is prepared once and kept,
// because this runs for each registration check; the const_cast is there only to let a const
// method fill and use that statement.
std::optional<DatabaseInfo> Catalog::findDatabase(std::string_view name) const
{
    auto &self = const_cast<Catalog &>(*this);
    if (!self.findDatabaseQuery_.valid())
        self.findDatabaseQuery_ = SqliteStmt(
            db_, "SELECT database_id, name, filename, log_filename, state FROM main.__vt_databases WHERE name = ?1");
    SqliteStmt &st = self.findDatabaseQuery_;
    // A statement that was stepped must be reset before values can be bound to it again.
    st.reset();
    st.bind(1, name);
    std::optional<DatabaseInfo> out;
    if (st.step()) out = DatabaseInfo{st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4)};
    // Ends the read on master. Left stepped, the kept statement would hold a read transaction
    // open. It comes after the values are taken, because the row is gone once the statement is
    // reset.
    st.reset();
    return out;
}

// Lists the registered databases in id order, those off line included.
std::vector<DatabaseInfo> Catalog::databases() const
{
    std::vector<DatabaseInfo> out;
    SqliteStmt st(db_, "SELECT database_id, name, filename, log_filename, state FROM main.__vt_databases ORDER BY database_id");
    while (st.step()) out.push_back({st.integer(0), st.text(1), st.text(2), st.text(3), st.text(4)});
    return out;
}

// Turns a database name into the SQLite schema that holds it, attaching the file if need be, and
// marks it as the most recently used. It throws when the database is unknown, off line or cannot
// be opened. Attaching one database may detach another, so callers that keep reads open must call
// this for all their databases first.
std::string Catalog::schemaOf(std::string_view database)
{
    if (iequals(database, "master")) return "main";
    if (iequals(database, "tempdb")) return "temp";
    // Already attached: its name is its schema (taking a database off line detaches it first).
    // Another session may have dropped, detached or taken it off line since: looked at once a batch.
    for (auto it = attachOrder_.begin(); it != attachOrder_.end(); ++it) {
        if (iequals(*it, database)) {
            const std::string key = lower(*it);
            auto &checked = registrationCheckedAt_[key];
            // One look per database and epoch_ is enough. The mark is set before the look, and
            // reset to 0 below if letting go fails, so that a later use looks again.
            if (checked != epoch_) {
                checked = epoch_;
                // master unchanged since the last look: the registration seen then still holds
                const MasterStamp stamp = masterStamp();
                // The stamp was taken before master is queried, so a commit that falls between the
                // two makes the next comparison differ instead of going unnoticed.
                MasterStamp &seen = registrationStamp_[key];
                if (!stamp.sameAs(seen)) {
                    // Forgotten before the query, so that an exception on the way out leaves no
                    // stamp behind vouching for a registration that did not hold.
                    seen = MasterStamp{};
                    auto info = findDatabase(*it);
                    if (!info || info->state != "ONLINE" || !iequals(info->name, *it)) {
                        // Copied because releaseDatabase erases the list element that it refers
                        // to.
                        std::string gone = *it;
                        // SQLite can refuse a detach in the middle of a transaction, so it is
                        // tried only outside one. The error below is thrown either way.
                        if (sqlite3_get_autocommit(db_)) {
                            try {
                                releaseDatabase(gone);
                            } catch (const SqlError &) {
                                // a result still open on it: let go on a later use
                                checked = 0;
                            }
                        }
                        if (!info)
                            throw SqlError("Database '" + std::string(database) +
                                               "' does not exist. Make sure that the name is entered correctly.",
                                           err::DatabaseMissing);
                        throw SqlError("Database '" + info->name + "' cannot be opened because it is offline.",
                                       err::DatabaseOffline);
                    }
                    // Kept only once the database was found registered and on line.
                    seen = stamp;
                }
            }
            // Moves the entry to the back, where the most recently used one stands: using a in [a,
            // b, c] gives [b, c, a], and b is then the first candidate for detaching. The name is
            // copied before erase destroys it.
            if (std::next(it) != attachOrder_.end()) {
                std::string s = *it;
                attachOrder_.erase(it);
                attachOrder_.push_back(s);
            }
            return attachOrder_.back();
        }
    }
    auto info = findDatabase(database);
    if (!info)
        throw SqlError("Database '" + std::string(database) +
                           "' does not exist. Make sure that the name is entered correctly.",
                       err::DatabaseMissing);
    if (info->state != "ONLINE")
        throw SqlError("Database '" + info->name + "' cannot be opened because it is offline.", err::DatabaseOffline);
    // Searches again under the registered name, since the loop above compared with the caller's
    // spelling.
    auto it = std::find_if(attachOrder_.begin(), attachOrder_.end(),
                           [&](const std::string &s) { return iequals(s, info->name); });
    if (it != attachOrder_.end()) {
        std::string s = *it;
        attachOrder_.erase(it);
        attachOrder_.push_back(s);
        return s;
    }
    // SQLite attaches at most ten files per connection: let go of the least recently used one.
    while (attachOrder_.size() >= 9) {
        bool released = false;
        for (auto i = attachOrder_.begin(); i != attachOrder_.end(); ++i) {
            // The kept version query is a statement on this schema, and one left stepped would
            // block the detach. If the detach fails all the same, checkVersion prepares it anew.
            versionQueries_.erase(lower(*i));
            std::string sql = "DETACH DATABASE " + quoteIdent(*i);
            if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
                cache_.erase(lower(*i));
                // The erase invalidates the loop's iterator, so the break has to follow. A
                // database that SQLite will not detach is passed over for the next oldest.
                // Bringing the list below nine here means that it holds at most nine after the
                // attach, which leaves one of the ten places for the scratch schema of
                // createDatabase.
                attachOrder_.erase(i);
                released = true;
                break;
            }
        }
        if (!released) throw SqlError("Too many databases are in use at once by this session.", err::General);
    }
    // ATTACH creates an empty file where there is none, so a missing file has to be caught before
    // it.
    if (!fs::exists(info->fileName))
        throw SqlError("Unable to open the physical file \"" + info->fileName +
                           "\". Operating system error 2: \"2(The system cannot find the file specified.)\".",
                       err::OpenFileFailed);
    // The registered name becomes the schema name, which is what lets attachOrder_ serve as a list
    // of schema names.
    SqliteStmt att(db_, "ATTACH DATABASE ?1 AS " + quoteIdent(info->name));
    att.bind(1, info->fileName);
    att.step();
    // From here until the name enters attachOrder_ a failure must detach again. Otherwise the
    // schema would stay attached without being listed, and the next use would fail on a name
    // already taken.
    try {
        {
            // files made before foreign keys were kept get their table on first use
            SqliteStmt fk(db_, "SELECT count(*) FROM " + quoteIdent(info->name) +
                                   ".sqlite_schema WHERE name = '__vt_foreign_keys'");
            fk.step();
            if (fk.integer(0) == 0) {
                // Ends the read on the schema table before ensureMetadata changes that schema.
                fk.finalize();
                ensureMetadata(info->name);
            }
        }
        std::string q = quoteIdent(info->name);
        // The journal mode is kept in the file (WAL since its creation); SQLite refuses to change it,
        // or the sync level, inside a transaction, where a statement may reach a database first.
        if (sqlite3_get_autocommit(db_))
            execSql(db_, "PRAGMA " + q + ".journal_mode=WAL; PRAGMA " + q + ".synchronous=FULL;");
    } catch (const SqliteError &e) {
        // leave the connection as it was: the next use attaches again
        sqlite3_exec(db_, ("DETACH DATABASE " + quoteIdent(info->name)).c_str(), nullptr, nullptr, nullptr);
        // Extended result codes keep the primary code in the low byte: 779, an index corruption,
        // gives 11, which is SQLITE_CORRUPT.
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            throw SqlError(damagedFileMessage(info->name, info->fileName, e.what()), err::DamagedFile);
        throw;
    } catch (...) {
        sqlite3_exec(db_, ("DETACH DATABASE " + quoteIdent(info->name)).c_str(), nullptr, nullptr, nullptr);
        throw;
    }
    // Entered last, so a listed database is one whose set-up went through.
    attachOrder_.push_back(info->name);
    return info->name;
}

// Creates a database file, or takes over an existing one when attachExisting is set, and registers
// it in master. The file is prepared under a scratch schema and detached again; the first use
// attaches it under its own name through schemaOf. "main" and "temp" are refused along with master
// and tempdb because SQLite uses them as schema names.
void Catalog::createDatabase(const std::string &name, const std::string &fileName, const std::string &logFileName,
                             bool attachExisting)
{
    if (iequals(name, "master") || iequals(name, "tempdb") || iequals(name, "main") || iequals(name, "temp") ||
        findDatabase(name))
        throw SqlError("Database '" + name + "' already exists. Choose a different database name.",
                       err::DatabaseExists);
    // Attaching and switching the journal mode are not possible in every state of a transaction,
    // so the statement is refused before any file is touched.
    if (!sqlite3_get_autocommit(db_))
        throw SqlError("CREATE DATABASE statement not allowed within multi-statement transaction.", err::NotAllowedInTransaction);
    // Without a file name, a database Shop goes into Shop.mdf beside the master file.
    fs::path file = fileName.empty() ? fs::path(masterFile_).parent_path() / (name + ".mdf") : fs::path(fileName);
    // Relative paths count from the folder of the master file and not from the working directory
    // of the process.
    if (file.is_relative()) file = fs::path(masterFile_).parent_path() / file;
    std::string path = file.string();
    if (attachExisting) {
        std::error_code ec;
        // The search by letter case runs only when the exact path does not exist, so an exact
        // match wins. The error_code overloads keep an unreadable folder from throwing here; the
        // test after the loop reports the missing file.
        if (!fs::exists(file, ec) && fs::is_directory(file.parent_path(), ec)) {
            // file names as SQL Server reads them on Windows: letter case does not matter
            for (const auto &entry : fs::directory_iterator(file.parent_path(), ec))
                if (iequals(entry.path().filename().string(), file.filename().string())) {
                    // file and path must change together: path is what gets attached, shown in
                    // messages and registered.
                    file = entry.path();
                    path = file.string();
                    break;
                }
        }
        if (!fs::exists(file))
            throw SqlError("Unable to open the physical file \"" + path +
                               "\". Operating system error 2: \"2(The system cannot find the file specified.)\".",
                           err::OpenFileFailed);
    } else {
        // ATTACH would open an existing file instead of making a new one, so this has to be ruled
        // out first.
        if (fs::exists(file))
            throw SqlError("Cannot create file '" + path +
                               "' because it already exists. Change the file path or the file name, and retry the operation.",
                           err::FileExists);
        std::error_code ec;
        if (!fs::is_directory(file.parent_path(), ec))
            throw SqlError("Directory lookup for the file \"" + path +
                               "\" failed with the operating system error 2(The system cannot find the file specified.).",
                           err::FileDirectoryMissing);
    }
    // Open the file under a scratch schema to set it up, then register it.
    std::string scratch = "__vt_new";
    {
        // The scope ends the ATTACH statement before the set-up goes on.
        SqliteStmt att(db_, "ATTACH DATABASE ?1 AS " + scratch);
        att.bind(1, path);
        att.step();
    }
    try {
        // This also makes SQLite read the file, so one that is no database fails inside the try.
        // The mode is stored in the file and holds for later connections.
        execSql(db_, "PRAGMA " + scratch + ".journal_mode=WAL;");
        if (attachExisting) {
            SqliteStmt chk(db_, "SELECT count(*) FROM " + scratch + ".sqlite_schema WHERE name = '__vt_objects'");
            chk.step();
            // The presence of __vt_objects is what marks a file as belonging to this engine.
            if (chk.integer(0) == 0)
                throw SqlError("The file \"" + path + "\" is not a database file of this server.", err::NotADatabaseFile);
        } else {
            ensureMetadata(scratch);
        }
    } catch (const SqliteError &e) {
        // The scratch schema has a fixed name, so leaving it attached would make the next
        // createDatabase on this connection fail.
        execSql(db_, "DETACH DATABASE " + scratch);
        throw SqlError("The header for file '" + path + "' is not a valid database file header. " + e.what(), err::NotADatabaseFile);
    } catch (...) {
        execSql(db_, "DETACH DATABASE " + scratch);
        // Only a file that this call created is removed; one that was to be taken over stays as it
        // is.
        if (!attachExisting) fs::remove(file);
        throw;
    }
    // Registration comes after the file is complete and detached, so a failure up to this point
    // leaves no row in master that points to an unusable file.
    execSql(db_, "DETACH DATABASE " + scratch);
    SqliteStmt ins(db_, "INSERT INTO main.__vt_databases(name, filename, log_filename, state, create_date)"
                  " VALUES (?1, ?2, ?3, 'ONLINE', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    ins.bind(1, name).bind(2, path).bind(3, logFileName);
    ins.step();
}

// Detaches a database from this connection and does nothing if it is not attached. It throws while
// a statement still reads from it. The registration in master is left to the caller.
void Catalog::releaseDatabase(const std::string &name)
{
    auto it = std::find_if(attachOrder_.begin(), attachOrder_.end(),
                           [&](const std::string &s) { return iequals(s, name); });
    if (it == attachOrder_.end()) return;
    versionQueries_.erase(lower(*it));
    std::string sql = "DETACH DATABASE " + quoteIdent(*it);
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw SqlError("Cannot detach the database '" + name + "' because it is currently in use.", err::DetachDatabaseInUse);
    // Cache and list change only after the detach went through, so a refused detach leaves both in
    // step with what is really attached.
    cache_.erase(lower(*it));
    attachOrder_.erase(it);
    ++generation_; // translations kept for it are made anew
}

// Removes the registration and the files. Unlike detachDatabase, it leaves nothing to attach
// again. master and tempdb get the same answer as a name that does not exist.
void Catalog::dropDatabase(const std::string &name)
{
    auto info = findDatabase(name);
    if (!info || iequals(name, "master") || iequals(name, "tempdb"))
        throw SqlError("Cannot drop the database '" + name + "', because it does not exist or you do not have permission.",
                       err::DropMissing);
    // First, because it throws while the database is in use here; at that point neither the row
    // nor the files have been touched.
    releaseDatabase(info->name);
    SqliteStmt del(db_, "DELETE FROM main.__vt_databases WHERE database_id = ?1");
    del.bind(1, info->id);
    del.step();
    std::error_code ec;
    // Errors are dropped into ec, because the database is already unregistered and the -wal and
    // -shm files may not exist.
    fs::remove(info->fileName, ec);
    fs::remove(info->fileName + "-wal", ec);
    fs::remove(info->fileName + "-shm", ec);
}

// Unregisters a database and leaves its file, which createDatabase can take over later with
// attachExisting.
void Catalog::detachDatabase(const std::string &name)
{
    auto info = findDatabase(name);
    if (!info || iequals(name, "master") || iequals(name, "tempdb"))
        throw SqlError("The database '" + name + "' does not exist. Supply a valid database name.", err::DatabaseNotFound);
    releaseDatabase(info->name);
    // Fold the write-ahead log into the file so the file alone carries the database.
    {
        // A separate connection is needed, since the file has just been detached from db_. It
        // closes at the end of the scope. Its result is not checked, so the row in master goes
        // even if the log could not be folded in.
        SqliteConnection tmp;
        if (tmp.open(info->fileName, SQLITE_OPEN_READWRITE) == SQLITE_OK)
            sqlite3_exec(tmp, "PRAGMA wal_checkpoint(TRUNCATE); PRAGMA journal_mode=DELETE;", nullptr, nullptr, nullptr);
    }
    SqliteStmt del(db_, "DELETE FROM main.__vt_databases WHERE database_id = ?1");
    del.bind(1, info->id);
    del.step();
}

// Stores the state text as given. schemaOf accepts only the exact text "ONLINE", so any other
// value keeps the database from being opened.
void Catalog::setDatabaseState(const std::string &name, const std::string &state)
{
    auto info = findDatabase(name);
    if (!info)
        throw SqlError("Database '" + name + "' does not exist. Make sure that the name is entered correctly.",
                       err::DatabaseMissing);
    // This detaches the file from the present connection only. Another session that has it
    // attached learns of the change when its schemaOf next looks at master.
    if (state == "OFFLINE") releaseDatabase(info->name);
    SqliteStmt up(db_, "UPDATE main.__vt_databases SET state = ?1 WHERE database_id = ?2");
    up.bind(1, state).bind(2, info->id);
    up.step();
}

// ---- tables ------------------------------------------------------------------------------------

void Catalog::invalidate(const std::string &schema)
{
    // Call this after changing the metadata of a schema: the next table() loads its tables again,
    // and the new generation_ makes unchangedSince report false for work based on the old ones.
    cache_.erase(lower(schema));
    ++generation_;
}

// Does the same as invalidate for all schemas at once.
void Catalog::invalidateAll()
{
    cache_.clear();
    ++generation_;
}

// Compares the schema cookie, which SQLite changes with each schema change, with the one last
// seen. With hold set the query is left on its row, which keeps its read transaction open until
// releaseSnapshot.
void Catalog::checkVersion(const std::string &schema, bool hold)
{
    // Another connection may have changed the schema: compare SQLite's schema cookie, once a batch.
    std::string key = lower(schema);
    uint64_t &checked = versionCheckedAt_[key];
    if (checked == epoch_) return;
    checked = epoch_;
    auto q = versionQueries_.find(key);
    if (q == versionQueries_.end())
        q = versionQueries_.emplace(key, SqliteStmt(db_, "PRAGMA " + quoteIdent(schema) + ".schema_version")).first;
    // A kept statement has to be reset to run again; without this, step would go on from the row
    // of an earlier run.
    q->second.reset();
    q->second.step();
    int64_t v = q->second.integer(0);
    if (hold)
        holding_ = true; // left stepped: its read transaction stays open
    else
        q->second.reset();
    auto sv = schemaVersion_.find(key);
    // The first look at a schema counts as a change too, since there is no earlier cookie to
    // compare with. If the cookie goes from 7 to 9, the cached tables of this schema are dropped,
    // 9 is stored and generation_ rises by one.
    if (sv == schemaVersion_.end() || sv->second != v) {
        cache_.erase(key);
        schemaVersion_[key] = v;
        ++generation_;
    }
}

// Tells whether work done at the given generation still holds. The comparison is made after the
// checks because these move generation_ themselves. It covers the whole catalog, so a change in a
// database outside the list also gives false. schemaOf throws if a listed database is gone or off
// line.
bool Catalog::unchangedSince(const std::vector<std::string> &databases, uint64_t generation)
{
    for (const auto &d : databases) checkVersion(schemaOf(d));
    return generation_ == generation;
}

// Like unchangedSince, but on true the reads of the version queries stay open, so that what
// follows sees the state that was checked. The caller must then call releaseSnapshot. On false or
// on an exception nothing stays held.
bool Catalog::unchangedSinceHolding(const std::vector<std::string> &databases, uint64_t generation)
{
    // Reads held from an earlier call would stand in the way of a detach that schemaOf may need
    // below.
    releaseSnapshot();
    // attached (and perhaps others let go) first: nothing is detached while a read is held
    std::vector<std::string> schemas;
    for (const auto &d : databases) schemas.push_back(schemaOf(d));
    try {
        for (const auto &s : schemas) checkVersion(s, true);
    } catch (...) {
        releaseSnapshot();
        throw;
    }
    if (generation_ == generation) return true;
    releaseSnapshot();
    return false;
}

// Ends the reads left open by checkVersion. It costs next to nothing when none are held, so it can
// be called on every way out.
void Catalog::releaseSnapshot()
{
    if (!holding_) return;
    holding_ = false;
    // Which queries were left stepped is not recorded; resetting one that is idle has no effect,
    // so all of them are reset.
    for (auto &q : versionQueries_) q.second.reset();
}

// Reads a table or view with its columns, indexes and keys straight from the metadata tables, past
// the cache. The name must be in stored form. Null means that there is no object of type U or V by
// that name; constraints and procedures in the same table do not count.
std::shared_ptr<TableMeta> Catalog::loadTable(const std::string &schema, std::string_view name)
{
    std::string s = quoteIdent(schema);
    SqliteStmt obj(db_, "SELECT id, name, xtype, definition FROM " + s +
                      ".__vt_objects WHERE name = ?1 AND xtype IN ('U', 'V')");
    obj.bind(1, name);
    if (!obj.step()) return nullptr;
    auto t = std::make_shared<TableMeta>();
    t->id = obj.integer(0);
    t->name = obj.text(1);
    t->xtype = obj.text(2);
    t->definition = obj.text(3);
    SqliteStmt cols(db_, "SELECT colid, name, type, nullable, is_identity, seed, incr, default_sql, default_id FROM " + s +
                       ".__vt_columns WHERE object_id = ?1 ORDER BY colid");
    cols.bind(1, t->id);
    while (cols.step()) {
        ColumnMeta c;
        c.colid = static_cast<int>(cols.integer(0));
        c.name = cols.text(1);
        auto type = TypeSpec::parse(cols.text(2));
        // A type text that cannot be parsed falls back to VarChar, so that one such column does
        // not keep the whole table from loading.
        c.type = type ? *type : TypeSpec{BaseType::VarChar, -1, 0, 0};
        c.nullable = cols.integer(3) != 0;
        c.identity = cols.integer(4) != 0;
        c.seed = cols.integer(5);
        c.increment = cols.integer(6);
        c.defaultSql = cols.text(7);
        c.defaultId = cols.integer(8);
        t->columns.push_back(std::move(c));
    }
    // Runs after the loop, so the table handed over already has its id and its columns.
    loadComputedColumns(db_, schema, *t);
    SqliteStmt idx(db_, "SELECT name, sqlite_name, is_unique, is_primary_key, constraint_id, columns FROM " + s +
                      ".__vt_indexes WHERE object_id = ?1 ORDER BY rowid");
    idx.bind(1, t->id);
    while (idx.step()) {
        IndexMeta m;
        m.name = idx.text(0);
        m.sqliteName = idx.text(1);
        m.unique = idx.integer(2) != 0;
        m.primaryKey = idx.integer(3) != 0;
        std::string list = idx.text(5);
        size_t p = 0;
        // Splits the list at commas and skips empty pieces. "a,b" gives a from positions 0 to 1,
        // then b from 2 to 3, and ends with p at 4; an empty list ends after one pass without a
        // column.
        while (p <= list.size()) {
            size_t q = list.find(',', p);
            if (q == std::string::npos) q = list.size();
            if (q > p) m.columns.push_back(list.substr(p, q - p));
            p = q + 1;
        }
        // A constraint_id other than 0 marks an index that backs a primary key or unique
        // constraint, which is listed as a key as well. This must come before m is moved from.
        if (idx.integer(4) != 0) t->keys.push_back({idx.integer(4), m.name, m.primaryKey, m.columns});
        t->indexes.push_back(std::move(m));
    }
    return t;
}

// Cached access to loadTable, with schema and name both folded to lower case. The result is
// shared, so a caller may keep using it after the cache has dropped the entry. Null stands for an
// unknown name.
std::shared_ptr<const TableMeta> Catalog::table(const std::string &schema, std::string_view name)
{
    std::string key = lower(schema);
    // Must come before the reference into cache_ is taken, because it may erase that very entry.
    checkVersion(schema);
    auto &tables = cache_[key];
    std::string lname = lower(name);
    auto it = tables.find(lname);
    if (it != tables.end()) return it->second;
    auto t = loadTable(schema, name);
    // Only hits are stored, so a table created later is found without any invalidation.
    if (t) tables[lname] = t;
    return t;
}

// Looks an object up by its stored name and returns 0 for none, which works because ids start at
// 1. An empty xtype accepts any kind of object.
int64_t Catalog::objectId(const std::string &schema, std::string_view name, std::string_view xtype)
{
    std::string sql = "SELECT id FROM " + quoteIdent(schema) + ".__vt_objects WHERE name = ?1";
    if (!xtype.empty()) sql += " AND xtype = ?2";
    SqliteStmt st(db_, sql);
    st.bind(1, name);
    // Bound only if the text contains ?2, since binding a parameter that the statement lacks is an
    // error.
    if (!xtype.empty()) st.bind(2, xtype);
    return st.step() ? st.integer(0) : 0;
}

// Returns the stored form, which may contain the separator; use qualifiedName to show it. An
// unknown id gives an empty string.
std::string Catalog::objectName(const std::string &schema, int64_t id)
{
    SqliteStmt st(db_, "SELECT name FROM " + quoteIdent(schema) + ".__vt_objects WHERE id = ?1");
    st.bind(1, id);
    return st.step() ? st.text(0) : std::string();
}

std::string Catalog::foreignKeyConflict(const std::string &schema, const std::string &database, int64_t constraintId,
                                        const std::string &action, bool reference)
{
    std::string q = quoteIdent(schema);
    // Both sides are joined in any case and the flag only picks which pair of names is selected.
    // The condition ordinal = 1 restricts a key of several columns to its first pair, so one row
    // comes back.
    SqliteStmt st(db_, "SELECT f.name, " + std::string(reference ? "o.name, c.name" : "r.name, rc.name") + " FROM " + q +
                           ".__vt_foreign_keys k JOIN " + q + ".__vt_objects f ON f.id = k.constraint_id JOIN " + q +
                           ".__vt_objects o ON o.id = k.object_id JOIN " + q +
                           ".__vt_objects r ON r.id = k.ref_object_id JOIN " + q +
                           ".__vt_columns c ON c.object_id = k.object_id AND c.colid = k.colid JOIN " + q +
                           ".__vt_columns rc ON rc.object_id = k.ref_object_id AND rc.colid = k.ref_colid"
                           " WHERE k.constraint_id = ?1 AND k.ordinal = 1");
    st.bind(1, constraintId);
    // No metadata for the constraint gives an empty string, which the caller has to handle.
    if (!st.step()) return {};
    return "The " + action + " statement conflicted with the " + (reference ? "REFERENCE" : "FOREIGN KEY") +
           " constraint \"" + st.text(0) + "\". The conflict occurred in database \"" + database + "\", table \"" +
           qualifiedName(st.text(1)) + "\", column '" + st.text(2) + "'.";
}

// Resolves a name to something that can stand in a FROM clause. System views are tried before
// stored tables, so an unqualified sysobjects means the view even if a table has that name.
// Nullopt says that the object was not found, but a missing or off-line database still throws, out
// of schemaOf. Names with a server part are not resolved.
std::optional<ResolvedTable> Catalog::tryResolve(const ast::ObjectName &name, const std::string &currentDb)
{
    if (!name.server.empty()) return std::nullopt;
    std::string database = databaseFor(name, currentDb);
    bool userSchema = !isSystemSchemaName(name.schema) && !iequals(name.schema, "INFORMATION_SCHEMA");
    if (!userSchema) {
        // A name under sys or INFORMATION_SCHEMA ends here even when no view matches. One under
        // dbo or without a schema goes on to the stored tables.
        if (auto v = catalogView(name, database)) return v;
        if (iequals(name.schema, "sys") || iequals(name.schema, "INFORMATION_SCHEMA")) return std::nullopt;
    }
    std::string schema = schemaOf(database);
    // Tables in tempdb are reached only without a schema of their own.
    if (userSchema && schema == "temp") return std::nullopt;
    // storedName drops dbo, so qualified and unqualified spellings lead to one row and one cache
    // entry.
    auto meta = table(schema, storedName(name.schema, name.object));
    if (!meta) return std::nullopt;
    ResolvedTable r;
    r.meta = meta;
    r.database = iequals(database, "tempdb") ? "tempdb" : database;
    r.schema = schema;
    r.temp = schema == "temp";
    r.view = meta->xtype == "V";
    // Uses the stored spelling and quotes both parts, so the result can be pasted into SQL just
    // like the bracketed SELECT of a system view.
    r.from = quoteIdent(schema) + "." + quoteIdent(meta->name);
    return r;
}

// For callers that cannot go on without the object: turns the empty result of tryResolve into the
// SQL Server error.
ResolvedTable Catalog::resolve(const ast::ObjectName &name, const std::string &currentDb)
{
    if (auto r = tryResolve(name, currentDb)) return *r;
    throw SqlError("Invalid object name '" + name.text() + "'.", err::InvalidObject);
}

// Maps a system view name to a column list and a bracketed SELECT. The column lists are static,
// built on first use and shared by later calls; the SELECT is built on each call because it
// contains the schema and database names. Nullopt means that the name is no view under the given
// schema.
std::optional<ResolvedTable> Catalog::catalogView(const ast::ObjectName &name, const std::string &database)
{
    std::string obj = lower(name.object);
    bool sys = iequals(name.schema, "sys");
    bool info = iequals(name.schema, "INFORMATION_SCHEMA");
    // The old names sysobjects and syscolumns are found with no schema, with dbo and with sys.
    bool legacy = name.schema.empty() || iequals(name.schema, "dbo") || sys;
    ResolvedTable r;
    r.catalogView = true;
    r.database = database;

    // Answered from master alone and before any call of schemaOf, so listing the databases does
    // not attach one.
    if (sys && (obj == "databases" || obj == "sysdatabases")) {
        static auto meta = viewMeta("databases", {col("name", "nvarchar(128)"), col("database_id", "int"),
                                                  col("create_date", "datetime"), col("state", "tinyint"),
                                                  col("state_desc", "nvarchar(60)"), col("collation_name", "nvarchar(128)"),
                                                  col("compatibility_level", "tinyint"), col("user_access_desc", "nvarchar(60)"),
                                                  col("is_read_only", "bit"), col("recovery_model_desc", "nvarchar(60)"),
                                                  col("physical_name", "nvarchar(260)")});
        r.meta = meta;
        r.schema = "main";
        // Only name, id, date, state and file name are read from master; the rest are fixed
        // values. Any state other than ONLINE is shown as number 6.
        r.from = "(SELECT name AS name, database_id AS database_id, create_date AS create_date,"
                 " CASE state WHEN 'ONLINE' THEN 0 ELSE 6 END AS state, state AS state_desc,"
                 " 'Latin1_General_CI_AS' AS collation_name, 150 AS compatibility_level,"
                 " 'MULTI_USER' AS user_access_desc, 0 AS is_read_only, 'SIMPLE' AS recovery_model_desc,"
                 " filename AS physical_name FROM main.__vt_databases NOT INDEXED ORDER BY database_id)";
        return r;
    }
    // This view and the ones in the next two tests are built elsewhere; they only need the schema,
    // which schemaOf attaches before it is handed over.
    if (sys && obj == "check_constraints") return checkConstraintsView(*this, schemaOf(database), database);
    if (sys && (obj == "computed_columns" || obj == "default_constraints"))
        return definitionsView(*this, obj, schemaOf(database), database);
    if (sys && (obj == "procedures" || obj == "sql_modules" || obj == "parameters" || obj == "schemas" || obj == "triggers"))
        return ProcedureStore::catalogView(*this, obj, schemaOf(database), database);
    if (!legacy && !info) return std::nullopt;
    // Ordinary table names leave here, before the query for __vt_schemas that the remaining views
    // need.
    if (!(obj == "sysobjects" || obj == "syscolumns" || obj == "objects" || obj == "tables" || obj == "columns" ||
          obj == "views" || obj == "schemas" || obj == "indexes" || obj == "foreign_keys" ||
          obj == "foreign_key_columns" || obj == "key_column_usage" || obj == "table_constraints"))
        return std::nullopt;
    std::string schema = schemaOf(database);
    std::string s = quoteIdent(schema);
    r.schema = schema;
    // The database name is shown as a value in some views, so it is quoted as a string and not as
    // an identifier.
    std::string dbLit = quoteString(database);
    // objects of other schemas are stored as schema<US>name: views show the two parts apart
    const bool hasSchemas = hasTable(schema, "__vt_schemas");
    // These expressions refer to alias o, so a SELECT that uses them must give that alias to the
    // __vt_objects row whose schema is wanted.
    const std::string oSchema = rowSchemaNameSql(s, "o");
    const std::string oSchemaId = schemaIdSql(s, oSchema, hasSchemas);
    const std::string oName = objectNameSql("o.name");
    // 1 for a computed column of __vt_columns row c
    auto computedSql = [this](const std::string &sqliteSchema) {
        // A file may have no __vt_computed table, and naming it would then make the whole view
        // fail to prepare; in that case no column is computed and a constant 0 serves.
        return hasTable(sqliteSchema, "__vt_computed")
                   ? "(EXISTS (SELECT 1 FROM " + quoteIdent(sqliteSchema) +
                         ".__vt_computed k WHERE k.object_id = c.object_id AND k.colid = c.colid))"
                   : std::string("0");
    };

    if (legacy && obj == "sysobjects") {
        static auto meta = viewMeta("sysobjects", {col("name", "nvarchar(128)"), col("id", "int"), col("xtype", "char(2)"),
                                                   col("uid", "smallint"), col("parent_obj", "int"), col("crdate", "datetime"),
                                                   col("type", "char(2)"), col("category", "int"), col("status", "int"),
                                                   col("info", "smallint")});
        r.meta = meta;
        // xtype and type are char(2): a one-letter type keeps its trailing blank ('U ')
        r.from = "(SELECT " + oName + " AS name, id AS id, " + std::string(kTypeChar2) + " AS xtype, " + oSchemaId +
                 " AS uid, parent_id AS parent_obj, crdate AS crdate, " + kTypeChar2 +
                 " AS type, 0 AS category, 0 AS status, 0 AS info FROM " + s + ".__vt_objects o)";
        return r;
    }
    if (legacy && obj == "syscolumns") {
        static auto meta = viewMeta("syscolumns", {col("name", "nvarchar(128)"), col("id", "int"), col("xtype", "tinyint"),
                                                   col("typestat", "tinyint"), col("xusertype", "smallint"),
                                                   col("length", "smallint"), col("xprec", "tinyint"), col("xscale", "tinyint"),
                                                   col("colid", "smallint"), col("colorder", "smallint"), col("cdefault", "int"),
                                                   col("domain", "int"), col("number", "smallint"), col("status", "tinyint"),
                                                   col("type", "tinyint"), col("usertype", "smallint"), col("prec", "smallint"),
                                                   col("scale", "int"), col("iscomputed", "int"), col("isnullable", "int"),
                                                   col("collation", "nvarchar(128)")});
        r.meta = meta;
        // The status value adds two flags: 128 for an identity column and 8 for a nullable one, so
        // a plain nullable column shows 8. The collation is NULL for types without a character
        // length.
        r.from = "(SELECT c.name AS name, c.object_id AS id, c.xtype AS xtype, 0 AS typestat, c.xtype AS xusertype,"
                 " c.length AS length, c.prec AS xprec, c.scale AS xscale, c.colid AS colid, c.colid AS colorder,"
                 " c.default_id AS cdefault, 0 AS domain, 0 AS number,"
                 " (CASE WHEN c.is_identity THEN 128 ELSE 0 END) + (CASE WHEN c.nullable THEN 8 ELSE 0 END) AS status,"
                 " c.xtype AS type, c.xtype AS usertype, c.prec AS prec, c.scale AS scale, " + computedSql(schema) +
                 " AS iscomputed, c.nullable AS isnullable,"
                 " CASE WHEN c.char_max IS NOT NULL THEN 'Latin1_General_CI_AS' END AS collation"
                 " FROM " + s + ".__vt_columns c)";
        return r;
    }
    // Refers to xtype without an alias, so it fits only a SELECT in which a single table supplies
    // that column. A type that is not listed is shown as its own code.
    static const char *typeDesc =
        "CASE xtype WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'PK' THEN 'PRIMARY_KEY_CONSTRAINT'"
        " WHEN 'UQ' THEN 'UNIQUE_CONSTRAINT' WHEN 'D' THEN 'DEFAULT_CONSTRAINT' WHEN 'F' THEN 'FOREIGN_KEY_CONSTRAINT'"
        " WHEN 'P' THEN 'SQL_STORED_PROCEDURE' WHEN 'C' THEN 'CHECK_CONSTRAINT'"
        " WHEN 'FN' THEN 'SQL_SCALAR_FUNCTION' WHEN 'IF' THEN 'SQL_INLINE_TABLE_VALUED_FUNCTION' WHEN 'TR' THEN 'SQL_TRIGGER'"
        " ELSE xtype END";
    if (sys && (obj == "objects" || obj == "tables" || obj == "views")) {
        static auto meta = viewMeta("objects", {col("name", "nvarchar(128)"), col("object_id", "int"),
                                                col("schema_id", "int"), col("parent_object_id", "int"),
                                                col("type", "char(2)"), col("type_desc", "nvarchar(60)"),
                                                col("create_date", "datetime"), col("modify_date", "datetime"),
                                                col("is_ms_shipped", "bit")});
        r.meta = meta;
        // The three views share one column list and one SELECT and differ only in this filter;
        // objects has none and so shows constraints and procedures too.
        std::string where = obj == "tables" ? " WHERE xtype = 'U'" : obj == "views" ? " WHERE xtype = 'V'" : "";
        r.from = "(SELECT " + oName + " AS name, id AS object_id, " + oSchemaId + " AS schema_id, parent_id AS parent_object_id, " +
                 std::string(kTypeChar2) + " AS type, " +
                 std::string(typeDesc) + " AS type_desc, crdate AS create_date, crdate AS modify_date, 0 AS is_ms_shipped FROM " +
                 s + ".__vt_objects o" + where + ")";
        return r;
    }
    if (sys && obj == "columns") {
        static auto meta = viewMeta("columns", {col("object_id", "int"), col("name", "nvarchar(128)"),
                                                col("column_id", "int"), col("system_type_id", "tinyint"),
                                                col("user_type_id", "int"), col("max_length", "smallint"),
                                                col("precision", "tinyint"), col("scale", "tinyint"),
                                                col("is_nullable", "bit"), col("is_identity", "bit"),
                                                col("is_computed", "bit"), col("default_object_id", "int"),
                                                col("collation_name", "nvarchar(128)")});
        r.meta = meta;
        r.from = "(SELECT c.object_id AS object_id, c.name AS name, c.colid AS column_id, c.xtype AS system_type_id,"
                 " c.xtype AS user_type_id, c.length AS max_length, c.prec AS precision, c.scale AS scale,"
                 " c.nullable AS is_nullable, c.is_identity AS is_identity, " + computedSql(schema) + " AS is_computed,"
                 " c.default_id AS default_object_id,"
                 " CASE WHEN c.char_max IS NOT NULL THEN 'Latin1_General_CI_AS' END AS collation_name FROM " +
                 s + ".__vt_columns c)";
        return r;
    }
    if (sys && obj == "schemas") {
        static auto meta = viewMeta("schemas", {col("name", "nvarchar(128)"), col("schema_id", "int"),
                                                col("principal_id", "int")});
        r.meta = meta;
        r.from = "(SELECT 'dbo' AS name, 1 AS schema_id, 1 AS principal_id";
        if (hasSchemas) r.from += " UNION ALL SELECT name, schema_id, 1 FROM " + s + ".__vt_schemas";
        r.from += ")";
        return r;
    }
    if (sys && obj == "indexes") {
        static auto meta = viewMeta("indexes", {col("object_id", "int"), col("name", "nvarchar(128)"),
                                                col("index_id", "int"), col("type_desc", "nvarchar(60)"),
                                                col("is_unique", "bit"), col("is_primary_key", "bit"),
                                                col("is_unique_constraint", "bit")});
        r.meta = meta;
        // The index id comes from the rowid of __vt_indexes, so the first one is 2 and the numbers
        // run across all tables of the database. An index counts as a unique constraint if it
        // backs a constraint that is not the primary key.
        r.from = "(SELECT object_id AS object_id, name AS name, rowid + 1 AS index_id, 'NONCLUSTERED' AS type_desc,"
                 " is_unique AS is_unique, is_primary_key AS is_primary_key,"
                 " CASE WHEN constraint_id <> 0 AND NOT is_primary_key THEN 1 ELSE 0 END AS is_unique_constraint FROM " +
                 s + ".__vt_indexes)";
        return r;
    }
    if (sys && (obj == "foreign_keys" || obj == "foreign_key_columns")) {
        static auto fk = viewMeta("foreign_keys", {col("name", "nvarchar(128)"), col("object_id", "int"),
                                                   col("schema_id", "int"), col("parent_object_id", "int"),
                                                   col("type", "char(2)"), col("type_desc", "nvarchar(60)"),
                                                   col("referenced_object_id", "int"), col("key_index_id", "int"),
                                                   col("is_disabled", "bit"), col("is_not_trusted", "bit"),
                                                   col("delete_referential_action", "tinyint"),
                                                   col("delete_referential_action_desc", "nvarchar(60)"),
                                                   col("update_referential_action", "tinyint"),
                                                   col("update_referential_action_desc", "nvarchar(60)")});
        static auto fkc = viewMeta("foreign_key_columns",
                                   {col("constraint_object_id", "int"), col("constraint_column_id", "int"),
                                    col("parent_object_id", "int"), col("parent_column_id", "int"),
                                    col("referenced_object_id", "int"), col("referenced_column_id", "int")});
        if (obj == "foreign_keys") {
            r.meta = fk;
            // A key over several columns has one row per column, all with the same referenced
            // table, so the row with ordinal 1 is enough and the subquery gives a single value.
            // The delete and update actions are fixed as NO_ACTION.
            r.from = "(SELECT o.name AS name, o.id AS object_id, " + oSchemaId + " AS schema_id, o.parent_id AS parent_object_id,"
                     " 'F' AS type, 'FOREIGN_KEY_CONSTRAINT' AS type_desc,"
                     " (SELECT k.ref_object_id FROM " + s + ".__vt_foreign_keys k WHERE k.constraint_id = o.id"
                     " AND k.ordinal = 1) AS referenced_object_id, 1 AS key_index_id, 0 AS is_disabled,"
                     " 0 AS is_not_trusted, 0 AS delete_referential_action,"
                     " 'NO_ACTION' AS delete_referential_action_desc, 0 AS update_referential_action,"
                     " 'NO_ACTION' AS update_referential_action_desc FROM " + s + ".__vt_objects o WHERE o.xtype = 'F')";
        } else {
            r.meta = fkc;
            // One row per column pair; ordinal gives the position of the pair within the key.
            r.from = "(SELECT constraint_id AS constraint_object_id, ordinal AS constraint_column_id,"
                     " object_id AS parent_object_id, colid AS parent_column_id, ref_object_id AS referenced_object_id,"
                     " ref_colid AS referenced_column_id FROM " + s + ".__vt_foreign_keys)";
        }
        return r;
    }
    if (info && obj == "views") {
        // the definition is kept without its CREATE VIEW head: it is written back as the view's text
        static auto meta = viewMeta("VIEWS", {col("TABLE_CATALOG", "nvarchar(128)"), col("TABLE_SCHEMA", "nvarchar(128)"),
                                              col("TABLE_NAME", "nvarchar(128)"), col("VIEW_DEFINITION", "nvarchar(4000)"),
                                              col("CHECK_OPTION", "varchar(7)"), col("IS_UPDATABLE", "varchar(2)")});
        r.meta = meta;
        // In SQL, joining text to NULL gives NULL, so ifnull keeps the head visible for a view
        // without a stored definition. A view Totals in schema sales starts with "CREATE VIEW
        // sales.Totals AS ".
        r.from = "(SELECT " + dbLit + " AS TABLE_CATALOG, " + oSchema + " AS TABLE_SCHEMA, " + oName + " AS TABLE_NAME,"
                 " 'CREATE VIEW ' || " + viewHeadSql("o.name") + " || ' AS ' || ifnull(definition, '') AS VIEW_DEFINITION,"
                 " 'NONE' AS CHECK_OPTION, 'NO' AS IS_UPDATABLE FROM " + s + ".__vt_objects o WHERE xtype = 'V')";
        return r;
    }
    if (info && obj == "tables") {
        static auto meta = viewMeta("TABLES", {col("TABLE_CATALOG", "nvarchar(128)"), col("TABLE_SCHEMA", "nvarchar(128)"),
                                               col("TABLE_NAME", "nvarchar(128)"), col("TABLE_TYPE", "varchar(10)")});
        r.meta = meta;
        // The filter admits only U and V, which is why the ELSE branch can mean a view.
        r.from = "(SELECT " + dbLit + " AS TABLE_CATALOG, " + oSchema + " AS TABLE_SCHEMA, " + oName + " AS TABLE_NAME,"
                 " CASE xtype WHEN 'U' THEN 'BASE TABLE' ELSE 'VIEW' END AS TABLE_TYPE FROM " + s +
                 ".__vt_objects o WHERE xtype IN ('U', 'V'))";
        return r;
    }
    if (info && obj == "columns") {
        static auto meta = viewMeta("COLUMNS", {col("TABLE_CATALOG", "nvarchar(128)"), col("TABLE_SCHEMA", "nvarchar(128)"),
                                                col("TABLE_NAME", "nvarchar(128)"), col("COLUMN_NAME", "nvarchar(128)"),
                                                col("ORDINAL_POSITION", "int"), col("COLUMN_DEFAULT", "nvarchar(4000)"),
                                                col("IS_NULLABLE", "varchar(3)"), col("DATA_TYPE", "nvarchar(128)"),
                                                col("CHARACTER_MAXIMUM_LENGTH", "int"),
                                                col("CHARACTER_OCTET_LENGTH", "int"), col("NUMERIC_PRECISION", "tinyint"),
                                                col("NUMERIC_SCALE", "int"), col("DATETIME_PRECISION", "smallint"),
                                                col("COLLATION_NAME", "nvarchar(128)")});
        r.meta = meta;
        // Which length and precision columns are filled depends on the type, and a CASE without a
        // match gives NULL. A decimal with precision 10 and scale 2 shows 10 and 2; float and real
        // show a precision but no scale; date and time types show their scale as
        // DATETIME_PRECISION only. A character length of -1 is passed on as -1 in the octet length
        // instead of the stored length.
        r.from = "(SELECT " + dbLit + " AS TABLE_CATALOG, " + oSchema + " AS TABLE_SCHEMA, " + oName + " AS TABLE_NAME,"
                 " c.name AS COLUMN_NAME, c.colid AS ORDINAL_POSITION,"
                 " vt_definition(c.default_sql) AS COLUMN_DEFAULT,"
                 " CASE WHEN c.nullable THEN 'YES' ELSE 'NO' END AS IS_NULLABLE, c.type_name AS DATA_TYPE,"
                 " c.char_max AS CHARACTER_MAXIMUM_LENGTH,"
                 " CASE WHEN c.char_max = -1 THEN -1 WHEN c.char_max IS NOT NULL THEN c.length END AS CHARACTER_OCTET_LENGTH,"
                 " CASE WHEN c.char_max IS NULL AND c.prec > 0 AND c.type_name NOT IN ('datetime','smalldatetime','datetime2','date','time') THEN c.prec END AS NUMERIC_PRECISION,"
                 " CASE WHEN c.char_max IS NULL AND c.prec > 0 AND c.type_name NOT IN ('datetime','smalldatetime','datetime2','date','time','float','real') THEN c.scale END AS NUMERIC_SCALE,"
                 " CASE WHEN c.type_name IN ('datetime','smalldatetime','datetime2','date','time') THEN c.scale END AS DATETIME_PRECISION,"
                 " CASE WHEN c.char_max IS NOT NULL THEN 'Latin1_General_CI_AS' END AS COLLATION_NAME"
                 " FROM " + s + ".__vt_columns c JOIN " + s + ".__vt_objects o ON o.id = c.object_id"
                 " WHERE o.xtype IN ('U', 'V'))";
        return r;
    }
    if (info && (obj == "key_column_usage" || obj == "table_constraints")) {
        if (obj == "key_column_usage") {
            static auto meta = viewMeta("KEY_COLUMN_USAGE",
                                        {col("CONSTRAINT_CATALOG", "nvarchar(128)"), col("CONSTRAINT_SCHEMA", "nvarchar(128)"),
                                         col("CONSTRAINT_NAME", "nvarchar(128)"), col("TABLE_CATALOG", "nvarchar(128)"),
                                         col("TABLE_SCHEMA", "nvarchar(128)"), col("TABLE_NAME", "nvarchar(128)"),
                                         col("COLUMN_NAME", "nvarchar(128)"), col("ORDINAL_POSITION", "int")});
            r.meta = meta;
            // Keys backed by an index keep their columns as a comma-separated list, so the list is
            // rewritten as a JSON array and json_each yields one row per name: "Id,Line" becomes
            // ["Id","Line"], with keys 0 and 1 giving positions 1 and 2. Plain indexes are left
            // out by constraint_id <> 0. The second half adds the foreign keys, which already have
            // one row per column.
            r.from = "(SELECT " + dbLit + " AS CONSTRAINT_CATALOG, " + oSchema + " AS CONSTRAINT_SCHEMA, i.name AS CONSTRAINT_NAME, " +
                     dbLit + " AS TABLE_CATALOG, " + oSchema + " AS TABLE_SCHEMA, " + oName + " AS TABLE_NAME, j.value AS COLUMN_NAME,"
                     " CAST(j.key AS INTEGER) + 1 AS ORDINAL_POSITION FROM " + s + ".__vt_indexes i JOIN " + s +
                     ".__vt_objects o ON o.id = i.object_id, json_each('[\"' || replace(i.columns, ',', '\",\"') || '\"]') j"
                     " WHERE i.constraint_id <> 0"
                     " UNION ALL SELECT " + dbLit + ", " + oSchema + ", f.name, " + dbLit + ", " + oSchema + ", " + oName +
                     ", c.name, k.ordinal FROM " +
                     s + ".__vt_foreign_keys k JOIN " + s + ".__vt_objects f ON f.id = k.constraint_id JOIN " + s +
                     ".__vt_objects o ON o.id = k.object_id JOIN " + s +
                     ".__vt_columns c ON c.object_id = k.object_id AND c.colid = k.colid)";
        } else {
            static auto meta = viewMeta("TABLE_CONSTRAINTS",
                                        {col("CONSTRAINT_CATALOG", "nvarchar(128)"), col("CONSTRAINT_SCHEMA", "nvarchar(128)"),
                                         col("CONSTRAINT_NAME", "nvarchar(128)"), col("TABLE_CATALOG", "nvarchar(128)"),
                                         col("TABLE_SCHEMA", "nvarchar(128)"), col("TABLE_NAME", "nvarchar(128)"),
                                         col("CONSTRAINT_TYPE", "varchar(11)")});
            r.meta = meta;
            // Primary key and unique constraints come from __vt_indexes, foreign key and check
            // constraints from __vt_objects. In the second half f is the constraint and o its
            // table, so the schema shown for both is the table's. Default constraints are not
            // listed.
            r.from = "(SELECT " + dbLit + " AS CONSTRAINT_CATALOG, " + oSchema + " AS CONSTRAINT_SCHEMA, i.name AS CONSTRAINT_NAME, " +
                     dbLit + " AS TABLE_CATALOG, " + oSchema + " AS TABLE_SCHEMA, " + oName + " AS TABLE_NAME,"
                     " CASE WHEN i.is_primary_key THEN 'PRIMARY KEY' ELSE 'UNIQUE' END AS CONSTRAINT_TYPE FROM " + s +
                     ".__vt_indexes i JOIN " + s + ".__vt_objects o ON o.id = i.object_id WHERE i.constraint_id <> 0"
                     " UNION ALL SELECT " + dbLit + ", " + oSchema + ", f.name, " + dbLit + ", " + oSchema + ", " + oName + ","
                     " CASE f.xtype WHEN 'F' THEN 'FOREIGN KEY' ELSE 'CHECK' END FROM " +
                     s + ".__vt_objects f JOIN " + s + ".__vt_objects o ON o.id = f.parent_id WHERE f.xtype IN ('F', 'C'))";
        }
        return r;
    }
    // A listed name under a schema that does not offer it, such as tables without a schema, ends
    // here, so tryResolve can still find a stored table of that name.
    return std::nullopt;
}

} // namespace vantiro::engine
