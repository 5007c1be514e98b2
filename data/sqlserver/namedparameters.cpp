#include "data/sqlserver/namedparameters.h"

#include "data/sqltokens.h"

#include <algorithm>

namespace vantiro::data::sqlserver {

PositionalSql toPositional(const QString &sql, const QStringList &bound)
{
    PositionalSql out;
    out.sql.reserve(sql.size());
    SqlTokenizer tokenizer(sql);
    SqlToken t;
    while (tokenizer.next(t)) {
        const QStringView text = t.text(sql);
        if (t.kind == SqlTokenKind::Variable) {
            // @@ROWCOUNT and the like are functions, never parameters
            const QStringView name = text.mid(1);
            if (!name.isEmpty() && !name.startsWith(QLatin1Char('@'))) {
                const auto b = std::find_if(bound.cbegin(), bound.cend(), [&](const QString &candidate) {
                    return candidate.compare(name, Qt::CaseInsensitive) == 0;
                });
                if (b != bound.cend()) {
                    out.sql += QLatin1Char('?');
                    out.names.append(*b);
                    continue;
                }
            }
        }
        out.sql += text;
    }
    return out;
}

} // namespace vantiro::data::sqlserver
