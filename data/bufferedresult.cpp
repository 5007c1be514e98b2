#include "data/bufferedresult.h"

namespace vantiro::data {

namespace {
const FieldList noFields;
}

bool BufferedResult::takeSet(ProviderResult &source, Set &set)
{
    set.fields = source.fields();
    QVariantList row;
    try {
        while (source.fetch(row))
            set.rows.append(row);
    } catch (const DbError &e) {
        set.error = e;
        return false;
    }
    return true;
}

std::unique_ptr<BufferedResult> BufferedResult::drain(ProviderResult &source, bool fromCurrentSet)
{
    auto result = std::make_unique<BufferedResult>();
    bool ok = true;
    if (fromCurrentSet) {
        Set set;
        ok = result->takeSet(source, set);
        result->sets_.append(std::move(set));
    }
    while (ok) {
        try {
            if (!source.nextResultSet())
                break;
        } catch (const DbError &e) {
            result->trailingError_ = e;
            break;
        }
        Set set;
        ok = result->takeSet(source, set);
        result->sets_.append(std::move(set));
    }
    result->rowsAffected_ = source.rowsAffected();
    result->messages_ = source.messages();
    result->notices_ = source.notices();
    return result;
}

std::unique_ptr<BufferedResult> BufferedResult::takeOver(ProviderResult &source, bool onSet)
{
    auto result = drain(source, onSet);
    if (onSet)
        result->nextResultSet();
    return result;
}

std::optional<DbError> BufferedResult::error() const
{
    for (const Set &set : sets_) {
        if (set.error)
            return set.error;
    }
    return trailingError_;
}

bool BufferedResult::nextResultSet()
{
    if (current_ >= 0 && current_ < sets_.size() && sets_[current_].error) {
        // The batch stopped inside this set: nothing follows it.
        const DbError e = *sets_[current_].error;
        sets_[current_].error.reset();
        current_ = sets_.size();
        throw e;
    }
    if (current_ < sets_.size())
        ++current_;
    row_ = 0;
    if (current_ < sets_.size())
        return true;
    if (trailingError_) {
        const DbError e = *trailingError_;
        trailingError_.reset();
        throw e;
    }
    return false;
}

const FieldList &BufferedResult::fields() const
{
    if (current_ >= 0 && current_ < sets_.size())
        return sets_[current_].fields;
    return noFields;
}

bool BufferedResult::fetch(QVariantList &row)
{
    if (current_ < 0 || current_ >= sets_.size())
        return false;
    Set &set = sets_[current_];
    if (row_ < set.rows.size()) {
        row = std::move(set.rows[row_++]); // each row is read once
        return true;
    }
    if (set.error) {
        const DbError e = *set.error;
        set.error.reset();
        current_ = sets_.size();
        trailingError_.reset();
        throw e;
    }
    return false;
}

} // namespace vantiro::data
