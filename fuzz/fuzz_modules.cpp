// Builds a user function, an inline table-valued function and a trigger from the fuzzer's bytes
// (bodies drawn from the statements a technician writes in them, side effects and errors included),
// then runs data changes and queries that call and fire them through a real session, in and out of
// transactions and TRY blocks. Any answer is fine as long as it is rows or a SqlError in SQL
// Server's words: a crash, a sanitizer report, another exception or an "Internal error" of the
// engine is a bug.
#include "engine/session.h"
#include "engine/sqlerror.h"
#include "fuzzsession.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace eng = vantiro::engine;

class Generator {
public:
    Generator(const uint8_t *data, size_t size) : p_(data), n_(size) {}

    uint8_t next() { return i_ < n_ ? p_[i_++] : 0; }
    bool more() const { return i_ < n_; }

    template <size_t N>
    const char *pick(const char *const (&list)[N])
    {
        return list[next() % N];
    }

    std::string leaf()
    {
        static const char *const leaves[] = {"1", "0", "-1", "2147483647", "1.5", "NULL", "'a'", "@a", "@v", "@i",
                                             "@@ROWCOUNT", "@@NESTLEVEL", "@@TRANCOUNT", "dbo.f(@a)", "dbo.f(@a - 1)",
                                             "dbo.f(DEFAULT)", "(SELECT COUNT(*) FROM t)", "f(1)", "dbo.nope(1)",
                                             "(SELECT MAX(id) FROM t WHERE amount > @a)", "LEN(@v)"};
        return pick(leaves);
    }

    std::string expr(int depth = 0)
    {
        if (!more() || depth > 6) return leaf();
        static const char *const ops[] = {" + ", " - ", " * ", " / ", " % "};
        switch (next() % 5) {
        case 0: return leaf();
        case 1: return "(" + expr(depth + 1) + pick(ops) + expr(depth + 1) + ")";
        case 2: return "CASE WHEN " + expr(depth + 1) + " > 0 THEN " + expr(depth + 1) + " ELSE " + expr(depth + 1) + " END";
        case 3: return "CAST(" + expr(depth + 1) + " AS " + pick(types()) + ")";
        default: return "ISNULL(" + expr(depth + 1) + ", 0)";
        }
    }

    static const char *const (&types())[6]
    {
        static const char *const t[] = {"int", "bigint", "varchar(10)", "decimal(10,2)", "money", "bit"};
        return t;
    }

    // Statements of a scalar function's body.
    std::string functionStatement(int depth = 0)
    {
        switch (next() % (depth > 2 ? 6 : 12)) {
        case 0: return "SET @v = " + expr();
        case 1: return "SET @i += " + expr();
        case 2: return "SELECT @v = COUNT(*) FROM t WHERE id > " + expr();
        case 3: return "IF " + expr() + " > 1 RETURN " + expr();
        case 4: return "DECLARE @w" + std::to_string(next() % 4) + " int = " + expr();
        case 5: return "RETURN " + expr();
        case 6: return "IF @i < 5 " + functionStatement(depth + 1) + " ELSE " + functionStatement(depth + 1);
        case 7: return "WHILE @i < " + std::to_string(next() % 50) + " BEGIN SET @i = @i + 1; " +
                       functionStatement(depth + 1) + " END";
        case 8: return "WHILE 1 = 1 BEGIN SET @i += 1; IF @i > 3 BREAK; CONTINUE END";
        case 9: return pick(sideEffects());
        case 10: return "BEGIN " + functionStatement(depth + 1) + "; " + functionStatement(depth + 1) + " END";
        default: return "SELECT @v = name FROM t ORDER BY id";
        }
    }

    static const char *const (&sideEffects())[6]
    {
        static const char *const s[] = {"INSERT INTO log VALUES ('x')", "PRINT 'x'", "EXEC p", "SELECT 1",
                                        "SET @v = NEWID()", "BEGIN TRAN"};
        return s;
    }

    // Statements of a trigger's body.
    std::string triggerStatement(int depth = 0)
    {
        static const char *const plain[] = {
            "INSERT INTO log SELECT name FROM inserted",
            "INSERT INTO log SELECT CAST(@@ROWCOUNT AS varchar(10))",
            "INSERT INTO log SELECT name FROM deleted",
            "UPDATE t SET amount = amount + 1 WHERE id IN (SELECT id FROM inserted)",
            "DELETE FROM t WHERE id IN (SELECT id FROM deleted) AND 1 = 0",
            "ROLLBACK",
            "ROLLBACK TRANSACTION",
            "RAISERROR('no', 16, 1)",
            "THROW 50001, 'no', 1",
            "DECLARE @x int = 1 / 0",
            "SET NOCOUNT ON",
            "EXEC p",
            "RETURN",
            "BEGIN TRAN",
            "COMMIT",
            "INSERT INTO u SELECT id FROM inserted",
            "SELECT dbo.f(id) FROM inserted",
            "IF UPDATE(amount) INSERT INTO log VALUES ('amount')",
            "IF UPDATE(name) INSERT INTO log VALUES ('name')",
            "INSERT INTO log SELECT name FROM dbo.tv(1)",
        };
        switch (next() % (depth > 2 ? 2 : 4)) {
        case 0:
        case 1: return pick(plain);
        case 2: return "IF EXISTS (SELECT 1 FROM inserted WHERE amount < " + expr() + ") BEGIN " +
                       triggerStatement(depth + 1) + "; " + triggerStatement(depth + 1) + " END";
        default: return "BEGIN TRY " + triggerStatement(depth + 1) + " END TRY BEGIN CATCH " +
                        triggerStatement(depth + 1) + " END CATCH";
        }
    }

    std::string functionDefinition()
    {
        std::string s = "CREATE OR ALTER FUNCTION dbo.f(@a int = " + leaf() + ") RETURNS " + pick(types()) +
                        " AS BEGIN DECLARE @v varchar(20), @i int = 0;";
        const int count = 1 + next() % 6;
        for (int k = 0; k < count; ++k) s += " " + functionStatement() + ";";
        return s + " RETURN " + expr() + " END";
    }

    std::string tableFunctionDefinition()
    {
        static const char *const bodies[] = {
            "SELECT id, name FROM t WHERE id >= @a",
            "SELECT name, dbo.f(id) AS n FROM t WHERE amount > @a",
            "SELECT @a AS name, @a + 1 AS n",
            "SELECT t.name FROM t JOIN dbo.tv(@a + 1) x ON x.id = t.id",
            "SELECT COUNT(*) AS n FROM t GROUP BY name",
        };
        return std::string("CREATE OR ALTER FUNCTION dbo.tv(@a int) RETURNS TABLE AS RETURN (") + pick(bodies) + ")";
    }

    std::string triggerDefinition(const char *name)
    {
        static const char *const actions[] = {"INSERT", "UPDATE", "DELETE", "INSERT, UPDATE", "INSERT, UPDATE, DELETE"};
        std::string s = std::string("CREATE OR ALTER TRIGGER ") + name + " ON " + (next() % 4 ? "t" : "u") + " " +
                        (next() % 2 ? "AFTER " : "FOR ") + pick(actions) + " AS";
        const int count = 1 + next() % 5;
        for (int k = 0; k < count; ++k) s += " " + triggerStatement() + ";";
        return s;
    }

    std::string use()
    {
        static const char *const statements[] = {
            "INSERT INTO t VALUES (10, 'x', 1, NULL), (11, 'y', -5, NULL)",
            "UPDATE t SET amount = amount * 2",
            "UPDATE t SET name = 'z' WHERE id = 1",
            "DELETE FROM t WHERE id > 9",
            "DELETE FROM t WHERE 1 = 0",
            "INSERT INTO u VALUES (1)",
            "SELECT id, dbo.f(id) FROM t WHERE dbo.f(id) > 0",
            "SELECT * FROM dbo.tv(1) a JOIN t ON t.id = a.id",
            "SELECT dbo.f(DEFAULT), dbo.f(1, 2)",
            "DISABLE TRIGGER ALL ON t",
            "ENABLE TRIGGER tr1 ON t",
            "INSERT INTO t OUTPUT inserted.id VALUES (12, 'o', 0, NULL)",
            "SELECT name FROM log",
            "SELECT @@TRANCOUNT, XACT_STATE()",
        };
        std::string s = pick(statements);
        switch (next() % 4) {
        case 0: return "BEGIN TRAN; " + s + "; IF @@TRANCOUNT > 0 ROLLBACK";
        case 1: return "BEGIN TRY " + s + " END TRY BEGIN CATCH SELECT ERROR_NUMBER(), XACT_STATE(); "
                       "IF @@TRANCOUNT > 0 ROLLBACK END CATCH";
        default: return s;
        }
    }

private:
    const uint8_t *p_;
    size_t n_;
    size_t i_ = 0;
};

eng::Session &session()
{
    return vantiro::fuzz::fuzzSession({
        "CREATE TABLE t (id int NOT NULL PRIMARY KEY, name varchar(20), amount decimal(10,2), d datetime)",
        "CREATE TABLE u (id int)",
        "CREATE TABLE log (name varchar(50))",
        "CREATE PROCEDURE p AS INSERT INTO log VALUES ('p')",
        "CREATE FUNCTION dbo.f(@a int = 1) RETURNS int AS BEGIN RETURN @a END",
        "CREATE FUNCTION dbo.tv(@a int) RETURNS TABLE AS RETURN (SELECT id, name FROM t WHERE id >= @a)",
    });
}

void run(const std::string &sql)
{
    try {
        auto batch = session().execute(sql);
        std::vector<eng::Value> row;
        for (;;) {
            try {
                if (!batch->next()) break;
                while (batch->fetch(row)) {}
            } catch (const eng::SqlError &e) {
                if (std::string(e.what()).find("Internal error") != std::string::npos) {
                    std::fprintf(stderr, "internal error for: %.500s\n  %s\n", sql.c_str(), e.what());
                    std::abort();
                }
                if (!batch->canContinue()) break;
            }
        }
    } catch (const eng::SqlError &e) {
        if (std::string(e.what()).find("Internal error") != std::string::npos) {
            std::fprintf(stderr, "internal error for: %.500s\n  %s\n", sql.c_str(), e.what());
            std::abort();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "exception other than SqlError escaped: %s\n", e.what());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Generator g(data, size);
    switch (g.next() % 4) {
    case 0: run(g.functionDefinition()); break;
    case 1: run(g.tableFunctionDefinition()); break;
    case 2: run(g.triggerDefinition(g.next() % 2 ? "tr1" : "tr2")); break;
    default: break;
    }
    const int uses = 1 + g.next() % 4;
    for (int k = 0; k < uses; ++k) run(g.use());
    // the session goes on from a known state: no transaction left open, the rows as they were
    run("IF @@TRANCOUNT > 0 ROLLBACK");
    run("DELETE FROM t WHERE id > 3; DELETE FROM u; DELETE FROM log");
    return 0;
}
