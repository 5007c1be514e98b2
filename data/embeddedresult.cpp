#include "data/embeddedresult.h"

#include "data/embeddedsession.h"
#include "data/embeddedvalues.h"

namespace vantiro::data {

namespace {
const FieldList noFields;

ResultNotices noticesOf(const engine::Batch &batch)
{
    ResultNotices all;
    for (const auto &n : batch.notices())
        all.append({QString::fromStdString(n.text), n.rows});
    return all;
}
}

EmbeddedResult::EmbeddedResult(std::shared_ptr<EmbeddedSession> session, std::unique_ptr<engine::Batch> batch)
    : session_(std::move(session)), batch_(std::move(batch))
{
}

EmbeddedResult::~EmbeddedResult()
{
    batch_.reset();
    session_->forget(this);
}

void EmbeddedResult::release()
{
    if (batch_) {
        rowsAffected_ = batch_->rowsAffected();
        messages_.clear();
        for (const std::string &m : batch_->messages())
            messages_.append(QString::fromStdString(m));
        notices_ = noticesOf(*batch_);
        batch_.reset();
    }
    onSet_ = false;
    session_->forget(this);
}

bool EmbeddedResult::nextResultSet()
{
    if (buffer_)
        return buffer_->nextResultSet();
    if (!batch_)
        return false;
    fields_.clear();
    types_.clear();
    onSet_ = false;
    bool more = false;
    try {
        more = embedded::callEngine([&] { return batch_->next(); });
    } catch (...) {
        release();
        throw;
    }
    if (!more) {
        release();
        return false;
    }
    onSet_ = true;
    const auto &columns = batch_->columns();
    types_.reserve(columns.size());
    for (const auto &c : columns) {
        fields_.append(embedded::fieldInfo(c));
        types_.push_back(c.type);
    }
    return true;
}

const FieldList &EmbeddedResult::fields() const
{
    if (buffer_)
        return buffer_->fields();
    return onSet_ ? fields_ : noFields;
}

bool EmbeddedResult::fetch(QVariantList &row)
{
    if (buffer_)
        return buffer_->fetch(row);
    if (!batch_ || !onSet_)
        return false;
    bool got = false;
    try {
        got = embedded::callEngine([&] { return batch_->fetch(row_); });
    } catch (...) {
        release();
        throw;
    }
    if (!got)
        return false;
    // the values of the row before are replaced where they stand
    const qsizetype columns = qsizetype(types_.size());
    if (row.size() != columns) {
        row.clear();
        row.resize(columns);
    }
    for (size_t i = 0; i < types_.size(); ++i) {
        if (i < row_.size())
            embedded::assignVariant(row[qsizetype(i)], row_[i], types_[i]);
        else
            row[qsizetype(i)] = QVariant(fields_[qsizetype(i)].metaType());
    }
    return true;
}

qint64 EmbeddedResult::rowsAffected() const
{
    if (buffer_)
        return buffer_->rowsAffected();
    return batch_ ? batch_->rowsAffected() : rowsAffected_;
}

QStringList EmbeddedResult::messages() const
{
    if (buffer_)
        return buffer_->messages();
    if (!batch_)
        return messages_;
    QStringList result;
    for (const std::string &m : batch_->messages())
        result.append(QString::fromStdString(m));
    return result;
}

ResultNotices EmbeddedResult::notices() const
{
    if (buffer_)
        return buffer_->notices();
    return batch_ ? noticesOf(*batch_) : notices_;
}

bool EmbeddedResult::fromLastStatement() const
{
    return !buffer_ && batch_ && onSet_ && batch_->atLastStatement();
}

void EmbeddedResult::detach()
{
    if (buffer_ || !batch_)
        return;
    // Read through this object while the batch is still live, then answer from memory.
    auto buffer = BufferedResult::takeOver(*this, onSet_);
    release();
    buffer_ = std::move(buffer);
}

} // namespace vantiro::data
