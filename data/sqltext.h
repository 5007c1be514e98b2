// Pieces of SQL text built by the data layer's routines.
#pragma once

#include <QString>

namespace vantiro::data {

// `text` as a T-SQL string literal: in single quotes, every inner single quote doubled.
inline QString quotedLiteral(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

} // namespace vantiro::data
