// What a database provider offers the data layer. Connection, Query and the layers above talk
// only to these interfaces; the provider behind them ("Embutido" or "SQL Server") is a
// connection setting chosen by name through ProviderRegistry.
//
// Every method may throw DbError carrying the server's message text and error number.
#pragma once

#include "data/fieldinfo.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace vantiro::data {

struct ConnectionSettings {
    QString server;   // what to connect to; for "Embutido" the instance folder
    QString userName;
    QString password;
    QString database; // selected after opening when not empty
    QString encryption; // SQL Server: "require" (when empty), "request" or "off"; unused by "Embutido"
};

// One thing the server told the client while a batch ran: a message (PRINT text and the like,
// `rows` -1) or the row count of one statement (`rows` >= 0, `text` empty).
struct ResultNotice {
    QString text;
    qint64 rows = -1;
    bool operator==(const ResultNotice &) const = default;
};
using ResultNotices = QList<ResultNotice>;

// Named parameters of a batch: names without '@' (the SQL writes @Name), in binding order.
using Parameters = QList<QPair<QString, QVariant>>;

// The outcome of one batch. Statements run as the caller advances:
//   while (result->nextResultSet()) { fields(); while (result->fetch(row)) ...; }
// Rows are produced one at a time, so a huge result set is never held whole.
class ProviderResult {
public:
    virtual ~ProviderResult() = default;

    // Moves to the first (then the next) result set, running the statements before it.
    // False when the batch has ended; every statement has run by then.
    virtual bool nextResultSet() = 0;

    // Columns of the current result set (empty before the first one and after the last).
    virtual const FieldList &fields() const = 0;

    // Reads the next row of the current result set into `row`, one QVariant per field;
    // false when the result set has no more rows.
    virtual bool fetch(QVariantList &row) = 0;

    // Rows affected by the most recent INSERT/UPDATE/DELETE/SELECT INTO run so far; -1 if none.
    virtual qint64 rowsAffected() const = 0;

    // PRINT output and informational messages produced so far, in order.
    virtual QStringList messages() const = 0;

    // The messages and the row count of each statement so far, in the order the server sent
    // them. Where a provider cannot tell the counts apart, only the messages.
    virtual ResultNotices notices() const
    {
        ResultNotices all;
        for (const QString &m : messages())
            all.append({m, -1});
        return all;
    }

    // True when the provider knows that the current result set comes from the batch's last
    // statement (no other result set can follow); false when it cannot tell.
    virtual bool fromLastStatement() const { return false; }
};

// One open server session. Settings made on it (SET options, #temp tables, the current
// database, an open transaction) belong to the session, whoever holds it.
class ProviderSession {
public:
    virtual ~ProviderSession() = default;

    // Starts a batch. A session runs one batch at a time: starting another first reads whatever
    // the previous one still has pending into memory, so a result still being read stays valid.
    virtual std::unique_ptr<ProviderResult> execute(const QString &sql, const Parameters &params = {}) = 0;

    virtual QString currentDatabase() const = 0;
    virtual void useDatabase(const QString &name) = 0;

    virtual void beginTransaction() = 0;
    virtual void commitTransaction() = 0;
    virtual void rollbackTransaction() = 0;
    virtual bool inTransaction() const = 0;

    // Stops the batch running on this session. The one call that may come from another thread
    // while a batch runs; the batch then fails with the server's cancel error.
    virtual void cancel() = 0;
};

class Provider {
public:
    virtual ~Provider() = default;
    virtual QString name() const = 0;
    // Opens a session; throws DbError with the server's text when it cannot.
    virtual std::shared_ptr<ProviderSession> openSession(const ConnectionSettings &settings) = 0;
};

} // namespace vantiro::data
