// Builds a user function, an inline table-valued function, a trigger, a procedure or a table (checks,
// computed columns, identity, in dbo or another schema) from the fuzzer's bytes (bodies drawn from
// the statements a technician writes in them, side effects and errors included), then runs data
// changes, calls and queries that use them through a real session, in and out of transactions,
// savepoints and TRY blocks, with the session's options switched. Any answer is fine as long as it is rows or a SqlError in SQL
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
        case 7: {
            // a counter of its own bounds the loop whatever its body does to @i (a NULL or a step back)
            const std::string n = "@n" + std::to_string(loops_++);
            return "BEGIN DECLARE " + n + " int = 0; WHILE @i < " + std::to_string(next() % 50) + " AND " + n +
                   " < 50 BEGIN SET " + n + " += 1; SET @i = @i + 1; " + functionStatement(depth + 1) + " END END";
        }
        case 8: return "WHILE 1 = 1 BEGIN SET @i += 1; IF @i > 3 OR @i IS NULL BREAK; CONTINUE END";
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

    // A procedure with defaults and an OUTPUT parameter; its body may call itself, another procedure
    // (up to the nesting limit), raise, catch, loop (at its top level only), keep savepoints and
    // switch the session's options.
    std::string procedureStatement(int depth = 0)
    {
        static const char *const plain[] = {
            "SET @o = @a * 2",
            "SET @o += LEN(@b)",
            "RETURN @a",
            "RETURN",
            "RAISERROR('p2 %d %s', 16, 1, @a, @b)",
            "RAISERROR('aviso', 10, 1) WITH NOWAIT",
            "THROW 50002, 'p2', 1",
            "EXEC p",
            // calls of itself one level deep only: a TRY block that catches the nesting limit and
            // goes on would multiply the calls of every level
            "IF @@NESTLEVEL < 2 EXEC dbo.p2 @a = @a - 1, @o = @o OUTPUT",
            "IF @@NESTLEVEL < 2 EXEC @o = dbo.p2 @a - 1, DEFAULT, @o OUTPUT",
            "IF @@NESTLEVEL < 2 EXEC dbo.p2 @a",
            "EXEC deep 1",
            "BEGIN TRAN",
            "COMMIT",
            "ROLLBACK",
            "SAVE TRANSACTION s1",
            "ROLLBACK TRAN s1",
            "IF @@TRANCOUNT > 0 SAVE TRAN s1",
            "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION s1",
            "SET XACT_ABORT ON",
            "SET XACT_ABORT OFF",
            "SET IDENTITY_INSERT ti ON",
            "SET IDENTITY_INSERT ti OFF",
            "INSERT INTO ti (v) VALUES (@a)",
            "INSERT INTO ti (id, v) VALUES (@a, @a)",
            "DBCC CHECKIDENT ('ti', RESEED, 0)",
            "DBCC CHECKIDENT ('ti', NORESEED)",
            "INSERT INTO ck (q) VALUES (@a)",
            "UPDATE ck SET q = q - @a",
            "SELECT @o = COUNT(*) FROM ti",
            "SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_PROCEDURE(), ERROR_LINE()",
            "DECLARE @x int = 1 / @a",
            "INSERT INTO log VALUES (@b)",
        };
        switch (next() % (depth > 2 ? 2 : depth > 0 ? 4 : 5)) {
        case 0:
        case 1: return pick(plain);
        case 2: return "IF " + expr() + " > 0 BEGIN " + procedureStatement(depth + 1) + "; " +
                       procedureStatement(depth + 1) + " END ELSE " + procedureStatement(depth + 1);
        case 3: return "BEGIN TRY " + procedureStatement(depth + 1) + "; " + procedureStatement(depth + 1) +
                       " END TRY BEGIN CATCH " + procedureStatement(depth + 1) + "; " + pick(rethrows()) + " END CATCH";
        default: {
            // a counter of its own bounds the loop whatever its body does to @o
            const std::string n = "@n" + std::to_string(loops_++);
            return "BEGIN DECLARE " + n + " int = 0; WHILE @a > 0 AND " + n + " < " + std::to_string(next() % 6) +
                   " BEGIN SET " + n + " += 1; SET @o += 1; " + procedureStatement(depth + 1) + " END END";
        }
        }
    }

    static const char *const (&rethrows())[5]
    {
        static const char *const s[] = {"THROW", "IF XACT_STATE() <> 0 ROLLBACK", "SELECT XACT_STATE()",
                                        "RAISERROR('de novo %d', 16, 1, 5)", "RETURN -1"};
        return s;
    }

    std::string procedureDefinition()
    {
        static const char *const defaults[] = {"1", "0", "-1", "NULL", "2147483647", "'7'", "1.5"};
        std::string s = std::string("CREATE OR ALTER PROCEDURE dbo.p2 @a int = ") + pick(defaults) +
                        ", @b varchar(10) = 'x', @o int = " + pick(defaults) + " OUTPUT AS BEGIN";
        if (next() % 2) s += " SET NOCOUNT ON;";
        const int count = 1 + next() % 6;
        for (int k = 0; k < count; ++k) s += " " + procedureStatement() + ";";
        return s + " END";
    }

    std::string procedureCall()
    {
        static const char *const calls[] = {
            "DECLARE @r int, @o int = 0; EXEC @r = dbo.p2 3, 'ab', @o OUTPUT; SELECT @r, @o",
            "DECLARE @o int; EXEC dbo.p2 @o = @o OUTPUT, @a = 40; SELECT @o",
            "EXEC dbo.p2",
            "EXEC p2 DEFAULT, DEFAULT",
            "DECLARE @r int; EXEC @r = p2 @a = 1, @b = NULL; SELECT @r",
            "EXEC dbo.p2 1, 'x', 2, 3",
            "EXEC dbo.p2 @nope = 1",
            "DECLARE @o int; EXEC dbo.p2 0, 'x', @o; SELECT @o",
            "EXECUTE dbo.p2 33",
        };
        return pick(calls);
    }

    // A table with checks, computed columns (PERSISTED or not) and an identity, made in `owner` (dbo
    // or the schema s1), then changed: the statements the technician's tables go through.
    std::string tableDefinition(const std::string &owner)
    {
        static const char *const computed[] = {"a * 2", "a + id", "UPPER(b)", "LEN(b) + a", "CAST(a AS varchar(10)) + b",
                                               "a / 0", "CASE WHEN a > 0 THEN 'p' END", "c2 + 1", "GETDATE()",
                                               "ISNULL(b, 'z')", "a * 2147483647"};
        static const char *const checks[] = {"a > 0", "a BETWEEN -5 AND 5", "LEN(b) < 4", "b LIKE '[a-c]%'",
                                             "a IS NOT NULL", "c2 > 0", "a < id", "dbo.f(a) > 0"};
        static const char *const seeds[] = {"1", "1", "0", "-3", "100"};
        static const char *const increments[] = {"1", "1", "2", "-1", "5", "0"};
        std::string s = "DROP TABLE IF EXISTS " + owner + ".g; CREATE TABLE " + owner + ".g (id int IDENTITY(" +
                        pick(seeds) + ", " + pick(increments) + ") PRIMARY KEY, a int";
        if (next() % 2) s += std::string(" CHECK (") + pick(checks) + ")";
        s += ", b varchar(10), c2 AS " + std::string(pick(computed)) + (next() % 2 ? " PERSISTED" : "");
        if (next() % 2) s += std::string(", CONSTRAINT ck_g CHECK (") + pick(checks) + ")";
        s += ")";
        const int changes = next() % 4;
        for (int k = 0; k < changes; ++k) s += "; " + tableChange(owner);
        return s;
    }

    std::string tableChange(const std::string &owner)
    {
        const std::string g = owner + ".g";
        switch (next() % 14) {
        case 0: return "ALTER TABLE " + g + " ADD c3 AS " + std::string(next() % 2 ? "a - 1" : "b + 'x'") +
                       (next() % 2 ? " PERSISTED" : "");
        case 1: return "ALTER TABLE " + g + (next() % 2 ? " WITH NOCHECK" : "") + " ADD CONSTRAINT ck_a CHECK (a <> " +
                       std::to_string(next() % 4) + ")";
        case 2: return "ALTER TABLE " + g + " DROP COLUMN " + (next() % 2 ? "c2" : "a");
        case 3: return "ALTER TABLE " + g + " DROP CONSTRAINT ck_g";
        case 4: return "INSERT INTO " + g + " (a, b) VALUES (" + expr() + ", 'ab'), (1, NULL)";
        case 5: return "INSERT INTO " + g + " (a, b, c2) VALUES (1, 'a', 2)";
        case 6: return "UPDATE " + g + " SET a = " + expr() + " WHERE id > 0";
        case 7: return "UPDATE " + g + " SET c2 = 1";
        case 8: return "SET IDENTITY_INSERT " + g + (next() % 2 ? " ON" : " OFF");
        case 9: return "INSERT INTO " + g + " (id, a) VALUES (" + std::to_string(next() % 5) + ", 1)";
        case 10: return "DBCC CHECKIDENT ('" + g + "', RESEED, " + std::to_string(static_cast<int>(next() % 9) - 4) + ")";
        case 11: return "SELECT *, IDENT_CURRENT('" + g + "'), COLUMNPROPERTY(OBJECT_ID('" + g +
                        "'), 'c2', 'IsComputed') FROM " + g;
        case 12: return "SELECT name, is_persisted, definition FROM sys.computed_columns; "
                        "SELECT name, definition FROM sys.check_constraints";
        default: return "DELETE FROM " + g + " WHERE a > " + expr();
        }
    }

    // Schemas made, filled and dropped (a schema that still holds objects is refused).
    std::string schemaStatement()
    {
        static const char *const s[] = {
            "CREATE SCHEMA s1",
            "CREATE SCHEMA s1 AUTHORIZATION dbo",
            "DROP SCHEMA s1",
            "DROP SCHEMA IF EXISTS s1",
            "CREATE TABLE s1.t (id int, v int CHECK (v > 0))",
            "DROP TABLE IF EXISTS s1.t",
            "CREATE OR ALTER PROCEDURE s1.p AS SELECT COUNT(*) FROM s1.t",
            "EXEC s1.p",
            "DROP PROCEDURE IF EXISTS s1.p",
            "CREATE OR ALTER FUNCTION s1.f(@a int) RETURNS int AS BEGIN RETURN @a + 1 END",
            "SELECT s1.f(1), SCHEMA_ID('s1'), SCHEMA_NAME(SCHEMA_ID('s1'))",
            "DROP FUNCTION IF EXISTS s1.f",
            "INSERT INTO s1.t VALUES (1, 1), (2, 0)",
            "SELECT * FROM s1.t JOIN t ON t.id = s1.t.id",
            "SELECT name, schema_id FROM sys.objects WHERE schema_id = SCHEMA_ID('s1')",
        };
        return pick(s);
    }

    // Errors and transactions of a batch: TRY/CATCH, RAISERROR, THROW, savepoints, XACT_ABORT.
    std::string errorStatement(int depth = 0)
    {
        static const char *const plain[] = {
            "RAISERROR('erro %s %d', 16, 1, 'a', 2)",
            "RAISERROR(50001, 16, 1)",
            "RAISERROR('sev', 20, 1) WITH LOG",
            "RAISERROR('info', 0, 1)",
            "THROW 50003, 'lancado', 2",
            "THROW",
            "BEGIN TRAN",
            "BEGIN TRANSACTION tx",
            "SAVE TRANSACTION sp",
            "SAVE TRAN sp2",
            "ROLLBACK TRAN sp",
            "ROLLBACK TRANSACTION sp2",
            "ROLLBACK TRAN nada",
            "COMMIT TRAN",
            "ROLLBACK",
            "SET XACT_ABORT ON",
            "SET XACT_ABORT OFF",
            "INSERT INTO ck (q) VALUES (-1)",
            "INSERT INTO ck (q) VALUES (1)",
            "INSERT INTO t VALUES (1, 'dup', 0, NULL)",
            "SELECT 1 / 0",
            "SELECT @@TRANCOUNT, XACT_STATE(), ERROR_NUMBER(), ERROR_STATE()",
            "EXEC p",
        };
        switch (next() % (depth > 2 ? 2 : 4)) {
        case 0:
        case 1: return pick(plain);
        case 2: return "BEGIN TRY " + errorStatement(depth + 1) + "; " + errorStatement(depth + 1) +
                       " END TRY BEGIN CATCH " + errorStatement(depth + 1) + " END CATCH";
        default: return "IF @@TRANCOUNT > 0 " + errorStatement(depth + 1) + " ELSE " + errorStatement(depth + 1);
        }
    }

    std::string errorBatch()
    {
        std::string s;
        const int count = 1 + next() % 6;
        for (int k = 0; k < count; ++k) s += errorStatement() + "; ";
        return s;
    }

private:
    const uint8_t *p_;
    size_t n_;
    size_t i_ = 0;
    int loops_ = 0; // loop counters declared so far in the body being built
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
        "CREATE PROCEDURE dbo.p2 @a int = 1, @b varchar(10) = 'x', @o int = 0 OUTPUT AS SET @o = @a",
        "CREATE PROCEDURE deep @n int AS EXEC deep @n", // one call a level, up to the nesting limit
        "CREATE TABLE ti (id int IDENTITY(1, 1) PRIMARY KEY, v int)",
        "CREATE TABLE ck (q int CONSTRAINT ck_q CHECK (q >= 0), twice AS q * 2 PERSISTED)",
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
    const int kind = g.next() % 8;
    const std::string owner = g.next() % 3 ? "dbo" : "s1";
    switch (kind) {
    case 0: run(g.functionDefinition()); break;
    case 1: run(g.tableFunctionDefinition()); break;
    case 2: run(g.triggerDefinition(g.next() % 2 ? "tr1" : "tr2")); break;
    case 4: run(g.procedureDefinition()); break;
    case 5:
        if (owner != "dbo") run("CREATE SCHEMA s1");
        run(g.tableDefinition(owner));
        break;
    default: break;
    }
    const int uses = 1 + g.next() % 4;
    for (int k = 0; k < uses; ++k) {
        switch (kind) {
        case 4: run(g.next() % 2 ? g.procedureCall() : g.use()); break;
        case 5: run(g.tableChange(owner)); break;
        case 6: run(g.schemaStatement()); break;
        case 7: run(g.errorBatch()); break;
        default: run(g.use()); break;
        }
    }
    // the session goes on from a known state: no transaction left open, the options and rows as
    // they were, the generated objects gone
    run("IF @@TRANCOUNT > 0 ROLLBACK");
    run("SET XACT_ABORT OFF; SET IDENTITY_INSERT ti OFF");
    run("DELETE FROM t WHERE id > 3; DELETE FROM u; DELETE FROM log; DELETE FROM ck; DELETE FROM ti");
    if (kind >= 4) {
        run("SET IDENTITY_INSERT dbo.g OFF");
        run("SET IDENTITY_INSERT s1.g OFF");
        run("DROP TABLE IF EXISTS dbo.g; DROP TABLE IF EXISTS s1.g; DROP TABLE IF EXISTS s1.t; "
            "DROP PROCEDURE IF EXISTS s1.p; DROP FUNCTION IF EXISTS s1.f");
        run("DROP SCHEMA IF EXISTS s1");
        run("CREATE OR ALTER PROCEDURE dbo.p2 @a int = 1, @b varchar(10) = 'x', @o int = 0 OUTPUT AS SET @o = @a");
    }
    return 0;
}
