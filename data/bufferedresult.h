// A batch outcome held wholly in memory: its result sets, rows affected and messages, and the
// error that stopped it, if any, raised at the point where it happened.
#pragma once

#include "data/dberror.h"
#include "data/provider.h"

#include <QList>

#include <memory>
#include <optional>

namespace vantiro::data {

class BufferedResult : public ProviderResult {
public:
    BufferedResult() = default;

    // Reads everything `source` still has: when `fromCurrentSet`, the rest of the result set it
    // is positioned on, then every later result set, running the batch to its end. An error of
    // the batch is kept and raised when the reader gets to it. The result is positioned before
    // its first set; the rest of the current set, if taken, is that first set.
    static std::unique_ptr<BufferedResult> drain(ProviderResult &source, bool fromCurrentSet);

    // The same, positioned as `source` was: on the rest of its current set when `onSet`, before
    // the next set otherwise. A provider's result detaches with it and answers from memory.
    static std::unique_ptr<BufferedResult> takeOver(ProviderResult &source, bool onSet);

    // The error that stopped the batch, if one did.
    std::optional<DbError> error() const;

    bool nextResultSet() override;
    const FieldList &fields() const override;
    bool fetch(QVariantList &row) override;
    qint64 rowsAffected() const override { return rowsAffected_; }
    QStringList messages() const override { return messages_; }
    ResultNotices notices() const override { return notices_; }

private:
    struct Set {
        FieldList fields;
        QList<QVariantList> rows;
        std::optional<DbError> error; // raised after the rows, when reading past them
    };

    // Reads the rest of the source's current set; false when the batch failed while reading.
    bool takeSet(ProviderResult &source, Set &set);

    QList<Set> sets_;
    std::optional<DbError> trailingError_; // raised when moving past the last set
    qsizetype current_ = -1;
    qsizetype row_ = 0;
    qint64 rowsAffected_ = -1;
    QStringList messages_;
    ResultNotices notices_;
};

} // namespace vantiro::data
