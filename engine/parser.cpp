/*
 * Turns T-SQL text into statement trees by recursive descent. Parser moves one cursor, i_, over a
 * TokenWindow; each grammar method reads its construct from the cursor, leaves the cursor behind
 * it and returns the node, or throws SqlError. Statements call down to queries and expressions,
 * and these call back up for subqueries, so nesting is counted and limited. parseBatch and
 * parseTokens return a whole batch, while StatementReader gives one statement at a time and lets
 * its tokens go before the next. Node texts such as view and procedure bodies are cut from the SQL
 * by token offsets, so text and tokens must belong together.
 */
#include "parser.h"

#include "backup.h"

#include "sqlerror.h"
#include "textutil.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>

namespace vantiro::engine {

using namespace ast;

// An empty part in the middle keeps its dot, so the position of the others is not lost: database
// db with object t gives db..t, and server S with object t gives S...t. Parts are written as they
// are, without brackets.
std::string ObjectName::text() const
{
    std::string s;
    if (!server.empty()) s += server + ".";
    if (!server.empty() || !database.empty()) s += database + ".";
    if (!server.empty() || !database.empty() || !schema.empty()) s += schema + ".";
    return s + object;
}

namespace {


// The tokens the parser reads: a batch's whole token list, or tokens lexed as the parser reaches
// them and let go once the statements that read them are done (a long script's tokens are never
// all in memory). Indexes are the token's place in the batch either way; past the end is End.
class TokenWindow {
public:
    // Keeps a pointer to the caller's list, which must outlive the window and hold at least its
    // End token, since reading takes the last index as size() - 1.
    explicit TokenWindow(const std::vector<Token> &all) : all_(&all) {}
    // Here the window owns its reader and lexes on demand. A lexical error therefore surfaces when
    // the parser first looks at that token, after earlier statements were already delivered.
    explicit TokenWindow(std::string_view sql) : reader_(std::make_unique<TokenReader>(sql)) {}

    const Token &operator[](size_t i) const
    {
        // An index past the end is clamped to the last token, End, so looking ahead near the end
        // of a batch needs no bounds check.
        if (all_) return (*all_)[std::min(i, all_->size() - 1)];
        // Lexes up to the asked index or to End, whichever comes first. Appending to a deque
        // leaves references to its elements valid, so a reference from cur() survives a later peek
        // that reads more tokens; a vector would break this.
        while (i >= base_ + buf_.size() && !ended_) {
            buf_.push_back(reader_->next());
            ended_ = buf_.back().kind == TokenKind::End;
        }
        // The index must not lie before base_, since those tokens are gone. Once End was read, an
        // index beyond the buffer gives End again.
        return i >= base_ + buf_.size() ? buf_.back() : buf_[i - base_];
    }

    // Tokens before `i` are not read again.
    void release(size_t i)
    {
        // With a caller's list there is nothing to free.
        if (all_) return;
        // At least one token stays, because after End the buffer's last element is what reads past
        // the end return. If i lies beyond the buffer, base_ stops short of it and the next read
        // lexes on from there.
        while (base_ < i && buf_.size() > 1) {
            buf_.pop_front();
            ++base_;
        }
    }

private:
    const std::vector<Token> *all_ = nullptr;
    std::unique_ptr<TokenReader> reader_;
    // Mutable because reading a token through the const operator may have to lex it first.
    mutable std::deque<Token> buf_;
    // Batch index of buf_.front(): token i is buf_[i - base_].
    mutable size_t base_ = 0;
    mutable bool ended_ = false;
};

// Recursive descent parser with one token cursor. A method that cannot go on throws, so callers do
// not check for failure. Methods that try a reading and go back do so by restoring i_, which works
// because tokens are released between top-level statements and not within one.
class Parser {
public:
    // The tokens must have been lexed from this same text: error messages and stored source texts
    // are cut from sql at the tokens' offsets.
    Parser(std::string_view sql, const std::vector<Token> &tokens) : sql_(sql), t_(tokens) {}
    explicit Parser(std::string_view sql) : sql_(sql), t_(sql) {}

    // The next statement of the batch, or nullptr at its end; semicolons and GO lines between
    // statements are skipped.
    StmtPtr nextStatement()
    {
        for (;;) {
            // The one place where tokens are let go. No statement is being read here, so nothing
            // can step back before i_.
            t_.release(i_);
            if (atEnd()) return nullptr;
            if (acceptOp(";")) continue;
            // GO is a separator when the next token stands on another line or the text ends.
            // Followed by something on its own line, as in GO 5, it goes on to statement() and is
            // a syntax error.
            if (isWord("GO") && (peek(1).kind == TokenKind::End || peek(1).line != cur().line)) {
                ++i_;
                sinceGo_ = 0;
                continue;
            }
            StmtPtr s = statement();
            // Checked after parsing, since the rule depends on the kind of statement found. The
            // count goes up for each top-level statement; those nested in blocks are not counted.
            firstOfBatch(*s, ++sinceGo_);
            return s;
        }
    }

    std::vector<StmtPtr> parseAll()
    {
        std::vector<StmtPtr> out;
        while (StmtPtr s = nextStatement()) out.push_back(std::move(s));
        return out;
    }

private:
    // ---- token helpers -------------------------------------------------------------------
    const Token &cur() const { return t_[i_]; }
    // n may reach past the last token; the window then answers End.
    const Token &peek(size_t n) const { return t_[i_ + n]; }
    bool atEnd() const { return cur().kind == TokenKind::End; }

    // Matches bare words in any case. A quoted [select] is another token kind and so does not
    // match a keyword.
    static bool wordIs(const Token &t, std::string_view w)
    {
        return t.kind == TokenKind::Identifier && iequals(t.text, w);
    }
    bool isWord(std::string_view w) const { return wordIs(cur(), w); }
    bool isWordAt(size_t n, std::string_view w) const { return wordIs(peek(n), w); }
    bool isOp(std::string_view op) const { return cur().kind == TokenKind::Operator && cur().text == op; }
    bool isOpAt(size_t n, std::string_view op) const
    {
        return peek(n).kind == TokenKind::Operator && peek(n).text == op;
    }
    bool acceptWord(std::string_view w)
    {
        if (!isWord(w)) return false;
        ++i_;
        return true;
    }
    bool acceptOp(std::string_view op)
    {
        if (!isOp(op)) return false;
        ++i_;
        return true;
    }
    // At the end of the text the last token read is blamed instead of End: a batch that is just
    // SELECT reports the keyword SELECT. End itself is reported when nothing was read before it.
    [[noreturn]] void syntaxError() const
    {
        const Token &t = atEnd() && i_ > 0 ? t_[i_ - 1] : cur();
        if (t.kind == TokenKind::End)
            throw SqlError("Incorrect syntax near the end of the batch.", err::Syntax, t.line);
        // A plain string is shown by its value, without quotes; other tokens are shown as they are
        // spelled in the SQL, brackets and prefixes included.
        std::string shown = t.kind == TokenKind::String ? t.text : std::string(sql_.substr(t.offset, t.length));
        if (t.kind == TokenKind::Identifier && t.reserved)
            throw SqlError("Incorrect syntax near the keyword '" + shown + "'.", err::SyntaxNearKeyword, t.line);
        throw SqlError("Incorrect syntax near '" + shown + "'.", err::Syntax, t.line);
    }
    [[noreturn]] void nestedTooDeeply() const
    {
        throw SqlError(nestedTooDeeplyMessage(), err::NestedTooDeeply, cur().line);
    }
    // For constructs that are recognised but not carried out. They get their own error number, so
    // a caller can tell them from a syntax error; the line is that of the current token.
    [[noreturn]] void unsupported(const std::string &construct) const
    {
        throw SqlError("The construct '" + construct + "' is not supported by the embedded engine.",
                       err::NotSupported, cur().line);
    }
    void expectWord(std::string_view w)
    {
        if (!acceptWord(w)) syntaxError();
    }
    void expectOp(std::string_view op)
    {
        if (!acceptOp(op)) syntaxError();
    }
    bool isReserved(const Token &t) const
    {
        return t.kind == TokenKind::Identifier && t.reserved;
    }
    // Decides whether a token may be a name where a keyword could stand too, such as an optional
    // alias. [select] passes, while the bare word select does not.
    bool isName(const Token &t) const
    {
        return t.kind == TokenKind::QuotedIdentifier || (t.kind == TokenKind::Identifier && !isReserved(t));
    }
    std::string name()
    {
        if (cur().kind == TokenKind::QuotedIdentifier || cur().kind == TokenKind::Identifier) {
            // A reserved word is refused here, so a clause keyword standing where a name is
            // missing is reported at once and not swallowed as the name.
            if (cur().kind == TokenKind::Identifier && isReserved(cur())) syntaxError();
            return t_[i_++].text;
        }
        syntaxError();
    }
    // A name where keywords are allowed too (after a dot, column names, option words).
    std::string anyName()
    {
        if (cur().kind == TokenKind::QuotedIdentifier || cur().kind == TokenKind::Identifier)
            return t_[i_++].text;
        syntaxError();
    }

    ObjectName objectName()
    {
        // A table variable has no qualifiers, so it returns before the multi-part reading.
        if (isTableVariable(cur())) return tableVariableName(t_[i_++]);
        std::vector<std::string> parts;
        parts.push_back(name());
        while (isOp(".")) {
            ++i_;
            // Two dots in a row mean an omitted part. For db..t the loop adds an empty part at the
            // second dot, then t, which gives db, empty and t: database db, no schema, object t.
            if (isOp(".")) {
                parts.emplace_back();
                continue;
            }
            parts.push_back(anyName());
        }
        // Parts are assigned from the right, because the object is required and the qualifiers in
        // front of it can be missing. Four parts are the most a name can have.
        if (parts.size() > 4) syntaxError();
        ObjectName n;
        n.object = parts.back();
        if (parts.size() >= 2) n.schema = parts[parts.size() - 2];
        if (parts.size() >= 3) n.database = parts[parts.size() - 3];
        if (parts.size() == 4) n.server = parts[0];
        return n;
    }

    // A table variable @t lives as the session's temporary table "#@t".
    static bool isTableVariable(const Token &t)
    {
        // The second character tells @t from a system value such as @@ROWCOUNT, which is no table.
        return t.kind == TokenKind::Variable && t.text.size() > 1 && t.text[1] != '@';
    }
    static ObjectName tableVariableName(const Token &t)
    {
        ObjectName n;
        n.object = "#" + t.text;
        return n;
    }

    // Cuts the SQL from the first token up to, but without, toToken. Spacing and comments between
    // the tokens are kept as written; an empty range gives an empty string.
    std::string sourceText(size_t fromToken, size_t toToken) const
    {
        if (toToken <= fromToken) return {};
        size_t a = t_[fromToken].offset;
        const Token &last = t_[toToken - 1];
        return std::string(sql_.substr(a, last.offset + last.length - a));
    }

    // ---- statements ----------------------------------------------------------------------
    StmtPtr statement()
    {
        // Remembers the first token so that the statement's position can be filled in here once
        // for all kinds. The length runs to the last token read: SELECT 1; has length 8, as its
        // semicolon is left to the caller.
        size_t startTok = i_;
        StmtPtr s = statementBody();
        s->line = t_[startTok].line;
        s->offset = t_[startTok].offset;
        const Token &last = t_[i_ > 0 ? i_ - 1 : 0];
        s->length = last.offset + last.length - s->offset;
        return s;
    }

    StmtPtr statementBody()
    {
        // These two tests come before the check for an identifier, because a query may open with a
        // parenthesis, which is an operator token.
        if (isWord("WITH")) return withStatement();
        if (isOp("(") || isWord("SELECT")) return selectStatement();
        if (cur().kind != TokenKind::Identifier) syntaxError();
        std::string w = upper(cur().text);
        if (w == "INSERT") return insertStatement();
        if (w == "UPDATE") return updateStatement();
        if (w == "DELETE") return deleteStatement();
        if (w == "TRUNCATE") {
            ++i_;
            expectWord("TABLE");
            auto s = std::make_unique<Stmt>(StmtKind::Truncate);
            s->table = objectName();
            return s;
        }
        if (w == "CREATE") return createStatement();
        if (w == "ALTER") return alterStatement();
        if (w == "DROP") return dropStatement();
        if (w == "USE") {
            ++i_;
            auto s = std::make_unique<Stmt>(StmtKind::Use);
            s->database = anyName();
            return s;
        }
        if (w == "SET") return setStatement();
        if (w == "DECLARE") return declareStatement();
        if (w == "BACKUP" || w == "RESTORE") return backupStatement();
        if (w == "DBCC") return dbccStatement();
        if (w == "IF") {
            ++i_;
            auto s = std::make_unique<Stmt>(StmtKind::If);
            s->expr = expr();
            s->body.push_back(statement());
            // SQL Server allows a semicolon before ELSE, so it must be skipped before looking for
            // that word. Without an ELSE the semicolon is still consumed and counts in the length
            // of the IF.
            while (acceptOp(";")) {}
            // body[1] exists when there is an ELSE. In nested IFs the inner statement() call sees
            // the word first, so ELSE belongs to the nearest IF.
            if (acceptWord("ELSE")) s->body.push_back(statement());
            return s;
        }
        // An ELSE that belongs to an IF was consumed there, so one that arrives here stands alone.
        if (w == "ELSE") syntaxError();
        if (w == "WHILE") {
            ++i_;
            auto s = std::make_unique<Stmt>(StmtKind::While);
            s->expr = expr();
            // Raised just for the loop's body, so that BREAK and CONTINUE can be checked while
            // parsing. The condition is read before it.
            ++loopDepth_;
            s->body.push_back(statement());
            --loopDepth_;
            return s;
        }
        if (w == "BEGIN") return beginStatement();
        if (w == "COMMIT" || w == "ROLLBACK") {
            ++i_;
            auto s = std::make_unique<Stmt>(w == "COMMIT" ? StmtKind::Commit : StmtKind::Rollback);
            if (acceptWord("TRAN") || acceptWord("TRANSACTION") || acceptWord("WORK")) {
                // The transaction name is optional and is read after TRAN, TRANSACTION or WORK. A
                // name or a variable goes into the same field; the @ sign tells them apart.
                if (isName(cur()) || cur().kind == TokenKind::Variable) s->variable = t_[i_++].text;
            }
            return s;
        }
        if (w == "SAVE") {
            ++i_;
            if (!acceptWord("TRAN")) expectWord("TRANSACTION");
            auto s = std::make_unique<Stmt>(StmtKind::SaveTran);
            if (!(isName(cur()) || cur().kind == TokenKind::Variable)) syntaxError();
            s->variable = t_[i_++].text;
            return s;
        }
        if (w == "BREAK" || w == "CONTINUE") {
            // The check is made during parsing, so a misplaced BREAK fails even if it would not be
            // reached when the batch runs.
            if (loopDepth_ == 0)
                throw SqlError("Cannot use a " + w + " statement outside the scope of a WHILE statement.",
                               w == "BREAK" ? 135 : 136, cur().line);
            ++i_;
            return std::make_unique<Stmt>(w == "BREAK" ? StmtKind::Break : StmtKind::Continue);
        }
        if (w == "RETURN") {
            ++i_;
            auto s = std::make_unique<Stmt>(StmtKind::Return);
            // RETURN may stand without a value. What follows is taken as its value unless the text
            // ends, a semicolon comes or the next word opens another statement.
            if (!atEnd() && !isOp(";") && !startsStatement()) s->expr = expr();
            return s;
        }
        if (w == "RAISERROR") return raiserrorStatement();
        if (w == "THROW") return throwStatement();
        if (w == "PRINT") {
            ++i_;
            auto s = std::make_unique<Stmt>(StmtKind::Print);
            s->expr = expr();
            return s;
        }
        if (w == "EXEC" || w == "EXECUTE") return execStatement();
        // ENABLE and DISABLE are not reserved words, so the word TRIGGER behind them decides.
        if ((w == "ENABLE" || w == "DISABLE") && isWordAt(1, "TRIGGER")) {
            auto s = enableTrigger();
            expectWord("ON");
            if (isWord("DATABASE") || isWord("ALL")) unsupported("DDL triggers");
            s->parent = objectName();
            return s;
        }
        if (w == "MERGE" || w == "WAITFOR" || w == "GOTO")
            unsupported(w);
        syntaxError();
    }

    StmtPtr beginStatement()
    {
        ++i_; // BEGIN
        // The forms with a second keyword are tested before the plain block; otherwise TRAN or TRY
        // would be read as the block's first statement.
        if (acceptWord("TRAN") || acceptWord("TRANSACTION")) {
            auto s = std::make_unique<Stmt>(StmtKind::BeginTran);
            if (isName(cur()) || cur().kind == TokenKind::Variable) s->variable = t_[i_++].text;
            if (isWord("WITH") && isWordAt(1, "MARK")) unsupported("BEGIN TRANSACTION WITH MARK");
            return s;
        }
        if (isWord("TRY")) return tryCatchStatement();
        // tryCatchStatement reads the BEGIN CATCH that follows its TRY, so one that is met here
        // has no TRY before it.
        if (isWord("CATCH")) syntaxError();
        if (isWord("DISTRIBUTED")) unsupported("BEGIN DISTRIBUTED TRANSACTION");
        auto s = std::make_unique<Stmt>(StmtKind::Block);
        // A nested block consumes its own END inside statement(), so the END seen here closes this
        // block. Text that ends first is a syntax error.
        while (!isWord("END")) {
            if (atEnd()) syntaxError();
            if (acceptOp(";")) continue;
            s->body.push_back(statement());
        }
        ++i_; // END
        return s;
    }

    StmtPtr selectStatement()
    {
        auto s = std::make_unique<Stmt>(StmtKind::Select);
        s->select = selectQuery();
        return s;
    }

    StmtPtr insertStatement()
    {
        ++i_; // INSERT
        auto s = std::make_unique<Stmt>(StmtKind::Insert);
        if (isWord("TOP")) unsupported("INSERT TOP");
        acceptWord("INTO");
        s->table = objectName();
        if (isWord("WITH") && isOpAt(1, "(")) skipTableHints();
        // After the table, a parenthesis opens either the column list or a parenthesised query.
        // The word behind it decides: SELECT or WITH means a query, which is left for the branch
        // further down.
        if (isOp("(") && !(isWordAt(1, "SELECT") || isWordAt(1, "WITH"))) {
            ++i_;
            do {
                s->columns.push_back(columnNameInList());
            } while (acceptOp(","));
            expectOp(")");
        }
        if (isWord("OUTPUT")) outputClause(*s);
        if (acceptWord("VALUES")) {
            do {
                expectOp("(");
                std::vector<ExprPtr> row;
                do {
                    if (isWord("DEFAULT")) {
                        ++i_;
                        // A null entry stands for DEFAULT and keeps its place, so the values still
                        // line up with the columns: (1, DEFAULT, 3) gives three entries with the
                        // middle one null.
                        row.push_back(nullptr);
                    } else {
                        row.push_back(expr());
                    }
                } while (acceptOp(","));
                expectOp(")");
                s->values.push_back(std::move(row));
            } while (acceptOp(","));
        } else if (isWord("DEFAULT") && isWordAt(1, "VALUES")) {
            i_ += 2;
            s->defaultValues = true;
        } else if (isWord("SELECT") || isWord("WITH") || isOp("(")) {
            s->select = selectQuery();
        } else if (isWord("EXEC") || isWord("EXECUTE")) {
            unsupported("INSERT ... EXEC");
        } else {
            syntaxError();
        }
        return s;
    }

    // Column names in INSERT lists may be qualified (t.col); only the last part counts.
    std::string columnNameInList()
    {
        // Each further part replaces the one before: for dbo.t.col, n is dbo, then t, then col.
        std::string n = anyName();
        while (acceptOp(".")) n = anyName();
        return n;
    }

    void outputClause(Stmt &s)
    {
        // Items are read like those of a select list, aliases included. The OUTPUT clause comes
        // before VALUES, FROM or WHERE, so the callers try it at that point.
        ++i_; // OUTPUT
        do {
            SelectItem item;
            item.expr = expr();
            selectItemAlias(item);
            s.output.push_back(std::move(item));
        } while (acceptOp(","));
        if (isWord("INTO")) unsupported("OUTPUT INTO");
    }

    ExprPtr topClause()
    {
        ++i_; // TOP
        if (acceptOp("(")) {
            ExprPtr e = expr();
            expectOp(")");
            return e;
        }
        // Without parentheses a single number or variable is read by primary(), not expr(). In
        // SELECT TOP 5 * FROM t a full expression would take the star for a multiplication.
        if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::Variable) return primary();
        syntaxError();
    }

    StmtPtr updateStatement()
    {
        ++i_; // UPDATE
        auto s = std::make_unique<Stmt>(StmtKind::Update);
        if (isWord("TOP")) s->top = topClause();
        s->table = objectName();
        if (isWord("WITH") && isOpAt(1, "(")) skipTableHints();
        expectWord("SET");
        do {
            Assignment a;
            // An assignment to a variable takes a plain equals sign here; the compound operators
            // are accepted for columns.
            if (cur().kind == TokenKind::Variable) {
                a.variable = t_[i_++].text;
                if (isOp("=")) {
                    ++i_;
                } else {
                    syntaxError();
                }
                // SET @v = col = expr is not supported; plain @v = expr
                a.value = expr();
            } else {
                // A qualified column such as t.col keeps its parts in order, column last. Any word
                // is allowed as a name, reserved or not.
                a.column.push_back(anyName());
                while (acceptOp(".")) a.column.push_back(anyName());
                if (cur().kind == TokenKind::Operator &&
                    (cur().text == "=" || cur().text == "+=" || cur().text == "-=" || cur().text == "*=" ||
                     cur().text == "/=" || cur().text == "%=")) {
                    a.op = t_[i_++].text;
                } else {
                    syntaxError();
                }
                // DEFAULT leaves a.value null, which is how it differs from an assigned
                // expression.
                if (isWord("DEFAULT")) {
                    ++i_;
                } else {
                    a.value = expr();
                }
            }
            s->assignments.push_back(std::move(a));
        } while (acceptOp(","));
        if (isWord("OUTPUT")) outputClause(*s);
        // An UPDATE may name further sources after its assignments; the target itself was read
        // before SET and stays in s->table.
        if (acceptWord("FROM")) s->from = tableSources();
        if (acceptWord("WHERE")) {
            if (isWord("CURRENT")) unsupported("WHERE CURRENT OF");
            s->where = expr();
        }
        if (isWord("OPTION")) unsupported("OPTION");
        return s;
    }

    StmtPtr deleteStatement()
    {
        ++i_; // DELETE
        auto s = std::make_unique<Stmt>(StmtKind::Delete);
        if (isWord("TOP")) s->top = topClause();
        // The first FROM is optional noise before the target; a second one, further down, opens
        // the joined sources. DELETE FROM a FROM b has target a and source b.
        acceptWord("FROM");
        s->table = objectName();
        if (isWord("WITH") && isOpAt(1, "(")) skipTableHints();
        if (isWord("OUTPUT")) outputClause(*s);
        if (acceptWord("FROM")) s->from = tableSources();
        if (acceptWord("WHERE")) {
            if (isWord("CURRENT")) unsupported("WHERE CURRENT OF");
            s->where = expr();
        }
        return s;
    }

    StmtPtr setStatement()
    {
        ++i_; // SET
        // A variable after SET means an assignment; any other word names a session option.
        if (cur().kind == TokenKind::Variable) {
            auto s = std::make_unique<Stmt>(StmtKind::SetVariable);
            s->variable = t_[i_++].text;
            if (cur().kind == TokenKind::Operator &&
                (cur().text == "=" || cur().text == "+=" || cur().text == "-=" || cur().text == "*=" ||
                 cur().text == "/=")) {
                s->assignOp = t_[i_++].text;
            } else {
                syntaxError();
            }
            s->expr = expr();
            return s;
        }
        auto s = std::make_unique<Stmt>(StmtKind::SetOption);
        s->option = upper(anyName());
        // The rest of the isolation clause is skipped up to a semicolon or the first token on a
        // new line. Each token is compared with the line of the one before it.
        if (s->option == "TRANSACTION") {
            // SET TRANSACTION ISOLATION LEVEL ...: accepted, SQLite is serializable anyway
            while (!atEnd() && !isOp(";") && cur().line == t_[i_ - 1].line) ++i_;
            return s;
        }
        if (s->option == "IDENTITY_INSERT") {
            s->table = objectName();
            s->optionValue = upper(anyName());
            return s;
        }
        // Several options may share one value: SET ANSI_NULLS, QUOTED_IDENTIFIER ON
        while (acceptOp(",")) s->names.push_back(upper(anyName()));
        // The lexer gives a minus sign and a number as two tokens, so they are joined to the text
        // -1 by hand.
        if (isOp("-") && t_[i_ + 1].kind == TokenKind::Integer) {
            s->optionValue = "-" + t_[i_ + 1].text; // SET LOCK_TIMEOUT -1
            i_ += 2;
        } else if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::String ||
            cur().kind == TokenKind::NString) {
            s->optionValue = t_[i_++].text;
        } else if (cur().kind == TokenKind::Variable) {
            s->optionValue = t_[i_++].text;
        } else {
            // Takes words such as ON and OFF. ON is reserved, so name() would refuse it.
            s->optionValue = anyName();
        }
        return s;
    }

    StmtPtr declareStatement()
    {
        ++i_; // DECLARE
        auto s = std::make_unique<Stmt>(StmtKind::Declare);
        do {
            Declaration d;
            if (cur().kind != TokenKind::Variable) syntaxError();
            d.name = t_[i_++].text;
            acceptWord("AS");
            if (isWord("TABLE")) {
                // A table variable must be the first declaration, and its statement ends after it:
                // the method returns a CREATE TABLE statement in place of the DECLARE. Its name
                // gets the # that objectName also puts before @t, so both lead to the same table.
                if (!s->declarations.empty()) syntaxError();
                ++i_;
                auto t = std::make_unique<Stmt>(StmtKind::CreateTable);
                t->table.object = "#" + d.name;
                t->tableVariable = true;
                tableBody(*t);
                return t;
            }
            if (isWord("CURSOR")) unsupported("cursors");
            size_t start = i_;
            d.type = dataType();
            // Keeps the type as it was spelled, beside the parsed one. dataType() leaves the
            // cursor just behind the type, so start and i_ enclose it.
            d.typeText = sourceText(start, i_);
            if (acceptOp("=")) d.init = expr();
            s->declarations.push_back(std::move(d));
        } while (acceptOp(","));
        return s;
    }

    StmtPtr execStatement()
    {
        ++i_; // EXEC
        auto s = std::make_unique<Stmt>(StmtKind::Exec);
        // EXEC (text) runs an SQL string, so the expression is kept and no procedure name is set.
        if (isOp("(")) {
            ++i_;
            s->expr = expr();
            expectOp(")");
            return s;
        }
        // In EXEC @rc = p the variable receives the return code. It needs the equals sign behind
        // it to be told from other uses of a variable.
        if (cur().kind == TokenKind::Variable && isOpAt(1, "=")) {
            s->variable = t_[i_].text;
            i_ += 2;
        }
        s->procedure = objectName();
        // Arguments are optional and have no opening mark, so the next token must show whether
        // there are any.
        if (atEnd() || isOp(";") || startsStatement()) return s;
        do {
            ExecArg a;
            if (cur().kind == TokenKind::Variable && isOpAt(1, "=")) {
                a.name = t_[i_].text;
                i_ += 2;
            }
            // A skipped argument still gets an entry, with a null value; it keeps later arguments
            // in their positions.
            if (isWord("DEFAULT")) {
                ++i_;
            } else {
                a.value = expr();
            }
            if (acceptWord("OUTPUT") || acceptWord("OUT")) a.output = true;
            s->args.push_back(std::move(a));
        } while (acceptOp(","));
        return s;
    }

    // Tells where an optional trailing part is absent because the next statement begins without a
    // semicolon. GO, END and ELSE are in the set too: they open no statement, but they end the one
    // being read.
    bool startsStatement() const
    {
        static const std::set<std::string> starts = {
            "SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER", "DROP", "USE", "SET", "DECLARE",
            "IF", "WHILE", "BEGIN", "COMMIT", "ROLLBACK", "EXEC", "EXECUTE", "PRINT", "RETURN", "TRUNCATE",
            "GO", "END", "ELSE", "WITH", "RAISERROR", "THROW", "SAVE", "BREAK", "CONTINUE", "BACKUP", "RESTORE",
        };
        return cur().kind == TokenKind::Identifier && starts.count(upper(cur().text)) > 0;
    }

    // ---- DDL -------------------------------------------------------------------------------
    StmtPtr createStatement()
    {
        ++i_; // CREATE
        // Index of the word CREATE. The definitions below store their text from here, so it
        // includes CREATE or CREATE OR ALTER.
        size_t createTok = i_ - 1;
        if (isWord("OR") && isWordAt(1, "ALTER")) {
            i_ += 2;
            if (acceptWord("FUNCTION")) return functionDefinition(createTok, false, true);
            if (acceptWord("TRIGGER")) return triggerDefinition(createTok, false, true);
            if (!(isWord("PROCEDURE") || isWord("PROC"))) unsupported("CREATE OR ALTER " + upper(cur().text));
            ++i_;
            return procedureDefinition(createTok, false, true);
        }
        if (acceptWord("PROCEDURE") || acceptWord("PROC")) return procedureDefinition(createTok, false, false);
        if (acceptWord("FUNCTION")) return functionDefinition(createTok, false, false);
        if (acceptWord("TRIGGER")) return triggerDefinition(createTok, false, false);
        if (acceptWord("SCHEMA")) {
            auto s = std::make_unique<Stmt>(StmtKind::CreateSchema);
            s->names.push_back(name());
            // The owner is read and dropped.
            if (acceptWord("AUTHORIZATION")) anyName();
            if (!atEnd() && !isOp(";") && !isWord("GO")) unsupported("CREATE SCHEMA with schema elements");
            return s;
        }
        // The words stand in the order UNIQUE, CLUSTERED, INDEX. Clustering is read without
        // effect, and UNIQUE that leads to no INDEX is a syntax error.
        bool unique = acceptWord("UNIQUE");
        if (acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED")) {}
        if (acceptWord("INDEX")) return createIndex(unique);
        if (unique) syntaxError();
        if (acceptWord("TABLE")) return createTable();
        if (acceptWord("DATABASE")) return createDatabase();
        if (acceptWord("VIEW")) {
            auto s = std::make_unique<Stmt>(StmtKind::CreateView);
            s->table = objectName();
            if (isOp("(")) unsupported("view column lists");
            expectWord("AS");
            // The view's text starts after AS, so bodyText holds the query alone, in contrast to
            // procedures, functions and triggers, whose text includes the CREATE.
            size_t start = i_;
            s->select = selectQuery();
            s->bodyText = sourceText(start, i_);
            return s;
        }
        // These words are listed so that they are reported as not supported. Whatever is not in
        // the list ends in the plain syntax error below.
        if (isWord("PROCEDURE") || isWord("PROC") || isWord("FUNCTION") || isWord("TRIGGER") ||
            isWord("SCHEMA") || isWord("TYPE") || isWord("LOGIN") || isWord("USER") || isWord("SYNONYM") ||
            isWord("SEQUENCE"))
            unsupported("CREATE " + upper(cur().text));
        syntaxError();
    }

    StmtPtr createIndex(bool unique)
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateIndex);
        s->unique = unique;
        s->indexName = name();
        expectWord("ON");
        s->table = objectName();
        expectOp("(");
        do {
            s->columns.push_back(anyName());
            bool desc = false;
            if (acceptWord("DESC")) desc = true;
            else acceptWord("ASC");
            // Pushed once for each column, so columns[k] and columnsDesc[k] describe the same key
            // column. ASC and no word at all both give false.
            s->columnsDesc.push_back(desc);
        } while (acceptOp(","));
        expectOp(")");
        if (isWord("INCLUDE")) unsupported("INCLUDE columns");
        if (acceptWord("WHERE")) unsupported("filtered indexes");
        skipWithOptionsAndFileGroup();
        return s;
    }

    void skipWithOptionsAndFileGroup()
    {
        // Reads storage clauses such as WITH (PAD_INDEX = OFF) ON [PRIMARY] and keeps nothing of
        // them. The parenthesis is checked together with WITH, so that a WITH of another kind is
        // left in place.
        if (isWord("WITH") && isOpAt(1, "(")) {
            ++i_;
            skipParens();
        }
        if (acceptWord("ON")) {
            anyName();
            if (isOp("(")) skipParens();
        }
        if (acceptWord("TEXTIMAGE_ON")) anyName();
    }

    void skipParens()
    {
        expectOp("(");
        // Counts open parentheses: for ( a ( b ) ) the depth goes 1, 2, 1, 0 and the cursor ends
        // behind the last one. Parentheses inside strings do not count, as the lexer made each
        // string one token.
        int depth = 1;
        while (depth > 0) {
            if (atEnd()) syntaxError();
            if (isOp("(")) ++depth;
            if (isOp(")")) --depth;
            ++i_;
        }
    }

    void skipTableHints()
    {
        // The callers have seen WITH and an opening parenthesis already. Lock and index hints are
        // dropped whole.
        ++i_; // WITH
        skipParens();
    }

    StmtPtr createTable()
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateTable);
        s->table = objectName();
        tableBody(*s);
        return s;
    }

    // "(column or constraint, ...)" of CREATE TABLE and DECLARE @t TABLE.
    void tableBody(Stmt &st)
    {
        Stmt *s = &st;
        expectOp("(");
        do {
            if (isOp(")")) break; // trailing comma, as SQL Server accepts
            // The first word decides between constraint and column. A column that bears one of
            // these words as its name must be quoted; as a quoted token it does not match here.
            if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN") ||
                isWord("CHECK")) {
                s->constraints.push_back(tableConstraint());
            } else {
                s->columnDefs.push_back(columnDef());
            }
        } while (acceptOp(","));
        expectOp(")");
        skipWithOptionsAndFileGroup();
    }

    std::optional<TypeSpec> dataType()
    {
        // Kept for the error message, which shows the first word as the user wrote it.
        size_t start = i_;
        std::string text = anyName();
        if (acceptOp(".")) text = anyName(); // sys.int / dbo.type
        // multi-word types
        if (iequals(text, "double") && acceptWord("precision")) text = "float";
        // Names of several words are reduced to the short one before the length is added:
        // character varying(20) becomes varchar(20), and national character varying(20) becomes
        // nvarchar(20).
        if ((iequals(text, "char") || iequals(text, "character")) && acceptWord("varying")) text = "varchar";
        if ((iequals(text, "nchar") || iequals(text, "national")) && (acceptWord("varying") || acceptWord("character"))) {
            acceptWord("varying");
            text = "nvarchar";
        }
        std::string full = text;
        // The arguments are put together again without blanks, so decimal ( 10 , 2 ) reaches
        // TypeSpec::parse as decimal(10,2). Identifiers are let through for varchar(max).
        if (isOp("(")) {
            ++i_;
            full += "(";
            bool first = true;
            while (!isOp(")")) {
                if (atEnd()) syntaxError();
                if (!first) {
                    expectOp(",");
                    full += ",";
                }
                first = false;
                if (cur().kind == TokenKind::Integer || cur().kind == TokenKind::Identifier) {
                    full += t_[i_++].text;
                } else {
                    syntaxError();
                }
            }
            ++i_;
            full += ")";
        }
        auto t = TypeSpec::parse(full);
        // An unknown type throws, so although the result is optional, a returned one holds a
        // value.
        if (!t) {
            const Token &tk = t_[start];
            throw SqlError("Column, parameter, or variable #1: Cannot find data type " + tk.text + ".", err::UnknownDataType,
                           tk.line);
        }
        return t;
    }

    ColumnDef columnDef()
    {
        ColumnDef c;
        c.name = anyName();
        // AS right after the name marks a computed column. It has an expression in place of a
        // type, so c.type stays unset and the expression's source text is kept.
        if (acceptWord("AS")) {
            size_t start = i_;
            c.computed = expr();
            c.computedText = sourceText(start, i_);
            if (acceptWord("PERSISTED")) c.persisted = true;
        } else {
            size_t start = i_;
            c.type = dataType();
            c.typeText = sourceText(start, i_);
        }
        // Options may come in any order. The loop ends at the first token that is none of them,
        // usually a comma or a closing parenthesis, and leaves it to the caller.
        for (;;) {
            if (acceptWord("NOT")) {
                // NOT begins two options, so FOR is tried before NULL is demanded. NOT FOR
                // REPLICATION is read and has no effect on the column.
                if (acceptWord("FOR")) { expectWord("REPLICATION"); continue; }
                expectWord("NULL");
                c.nullable = false;
            } else if (acceptWord("NULL")) {
                c.nullable = true;
            } else if (acceptWord("IDENTITY")) {
                c.identity = true;
                // Seed and increment are optional together. Without the parentheses the fields
                // keep the defaults of ColumnDef.
                if (acceptOp("(")) {
                    c.seed = signedInteger();
                    expectOp(",");
                    c.increment = signedInteger();
                    expectOp(")");
                }
            } else if (acceptWord("COLLATE")) {
                anyName();
            } else if (isWord("CONSTRAINT") || isWord("DEFAULT") || isWord("PRIMARY") || isWord("UNIQUE") ||
                       isWord("CHECK") || isWord("REFERENCES") || isWord("FOREIGN")) {
                std::string cname;
                // The name applies to the one constraint that follows it; it is empty when
                // CONSTRAINT is missing. The branches store it with whatever they read.
                if (acceptWord("CONSTRAINT")) cname = name();
                if (acceptWord("DEFAULT")) {
                    size_t st = i_;
                    c.defaultExpr = defaultValue();
                    c.defaultText = sourceText(st, i_);
                    c.defaultName = cname;
                } else if (acceptWord("PRIMARY")) {
                    expectWord("KEY");
                    if (acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED")) {}
                    c.primaryKey = true;
                    c.keyName = cname;
                    // A key written at a column may still list columns in parentheses. The list
                    // stays empty when none is written.
                    c.keyColumns = keyColumnList();
                } else if (acceptWord("UNIQUE")) {
                    if (acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED")) {}
                    c.unique = true;
                    c.keyName = cname;
                    c.keyColumns = keyColumnList();
                } else if (isWord("REFERENCES") || isWord("FOREIGN")) {
                    TableConstraint k;
                    k.kind = TableConstraint::Kind::ForeignKey;
                    k.name = cname;
                    if (acceptWord("FOREIGN")) expectWord("KEY");
                    // A foreign key written at its column gets that column as its list, the same
                    // form tableConstraint builds, so later code can treat both alike. Checks
                    // below do the same.
                    k.columns = {c.name};
                    references(k);
                    c.foreignKeys.push_back(std::move(k));
                } else if (isWord("CHECK")) {
                    TableConstraint k = checkConstraint(cname);
                    k.columns = {c.name};
                    c.checks.push_back(std::move(k));
                } else {
                    syntaxError();
                }
            } else if (acceptWord("ROWGUIDCOL") || acceptWord("SPARSE")) {
            } else {
                break;
            }
        }
        return c;
    }

    // DBCC CHECKIDENT ( table [, NORESEED | , RESEED [, value]] ) [WITH NO_INFOMSGS]: kept as an EXEC
    // of "DBCC CHECKIDENT" with the table as its first argument, the option in `option` and the
    // new value as the second argument.
    StmtPtr dbccStatement()
    {
        ++i_;
        std::string command = upper(anyName());
        if (command != "CHECKIDENT") unsupported("DBCC " + command);
        auto s = std::make_unique<Stmt>(StmtKind::Exec);
        // The blank in this procedure name keeps it apart from ordinary EXEC calls that come
        // without quoting.
        s->procedure.object = "DBCC CHECKIDENT";
        expectOp("(");
        ExecArg table;
        // The table may be written as a name or as a string. A name is turned into a string
        // literal with its dots, so both forms reach the executor as an expression: CHECKIDENT
        // (dbo.t, RESEED, 0) has the arguments 'dbo.t' and 0.
        if (cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) {
            ObjectName n = objectName();
            table.value = std::make_unique<Expr>(ExprKind::String);
            table.value->text = n.text();
        } else {
            table.value = expr();
        }
        s->args.push_back(std::move(table));
        if (acceptOp(",")) {
            s->option = upper(anyName());
            if (s->option != "RESEED" && s->option != "NORESEED") syntaxError();
            // A value is accepted after RESEED and not after NORESEED. Without it there is one
            // argument, so the number of arguments tells the two uses of RESEED apart.
            if (s->option == "RESEED" && acceptOp(",")) {
                ExecArg value;
                value.value = expr();
                s->args.push_back(std::move(value));
            }
        }
        expectOp(")");
        if (acceptWord("WITH")) {
            do s->names.push_back(upper(anyName()));
            while (acceptOp(","));
        }
        return s;
    }

    long long signedInteger()
    {
        // The sign is a token of its own, so IDENTITY(-1, -1) needs this and not a plain integer.
        // A plus sign is read and dropped.
        bool neg = acceptOp("-");
        if (!neg) acceptOp("+");
        if (cur().kind != TokenKind::Integer) syntaxError();
        long long v = std::stoll(t_[i_++].text);
        return neg ? -v : v;
    }

    // DEFAULT values: a constant, a function call, or a parenthesised expression.
    ExprPtr defaultValue()
    {
        // Reading at this level stops before comparisons and logical words, which need parentheses
        // here. In DEFAULT 0 NOT NULL the words NOT NULL are left for columnDef.
        return additive();
    }

    // The optional "(col [ASC|DESC], ...)" after a key written at a column.
    std::vector<std::string> keyColumnList()
    {
        std::vector<std::string> cols;
        if (!acceptOp("(")) return cols;
        do {
            cols.push_back(anyName());
            // The sort direction of a key column is read and not kept.
            if (!acceptWord("ASC")) acceptWord("DESC");
        } while (acceptOp(","));
        expectOp(")");
        return cols;
    }

    // REFERENCES table [(cols)] [ON DELETE|UPDATE NO ACTION] [NOT FOR REPLICATION]
    void references(TableConstraint &k)
    {
        expectWord("REFERENCES");
        k.refTable = objectName();
        if (acceptOp("(")) {
            do {
                k.refColumns.push_back(anyName());
            } while (acceptOp(","));
            expectOp(")");
        }
        // Loops so that ON DELETE and ON UPDATE can both be given. NO ACTION leaves no mark in the
        // constraint, while CASCADE and SET are refused.
        while (isWord("ON") && (isWordAt(1, "DELETE") || isWordAt(1, "UPDATE"))) {
            i_ += 2;
            if (acceptWord("NO")) {
                expectWord("ACTION");
            } else if (isWord("CASCADE") || isWord("SET")) {
                // The token before the cursor is DELETE or UPDATE, skipped just above. With SET
                // the following word is added, so the message reads ON DELETE SET NULL.
                std::string what = upper(t_[i_ - 1].text);
                std::string action = upper(cur().text);
                if (action == "SET") action += " " + upper(t_[i_ + 1].text);
                unsupported("ON " + what + " " + action);
            } else {
                syntaxError();
            }
        }
        // Both words are checked before either is consumed: after a column's REFERENCES, a NOT
        // that leads to NULL belongs to columnDef.
        if (isWord("NOT") && isWordAt(1, "FOR")) {
            i_ += 2;
            expectWord("REPLICATION");
        }
    }

    TableConstraint tableConstraint()
    {
        TableConstraint k;
        if (acceptWord("CONSTRAINT")) k.name = name();
        if (acceptWord("PRIMARY")) {
            expectWord("KEY");
            k.kind = TableConstraint::Kind::PrimaryKey;
        } else if (acceptWord("UNIQUE")) {
            k.kind = TableConstraint::Kind::Unique;
        } else if (acceptWord("DEFAULT")) {
            // DEFAULT and FOREIGN KEY return from their own branches, because the code after the
            // chain reads a key's column list, which these two do not have in that form.
            k.kind = TableConstraint::Kind::Default;
            size_t st = i_;
            k.expr = defaultValue();
            k.exprText = sourceText(st, i_);
            expectWord("FOR");
            k.forColumn = anyName();
            return k;
        } else if (acceptWord("FOREIGN")) {
            expectWord("KEY");
            k.kind = TableConstraint::Kind::ForeignKey;
            expectOp("(");
            do {
                k.columns.push_back(anyName());
            } while (acceptOp(","));
            expectOp(")");
            references(k);
            return k;
        } else if (isWord("CHECK")) {
            // The check builds its own constraint, so the name read above is handed over; k itself
            // is dropped.
            return checkConstraint(k.name);
        } else {
            syntaxError();
        }
        if (acceptWord("CLUSTERED") || acceptWord("NONCLUSTERED")) {}
        // Reached by PRIMARY KEY and UNIQUE alone.
        expectOp("(");
        do {
            k.columns.push_back(anyName());
            if (!acceptWord("ASC")) acceptWord("DESC");
        } while (acceptOp(","));
        expectOp(")");
        skipWithOptionsAndFileGroup();
        return k;
    }

    StmtPtr createDatabase()
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateDatabase);
        s->database = anyName();
        if (acceptWord("CONTAINMENT")) { expectOp("="); anyName(); }
        if (acceptWord("ON")) {
            // PRIMARY is an optional word before the first file. Data files and log files go into
            // separate lists, and LOG ON is looked for only after an ON clause.
            acceptWord("PRIMARY");
            do {
                s->files.push_back(fileSpec());
            } while (acceptOp(","));
            if (acceptWord("LOG")) {
                expectWord("ON");
                do {
                    s->logFiles.push_back(fileSpec());
                } while (acceptOp(","));
            }
        }
        if (acceptWord("COLLATE")) anyName();
        if (acceptWord("FOR")) {
            if (acceptWord("ATTACH")) {
                // Both attach forms set the same flag, so the statement does not show which one
                // was written.
                s->forAttach = true;
            } else if (acceptWord("ATTACH_REBUILD_LOG")) {
                s->forAttach = true;
            } else {
                syntaxError();
            }
        }
        if (isWord("WITH")) {
            // Options after WITH are skipped without being checked, up to a semicolon, the end of
            // the text or a word that opens a statement.
            ++i_;
            while (!atEnd() && !isOp(";") && !startsStatement()) ++i_;
        }
        return s;
    }

    // BACKUP DATABASE name TO DISK = x [WITH ...]; RESTORE DATABASE name | VERIFYONLY | HEADERONLY |
    // FILELISTONLY FROM DISK = x [WITH ...]. Options that only steer tapes or progress reports are read
    // and have no effect.
    StmtPtr backupStatement()
    {
        using Action = BackupSpec::Action;
        // Both statements share this method because they have the same shape: an action, a
        // database, a device and options. The flag decides which words are valid.
        bool restore = upper(cur().text) == "RESTORE";
        ++i_;
        auto s = std::make_unique<Stmt>(restore ? StmtKind::Restore : StmtKind::Backup);
        auto spec = std::make_shared<BackupSpec>();
        if (restore) {
            if (acceptWord("DATABASE")) spec->action = Action::Restore;
            else if (acceptWord("VERIFYONLY")) spec->action = Action::VerifyOnly;
            else if (acceptWord("HEADERONLY")) spec->action = Action::HeaderOnly;
            else if (acceptWord("FILELISTONLY")) spec->action = Action::FileListOnly;
            else if (cur().kind == TokenKind::Identifier) unsupported("RESTORE " + upper(cur().text));
            else syntaxError();
        } else {
            if (isWord("LOG")) unsupported("BACKUP LOG");
            expectWord("DATABASE");
        }
        // The other RESTORE forms read a backup file and name no database, so they go straight to
        // FROM.
        if (spec->action == Action::Backup || spec->action == Action::Restore) {
            if (cur().kind == TokenKind::Variable) unsupported(std::string(restore ? "RESTORE" : "BACKUP") + " DATABASE @variable");
            spec->database = anyName();
            s->database = spec->database;
            // Refused here, because reading on would take a part of the database for the whole.
            if (isOp("(") || isWord("FILE") || isWord("FILEGROUP") || isWord("PAGE"))
                unsupported("partial backups and restores");
        }
        expectWord(restore ? "FROM" : "TO");
        if (!isWord("DISK")) {
            if (cur().kind == TokenKind::Identifier) unsupported(std::string(restore ? "FROM " : "TO ") + upper(cur().text));
            syntaxError();
        }
        ++i_;
        expectOp("=");
        spec->disk = expr();
        if (isOp(",")) unsupported("backups striped over several devices");
        if (isWord("MIRROR")) unsupported("MIRROR TO");
        if (acceptWord("WITH")) {
            do {
                std::string o = upper(anyName());
                // Reads the equals sign and the expression for options that must have a value. It
                // is called inside the branches, since other options have none.
                auto value = [&]() {
                    expectOp("=");
                    return expr();
                };
                if (o == "INIT" || o == "NOINIT") {
                    if (restore) syntaxError();
                    spec->init = o == "INIT";
                } else if (o == "FORMAT" || o == "NOFORMAT") {
                    if (restore) syntaxError();
                    spec->format = o == "FORMAT";
                    // FORMAT makes a new media set, which implies overwriting, so init is set
                    // along with it. NOFORMAT leaves init as it was.
                    if (spec->format) spec->init = true;
                } else if (o == "NAME" || o == "DESCRIPTION" || o == "MEDIANAME" || o == "MEDIADESCRIPTION") {
                    if (restore && o != "MEDIANAME") syntaxError();
                    // The value is read before its option is looked at, so the media name and
                    // media description are consumed as well, though they are not stored.
                    ExprPtr v = value();
                    if (o == "NAME") spec->name = std::move(v);
                    else if (o == "DESCRIPTION") spec->description = std::move(v);
                } else if (o == "FILE") {
                    if (!restore) syntaxError();
                    spec->file = value();
                } else if (o == "REPLACE") {
                    // Tests the action and not just the restore flag: VERIFYONLY, HEADERONLY and
                    // FILELISTONLY write no database, so REPLACE is an error with them too.
                    if (spec->action != Action::Restore) syntaxError();
                    spec->replace = true;
                } else if (o == "MOVE") {
                    if (spec->action != Action::Restore) syntaxError();
                    ExprPtr logical = expr();
                    expectWord("TO");
                    // Each MOVE option adds one pair of logical name and target path. Several
                    // files need several MOVE options separated by commas.
                    spec->moves.emplace_back(std::move(logical), expr());
                } else if (o == "STATS") {
                    // STATS may stand alone or with a percentage; the value is parsed to move past
                    // it and then thrown away.
                    if (acceptOp("=")) expr();
                } else if (o == "DIFFERENTIAL") {
                    unsupported("BACKUP WITH DIFFERENTIAL");
                } else if (o == "NORECOVERY" || o == "STANDBY" || o == "STOPAT" || o == "PARTIAL") {
                    unsupported("RESTORE WITH " + o);
                } else if (o == "ENCRYPTION" || o == "CREDENTIAL") {
                    unsupported(o);
                } else if (o == "SKIP" || o == "NOSKIP" || o == "CHECKSUM" || o == "NO_CHECKSUM" || o == "COPY_ONLY" ||
                           o == "COMPRESSION" || o == "NO_COMPRESSION" || o == "REWIND" || o == "NOREWIND" ||
                           o == "UNLOAD" || o == "NOUNLOAD" || o == "RECOVERY" || o == "CONTINUE_AFTER_ERROR" ||
                           o == "STOP_ON_ERROR" || o == "RESTART") {
                    if (o == "RECOVERY" && spec->action != Action::Restore) syntaxError();
                } else {
                    syntaxError();
                }
            } while (acceptOp(","));
        }
        s->backup = std::move(spec);
        return s;
    }

    DatabaseFile fileSpec()
    {
        DatabaseFile f;
        expectOp("(");
        do {
            std::string key = upper(anyName());
            expectOp("=");
            if (key == "NAME") {
                // The logical name may be a string or a bare name, whereas FILENAME below must be
                // a string, since a path is not a name.
                f.logicalName = cur().kind == TokenKind::String || cur().kind == TokenKind::NString
                                    ? t_[i_++].text
                                    : anyName();
            } else if (key == "FILENAME") {
                if (cur().kind != TokenKind::String && cur().kind != TokenKind::NString) syntaxError();
                f.fileName = t_[i_++].text;
            } else if (key == "SIZE" || key == "MAXSIZE" || key == "FILEGROWTH") {
                // sizes are SQL Server's file management: read and ignored (SQLite grows as needed)
                if (acceptWord("UNLIMITED")) continue;
                if (cur().kind != TokenKind::Integer && cur().kind != TokenKind::Decimal) syntaxError();
                ++i_;
                // In this do-while loop, continue jumps to the comma test at the bottom, so 10%
                // followed by a comma goes on to the next key and followed by a parenthesis ends
                // the list.
                if (acceptOp("%")) continue;
                if (cur().kind == TokenKind::Identifier) {
                    std::string unit = upper(cur().text);
                    // An unknown word is left in place and fails at the comma or parenthesis that
                    // is expected next.
                    if (unit == "KB" || unit == "MB" || unit == "GB" || unit == "TB") ++i_;
                }
            } else if (key == "NEWNAME" || key == "OFFLINE") {
                anyName();
            } else {
                syntaxError();
            }
        } while (acceptOp(","));
        expectOp(")");
        return f;
    }

    StmtPtr alterStatement()
    {
        ++i_; // ALTER
        if (acceptWord("DATABASE")) {
            auto s = std::make_unique<Stmt>(StmtKind::AlterDatabase);
            s->database = anyName();
            if (!(isWord("SET") || isWord("MODIFY") || isWord("COLLATE") || isWord("ADD") || isWord("REMOVE")))
                syntaxError();
            size_t start = i_;
            // The options are not parsed but kept as text from start, for whoever runs the
            // statement. The loop just has to find where they end.
            while (!atEnd() && !isOp(";")) {
                // SET and WITH count as statement openers, yet both occur inside this statement,
                // so they are exempt here. A WITH that leads to ROLLBACK or NO_WAIT is the
                // termination clause.
                if (startsStatement() && !isWord("SET") && !(isWord("WITH") && isWordAt(1, "ROLLBACK")) &&
                    !(isWord("WITH") && isWordAt(1, "NO_WAIT")))
                    break;
                // The first SET, at start, belongs to this statement; a later one opens the next.
                // In SET READ_ONLY SET NOCOUNT ON the text ends after READ_ONLY.
                if (i_ > start && isWord("SET")) break;
                // the termination clause ends the statement: WITH ROLLBACK IMMEDIATE | AFTER n [SECONDS] | NO_WAIT
                if (isWord("WITH") && (isWordAt(1, "ROLLBACK") || isWordAt(1, "NO_WAIT"))) {
                    ++i_;
                    if (acceptWord("ROLLBACK")) {
                        if (acceptWord("AFTER")) {
                            if (cur().kind != TokenKind::Integer) syntaxError();
                            ++i_;
                            acceptWord("SECONDS");
                        } else {
                            expectWord("IMMEDIATE");
                        }
                    } else {
                        expectWord("NO_WAIT");
                    }
                    break;
                }
                ++i_;
            }
            s->optionText = sourceText(start, i_);
            return s;
        }
        // Two tokens back is the word ALTER, where the stored text of the module begins.
        if (acceptWord("PROCEDURE") || acceptWord("PROC")) return procedureDefinition(i_ - 2, true, false);
        if (acceptWord("FUNCTION")) return functionDefinition(i_ - 2, true, false);
        if (acceptWord("TRIGGER")) return triggerDefinition(i_ - 2, true, false);
        if (!acceptWord("TABLE")) {
            if (isWord("VIEW") || isWord("INDEX") || isWord("FUNCTION"))
                unsupported("ALTER " + upper(cur().text));
            syntaxError();
        }
        auto s = std::make_unique<Stmt>(StmtKind::AlterTable);
        s->table = objectName();
        if (isWord("WITH") && (isWordAt(1, "NOCHECK") || isWordAt(1, "CHECK")) && isWordAt(2, "ADD")) {
            s->noCheck = isWordAt(1, "NOCHECK");
            // Skips WITH and CHECK or NOCHECK but not ADD, which the next test expects. The flag
            // was taken before, while the cursor still stood on WITH.
            i_ += 2;
        }
        if (acceptWord("ADD")) {
            s->alterAction = "ADD";
            // One ADD can mix columns and constraints, so each item is judged by its first word
            // and goes to its own list.
            do {
                if (isWord("CONSTRAINT") || isWord("PRIMARY") || isWord("UNIQUE") || isWord("FOREIGN") ||
                    isWord("CHECK") || isWord("DEFAULT")) {
                    s->constraints.push_back(tableConstraint());
                } else {
                    acceptWord("COLUMN");
                    s->columnDefs.push_back(columnDef());
                }
            } while (acceptOp(","));
            return s;
        }
        if (acceptWord("DROP")) {
            if (acceptWord("COLUMN")) {
                s->alterAction = "DROP COLUMN";
                ifExists(*s);
                do {
                    s->columns.push_back(anyName());
                } while (acceptOp(",") && !isWord("CONSTRAINT"));
                return s;
            }
            s->alterAction = "DROP CONSTRAINT";
            // The word CONSTRAINT may be left out: DROP followed by a bare name also means a
            // constraint.
            acceptWord("CONSTRAINT");
            ifExists(*s);
            nameList(*s);
            return s;
        }
        if (acceptWord("ALTER")) {
            expectWord("COLUMN");
            s->alterAction = "ALTER COLUMN";
            // The changed column is read with the same method as a new one, so its type and
            // nullability are in columnDefs[0].
            s->columnDefs.push_back(columnDef());
            return s;
        }
        if ((isWord("ENABLE") || isWord("DISABLE")) && isWordAt(1, "TRIGGER")) {
            auto e = enableTrigger();
            // The table was read before the trigger clause, so it is filled in here. The ALTER
            // TABLE node begun above is dropped, and both spellings give the same kind of
            // statement.
            e->parent = s->table;
            return e;
        }
        if (isWord("NOCHECK") || isWord("CHECK")) unsupported("ALTER TABLE CHECK CONSTRAINT");
        syntaxError();
    }

    // [IF EXISTS], after DROP and the kind of object.
    void ifExists(Stmt &s)
    {
        if (acceptWord("IF")) {
            expectWord("EXISTS");
            s.ifExists = true;
        }
    }

    // name, ...: the objects a statement acts on.
    void objectList(Stmt &s)
    {
        do {
            s.objects.push_back(objectName());
        } while (acceptOp(","));
    }

    // name, ...: the names (databases, constraints) a statement acts on.
    void nameList(Stmt &s)
    {
        do {
            s.names.push_back(anyName());
        } while (acceptOp(","));
    }

    StmtPtr dropStatement()
    {
        ++i_; // DROP
        if (acceptWord("TABLE") || acceptWord("VIEW")) {
            // acceptWord does not say which of the two words matched, so the token just consumed
            // is looked at again.
            bool view = iequals(t_[i_ - 1].text, "VIEW");
            auto s = std::make_unique<Stmt>(view ? StmtKind::DropView : StmtKind::DropTable);
            ifExists(*s);
            objectList(*s);
            return s;
        }
        if (acceptWord("INDEX")) {
            auto s = std::make_unique<Stmt>(StmtKind::DropIndex);
            ifExists(*s);
            ObjectName n = objectName();
            if (acceptWord("ON")) {
                s->indexName = n.object;
                s->table = objectName();
            } else {
                // [schema.]table.index
                s->indexName = n.object;
                // In the old form the index is the last part, so objectName has put each part one
                // place too far left. For dbo.t.ix it gives database dbo, schema t and object ix;
                // moved over, that is schema dbo, table t and index ix.
                s->table.object = n.schema;
                s->table.schema = n.database;
                // A lone name has no table, and four parts would leave one over.
                if (s->table.object.empty() || !n.server.empty()) syntaxError();
            }
            return s;
        }
        if (acceptWord("PROCEDURE") || acceptWord("PROC")) {
            auto s = std::make_unique<Stmt>(StmtKind::DropProcedure);
            ifExists(*s);
            objectList(*s);
            return s;
        }
        if (acceptWord("SCHEMA")) {
            auto s = std::make_unique<Stmt>(StmtKind::DropSchema);
            ifExists(*s);
            s->names.push_back(name());
            return s;
        }
        if (acceptWord("FUNCTION") || acceptWord("TRIGGER")) {
            bool trigger = iequals(t_[i_ - 1].text, "TRIGGER");
            auto s = std::make_unique<Stmt>(trigger ? StmtKind::DropTrigger : StmtKind::DropFunction);
            ifExists(*s);
            objectList(*s);
            // Triggers on a database or server are dropped with ON, those on tables without it.
            if (trigger && isWord("ON")) unsupported("DDL triggers");
            return s;
        }
        if (acceptWord("DATABASE")) {
            auto s = std::make_unique<Stmt>(StmtKind::DropDatabase);
            ifExists(*s);
            nameList(*s);
            return s;
        }
        if (cur().kind == TokenKind::Identifier) unsupported("DROP " + upper(cur().text));
        syntaxError();
    }

    // CHECK [NOT FOR REPLICATION] (expr), after [CONSTRAINT name]: the condition as written in exprText.
    TableConstraint checkConstraint(const std::string &name)
    {
        expectWord("CHECK");
        TableConstraint k;
        k.kind = TableConstraint::Kind::Check;
        k.name = name;
        if (acceptWord("NOT")) {
            expectWord("FOR");
            expectWord("REPLICATION");
        }
        expectOp("(");
        // The text starts behind the opening parenthesis and ends before the closing one, so
        // exprText holds the bare condition.
        size_t start = i_;
        k.expr = expr();
        k.exprText = sourceText(start, i_);
        expectOp(")");
        return k;
    }

    // ---- procedures and error handling -----------------------------------------------------
    // CREATE/ALTER PROCEDURE, SCHEMA and the like open their batch (SQL Server's Msg 111).
    // `s` is statement number `ordinal` (from 1) after the last GO line.
    void firstOfBatch(const Stmt &s, size_t ordinal) const
    {
        // The first statement after GO, or of the whole text, may be of any kind. From the second
        // on, the kinds listed below throw and others pass.
        if (ordinal < 2) return;
        const char *what = nullptr;
        switch (s.kind) {
        case StmtKind::CreateProcedure: what = "CREATE/ALTER PROCEDURE"; break;
        case StmtKind::CreateSchema: what = "CREATE SCHEMA"; break;
        case StmtKind::CreateFunction: what = "CREATE FUNCTION"; break;
        case StmtKind::CreateTrigger: what = "CREATE TRIGGER"; break;
        default: return;
        }
        throw SqlError("'" + std::string(what) + "' must be the first statement in a query batch.",
                       err::CreateModuleNotFirst, s.line);
    }

    // ENABLE | DISABLE TRIGGER name, ... | ALL (the ON part is read by the caller).
    StmtPtr enableTrigger()
    {
        auto s = std::make_unique<Stmt>(StmtKind::EnableTrigger);
        s->enable = isWord("ENABLE");
        // Skips ENABLE or DISABLE and TRIGGER, both checked by the callers. ALL leaves the object
        // list empty, which is how it is told from named triggers.
        i_ += 2;
        if (!acceptWord("ALL")) objectList(*s);
        return s;
    }

    // The parameter list of a procedure or function: @p type [= default] [OUT[PUT]] [READONLY], ...
    void moduleParameters(Stmt &s, bool function)
    {
        // An empty list is valid: the loop is not entered when no variable follows. It also ends
        // when no comma follows a parameter.
        while (cur().kind == TokenKind::Variable) {
            ProcParam p;
            p.name = t_[i_++].text;
            acceptWord("AS");
            if (isWord("TABLE") || isWord("CURSOR")) unsupported("table-valued and cursor parameters");
            size_t start = i_;
            p.type = dataType();
            p.typeText = sourceText(start, i_);
            acceptWord("VARYING");
            acceptWord("NULL");
            if (acceptOp("=")) {
                // The flag is set beside the value, so a parameter with a default can be
                // recognised without looking at the expression.
                p.hasDefault = true;
                p.defaultValue = expr();
            }
            if (isWord("OUTPUT") || isWord("OUT")) {
                // A function's parameters are input only, so the word is an error there and is
                // tested before it is consumed.
                if (function) syntaxError();
                ++i_;
                p.output = true;
            }
            acceptWord("READONLY");
            // Names are compared without regard to case, so @a and @A clash. The check runs before
            // the new parameter is added, so it does not meet itself.
            for (const auto &q : s.procParams)
                if (iequals(q.name, p.name))
                    throw SqlError("The variable name '" + p.name +
                                       "' has already been declared. Variable names must be unique within a query batch or stored procedure.",
                                   err::VariableRedeclared, t_[start].line);
            s.procParams.push_back(std::move(p));
            if (!acceptOp(",")) break;
        }
    }

    // EXECUTE AS CALLER | SELF | OWNER | 'user' among a module's options; false for another option.
    bool executeAs()
    {
        // Returns false with the cursor unmoved, so that the caller can try the word as another
        // option.
        if (!acceptWord("EXECUTE") && !acceptWord("EXEC")) return false;
        expectWord("AS");
        if (cur().kind == TokenKind::String) ++i_;
        else anyName();
        return true;
    }

    // The statements of a procedure or trigger: they run to the end of the batch.
    void bodyToEndOfBatch(Stmt &s)
    {
        // A module's body is no part of a loop around it, so BREAK there needs a WHILE of its own.
        // The old count is put back afterwards.
        int depth = loopDepth_;
        loopDepth_ = 0;
        while (!atEnd()) {
            if (acceptOp(";")) continue;
            // The GO line is left unread. nextStatement() takes it and starts a new statement
            // count there.
            if (isWord("GO") && (peek(1).kind == TokenKind::End || peek(1).line != cur().line)) break;
            s.body.push_back(statement());
        }
        loopDepth_ = depth;
    }

    // WITH option, ... of a module (SCHEMABINDING, RETURNS NULL ON NULL INPUT, EXECUTE AS ..., ENCRYPTION).
    void moduleOptions()
    {
        if (!acceptWord("WITH")) return;
        do {
            // In this do-while loop, continue goes to the comma test, so the options after EXECUTE
            // AS are still read.
            if (executeAs()) continue;
            if (acceptWord("RETURNS") || acceptWord("CALLED")) {
                // The words of RETURNS NULL ON NULL INPUT are skipped without being checked. The
                // loop stops at a comma or at whatever may follow the options: AS, BEGIN or RETURN
                // in a function, FOR, AFTER or INSTEAD in a trigger.
                while (!isOp(",") && !isWord("AS") && !isWord("BEGIN") && !isWord("RETURN") && !atEnd() &&
                       !isWord("FOR") && !isWord("AFTER") && !isWord("INSTEAD"))
                    ++i_; // NULL ON NULL INPUT
            } else {
                anyName(); // SCHEMABINDING, ENCRYPTION, INLINE = ON, NATIVE_COMPILATION
                if (acceptOp("=")) anyName();
            }
        } while (acceptOp(","));
    }

    // After a module's body: only the end of the batch (or GO) may follow.
    void endOfModule()
    {
        // Called once the stored text has been cut, so the semicolons skipped here are not part of
        // it.
        while (acceptOp(";")) {}
        if (atEnd() || (isWord("GO") && (peek(1).kind == TokenKind::End || peek(1).line != cur().line))) return;
        syntaxError();
    }

    // [CREATE [OR ALTER] | ALTER] FUNCTION name ( [@p type [= default], ...] )
    //   RETURNS type [WITH options] [AS] BEGIN statements END
    // | RETURNS TABLE [WITH options] [AS] RETURN [(] select [)]
    StmtPtr functionDefinition(size_t startTok, bool alter, bool orAlter)
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateFunction);
        s->alter = alter;
        s->orAlter = orAlter;
        s->table = objectName();
        expectOp("(");
        moduleParameters(*s, true);
        expectOp(")");
        expectWord("RETURNS");
        if (cur().kind == TokenKind::Variable) unsupported("multi-statement table-valued functions");
        if (acceptWord("TABLE")) {
            s->inlineTable = true;
            moduleOptions();
            acceptWord("AS");
            expectWord("RETURN");
            // The parenthesis is taken here and not left to selectBody, which refuses a
            // parenthesised query that has its own WITH or ORDER BY.
            if (isOp("(") && (isWordAt(1, "SELECT") || isWordAt(1, "WITH"))) {
                ++i_;
                s->select = selectQuery();
                expectOp(")");
            } else if (isWord("SELECT") || isWord("WITH")) {
                s->select = selectQuery();
            } else {
                syntaxError();
            }
        } else {
            size_t start = i_;
            s->returnType = dataType();
            s->returnTypeText = sourceText(start, i_);
            moduleOptions();
            acceptWord("AS");
            if (!isWord("BEGIN")) syntaxError();
            int depth = loopDepth_;
            loopDepth_ = 0;
            // The body is read as an ordinary statement, with the loop count cleared as in
            // bodyToEndOfBatch. BEGIN TRAN and BEGIN TRY also open with BEGIN, so the kind is
            // checked afterwards and anything but a plain block is refused.
            StmtPtr block = statement();
            loopDepth_ = depth;
            if (block->kind != StmtKind::Block) syntaxError();
            // The function keeps the statements themselves and not the block around them.
            s->body = std::move(block->body);
            // Looks at the last top-level statement alone; a RETURN inside an IF at the end does
            // not count.
            if (s->body.empty() || s->body.back()->kind != StmtKind::Return)
                throw SqlError("The last statement included within a function must be a return statement.", err::FunctionWithoutReturn,
                               t_[i_ > 0 ? i_ - 1 : 0].line);
        }
        s->bodyText = sourceText(startTok, i_);
        endOfModule();
        return s;
    }

    // [CREATE [OR ALTER] | ALTER] TRIGGER name ON table [WITH options] {FOR | AFTER} {INSERT, UPDATE, DELETE}
    // [WITH APPEND] [NOT FOR REPLICATION] AS statements — the body runs to the end of the batch.
    StmtPtr triggerDefinition(size_t startTok, bool alter, bool orAlter)
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateTrigger);
        s->alter = alter;
        s->orAlter = orAlter;
        // The trigger's own name goes into table, as for the other modules, and the table it
        // watches into parent.
        s->table = objectName();
        expectWord("ON");
        if (isWord("DATABASE") || isWord("ALL")) unsupported("DDL triggers");
        s->parent = objectName();
        moduleOptions();
        if (acceptWord("INSTEAD")) unsupported("INSTEAD OF triggers");
        if (!acceptWord("FOR")) expectWord("AFTER");
        do {
            std::string a = upper(anyName());
            if (a != "INSERT" && a != "UPDATE" && a != "DELETE") syntaxError();
            // Naming the same action twice is an error. The words were folded to upper case, so a
            // plain comparison is enough.
            for (const auto &n : s->names)
                if (n == a) syntaxError();
            s->names.push_back(a);
        } while (acceptOp(","));
        if (acceptWord("WITH")) expectWord("APPEND");
        if (acceptWord("NOT")) {
            expectWord("FOR");
            expectWord("REPLICATION");
        }
        expectWord("AS");
        bodyToEndOfBatch(*s);
        // A trigger needs at least one statement, whereas procedureDefinition lets an empty body
        // pass.
        if (s->body.empty()) syntaxError();
        s->bodyText = sourceText(startTok, i_);
        return s;
    }

    // [CREATE [OR ALTER] | ALTER] PROC[EDURE] name [(] @p type [= default] [OUT[PUT]] [READONLY], ... [)]
    // [WITH options] AS statements — the body runs to the end of the batch. `startTok` is CREATE/ALTER.
    StmtPtr procedureDefinition(size_t startTok, bool alter, bool orAlter)
    {
        auto s = std::make_unique<Stmt>(StmtKind::CreateProcedure);
        s->alter = alter;
        s->orAlter = orAlter;
        s->table = objectName();
        if (isOp(";") && peek(1).kind == TokenKind::Integer) unsupported("numbered procedures");
        // Parentheses around the parameters are optional, but an opened one must be closed.
        bool paren = acceptOp("(");
        moduleParameters(*s, false);
        if (paren) expectOp(")");
        if (acceptWord("WITH")) {
            do {
                if (!executeAs()) anyName(); // RECOMPILE, ENCRYPTION, NATIVE_COMPILATION, SCHEMABINDING
            } while (acceptOp(","));
        }
        if (acceptWord("FOR")) expectWord("REPLICATION");
        expectWord("AS");
        bodyToEndOfBatch(*s);
        // Cut after the body was read to the end of the batch, so i_ stands on End or on the GO
        // line and neither is included.
        s->bodyText = sourceText(startTok, i_);
        return s;
    }

    // BEGIN TRY statements END TRY BEGIN CATCH statements END CATCH: body[0] and body[1] are blocks.
    StmtPtr tryCatchStatement()
    {
        ++i_; // TRY
        auto s = std::make_unique<Stmt>(StmtKind::TryCatch);
        auto block = [&](const char *word) {
            auto b = std::make_unique<Stmt>(StmtKind::Block);
            // The block is made here and not through statement(), so its line must be set by hand.
            b->line = cur().line;
            // Looks for END together with its word. Plain blocks inside consume their own END, so
            // this pair closes the part being read; anything else goes to statement(), where a
            // stray END fails.
            while (!(isWord("END") && isWordAt(1, word))) {
                if (atEnd()) syntaxError();
                if (acceptOp(";")) continue;
                b->body.push_back(statement());
            }
            i_ += 2;
            return b;
        };
        s->body.push_back(block("TRY"));
        while (acceptOp(";")) {}
        expectWord("BEGIN");
        expectWord("CATCH");
        s->body.push_back(block("CATCH"));
        return s;
    }

    // RAISERROR ( message | number | @variable, severity, state [, argument ...] ) [WITH option, ...]
    StmtPtr raiserrorStatement()
    {
        ++i_; // RAISERROR
        auto s = std::make_unique<Stmt>(StmtKind::Raiserror);
        expectOp("(");
        do {
            ExecArg a;
            a.value = expr();
            s->args.push_back(std::move(a));
        } while (acceptOp(","));
        expectOp(")");
        // Message, severity and state are required; what comes after them fills placeholders in
        // the message.
        if (s->args.size() < 3) syntaxError();
        if (acceptWord("WITH")) {
            do {
                std::string o = upper(anyName());
                if (o != "LOG" && o != "NOWAIT" && o != "SETERROR") syntaxError();
                s->names.push_back(o);
            } while (acceptOp(","));
        }
        return s;
    }

    // THROW [number, message, state]: without arguments it raises again the error a CATCH handles.
    StmtPtr throwStatement()
    {
        ++i_; // THROW
        auto s = std::make_unique<Stmt>(StmtKind::Throw);
        // THROW takes no arguments or exactly three. When something follows that opens no
        // statement, the loop demands all three and the commas between them.
        if (atEnd() || isOp(";") || startsStatement()) return s;
        for (int k = 0; k < 3; ++k) {
            if (k) expectOp(",");
            ExecArg a;
            a.value = expr();
            s->args.push_back(std::move(a));
        }
        return s;
    }

    // ---- SELECT ----------------------------------------------------------------------------
    SelectPtr selectQuery()
    {
        auto sel = std::make_unique<Select>();
        sel->line = cur().line;
        if (acceptWord("WITH")) {
            // The common table expressions come before the first SELECT but belong to the whole
            // query, so they are read here and not with a single term.
            cteList(sel->ctes);
            if (!isWord("SELECT") && !isOp("(")) {
                if (isWord("UPDATE") || isWord("DELETE") || isWord("MERGE"))
                    unsupported("WITH ... " + upper(cur().text));
                syntaxError();
            }
        }
        // Reads the terms and their set operators first; the ORDER BY after the last term then
        // sorts the combined rows and is kept on the whole query.
        selectBody(*sel);
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderItem o;
                o.expr = expr();
                if (acceptWord("DESC")) o.descending = true;
                else acceptWord("ASC");
                sel->orderBy.push_back(std::move(o));
            } while (acceptOp(","));
            // OFFSET is looked for within ORDER BY, and FETCH within OFFSET, so neither is
            // accepted without the clause before it.
            if (acceptWord("OFFSET")) {
                sel->offset = expr();
                if (!acceptWord("ROWS")) expectWord("ROW");
                if (acceptWord("FETCH")) {
                    if (!acceptWord("NEXT")) expectWord("FIRST");
                    sel->fetch = expr();
                    if (!acceptWord("ROWS")) expectWord("ROW");
                    expectWord("ONLY");
                }
            }
        }
        if (isWord("FOR") && (isWordAt(1, "XML") || isWordAt(1, "JSON") || isWordAt(1, "BROWSE")))
            unsupported("FOR " + upper(peek(1).text));
        if (isWord("OPTION") && isOpAt(1, "(")) {
            ++i_;
            // The parentheses are skipped first, which also proves them balanced; the tokens
            // between at and i_ are then searched for the hint.
            size_t at = i_;
            skipParens();
            // OPTION (MAXRECURSION n, ...): the one hint that changes an answer
            for (size_t k = at; k + 1 < i_; ++k)
                if (t_[k].kind == TokenKind::Identifier && iequals(t_[k].text, "MAXRECURSION") &&
                    t_[k + 1].kind == TokenKind::Integer) {
                    // MAXRECURSION 100 stores 100. The value is checked before it is narrowed to
                    // int, and if the hint occurs twice the last one counts.
                    long long n = std::stoll(t_[k + 1].text);
                    if (n > 32767)
                        throw SqlError("The value " + t_[k + 1].text + " specified for the MAXRECURSION option exceeds the allowed maximum of 32767.",
                                       err::MaxRecursionTooLarge, t_[k].line);
                    sel->maxRecursion = static_cast<int>(n);
                }
        }
        return sel;
    }

    // "name [(columns)] AS (query), ..." after WITH.
    void cteList(std::vector<Cte> &ctes)
    {
        if (isWord("XMLNAMESPACES")) unsupported("WITH XMLNAMESPACES");
        do {
            Cte c;
            c.name = name();
            if (acceptOp("(")) {
                do {
                    c.columns.push_back(anyName());
                } while (acceptOp(","));
                expectOp(")");
            }
            expectWord("AS");
            expectOp("(");
            // The query is read by the same method as an outer one, so it can have its own set
            // operators, ordering and common table expressions.
            c.select = selectQuery();
            expectOp(")");
            ctes.push_back(std::move(c));
        } while (acceptOp(","));
    }

    // WITH ... INSERT ... SELECT: the common table expressions belong to the inserted query.
    StmtPtr withStatement()
    {
        const size_t start = i_;
        ++i_; // WITH
        std::vector<Cte> ctes;
        cteList(ctes);
        if (!isWord("INSERT")) {
            // INSERT can be recognised only after the list has been read. For any other statement
            // the cursor goes back to WITH, and selectQuery reads the list again into its own
            // node.
            i_ = start;
            return selectStatement();
        }
        StmtPtr s = insertStatement();
        if (!s->select) return s; // VALUES rows cannot read the common table expressions
        // The outer expressions go first and the inserted query's own after them, so that the
        // order in which they were written is kept and later ones can use earlier ones.
        for (auto &c : s->select->ctes) ctes.push_back(std::move(c));
        s->select->ctes = std::move(ctes);
        return s;
    }

    void selectBody(Select &sel)
    {
        // Reads term, operator, term and so on into two flat lists. setOps[k] stands between
        // specs[k] and specs[k + 1], so three terms have two operators. No precedence is worked
        // out here.
        for (;;) {
            if (acceptOp("(")) {
                // parenthesised query term: flatten its single spec when it has no ORDER BY
                auto inner = selectQuery();
                expectOp(")");
                // A flat list has no room for grouping. A parenthesised part is therefore taken in
                // if it is a single SELECT without ordering or common table expressions, and
                // refused otherwise.
                if (inner->specs.size() != 1 || !inner->orderBy.empty() || !inner->ctes.empty())
                    unsupported("nested set operations in parentheses");
                sel.specs.push_back(std::move(inner->specs[0]));
            } else {
                sel.specs.push_back(querySpec());
            }
            if (acceptWord("UNION")) {
                sel.setOps.push_back(acceptWord("ALL") ? "UNION ALL" : "UNION");
            } else if (acceptWord("EXCEPT")) {
                sel.setOps.push_back("EXCEPT");
            } else if (acceptWord("INTERSECT")) {
                sel.setOps.push_back("INTERSECT");
            } else {
                return;
            }
        }
    }

    QuerySpec querySpec()
    {
        // Reads the clauses in their one valid order. A clause out of place is left unread and
        // fails in whatever the caller expects next.
        expectWord("SELECT");
        QuerySpec q;
        if (acceptWord("DISTINCT")) q.distinct = true;
        else acceptWord("ALL");
        if (isWord("TOP")) {
            // PERCENT and WITH TIES are read after the count. This WITH must be consumed here, as
            // nothing else in the select list would take it.
            q.top = topClause();
            if (acceptWord("PERCENT")) q.topPercent = true;
            if (acceptWord("WITH")) {
                expectWord("TIES");
                q.withTies = true;
            }
        }
        do {
            q.items.push_back(selectItem());
        } while (acceptOp(","));
        if (acceptWord("INTO")) q.into = objectName();
        if (acceptWord("FROM")) q.from = tableSources();
        if (acceptWord("WHERE")) q.where = expr();
        if (acceptWord("GROUP")) {
            expectWord("BY");
            if (isWord("ROLLUP") || isWord("CUBE") || isWord("GROUPING")) unsupported("GROUP BY " + upper(cur().text));
            do {
                q.groupBy.push_back(expr());
            } while (acceptOp(","));
            if (isWord("WITH")) unsupported("GROUP BY WITH ROLLUP/CUBE");
        }
        if (acceptWord("HAVING")) q.having = expr();
        return q;
    }

    void selectItemAlias(SelectItem &item)
    {
        if (acceptWord("AS")) {
            // After AS a string or any word is an alias, reserved or not. Without AS the word must
            // not be reserved; otherwise SELECT a FROM t would give a the alias FROM.
            if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString) {
                item.alias = t_[i_++].text;
            } else {
                item.alias = anyName();
            }
        } else if (cur().kind == TokenKind::String || cur().kind == TokenKind::NString) {
            item.alias = t_[i_++].text;
        } else if (isName(cur())) {
            item.alias = t_[i_++].text;
        }
    }

    SelectItem selectItem()
    {
        SelectItem item;
        // @v = expr
        if (cur().kind == TokenKind::Variable && isOpAt(1, "=") ) {
            // This form and the next are recognised by the equals sign behind the first token,
            // before expr() is called. expr() would read the sign as a comparison.
            item.assignTo = t_[i_].text;
            i_ += 2;
            item.expr = expr();
            return item;
        }
        // alias = expr
        if ((cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier ||
             cur().kind == TokenKind::String) &&
            isOpAt(1, "=") && !isReserved(cur())) {
            // A reserved word is left out of this form, so it goes on to expr() and is judged
            // there.
            item.alias = t_[i_].text;
            i_ += 2;
            item.expr = expr();
            return item;
        }
        item.expr = expr();
        // A star stands for many columns and so takes no alias.
        if (item.expr->kind != ExprKind::Star) selectItemAlias(item);
        return item;
    }

    std::vector<TableSourcePtr> tableSources()
    {
        std::vector<TableSourcePtr> out;
        do {
            out.push_back(joinedTable());
        } while (acceptOp(","));
        return out;
    }

    TableSourcePtr joinedTable()
    {
        // Joins are built from the left: for a JOIN b ON x JOIN c ON y, the join of a and b
        // becomes the left side of the join with c. A side that is itself a join on the right
        // needs parentheses.
        TableSourcePtr left = tablePrimary();
        for (;;) {
            JoinType jt = JoinType::None;
            if (isWord("JOIN")) {
                jt = JoinType::Inner;
                ++i_;
            } else if (isWord("INNER")) {
                ++i_;
                // Join strategy hints are accepted and leave nothing in the tree.
                if (acceptWord("LOOP") || acceptWord("HASH") || acceptWord("MERGE")) {}
                expectWord("JOIN");
                jt = JoinType::Inner;
            } else if (isWord("LEFT") || isWord("RIGHT") || isWord("FULL")) {
                std::string w = upper(t_[i_++].text);
                acceptWord("OUTER");
                if (acceptWord("LOOP") || acceptWord("HASH") || acceptWord("MERGE")) {}
                expectWord("JOIN");
                jt = w == "LEFT" ? JoinType::Left : w == "RIGHT" ? JoinType::Right : JoinType::Full;
            } else if (isWord("CROSS")) {
                ++i_;
                if (isWord("APPLY")) unsupported("CROSS APPLY");
                expectWord("JOIN");
                jt = JoinType::Cross;
            } else if (isWord("OUTER") && isWordAt(1, "APPLY")) {
                unsupported("OUTER APPLY");
            } else if (isWord("PIVOT") || isWord("UNPIVOT")) {
                unsupported(upper(cur().text));
            } else {
                // No join word follows, so the tree is complete; with a single table it is that
                // table itself. The join words are reserved, which keeps tablePrimary from taking
                // them for aliases.
                return left;
            }
            auto j = std::make_unique<TableSource>();
            j->kind = TableSource::Kind::Join;
            j->joinType = jt;
            j->line = cur().line;
            j->left = std::move(left);
            j->right = tablePrimary();
            // A cross join has no condition; the others must have one.
            if (jt != JoinType::Cross) {
                expectWord("ON");
                j->on = expr();
            }
            left = std::move(j);
        }
    }

    // VALUES (a, b), (c, d) as a table: one single-row SELECT per row joined by UNION ALL, so each
    // column takes the dominant type of its values. The caller names the columns.
    SelectPtr valuesRows()
    {
        auto q = std::make_unique<Select>();
        q->line = cur().line;
        q->rowValues = true;
        size_t width = 0;
        do {
            expectOp("(");
            QuerySpec spec;
            do {
                SelectItem item;
                item.expr = expr();
                spec.items.push_back(std::move(item));
            } while (acceptOp(","));
            expectOp(")");
            // The first row sets the width and each later one is compared with it: (1, 2), (3) has
            // width 2 and then 1, and throws.
            if (!q->specs.empty() && spec.items.size() != width)
                throw SqlError("The number of columns for each row in a table value constructor must be the same.",
                               err::RowConstructorWidth, q->line);
            width = spec.items.size();
            // Added from the second row on, which keeps one operator fewer than there are rows, as
            // selectBody does.
            if (!q->specs.empty()) q->setOps.push_back("UNION ALL");
            q->specs.push_back(std::move(spec));
        } while (acceptOp(","));
        return q;
    }

    TableSourcePtr tablePrimary()
    {
        auto t = std::make_unique<TableSource>();
        t->line = cur().line;
        if (isOp("(")) {
            bool fromValues = false;
            // The token behind the parenthesis decides: SELECT, WITH or another parenthesis means
            // a query, VALUES a row list, and anything else a join in parentheses.
            if (isWordAt(1, "SELECT") || isWordAt(1, "WITH") || isOpAt(1, "(")) {
                ++i_;
                t->kind = TableSource::Kind::Derived;
                t->select = selectQuery();
                expectOp(")");
            } else if (isWordAt(1, "VALUES")) {
                i_ += 2;
                t->kind = TableSource::Kind::Derived;
                t->select = valuesRows();
                expectOp(")");
                fromValues = true;
            } else {
                // parenthesised join
                ++i_;
                // A join in parentheses just groups and is returned without an alias or a node of
                // its own.
                TableSourcePtr inner = joinedTable();
                expectOp(")");
                return inner;
            }
            acceptWord("AS");
            // An alias is required for a derived table: name() throws if it is missing.
            t->alias = name();
            if (acceptOp("(")) {
                do {
                    t->columnAliases.push_back(anyName());
                } while (acceptOp(","));
                expectOp(")");
            }
            // the rows' columns take the names the table gives them
            if (fromValues && t->columnAliases.size() == t->select->specs.front().items.size())
                for (size_t c = 0; c < t->columnAliases.size(); ++c)
                    t->select->specs.front().items[c].alias = t->columnAliases[c];
            return t;
        }
        // @t is a table here, while a system value such as @@ROWCOUNT is not.
        if (cur().kind == TokenKind::Variable && !isTableVariable(cur())) syntaxError();
        t->kind = TableSource::Kind::Named;
        t->name = objectName();
        if (acceptOp("(")) {
            // a table-valued function: name(arguments)
            t->call = true;
            if (!acceptOp(")")) {
                do {
                    if (isWord("DEFAULT")) {
                        // DEFAULT becomes a Null node with the text DEFAULT, which tells it from a
                        // NULL that was written, since that one has no text set. The place of the
                        // argument is kept.
                        auto d = make(ExprKind::Null);
                        d->text = "DEFAULT";
                        ++i_;
                        t->args.push_back(std::move(d));
                    } else {
                        t->args.push_back(expr());
                    }
                } while (acceptOp(","));
                expectOp(")");
            }
        }
        if (acceptWord("AS")) {
            t->alias = name();
        } else if (isName(cur())) {
            t->alias = t_[i_++].text;
        }
        // The hints are looked for after the alias, as in t AS x WITH (NOLOCK).
        if (isWord("WITH") && isOpAt(1, "(")) skipTableHints();
        if (isWord("TABLESAMPLE")) unsupported("TABLESAMPLE");
        return t;
    }

    // ---- expressions -----------------------------------------------------------------------
    ExprPtr make(ExprKind k)
    {
        auto e = std::make_unique<Expr>(k);
        // Takes the line of the token at the cursor, so a call made before the cursor moves
        // records where the construct begins.
        e->line = cur().line;
        return e;
    }

    ExprPtr binary(std::string op, ExprPtr l, ExprPtr r)
    {
        auto e = std::make_unique<Expr>(ExprKind::Binary);
        // The node takes the line of its left operand, where the expression begins, because the
        // cursor is already past the operator and often past the right side.
        e->line = l ? l->line : cur().line;
        e->text = std::move(op);
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }

public:
    ExprPtr expr()
    {
        // Parentheses, function arguments, CASE parts and subqueries come back through here, so
        // the count follows the real nesting. The limit keeps deep input from exhausting the
        // stack.
        if (++depth_ > 400) nestedTooDeeply();
        ExprPtr e = orExpr();
        --depth_;
        return e;
    }

private:
    // AND and OR chains are associative: their terms are gathered in a list and joined as a
    // balanced tree, so thousands of terms nest only a few levels (in this tree, in every walk
    // over it and in the SQLite text made from it).
    ExprPtr orExpr()
    {
        // Each term is a whole AND chain, which is how AND comes to bind tighter than OR: a OR b
        // AND c has the terms a and (b AND c).
        std::vector<ExprPtr> terms;
        terms.push_back(andExpr());
        while (acceptWord("OR")) terms.push_back(andExpr());
        logicalLimit(terms.size());
        return balanced("OR", terms, 0, terms.size());
    }

    ExprPtr andExpr()
    {
        std::vector<ExprPtr> terms;
        terms.push_back(notExpr());
        while (acceptWord("AND")) terms.push_back(notExpr());
        // Each chain is counted by itself; the terms of a nested or neighbouring chain are not
        // added.
        logicalLimit(terms.size());
        return balanced("AND", terms, 0, terms.size());
    }

    // SQLite's planner compares the terms of a condition with one another, so its time grows with
    // the square of their number: past this many (10,000 take about a second) the statement is
    // refused the way SQL Server refuses a query too complex to plan.
    void logicalLimit(size_t terms) const
    {
        if (terms > kMaxLogicalTerms) throw SqlError(queryTooComplexMessage(), err::QueryTooComplex, cur().line);
    }
    static constexpr size_t kMaxLogicalTerms = 15000;

    // terms[lo, hi) joined by `op`, halves first: depth log2(hi - lo).
    ExprPtr balanced(const char *op, std::vector<ExprPtr> &terms, size_t lo, size_t hi)
    {
        // The range must not be empty. A single term is returned as it is, so an expression
        // without AND or OR gets no extra node.
        if (hi - lo == 1) return std::move(terms[lo]);
        // Five terms split at 2 into two and three, and the three into one and two, which makes
        // three levels in place of four. The terms keep their order from left to right.
        size_t mid = lo + (hi - lo) / 2;
        ExprPtr l = balanced(op, terms, lo, mid);
        return binary(op, std::move(l), balanced(op, terms, mid, hi));
    }

    ExprPtr notExpr()
    {
        if (acceptWord("NOT")) {
            // NOT calls itself without passing through expr(), so a long run of NOT must be
            // counted here or it would escape the limit.
            if (++depth_ > 400) nestedTooDeeply();
            auto e = make(ExprKind::Unary);
            e->text = "NOT";
            // The operand is a whole predicate, so NOT a = 1 negates the comparison and not a.
            e->left = notExpr();
            --depth_;
            return e;
        }
        return predicate();
    }

    ExprPtr predicate()
    {
        if (isWord("EXISTS")) {
            auto e = make(ExprKind::Exists);
            ++i_;
            expectOp("(");
            e->select = selectQuery();
            expectOp(")");
            return e;
        }
        // Operands are read at this level, which leaves comparison and logical words for the loop
        // below.
        ExprPtr l = additive();
        // A comparison, LIKE, BETWEEN, IN or IS answers true or false, which is not a value another
        // of them can take ("a = b = c", "x IS NULL IS NULL" are syntax errors): one per operand.
        bool predicated = false;
        for (;;) {
            // Second round: a predicate was built, and one more predicate operator is an error.
            // Any other token ends the expression and is left to the caller.
            if (predicated) {
                if (cur().kind == TokenKind::Operator) {
                    const std::string &op = cur().text;
                    if (op == "=" || op == "<>" || op == "!=" || op == "<" || op == ">" || op == "<=" ||
                        op == ">=" || op == "!<" || op == "!>")
                        syntaxError();
                    return l;
                }
                if (isWord("LIKE") || isWord("BETWEEN") || isWord("IN") || isWord("IS")) syntaxError();
                if (isWord("NOT") && (isWordAt(1, "LIKE") || isWordAt(1, "BETWEEN") || isWordAt(1, "IN")))
                    syntaxError();
                return l;
            }
            predicated = true;
            if (cur().kind == TokenKind::Operator) {
                const std::string &op = cur().text;
                if (op == "=" || op == "<>" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=" ||
                    op == "!<" || op == "!>") {
                    // The other spellings are brought to one: != becomes <>, !< becomes >= and !>
                    // becomes <=, so later code meets six comparison operators.
                    std::string o = op == "!=" ? "<>" : op == "!<" ? ">=" : op == "!>" ? "<=" : op;
                    ++i_;
                    if (isWord("ALL") || isWord("ANY") || isWord("SOME")) unsupported(upper(cur().text) + " (subquery)");
                    l = binary(o, std::move(l), additive());
                    continue;
                }
                return l;
            }
            bool negated = false;
            // The place before NOT is kept, because NOT may belong to something that follows the
            // expression and not to LIKE, BETWEEN or IN.
            size_t save = i_;
            if (isWord("NOT")) {
                negated = true;
                ++i_;
            }
            if (acceptWord("LIKE")) {
                auto e = make(ExprKind::Like);
                e->negated = negated;
                e->left = std::move(l);
                e->right = additive();
                // The ESCAPE character is optional and goes into extra, which stays null without
                // it.
                if (acceptWord("ESCAPE")) e->extra = additive();
                l = std::move(e);
                continue;
            }
            if (acceptWord("BETWEEN")) {
                auto e = make(ExprKind::Between);
                e->negated = negated;
                e->left = std::move(l);
                // The bounds are read below the level of AND, so the AND between them is left for
                // expectWord. In x BETWEEN 1 AND 5 AND y the second AND goes back to andExpr.
                // args[0] is the lower and args[1] the upper bound.
                e->args.push_back(additive());
                expectWord("AND");
                e->args.push_back(additive());
                l = std::move(e);
                continue;
            }
            if (acceptWord("IN")) {
                expectOp("(");
                // SELECT or WITH behind the parenthesis makes this a subquery in select; otherwise
                // the values go into args, and at least one is required.
                if (isWord("SELECT") || isWord("WITH")) {
                    auto e = make(ExprKind::InSelect);
                    e->negated = negated;
                    e->left = std::move(l);
                    e->select = selectQuery();
                    expectOp(")");
                    l = std::move(e);
                } else {
                    auto e = make(ExprKind::InList);
                    e->negated = negated;
                    e->left = std::move(l);
                    do {
                        e->args.push_back(expr());
                    } while (acceptOp(","));
                    expectOp(")");
                    l = std::move(e);
                }
                continue;
            }
            // NOT stands after IS in this predicate, so a NOT already read in front rules it out.
            if (!negated && acceptWord("IS")) {
                auto e = make(ExprKind::IsNull);
                e->negated = acceptWord("NOT");
                expectWord("NULL");
                e->left = std::move(l);
                l = std::move(e);
                continue;
            }
            // No predicate follows. If NOT was consumed it is given back here, unread for the
            // caller.
            i_ = save;
            return l;
        }
    }

    ExprPtr additive()
    {
        // Operators of this level group from the left: 10 - 4 - 3 becomes (10 - 4) - 3. The bit
        // operators share the level with plus and minus, so 1 + 2 | 4 is (1 + 2) | 4.
        ExprPtr l = multiplicative();
        size_t terms = 1;
        while (cur().kind == TokenKind::Operator &&
               (cur().text == "+" || cur().text == "-" || cur().text == "&" || cur().text == "|" ||
                cur().text == "^")) {
            std::string op = t_[i_++].text;
            l = binary(op, std::move(l), multiplicative());
            chainLimit(++terms);
        }
        return l;
    }

    ExprPtr multiplicative()
    {
        // The first operand is read before a star is looked for, so the star of SELECT * reaches
        // primary() and is not taken for a multiplication.
        ExprPtr l = unary();
        size_t terms = 1;
        while (cur().kind == TokenKind::Operator && (cur().text == "*" || cur().text == "/" || cur().text == "%")) {
            std::string op = t_[i_++].text;
            l = binary(op, std::move(l), unary());
            chainLimit(++terms);
        }
        return l;
    }

    // Arithmetic chains keep their left-to-right order (the types of a chain change along it),
    // so their trees are as deep as they are long; past this many terms the statement is refused
    // the way SQL Server refuses what it cannot nest.
    void chainLimit(size_t terms) const
    {
        if (terms > kMaxChainTerms) nestedTooDeeply();
    }
    static constexpr size_t kMaxChainTerms = 20000;

    ExprPtr unary()
    {
        if (cur().kind == TokenKind::Operator && (cur().text == "-" || cur().text == "+" || cur().text == "~")) {
            // Signs nest by recursion outside expr(), so they count towards the same limit as NOT
            // does.
            if (++depth_ > 400) nestedTooDeeply();
            auto e = make(ExprKind::Unary);
            e->text = t_[i_++].text;
            e->left = unary();
            --depth_;
            // fold a minus sign into a numeric literal
            if (e->text == "-" && (e->left->kind == ExprKind::Integer || e->left->kind == ExprKind::Decimal ||
                                   e->left->kind == ExprKind::Float || e->left->kind == ExprKind::Money) &&
                e->left->text[0] != '-') {
                // -5 becomes one Integer literal with the text -5. In - -5 the inner sign is
                // folded first; the outer one then finds a text that begins with a minus and stays
                // a Unary node.
                e->left->text = "-" + e->left->text;
                return std::move(e->left);
            }
            return e;
        }
        ExprPtr e = primary();
        if (acceptWord("COLLATE")) anyName(); // collation names are accepted; comparisons keep CI_AS
        return e;
    }

    ExprPtr literal(ExprKind k)
    {
        auto e = make(k);
        // The token's index in the batch, taken before the cursor moves. It is the same number
        // whether the tokens came as a list or through a reader.
        e->slot = static_cast<int>(i_);
        e->text = t_[i_++].text;
        return e;
    }

    ExprPtr primary()
    {
        const Token &t = cur();
        switch (t.kind) {
        case TokenKind::Integer: return literal(ExprKind::Integer);
        case TokenKind::Decimal: return literal(ExprKind::Decimal);
        case TokenKind::Float: return literal(ExprKind::Float);
        case TokenKind::Money: return literal(ExprKind::Money);
        case TokenKind::Binary: return literal(ExprKind::BinaryLit);
        case TokenKind::String: return literal(ExprKind::String);
        case TokenKind::NString: {
            auto e = literal(ExprKind::String);
            // N'...' shares the String kind with plain strings, and this flag keeps the
            // difference.
            e->nationalString = true;
            return e;
        }
        case TokenKind::Variable: {
            auto e = make(ExprKind::Variable);
            e->text = t_[i_++].text;
            return e;
        }
        case TokenKind::Operator:
            if (t.text == "(") {
                ++i_;
                // The word behind the parenthesis tells a scalar subquery from a grouped
                // expression. Grouping leaves no node: its effect is in the shape of the tree.
                if (isWord("SELECT") || isWord("WITH")) {
                    auto e = make(ExprKind::Subquery);
                    e->select = selectQuery();
                    expectOp(")");
                    return e;
                }
                ExprPtr e = expr();
                expectOp(")");
                return e;
            }
            if (t.text == "*") {
                ++i_;
                return make(ExprKind::Star);
            }
            syntaxError();
        case TokenKind::QuotedIdentifier:
        case TokenKind::Identifier:
            return namedPrimary();
        case TokenKind::End:
            syntaxError();
        }
        syntaxError();
    }

    ExprPtr namedPrimary()
    {
        const Token &t = cur();
        if (t.kind == TokenKind::Identifier) {
            std::string w = upper(t.text);
            if (w == "NULL") {
                ++i_;
                return make(ExprKind::Null);
            }
            if (w == "CASE") return caseExpr();
            // CAST, CONVERT and the date functions are not reserved, so without a parenthesis
            // behind them they are read as column names further down.
            if ((w == "CAST" || w == "TRY_CAST") && isOpAt(1, "(")) return castExpr(w == "TRY_CAST");
            if ((w == "CONVERT" || w == "TRY_CONVERT") && isOpAt(1, "(")) return convertExpr(w == "TRY_CONVERT");
            if ((w == "DATEADD" || w == "DATEDIFF" || w == "DATEPART" || w == "DATENAME" || w == "DATEDIFF_BIG") &&
                isOpAt(1, "("))
                return datePartExpr(w);
            // These functions are written without parentheses, so they must be caught before the
            // word is taken for a column.
            if (w == "CURRENT_TIMESTAMP" || w == "CURRENT_USER" || w == "SESSION_USER" || w == "SYSTEM_USER") {
                auto e = make(ExprKind::Function);
                e->text = w;
                ++i_;
                return e;
            }
            // A reserved word may still be a function name, as in LEFT(s, 2); without the
            // parenthesis it is a clause word out of place.
            if (isReserved(t) && !isOpAt(1, "(")) syntaxError();
            // predicate() handles EXISTS at the start of a condition. One that reaches this point
            // is an operand, as in 1 + EXISTS (...), which has no value to give.
            if (w == "EXISTS") syntaxError();
        }
        // name, multi-part name, function call, or qualifier.*
        std::vector<std::string> parts;
        parts.push_back(t_[i_++].text);
        // The reference t still points at the name just read, because tokens are neither moved nor
        // released within a statement. A quoted name does not take this path.
        if (isOp("(") && t.kind == TokenKind::Identifier) return functionCall(parts.back());
        while (isOp(".")) {
            ++i_;
            if (isOp("*")) {
                ++i_;
                auto e = make(ExprKind::Star);
                // For t.* the parts hold the qualifier alone; a bare star, made in primary(), has
                // none.
                e->parts = std::move(parts);
                return e;
            }
            if (isOp(".")) {
                parts.emplace_back();
                continue;
            }
            parts.push_back(anyName());
            if (isOp("(")) {
                // schema-qualified function (dbo.fn()): a user function; its qualifier stays in `parts`
                std::string fname = parts.back();
                parts.pop_back();
                // Three qualifiers and the function name make up the four parts a name can have.
                if (parts.size() > 3) syntaxError();
                auto e = functionCall(fname, true);
                // functionCall stored the name in upper case, which suits built-in names; a user
                // function gets its own spelling back.
                e->text = fname;
                e->parts = std::move(parts);
                return e;
            }
        }
        if (parts.size() > 4) syntaxError();
        auto e = make(ExprKind::Column);
        e->parts = std::move(parts);
        return e;
    }

    ExprPtr functionCall(const std::string &fname, bool user = false)
    {
        auto e = make(ExprKind::Function);
        // The upper case form makes comparing with built-in names simple, and spelled keeps what
        // the user wrote.
        e->text = upper(fname);
        e->spelled = fname;
        expectOp("(");
        if (acceptOp(")")) {
            overClause(*e);
            return e;
        }
        if (isOp("*")) {
            ++i_;
            // A star in place of arguments, as in COUNT(*), is a flag and adds no argument, so
            // args stays empty.
            e->star = true;
            expectOp(")");
            overClause(*e);
            return e;
        }
        // DISTINCT and ALL are words of the built-in aggregates, so a user function does not take
        // them. ALL is the normal behaviour and is dropped.
        if (!user && acceptWord("DISTINCT")) e->distinct = true;
        else if (!user) acceptWord("ALL");
        do {
            if (user && isWord("DEFAULT")) {
                auto d = make(ExprKind::Null);
                d->text = "DEFAULT";
                ++i_;
                e->args.push_back(std::move(d));
            } else {
                e->args.push_back(expr());
            }
        } while (acceptOp(","));
        expectOp(")");
        if (acceptWord("WITHIN")) {
            expectWord("GROUP");
            expectOp("(");
            expectWord("ORDER");
            expectWord("BY");
            // The ordering of WITHIN GROUP uses the same structure as OVER but has its own field,
            // since a call can have both. It is read first, as it is written first.
            e->within = std::make_unique<OverClause>();
            do {
                ExprPtr x = expr();
                bool desc = false;
                if (acceptWord("DESC")) desc = true;
                else acceptWord("ASC");
                e->within->orderBy.emplace_back(std::move(x), desc);
            } while (acceptOp(","));
            expectOp(")");
        }
        overClause(*e);
        return e;
    }

    void overClause(Expr &e)
    {
        // Without OVER the field stays null. OVER () gives an empty clause that is not null, and
        // this is what separates a window function over the whole result from a plain aggregate.
        if (!acceptWord("OVER")) return;
        expectOp("(");
        e.over = std::make_unique<OverClause>();
        if (acceptWord("PARTITION")) {
            expectWord("BY");
            do {
                e.over->partitionBy.push_back(expr());
            } while (acceptOp(","));
        }
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                ExprPtr x = expr();
                bool desc = false;
                if (acceptWord("DESC")) desc = true;
                else acceptWord("ASC");
                e.over->orderBy.emplace_back(std::move(x), desc);
            } while (acceptOp(","));
        }
        // A frame would change the result, so it is refused and not skipped.
        if (isWord("ROWS") || isWord("RANGE")) unsupported("window frames");
        expectOp(")");
    }

    ExprPtr caseExpr()
    {
        auto e = make(ExprKind::Case);
        ++i_; // CASE
        // An expression before the first WHEN is the value compared with each branch; it is null
        // for a CASE of conditions.
        if (!isWord("WHEN")) e->left = expr();
        while (acceptWord("WHEN")) {
            // Conditions and results alternate in args: CASE x WHEN 1 THEN 'a' ELSE 'b' END has x
            // in left, 1 and 'a' in args and 'b' in extra. Branch k is at 2k and 2k + 1.
            e->args.push_back(expr());
            expectWord("THEN");
            e->args.push_back(expr());
        }
        if (e->args.empty()) syntaxError();
        if (acceptWord("ELSE")) e->extra = expr();
        expectWord("END");
        return e;
    }

    void castTarget(Expr &e)
    {
        size_t start = i_;
        e.castType = dataType();
        e.castTypeText = sourceText(start, i_);
    }

    ExprPtr castExpr(bool tryCast)
    {
        auto e = make(ExprKind::Cast);
        // CONVERT and TRY_CONVERT build the same kind of node, and this flag marks the TRY forms
        // of both.
        e->tryCast = tryCast;
        i_ += 2; // CAST (
        e->left = expr();
        expectWord("AS");
        castTarget(*e);
        expectOp(")");
        return e;
    }

    ExprPtr convertExpr(bool tryCast)
    {
        auto e = make(ExprKind::Cast);
        e->tryCast = tryCast;
        i_ += 2; // CONVERT (
        // CONVERT names the type before the value, the reverse of CAST. The optional third
        // argument is the style and stays null when it is missing.
        castTarget(*e);
        expectOp(",");
        e->left = expr();
        if (acceptOp(",")) e->style = expr();
        expectOp(")");
        return e;
    }

    ExprPtr datePartExpr(const std::string &fname)
    {
        auto e = make(ExprKind::DatePartFn);
        e->text = fname;
        i_ += 2; // NAME (
        if (cur().kind == TokenKind::Identifier || cur().kind == TokenKind::QuotedIdentifier) {
            // The first argument is a word such as day and not an expression; expr() would take it
            // for a column. It goes in lower case into parts[0], and the remaining arguments go
            // into args.
            e->parts.push_back(lower(t_[i_++].text));
        } else if (cur().kind == TokenKind::String) {
            e->parts.push_back(lower(t_[i_++].text));
        } else {
            syntaxError();
        }
        while (acceptOp(",")) e->args.push_back(expr());
        expectOp(")");
        return e;
    }

    std::string_view sql_;
    // Absolute positions are used with it throughout, so i_ means the same in both kinds of
    // window.
    TokenWindow t_;
    size_t sinceGo_ = 0; // statements read since the last GO line
    int loopDepth_ = 0; // WHILE bodies being read: BREAK and CONTINUE belong inside one
    // The cursor: index in the batch of the next token to read.
    size_t i_ = 0;
    // Nesting of expr(), NOT and sign operators together, compared with 400 where it grows.
    int depth_ = 0;
};

} // namespace

std::vector<StmtPtr> parseBatch(std::string_view sql)
{
    // The parser borrows this list; it is done with it before the list goes out of scope here.
    std::vector<Token> tokens = tokenize(sql);
    return parseTokens(sql, tokens);
}

std::vector<StmtPtr> parseTokens(std::string_view sql, const std::vector<Token> &tokens)
{
    // The list must be lexed from sql and end with End, which the window returns for reads past
    // the last token.
    Parser p(sql, tokens);
    return p.parseAll();
}

struct StatementReader::Impl : Parser {
    using Parser::Parser;
};

StatementReader::StatementReader(std::string_view sql) : impl_(std::make_unique<Impl>(sql)) {}
StatementReader::~StatementReader() = default;

StmtPtr StatementReader::next()
{
    // Gives nullptr at the end of the text, and again when asked after that, since the cursor
    // stays on End. The text passed to the constructor must live as long as the reader.
    return impl_->nextStatement();
}

} // namespace vantiro::engine

namespace vantiro::engine {

std::vector<std::string> splitNameParts(std::string_view text)
{
    auto toks = tokenize(text);
    std::vector<std::string> parts;
    // True at the start and after a dot, when a name may come. In db..t the second dot finds it
    // still true and adds an empty part, which gives db, empty and t.
    bool expectName = true;
    for (const auto &t : toks) {
        if (t.kind == TokenKind::End) break;
        if (t.kind == TokenKind::Operator && t.text == ".") {
            if (expectName) parts.emplace_back();
            expectName = true;
            continue;
        }
        // Reserved words pass here, because just the token kind is looked at. A second name
        // without a dot between, as in a b, falls through to the error.
        if ((t.kind == TokenKind::Identifier || t.kind == TokenKind::QuotedIdentifier) && expectName) {
            parts.push_back(t.text);
            expectName = false;
            continue;
        }
        throw SqlError("Invalid object name '" + std::string(text) + "'.", err::InvalidObject);
    }
    // Qualifiers may be empty but the object may not, so a text that is empty or just a dot is
    // refused.
    if (parts.empty() || parts.size() > 4 || parts.back().empty())
        throw SqlError("Invalid object name '" + std::string(text) + "'.", err::InvalidObject);
    return parts;
}

ast::ObjectName parseObjectName(std::string_view text)
{
    auto parts = splitNameParts(text);
    ast::ObjectName n;
    // The parts are assigned from the right, as in Parser::objectName: a.b.c is database a, schema
    // b and object c. The server is set when there are four parts, the most that splitNameParts
    // lets through.
    n.object = parts.back();
    if (parts.size() >= 2) n.schema = parts[parts.size() - 2];
    if (parts.size() >= 3) n.database = parts[parts.size() - 3];
    if (parts.size() >= 4) n.server = parts[0];
    return n;
}

} // namespace vantiro::engine
