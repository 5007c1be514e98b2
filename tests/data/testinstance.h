// An embedded instance in a temporary folder, and connections to it, for the data layer tests.
#pragma once

#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantiro::data::test {

// A new connection (its own session) to the instance in `folder`, opened on `database` when given.
inline std::unique_ptr<Connection> connectTo(const QString &folder, const QString &database = QString())
{
    auto c = std::make_unique<Connection>();
    c->setServer(folder);
    c->setDatabase(database);
    c->setConnected(true);
    return c;
}

class TestInstance {
public:
    TestInstance() { QVERIFY2(dir_.isValid(), qPrintable(dir_.errorString())); }

    QString folder() const { return dir_.path(); }

    // A new connection (its own session) to the instance, opened on `database` when given.
    std::unique_ptr<Connection> connect(const QString &database = QString()) const
    {
        return connectTo(folder(), database);
    }

private:
    QTemporaryDir dir_;
};

// Runs a batch on `c`, failing the test with the server's message if it throws.
inline qint64 exec(Connection &c, const QString &sql, const Parameters &params = {})
{
    Query q(&c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
    return q.execSql();
}

// The first column of the first row of a batch's first result set.
inline QVariant scalar(Connection &c, const QString &sql, const Parameters &params = {})
{
    Query q(&c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
    q.open();
    return q.isEof() ? QVariant() : q.value(0);
}

// Every value of the first column of a batch's first result set, in order.
inline QVariantList column(Connection &c, const QString &sql, const Parameters &params = {})
{
    Query q(&c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.bindValue(name, value);
    QVariantList values;
    for (q.open(); !q.isEof(); q.next())
        values.append(q.value(0));
    return values;
}

} // namespace vantiro::data::test

// Runs `statement`, turning a DbError into a test failure that shows the server's message.
#define VT_TRY(statement)                                                                          \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const vantiro::data::DbError &e_) {                                               \
            QFAIL(qPrintable(QStringLiteral("DbError %1: %2").arg(e_.number()).arg(e_.message()))); \
        }                                                                                          \
    } while (false)
