#include "data/statementlog.h"

#include <utility>

namespace vantiro::data {

namespace {

std::function<void(const QString &)> &observer()
{
    static std::function<void(const QString &)> o;
    return o;
}

} // namespace

void setStatementObserver(std::function<void(const QString &sql)> o)
{
    observer() = std::move(o);
}

void notifyStatement(const QString &sql)
{
    if (const auto &o = observer())
        o(sql);
}

} // namespace vantiro::data
