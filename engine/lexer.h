// T-SQL lexer: the significant pieces of sqlscanner.h's scan as tokens with their values (doubled
// quotes undone, N'' strings, [bracketed] and "quoted" names, @variables and @@functions, #temp
// names, 0x binary literals), blanks and nested /* */ and -- comments dropped.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantiro::engine {

enum class TokenKind {
    Identifier,       // bare name (keywords are identifiers too; the parser decides), incl. #temp
    QuotedIdentifier, // [name] or "name"; text holds the name unescaped
    String,           // 'text'; text holds the value with '' undoubled
    NString,          // N'text'
    Integer,          // 123
    Decimal,          // 12.50, .5, 12.
    Float,            // 1e5, 1.5E-3
    Money,            // $12.50
    Binary,           // 0x0AFF; text holds the hex digits
    Variable,         // @name or @@name; text holds it with the @ signs
    Operator,         // ( ) , ; . = <> != < > <= >= !< !> + - * / % & | ^ ~ ::
    End,
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;  // see TokenKind
    int line = 1;      // 1-based line of the token's first character
    size_t offset = 0; // byte offset in the batch
    size_t length = 0; // bytes of the token in the batch (quotes included)
    bool reserved = false; // an Identifier that is one of T-SQL's reserved words (SELECT, FROM, ...)
};

// Splits a batch into tokens, dropping blanks and comments; the last token is End.
// Throws SqlError for an unclosed quote, bracket or comment.
std::vector<Token> tokenize(std::string_view sql);

// The same tokens one at a time, for a batch too long to hold all its tokens at once.
class TokenReader {
public:
    explicit TokenReader(std::string_view sql);
    ~TokenReader();
    TokenReader(const TokenReader &) = delete;
    TokenReader &operator=(const TokenReader &) = delete;
    Token next(); // End once the batch is read, and again after that

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether an identifier spelled `word` (any case) is a reserved word.
bool isReservedWord(std::string_view word);

} // namespace vantiro::engine
