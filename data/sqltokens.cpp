#include "data/sqltokens.h"

namespace vantiro::data {

namespace {

using engine::PieceKind;
using engine::ScanState;

SqlTokenKind kindOf(PieceKind kind)
{
    switch (kind) {
    case PieceKind::Blank: return SqlTokenKind::Whitespace;
    case PieceKind::LineComment:
    case PieceKind::BlockComment: return SqlTokenKind::Comment;
    case PieceKind::Name: return SqlTokenKind::Word;
    case PieceKind::BracketName:
    case PieceKind::QuotedName: return SqlTokenKind::QuotedName;
    case PieceKind::String:
    case PieceKind::NString: return SqlTokenKind::String;
    case PieceKind::Integer:
    case PieceKind::Decimal:
    case PieceKind::Float:
    case PieceKind::Money:
    case PieceKind::Binary: return SqlTokenKind::Number;
    case PieceKind::Variable: return SqlTokenKind::Variable;
    case PieceKind::Operator:
    case PieceKind::Stray: break;
    }
    return SqlTokenKind::Punct;
}

ScanState scanStateOf(SqlScanState state)
{
    switch (state.mode) {
    case SqlScanState::InComment: return {ScanState::InComment, state.depth};
    case SqlScanState::InString: return {ScanState::InString, 0};
    case SqlScanState::Normal: break;
    }
    return {};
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

SqlTokenizer::SqlTokenizer(QStringView sql, State start)
    : sql_(sql), scanner_(sql.utf16(), size_t(sql.size()), scanStateOf(start))
{
}

SqlTokenizer::State SqlTokenizer::state() const
{
    // A quoted name the text ends inside does not carry over to the next line; a string does.
    const ScanState s = scanner_.state();
    switch (s.mode) {
    case ScanState::InComment: return {State::InComment, s.depth};
    case ScanState::InString: return {State::InString, 0};
    default: break;
    }
    return {};
}

bool SqlTokenizer::next(SqlToken &token)
{
    token = SqlToken{};
    if (pendingPunct_ >= 0) {
        token.kind = SqlTokenKind::Punct;
        token.offset = pendingPunct_;
        token.length = 1;
        pendingPunct_ = -1;
        return true;
    }
    engine::Piece p;
    if (!scanner_.next(p))
        return false;
    token.kind = kindOf(p.kind);
    token.offset = qsizetype(p.offset);
    token.length = qsizetype(p.length);
    token.closed = p.closed;
    if (token.kind == SqlTokenKind::Punct && token.length == 2) {
        // punctuation is one character a token, as the console colours and matches it
        token.length = 1;
        pendingPunct_ = token.offset + 1;
    } else if (token.kind == SqlTokenKind::Word && token.isWord(sql_, "GO")
               && Scanner::aloneOnLine(sql_.utf16(), size_t(sql_.size()), p.offset, p.end())) {
        token.kind = SqlTokenKind::BatchSeparator;
    }
    return true;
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
    const char16_t open = name.utf16()[0];
    const char16_t close = open == u'[' ? u']' : open == u'"' ? u'"' : u'\0';
    if (close == u'\0')
        return name.toString();
    QString out;
    out.reserve(name.size());
    Scanner::appendUnquoted(name.utf16(), 1, size_t(name.size()), close, out);
    return out;
}

} // namespace vantiro::data
