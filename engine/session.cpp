#include "session.h"

#include "backup.h"
#include "catalog.h"
#include "ddl.h"
#include "definitions.h"
#include "functions.h"
#include "identity.h"
#include "parser.h"
#include "procedures.h"
#include "runtime.h"
#include "sqlite.h"
#include "state.h"
#include "textutil.h"
#include "translator.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>

namespace vantiro::engine {

namespace fs = std::filesystem;
using namespace ast;

namespace {

const char *masterDdl =
    "CREATE TABLE IF NOT EXISTS main.__vt_databases(database_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE COLLATE NOCASE, filename TEXT NOT NULL, log_filename TEXT,"
    " state TEXT NOT NULL DEFAULT 'ONLINE', create_date TEXT NOT NULL);"
    "INSERT OR IGNORE INTO main.__vt_databases(database_id, name, filename, state, create_date)"
    " VALUES (1, 'master', '', 'ONLINE', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')),"
    " (2, 'tempdb', '', 'ONLINE', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'));"
    "INSERT OR IGNORE INTO main.sqlite_sequence(name, seq)"
    " SELECT '__vt_databases', 4 WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence WHERE name = '__vt_databases');";

void divisorFunction(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int t = sqlite3_value_type(argv[0]);
    if ((t == SQLITE_INTEGER && sqlite3_value_int64(argv[0]) == 0) ||
        (t == SQLITE_FLOAT && sqlite3_value_double(argv[0]) == 0.0)) {
        sqlite3_result_error(ctx, "Divide by zero error encountered.", -1);
        return;
    }
    sqlite3_result_value(ctx, argv[0]);
}

// How long a statement waits for a lock held by another session before it fails with Msg 1222,
// unless the session sets another time with SET LOCK_TIMEOUT.
constexpr int kDefaultLockTimeoutMs = 10000;

// SQLite's busy wait for a lock time-out in SQL Server's terms: -1 waits without limit, 0 not at all.
void applyLockTimeout(sqlite3 *db, int ms)
{
    sqlite3_busy_timeout(db, ms < 0 ? std::numeric_limits<int>::max() : ms);
}

SqliteConnection openConnection(const std::string &file)
{
    SqliteConnection db;
    int rc = db.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        throw SqlError("Unable to open the physical file \"" + file + "\": " + msg, err::OpenFileFailed);
    }
    applyLockTimeout(db, kDefaultLockTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

} // namespace

// ---- Instance ----------------------------------------------------------------------------------

std::shared_ptr<Instance> Instance::open(const fs::path &folder)
{
    // Each batch allocates and frees a few hundred kilobytes (its statements, SQLite's temporary
    // tables). glibc hands the top of the heap back to the system as soon as 128 KB of it is free,
    // so every batch shrank the heap and faulted fresh pages in again: keep up to 16 MB instead.
    // Fixing that limit also fixes the size from which blocks are mapped on their own (128 KB,
    // which glibc would otherwise raise as it goes): blocks of up to 4 MB come from the heap, or
    // every buffer an export fills and frees would be mapped and unmapped each time.
    static std::once_flag heapTuned;
    std::call_once(heapTuned, [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
    });
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder))
        throw SqlError("Cannot create the instance folder '" + folder.string() + "'.", err::CreateFileFailed);
    auto inst = std::shared_ptr<Instance>(new Instance(fs::absolute(folder)));
    SqliteConnection db = openConnection(inst->masterFile().string());
    // Programs started together on a new instance make master together. A statement that reads
    // the schema before it writes (CREATE TABLE IF NOT EXISTS) fails at once, without the busy
    // wait, when another program committed in between (SQLITE_BUSY_SNAPSHOT): every step here may
    // run again, so it runs again, for as long as a lock may be waited for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDefaultLockTimeoutMs);
    for (;;) {
        try {
            // A COMMIT that returned is on disk: the write-ahead log is synced at every commit.
            execSql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
            execSql(db, masterDdl);
            Catalog cat(db, inst->masterFile().string());
            cat.ensureMetadata("main");
            break;
        } catch (const SqliteError &e) {
            const bool busy = e.code() == SQLITE_BUSY || e.code() == SQLITE_LOCKED;
            if (busy && std::chrono::steady_clock::now() < deadline) {
                if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            throw SqlError(std::string("Cannot open the master database: ") + e.what(), err::OpenFileFailed);
        }
    }
    return inst;
}

std::string Instance::machineName() const
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

// ---- the session -------------------------------------------------------------------------------

class BatchImpl;

// A single-statement batch translated once with its literals as parameters, kept to serve the same
// statement with other literals (the application writes values into its SQL texts).
struct Plan {
    Translated t;
    // The batch's statements as parsed; the first `prelude` of them are SET options that run
    // again, as they are, before the kept translation.
    std::shared_ptr<const std::vector<StmtPtr>> statements;
    size_t prelude = 0;
    std::unique_ptr<Stmt> info;                                // kind, table and line, for messages
    std::vector<std::pair<size_t, std::string>> fixedLiterals; // literals the translation depends on
    uint64_t generation = 0;
    // The translation prepared by SQLite, kept between runs while no batch uses it (SQLite
    // prepares it again by itself after a schema change).
    mutable SqliteStmt spare;
};

class SessionImpl {
public:
    SessionImpl(std::shared_ptr<Instance> inst, const std::string &database)
        : instance(std::move(inst))
    {
        db = openConnection(instance->masterFile().string());
        try {
            // Sorts, groupings and #temp tables use SQLite's default temporary store: memory up to
            // the page cache's size, then temporary files, so a large ORDER BY or GROUP BY does not
            // hold its whole sort in memory.
            execSql(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
            runtime.now = [this] { return clock ? clock() : localNow(); };
            registerRuntime(db, &runtime);
            identities.registerOn(db);
            registerDefinitionFunctions(db, &runtime);
            sqlite3_create_function_v2(db, "vt_divisor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       divisorFunction, nullptr, nullptr, nullptr);
            catalog = std::make_unique<Catalog>(db, instance->masterFile().string());
            catalog->ensureMetadata("temp");
            modules = std::make_unique<ModuleHost>(*catalog, state, procedures,
                                                   [this](const SqliteError &e) { return mapError(e, nullptr); });
            modules->registerOn(db);
            state.modules = modules.get();
        } catch (const SqliteError &e) {
            throw SqlError(std::string("Cannot open a session: ") + e.what(), err::OpenFileFailed);
        }
        state.machineName = instance->machineName();
        if (!iequals(database, "master")) use(database);
    }

    ~SessionImpl()
    {
        for (auto &l : appLocks) ::close(l.second);
        state.modules = nullptr;
        plans.clear();
        modules.reset();
        catalog.reset();
    }

    // Application locks (sp_getapplock with @LockOwner = 'Session'): an exclusive lock on a file
    // of the instance folder, so sessions of every process on this instance take turns.
    void getAppLock(const std::string &resource, int timeoutMs)
    {
        std::string key = lower(resource);
        if (appLocks.count(key)) return;
        std::string file;
        for (unsigned char c : key) {
            if (std::isalnum(c)) {
                file += static_cast<char>(c);
            } else {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%%%02X", c);
                file += buf;
            }
        }
        fs::path dir = instance->folder() / "locks";
        std::error_code ec;
        fs::create_directories(dir, ec);
        std::string path = (dir / (file + ".lock")).string();
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) throw SqlError("Cannot take the application lock '" + resource + "'.", err::LockTimeout);
        auto start = std::chrono::steady_clock::now();
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            if (timeoutMs >= 0 && waited.count() >= timeoutMs) {
                ::close(fd);
                throw SqlError("The application lock request for resource '" + resource + "' timed out.", err::LockTimeout);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        appLocks[key] = fd;
    }

    void releaseAppLock(const std::string &resource)
    {
        auto it = appLocks.find(lower(resource));
        if (it == appLocks.end())
            throw SqlError("Cannot release the application lock (Database Principal: 'public', Resource: '" + resource +
                               "') because it is not currently held.",
                           err::AppLockNotHeld);
        ::close(it->second);
        appLocks.erase(it);
    }

    std::map<std::string, int> appLocks;

    void use(const std::string &name)
    {
        catalog->schemaOf(name); // checks that it exists and is on line
        if (iequals(name, "master")) {
            state.database = "master";
        } else if (iequals(name, "tempdb")) {
            state.database = "tempdb";
        } else {
            state.database = catalog->findDatabase(name)->name;
        }
    }

    // SQL Server's wording for a SQLite failure met while running `stmt`.
    // The foreign key triggers raise "vt547:<action>:<R|F>:<constraint id>:<text when made>"; the
    // names are read again from the catalogue of the statement's table.
    SqlError foreignKeyError(const std::string &msg, const Stmt *stmt, int line)
    {
        std::vector<std::string> part;
        size_t p = 6;
        for (int i = 0; i < 3; ++i) {
            size_t q = msg.find(':', p);
            if (q == std::string::npos) return SqlError(msg.substr(6), err::ConstraintConflict, line);
            part.push_back(msg.substr(p, q - p));
            p = q + 1;
        }
        std::string fallback = msg.substr(p);
        try {
            if (stmt && !stmt->table.empty())
                if (auto r = catalog->tryResolve(stmt->table, state.database)) {
                    std::string text = catalog->foreignKeyConflict(r->schema, r->database, std::stoll(part[2]), part[0],
                                                                   part[1] == "R");
                    if (!text.empty()) return SqlError(text, err::ConstraintConflict, line);
                }
        } catch (const std::exception &) {
            // the words made with the key stand
        }
        return SqlError(fallback, err::ConstraintConflict, line);
    }

    // A damaged database file, named with what to do about it.
    SqlError damagedFile(const std::string &msg, const Stmt *stmt, int line)
    {
        std::string database = stmt && !stmt->table.database.empty() ? stmt->table.database : state.database;
        std::string file;
        try {
            if (iequals(database, "master")) file = instance->masterFile().string();
            else if (auto info = catalog->findDatabase(database)) file = info->fileName;
        } catch (const std::exception &) {
            // the name of the database has to do
        }
        return SqlError(damagedFileMessage(database, file, msg), err::DamagedFile, line);
    }

    SqlError mapError(const SqliteError &e, const Stmt *stmt)
    {
        std::string msg = e.what();
        int runtimeNumber = lastRuntimeErrorNumber();
        resetRuntimeError();
        int line = stmt ? stmt->line : 0;
        if (e.code() == SQLITE_INTERRUPT) {
            cancelRequested = false;
            return cancelledError(line);
        }
        if (runtimeNumber) return SqlError(msg, runtimeNumber, line);
        if (msg.rfind("vt547:", 0) == 0) return foreignKeyError(msg, stmt, line);
        if (msg == "Divide by zero error encountered.") return SqlError(msg, err::DivideByZero, line);
        // SQLite's own limits on a statement's shape answer as SQL Server's limit on nesting does
        if (msg == "parser stack overflow" || msg.rfind("Expression tree is too large", 0) == 0 ||
            msg == "too many SQL variables" || msg.rfind("too many terms in compound SELECT", 0) == 0 ||
            msg.rfind("too many arguments on function", 0) == 0)
            return SqlError(nestedTooDeeplyMessage(), err::NestedTooDeeply, line);
        if (msg == "aggregate functions are not allowed in the GROUP BY clause")
            return SqlError("Cannot use an aggregate or a subquery in an expression used for the group by list of a GROUP BY clause.",
                            err::AggregateInGroupBy, line);
        if (msg.rfind("misuse of aggregate", 0) == 0)
            return SqlError("An aggregate may not appear in the WHERE clause unless it is in a subquery contained in a HAVING clause or a select list, and the column being aggregated is an outer reference.",
                            err::AggregateInWhere, line);
        if (msg.rfind("misuse of window function", 0) == 0)
            return SqlError("Windowed functions can only appear in the SELECT or ORDER BY clauses.", err::WindowFunctionPlacement, line);
        auto after = [&](const char *prefix) -> std::string {
            return msg.rfind(prefix, 0) == 0 ? msg.substr(std::strlen(prefix)) : std::string();
        };
        std::string action = stmt && stmt->kind == StmtKind::Update ? "UPDATE" : "INSERT";
        std::string rest = after("NOT NULL constraint failed: ");
        if (!rest.empty()) {
            size_t dot = rest.rfind('.');
            std::string table = dot == std::string::npos ? rest : rest.substr(0, dot);
            std::string column = dot == std::string::npos ? rest : rest.substr(dot + 1);
            return SqlError("Cannot insert the value NULL into column '" + column + "', table '" + state.database +
                                "." + qualifiedName(table) + "'; column does not allow nulls. " + action + " fails.",
                            err::NullInsert, line);
        }
        rest = after("UNIQUE constraint failed: ");
        if (!rest.empty()) {
            std::string table = rest.substr(0, rest.find('.'));
            std::vector<std::string> cols;
            size_t p = 0;
            while (p < rest.size()) {
                size_t q = rest.find(", ", p);
                if (q == std::string::npos) q = rest.size();
                std::string part = rest.substr(p, q - p);
                size_t dot = part.find('.');
                cols.push_back(dot == std::string::npos ? part : part.substr(dot + 1));
                p = q + 2;
            }
            std::string name = "unique index";
            bool pk = false, constraint = false;
            if (stmt && !stmt->table.empty()) {
                if (auto r = catalog->tryResolve(stmt->table, state.database)) {
                    for (const auto &ix : r->meta->indexes) {
                        if (ix.columns.size() != cols.size()) continue;
                        bool same = true;
                        for (size_t i = 0; i < cols.size(); ++i) same &= iequals(ix.columns[i], cols[i]);
                        if (!same) continue;
                        name = ix.name;
                        pk = ix.primaryKey;
                        for (const auto &k : r->meta->keys) constraint |= iequals(k.name, ix.name);
                        break;
                    }
                }
            }
            if (constraint)
                return SqlError(std::string("Violation of ") + (pk ? "PRIMARY KEY" : "UNIQUE KEY") + " constraint '" +
                                    name + "'. Cannot insert duplicate key in object '" + qualifiedName(table) + "'.",
                                err::PrimaryKey, line);
            return SqlError("Cannot insert duplicate key row in object '" + qualifiedName(table) + "' with unique index '" + name +
                                "'.",
                            err::UniqueIndex, line);
        }
        rest = after("no such table: ");
        if (!rest.empty()) return SqlError("Invalid object name '" + rest + "'.", err::InvalidObject, line);
        rest = after("no such column: ");
        if (!rest.empty()) {
            size_t dot = rest.rfind('.');
            return SqlError("Invalid column name '" + (dot == std::string::npos ? rest : rest.substr(dot + 1)) + "'.",
                            err::InvalidColumn, line);
        }
        rest = after("ambiguous column name: ");
        if (!rest.empty()) return SqlError("Ambiguous column name '" + rest + "'.", err::AmbiguousColumn, line);
        // SQLite reports extended codes (SQLITE_BUSY_SNAPSHOT, SQLITE_LOCKED_SHAREDCACHE, ...): the
        // primary code is in the low byte.
        const int primary = e.code() & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            return SqlError("Lock request time out period exceeded.", err::LockTimeout, line);
        if (primary == SQLITE_FULL) return SqlError("Could not allocate space: the disk is full.", err::DiskFull, line);
        if (primary == SQLITE_READONLY)
            return SqlError("Failed to update database because the database is read-only.", err::ReadOnlyDatabase, line);
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return damagedFile(msg, stmt, line);
        return SqlError("Internal error of the embedded engine: " + msg, err::General, line);
    }

    // ---- locks ---------------------------------------------------------------------------------
    // SQLite waits for a busy lock only when a transaction starts; a transaction that has read
    // and then wants to write is refused at once. So a transaction that will write takes the
    // write lock when it begins (BEGIN IMMEDIATE, which waits for the session's lock time-out).
    // It takes it on master first, then on every database the session has open, so two writing
    // transactions never hold one lock each while waiting for the other's.

    // Starts a write transaction; a lock not obtained in time is Msg 1222.
    void beginWriteTransaction(const Stmt *stmt)
    {
        try {
            execSql(db, "BEGIN IMMEDIATE");
        } catch (const SqliteError &e) {
            throw mapError(e, stmt);
        }
        writeLocked = true;
    }

    // An explicit transaction (BEGIN TRAN) starts without the write lock, so that one that only
    // reads keeps no writer waiting. Before its first change it is started again as a write
    // transaction: what it did so far was only reading, so nothing is lost.
    void takeWriteLock(const Stmt *stmt)
    {
        if (writeLocked || state.trancount == 0) return;
        if (sqlite3_get_autocommit(db)) return; // ended by SQLite after a failure: syncTransaction follows
        if (sqlite3_txn_state(db, nullptr) == SQLITE_TXN_WRITE) {
            writeLocked = true; // it holds the lock already
            return;
        }
        for (sqlite3_stmt *p = sqlite3_next_stmt(db, nullptr); p; p = sqlite3_next_stmt(db, p))
            if (sqlite3_stmt_busy(p)) return; // a result still being read keeps its snapshot
        execSql(db, "ROLLBACK");
        try {
            beginWriteTransaction(stmt);
        } catch (...) {
            execSql(db, "BEGIN"); // the transaction goes on as it was; the statement fails
            throw;
        }
    }

    void setLockTimeout(int ms)
    {
        lockTimeoutMs = ms;
        applyLockTimeout(db, ms);
    }

    bool writeLocked = false; // the open transaction holds the write lock
    int lockTimeoutMs = kDefaultLockTimeoutMs;

    std::shared_ptr<Instance> instance;
    SqliteConnection db; // closed after every member that uses it
    SessionState state;
    RuntimeContext runtime;
    IdentityCounters identities;
    std::function<std::string()> clock;
    std::unique_ptr<Catalog> catalog;
    BatchImpl *active = nullptr;
    // Set by Session::cancel from any thread; the running batch stops at its next statement.
    std::atomic<bool> cancelRequested{false};

    void throwIfCancelled(const Stmt *stmt)
    {
        if (cancelRequested.exchange(false)) throw cancelledError(stmt ? stmt->line : 0);
    }
    static SqlError cancelledError(int line) { return SqlError("Query was canceled by user.", err::Cancelled, line); }
    std::unordered_map<std::string, std::shared_ptr<const Plan>> plans;
    ProcedureCache procedures;
    std::unique_ptr<ModuleHost> modules;

    // The shape of a batch: its tokens, with each literal replaced by its kind (and, for numbers,
    // the type it reads as), plus the session settings a translation depends on.
    std::string planKey(const std::vector<Token> &tokens, std::vector<size_t> &literals) const
    {
        std::string key = state.database;
        key += '\x1f';
        key += static_cast<char>('0' + static_cast<int>(state.conv.dateFormat));
        key += state.identityInsert;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &t = tokens[i];
            key += '\x1e';
            switch (t.kind) {
            case TokenKind::Integer:
            case TokenKind::Decimal:
            case TokenKind::Float:
            case TokenKind::Money:
            case TokenKind::String:
            case TokenKind::NString:
            case TokenKind::Binary: {
                literals.push_back(i);
                key += static_cast<char>('a' + static_cast<int>(t.kind));
                if (t.kind == TokenKind::Integer || t.kind == TokenKind::Decimal) {
                    auto lv = literalValue(t.kind == TokenKind::Integer ? ExprKind::Integer : ExprKind::Decimal,
                                           t.text, false);
                    key += lv.second.text();
                }
                break;
            }
            case TokenKind::QuotedIdentifier:
                key += '[';
                key += t.text;
                break;
            default: key += t.text;
            }
        }
        return key;
    }
};

// ---- one batch ---------------------------------------------------------------------------------

class BatchImpl : public Batch {
public:
    BatchImpl(SessionImpl &s, std::string sql, Params params) : s_(s), sql_(std::move(sql)), params_(std::move(params)) {}

    ~BatchImpl() override
    {
        s_.catalog->releaseSnapshot();
        releaseCursor(); // a kept statement read in part goes back too
        unwindAll();
        if (s_.active == this) s_.active = nullptr;
    }

    bool next() override
    {
        if (terminated_) {
            // SQL Server's Msg 3621 follows the error that ended a data change
            terminated_ = false;
            said("The statement has been terminated.");
        }
        if (dead_) return false;
        closeCursor();
        s_.catalog->releaseSnapshot();
        resumable_ = false;
        try {
            if (!started_) start();
            for (;;) {
                bool rows = false;
                try {
                    statementError_ = 0;
                    if (plan_ && preludeAt_ < plan_->prelude) {
                        const Stmt &option = *(*plan_->statements)[preludeAt_++];
                        current_ = &option;
                        rows = run(option);
                    } else if (plan_ && !planRan_) {
                        planRan_ = true;
                        current_ = plan_->info.get();
                        if (s_.state.trancount > 0 && !s_.writeLocked && mayWrite(*plan_->info))
                            s_.takeWriteLock(current_);
                        rows = runTranslated(*plan_->info, plan_->t);
                    } else {
                        const Stmt *stmt = nextStatement();
                        if (!stmt) break;
                        s_.throwIfCancelled(stmt);
                        rows = run(*stmt);
                    }
                    s_.state.control.lastError = statementError_;
                } catch (const SqlError &e) {
                    if (e.number() == err::Cancelled) throw; // a cancel ends the batch, no CATCH takes it
                    SqlError err = e;
                    if (recover(err)) continue;
                    noteTerminated(err);
                    throw err;
                } catch (const SqliteError &e) {
                    SqlError err = s_.mapError(e, current_);
                    if (recover(err)) continue;
                    noteTerminated(err);
                    throw err;
                }
                if (rows) return true;
            }
            finished();
            return false;
        } catch (const SqliteError &e) {
            // SQLite's own failure met outside a statement's run (a catalogue read, an attach):
            // worded like the rest, a busy lock as Msg 1222
            s_.catalog->releaseSnapshot();
            dead_ = true;
            dropCursor();
            syncTransaction();
            unwindAll();
            throw s_.mapError(e, current_);
        } catch (const SqlError &e) {
            s_.catalog->releaseSnapshot();
            dead_ = !resumable_;
            dropCursor();
            syncTransaction();
            if (dead_) unwindAll();
            // An error raised without a line (name resolution and the like) gets its statement's.
            if (e.line() == 0 && current_ && current_->line > 0) {
                SqlError withLine = e;
                withLine.atLine(current_->line);
                throw withLine;
            }
            throw;
        } catch (...) {
            s_.catalog->releaseSnapshot();
            dead_ = !resumable_;
            dropCursor();
            syncTransaction();
            if (dead_) unwindAll();
            throw;
        }
    }

    bool canContinue() const override { return !dead_; }

    bool atLastStatement() const override
    {
        if (plan_) return planRan_;
        if (frames_.size() != 1) return false;
        const Frame &f = frames_.front();
        return f.kind == FrameKind::Plain && !f.loop && !f.stream && f.count == 1 && f.index == 1;
    }

    const std::vector<ColumnInfo> &columns() const override { return columns_; }

    bool fetch(std::vector<Value> &row) override
    {
        // the query's first step has begun its read: the check's hold is no longer needed
        SnapshotRelease release{*s_.catalog};
        if (!cursor_.valid()) return false;
        try {
            bool have;
            if (pending_) {
                have = true;
                pending_ = false;
            } else {
                have = cursor_.step();
            }
            if (!have) {
                releaseCursor();
                if (!outputStatement_) s_.state.rowcount = fetched_;
                if (!outputStatement_) counted(fetched_);
                return false;
            }
            ++fetched_;
            readRow(row);
            return true;
        } catch (const SqliteError &e) {
            dropCursor();
            SqlError err = s_.mapError(e, current_);
            resumable_ = false;
            if (recover(err)) return false; // the CATCH block runs at the next call of next()
            dead_ = !resumable_;
            syncTransaction();
            if (dead_) unwindAll();
            throw err;
        }
    }

    int64_t rowsAffected() const override { return rowsAffected_; }
    const std::vector<std::string> &messages() const override { return messages_; }
    const std::vector<Notice> &notices() const override { return notices_; }

    bool isDead() const { return dead_; }

    void cancel()
    {
        s_.catalog->releaseSnapshot();
        dropCursor();
        pending_ = false;
        dead_ = true;
        unwindAll();
    }

private:
    struct SnapshotRelease {
        Catalog &catalog;
        ~SnapshotRelease() { catalog.releaseSnapshot(); }
    };
    // What a stored procedure's caller gets back when it ends, and what it had before the call.
    struct CallFrame {
        std::shared_ptr<const ProcedureDef> def; // keeps the body alive
        const Stmt *exec = nullptr;             // the caller's EXEC
        std::map<std::string, Variable> callerVariables;
        std::vector<std::pair<std::string, std::string>> outputs; // parameter -> caller's variable
        int trancount = 0;
        bool nocount = false, xactAbort = false;
        std::string callerProcedure, callerDatabase;
        int64_t callerProcedureId = 0;
        int returnStatus = 0;
    };
    // The triggers one statement fires, run one after the other, and what the caller had before them.
    struct TriggerCall {
        std::vector<TriggerInfo> triggers;
        size_t index = 0;                  // the trigger running
        const Stmt *statement = nullptr;   // the statement that fired them
        int capture = -1, level = 0;
        int64_t rows = 0;
        bool ownTransaction = false;       // begun for the statement: committed after the triggers
        std::string database, schema, table;
        int64_t tableId = 0;
        std::optional<int64_t> identity;   // the statement's own identity value (SCOPE_IDENTITY())
        std::set<std::string> updatedColumns;
        std::map<std::string, Variable> callerVariables;
        bool nocount = false, xactAbort = false;
        std::string callerProcedure, callerDatabase;
        int64_t callerProcedureId = 0;
    };
    enum class FrameKind { Plain, Try, Catch, Call, Dynamic, Trigger };
    struct Frame {
        Frame(const StmtPtr *i, size_t c, size_t at, const Stmt *l) : items(i), count(c), index(at), loop(l) {}
        const StmtPtr *items;
        size_t count;
        size_t index;
        const Stmt *loop; // WHILE whose body this frame runs
        FrameKind kind = FrameKind::Plain;
        const Stmt *owner = nullptr;     // Try: the TRY ... CATCH statement
        std::shared_ptr<CallFrame> call; // Call
        std::shared_ptr<TriggerCall> trigger; // Trigger
        bool stream = false;             // the batch's own statements, read one by one (reader_)
    };

    // DECLARE @t TABLE: a variable of the batch, kept as the temporary table "#@t".
    void declareTableVariable(const Stmt &stmt)
    {
        const std::string name = stmt.table.object.substr(1);
        const std::string key = lower(name);
        auto &known = s_.state.tableVariables;
        if (s_.state.variables.count(key) || std::find(known.begin(), known.end(), lower(stmt.table.object)) != known.end())
            throw SqlError("The variable name '" + name +
                               "' has already been declared. Variable names must be unique within a query batch or stored procedure.",
                           err::VariableRedeclared, stmt.line);
        known.push_back(lower(stmt.table.object));
    }

    // Table variables end with the batch that declared them.
    void dropTableVariables()
    {
        if (s_.state.tableVariables.empty()) return;
        Stmt drop(StmtKind::DropTable);
        drop.ifExists = true;
        for (const auto &n : s_.state.tableVariables) {
            ObjectName o;
            o.object = n;
            drop.objects.push_back(o);
        }
        s_.state.tableVariables.clear();
        SchemaEditor ed(*s_.catalog, s_.state);
        atomically(drop, [&] { ed.dropTables(drop); });
    }

    void start()
    {
        started_ = true;
        s_.catalog->releaseSnapshot();
        dropTableVariables();
        s_.state.variables.clear();
        ControlState &c = s_.state.control;
        c.nestLevel = 0;
        c.procedure.clear();
        c.procedureId = 0;
        c.handling.clear();
        s_.state.params = params_;
        s_.catalog->newEpoch();
        if (sql_.size() > kStreamFrom) {
            // A long script is read as it runs, one statement at a time, after a first reading
            // that keeps nothing but finds a syntax error anywhere before anything runs.
            {
                StatementReader check(sql_);
                while (check.next()) {}
            }
            reader_ = std::make_unique<StatementReader>(sql_);
            Frame top(nullptr, 0, 0, nullptr);
            top.stream = true;
            frames_.push_back(std::move(top));
            return;
        }
        tokens_ = tokenize(sql_);
        std::string key;
        if (params_.empty()) {
            key = s_.planKey(tokens_, literalTokens_);
            auto it = s_.plans.find(key);
            if (it != s_.plans.end()) {
                const Plan &p = *it->second;
                bool same = true;
                for (const auto &f : p.fixedLiterals) same = same && tokens_[f.first].text == f.second;
                // A kept query outside a transaction reads under the check's own read of the schema:
                // one read transaction for both instead of one each.
                const bool query = p.info->kind == StmtKind::Select && !p.t.columns.empty() &&
                                   s_.state.trancount == 0 && sqlite3_get_autocommit(s_.db);
                if (same && (query ? s_.catalog->unchangedSinceHolding(p.t.databases, p.generation)
                                   : s_.catalog->unchangedSince(p.t.databases, p.generation))) {
                    plan_ = it->second;
                    return;
                }
                s_.plans.erase(it);
            }
        }
        stmts_ = std::make_shared<std::vector<StmtPtr>>(parseTokens(sql_, tokens_));
        const std::vector<StmtPtr> &all = *stmts_;
        // A batch of SET options and one statement may be kept too (" Set DateFormat dmy; Select ...")
        bool keepable = !key.empty() && !all.empty();
        for (size_t i = 0; keepable && i + 1 < all.size(); ++i)
            keepable = all[i]->kind == StmtKind::SetOption && (all[i]->optionValue.empty() || all[i]->optionValue[0] != '@');
        if (keepable) {
            recordKey_ = std::move(key);
            recordIndex_ = all.size() - 1;
        }
        if (!all.empty()) frames_.push_back({all.data(), all.size(), 0, nullptr});
    }

    // Keeps the translation of this batch's one statement for later batches of the same shape.
    void keepPlan(const Stmt &stmt, const Translated &t)
    {
        if (!recordingFor(stmt) || !t.cacheable || fired_) return;
        auto p = std::make_shared<Plan>();
        p->t = t;
        p->statements = stmts_;
        p->prelude = recordIndex_;
        p->info = std::make_unique<Stmt>(stmt.kind);
        p->info->table = stmt.table;
        p->info->line = stmt.line;
        std::set<size_t> slotTokens;
        for (const auto &sl : t.slots) slotTokens.insert(static_cast<size_t>(sl.token));
        for (size_t i : literalTokens_)
            if (!slotTokens.count(i)) p->fixedLiterals.emplace_back(i, tokens_[i].text);
        p->generation = s_.catalog->generation();
        if (s_.plans.size() >= 512) s_.plans.clear();
        s_.plans[recordKey_] = std::move(p);
        recordKey_.clear();
    }

    bool recordingFor(const Stmt &stmt) const
    {
        return !recordKey_.empty() && &stmt == (*stmts_)[recordIndex_].get();
    }

    // Translates a query or data change; for a batch that may be kept, with its literals as parameters.
    template <typename F>
    Translated translate(const Stmt &stmt, F &&how)
    {
        if (recordingFor(stmt)) {
            Translator tr(*s_.catalog, s_.state);
            tr.setRecording(true);
            Translated t = how(tr);
            bool assigns = !t.assignTo.empty() && !t.assignTo[0].empty();
            if (t.cacheable && !assigns) return t;
            recordKey_.clear();
        }
        Translator tr(*s_.catalog, s_.state);
        return how(tr);
    }

    void finished()
    {
        dead_ = true;
        s_.state.params.clear();
        ControlState &c = s_.state.control;
        if (c.doomed) {
            c.doomed = false;
            if (s_.state.trancount > 0) rollbackAll();
            throw SqlError(msg::doomedAtEnd, err::DoomedAtBatchEnd);
        }
    }

    void closeCursor()
    {
        if (!cursor_.valid()) return;
        // What the caller did not read is left unread: the statement is let go.
        releaseCursor();
        pending_ = false;
    }

    // A statement of the kept translation that ran this batch goes back to the plan for the
    // next batch of its shape; any other is finalized.
    void releaseCursor()
    {
        if (cursorPlan_ && cursor_.valid() && cursor_.get() == cursorPlanStmt_) giveBack(cursor_, *cursorPlan_);
        dropCursor();
    }

    // Lets the statement go without giving it back (after an error, or before another takes its place).
    void dropCursor()
    {
        cursorPlan_.reset();
        cursorPlanStmt_ = nullptr;
        cursor_.finalize();
    }

    static void giveBack(SqliteStmt &st, const Plan &plan)
    {
        if (plan.spare.valid()) return;
        sqlite3_reset(st.get());
        sqlite3_clear_bindings(st.get());
        plan.spare = std::move(st);
    }

    // Whether `t` is the kept translation this batch runs.
    bool planned(const Translated &t) const { return plan_ && &t == &plan_->t; }

    void usePlanCursor(const Translated &t)
    {
        cursorPlan_.reset();
        cursorPlanStmt_ = nullptr;
        if (planned(t)) {
            cursorPlan_ = plan_;
            cursorPlanStmt_ = cursor_.get();
        }
    }

    // The kept translation's prepared statement if no other batch holds it, else a new one.
    SqliteStmt preparePlanned(const Translated &t, const Stmt *stmt)
    {
        if (planned(t) && plan_->spare.valid()) {
            SqliteStmt st = std::move(plan_->spare);
            bindParams(st, t);
            return st;
        }
        return prepare(t, stmt);
    }

    void syncTransaction()
    {
        // SQLite ends the transaction itself after some failures (disk full, I/O errors).
        if (s_.state.trancount > 0 && sqlite3_get_autocommit(s_.db)) s_.state.trancount = 0;
        if (sqlite3_get_autocommit(s_.db)) s_.writeLocked = false;
    }

    const Stmt *nextStatement()
    {
        while (!frames_.empty()) {
            Frame &f = frames_.back();
            if (f.index < f.count) return f.items[f.index++].get();
            if (f.stream) {
                // nothing refers to the statement before any more: let it go
                current_ = nullptr;
                declared_.clear();
                streamed_ = reader_->next();
                if (streamed_) {
                    f.items = &streamed_;
                    f.count = 1;
                    f.index = 1;
                    return streamed_.get();
                }
            }
            if (f.loop) {
                if (evalCondition(*f.loop->expr, f.loop)) {
                    f.index = 0;
                    continue;
                }
            }
            popFrame(true);
        }
        return nullptr;
    }

    // ---- evaluation helpers -------------------------------------------------------------------
    void bindParams(SqliteStmt &st, const Translated &t)
    {
        // Values the translator folded into the text leave their parameter unused: skip those past the end.
        size_t used = static_cast<size_t>(sqlite3_bind_parameter_count(st.get()));
        for (size_t i = 0; i < t.params.size() && i < used; ++i) {
            const std::string &n = t.params[i];
            Value v;
            if (!n.empty() && n[0] == '\x01') {
                const int token = std::stoi(n.substr(1));
                // slots are kept in token order
                auto sl = std::lower_bound(t.slots.begin(), t.slots.end(), token,
                                           [](const SlotSpec &a, int b) { return a.token < b; });
                if (sl != t.slots.end() && sl->token == token)
                    v = sl->bindValue(tokens_[static_cast<size_t>(token)].text, s_.state.conv);
                st.bind(static_cast<int>(i + 1), v);
                continue;
            }
            auto it = s_.state.variables.find(lower(n));
            if (it != s_.state.variables.end()) {
                v = it->second.value;
            } else {
                std::string bare = n[0] == '@' ? n.substr(1) : n;
                for (const auto &p : s_.state.params)
                    if (iequals(p.first, bare) || iequals(p.first, n)) v = p.second;
            }
            st.bind(static_cast<int>(i + 1), v);
        }
    }

    SqliteStmt prepare(const Translated &t, const Stmt *stmt)
    {
        try {
            SqliteStmt st(s_.db, t.sql);
            bindParams(st, t);
            return st;
        } catch (const SqliteError &e) {
            throw s_.mapError(e, stmt);
        }
    }

    Value scalar(const Translated &t, const Stmt *stmt)
    {
        SqliteStmt st = prepare(t, stmt);
        try {
            if (!st.step()) return Value::null();
            return st.column(0);
        } catch (const SqliteError &e) {
            throw s_.mapError(e, stmt);
        }
    }

    bool evalCondition(const Expr &cond, const Stmt *stmt)
    {
        Translator tr(*s_.catalog, s_.state);
        Value v = scalar(tr.condition(cond), stmt);
        return v.asInt() != 0;
    }

    Value evalValue(const Expr &e, const TypeSpec *target, const Stmt *stmt)
    {
        Translator tr(*s_.catalog, s_.state);
        Translated t = tr.value(e);
        Value v = scalar(t, stmt);
        const TypeSpec &src = t.columns[0].info.type;
        if (target) return convertValue(v, &src, *target, s_.state.conv, ConvMode::Cast);
        return v;
    }

    void readRow(std::vector<Value> &row)
    {
        int n = cursor_.columnCount();
        row.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            Value &v = row[static_cast<size_t>(i)];
            cursor_.readColumn(i, v);
            if (static_cast<size_t>(i) < columns_.size()) {
                const TypeSpec &t = columns_[static_cast<size_t>(i)].type;
                switch (t.category()) {
                case TypeCategory::Exact:
                    if (v.kind() == Value::Kind::Real || v.kind() == Value::Kind::Int) {
                        double scale = std::pow(10.0, t.scale);
                        double d = v.asReal();
                        v.setReal(std::round(d * scale) / scale);
                    }
                    break;
                case TypeCategory::Integer:
                    if (t.base == BaseType::Bit && v.kind() == Value::Kind::Int) v.setInt(v.asInt() != 0);
                    else if (v.kind() == Value::Kind::Real) v.setInt(static_cast<int64_t>(v.asReal()));
                    break;
                default: break;
                }
            }
        }
    }

    void setResult(const Translated &t)
    {
        columns_.clear();
        for (const auto &c : t.columns) columns_.push_back(c.info);
    }

    // Runs `work` as one statement: all of it or nothing.
    // Outside a transaction it is a write transaction of its own (it waits for the write lock
    // before it reads anything); inside one, a savepoint.
    template <typename F>
    void atomically(const Stmt &stmt, F &&work)
    {
        const bool own = sqlite3_get_autocommit(s_.db);
        if (own) s_.beginWriteTransaction(&stmt);
        else execSql(s_.db, "SAVEPOINT vt_stmt");
        try {
            work();
            if (own) {
                execSql(s_.db, "COMMIT");
                s_.writeLocked = false;
            }
        } catch (...) {
            if (own) {
                sqlite3_exec(s_.db, "ROLLBACK", nullptr, nullptr, nullptr);
                s_.writeLocked = false;
            } else {
                sqlite3_exec(s_.db, "ROLLBACK TO vt_stmt; RELEASE vt_stmt;", nullptr, nullptr, nullptr);
            }
            s_.catalog->invalidateAll();
            try {
                throw;
            } catch (const SqliteError &e) {
                throw s_.mapError(e, &stmt);
            }
        }
        if (!own) execSql(s_.db, "RELEASE vt_stmt");
    }

    // A change of the schema made as one statement (see atomically).
    bool editSchema(const Stmt &stmt, void (SchemaEditor::*change)(const Stmt &))
    {
        SchemaEditor ed(*s_.catalog, s_.state);
        atomically(stmt, [&] { (ed.*change)(stmt); });
        return false;
    }

    // True for a statement that may change data or schema (it needs the write lock inside a
    // transaction); false for those that only read or set session state.
    static bool mayWrite(const Stmt &stmt)
    {
        switch (stmt.kind) {
        case StmtKind::Select: return stmt.select && !stmt.select->specs.empty() && !stmt.select->specs[0].into.empty();
        case StmtKind::Use:
        case StmtKind::SetOption:
        case StmtKind::Declare:
        case StmtKind::SetVariable:
        case StmtKind::If:
        case StmtKind::While:
        case StmtKind::Block:
        case StmtKind::Break:
        case StmtKind::Continue:
        case StmtKind::Return:
        case StmtKind::BeginTran:
        case StmtKind::Commit:
        case StmtKind::Rollback:
        case StmtKind::Print:
        case StmtKind::Empty: return false;
        case StmtKind::Exec: {
            if (stmt.expr) return false; // the nested statements decide for themselves
            const std::string proc = lower(stmt.procedure.object);
            return proc != "sp_getapplock" && proc != "sp_releaseapplock" && proc != "sp_executesql";
        }
        default: return true;
        }
    }

    // ---- statements ---------------------------------------------------------------------------
    // Runs one statement; true when it left a result set open for fetch().
    bool run(const Stmt &stmt)
    {
        current_ = &stmt;
        outputStatement_ = false;
        if (s_.state.control.doomed && s_.state.trancount > 0 && writes(stmt))
            throw SqlError(msg::doomed, err::DoomedTransaction, stmt.line);
        if (s_.state.trancount > 0 && !s_.writeLocked && mayWrite(stmt)) s_.takeWriteLock(&stmt);
        switch (stmt.kind) {
        case StmtKind::Select: return runSelect(stmt);
        case StmtKind::Insert:
        case StmtKind::Update:
        case StmtKind::Delete: return runChange(stmt);
        case StmtKind::CreateTable:
            if (stmt.tableVariable) declareTableVariable(stmt);
            return editSchema(stmt, &SchemaEditor::createTable);
        case StmtKind::AlterTable: return editSchema(stmt, &SchemaEditor::alterTable);
        case StmtKind::DropTable: return editSchema(stmt, &SchemaEditor::dropTables);
        case StmtKind::CreateIndex: return editSchema(stmt, &SchemaEditor::createIndex);
        case StmtKind::DropIndex: return editSchema(stmt, &SchemaEditor::dropIndex);
        case StmtKind::CreateView: return editSchema(stmt, &SchemaEditor::createView);
        case StmtKind::DropView: return editSchema(stmt, &SchemaEditor::dropViews);
        case StmtKind::Truncate: {
            SchemaEditor ed(*s_.catalog, s_.state);
            atomically(stmt, [&] {
                ed.truncate(stmt);
                if (auto r = s_.catalog->tryResolve(stmt.table, s_.state.database))
                    s_.identities.restart(s_.db, r->schema, r->meta->name);
            });
            return false;
        }
        case StmtKind::CreateDatabase: return runCreateDatabase(stmt);
        case StmtKind::DropDatabase: {
            for (const auto &n : stmt.names) {
                if (stmt.ifExists && !s_.catalog->findDatabase(n)) continue;
                if (iequals(n, s_.state.database))
                    throw SqlError("Cannot drop database \"" + n + "\" because it is currently in use.", err::DropDatabaseInUse, stmt.line);
                requireNoTransaction("DROP DATABASE", stmt);
                s_.catalog->dropDatabase(n);
                s_.identities.forgetAll();
            }
            return false;
        }
        case StmtKind::AlterDatabase: return runAlterDatabase(stmt);
        case StmtKind::Backup:
        case StmtKind::Restore: return runBackupStatement(stmt);
        case StmtKind::Use:
            s_.use(stmt.database);
            return false;
        case StmtKind::SetOption: return runSetOption(stmt);
        case StmtKind::Declare: {
            for (const auto &d : stmt.declarations) {
                std::string key = lower(d.name);
                auto again = s_.state.variables.find(key);
                if (again != s_.state.variables.end() && declared_.count(&d)) {
                    // the same DECLARE run again in a loop: the variable stays, its initial value is set again
                    if (d.init) again->second.value = evalValue(*d.init, &*d.type, &stmt);
                    continue;
                }
                if (s_.state.variables.count(key))
                    throw SqlError("The variable name '" + d.name +
                                       "' has already been declared. Variable names must be unique within a query batch or stored procedure.",
                                   err::VariableRedeclared, stmt.line);
                Variable v{*d.type, Value::null()};
                if (d.init) v.value = evalValue(*d.init, &*d.type, &stmt);
                s_.state.variables[key] = std::move(v);
                declared_.insert(&d);
            }
            return false;
        }
        case StmtKind::SetVariable: {
            auto it = s_.state.variables.find(lower(stmt.variable));
            if (it == s_.state.variables.end())
                throw SqlError("Must declare the scalar variable \"" + stmt.variable + "\".", err::UndeclaredVariable, stmt.line);
            if (stmt.assignOp == "=") {
                it->second.value = evalValue(*stmt.expr, &it->second.type, &stmt);
            } else {
                // @v op= expr: evaluate expr, then combine through the translator's arithmetic rules
                Value rhs = evalValue(*stmt.expr, nullptr, &stmt);
                Expr var(ExprKind::Variable);
                var.text = stmt.variable;
                Expr rhsVar(ExprKind::Variable);
                rhsVar.text = "@__vt_rhs";
                Expr bin(ExprKind::Binary);
                bin.text = stmt.assignOp.substr(0, 1);
                bin.left.reset(new Expr(ExprKind::Variable));
                bin.left->text = stmt.variable;
                bin.right.reset(new Expr(ExprKind::Variable));
                bin.right->text = "@__vt_rhs";
                s_.state.variables["@__vt_rhs"] = Variable{naturalType(rhs), rhs};
                Value v;
                try {
                    v = evalValue(bin, &it->second.type, &stmt);
                } catch (...) {
                    s_.state.variables.erase("@__vt_rhs");
                    throw;
                }
                s_.state.variables.erase("@__vt_rhs");
                s_.state.variables[lower(stmt.variable)].value = v;
            }
            return false;
        }
        case StmtKind::If: {
            bool c = evalCondition(*stmt.expr, &stmt);
            if (c) frames_.push_back({&stmt.body[0], 1, 0, nullptr});
            else if (stmt.body.size() > 1) frames_.push_back({&stmt.body[1], 1, 0, nullptr});
            return false;
        }
        case StmtKind::TryCatch: {
            Frame f{&stmt.body[0], 1, 0, nullptr};
            f.kind = FrameKind::Try;
            f.owner = &stmt;
            frames_.push_back(std::move(f));
            return false;
        }
        case StmtKind::While: {
            if (evalCondition(*stmt.expr, &stmt)) frames_.push_back({&stmt.body[0], 1, 0, &stmt});
            return false;
        }
        case StmtKind::Block:
            if (!stmt.body.empty()) frames_.push_back({stmt.body.data(), stmt.body.size(), 0, nullptr});
            return false;
        case StmtKind::Break:
        case StmtKind::Continue: {
            while (!frames_.empty() && !frames_.back().loop && frames_.back().kind != FrameKind::Call &&
                   frames_.back().kind != FrameKind::Dynamic && frames_.back().kind != FrameKind::Trigger)
                popFrame(true);
            if (frames_.empty() || !frames_.back().loop)
                throw SqlError(std::string("Cannot use a ") + (stmt.kind == StmtKind::Break ? "BREAK" : "CONTINUE") +
                                   " statement outside the scope of a WHILE statement.",
                               stmt.kind == StmtKind::Break ? 135 : 136, stmt.line);
            if (stmt.kind == StmtKind::Break) popFrame(true);
            else frames_.back().index = frames_.back().count; // re-test the loop condition
            return false;
        }
        case StmtKind::Return: return runReturn(stmt);
        case StmtKind::BeginTran:
            if (s_.state.trancount == 0) {
                execSql(s_.db, "BEGIN");
                s_.state.control.tranName = stmt.variable;
                s_.state.control.savepoints.clear();
                s_.state.control.doomed = false;
                s_.writeLocked = false;
            }
            ++s_.state.trancount;
            return false;
        case StmtKind::Commit:
            if (s_.state.trancount == 0)
                throw SqlError("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.", err::CommitWithoutBegin, stmt.line);
            if (s_.state.control.doomed) throw SqlError(msg::doomed, err::DoomedTransaction, stmt.line);
            if (--s_.state.trancount == 0) {
                s_.state.control.savepoints.clear();
                try {
                    execSql(s_.db, "COMMIT");
                } catch (const SqliteError &e) {
                    throw s_.mapError(e, &stmt);
                }
                s_.writeLocked = false;
            }
            return false;
        case StmtKind::Rollback: return runRollback(stmt);
        case StmtKind::SaveTran: return runSave(stmt);
        case StmtKind::CreateProcedure: {
            ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
            atomically(stmt, [&] { store.define(stmt); });
            return false;
        }
        case StmtKind::DropProcedure:
        case StmtKind::DropFunction:
        case StmtKind::DropTrigger: {
            ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
            atomically(stmt, [&] { store.drop(stmt); });
            return false;
        }
        case StmtKind::CreateFunction:
        case StmtKind::CreateTrigger: {
            if (stmt.kind == StmtKind::CreateFunction) checkFunctionBody(stmt);
            else checkTriggerBody(stmt);
            ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
            atomically(stmt, [&] { store.define(stmt); });
            return false;
        }
        case StmtKind::EnableTrigger: {
            ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
            atomically(stmt, [&] { store.enableTriggers(stmt); });
            return false;
        }
        case StmtKind::CreateSchema:
        case StmtKind::DropSchema: {
            ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
            atomically(stmt, [&] {
                if (stmt.kind == StmtKind::CreateSchema) store.createSchema(stmt);
                else store.dropSchema(stmt);
            });
            return false;
        }
        case StmtKind::Raiserror: return runRaiserror(stmt);
        case StmtKind::Throw: return runThrow(stmt);
        case StmtKind::Exec: return runExec(stmt);
        case StmtKind::Print: {
            Value v = evalValue(*stmt.expr, nullptr, &stmt);
            TypeSpec text{BaseType::VarChar, -1, 0, 0};
            Value t = convertValue(v, nullptr, text, s_.state.conv);
            said(t.isNull() ? std::string() : t.asText());
            return false;
        }
        case StmtKind::Empty: return false;
        }
        return false;
    }

    void requireNoTransaction(const std::string &what, const Stmt &stmt)
    {
        if (s_.state.trancount > 0)
            throw SqlError(what + " statement not allowed within multi-statement transaction.", err::NotAllowedInTransaction, stmt.line);
    }

    bool runSelect(const Stmt &stmt)
    {
        const Select &sel = *stmt.select;
        const QuerySpec &first = sel.specs[0];
        if (!first.into.empty()) {
            if (sel.specs.size() > 1)
                throw SqlError("The construct 'SELECT INTO with UNION' is not supported by the embedded engine.",
                               err::NotSupported, stmt.line);
            Translator tr(*s_.catalog, s_.state);
            Translated t = tr.select(sel);
            atomically(stmt, [&] {
                SchemaEditor ed(*s_.catalog, s_.state);
                ed.createTableFor(first.into, t.columns, stmt.line);
                ResolvedTable r = s_.catalog->resolve(first.into, s_.state.database);
                std::string cols;
                for (const auto &c : t.columns) cols += (cols.empty() ? "" : ", ") + quoteIdent(c.info.name);
                Translated ins = t;
                ins.sql = "INSERT INTO " + quoteIdent(r.schema) + "." + quoteIdent(r.meta->name) + " (" + cols + ") " +
                          t.sql;
                SqliteStmt st(s_.db, ins.sql);
                bindParams(st, ins);
                st.step();
                rowsAffected_ = sqlite3_changes64(s_.db);
                s_.state.rowcount = rowsAffected_;
                counted(rowsAffected_);
            });
            return false;
        }
        Translated t = translate(stmt, [&](Translator &tr) { return tr.select(sel); });
        bool assigns = !t.assignTo.empty() && !t.assignTo[0].empty();
        if (assigns) {
            SqliteStmt st = prepare(t, &stmt);
            int64_t n = 0;
            try {
                while (st.step()) {
                    ++n;
                    for (size_t i = 0; i < t.assignTo.size(); ++i) {
                        auto it = s_.state.variables.find(lower(t.assignTo[i]));
                        if (it == s_.state.variables.end())
                            throw SqlError("Must declare the scalar variable \"" + t.assignTo[i] + "\".", err::UndeclaredVariable, stmt.line);
                        it->second.value = convertValue(st.column(static_cast<int>(i)), &t.columns[i].info.type,
                                                        it->second.type, s_.state.conv);
                    }
                }
            } catch (const SqliteError &e) {
                throw s_.mapError(e, &stmt);
            }
            s_.state.rowcount = n;
            return false;
        }
        bool rows = runTranslated(stmt, t);
        keepPlan(stmt, t);
        return rows;
    }

    bool runChange(const Stmt &stmt)
    {
        Translated t = translate(stmt, [&](Translator &tr) {
            if (stmt.kind == StmtKind::Insert) return tr.insert(stmt);
            if (stmt.kind == StmtKind::Update) return tr.update(stmt);
            return tr.remove(stmt);
        });
        bool rows = runTranslated(stmt, t);
        keepPlan(stmt, t);
        return rows;
    }

    // Runs a translated query or data change; true when it left a result set open.
    bool runTranslated(const Stmt &stmt, const Translated &t)
    {
        if (stmt.kind == StmtKind::Select) {
            dropCursor();
            cursor_ = preparePlanned(t, &stmt);
            usePlanCursor(t);
            setResult(t);
            fetched_ = 0;
            pending_ = false;
            return true;
        }
        if (t.targetId && (stmt.kind == StmtKind::Insert || stmt.kind == StmtKind::Update ||
                           stmt.kind == StmtKind::Delete) && fireTriggers(stmt, t))
            return false;
        SqliteStmt st = preparePlanned(t, &stmt);
        bool row;
        if (t.identityTarget) s_.identities.newStatement();
        std::optional<int64_t> currentBefore;
        if (t.explicitIdentityDown)
            currentBefore = s_.identities.current(s_.db, t.targetSchema, t.targetTable, t.targetId, t.identityIncrement);
        try {
            row = st.step();
        } catch (const SqliteError &e) {
            if (t.identityTarget) s_.identities.writeBack(s_.db, true);
            SqlError err = s_.mapError(e, &stmt);
            if (err.number() == err::PrimaryKey || err.number() == err::UniqueIndex) {
                st.reset();
                err = withDuplicateValue(err, e.what(), stmt, t);
            }
            throw err;
        }
        if (t.identityTarget) s_.identities.writeBack(s_.db);
        rowsAffected_ = sqlite3_changes64(s_.db);
        s_.state.rowcount = rowsAffected_;
        counted(rowsAffected_);
        // with OUTPUT the rows are all written at the first step, but counted only at the end
        if (t.identityTarget && (rowsAffected_ > 0 || (row && !t.columns.empty())))
            s_.state.identity = s_.state.lastIdentity = sqlite3_last_insert_rowid(s_.db);
        if (t.columns.empty()) {
            // no OUTPUT: finish the statement
            try {
                if (t.explicitIdentityDown && row) {
                    int64_t smallest = st.integer(0);
                    while ((row = st.step())) smallest = std::min(smallest, st.integer(0));
                    s_.identities.explicitValues(s_.db, t.targetSchema, t.targetTable, t.targetId, currentBefore,
                                                 t.identitySeed, t.identityIncrement, smallest);
                }
                while (row) row = st.step();
            } catch (const SqliteError &e) {
                throw s_.mapError(e, &stmt);
            }
            if (planned(t)) giveBack(st, *plan_);
            return false;
        }
        dropCursor();
        cursor_ = std::move(st);
        usePlanCursor(t);
        setResult(t);
        outputStatement_ = true;
        pending_ = row;
        fetched_ = 0;
        if (!row) releaseCursor();
        return true;
    }

    // SQL Server names the duplicate key value in 2627 and 2601; SQLite does not say which row
    // failed. The statement runs again inside a savepoint with a trigger that stops at the first
    // row whose key is taken and tells its value; then all it did is undone.
    SqlError withDuplicateValue(const SqlError &err, const std::string &sqliteMessage, const Stmt &stmt,
                                const Translated &t)
    {
        const std::string prefix = "UNIQUE constraint failed: ";
        if (sqliteMessage.rfind(prefix, 0) != 0 || (stmt.kind != StmtKind::Insert && stmt.kind != StmtKind::Update))
            return err;
        auto r = s_.catalog->tryResolve(stmt.table, s_.state.database);
        if (!r || r->catalogView || r->view) return err;
        std::vector<std::string> cols;
        std::string rest = sqliteMessage.substr(prefix.size());
        for (size_t p = 0; p < rest.size();) {
            size_t q = rest.find(", ", p);
            if (q == std::string::npos) q = rest.size();
            std::string part = rest.substr(p, q - p);
            size_t dot = part.find('.');
            cols.push_back(dot == std::string::npos ? part : part.substr(dot + 1));
            p = q + 2;
        }
        const IndexMeta *index = nullptr;
        for (const auto &ix : r->meta->indexes) {
            if (ix.columns.size() != cols.size()) continue;
            bool same = true;
            for (size_t i = 0; i < cols.size(); ++i) same &= iequals(ix.columns[i], cols[i]);
            if (same) index = &ix;
        }
        if (!index) return err;
        std::string match, shown;
        for (size_t i = 0; i < cols.size(); ++i) {
            std::string c = quoteIdent(cols[i]);
            match += (i ? " AND " : "") + ("k." + c + " IS NEW." + c);
            shown += std::string(i ? " || ', ' || " : "") + "coalesce(CAST(NEW." + c + " AS TEXT), '<NULL>')";
        }
        bool update = stmt.kind == StmtKind::Update;
        std::string table = quoteIdent(r->schema) + "." + quoteIdent(r->meta->name);
        auto saved = s_.identities.snapshot();
        std::string value;
        try {
            execSql(s_.db, "SAVEPOINT vt_dupkey");
            try {
                // the triggers that stand in for the index with NULLs would answer first
                for (const char *suffix : {"_i", "_u"})
                    execSql(s_.db, "DROP TRIGGER IF EXISTS " + quoteIdent(r->schema) + "." +
                                       quoteIdent("__vt_uqnull_" + index->sqliteName + suffix));
                execSql(s_.db, std::string("CREATE TEMP TRIGGER vt_dupkey BEFORE ") + (update ? "UPDATE" : "INSERT") +
                                   " ON " + table + " FOR EACH ROW WHEN EXISTS (SELECT 1 FROM " + table + " AS k WHERE " +
                                   match + (update ? " AND k.rowid <> NEW.rowid" : "") +
                                   ") BEGIN SELECT vt_error('vtdupkey:' || " + shown + ", 50000); END");
                SqliteStmt again(s_.db, t.sql);
                bindParams(again, t);
                while (again.step()) {
                }
            } catch (const SqliteError &e) {
                std::string m = e.what();
                if (m.rfind("vtdupkey:", 0) == 0) value = m.substr(9);
            }
            sqlite3_exec(s_.db, "ROLLBACK TO vt_dupkey; RELEASE vt_dupkey;", nullptr, nullptr, nullptr);
        } catch (const SqliteError &) {
            // the value is left out
        }
        resetRuntimeError();
        s_.identities.restore(*saved);
        if (value.empty()) return err;
        SqlError out(std::string(err.what()) + " The duplicate key value is (" + value + ").", err.number(), err.line());
        return out;
    }

    bool runCreateDatabase(const Stmt &stmt)
    {
        requireNoTransaction("CREATE DATABASE", stmt);
        std::string file = stmt.files.empty() ? std::string() : stmt.files[0].fileName;
        std::string log = stmt.logFiles.empty() ? std::string() : stmt.logFiles[0].fileName;
        if (stmt.forAttach && file.empty())
            throw SqlError("CREATE DATABASE ... FOR ATTACH needs the data file: ON (FILENAME = '...').", err::AttachWithoutFile, stmt.line);
        s_.catalog->createDatabase(stmt.database, file, log, stmt.forAttach);
        s_.identities.forgetAll();
        return false;
    }

    // BACKUP / RESTORE (engine/backup.cpp); HEADERONLY and FILELISTONLY answer with a result set.
    bool runBackupStatement(const Stmt &stmt)
    {
        const BackupSpec &spec = *stmt.backup;
        auto text = [&](const ExprPtr &e) { return e ? evalValue(*e, nullptr, &stmt).asText() : std::string(); };
        BackupRequest req;
        req.action = spec.action;
        req.database = spec.database;
        req.disk = text(spec.disk);
        if (spec.file) req.position = evalValue(*spec.file, nullptr, &stmt).asInt();
        req.name = text(spec.name);
        req.description = text(spec.description);
        req.init = spec.init;
        req.format = spec.format;
        req.replace = spec.replace;
        for (const auto &m : spec.moves) req.moves.emplace_back(text(m.first), text(m.second));
        BackupContext ctx{*s_.catalog, *s_.instance, s_.state.database, "dbo", s_.state.machineName,
                          s_.state.trancount > 0};
        BackupOutcome out;
        try {
            out = runBackup(ctx, req);
        } catch (const SqlError &e) {
            throw SqlError(e.what(), e.number(), stmt.line);
        }
        s_.catalog->invalidateAll();
        s_.identities.forgetAll(); // a restored file holds its own identity values
        for (auto &m : out.messages) messages_.push_back(std::move(m));
        if (out.columns.empty()) return false;
        std::string sql = "VALUES ";
        int n = 0;
        for (size_t r = 0; r < out.rows.size(); ++r) {
            sql += r ? ", (" : "(";
            for (size_t c = 0; c < out.columns.size(); ++c) sql += (c ? ", ?" : "?") + std::to_string(++n);
            sql += ")";
        }
        if (out.rows.empty()) return false;
        dropCursor();
        cursor_ = SqliteStmt(s_.db, sql);
        n = 0;
        for (const auto &row : out.rows)
            for (const auto &v : row) cursor_.bind(++n, v);
        columns_ = out.columns;
        fetched_ = 0;
        pending_ = false;
        return true;
    }

    bool runAlterDatabase(const Stmt &stmt)
    {
        std::string opt = upper(stmt.optionText);
        auto has = [&](const char *w) { return opt.find(w) != std::string::npos; };
        if (!s_.catalog->findDatabase(stmt.database) && !iequals(stmt.database, "master"))
            throw SqlError("Database '" + stmt.database + "' does not exist. Make sure that the name is entered correctly.",
                           err::DatabaseMissing, stmt.line);
        if (has("OFFLINE")) {
            if (iequals(stmt.database, s_.state.database))
                throw SqlError("ALTER DATABASE failed because a lock could not be placed on database '" + stmt.database +
                                   "'. Try again later.",
                               err::AlterDatabaseLocked, stmt.line);
            s_.catalog->setDatabaseState(stmt.database, "OFFLINE");
        } else if (has("ONLINE")) {
            s_.catalog->setDatabaseState(stmt.database, "ONLINE");
        } else if (has("SINGLE_USER") || has("MULTI_USER") || has("RESTRICTED_USER")) {
            // One process owns an embedded instance's sessions: access modes have nothing to change.
        } else if (has("MODIFY NAME")) {
            throw SqlError("The construct 'ALTER DATABASE MODIFY NAME' is not supported by the embedded engine.",
                           err::NotSupported, stmt.line);
        } else if (has("SET")) {
            // recovery models, compatibility levels and the like have no meaning here
        } else {
            throw SqlError("Incorrect syntax near '" + stmt.database + "'.", err::Syntax, stmt.line);
        }
        return false;
    }

    bool runSetOption(const Stmt &stmt)
    {
        std::string opt = stmt.option;
        std::string val = upper(stmt.optionValue);
        if (!stmt.optionValue.empty() && stmt.optionValue[0] == '@') {
            auto it = s_.state.variables.find(lower(stmt.optionValue));
            if (it == s_.state.variables.end())
                throw SqlError("Must declare the scalar variable \"" + stmt.optionValue + "\".", err::UndeclaredVariable, stmt.line);
            val = upper(it->second.value.asText());
        }
        if (opt == "DATEFORMAT") {
            auto f = parseDateFormat(val);
            if (!f) throw SqlError("'" + stmt.optionValue + "' is not a valid date format.", err::InvalidDateFormat, stmt.line);
            s_.state.conv.dateFormat = *f;
            return false;
        }
        if (opt == "LANGUAGE") {
            std::string l = lower(stmt.optionValue);
            if (l == "us_english" || l == "english") s_.state.conv.dateFormat = DateFormat::mdy;
            else if (l == "british" || l.find("portugu") != std::string::npos || l == "brazilian" || l == "français" ||
                     l == "deutsch" || l == "español" || l == "italiano")
                s_.state.conv.dateFormat = DateFormat::dmy;
            else throw SqlError("'" + stmt.optionValue + "' is not an official language name.", err::UnknownLanguage, stmt.line);
            s_.state.language = stmt.optionValue;
            return false;
        }
        if (opt == "XACT_ABORT") {
            s_.state.control.xactAbort = val == "ON";
            return false;
        }
        if (opt == "NOCOUNT") {
            s_.state.nocount = val == "ON";
            return false;
        }
        if (opt == "IDENTITY_INSERT") {
            ResolvedTable r = s_.catalog->resolve(stmt.table, s_.state.database);
            if (!r.meta->identityColumn())
                throw SqlError("Table '" + plainName(r.meta->name) + "' does not have the identity property. Cannot perform SET operation.",
                               err::NoIdentityProperty, stmt.line);
            const std::string key = lower(r.schema + "." + r.meta->name);
            if (val == "ON") {
                // One table of the session at a time.
                if (!s_.state.identityInsert.empty() && s_.state.identityInsert != key)
                    throw SqlError("IDENTITY_INSERT is already ON for table '" + s_.state.identityInsertName +
                                       "'. Cannot perform SET operation for table '" + plainName(r.meta->name) + "'.",
                                   err::IdentityInsertElsewhere, stmt.line);
                s_.state.identityInsert = key;
                s_.state.identityInsertName = s_.state.database + "." + qualifiedName(r.meta->name);
            } else if (s_.state.identityInsert == key) {
                s_.state.identityInsert.clear();
                s_.state.identityInsertName.clear();
            }
            return false;
        }
        if (opt == "LOCK_TIMEOUT") {
            // milliseconds a lock is waited for; -1 without limit, 0 not at all
            std::optional<int64_t> ms;
            if (!stmt.optionValue.empty() && stmt.optionValue[0] == '@') {
                const Value &v = s_.state.variables.find(lower(stmt.optionValue))->second.value;
                if (v.kind() == Value::Kind::Int) ms = v.asInt();
            } else {
                const std::string &t = stmt.optionValue;
                size_t digits = t.size() > 1 && t[0] == '-' ? 1 : 0;
                if (t.size() > digits && t.size() - digits <= 18 &&
                    std::all_of(t.begin() + static_cast<std::ptrdiff_t>(digits), t.end(),
                                [](unsigned char c) { return std::isdigit(c); }))
                    ms = std::stoll(t);
            }
            if (!ms) throw SqlError("Incorrect syntax near '" + stmt.optionValue + "'.", err::Syntax, stmt.line);
            if (*ms < -1 || *ms > INT_MAX)
                throw SqlError("Invalid parameter value for LOCK_TIMEOUT. Valid values are -1 and above.", err::LockTimeout,
                               stmt.line);
            s_.setLockTimeout(static_cast<int>(*ms));
            s_.state.lockTimeout = static_cast<int>(*ms);
            return false;
        }
        if (opt == "ROWCOUNT") {
            if (val != "0")
                throw SqlError("The construct 'SET ROWCOUNT' is not supported by the embedded engine.", err::NotSupported,
                               stmt.line);
            return false;
        }
        static const char *accepted[] = {"ANSI_NULLS", "QUOTED_IDENTIFIER", "ANSI_WARNINGS", "ANSI_PADDING",
                                         "ANSI_NULL_DFLT_ON", "ARITHABORT", "CONCAT_NULL_YIELDS_NULL",
                                         "NUMERIC_ROUNDABORT", "XACT_ABORT", "DATEFIRST", "TEXTSIZE",
                                         "STATISTICS", "TRANSACTION", "DEADLOCK_PRIORITY", "IMPLICIT_TRANSACTIONS",
                                         "CURSOR_CLOSE_ON_COMMIT", "ANSI_DEFAULTS", "NOEXEC", "FMTONLY", "SHOWPLAN_ALL"};
        for (const char *a : accepted)
            if (opt == a) return false;
        throw SqlError("'" + stmt.option + "' is not a recognized SET option.", err::UnrecognizedName, stmt.line);
    }

    std::string textArg(const ExecArg &a, const Stmt &stmt)
    {
        if (!a.value) return {};
        Value v = evalValue(*a.value, nullptr, &stmt);
        if (v.isNull()) return {};
        TypeSpec text{BaseType::NVarChar, -1, 0, 0};
        return convertValue(v, nullptr, text, s_.state.conv).asText();
    }

    const ExecArg *argNamed(const Stmt &stmt, const char *name, size_t position)
    {
        for (const auto &a : stmt.args)
            if (iequals(a.name, name)) return &a;
        if (position < stmt.args.size() && stmt.args[position].name.empty()) return &stmt.args[position];
        return nullptr;
    }

    bool runExec(const Stmt &stmt)
    {
        if (stmt.expr) {
            // EXEC ('dynamic sql'): the text runs as a batch of its own, nested here
            Value v = evalValue(*stmt.expr, nullptr, &stmt);
            TypeSpec text{BaseType::NVarChar, -1, 0, 0};
            std::string sql = convertValue(v, nullptr, text, s_.state.conv).asText();
            pushDynamic(sql);
            return false;
        }
        std::string proc = lower(stmt.procedure.object);
        if (proc == "sp_detach_db") {
            const ExecArg *a = argNamed(stmt, "@dbname", 0);
            if (!a) throw SqlError("Procedure or function 'sp_detach_db' expects parameter '@dbname', which was not supplied.", err::ParameterNotSupplied, stmt.line);
            std::string name = textArg(*a, stmt);
            if (iequals(name, s_.state.database))
                throw SqlError("Cannot detach the database '" + name + "' because it is currently in use.", err::DetachDatabaseInUse, stmt.line);
            requireNoTransaction("sp_detach_db", stmt);
            s_.catalog->detachDatabase(name);
            s_.identities.forgetAll();
            return false;
        }
        if (proc == "sp_attach_db") {
            const ExecArg *a = argNamed(stmt, "@dbname", 0);
            const ExecArg *f = argNamed(stmt, "@filename1", 1);
            if (!a || !f) throw SqlError("Procedure or function 'sp_attach_db' expects parameter '@filename1', which was not supplied.", err::ParameterNotSupplied, stmt.line);
            requireNoTransaction("sp_attach_db", stmt);
            s_.catalog->createDatabase(textArg(*a, stmt), textArg(*f, stmt), "", true);
            s_.identities.forgetAll();
            return false;
        }
        if (proc == "sp_rename") {
            const ExecArg *o = argNamed(stmt, "@objname", 0);
            const ExecArg *n = argNamed(stmt, "@newname", 1);
            const ExecArg *k = argNamed(stmt, "@objtype", 2);
            if (!o || !n) throw SqlError("Procedure or function 'sp_rename' expects parameter '@newname', which was not supplied.", err::ParameterNotSupplied, stmt.line);
            std::string obj = textArg(*o, stmt), nn = textArg(*n, stmt), kind = k ? textArg(*k, stmt) : std::string();
            SchemaEditor ed(*s_.catalog, s_.state);
            atomically(stmt, [&] { ed.rename(obj, nn, kind); });
            said("Caution: Changing any part of an object name could break scripts and stored procedures.");
            return false;
        }
        if (proc == "sp_getapplock" || proc == "sp_releaseapplock") {
            const ExecArg *r = argNamed(stmt, "@resource", 0);
            if (!r) throw SqlError("Procedure or function '" + proc + "' expects parameter '@Resource', which was not supplied.", err::ParameterNotSupplied, stmt.line);
            std::string resource = textArg(*r, stmt);
            if (proc == "sp_releaseapplock") {
                s_.releaseAppLock(resource);
                return false;
            }
            const ExecArg *mode = argNamed(stmt, "@lockmode", 1);
            const ExecArg *owner = argNamed(stmt, "@lockowner", 2);
            const ExecArg *timeout = argNamed(stmt, "@locktimeout", 3);
            std::string m = mode ? upper(textArg(*mode, stmt)) : std::string();
            if (m != "EXCLUSIVE")
                throw SqlError("The construct 'sp_getapplock with a lock mode other than Exclusive' is not supported by the embedded engine.",
                               err::NotSupported, stmt.line);
            if (!owner || upper(textArg(*owner, stmt)) != "SESSION")
                throw SqlError("The construct 'sp_getapplock owned by a transaction' is not supported by the embedded engine.",
                               err::NotSupported, stmt.line);
            int ms = -1;
            if (timeout) ms = static_cast<int>(evalValue(*timeout->value, nullptr, &stmt).asInt());
            s_.getAppLock(resource, ms);
            return false;
        }
        if (proc == "sp_executesql") {
            if (stmt.args.empty()) throw SqlError("Procedure expects parameter '@statement', which was not supplied.", err::ParameterNotSupplied, stmt.line);
            std::string sql = textArg(stmt.args[0], stmt);
            // declare the parameters of the inner text from the values given after the definition list
            for (size_t i = 2; i < stmt.args.size(); ++i) {
                const ExecArg &a = stmt.args[i];
                if (a.name.empty())
                    throw SqlError("The construct 'sp_executesql with positional parameter values' is not supported by the embedded engine.",
                                   err::NotSupported, stmt.line);
                Value v = evalValue(*a.value, nullptr, &stmt);
                s_.state.variables[lower(a.name)] = Variable{naturalType(v), v};
            }
            pushDynamic(sql);
            return false;
        }
        if (proc == "sp_helptext") return runHelpText(stmt);
        if (proc == "dbcc checkident") return runCheckIdent(stmt);
        ProcedureStore store(*s_.catalog, s_.state, s_.procedures);
        auto def = store.find(stmt.procedure);
        if (!def) throw SqlError("Could not find stored procedure '" + stmt.procedure.object + "'.", err::ProcedureNotFound, stmt.line);
        callProcedure(stmt, std::move(def));
        return false;
    }

#include "session_control.inc"

    // DBCC CHECKIDENT: shows, corrects (plain or RESEED without a value) or sets (RESEED n) the
    // table's current identity value, with SQL Server's informational messages.
    bool runCheckIdent(const Stmt &stmt)
    {
        std::string name = textArg(stmt.args.at(0), stmt);
        auto r = s_.catalog->tryResolve(parseObjectName(name), s_.state.database);
        if (!r || r->catalogView || r->view)
            throw SqlError("Cannot find a table or object with the name \"" + name + "\". Check the system catalog.", err::TableNotFound,
                           stmt.line);
        const ColumnMeta *c = r->meta->identityColumn();
        if (!c) throw SqlError("'" + plainName(r->meta->name) + "' does not contain an identity column.", err::NoIdentityColumn, stmt.line);
        auto shown = [](const std::optional<int64_t> &v) { return v ? std::to_string(*v) : std::string("NULL"); };
        std::vector<std::string> out;
        atomically(stmt, [&] {
            std::optional<int64_t> current = s_.identities.current(s_.db, r->schema, r->meta->name, r->meta->id, c->increment);
            if (stmt.option == "RESEED" && stmt.args.size() > 1) {
                Value v = evalValue(*stmt.args[1].value, nullptr, &stmt);
                if (v.isNull()) throw SqlError("Parameter 3 is incorrect for this DBCC statement.", err::InvalidDbccParameter, stmt.line);
                s_.identities.reseed(s_.db, r->schema, r->meta->name, r->meta->id, v.asInt(), c->increment, !current);
                out.push_back("Checking identity information: current identity value '" + shown(current) + "'.");
                return;
            }
            std::optional<int64_t> column;
            {
                SqliteStmt q(s_.db, std::string("SELECT ") + (c->increment > 0 ? "max(" : "min(") + quoteIdent(c->name) +
                                        ") FROM " + quoteIdent(r->schema) + "." + quoteIdent(r->meta->name));
                if (q.step() && !q.isNull(0)) column = q.integer(0);
            }
            out.push_back("Checking identity information: current identity value '" + shown(current) +
                          "', current column value '" + shown(column) + "'.");
            bool behind = column && (!current || (c->increment > 0 ? *current < *column : *current > *column));
            if (stmt.option != "NORESEED" && behind)
                s_.identities.reseed(s_.db, r->schema, r->meta->name, r->meta->id, *column, c->increment, false);
        });
        bool quiet = false;
        for (const auto &w : stmt.names) quiet |= w == "NO_INFOMSGS";
        if (!quiet) {
            for (auto &m : out) said(std::move(m));
            said("DBCC execution completed. If DBCC printed error messages, contact your system administrator.");
        }
        return false;
    }


    SessionImpl &s_;
    std::string sql_;
    Params params_;
    std::vector<Token> tokens_;
    std::shared_ptr<const Plan> plan_;  // a kept translation that runs this batch
    bool planRan_ = false;
    size_t preludeAt_ = 0;              // the plan's SET options already run
    std::string recordKey_;             // where to keep this batch's translation, if it can be kept
    size_t recordIndex_ = 0;            // the statement whose translation is kept
    std::vector<size_t> literalTokens_;
    std::shared_ptr<std::vector<StmtPtr>> stmts_; // shared with a plan kept from this batch
    // Batches longer than this are read statement by statement (reader_, streamed_) and not kept.
    static constexpr size_t kStreamFrom = 64 * 1024;
    std::unique_ptr<StatementReader> reader_;
    StmtPtr streamed_;
    std::vector<std::vector<StmtPtr>> nested_;
    std::vector<Frame> frames_;
    bool started_ = false;
    bool dead_ = false;
    bool resumable_ = false;   // the error just thrown ended only its statement: next() goes on
    bool raised_ = false;      // the error being thrown comes from RAISERROR
    bool thrown_ = false;      // ... from THROW
    bool innerScope_ = false;  // ... from reading a dynamic batch, which is a scope of its own
    int statementError_ = 0;   // @@ERROR after the statement that runs (RAISERROR WITH SETERROR)
    std::set<const Declaration *> declared_; // DECLAREs that have run (a loop runs them again)
    SqliteStmt cursor_;
    std::shared_ptr<const Plan> cursorPlan_; // the plan whose statement cursor_ is
    const sqlite3_stmt *cursorPlanStmt_ = nullptr;
    bool pending_ = false;
    bool outputStatement_ = false;
    int64_t fetched_ = 0;
    const Stmt *current_ = nullptr;
    std::vector<ColumnInfo> columns_;
    int64_t rowsAffected_ = -1;
    bool fired_ = false;       // a statement of this batch fired triggers (its translation is not kept)
    bool ownRollbackPending_ = false; // a failed statement's own transaction is to be rolled back
    std::vector<std::shared_ptr<const ProcedureDef>> keepAlive_; // trigger bodies the frames run
    std::vector<std::string> messages_;
    std::vector<Notice> notices_;

    bool terminated_ = false; // "The statement has been terminated." is due at the next call of next()
    void noteTerminated(const SqlError &e)
    {
        if (!resumable_ || !current_) return;
        if (current_->kind != StmtKind::Insert && current_->kind != StmtKind::Update && current_->kind != StmtKind::Delete)
            return;
        switch (e.number()) {
        case err::PrimaryKey: case err::UniqueIndex: case err::ConstraintConflict: case err::NullInsert:
        case err::Truncation: case err::TruncationOfValue: case err::ArithOverflow: case err::DivideByZero:
            terminated_ = true;
            break;
        default: break;
        }
    }

    // A message for the client (PRINT and the like), kept in both lists.
    void said(std::string text)
    {
        notices_.push_back({text, -1});
        messages_.push_back(std::move(text));
    }
    // The row count of a statement, as the server reports it unless SET NOCOUNT is ON.
    void counted(int64_t rows)
    {
        if (!s_.state.nocount) notices_.push_back({std::string(), rows});
    }
};

// ---- Session -----------------------------------------------------------------------------------

Session::Session(std::shared_ptr<Instance> instance, const std::string &database)
    : impl_(std::make_unique<SessionImpl>(std::move(instance), database))
{
}

Session::~Session() = default;

std::unique_ptr<Batch> Session::execute(std::string_view sql, const Params &params)
{
    if (impl_->active) impl_->active->cancel(); // a new batch ends the previous one, as a cancel would
    impl_->cancelRequested = false;              // a cancel asked for before this batch is not for it
    auto b = std::make_unique<BatchImpl>(*impl_, std::string(sql), params);
    impl_->active = b.get();
    return b;
}

int64_t Session::exec(std::string_view sql, const Params &params)
{
    auto b = execute(sql, params);
    std::vector<Value> row;
    while (b->next())
        while (b->fetch(row)) {}
    return b->rowsAffected();
}

void Session::cancel()
{
    impl_->cancelRequested = true;
    sqlite3_interrupt(impl_->db);
}

std::string Session::currentDatabase() const
{
    return impl_->state.database;
}

bool Session::inTransaction() const
{
    return impl_->state.trancount > 0;
}

Instance &Session::instance() const
{
    return *impl_->instance;
}

void Session::setClock(std::function<std::string()> now)
{
    impl_->clock = std::move(now);
}

std::string Session::storageSetting(const std::string &pragma) const
{
    static const char *const known[] = {"journal_mode", "synchronous", "temp_store", "cache_size"};
    bool ok = false;
    for (const char *k : known) ok = ok || pragma == k;
    if (!ok) throw SqlError("Unknown storage setting '" + pragma + "'.", err::General);
    const bool perFile = pragma != "temp_store";
    std::string sql = "PRAGMA ";
    if (perFile) sql += quoteIdent(impl_->catalog->schemaOf(impl_->state.database)) + ".";
    sql += pragma;
    SqliteStmt st(impl_->db, sql);
    if (!st.step()) return std::string();
    const Value v = st.column(0);
    return v.kind() == Value::Kind::Text ? v.asText() : std::to_string(v.asInt());
}

} // namespace vantiro::engine
