// A session of the embedded engine seen through the provider interface.
#pragma once

#include "data/provider.h"
#include "engine/session.h"

#include <memory>
#include <string>

namespace vantiro::data {

class EmbeddedResult;

class EmbeddedSession : public ProviderSession, public std::enable_shared_from_this<EmbeddedSession> {
public:
    EmbeddedSession(std::shared_ptr<engine::Instance> instance, std::unique_ptr<engine::Session> session);
    ~EmbeddedSession() override;

    std::unique_ptr<ProviderResult> execute(const QString &sql, const Parameters &params = {}) override;

    QString currentDatabase() const override;
    void useDatabase(const QString &name) override;

    void beginTransaction() override;
    void commitTransaction() override;
    void rollbackTransaction() override;
    bool inTransaction() const override;
    void cancel() override;

    engine::Session &engineSession() { return *session_; }

    // "USE [name]" with any ']' in the name doubled.
    static QString useStatement(const QString &database);

private:
    friend class EmbeddedResult;

    // The engine runs one batch per session: the one still being read is moved to memory first.
    void detachActive();
    void forget(EmbeddedResult *result);
    void run(const QString &sql);

    std::shared_ptr<engine::Instance> instance_;
    std::unique_ptr<engine::Session> session_;
    EmbeddedResult *active_ = nullptr;
};

} // namespace vantiro::data
