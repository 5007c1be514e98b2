// The providers this build knows, by name. Connection looks its provider up here, so a new
// provider only has to be added to the registry to become selectable everywhere.
#pragma once

#include "data/provider.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

namespace vantiro::data {

class ProviderRegistry {
public:
    // The application-wide registry, holding the built-in providers from its first use.
    static ProviderRegistry &instance();

    static QString defaultProviderName(); // "Embutido"

    // Adds a provider, replacing one registered under the same name.
    void add(std::shared_ptr<Provider> provider);

    // The provider of that name (case-insensitive), or nullptr when none is registered.
    std::shared_ptr<Provider> find(const QString &name) const;

    // Like find(), but an unknown name throws DbError; an empty name means the default provider.
    std::shared_ptr<Provider> provider(const QString &name) const;

    // Registered names, the default first, the others in registration order.
    QStringList names() const;

    ProviderRegistry();
    ProviderRegistry(const ProviderRegistry &) = delete;
    ProviderRegistry &operator=(const ProviderRegistry &) = delete;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Provider>> providers_;
};

} // namespace vantiro::data
