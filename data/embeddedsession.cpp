#include "data/embeddedsession.h"

#include "data/embeddedresult.h"
#include "data/embeddedvalues.h"

namespace vantiro::data {

EmbeddedSession::EmbeddedSession(std::shared_ptr<engine::Instance> instance, std::unique_ptr<engine::Session> session)
    : instance_(std::move(instance)), session_(std::move(session))
{
}

EmbeddedSession::~EmbeddedSession() = default;

QString EmbeddedSession::useStatement(const QString &database)
{
    QString name = database;
    name.replace(QLatin1String("]"), QLatin1String("]]"));
    return QStringLiteral("USE [%1]").arg(name);
}

void EmbeddedSession::detachActive()
{
    if (EmbeddedResult *r = active_) {
        active_ = nullptr;
        r->detach();
    }
}

void EmbeddedSession::forget(EmbeddedResult *result)
{
    if (active_ == result)
        active_ = nullptr;
}

std::unique_ptr<ProviderResult> EmbeddedSession::execute(const QString &sql, const Parameters &params)
{
    detachActive();
    const engine::Params engineParams = embedded::toEngineParams(params);
    const std::string text = sql.toStdString();
    auto batch = embedded::callEngine([&] { return session_->execute(text, engineParams); });
    auto result = std::make_unique<EmbeddedResult>(shared_from_this(), std::move(batch));
    active_ = result.get();
    return result;
}

void EmbeddedSession::run(const QString &sql)
{
    detachActive();
    const std::string text = sql.toStdString();
    embedded::callEngine([&] { return session_->exec(text); });
}

QString EmbeddedSession::currentDatabase() const
{
    return QString::fromStdString(session_->currentDatabase());
}

void EmbeddedSession::useDatabase(const QString &name)
{
    run(useStatement(name));
}

void EmbeddedSession::beginTransaction()
{
    run(QStringLiteral("BEGIN TRANSACTION"));
}

void EmbeddedSession::commitTransaction()
{
    run(QStringLiteral("COMMIT TRANSACTION"));
}

void EmbeddedSession::rollbackTransaction()
{
    run(QStringLiteral("ROLLBACK TRANSACTION"));
}

void EmbeddedSession::cancel()
{
    session_->cancel();
}

bool EmbeddedSession::inTransaction() const
{
    return session_->inTransaction();
}

} // namespace vantiro::data
