#include "data/providerregistry.h"

#include "data/dberror.h"
#include "data/embeddedprovider.h"
#include "data/sqlserver/sqlserverprovider.h"

namespace vantiro::data {

namespace {

// Providers compiled into this build; callers choose one by name.
void registerBuiltInProviders(ProviderRegistry &registry)
{
    registry.add(std::make_shared<EmbeddedProvider>());
    registry.add(std::make_shared<SqlServerProvider>());
}

} // namespace

ProviderRegistry::ProviderRegistry() = default;

ProviderRegistry &ProviderRegistry::instance()
{
    static ProviderRegistry *registry = [] {
        auto *r = new ProviderRegistry;
        registerBuiltInProviders(*r);
        return r;
    }();
    return *registry;
}

QString ProviderRegistry::defaultProviderName()
{
    return EmbeddedProvider::Name;
}

void ProviderRegistry::add(std::shared_ptr<Provider> provider)
{
    if (!provider)
        return;
    std::lock_guard lock(mutex_);
    const QString name = provider->name();
    for (auto &p : providers_) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0) {
            p = std::move(provider);
            return;
        }
    }
    providers_.push_back(std::move(provider));
}

std::shared_ptr<Provider> ProviderRegistry::find(const QString &name) const
{
    std::lock_guard lock(mutex_);
    for (const auto &p : providers_) {
        if (p->name().compare(name, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

std::shared_ptr<Provider> ProviderRegistry::provider(const QString &name) const
{
    const QString wanted = name.trimmed().isEmpty() ? defaultProviderName() : name.trimmed();
    if (auto p = find(wanted))
        return p;
    throw DbError(QStringLiteral("Provedor de banco de dados desconhecido: \"%1\".").arg(wanted));
}

QStringList ProviderRegistry::names() const
{
    std::lock_guard lock(mutex_);
    QStringList result;
    const QString def = defaultProviderName();
    for (const auto &p : providers_) {
        if (p->name().compare(def, Qt::CaseInsensitive) == 0)
            result.prepend(p->name());
        else
            result.append(p->name());
    }
    return result;
}

} // namespace vantiro::data
