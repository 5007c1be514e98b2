// A lexical look at a T-SQL batch, enough to tell how its statements follow one another.
//
// Query::open() reads the first result set of a batch lazily only when nothing runs after the
// statement that yields it; otherwise the set is read into memory and the rest of the batch run
// at once, so later statements never run underneath an open cursor. This scanner decides which
// case a batch is. It splits the batch into statements by their leading keywords (statements
// need not end with ';'), and answers "lazy" only when it is sure: a wrong "no" costs memory,
// a wrong "yes" would delay statements, so anything it does not understand counts as "no".
#pragma once

#include <QString>

namespace vantiro::data {

class BatchScanner {
public:
    // True when the batch's first result set can only come from its last statement: that
    // statement is a SELECT (or WITH ... SELECT) returning rows, every statement before it is
    // one that returns none (SET, DECLARE, INSERT without OUTPUT, SELECT ... INTO, CREATE...),
    // and the batch has no loop (WHILE, GOTO).
    static bool resultOnlyFromLastStatement(const QString &sql);
};

} // namespace vantiro::data
