// The pieces of T-SQL text as the data layer and the console read them: names, strings, numbers,
// variables, comments and the rest, each with where it stands in the text (in QChars). The rules
// are the engine's scanner's (engine/sqlscanner.h), read over the UTF-16 text as it is.
//
// Nothing is dropped: the tokens cover the text from its first character to its last, so a
// caller can copy the text through with some tokens changed, colour it, or look at its words.
// Text that ends inside a string, a quoted name or a block comment gives a last token that is
// not closed; a scan can start inside a string or a block comment (the state at the end of the
// previous line), which is how an editor colours one line at a time.
#pragma once

#include <QString>
#include <QStringView>

#include "engine/sqlscanner.h"

#include <vector>

namespace vantiro::data {

enum class SqlTokenKind {
    Whitespace,
    Comment,        // -- to the end of the line, or /* ... */ (these nest)
    Word,           // a bare name or keyword; #temp and ##temp too
    QuotedName,     // [name] or "name", the closing character doubled inside
    String,         // 'text' or N'text', '' inside
    Number,         // 42, 1.5, .5, 1.5e3, 2E-4, 0x0A, $12.50
    Variable,       // @name, @@ROWCOUNT
    Punct,          // one character of anything else: ( ) , ; . = + ... (>= is two)
    BatchSeparator, // GO alone on its line
};

struct SqlToken {
    SqlTokenKind kind = SqlTokenKind::Punct;
    qsizetype offset = 0; // in QChars from the start of the text
    qsizetype length = 0;
    bool closed = true; // false for a string, quoted name or block comment the text ends inside

    qsizetype end() const { return offset + length; }
    QStringView text(QStringView sql) const { return sql.mid(offset, length); }
    // A Word that is `word` (ASCII, compared without regard to case).
    bool isWord(QStringView sql, const char *word) const;
    bool isPunct(QStringView sql, char c) const;
};

// Where a scan stands at the end of the text it read.
struct SqlScanState {
    enum Mode { Normal, InComment, InString };
    Mode mode = Normal;
    int depth = 0; // InComment: how many /* are open
    bool operator==(const SqlScanState &) const = default;
};

class SqlTokenizer {
public:
    using State = SqlScanState;

    explicit SqlTokenizer(QStringView sql, State start = {});

    // The next token; false at the end of the text.
    bool next(SqlToken &token);
    // After the last token: inside a string or a block comment, or neither.
    State state() const;

    // All tokens of `sql`.
    static std::vector<SqlToken> tokenize(QStringView sql);
    // All tokens but whitespace and comments.
    static std::vector<SqlToken> significant(QStringView sql);

    // A name without its quotes: "[a]]b]" -> "a]b", "\"x\"\"y\"" -> "x\"y"; a bare name as it is.
    static QString unquotedName(QStringView name);

private:
    using Scanner = engine::SqlScanner<char16_t>;

    QStringView sql_;
    Scanner scanner_;
    qsizetype pendingPunct_ = -1; // the second character of an operator of two
};

} // namespace vantiro::data
