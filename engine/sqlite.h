// Thin RAII wrapper over the SQLite C API used by the engine's storage code.
#pragma once

#include "value.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantiro::engine {

// A SQLite failure with SQLite's own text; the session turns it into a SqlError worded like SQL Server.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, int extended, const std::string &msg)
        : std::runtime_error(msg), code_(code), extended_(extended) {}
    int code() const { return code_; }
    int extendedCode() const { return extended_; }

private:
    int code_;
    int extended_;
};

[[noreturn]] inline void throwSqlite(sqlite3 *db, int rc)
{
    throw SqliteError(rc, db ? sqlite3_extended_errcode(db) : rc, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

// An open SQLite connection, closed when the handle is destroyed or reset. sqlite3_close_v2 closes a
// connection whose statements are still open as soon as the last of them is finalized.
class SqliteConnection {
public:
    SqliteConnection() = default;

    // Opens `file` (sqlite3_open_v2) in place of the connection held; returns SQLite's result code.
    // A failed open may still leave a handle, which carries the error text and is closed like any.
    int open(const std::string &file, int flags)
    {
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
        db_.reset(db);
        return rc;
    }
    void reset() { db_.reset(); }
    sqlite3 *get() const { return db_.get(); }
    operator sqlite3 *() const { return db_.get(); }

private:
    struct Close {
        void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
    };
    std::unique_ptr<sqlite3, Close> db_;
};

class SqliteStmt {
public:
    SqliteStmt() = default;
    SqliteStmt(sqlite3 *db, std::string_view sql) : db_(db)
    {
        int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr);
        if (rc != SQLITE_OK) throwSqlite(db, rc);
    }
    SqliteStmt(SqliteStmt &&o) noexcept : db_(o.db_), st_(o.st_) { o.st_ = nullptr; }
    SqliteStmt &operator=(SqliteStmt &&o) noexcept
    {
        if (this != &o) {
            finalize();
            db_ = o.db_;
            st_ = o.st_;
            o.st_ = nullptr;
        }
        return *this;
    }
    ~SqliteStmt() { finalize(); }
    SqliteStmt(const SqliteStmt &) = delete;
    SqliteStmt &operator=(const SqliteStmt &) = delete;

    void finalize()
    {
        if (st_) sqlite3_finalize(st_);
        st_ = nullptr;
    }
    bool valid() const { return st_ != nullptr; }
    sqlite3_stmt *get() const { return st_; }

    // Steps once: true when a row is available, false when done. Throws SqliteError.
    bool step()
    {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throwSqlite(db_, rc);
    }
    void reset() { sqlite3_reset(st_); }

    SqliteStmt &bind(int index, const Value &v)
    {
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case Value::Kind::Null: rc = sqlite3_bind_null(st_, index); break;
        case Value::Kind::Int: rc = sqlite3_bind_int64(st_, index, v.asInt()); break;
        case Value::Kind::Real: rc = sqlite3_bind_double(st_, index, v.asReal()); break;
        case Value::Kind::Text:
            rc = sqlite3_bind_text(st_, index, v.asText().data(), static_cast<int>(v.asText().size()), SQLITE_TRANSIENT);
            break;
        case Value::Kind::Blob:
            rc = sqlite3_bind_blob(st_, index, v.asBlob().data(), static_cast<int>(v.asBlob().size()), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) throwSqlite(db_, rc);
        return *this;
    }
    SqliteStmt &bind(int index, std::string_view text) { return bind(index, Value::text(std::string(text))); }
    SqliteStmt &bind(int index, int64_t v) { return bind(index, Value::integer(v)); }

    int columnCount() const { return sqlite3_column_count(st_); }
    Value column(int i) const
    {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(st_, i));
        case SQLITE_FLOAT: return Value::real(sqlite3_column_double(st_, i));
        case SQLITE_TEXT: {
            auto p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
            return Value::text(std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))));
        }
        case SQLITE_BLOB: {
            auto p = static_cast<const unsigned char *>(sqlite3_column_blob(st_, i));
            int n = sqlite3_column_bytes(st_, i);
            return Value::blob(std::vector<unsigned char>(p, p + n));
        }
        default: return Value::null();
        }
    }
    // column(i) into `v`, reusing its text buffer.
    void readColumn(int i, Value &v) const
    {
        switch (sqlite3_column_type(st_, i)) {
        case SQLITE_INTEGER: v.setInt(sqlite3_column_int64(st_, i)); break;
        case SQLITE_FLOAT: v.setReal(sqlite3_column_double(st_, i)); break;
        case SQLITE_TEXT: {
            auto p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
            v.setText(std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))));
            break;
        }
        case SQLITE_NULL: v.setNull(); break;
        default: v = column(i);
        }
    }
    std::string text(int i) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(st_, i));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string();
    }
    int64_t integer(int i) const { return sqlite3_column_int64(st_, i); }
    bool isNull(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *st_ = nullptr;
};

// Runs SQL without results (may hold several statements). Throws SqliteError.
inline void execSql(sqlite3 *db, const std::string &sql)
{
    char *msg = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        std::string m = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        throw SqliteError(rc, sqlite3_extended_errcode(db), m);
    }
}

} // namespace vantiro::engine
