// The embedded engine's public face: an instance (one folder of database files) and sessions
// on it that run T-SQL batches the way a SQL Server connection does.
#pragma once

#include "sqlerror.h"
#include "sqltypes.h"
#include "value.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantiro::engine {

class Instance;
class SessionImpl;

struct ColumnInfo {
    std::string name;   // as the statement names it ("" for an unnamed expression)
    TypeSpec type;      // SQL Server type of the column
    bool nullable = true;
};

// Named parameters of a batch, written @Name in the SQL text; names without '@',
// matched case-insensitively. They are visible to every statement of the batch.
using Params = std::vector<std::pair<std::string, Value>>;

// One batch being executed. Statements run in order as the caller advances:
//   while (batch->next()) { columns(); while (batch->fetch(row)) ...; }
// next() runs statements until one yields a result set (true) or the batch ends (false).
// Rows are stepped out of SQLite on demand by fetch(), so a huge result is never loaded whole.
// Calling next() again closes the current result set and continues with the next statement.
// Errors are thrown as SqlError from next() or fetch(). An error that ends only its statement (as
// most run-time errors do on SQL Server) leaves the batch able to go on: canContinue() is then true
// and next() runs the statements after it, as a SQL Server client reads on past an error message.
// Other errors end the batch. An error a TRY block's CATCH takes is not thrown at all.
class Batch {
public:
    virtual ~Batch() = default;
    virtual bool next() = 0;
    virtual const std::vector<ColumnInfo> &columns() const = 0;
    virtual bool fetch(std::vector<Value> &row) = 0;
    // Rows affected by the most recent INSERT/UPDATE/DELETE/SELECT INTO of the batch; -1 if none ran.
    virtual int64_t rowsAffected() const = 0;
    // Text printed by PRINT and informational messages, in order.
    virtual const std::vector<std::string> &messages() const = 0;
    // After next() or fetch() threw: whether next() may be called to go on with the batch.
    virtual bool canContinue() const { return false; }
    // What the server tells the client as the batch runs, in order: each message (`rows` -1) and,
    // unless SET NOCOUNT is ON, the row count of each statement that counts rows (`text` empty).
    struct Notice {
        std::string text;
        int64_t rows = -1;
    };
    virtual const std::vector<Notice> &notices() const = 0;
    // True when the current result set comes from the batch's last statement, with nothing left
    // to run after it; false when that is not known.
    virtual bool atLastStatement() const { return false; }
};

class Session {
public:
    // Opens a session on the instance; the current database is `database` (default master).
    explicit Session(std::shared_ptr<Instance> instance, const std::string &database = "master");
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Starts a batch. Only one batch is active per session: starting another closes the previous one.
    std::unique_ptr<Batch> execute(std::string_view sql, const Params &params = {});

    // Convenience: runs the whole batch, discarding result sets; returns rowsAffected().
    int64_t exec(std::string_view sql, const Params &params = {});

    // Stops the batch running on this session; safe to call from any thread. The batch fails with
    // "Query was canceled by user." (err::Cancelled) at once when a statement is running, else at
    // its next statement. A cancel made while no batch runs is forgotten by the next execute().
    void cancel();

    std::string currentDatabase() const;
    bool inTransaction() const;
    Instance &instance() const;

    // Replaces the clock behind GETDATE(); `now` returns "YYYY-MM-DD HH:MM:SS.mmm" local time.
    void setClock(std::function<std::string()> now);

    // The value of a storage PRAGMA (journal_mode, synchronous, temp_store, cache_size) on this
    // session's own SQLite connection, for the current database where the setting is per file.
    // Lets a program that opens the same files directly open them alike.
    std::string storageSetting(const std::string &pragma) const;

    SessionImpl &impl() { return *impl_; }

private:
    std::unique_ptr<SessionImpl> impl_;
};

// An instance is one folder. It holds master.mdf, the SQLite file of the master database,
// which lists every database (name, data file, state); each database is one SQLite file in WAL mode.
class Instance : public std::enable_shared_from_this<Instance> {
public:
    // Opens the instance in `folder`, creating the folder and its master database when missing.
    static std::shared_ptr<Instance> open(const std::filesystem::path &folder);
    const std::filesystem::path &folder() const { return folder_; }
    std::filesystem::path masterFile() const { return folder_ / "master.mdf"; }
    // Name reported by SERVERPROPERTY('ComputerNamePhysicalNetBIOS') and @@SERVERNAME: this host's name.
    std::string machineName() const;

private:
    explicit Instance(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::filesystem::path folder_;
};

} // namespace vantiro::engine
