// A database session over ODBC (unixODBC), behind the provider interface. It takes a complete
// connection string, so it serves any ODBC driver; what is particular to one (how its connection
// string is written, how its messages read) stays with the provider that uses it.
#pragma once

#include "data/dberror.h"
#include "data/provider.h"
#include "data/sqlserver/odbchandle.h"

#include <functional>
#include <memory>
#include <mutex>

namespace vantiro::data {

class OdbcResult;

struct OdbcSessionOptions {
    // Turns a driver's message into the text shown to the user; kept as it is when empty.
    std::function<QString(const QString &)> cleanMessage;
    int loginTimeoutSeconds = 15;
};

class OdbcSession : public ProviderSession, public std::enable_shared_from_this<OdbcSession> {
public:
    using Options = OdbcSessionOptions;

    // Connects with `connectionString` (the string is not kept: it may hold a password).
    // Throws DbError with the driver's message when it cannot.
    static std::shared_ptr<OdbcSession> open(const QString &connectionString, Options options = {});

    ~OdbcSession() override;
    OdbcSession(const OdbcSession &) = delete;
    OdbcSession &operator=(const OdbcSession &) = delete;

    // Runs a batch; @Name in the SQL stands for the parameter of that name, sent as an ODBC
    // parameter. Rows are fetched from the driver one at a time as the result is read.
    std::unique_ptr<ProviderResult> execute(const QString &sql, const Parameters &params = {}) override;

    // The driver's current catalog, which follows USE statements run in batches.
    QString currentDatabase() const override;
    void useDatabase(const QString &name) override;

    // Manual-commit mode between begin and commit/rollback.
    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return inTransaction_; }
    // SQLCancel on the statement of the batch that is running, from any thread.
    void cancel() override;

    // The error described by the diagnostics `handle` holds: the first record carrying a native
    // error number, else the first error record; `fallback` when there is none.
    DbError error(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback) const;
    // Informational records of `handle` (PRINT text and the like), cleaned, in order.
    QStringList information(SQLSMALLINT handleType, SQLHANDLE handle) const;
    QString clean(const QString &text) const;

    SQLHDBC connectionHandle() const { return dbc_.get(); }

private:
    friend class OdbcResult;

    OdbcSession(std::shared_ptr<odbc::Handle> environment, Options options);

    // One statement at a time: the result still being read is moved to memory first.
    void detachActive();
    void forget(OdbcResult *result);
    void endTransaction(SQLSMALLINT completion);
    // The statement handle a cancel goes to; null between batches.
    void setRunning(SQLHSTMT statement);

    std::shared_ptr<odbc::Handle> environment_;
    odbc::Handle dbc_;
    Options options_;
    bool connected_ = false;
    bool inTransaction_ = false;
    OdbcResult *active_ = nullptr;
    std::mutex runningMutex_;
    SQLHSTMT running_ = SQL_NULL_HSTMT;
};

} // namespace vantiro::data
