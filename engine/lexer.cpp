/*
 * Turns SQL text into tokens by putting values on the pieces that SqlScanner cuts. Lexer::next
 * fetches one significant piece, records its place in the text, and fills the token's value by the
 * piece's kind, undoing quotes where there are any. tokenize collects these tokens up to and
 * including End, while TokenReader hands them out singly from the same Lexer, so both give the
 * same tokens and errors. The text is viewed, not copied, and must stay alive while either one
 * reads it.
 */
#include "lexer.h"

#include "sqlerror.h"
#include "sqlscanner.h"

#include <cctype>
#include <set>
#include <string>

namespace vantiro::engine {

namespace {

// Words that end an expression or a table source and so can never be read as an alias.
const std::set<std::string, std::less<>> &reservedWords()
{
    // The words are in upper case because isReservedWord folds its argument to upper case before
    // the lookup. The std::less<> comparator lets a string_view be looked up without building a
    // string.
    static const std::set<std::string, std::less<>> words = {
        "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "BEGIN", "BETWEEN", "BREAK", "BY", "CASE",
        "CHECK", "CLUSTERED", "COLLATE", "COLUMN", "COMMIT", "CONSTRAINT", "CONTINUE", "CREATE", "CROSS",
        "CURRENT_TIMESTAMP", "DECLARE", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE", "END",
        "ESCAPE", "EXCEPT", "EXEC", "EXECUTE", "EXISTS", "FETCH", "FOR", "FOREIGN", "FROM", "FULL", "GO",
        "GOTO", "GROUP", "HAVING", "IDENTITY", "IF", "IN", "INDEX", "INNER", "INSERT", "INTERSECT", "INTO",
        "IS", "JOIN", "KEY", "LEFT", "LIKE", "NOT", "NULL", "OFFSET", "ON", "OPTION", "OR", "ORDER", "OUTER",
        "OUTPUT", "OVER", "PERCENT", "PRIMARY", "PRINT", "PROC", "PROCEDURE", "RAISERROR", "REFERENCES",
        "RETURN", "RIGHT", "ROLLBACK", "SAVE", "SELECT", "SET", "SOME", "TABLE", "THEN", "TOP", "TRAN",
        "TRANSACTION", "TRUNCATE", "UNION", "UNIQUE", "UPDATE", "USE", "VALUES", "VIEW", "WHEN", "WHERE",
        "WHILE", "WITH", "CROSS", "APPLY", "PIVOT", "UNPIVOT", "MERGE", "TRY", "CATCH", "THROW", "WAITFOR",
    };
    return words;
}

// Tokens from the scanner's pieces: the value of each, and the error for text that ends inside
// a quote, a bracket or a comment, or for a character that starts no token.
class Lexer {
public:
    // Both members look at the caller's buffer: the scanner finds a piece there and s_ cuts its
    // text by offset.
    explicit Lexer(std::string_view sql) : s_(sql), scanner_(sql.data(), sql.size()) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        // A text of 600 bytes reserves 108 places. This is a guess that saves reallocations, not a
        // limit.
        out.reserve(s_.size() / 6 + 8); // about one token per six bytes of SQL
        // Testing after the push puts End into the list too, so the result is not empty even for
        // empty text; the parser's TokenWindow relies on that.
        do {
            out.push_back(next());
        } while (out.back().kind != TokenKind::End);
        return out;
    }

    Token next()
    {
        Token t;
        Piece p;
        // With no piece left the token keeps its default kind End and length 0. Its line and
        // offset are still set, so an error at the end of the text can be located.
        if (!scanner_.nextSignificant(p)) {
            t.line = scanner_.line();
            t.offset = scanner_.position();
            return t;
        }
        t.line = p.line;
        t.offset = p.offset;
        t.length = p.length;
        const std::string_view piece = s_.substr(p.offset, p.length);
        switch (p.kind) {
        case PieceKind::Name:
            t.kind = TokenKind::Identifier;
            t.text.assign(piece);
            // Set for bare names alone: [select] keeps reserved false and can serve as a name.
            t.reserved = isReservedWord(t.text);
            break;
        case PieceKind::BracketName: quoted(t, p, TokenKind::QuotedIdentifier, 1, ']', "bracket"); break;
        case PieceKind::QuotedName: quoted(t, p, TokenKind::QuotedIdentifier, 1, '"', "quotation mark"); break;
        case PieceKind::String: quoted(t, p, TokenKind::String, 1, '\'', "quotation mark"); break;
        case PieceKind::NString: quoted(t, p, TokenKind::NString, 2, '\'', "quotation mark"); break;
        case PieceKind::Integer: t.kind = TokenKind::Integer; t.text.assign(piece); break;
        case PieceKind::Decimal: t.kind = TokenKind::Decimal; t.text.assign(piece); break;
        case PieceKind::Float: t.kind = TokenKind::Float; t.text.assign(piece); break;
        // The leading sign is dropped, so $12.50 has the text 12.50; likewise the next case drops
        // 0x, and 0x0AFF becomes 0AFF.
        case PieceKind::Money: t.kind = TokenKind::Money; t.text.assign(piece.substr(1)); break;
        case PieceKind::Binary: t.kind = TokenKind::Binary; t.text.assign(piece.substr(2)); break;
        case PieceKind::Variable: t.kind = TokenKind::Variable; t.text.assign(piece); break;
        case PieceKind::Operator: t.kind = TokenKind::Operator; t.text.assign(piece); break;
        case PieceKind::BlockComment: // only an unclosed one comes through
            throw SqlError("Missing end comment mark '*/'.", err::MissingEndComment, p.line);
        case PieceKind::Stray:
        case PieceKind::Blank:
        case PieceKind::LineComment:
            throw SqlError("Incorrect syntax near '" + std::string(piece) + "'.", err::Syntax, p.line);
        }
        return t;
    }

private:
    // The text between the quotes, a doubled closing quote read as one; `open` is the length of
    // what comes before it (1, or 2 for N').
    void quoted(Token &t, const Piece &p, TokenKind kind, size_t open, char close, const char *what)
    {
        t.kind = kind;
        const size_t from = p.offset + open;
        // For N'it''s' at offset 10, open is 2, so from is 12 and to is 17, just before the
        // closing quote. The text between is it''s, which appendUnquoted turns into it's. An
        // unclosed piece has no closing quote to leave out.
        const size_t to = p.end() - (p.closed ? 1 : 0);
        const std::string_view inside = s_.substr(from, to - from);
        if (inside.find(close) == std::string_view::npos)
            t.text.assign(inside);
        else
            SqlScanner<char>::appendUnquoted(s_.data(), from, to, close, t.text);
        // Tested after the text is filled in, because the message quotes it.
        if (!p.closed) {
            std::string msg = std::string("Unclosed ") + what + " after the character string '" + t.text + "'.";
            throw SqlError(msg, err::UnclosedQuote, p.line);
        }
    }

    std::string_view s_;
    SqlScanner<char> scanner_;
};

} // namespace

std::vector<Token> tokenize(std::string_view sql)
{
    return Lexer(sql).run();
}

struct TokenReader::Impl : Lexer {
    using Lexer::Lexer;
};

TokenReader::TokenReader(std::string_view sql) : impl_(std::make_unique<Impl>(sql)) {}
TokenReader::~TokenReader() = default;

Token TokenReader::next()
{
    return impl_->next();
}

bool isReservedWord(std::string_view word)
{
    // CURRENT_TIMESTAMP, the longest word in the set, has 17 letters. The test also keeps the copy
    // below within key, so a longer reserved word needs both numbers raised.
    if (word.size() > 17) return false;
    char key[18];
    // The cast to unsigned char is required: toupper is undefined for the negative values that
    // bytes above 127 have where char is signed.
    for (size_t i = 0; i < word.size(); ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    return reservedWords().count(std::string_view(key, word.size())) > 0;
}

} // namespace vantiro::engine
