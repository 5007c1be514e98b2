// The "SQL Server" provider: a SQL Server instance reached through unixODBC and FreeTDS's ODBC
// driver. The server setting is in SQL Server's notation ("host,port", "host\instance", a bare
// host); user name and password are a SQL Server login.
#pragma once

#include "data/provider.h"

namespace vantiro::data {

class SqlServerProvider : public Provider {
public:
    static constexpr const char *Name = "SQL Server";
    static constexpr int LoginTimeoutSeconds = 15;

    QString name() const override { return QString::fromUtf8(Name); }
    std::shared_ptr<ProviderSession> openSession(const ConnectionSettings &settings) override;
};

} // namespace vantiro::data
