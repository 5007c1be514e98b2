#include "data/sqlserver/namedparameters.h"

namespace vantiro::data::sqlserver {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#')
        || c == QLatin1Char('$');
}

// Index just past a run delimited by `close`, where a doubled `close` stands for itself.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar close)
{
    const qsizetype n = s.size();
    ++i; // the opening character
    while (i < n) {
        if (s[i] == close) {
            if (i + 1 < n && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

qsizetype skipBlockComment(const QString &s, qsizetype i)
{
    const qsizetype n = s.size();
    int depth = 0;
    while (i < n) {
        if (s[i] == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return n;
}

} // namespace

PositionalSql toPositional(const QString &sql, const QStringList &bound)
{
    PositionalSql out;
    out.sql.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype end = i + 1;
        if (c == QLatin1Char('\'')) {
            end = skipQuoted(sql, i, QLatin1Char('\''));
        } else if (c == QLatin1Char('"')) {
            end = skipQuoted(sql, i, QLatin1Char('"'));
        } else if (c == QLatin1Char('[')) {
            end = skipQuoted(sql, i, QLatin1Char(']'));
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            end = skipBlockComment(sql, i);
        } else if (c == QLatin1Char('@')) {
            end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            if (!name.isEmpty() && !name.startsWith(QLatin1Char('@'))) {
                for (const QString &b : bound) {
                    if (b.compare(name, Qt::CaseInsensitive) == 0) {
                        out.sql += QLatin1Char('?');
                        out.names.append(b);
                        i = end;
                        break;
                    }
                }
                if (i == end)
                    continue;
            }
        } else if (isNameChar(c)) {
            // a whole word, so that an '@' inside a name (a@b) is not taken for a parameter
            while (end < n && isNameChar(sql[end]))
                ++end;
        }
        out.sql += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

} // namespace vantiro::data::sqlserver
