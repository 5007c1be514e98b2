// Spreadsheet export of a result: an .xlsx workbook with the field names in row 1 and one row per
// result row from row 2 on, one column per field in result order, columns fitted to their
// contents. Numbers, money and dates go in as spreadsheet numbers and dates, true/false as
// booleans, everything else as text.
#pragma once

#include "console/resultwalker.h"

#include <QString>

namespace vantiro::console {

class TXlsxExport {
public:
    // Widest column, in character widths.
    static constexpr double MaxColumnWidth = 100.0;

    // Writes the walked result to `path` (replaced when it exists; left as it was when writing
    // fails). Throws ExportError with the library's or the file system's text.
    static TResultWalker::Outcome gerar(TResultWalker &walker, const QString &path);
};

} // namespace vantiro::console
