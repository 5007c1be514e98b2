#include "data/sqlserver/sqlserverprovider.h"

#include "data/sqlserver/freetds.h"
#include "data/sqlserver/odbcsession.h"

namespace vantiro::data {

std::shared_ptr<ProviderSession> SqlServerProvider::openSession(const ConnectionSettings &settings)
{
    OdbcSession::Options options;
    options.cleanMessage = sqlserver::cleanMessage;
    options.loginTimeoutSeconds = LoginTimeoutSeconds;
    return OdbcSession::open(sqlserver::connectionString(settings), options);
}

} // namespace vantiro::data
