// Identity columns: the engine hands out their values itself (any seed and increment, negative
// too). A table's current identity value is kept in its database's sqlite_sequence row (the row
// SQLite keeps for an AUTOINCREMENT table; no row while no value was ever taken). The session also
// remembers each value it took, so that a value consumed by a statement or transaction that was
// rolled back is not handed out again, as on SQL Server.
#pragma once

#include "sqlite.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vantiro::engine {

class IdentityCounters {
public:
    // Registers on `db`:
    //   vt_identity(schema, table, objectId, seed, increment, min, max, typeName)
    //       the table's next identity value (Msg 8115 past the column type's range)
    //   vt_ident_current(schema, table, objectId, seed, increment)
    //       IDENT_CURRENT: the current value, or the seed when none was taken yet
    void registerOn(sqlite3 *db);

    // A new statement starts: the stored values are read again at their next use.
    void newStatement() { ++statement_; }

    // The table's current value; nullopt when no value was ever taken.
    std::optional<int64_t> current(sqlite3 *db, const std::string &schema, const std::string &table,
                                   int64_t objectId, int64_t increment);
    // Sets the current value (DBCC CHECKIDENT RESEED); `fresh` for a table that never took a value,
    // whose next row then gets `value` itself.
    void reseed(sqlite3 *db, const std::string &schema, const std::string &table, int64_t objectId, int64_t value,
                int64_t increment, bool fresh);
    // After explicit values went into a column whose increment is negative: SQLite's bookkeeping
    // kept the largest, while the current value is the smaller of the one before (`before`; the
    // seed less one increment when none was taken) and the smallest value written.
    void explicitValues(sqlite3 *db, const std::string &schema, const std::string &table, int64_t objectId,
                        std::optional<int64_t> before, int64_t seed, int64_t increment, int64_t smallest);
    // Forgets what the session remembers (a database was restored or attached again).
    void forgetAll() { entries_.clear(); }
    // The table starts again from its seed (TRUNCATE TABLE).
    void restart(sqlite3 *db, const std::string &schema, const std::string &table);
    // Writes the values SQLite's own bookkeeping cannot hold (it keeps only the largest value
    // ever used: a negative increment or negative values need their current value written);
    // `taken` also writes every value taken since the last such call, after a rollback undid them.
    void writeBack(sqlite3 *db, bool taken = false);

    // What the session remembers, to be put back after a statement run only to look at its rows.
    struct Snapshot;
    std::shared_ptr<Snapshot> snapshot() const;
    void restore(const Snapshot &s);

    // Called by vt_identity: the next value of the table.
    int64_t next(sqlite3 *db, const std::string &schema, const std::string &table, int64_t objectId, int64_t seed,
                 int64_t increment);

private:
    struct Entry {
        int64_t objectId = 0;
        std::optional<int64_t> current; // the last value this session took or set
        uint64_t readAt = 0;            // statement at which the stored value was last merged
        int64_t increment = 1;
        bool dirty = false;
        bool taken = false;             // values taken that a rollback may undo in the file
        bool missing = false;           // no stored value when the statement began
        std::string schema, table;
    };
    Entry &entry(const std::string &schema, const std::string &table, int64_t objectId);
    std::optional<int64_t> stored(sqlite3 *db, const std::string &schema, const std::string &table);
    static void store(sqlite3 *db, const std::string &schema, const std::string &table, int64_t value);

    std::map<std::string, Entry> entries_; // "schema\x1ftable", lower case
    uint64_t statement_ = 1;
    // the read of a stored value, prepared once per schema (SQLite prepares it again after a
    // schema change or a new attachment of that name)
    std::map<std::pair<sqlite3 *, std::string>, SqliteStmt> storedQueries_;
};

struct IdentityCounters::Snapshot {
    std::map<std::string, Entry> entries;
};

} // namespace vantiro::engine
