#include "data/applock.h"

#include "data/query.h"
#include "data/sqltext.h"

namespace vantiro::data {

QString AppLock::takeStatement(const QString &resource, int timeoutMs)
{
    return QStringLiteral("EXEC sp_getapplock @Resource = ") + quotedLiteral(resource) +
           QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Session', @LockTimeout = ") +
           QString::number(timeoutMs);
}

QString AppLock::releaseStatement(const QString &resource)
{
    return QStringLiteral("EXEC sp_releaseapplock @Resource = ") + quotedLiteral(resource) +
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
