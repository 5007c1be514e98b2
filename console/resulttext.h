// The text of a result value as the console's grids show it and its exports write it.
#pragma once

#include "data/fieldinfo.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace vantiro::console {

// NULL gives an empty text; true/false give "True"/"False"; numbers and dates follow `locale`
// (decimal comma in Brazil, no group separators); a date and time at midnight shows the date only.
QString textoDoCampo(const QVariant &value, const data::FieldInfo &field, const QLocale &locale = QLocale());

// The value a typed text stands for in a column: empty gives NULL (an empty text in character
// columns); numbers are read in `locale` or with a decimal point, dates as `locale` writes them or
// in ISO form, true/false as True/False, 1/0, Sim/Não. A text that does not read as the column's
// type is returned as text, for the server to convert or refuse.
QVariant valorDoTexto(const QString &text, const data::FieldInfo &field, const QLocale &locale = QLocale());

} // namespace vantiro::console
