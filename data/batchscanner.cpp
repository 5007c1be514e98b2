#include "data/batchscanner.h"

#include "data/sqltokens.h"

#include <QSet>

#include <vector>

namespace vantiro::data {

namespace {

struct Token {
    enum Kind { Word, Variable, Literal, Punct };
    Kind kind;
    QString text; // upper case for words
    QChar punct() const { return kind == Punct ? text.at(0) : QChar(); }
    bool is(const char *word) const { return kind == Word && text == QLatin1String(word); }
    bool isPunct(char c) const { return kind == Punct && text.at(0) == QLatin1Char(c); }
};

// The batch's tokens as the analysis reads them: comments and blanks dropped, strings, numbers
// and quoted names alike as literals, words in upper case.
std::vector<Token> tokenize(const QString &s)
{
    std::vector<Token> tokens;
    for (const SqlToken &t : SqlTokenizer::significant(s)) {
        switch (t.kind) {
        case SqlTokenKind::Word:
        case SqlTokenKind::BatchSeparator:
            tokens.push_back({Token::Word, t.text(s).toString().toUpper()});
            break;
        case SqlTokenKind::Variable:
            tokens.push_back({Token::Variable, t.text(s).toString()});
            break;
        case SqlTokenKind::Punct:
            tokens.push_back({Token::Punct, t.text(s).toString()});
            break;
        default:
            tokens.push_back({Token::Literal, {}});
            break;
        }
    }
    return tokens;
}

// Keywords that begin a statement which returns no rows.
const QSet<QString> &quietStatements()
{
    static const QSet<QString> set = {
        QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
        QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP"),
        QStringLiteral("TRUNCATE"), QStringLiteral("DECLARE"), QStringLiteral("SET"),
        QStringLiteral("IF"), QStringLiteral("ELSE"), QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"), QStringLiteral("ROLLBACK"), QStringLiteral("SAVE"),
        QStringLiteral("PRINT"), QStringLiteral("RAISERROR"), QStringLiteral("THROW"),
        QStringLiteral("USE"), QStringLiteral("RETURN"), QStringLiteral("BREAK"),
        QStringLiteral("CONTINUE"), QStringLiteral("WAITFOR"), QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"), QStringLiteral("DENY"), QStringLiteral("OPEN"),
        QStringLiteral("CLOSE"), QStringLiteral("DEALLOCATE"),
    };
    return set;
}

// Keywords that begin a statement which may return rows, or whose effect is not known here.
const QSet<QString> &otherStatements()
{
    static const QSet<QString> set = {
        QStringLiteral("SELECT"), QStringLiteral("EXEC"), QStringLiteral("EXECUTE"),
        QStringLiteral("FETCH"), QStringLiteral("MERGE"), QStringLiteral("WHILE"),
        QStringLiteral("GOTO"), QStringLiteral("DBCC"), QStringLiteral("BACKUP"),
        QStringLiteral("RESTORE"), QStringLiteral("KILL"), QStringLiteral("BULK"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("RECONFIGURE"), QStringLiteral("READTEXT"),
        QStringLiteral("WRITETEXT"), QStringLiteral("UPDATETEXT"), QStringLiteral("SETUSER"),
        QStringLiteral("SHUTDOWN"),
    };
    return set;
}

struct Statement {
    QString keyword;       // leading keyword; WITH for a common table expression
    QString main;          // SELECT/INSERT/... : what the statement does after a WITH list
    bool awaitingMain = false;   // WITH: the statement proper has not started yet
    bool awaitingSource = false; // INSERT: its SELECT/VALUES/EXEC has not come yet
    bool awaitingSet = false;    // UPDATE: its SET has not come yet
    bool into = false;           // SELECT ... INTO
    bool assigns = false;        // SELECT @v = ...
    bool output = false;         // OUTPUT clause (returns rows)
    bool producesRows = false;
};

class Analysis {
public:
    explicit Analysis(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    bool run()
    {
        int depth = 0;
        int caseDepth = 0;
        for (size_t i = 0; i < t_.size(); ++i) {
            const Token &tok = t_[i];
            if (tok.isPunct('(')) {
                ++depth;
                continue;
            }
            if (tok.isPunct(')')) {
                if (depth > 0)
                    --depth;
                continue;
            }
            if (depth > 0)
                continue;
            if (tok.isPunct(';')) {
                current_ = NoStatement;
                continue;
            }
            if (tok.is("CASE"))
                ++caseDepth;
            else if (tok.is("END") && caseDepth > 0)
                --caseDepth;

            if (tok.kind == Token::Word && startsStatement(i, caseDepth)) {
                begin(i);
                continue;
            }
            if (!current()) {
                // Something that is no statement keyword opens the batch (a bare procedure
                // name runs it): its outcome is unknown.
                begin(i);
                continue;
            }
            inside(i);
        }

        if (loops_ || statements_.empty())
            return false;
        for (size_t k = 0; k + 1 < statements_.size(); ++k) {
            if (mayReturnRows(statements_[k]))
                return false;
        }
        const Statement &last = statements_.back();
        const bool select = last.keyword == QLatin1String("SELECT")
            || (last.keyword == QLatin1String("WITH") && last.main == QLatin1String("SELECT"));
        return select && mayReturnRows(last);
    }

private:
    const Token *at(size_t i) const { return i < t_.size() ? &t_[i] : nullptr; }
    bool prevIs(size_t i, std::initializer_list<const char *> words) const
    {
        if (i == 0)
            return false;
        for (const char *w : words) {
            if (t_[i - 1].is(w))
                return true;
        }
        return false;
    }

    // WITH name AS (...) or WITH name (columns) AS (...)
    bool isCommonTableExpression(size_t i) const
    {
        const Token *name = at(i + 1);
        if (!name || (name->kind != Token::Word && name->kind != Token::Literal))
            return false;
        const Token *after = at(i + 2);
        if (!after)
            return false;
        if (after->is("AS"))
            return true;
        if (!after->isPunct('('))
            return false;
        int depth = 0;
        for (size_t k = i + 2; k < t_.size(); ++k) {
            if (t_[k].isPunct('('))
                ++depth;
            else if (t_[k].isPunct(')') && --depth == 0)
                return at(k + 1) && at(k + 1)->is("AS");
        }
        return false;
    }

    bool startsStatement(size_t i, int caseDepth)
    {
        const Token &tok = t_[i];
        const QString &w = tok.text;
        Statement *cur = current();

        if (w == QLatin1String("WITH"))
            return isCommonTableExpression(i);

        if (w == QLatin1String("SELECT")) {
            if (prevIs(i, {"UNION", "ALL", "EXCEPT", "INTERSECT", "FOR", "AS"}))
                return false;
            if (cur && cur->awaitingMain) {
                cur->awaitingMain = false;
                cur->main = w;
                cur->assigns = selectAssigns(i);
                return false;
            }
            if (cur && cur->awaitingSource) {
                cur->awaitingSource = false;
                return false;
            }
            return true;
        }
        if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE")
            || w == QLatin1String("MERGE")) {
            if (prevIs(i, {"ON"}))
                return false; // ON DELETE / ON UPDATE of a foreign key
            if (cur && cur->awaitingMain) {
                cur->awaitingMain = false;
                cur->main = w;
                cur->awaitingSource = w == QLatin1String("INSERT");
                cur->awaitingSet = w == QLatin1String("UPDATE");
                if (w == QLatin1String("MERGE"))
                    loops_ = true; // too involved to follow
                return false;
            }
            return true;
        }
        if (w == QLatin1String("SET")) {
            if (cur && cur->awaitingSet) {
                cur->awaitingSet = false;
                return false;
            }
            return !prevIs(i, {"DELETE", "UPDATE"}); // ON DELETE SET NULL
        }
        if (w == QLatin1String("EXEC") || w == QLatin1String("EXECUTE")) {
            if (cur && cur->awaitingSource) {
                cur->awaitingSource = false;
                return false;
            }
            return !prevIs(i, {"WITH"}); // WITH EXECUTE AS
        }
        if (w == QLatin1String("FETCH"))
            return !prevIs(i, {"ROWS", "ROW"}); // OFFSET ... FETCH NEXT
        if (w == QLatin1String("ELSE"))
            return caseDepth == 0;
        return quietStatements().contains(w) || otherStatements().contains(w);
    }

    void begin(size_t i)
    {
        const Token &tok = t_[i];
        statements_.push_back({});
        current_ = statements_.size() - 1;
        Statement &s = statements_.back();
        s.keyword = tok.kind == Token::Word ? tok.text : QString();
        if (s.keyword == QLatin1String("WITH")) {
            s.awaitingMain = true;
        } else {
            s.main = s.keyword;
            s.awaitingSource = s.keyword == QLatin1String("INSERT");
            s.awaitingSet = s.keyword == QLatin1String("UPDATE");
        }
        if (s.keyword == QLatin1String("WHILE") || s.keyword == QLatin1String("GOTO")
            || s.keyword == QLatin1String("MERGE"))
            loops_ = true;
        if (s.keyword == QLatin1String("SET") && at(i + 1) && at(i + 1)->kind == Token::Word
            && (at(i + 1)->text == QLatin1String("STATISTICS") || at(i + 1)->text.startsWith(QLatin1String("SHOWPLAN"))))
            s.producesRows = true;
        if (s.main == QLatin1String("SELECT"))
            s.assigns = selectAssigns(i);
    }

    // SELECT [DISTINCT|ALL] [TOP (n) [PERCENT] [WITH TIES]] @v = ...
    bool selectAssigns(size_t i) const
    {
        size_t k = i + 1;
        if (at(k) && (at(k)->is("DISTINCT") || at(k)->is("ALL")))
            ++k;
        if (at(k) && at(k)->is("TOP")) {
            ++k;
            if (at(k) && at(k)->isPunct('(')) {
                int depth = 0;
                for (; k < t_.size(); ++k) {
                    if (t_[k].isPunct('('))
                        ++depth;
                    else if (t_[k].isPunct(')') && --depth == 0)
                        break;
                }
            }
            ++k;
            if (at(k) && at(k)->is("PERCENT"))
                ++k;
            if (at(k) && at(k)->is("WITH"))
                k += 2;
        }
        if (!at(k) || at(k)->kind != Token::Variable)
            return false;
        const Token *op = at(k + 1);
        if (!op || op->kind != Token::Punct)
            return false;
        if (op->isPunct('='))
            return true;
        return QStringLiteral("+-*/%&|^").contains(op->punct()) && at(k + 2) && at(k + 2)->isPunct('=');
    }

    void inside(size_t i)
    {
        const Token &tok = t_[i];
        Statement &s = *current();
        if (tok.is("INTO") && s.main == QLatin1String("SELECT"))
            s.into = true;
        else if (tok.is("OUTPUT"))
            s.output = true;
        else if (tok.is("VALUES") || tok.is("DEFAULT"))
            s.awaitingSource = false;
    }

    static bool mayReturnRows(const Statement &s)
    {
        if (s.producesRows || s.output)
            return true;
        if (s.main == QLatin1String("SELECT"))
            return !s.into && !s.assigns;
        if (s.keyword == QLatin1String("WITH"))
            return s.main.isEmpty() || !quietStatements().contains(s.main);
        return !quietStatements().contains(s.keyword);
    }

    std::vector<Token> t_;
    std::vector<Statement> statements_;
    static constexpr size_t NoStatement = size_t(-1);
    Statement *current() { return current_ == NoStatement ? nullptr : &statements_[current_]; }
    size_t current_ = NoStatement;
    bool loops_ = false;
};

} // namespace

bool BatchScanner::resultOnlyFromLastStatement(const QString &sql)
{
    return Analysis(tokenize(sql)).run();
}

} // namespace vantiro::data
