// The way back from a grid text (data::gridText) to a result value, for edits typed in the grids.
#pragma once

#include "data/fieldinfo.h"

#include <QLocale>
#include <QString>
#include <QVariant>

namespace vantiro::console {

// The value a typed text stands for in a column: empty gives NULL (an empty text in character
// columns); numbers are read in `locale` or with a decimal point, dates as `locale` writes them or
// in ISO form, true/false as True/False, 1/0, Sim/Não. A text that does not read as the column's
// type is returned as text, for the server to convert or refuse.
QVariant valorDoTexto(const QString &text, const data::FieldInfo &field, const QLocale &locale = QLocale());

} // namespace vantiro::console
