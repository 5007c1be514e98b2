// Named T-SQL parameters (@Name) turned into ODBC's positional markers (?).
#pragma once

#include <QString>
#include <QStringList>

namespace vantiro::data::sqlserver {

struct PositionalSql {
    QString sql;       // the batch with every bound @Name replaced by ?
    QStringList names; // for each ?, in order, the bound name it stands for (as given in `bound`)
};

// Replaces each @Name whose name is in `bound` (compared without regard to case) with ?.
// Names inside '...' and N'...' strings, "..." and [...] identifiers, -- and /* */ comments
// (nested, as T-SQL reads them) are left alone, as are @@ functions and variables that are not
// bound (a batch's own DECLAREd variables). A name that occurs several times gives several
// markers, each bound to the same value.
PositionalSql toPositional(const QString &sql, const QStringList &bound);

} // namespace vantiro::data::sqlserver
