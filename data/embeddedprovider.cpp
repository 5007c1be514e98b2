#include "data/embeddedprovider.h"

#include "data/dberror.h"
#include "data/embeddedsession.h"
#include "data/embeddedvalues.h"
#include "data/localzone.h"

#include <QDir>
#include <QFileInfo>

namespace vantiro::data {

std::shared_ptr<engine::Instance> EmbeddedProvider::instanceFor(const QString &folder)
{
    const QString key = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    std::lock_guard lock(mutex_);
    if (auto existing = instances_.value(key).lock())
        return existing;
    auto instance = embedded::callEngine(
        [&] { return engine::Instance::open(std::filesystem::path(key.toStdString())); });
    instances_.insert(key, instance);
    return instance;
}

std::shared_ptr<ProviderSession> EmbeddedProvider::openSession(const ConnectionSettings &settings)
{
    const QString folder = settings.server.trimmed();
    if (folder.isEmpty())
        throw DbError(QStringLiteral("Informe a pasta da instância do banco de dados embutido."));

    pinLocalTimeZone();
    auto instance = instanceFor(folder);
    auto engineSession = embedded::callEngine([&] { return std::make_unique<engine::Session>(instance); });
    auto session = std::make_shared<EmbeddedSession>(instance, std::move(engineSession));
    if (!settings.database.isEmpty())
        session->useDatabase(settings.database);
    return session;
}

} // namespace vantiro::data
