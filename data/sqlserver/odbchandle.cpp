#include "data/sqlserver/odbchandle.h"

#include "data/dberror.h"

#include <mutex>

namespace vantiro::data::odbc {

QList<DiagRecord> diagnostics(SQLSMALLINT handleType, SQLHANDLE handle)
{
    QList<DiagRecord> records;
    if (handle == SQL_NULL_HANDLE)
        return records;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, nullptr, 0, &length);
        if (!succeeded(rc))
            break;
        QList<SQLWCHAR> text(qsizetype(length) + 1, 0);
        rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(), SQLSMALLINT(text.size()), &length);
        if (!succeeded(rc))
            break;
        DiagRecord r;
        r.state = fromWide(state, 5);
        r.native = int(native);
        r.text = fromWide(text.data(), qMin<qsizetype>(length, text.size() - 1)).trimmed();
        records.append(r);
    }
    return records;
}

std::shared_ptr<Handle> environment()
{
    static std::mutex mutex;
    static std::weak_ptr<Handle> shared;
    std::lock_guard lock(mutex);
    if (auto env = shared.lock())
        return env;
    SQLHANDLE h = SQL_NULL_HANDLE;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
        throw DbError(QStringLiteral("Não foi possível iniciar o ODBC."));
    auto env = std::make_shared<Handle>(SQL_HANDLE_ENV, h);
    if (!succeeded(SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        throw DbError(QStringLiteral("O gerenciador ODBC não aceita a versão 3 da interface."));
    shared = env;
    return env;
}

} // namespace vantiro::data::odbc
