#include "data/applock.h"

#include "data/query.h"

namespace vantiro::data {

namespace {

QString literal(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

} // namespace

QString AppLock::takeStatement(const QString &resource, int timeoutMs)
{
    return QStringLiteral("EXEC sp_getapplock @Resource = ") + literal(resource) +
           QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = ") +
           QString::number(timeoutMs);
}

QString AppLock::releaseStatement(const QString &resource)
{
    return QStringLiteral("EXEC sp_releaseapplock @Resource = ") + literal(resource) +
           QStringLiteral(", @LockOwner = 'Session'");
}

AppLock::AppLock(Connection &connection, const QString &resource, int timeoutMs)
    : connection_(connection), resource_(resource)
{
    Query q(&connection_);
    q.setSql(takeStatement(resource_, timeoutMs));
    q.execSql();
}

AppLock::~AppLock()
{
    try {
        if (!connection_.isConnected()) return;
        Query q(&connection_);
        q.setSql(releaseStatement(resource_));
        q.execSql();
    } catch (...) {
        // the session ending gives the lock back as well
    }
}

} // namespace vantiro::data
