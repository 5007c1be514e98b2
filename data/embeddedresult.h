// One batch running on the embedded engine, read row by row as the caller asks.
#pragma once

#include "data/bufferedresult.h"
#include "data/provider.h"
#include "engine/session.h"

#include <memory>
#include <vector>

namespace vantiro::data {

class EmbeddedSession;

class EmbeddedResult : public ProviderResult {
public:
    EmbeddedResult(std::shared_ptr<EmbeddedSession> session, std::unique_ptr<engine::Batch> batch);
    ~EmbeddedResult() override;
    EmbeddedResult(const EmbeddedResult &) = delete;
    EmbeddedResult &operator=(const EmbeddedResult &) = delete;

    bool nextResultSet() override;
    const FieldList &fields() const override;
    bool fetch(QVariantList &row) override;
    qint64 rowsAffected() const override;
    QStringList messages() const override;
    ResultNotices notices() const override;
    bool fromLastStatement() const override;

    // Reads everything the batch still has into memory and lets go of it, so that the session
    // can start another batch while this result is still being read.
    void detach();

private:
    void release(); // the batch is over (ended, failed or detached)

    std::shared_ptr<EmbeddedSession> session_;
    std::unique_ptr<engine::Batch> batch_;
    std::unique_ptr<BufferedResult> buffer_; // after detach()
    bool onSet_ = false;
    FieldList fields_;
    std::vector<engine::TypeSpec> types_;
    std::vector<engine::Value> row_;
    qint64 rowsAffected_ = -1;
    QStringList messages_;
    ResultNotices notices_;
};

} // namespace vantiro::data
