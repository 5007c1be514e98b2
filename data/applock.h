// A turn on a piece of work shared by every application on the same server: an exclusive
// application lock owned by the connection's session, taken on construction and given back on
// destruction. Applications starting together on a fresh database take turns on creating and
// provisioning it, so none meets the other's half-made tables.
#pragma once

#include "data/connection.h"

#include <QString>

namespace vantiro::data {

class AppLock {
public:
    // Waits up to `timeoutMs` for the turn; throws DbError when it does not come.
    AppLock(Connection &connection, const QString &resource, int timeoutMs = 60000);
    ~AppLock();
    AppLock(const AppLock &) = delete;
    AppLock &operator=(const AppLock &) = delete;

    static QString takeStatement(const QString &resource, int timeoutMs);
    static QString releaseStatement(const QString &resource);

private:
    Connection &connection_;
    QString resource_;
};

} // namespace vantiro::data
