#include "lexer.h"

#include "sqlerror.h"

#include <cctype>
#include <set>
#include <string>

namespace vantiro::engine {

namespace {

// Words that end an expression or a table source and so can never be read as an alias.
const std::set<std::string, std::less<>> &reservedWords()
{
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

bool isNameStart(unsigned char c)
{
    return std::isalpha(c) || c == '_' || c == '#' || c >= 0x80;
}

bool isNameChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '#' || c == '@' || c == '$' || c >= 0x80;
}

class Lexer {
public:
    explicit Lexer(std::string_view sql) : s_(sql) {}

    std::vector<Token> run()
    {
        std::vector<Token> out;
        out.reserve(s_.size() / 6 + 8); // about one token per six bytes of SQL
        do {
            out.push_back(next());
        } while (out.back().kind != TokenKind::End);
        return out;
    }

    Token next()
    {
        skipBlanksAndComments();
        Token t;
        t.line = line_;
        t.offset = pos_;
        if (pos_ >= s_.size()) {
            t.kind = TokenKind::End;
            return t;
        }
        lexOne(t);
        t.length = pos_ - t.offset;
        if (t.kind == TokenKind::Identifier) t.reserved = isReservedWord(t.text);
        return t;
    }

private:
    char peek(size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }

    void advance()
    {
        if (s_[pos_] == '\n') ++line_;
        ++pos_;
    }

    void skipBlanksAndComments()
    {
        while (pos_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[pos_]);
            if (std::isspace(c)) {
                advance();
            } else if (c == '-' && peek(1) == '-') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (c == '/' && peek(1) == '*') {
                int startLine = line_;
                int depth = 0;
                do {
                    if (peek() == '/' && peek(1) == '*') {
                        ++depth;
                        pos_ += 2;
                    } else if (peek() == '*' && peek(1) == '/') {
                        --depth;
                        pos_ += 2;
                    } else if (pos_ >= s_.size()) {
                        throw SqlError("Missing end comment mark '*/'.", 113, startLine);
                    } else {
                        advance();
                    }
                } while (depth > 0);
            } else {
                return;
            }
        }
    }

    // Reads a quoted run closed by `close`, where a doubled `close` stands for one.
    std::string readQuoted(char close, const char *what)
    {
        int startLine = line_;
        std::string v;
        advance(); // opening quote
        for (;;) {
            if (pos_ >= s_.size()) {
                std::string msg = std::string("Unclosed ") + what + " after the character string '" + v + "'.";
                throw SqlError(msg, 105, startLine);
            }
            char c = s_[pos_];
            if (c == close) {
                if (peek(1) == close) {
                    v += close;
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return v;
            }
            v += c;
            advance();
        }
    }

    void lexNumber(Token &t)
    {
        size_t start = pos_;
        bool dot = false, exp = false;
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            if (std::isdigit(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '.' && !dot && !exp) {
                dot = true;
                ++pos_;
            } else if ((c == 'e' || c == 'E') && !exp) {
                char n = peek(1);
                char n2 = peek(2);
                if (std::isdigit(static_cast<unsigned char>(n)) ||
                    ((n == '+' || n == '-') && std::isdigit(static_cast<unsigned char>(n2)))) {
                    exp = true;
                    pos_ += (n == '+' || n == '-') ? 2 : 1;
                } else {
                    break;
                }
            } else {
                break;
            }
        }
        t.text = std::string(s_.substr(start, pos_ - start));
        t.kind = exp ? TokenKind::Float : dot ? TokenKind::Decimal : TokenKind::Integer;
    }

    void lexOne(Token &t)
    {
        unsigned char c = static_cast<unsigned char>(s_[pos_]);
        if ((c == 'N' || c == 'n') && peek(1) == '\'') {
            ++pos_;
            t.kind = TokenKind::NString;
            t.text = readQuoted('\'', "quotation mark");
            return;
        }
        if (c == '\'') {
            t.kind = TokenKind::String;
            t.text = readQuoted('\'', "quotation mark");
            return;
        }
        if (c == '[') {
            t.kind = TokenKind::QuotedIdentifier;
            t.text = readQuoted(']', "bracket");
            return;
        }
        if (c == '"') {
            t.kind = TokenKind::QuotedIdentifier;
            t.text = readQuoted('"', "quotation mark");
            return;
        }
        if (c == '0' && (peek(1) == 'x' || peek(1) == 'X')) {
            pos_ += 2;
            size_t start = pos_;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            t.kind = TokenKind::Binary;
            t.text = std::string(s_.substr(start, pos_ - start));
            return;
        }
        if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
            lexNumber(t);
            return;
        }
        if (c == '$' && (std::isdigit(static_cast<unsigned char>(peek(1))) || peek(1) == '.')) {
            ++pos_;
            lexNumber(t);
            t.kind = TokenKind::Money;
            return;
        }
        if (c == '@') {
            size_t start = pos_;
            ++pos_;
            if (peek() == '@') ++pos_;
            while (pos_ < s_.size() && isNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            t.kind = TokenKind::Variable;
            t.text = std::string(s_.substr(start, pos_ - start));
            return;
        }
        if (isNameStart(c)) {
            size_t start = pos_;
            while (pos_ < s_.size() && isNameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            t.kind = TokenKind::Identifier;
            t.text = std::string(s_.substr(start, pos_ - start));
            return;
        }
        static const char *twoChar[] = {"<>", "!=", "<=", ">=", "!<", "!>", "::", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
        for (const char *op : twoChar) {
            if (c == static_cast<unsigned char>(op[0]) && peek(1) == op[1]) {
                pos_ += 2;
                t.kind = TokenKind::Operator;
                t.text = op;
                return;
            }
        }
        static const std::string_view single = "(),;.=<>+-*/%&|^~!";
        if (single.find(static_cast<char>(c)) != std::string_view::npos) {
            ++pos_;
            t.kind = TokenKind::Operator;
            t.text = std::string(1, static_cast<char>(c));
            return;
        }
        std::string bad(1, static_cast<char>(c));
        throw SqlError("Incorrect syntax near '" + bad + "'.", err::Syntax, line_);
    }

    std::string_view s_;
    size_t pos_ = 0;
    int line_ = 1;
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
    if (word.size() > 17) return false;
    char key[18];
    for (size_t i = 0; i < word.size(); ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
    return reservedWords().count(std::string_view(key, word.size())) > 0;
}

} // namespace vantiro::engine
