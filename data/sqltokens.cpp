#include "data/sqltokens.h"

namespace vantiro::data {

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#');
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@')
        || c == QLatin1Char('$');
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

} // namespace

bool SqlToken::isWord(QStringView sql, const char *word) const
{
    return kind == SqlTokenKind::Word && text(sql).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool SqlToken::isPunct(QStringView sql, char c) const
{
    return kind == SqlTokenKind::Punct && sql.at(offset) == QLatin1Char(c);
}

SqlTokenizer::SqlTokenizer(QStringView sql, State start) : sql_(sql), state_(start), resuming_(start.mode != State::Normal)
{
    if (state_.mode == State::InComment && state_.depth < 1)
        state_.depth = 1;
}

qsizetype SqlTokenizer::skipQuoted(qsizetype i, QChar close) const
{
    const qsizetype n = sql_.size();
    while (i < n) {
        if (sql_[i] == close) {
            if (i + 1 < n && sql_[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return -1;
}

qsizetype SqlTokenizer::skipBlockComment(qsizetype i, int &depth) const
{
    const qsizetype n = sql_.size();
    while (i < n) {
        if (sql_[i] == QLatin1Char('/') && i + 1 < n && sql_[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (sql_[i] == QLatin1Char('*') && i + 1 < n && sql_[i + 1] == QLatin1Char('/')) {
            i += 2;
            if (--depth == 0)
                return i;
        } else {
            ++i;
        }
    }
    return -1;
}

bool SqlTokenizer::goAloneOnLine(qsizetype start, qsizetype end) const
{
    if (end - start != 2)
        return false;
    for (qsizetype k = start - 1; k >= 0 && !isLineBreak(sql_[k]); --k) {
        if (!sql_[k].isSpace())
            return false;
    }
    const qsizetype n = sql_.size();
    for (qsizetype k = end; k < n && !isLineBreak(sql_[k]); ++k) {
        if (sql_[k] == QLatin1Char('-') && k + 1 < n && sql_[k + 1] == QLatin1Char('-'))
            return true; // GO -- a remark
        if (!sql_[k].isSpace())
            return false;
    }
    return true;
}

bool SqlTokenizer::next(SqlToken &token)
{
    const qsizetype n = sql_.size();
    if (pos_ >= n)
        return false;
    const qsizetype start = pos_;
    token = SqlToken{};
    token.offset = start;

    auto finish = [&](SqlTokenKind kind, qsizetype end) {
        token.kind = kind;
        token.closed = end >= 0;
        pos_ = end >= 0 ? end : n;
        token.length = pos_ - start;
        if (!token.closed && kind == SqlTokenKind::String)
            state_ = {State::InString, 0};
        else if (token.closed || kind != SqlTokenKind::Comment)
            state_ = {};
        return true;
    };

    if (resuming_) {
        resuming_ = false;
        if (state_.mode == State::InComment) {
            int depth = state_.depth;
            const qsizetype end = skipBlockComment(start, depth);
            if (end < 0)
                state_.depth = depth;
            return finish(SqlTokenKind::Comment, end);
        }
        return finish(SqlTokenKind::String, skipQuoted(start, QLatin1Char('\'')));
    }

    const QChar c = sql_[start];
    const QChar next = start + 1 < n ? sql_[start + 1] : QChar();
    if (c.isSpace()) {
        qsizetype i = start + 1;
        while (i < n && sql_[i].isSpace())
            ++i;
        return finish(SqlTokenKind::Whitespace, i);
    }
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        qsizetype i = start + 2;
        while (i < n && !isLineBreak(sql_[i]))
            ++i;
        return finish(SqlTokenKind::Comment, i);
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        int depth = 0;
        const qsizetype end = skipBlockComment(start, depth);
        if (end < 0)
            state_ = {State::InComment, depth};
        return finish(SqlTokenKind::Comment, end);
    }
    if (c == QLatin1Char('\''))
        return finish(SqlTokenKind::String, skipQuoted(start + 1, QLatin1Char('\'')));
    if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\''))
        return finish(SqlTokenKind::String, skipQuoted(start + 2, QLatin1Char('\'')));
    if (c == QLatin1Char('['))
        return finish(SqlTokenKind::QuotedName, skipQuoted(start + 1, QLatin1Char(']')));
    if (c == QLatin1Char('"'))
        return finish(SqlTokenKind::QuotedName, skipQuoted(start + 1, QLatin1Char('"')));
    if (isWordStart(c) || c == QLatin1Char('@')) {
        qsizetype i = start + 1;
        while (i < n && isWordChar(sql_[i]))
            ++i;
        if (c == QLatin1Char('@'))
            return finish(SqlTokenKind::Variable, i);
        const bool go = (c == QLatin1Char('G') || c == QLatin1Char('g'))
            && (next == QLatin1Char('O') || next == QLatin1Char('o')) && goAloneOnLine(start, i);
        return finish(go ? SqlTokenKind::BatchSeparator : SqlTokenKind::Word, i);
    }
    if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
        // Digits with a point and an exponent; letters and the like stuck to it stay with it.
        bool plain = true; // digits and at most one point so far
        bool point = false;
        qsizetype i = start;
        while (i < n) {
            const QChar d = sql_[i];
            if (d == QLatin1Char('.')) {
                plain = plain && !point;
                point = true;
            } else if (plain && (d == QLatin1Char('e') || d == QLatin1Char('E')) && i + 2 < n
                       && (sql_[i + 1] == QLatin1Char('+') || sql_[i + 1] == QLatin1Char('-')) && sql_[i + 2].isDigit()) {
                plain = false;
                i += 2;
            } else if (d.isDigit()) {
            } else if (isWordChar(d)) {
                plain = false;
            } else {
                break;
            }
            ++i;
        }
        return finish(SqlTokenKind::Number, i);
    }
    return finish(SqlTokenKind::Punct, start + 1);
}

std::vector<SqlToken> SqlTokenizer::tokenize(QStringView sql)
{
    std::vector<SqlToken> tokens;
    SqlTokenizer tokenizer(sql);
    SqlToken t;
    while (tokenizer.next(t))
        tokens.push_back(t);
    return tokens;
}

std::vector<SqlToken> SqlTokenizer::significant(QStringView sql)
{
    std::vector<SqlToken> tokens;
    SqlTokenizer tokenizer(sql);
    SqlToken t;
    while (tokenizer.next(t)) {
        if (t.kind != SqlTokenKind::Whitespace && t.kind != SqlTokenKind::Comment)
            tokens.push_back(t);
    }
    return tokens;
}

QString SqlTokenizer::unquotedName(QStringView name)
{
    if (name.isEmpty())
        return QString();
    const QChar open = name.front();
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open == QLatin1Char('"') ? QLatin1Char('"') : QChar();
    if (close.isNull())
        return name.toString();
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 1; i < name.size(); ++i) {
        if (name[i] == close) {
            if (i + 1 < name.size() && name[i + 1] == close) {
                out += close;
                ++i;
                continue;
            }
            break;
        }
        out += name[i];
    }
    return out;
}

} // namespace vantiro::data
