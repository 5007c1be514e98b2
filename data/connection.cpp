#include "data/connection.h"

#include "data/dberror.h"
#include "data/providerregistry.h"

namespace vantiro::data {

Connection::Connection(QObject *parent)
    : QObject(parent), providerName_(ProviderRegistry::defaultProviderName())
{
}

Connection::~Connection() = default;

void Connection::setProviderName(const QString &name)
{
    providerName_ = name.trimmed().isEmpty() ? ProviderRegistry::defaultProviderName() : name.trimmed();
}

void Connection::attach(std::shared_ptr<ProviderSession> session)
{
    const bool wasConnected = isConnected();
    session_ = std::move(session);
    if (wasConnected)
        emit disconnected();
    emit connected();
}

void Connection::setConnected(bool connect)
{
    if (connect == isConnected())
        return;
    if (connect) {
        auto provider = ProviderRegistry::instance().provider(providerName_);
        attach(provider->openSession(settings_));
    } else {
        session_.reset();
        emit disconnected();
    }
}

QString Connection::connectionString() const
{
    return QStringLiteral("Provider=%1;Server=%2;User ID=%3;Database=%4")
        .arg(providerName_, settings_.server, settings_.userName, settings_.database);
}

void Connection::copySettingsFrom(const Connection &other)
{
    providerName_ = other.providerName_;
    settings_ = other.settings_;
}

void Connection::assignConnect(Connection &other)
{
    if (&other == this)
        return;
    if (!other.isConnected())
        throw DbError(QStringLiteral("A conexão a compartilhar não está aberta."));
    copySettingsFrom(other);
    attach(other.session_);
}

void Connection::selectDatabase(const QString &name)
{
    if (session_)
        session_->useDatabase(name);
    settings_.database = name;
}

QString Connection::currentDatabase() const
{
    return session_ ? session_->currentDatabase() : settings_.database;
}

void Connection::beginTransaction()
{
    session()->beginTransaction();
}

void Connection::commit()
{
    session()->commitTransaction();
}

void Connection::rollback()
{
    session()->rollbackTransaction();
}

bool Connection::inTransaction() const
{
    return session_ && session_->inTransaction();
}

std::shared_ptr<ProviderSession> Connection::session() const
{
    if (!session_)
        throw DbError(QStringLiteral("A conexão com o banco de dados não está aberta."));
    return session_;
}

} // namespace vantiro::data
