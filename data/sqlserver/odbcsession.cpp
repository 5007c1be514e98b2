#include "data/sqlserver/odbcsession.h"

#include "data/sqlserver/odbcresult.h"

namespace vantiro::data {

using odbc::succeeded;

OdbcSession::OdbcSession(std::shared_ptr<odbc::Handle> environment, Options options)
    : environment_(std::move(environment)), options_(std::move(options))
{
}

std::shared_ptr<OdbcSession> OdbcSession::open(const QString &connectionString, Options options)
{
    auto env = odbc::environment();
    std::shared_ptr<OdbcSession> session(new OdbcSession(env, std::move(options)));

    SQLHANDLE dbc = SQL_NULL_HANDLE;
    if (!succeeded(SQLAllocHandle(SQL_HANDLE_DBC, env->get(), &dbc)))
        throw session->error(SQL_HANDLE_ENV, env->get(), QStringLiteral("Não foi possível criar a conexão ODBC."));
    session->dbc_ = odbc::Handle(SQL_HANDLE_DBC, dbc);
    if (session->options_.loginTimeoutSeconds > 0)
        SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(SQLULEN(session->options_.loginTimeoutSeconds)), 0);

    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, odbc::wide(connectionString), SQL_NTS, nullptr, 0,
                                           nullptr, SQL_DRIVER_NOPROMPT);
    if (!succeeded(rc))
        throw session->error(SQL_HANDLE_DBC, dbc, QStringLiteral("Não foi possível conectar ao servidor."));
    session->connected_ = true;
    return session;
}

OdbcSession::~OdbcSession()
{
    if (connected_) {
        if (inTransaction_)
            SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), SQL_ROLLBACK);
        SQLDisconnect(dbc_.get());
    }
}

QString OdbcSession::clean(const QString &text) const
{
    return options_.cleanMessage ? options_.cleanMessage(text) : text;
}

DbError OdbcSession::error(SQLSMALLINT handleType, SQLHANDLE handle, const QString &fallback) const
{
    const QList<odbc::DiagRecord> records = odbc::diagnostics(handleType, handle);
    const odbc::DiagRecord *chosen = nullptr;
    for (const auto &r : records) {
        if (!r.isInformation() && r.native != 0) {
            chosen = &r;
            break;
        }
    }
    for (const auto &r : records) {
        if (!chosen && !r.isInformation())
            chosen = &r;
    }
    if (!chosen && !records.isEmpty())
        chosen = &records.first();
    if (!chosen)
        return DbError(fallback);
    return DbError(clean(chosen->text), chosen->native);
}

QStringList OdbcSession::information(SQLSMALLINT handleType, SQLHANDLE handle) const
{
    QStringList texts;
    for (const auto &r : odbc::diagnostics(handleType, handle)) {
        if (r.isInformation())
            texts << clean(r.text);
    }
    return texts;
}

void OdbcSession::detachActive()
{
    if (OdbcResult *r = active_) {
        active_ = nullptr;
        r->detach();
    }
}

void OdbcSession::setRunning(SQLHSTMT statement)
{
    const std::lock_guard<std::mutex> lock(runningMutex_);
    running_ = statement;
}

void OdbcSession::cancel()
{
    const std::lock_guard<std::mutex> lock(runningMutex_);
    if (running_ != SQL_NULL_HSTMT)
        SQLCancel(running_);
}

void OdbcSession::forget(OdbcResult *result)
{
    if (active_ == result)
        active_ = nullptr;
}

std::unique_ptr<ProviderResult> OdbcSession::execute(const QString &sql, const Parameters &params)
{
    detachActive();
    auto result = std::make_unique<OdbcResult>(shared_from_this());
    result->start(sql, params);
    active_ = result.get();
    return result;
}

QString OdbcSession::currentDatabase() const
{
    SQLWCHAR name[512] = {};
    SQLINTEGER length = 0;
    const SQLRETURN rc = SQLGetConnectAttrW(dbc_.get(), SQL_ATTR_CURRENT_CATALOG, name, sizeof name, &length);
    if (!succeeded(rc))
        throw error(SQL_HANDLE_DBC, dbc_.get(), QStringLiteral("O driver não informa o banco de dados atual."));
    const qsizetype chars = qBound<qsizetype>(0, length / qsizetype(sizeof(SQLWCHAR)), qsizetype(std::size(name)) - 1);
    return odbc::fromWide(name, chars);
}

void OdbcSession::useDatabase(const QString &name)
{
    detachActive();
    QString text = name;
    const SQLRETURN rc = SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_CURRENT_CATALOG, odbc::wide(text),
                                            SQLINTEGER(text.size() * qsizetype(sizeof(SQLWCHAR))));
    if (!succeeded(rc))
        throw error(SQL_HANDLE_DBC, dbc_.get(), QStringLiteral("Não foi possível mudar de banco de dados."));
}

void OdbcSession::beginTransaction()
{
    detachActive();
    if (inTransaction_)
        throw DbError(QStringLiteral("Já existe uma transação aberta nesta conexão."));
    const SQLRETURN rc = SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT,
                                            reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!succeeded(rc))
        throw error(SQL_HANDLE_DBC, dbc_.get(), QStringLiteral("Não foi possível iniciar a transação."));
    inTransaction_ = true;
}

void OdbcSession::endTransaction(SQLSMALLINT completion)
{
    detachActive();
    if (!inTransaction_)
        throw DbError(QStringLiteral("Não há transação aberta nesta conexão."));
    if (!succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc_.get(), completion)))
        throw error(SQL_HANDLE_DBC, dbc_.get(), QStringLiteral("Não foi possível encerrar a transação."));
    inTransaction_ = false;
    if (!succeeded(SQLSetConnectAttrW(dbc_.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)))
        throw error(SQL_HANDLE_DBC, dbc_.get(), QStringLiteral("Não foi possível voltar à confirmação automática."));
}

void OdbcSession::commitTransaction()
{
    endTransaction(SQL_COMMIT);
}

void OdbcSession::rollbackTransaction()
{
    endTransaction(SQL_ROLLBACK);
}

} // namespace vantiro::data
