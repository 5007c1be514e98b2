// Recursive-descent parser for the T-SQL the engine accepts (see README, "Supported T-SQL").
#pragma once

#include "ast.h"
#include "lexer.h"

#include <memory>
#include <string_view>
#include <vector>

namespace vantiro::engine {

// Parses a whole batch into statements; semicolons are optional between statements.
// Throws SqlError ("Incorrect syntax near 'x'.", or a message naming an unsupported construct).
std::vector<ast::StmtPtr> parseBatch(std::string_view sql);

// The same for a batch already split into tokens (the last one End). Literal expressions remember
// the index of their token in `slot`.
std::vector<ast::StmtPtr> parseTokens(std::string_view sql, const std::vector<Token> &tokens);

// Reads a batch one statement at a time, lexing only as far as it has read: the memory a long
// script takes does not grow with its length. `sql` must outlive the reader.
class StatementReader {
public:
    explicit StatementReader(std::string_view sql);
    ~StatementReader();
    StatementReader(const StatementReader &) = delete;
    StatementReader &operator=(const StatementReader &) = delete;
    ast::StmtPtr next(); // nullptr after the last statement; throws SqlError as parseBatch does

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vantiro::engine

namespace vantiro::engine {

// Splits a name such as "QN_Principal..[Minha Tabela].Coluna" into its parts (an empty part for "..").
// Throws SqlError when the text is not a name.
std::vector<std::string> splitNameParts(std::string_view text);

// Reads "[server.][database.][schema.]object" as the statements write it.
ast::ObjectName parseObjectName(std::string_view text);

} // namespace vantiro::engine
