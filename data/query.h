// A T-SQL batch run on a Connection, with named parameters, and a cursor over its result.
//
//   Query q(&connection);
//   q.setSql("SELECT Nome, Valor FROM Entregas WHERE Nome LIKE @Nome");
//   q.bindValue("Nome", "Ana%");
//   for (q.open(); !q.isEof(); q.next())
//       use(q.value("Nome").toString(), q.value("Valor").toDouble());
//
// open() positions on the first row of the batch's first result set. When statements follow
// that result set in the batch, the set is read into memory and the rest of the batch is run
// before open() returns, so they can never disturb the open cursor; when the set comes from the
// last statement its rows are read from the server as the cursor advances.
//
// Every failure throws DbError carrying the server's message and number; lastError() keeps the
// message of the last one.
#pragma once

#include "data/fieldinfo.h"
#include "data/provider.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vantiro::data {

class Connection;
class DbError;

class Query {
public:
    explicit Query(Connection *connection = nullptr);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    Connection *connection() const;
    void setConnection(Connection *connection);

    // Setting the SQL closes the query; bound values are kept.
    void setSql(const QString &sql);
    QString sql() const { return sql_; }

    // Binds @name (given without '@'; names match case-insensitively). Values travel as
    // parameters, never as SQL text.
    void bindValue(const QString &name, const QVariant &value);
    QVariant boundValue(const QString &name) const;
    const Parameters &boundValues() const { return params_; }
    void clearBindings();

    // Runs the batch and positions on the first row of its first result set. A batch that
    // yields no result set leaves the query open with no fields, at its end.
    void open();
    // Runs the whole batch, discarding any rows; returns the rows affected by its last
    // INSERT/UPDATE/DELETE/SELECT INTO (-1 when it had none).
    qint64 execSql();
    void close();
    bool isOpen() const { return open_; }

    // Moves to the first row of the next result set of the batch; false when there is none.
    bool nextResultSet();

    bool isEof() const { return eof_; }
    // Moves to the next row; false (and isEof()) past the last one.
    bool next();

    // Values of the current row. At the end, a null value of the field's type. An index out of
    // range or an unknown field name throws DbError.
    QVariant value(int index) const;
    QVariant value(const QString &fieldName) const;
    QVariantList row() const { return row_; }

    int fieldCount() const { return int(fields_.size()); }
    const FieldList &fields() const { return fields_; }
    int fieldIndex(const QString &fieldName) const; // -1 when there is no such field

    // True when the current result set's rows are held in memory rather than read on demand.
    bool isBuffered() const { return buffered_; }

    qint64 rowsAffected() const;
    QStringList messages() const;
    // Messages and per-statement row counts of the batch so far, in order.
    ResultNotices notices() const;

    // Reads the rest of the batch into memory (the current set from the current row on, and every
    // later set), so that the cursor no longer needs the session. An error of the batch is raised
    // here. Nothing changes when the batch is already in memory.
    void readAhead();

    QString lastError() const { return lastError_; }
    int lastErrorNumber() const { return lastErrorNumber_; }

private:
    std::shared_ptr<ProviderSession> session() const;
    void enterResultSet();
    [[noreturn]] void fail(const DbError &error);

    QPointer<Connection> connection_;
    QString sql_;
    Parameters params_;

    std::unique_ptr<ProviderResult> result_;
    FieldList fields_;
    QVariantList row_;
    bool open_ = false;
    bool eof_ = true;
    bool buffered_ = false;
    qint64 rowsAffected_ = -1;
    QStringList messages_;
    ResultNotices notices_;
    QString lastError_;
    int lastErrorNumber_ = 0;
};

} // namespace vantiro::data
