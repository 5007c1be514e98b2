/*
 * Hands out IDENTITY values to SQL through two registered functions and keeps them in step with
 * SQLite's own sqlite_sequence rows. Each table has an entry in memory, which next() merges with
 * the stored row once per value of statement_ and then counts on without reading again. What
 * SQLite's row cannot be relied on to hold is flagged in the entry and stored later by
 * writeBack(), while reseed() and explicitValues() store at once. A snapshot covers the entries in
 * memory only, so restore() leaves the file as it is.
 */
#include "identity.h"

#include "runtime.h"
#include "sqlerror.h"
#include "textutil.h"

#include <sqlite3.h>

#include <algorithm>

namespace vantiro::engine {

namespace {

// NULL gives an empty string. The text is fetched before the byte count, because the count must
// describe the UTF-8 form that the first call may have to convert to.
std::string textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

// Arguments in order: schema, table, object id, seed, increment, lowest and highest value of the
// column's type, type name. Exceptions are turned into SQL errors here, since they must not unwind
// through SQLite's C frames.
void identityFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *self = static_cast<IdentityCounters *>(sqlite3_user_data(ctx));
    const int64_t incr = sqlite3_value_int64(argv[4]);
    const int64_t lo = sqlite3_value_int64(argv[5]), hi = sqlite3_value_int64(argv[6]);
    try {
        int64_t v = self->next(sqlite3_context_db_handle(ctx), textOf(argv[0]), textOf(argv[1]),
                               sqlite3_value_int64(argv[2]), sqlite3_value_int64(argv[3]), incr);
        // The check follows next(), so a refused value stays used up: with a highest value of 255,
        // a counter at 255 moves to 256 and the error leaves it there.
        if (v < lo || v > hi)
            throw SqlError("Arithmetic overflow error converting IDENTITY to data type " + textOf(argv[7]) + ".", err::ArithOverflow);
        sqlite3_result_int64(ctx, v);
    } catch (const SqlError &e) {
        raiseRuntimeError(ctx, e);
    } catch (const std::exception &e) {
        raiseRuntimeError(ctx, SqlError(e.what(), err::General));
    }
}

void currentFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *self = static_cast<IdentityCounters *>(sqlite3_user_data(ctx));
    try {
        auto v = self->current(sqlite3_context_db_handle(ctx), textOf(argv[0]), textOf(argv[1]),
                               sqlite3_value_int64(argv[2]), sqlite3_value_int64(argv[4]));
        // The fourth argument is the answer when neither memory nor the file holds a value.
        sqlite3_result_int64(ctx, v ? *v : sqlite3_value_int64(argv[3]));
    } catch (const std::exception &e) {
        raiseRuntimeError(ctx, SqlError(e.what(), err::General));
    }
}

} // namespace

void IdentityCounters::registerOn(sqlite3 *db)
{
    // SQLite keeps `this` as a bare pointer, so the object must outlive its registration. The
    // function is not declared deterministic, as each call has to yield a new value.
    sqlite3_create_function_v2(db, "vt_identity", 8, SQLITE_UTF8, this, identityFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "vt_ident_current", 5, SQLITE_UTF8, this, currentFunction, nullptr, nullptr,
                               nullptr);
}

IdentityCounters::Entry &IdentityCounters::entry(const std::string &schema, const std::string &table, int64_t objectId)
{
    // The separator keeps schema "a" with table "bc" apart from schema "ab" with table "c".
    Entry &e = entries_[lower(schema) + '\x1f' + lower(table)];
    if (e.objectId != objectId) {
        // another table of that name (dropped and made again): nothing remembered holds for it
        e = Entry{};
        e.objectId = objectId;
        e.schema = schema;
        e.table = table;
    }
    return e;
}

// Yields nothing when the table has no row or its seq is NULL. The statement is prepared once per
// connection and schema, then reused.
std::optional<int64_t> IdentityCounters::stored(sqlite3 *db, const std::string &schema, const std::string &table)
{
    const auto key = std::make_pair(db, lower(schema));
    try {
        auto it = storedQueries_.find(key);
        if (it == storedQueries_.end())
            it = storedQueries_
                     .emplace(key, SqliteStmt(db, "SELECT seq FROM " + quoteIdent(schema) + ".sqlite_sequence WHERE name = ?1"))
                     .first;
        SqliteStmt &st = it->second;
        st.reset();
        st.bind(1, table);
        std::optional<int64_t> value;
        if (st.step() && !st.isNull(0)) value = st.integer(0);
        st.reset(); // holds no read of the file between uses
        return value;
    } catch (const SqliteError &) {
        // no AUTOINCREMENT table in that file yet: no value either
        storedQueries_.erase(key);
    }
    return std::nullopt;
}

// sqlite_sequence has no unique key on name, so an upsert could not find the row; an UPDATE that
// changes nothing is followed by an INSERT instead.
void IdentityCounters::store(sqlite3 *db, const std::string &schema, const std::string &table, int64_t value)
{
    std::string q = quoteIdent(schema);
    SqliteStmt up(db, "UPDATE " + q + ".sqlite_sequence SET seq = ?1 WHERE name = ?2");
    up.bind(1, value).bind(2, table);
    up.step();
    if (sqlite3_changes(db) == 0) {
        SqliteStmt ins(db, "INSERT INTO " + q + ".sqlite_sequence(name, seq) VALUES (?1, ?2)");
        ins.bind(1, table).bind(2, value);
        ins.step();
    }
}

int64_t IdentityCounters::next(sqlite3 *db, const std::string &schema, const std::string &table, int64_t objectId,
                               int64_t seed, int64_t increment)
{
    Entry &e = entry(schema, table, objectId);
    e.increment = increment;
    // With 10 in memory, 14 in the file and increment 1, counting goes on from 14: this call
    // returns 15, and the next one in the same statement 16 without a read.
    if (e.readAt != statement_) {
        // another session may have taken values since: the further of the two goes on
        auto s = stored(db, schema, table);
        if (s) e.current = !e.current ? *s : increment > 0 ? std::max(*e.current, *s) : std::min(*e.current, *s);
        // Remembers that no row existed before SQLite made its own, which writeBack() must then
        // not believe.
        e.missing = !s;
        e.readAt = statement_;
    }
    int64_t v = e.current ? *e.current + increment : seed;
    e.current = v;
    e.taken = true;
    // SQLite records only the largest rowid, counted from 0, so descending or negative values have
    // to be stored by writeBack().
    if (increment < 0 || v < 0) e.dirty = true;
    return v;
}

// Takes no value and leaves the entry's counter alone; the file is read on every call.
std::optional<int64_t> IdentityCounters::current(sqlite3 *db, const std::string &schema, const std::string &table,
                                                 int64_t objectId, int64_t increment)
{
    Entry &e = entry(schema, table, objectId);
    auto s = stored(db, schema, table);
    if (!s) return e.current;
    if (!e.current) return s;
    return increment > 0 ? std::max(*e.current, *s) : std::min(*e.current, *s);
}

void IdentityCounters::reseed(sqlite3 *db, const std::string &schema, const std::string &table, int64_t objectId,
                              int64_t value, int64_t increment, bool fresh)
{
    Entry &e = entry(schema, table, objectId);
    e.increment = increment;
    // next() adds the increment first, so a fresh table keeps one step less: reseeding to 100 by 5
    // keeps 95 and the next value is 100; otherwise 100 is kept and 105 follows.
    int64_t kept = fresh ? value - increment : value;
    store(db, schema, table, kept);
    e.current = kept;
    e.readAt = statement_;
    e.dirty = false;
}

void IdentityCounters::explicitValues(sqlite3 *db, const std::string &schema, const std::string &table,
                                      int64_t objectId, std::optional<int64_t> before, int64_t seed,
                                      int64_t increment, int64_t smallest)
{
    Entry &e = entry(schema, table, objectId);
    e.increment = increment;
    // The minimum is taken whatever the increment's sign, so this suits descending counters:
    // before -3 and smallest -10 give -10, and by -1 the next value is -11. Without an earlier
    // value, the start is one step before the seed.
    const int64_t v = std::min(before.value_or(seed - increment), smallest);
    store(db, schema, table, v);
    e.current = v;
    e.missing = false;
    e.readAt = statement_;
    e.dirty = false;
}

// Both memory and row must go; either one left behind would keep next() from starting at the seed
// again.
void IdentityCounters::restart(sqlite3 *db, const std::string &schema, const std::string &table)
{
    entries_.erase(lower(schema) + '\x1f' + lower(table));
    SqliteStmt del(db, "DELETE FROM " + quoteIdent(schema) + ".sqlite_sequence WHERE name = ?1");
    del.bind(1, table);
    del.step();
}

std::shared_ptr<IdentityCounters::Snapshot> IdentityCounters::snapshot() const
{
    auto s = std::make_shared<Snapshot>();
    s->entries = entries_;
    return s;
}

void IdentityCounters::restore(const Snapshot &s) { entries_ = s.entries; }

// With `taken`, entries that merely handed out values are stored too, as a rollback also undoes
// SQLite's row: if 8 and 9 were taken and the row fell back to 7, 9 is stored and 10 comes next.
void IdentityCounters::writeBack(sqlite3 *db, bool taken)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry &e = it->second;
        if (!(e.dirty || (taken && e.taken)) || !e.current) {
            ++it;
            continue;
        }
        try {
            // a table the rollback took away is forgotten (a new one of its name starts afresh)
            SqliteStmt exists(db, "SELECT 1 FROM " + quoteIdent(e.schema) + ".sqlite_schema WHERE type = 'table' AND name = ?1");
            exists.bind(1, e.table);
            if (!exists.step()) {
                it = entries_.erase(it);
                continue;
            }
            // Ends the read that is still open on its first row before store() writes to the same
            // file.
            exists.finalize();
            // SQLite wrote the largest value it saw, from 0 when it had no row: that value holds
            // only when it is further along than this session's
            int64_t v = *e.current;
            // From seed -10 by 1, the values -10 and -9 leave SQLite's new row at 0; taking the
            // larger would jump to 0, so a row that was missing before is ignored.
            auto s = e.missing ? std::nullopt : stored(db, e.schema, e.table);
            if (s) v = e.increment > 0 ? std::max(v, *s) : std::min(v, *s);
            store(db, e.schema, e.table, v);
            e.missing = false;
            e.dirty = false;
            // A call without `taken` leaves the flag set, so that a later call with it still finds
            // the entry.
            if (taken) e.taken = false;
        } catch (const SqliteError &) {
            // kept in memory; written with the table's next change
        }
        ++it;
    }
}

} // namespace vantiro::engine
