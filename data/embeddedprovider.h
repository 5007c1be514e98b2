// The "Embutido" provider: the embedded engine, running in this process on an instance folder.
// The server setting is the instance folder; user name and password are accepted and ignored,
// since an embedded instance has no logins.
#pragma once

#include "data/provider.h"
#include "engine/session.h"

#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

namespace vantiro::data {

class EmbeddedProvider : public Provider {
public:
    static constexpr const char *Name = "Embutido";

    QString name() const override { return QString::fromUtf8(Name); }
    std::shared_ptr<ProviderSession> openSession(const ConnectionSettings &settings) override;

private:
    // Sessions on the same folder share one engine instance while any of them is open.
    std::shared_ptr<engine::Instance> instanceFor(const QString &folder);

    std::mutex mutex_;
    QHash<QString, std::weak_ptr<engine::Instance>> instances_;
};

} // namespace vantiro::data
