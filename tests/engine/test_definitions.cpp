// SQL Server's answers about table definitions: identity columns (any seed and increment,
// IDENT_CURRENT, DBCC CHECKIDENT, values not handed out twice), computed columns, schemas and the
// catalogue's wording of them. Each row: a script (batches separated by "GO" lines) and the
// transcript SQL Server gives for it (see transcript.h).
#include "scriptrows.h"
#include "transcript.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace vantiro::engine;

namespace {

// Opens with a line break so it can be added straight onto the text of a Msg line. In the
// transcripts here a message line starts with # and an error line with !, which is the mark
// runAndClose() searches for.
const std::string kTerminated = "\n#The statement has been terminated.";
// A plain const char *, so an expected text that begins with a literal needs that literal wrapped
// in std::string before this can be added to it; two C strings cannot be joined with +.
const char *kDbccDone = "#DBCC execution completed. If DBCC printed error messages, contact your system administrator.";

} // namespace

// Qt Test runs a slot once for each row that its _data twin has added. The slots with a _data twin
// hand their row to the shared runRows(), so a new case needs just another row. The last two slots
// have no rows: they run a script, close the session and then open the database file with SQLite
// itself.
class DefinitionsTest : public QObject {
    Q_OBJECT

private:
    // The setup script creates and enters the database Defs. That name is part of the expected
    // texts, as in "database "Defs", table "dbo.k"", so renaming it here means changing those rows
    // and runAndClose() too.
    ScriptRows rows_{transcript::script, "CREATE DATABASE Defs\nGO\nUSE Defs"};

    // Kept out of the private slots, because Qt Test would otherwise run it as a test of its own.
    void runRows() { rows_.runRow(); }

    // Runs `script` in a fresh session and closes it; `file` is the database's file, which the
    // script's last statement names.
    void runAndClose(const std::string &script, std::string &file)
    {
        rows_.freshSession();
        // The added SELECT makes the path of the database file the last line of the transcript,
        // which is where it is cut out below.
        const std::string out = transcript::script(*rows_.session, script + "\nSELECT physical_name FROM sys.databases WHERE name = 'Defs'");
        // One ! anywhere in the transcript counts as an error, so a script given here must not
        // print that character as data. A failure leaves just this helper, so callers check
        // QTest::currentTestFailed() before they use file.
        QVERIFY2(out.find('!') == std::string::npos, out.c_str());
        // When the transcript is a single line, rfind gives npos, and npos + 1 wraps to 0, so the
        // whole text is taken as the path.
        file = out.substr(out.rfind('\n') + 1);
        // Drops the session before the caller opens the file with sqlite3 directly. The instance
        // stays in rows_, and identityKeptInTheFile() builds its next session on it.
        rows_.session.reset();
    }

    // These aliases let the _data functions call row(...) and columns() without a class name. They
    // work as plain calls because they point to static member functions.
    static constexpr auto row = &ScriptRows::row;
    static constexpr auto columns = &ScriptRows::columns;

private slots:
    // Qt Test calls this once before the other tests and skips them all if it fails, so no row
    // runs on a setup that is not valid.
    void initTestCase() { QVERIFY(rows_.valid()); }
    // Runs after each row and each plain test, also after a failed one, so a session does not
    // outlive its row. After runAndClose() the pointer may already be empty, and resetting it
    // again does nothing.
    void cleanup() { rows_.session.reset(); }

    void identity_data();
    void identity() { runRows(); }
    void checkIdent_data();
    void checkIdent() { runRows(); }
    void computedColumns_data();
    void computedColumns() { runRows(); }
    void catalogueWording_data();
    void catalogueWording() { runRows(); }
    void uniqueKeys_data();
    void uniqueKeys() { runRows(); }
    void recursion_data();
    void recursion() { runRows(); }

    // A value taken and rolled back is not handed out by a later session either; and a database made before values were kept this way (its sequence
    // row holding seed - 1 for a table that took no value yet) goes on from its seed.
    void identityKeptInTheFile();
    void persistedColumnsKeptInTheRow();
};

// The rows rest on one rule: a new row takes the last value plus the increment, or the seed if no
// value was taken yet. Rolling back rows does not turn the counter back; rolling back the table's
// own creation removes the counter with it.
void DefinitionsTest::identity_data()
{
    columns();
    // Seed 10 and increment 5 give 10, 15, 20 and 25 across three forms of INSERT. IDENT_CURRENT
    // is the last value handed out, 25, and not the next one, 30.
    row("seed and increment",
        "CREATE TABLE t (id int IDENTITY(10, 5) NOT NULL, v varchar(5))\n"
        "INSERT INTO t (v) VALUES ('a'), ('b')\nINSERT INTO t (v) SELECT 'c'\nINSERT INTO t DEFAULT VALUES\n"
        "SELECT id, v FROM t ORDER BY id\n"
        "SELECT CAST(IDENT_CURRENT('t') AS int), CAST(IDENT_SEED('t') AS int), CAST(IDENT_INCR('t') AS int)",
        "10|a\n15|b\n20|c\n25|NULL\n25|10|5");
    // A GO shows up in the transcript as a line with --. The first batch prints nothing, so the
    // expected text starts with an empty line and then the separator; the same opening returns in
    // many rows below.
    row("a negative increment",
        "CREATE TABLE t (id int IDENTITY(-1, -1), v int)\nINSERT INTO t (v) VALUES (1), (2)\nGO\n"
        "INSERT INTO t (v) VALUES (3)\nSELECT id, v FROM t ORDER BY v\nSELECT CAST(IDENT_CURRENT('t') AS int)",
        "\n--\n-1|1\n-2|2\n-3|3\n-3");
    row("a negative seed counting up",
        "CREATE TABLE t (id bigint IDENTITY(-100, 50), v int)\nINSERT INTO t (v) VALUES (1), (2)\nGO\n"
        "INSERT INTO t (v) VALUES (3), (4)\nSELECT id FROM t ORDER BY v",
        "\n--\n-100\n-50\n0\n50");
    row("IDENT_CURRENT of a table that took no value is its seed",
        "CREATE TABLE t (id int IDENTITY(7, 3), v int)\n"
        "SELECT CAST(IDENT_CURRENT('t') AS int), IDENT_CURRENT('nothing'), IDENT_SEED('nothing')",
        "7|NULL|NULL");
    // The rolled-back rows b and c used up 2 and 3, so d gets 4 although just one row is in the
    // table at that time.
    row("a rolled-back insert does not give its value back",
        "CREATE TABLE t (id int IDENTITY(1, 1), v varchar(5))\nINSERT INTO t (v) VALUES ('a')\n"
        "BEGIN TRAN\nINSERT INTO t (v) VALUES ('b'), ('c')\nROLLBACK\n"
        "INSERT INTO t (v) VALUES ('d')\nSELECT id, v FROM t ORDER BY id\nSELECT CAST(IDENT_CURRENT('t') AS int)",
        "1|a\n4|d\n4");
    // The refused second 'a' had already taken 2, so 'b' gets 3.
    row("a failed insert takes its value too",
        "CREATE TABLE t (id int IDENTITY(1, 1), code varchar(5) CONSTRAINT UQ_code UNIQUE)\nINSERT INTO t (code) VALUES ('a')\nGO\n"
        "INSERT INTO t (code) VALUES ('a')\nGO\nINSERT INTO t (code) VALUES ('b')\nSELECT id, code FROM t ORDER BY id",
        "\n--\n!Msg 2627: Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object 'dbo.t'. The duplicate key value is (a)." +
            kTerminated + "\n--\n1|a\n3|b");
    // Here the rollback takes back the table itself. The new table of the same name must start at
    // 1; a counter left over from the first r would give 3.
    row("a table made and rolled back leaves no value behind",
        "BEGIN TRAN\nCREATE TABLE r (id int IDENTITY(1, 1), v int)\nINSERT INTO r (v) VALUES (1), (2)\nROLLBACK\n"
        "CREATE TABLE r (id int IDENTITY(1, 1), v int)\nINSERT INTO r (v) VALUES (3)\nSELECT id FROM r",
        "1");
    // Rolling back to the savepoint removes row 2 but keeps its value used, so the next row gets 3
    // within the same transaction.
    row("a savepoint rolled back keeps its values taken",
        "CREATE TABLE t (id int IDENTITY(1, 1), v int)\nBEGIN TRAN\nINSERT INTO t (v) VALUES (1)\nSAVE TRANSACTION s\n"
        "INSERT INTO t (v) VALUES (2)\nROLLBACK TRANSACTION s\nINSERT INTO t (v) VALUES (3)\nCOMMIT\nSELECT id FROM t ORDER BY id",
        "1\n3");
    row("SCOPE_IDENTITY and @@IDENTITY after INSERT ... OUTPUT",
        "CREATE TABLE t (id int IDENTITY(5, 2), v varchar(5))\n"
        "INSERT INTO t (v) OUTPUT INSERTED.id, INSERTED.v VALUES ('a'), ('b')\n"
        "SELECT CAST(SCOPE_IDENTITY() AS int), CAST(@@IDENTITY AS int)",
        "5|a\n7|b\n7|7");
    // A tinyint ends at 255: the rows take 254 and 255, and the third would need 256. The error
    // ends that statement but not the batch, so the count of 2 still follows it.
    row("past the type's range is error 8115",
        "CREATE TABLE t (id tinyint IDENTITY(254, 1), v int)\nINSERT INTO t (v) VALUES (1)\nINSERT INTO t (v) VALUES (2)\n"
        "INSERT INTO t (v) VALUES (3)\nSELECT count(*) FROM t",
        "!Msg 8115: Arithmetic overflow error converting IDENTITY to data type tinyint." + kTerminated + "\n2");
    // Before TRUNCATE the counter stands at 110. Afterwards IDENT_CURRENT shows the seed, 100, and
    // the next row takes 100 itself and not 110.
    row("TRUNCATE TABLE starts again from the seed",
        "CREATE TABLE t (id int IDENTITY(100, 10), v int)\nINSERT INTO t (v) VALUES (1), (2)\nTRUNCATE TABLE t\n"
        "SELECT CAST(IDENT_CURRENT('t') AS int)\nINSERT INTO t (v) VALUES (3)\nSELECT id FROM t",
        "100\n100");
    // The explicit 40 is not in the series 1, 3, 5, yet counting goes on from it: 40 + 2 = 42.
    row("SET IDENTITY_INSERT moves the counter past a larger value",
        "CREATE TABLE t (id int IDENTITY(1, 2), v int)\nINSERT INTO t (v) VALUES (1)\nSET IDENTITY_INSERT t ON\n"
        "INSERT INTO t (id, v) VALUES (40, 2)\nSET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (3)\n"
        "SELECT id FROM t ORDER BY v",
        "1\n40\n42");
    // With a negative increment "further on" means smaller. 500 lies behind the seed, so the next
    // row still gets 10. Of 3 and 7 the smaller one counts, although 7 is inserted last, and the
    // row after them gets 3 - 2 = 1.
    row("counting down, SET IDENTITY_INSERT moves the counter only to a smaller value",
        "CREATE TABLE t (id int IDENTITY(10, -2), v int)\nSET IDENTITY_INSERT t ON\nINSERT INTO t (id, v) VALUES (500, 1)\n"
        "SET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (2)\nSET IDENTITY_INSERT t ON\n"
        "INSERT INTO t (id, v) VALUES (3, 3), (7, 4)\nSET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (5)\n"
        "SELECT id FROM t ORDER BY v\nSELECT CAST(IDENT_CURRENT('t') AS int)",
        "500\n10\n3\n7\n1\n1");
    // The copied rows hold 1 and 6, so the first new row in c gets 6 + 5 = 11; a default increment
    // would give 7.
    row("SELECT INTO keeps the identity's seed and increment",
        "CREATE TABLE t (id int IDENTITY(1, 5), v int)\nINSERT INTO t (v) VALUES (1), (2)\n"
        "SELECT * INTO c FROM t\nINSERT INTO c (v) VALUES (3)\nSELECT id FROM c ORDER BY v\n"
        "SELECT CAST(IDENT_INCR('c') AS int)",
        "1\n6\n11\n5");
}

void DefinitionsTest::checkIdent_data()
{
    columns();
    // Leaves both the counter and the highest id at 3. It ends with GO, so the expected texts of
    // the rows that use it begin with an empty batch.
    const std::string setup = "CREATE TABLE t (id int IDENTITY(1, 1), v int)\nINSERT INTO t (v) VALUES (1), (2), (3)\nGO\n";
    row("NORESEED shows both values", setup + "DBCC CHECKIDENT ('t', NORESEED)",
        std::string("\n--\n#Checking identity information: current identity value '3', current column value '3'.\n") +
            kDbccDone);
    // Values were already taken, so the 10 counts as the last one used and the next row gets 11.
    // Compare the row below where the table took no value and the given value goes to the first
    // row.
    row("RESEED with a value", setup + "DBCC CHECKIDENT ('t', RESEED, 10)\nINSERT INTO t (v) VALUES (4)\nSELECT max(id) FROM t",
        std::string("\n--\n#Checking identity information: current identity value '3'.\n") + kDbccDone + "\n11");
    // RESEED to 1 puts the counter behind the highest id, 3, and NO_INFOMSGS leaves that batch
    // empty. Plain CHECKIDENT reports both values as they were before it moves the counter up to
    // 3, so the next row gets 4 and not a repeated 2.
    row("plain CHECKIDENT moves a value that fell behind the column's",
        setup + "DBCC CHECKIDENT (t, RESEED, 1) WITH NO_INFOMSGS\nGO\nDBCC CHECKIDENT ('t')\nGO\n"
                "INSERT INTO t (v) VALUES (4)\nSELECT max(id) FROM t",
        std::string("\n--\n\n--\n#Checking identity information: current identity value '1', current column value '3'.\n") +
            kDbccDone + "\n--\n4");
    // No value was taken yet, so the report says NULL and the first row gets 50 itself, not 51.
    row("RESEED of a table that took no value gives that value to its first row",
        "CREATE TABLE u (id int IDENTITY(1, 1), v int)\nDBCC CHECKIDENT ('u', RESEED, 50)\n"
        "INSERT INTO u (v) VALUES (1)\nSELECT id FROM u",
        std::string("#Checking identity information: current identity value 'NULL'.\n") + kDbccDone + "\n50");
    // DELETE, unlike TRUNCATE TABLE, leaves the counter at 3, while the column has no value left
    // to report.
    row("an empty table that took values keeps its value",
        setup + "DELETE FROM t\nDBCC CHECKIDENT ('t')",
        std::string("\n--\n#Checking identity information: current identity value '3', current column value 'NULL'.\n") +
            kDbccDone);
    row("a table that is not there",
        "DBCC CHECKIDENT ('nothing')",
        "!Msg 2501: Cannot find a table or object with the name \"nothing\". Check the system catalog.");
    row("a table without identity",
        "CREATE TABLE n (v int)\nDBCC CHECKIDENT ('n', NORESEED)",
        "!Msg 7997: 'n' does not contain an identity column.");
}

void DefinitionsTest::computedColumns_data()
{
    columns();
    // The column order matters to the rows below: total is column 4 and upper_code column 6. For
    // the one row total is 2 * 3.50 = 7, and the transcript shows decimals with four places,
    // 7.0000. total is computed on reading, upper_code is stored.
    const std::string table =
        "CREATE TABLE p (id int NOT NULL, qty int, price decimal(10,2), total AS qty * price, code varchar(10),"
        " upper_code AS UPPER(code) PERSISTED)\nINSERT INTO p (id, qty, price, code) VALUES (1, 2, 3.50, 'ab')\nGO\n";
    const std::string refused =
        "!Msg 271: The column \"total\" cannot be modified because it is either a computed column or is the result of a "
        "UNION operator.";
    row("SELECT * reads them", table + "SELECT * FROM p", "\n--\n1|2|3.5000|7.0000|ab|AB");
    row("they follow the row they read", table + "UPDATE p SET qty = 4, code = 'xy'\nSELECT total, upper_code FROM p",
        "\n--\n14.0000|XY");
    // The four values go to id, qty, price and code, passing over total and upper_code. That makes
    // total 1 * 1.25 and upper_code C.
    row("an INSERT without a column list leaves them out", table + "INSERT INTO p VALUES (2, 1, 1.25, 'c')\n"
                                                                   "SELECT id, total, upper_code FROM p ORDER BY id",
        "\n--\n1|7.0000|AB\n2|1.2500|C");
    row("INSERT names one", table + "INSERT INTO p (id, total) VALUES (2, 5)", "\n--\n" + refused);
    row("UPDATE sets one", table + "UPDATE p SET total = 1", "\n--\n" + refused);
    // The definition is given in rewritten form, with bracketed names, a lower-case function and
    // outer parentheses, not as the script typed it. column_id counts the ordinary columns too,
    // hence 4 and 6.
    row("sys.computed_columns",
        table + "SELECT name, definition, is_persisted, column_id FROM sys.computed_columns ORDER BY column_id",
        "\n--\ntotal|([qty]*[price])|0|4\nupper_code|(upper([code]))|1|6");
    row("INFORMATION_SCHEMA.COLUMNS lists them",
        table + "SELECT COLUMN_NAME, DATA_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'p' ORDER BY ORDINAL_POSITION",
        "\n--\nid|int\nqty|int\nprice|decimal\ntotal|numeric\ncode|varchar\nupper_code|varchar");
    row("ALTER TABLE ADD a computed column", table + "ALTER TABLE p ADD twice AS qty * 2\nGO\nSELECT twice FROM p",
        "\n--\n\n--\n4");
    row("one computed column may not read another", table + "ALTER TABLE p ADD bad AS total + 1",
        "\n--\n!Msg 1759: Computed column 'total' in table 'p' is not allowed to be used in another computed-column "
        "definition.");
    row("a column a computed column reads stays", table + "ALTER TABLE p DROP COLUMN qty",
        "\n--\n!Msg 5074: The column 'total' is dependent on column 'qty'.\nALTER TABLE DROP COLUMN qty failed because "
        "one or more objects access this column.");
    // upper_code does not read total, so it stays: one computed column is left, and SELECT * shows
    // five values.
    row("a computed column is dropped", table + "ALTER TABLE p DROP COLUMN total\nSELECT count(*) FROM sys.computed_columns\n"
                                                "SELECT * FROM p",
        "\n--\n1\n1|2|3.5000|ab|AB");
    row("sys.columns and syscolumns mark them",
        table + "SELECT c.name, c.is_computed, s.iscomputed FROM sys.columns c JOIN syscolumns s ON s.id = c.object_id"
                " AND s.colid = c.column_id WHERE c.object_id = OBJECT_ID('p') ORDER BY c.column_id",
        "\n--\nid|0|0\nqty|0|0\nprice|0|0\ntotal|1|1\ncode|0|0\nupper_code|1|1");
    row("COLUMNPROPERTY",
        table + "SELECT COLUMNPROPERTY(OBJECT_ID('p'), 'total', 'IsComputed'), COLUMNPROPERTY(OBJECT_ID('p'), 'qty', "
                "'IsComputed'), COLUMNPROPERTY(OBJECT_ID('p'), 'none', 'IsComputed'), COLUMNPROPERTY(OBJECT_ID('p'), "
                "'id', 'AllowsNull'), COLUMNPROPERTY(OBJECT_ID('p'), 'code', 'ColumnId')",
        "\n--\n1|0|NULL|0|5");
    row("a table without computed columns", "CREATE TABLE n (v int)\nSELECT is_computed FROM sys.columns WHERE "
                                            "object_id = OBJECT_ID('n')\nSELECT COLUMNPROPERTY(OBJECT_ID('n'), 'v', 'IsComputed')",
        "0\n0");
    row("one computed column may not read another in CREATE TABLE", "CREATE TABLE x (a int, b AS a + 1, c AS b * 2)",
        "!Msg 1759: Computed column 'b' in table 'x' is not allowed to be used in another computed-column definition.");
    row("PERSISTED over the clock",
        "CREATE TABLE d (born datetime, stamp AS GETDATE() PERSISTED)",
        "!Msg 4936: Computed column 'stamp' in table 'd' cannot be persisted because the column is non-deterministic.");
    // Here rand is a column, so a test for non-deterministic functions that looks at names alone
    // would refuse c by mistake. d may read the clock because it is not PERSISTED.
    row("PERSISTED over a column named like a function",
        "CREATE TABLE r (rand int, c AS rand * 2 PERSISTED, d AS CURRENT_TIMESTAMP)\nINSERT INTO r (rand) VALUES (4)\n"
        "SELECT c FROM r",
        "8");
    row("PERSISTED over CURRENT_TIMESTAMP", "CREATE TABLE r (a int, d AS CURRENT_TIMESTAMP PERSISTED)",
        "!Msg 4936: Computed column 'd' in table 'r' cannot be persisted because the column is non-deterministic.");
    row("PERSISTED over NEWID added later",
        table + "ALTER TABLE p ADD tag AS CONVERT(varchar(36), NEWID()) PERSISTED",
        "\n--\n!Msg 4936: Computed column 'tag' in table 'p' cannot be persisted because the column is non-deterministic.");
    // Adding a stored column must carry over rows, counter and constraints. Id 3 was used and
    // deleted, so the new row must get 4; counting from the highest id left, 2, would give 3. Its
    // half is 8 / 2 = 4 and its twice 16. The later batches show that the CHECK, the UNIQUE key
    // and the foreign key pointing at k still refuse bad changes.
    row("ALTER TABLE ADD a PERSISTED column keeps the rows and the table's rules",
        "CREATE TABLE k (id int IDENTITY(1, 1) PRIMARY KEY, qty int CONSTRAINT CK_qty CHECK (qty > 0),"
        " code varchar(5) CONSTRAINT UQ_code UNIQUE,"
        " half AS qty / 2 PERSISTED)\nCREATE TABLE r (id int, k_id int CONSTRAINT FK_r_k REFERENCES k (id))\n"
        "INSERT INTO k (qty, code) VALUES (2, 'a'), (4, 'b'), (6, 'c')\nDELETE FROM k WHERE id = 3\n"
        "INSERT INTO r VALUES (1, 1)\nGO\n"
        "ALTER TABLE k ADD twice AS qty * 2 PERSISTED\nGO\n"
        "INSERT INTO k (qty, code) VALUES (8, 'd')\nSELECT * FROM k ORDER BY id\nGO\n"
        "INSERT INTO k (qty, code) VALUES (0, 'e')\nGO\nINSERT INTO k (qty, code) VALUES (1, 'a')\nGO\n"
        "DELETE FROM k WHERE id = 1\nGO\n"
        "SELECT name, is_persisted FROM sys.computed_columns WHERE object_id = OBJECT_ID('k') ORDER BY column_id",
        "\n--\n\n--\n1|2|a|1|4\n2|4|b|2|8\n4|8|d|4|16\n--\n"
        "!Msg 547: The INSERT statement conflicted with the CHECK constraint \"CK_qty\". The conflict occurred in database \"Defs\", table \"dbo.k\", column 'qty'." +
            kTerminated +
            "\n--\n!Msg 2627: Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object "
            "'dbo.k'. The duplicate key value is (a)." + kTerminated +
            "\n--\n!Msg 547: The DELETE statement conflicted with the REFERENCE constraint \"FK_r_k\". The conflict occurred in database \"Defs\", table \"dbo.r\", column 'k_id'." +
            kTerminated + "\n--\nhalf|1\ntwice|1");
    row("sys.computed_columns tells a PERSISTED NOT NULL column from a nullable one, as sys.columns does",
        "CREATE TABLE nn (a int NOT NULL, b AS a * 2 PERSISTED NOT NULL, c AS a + 1)\n"
        "SELECT cc.name, cc.is_nullable, c.is_nullable FROM sys.computed_columns cc JOIN sys.columns c"
        " ON c.object_id = cc.object_id AND c.column_id = cc.column_id ORDER BY cc.column_id",
        "b|0|0\nc|1|1");
    // The rows hold 10 and 9, so the next id is 8. Going on from the highest id, 10, would hand
    // out 9 a second time. The new row's w is 3 * 2 = 6, and it comes first because the rows are
    // ordered by id.
    row("an identity counting down goes on after a PERSISTED column is added",
        "CREATE TABLE dn (id int IDENTITY(10, -1), v int)\nINSERT INTO dn (v) VALUES (1), (2)\nGO\n"
        "ALTER TABLE dn ADD w AS v * 2 PERSISTED\nGO\nINSERT INTO dn (v) VALUES (3)\n"
        "SELECT id, w FROM dn ORDER BY id\nSELECT CAST(IDENT_CURRENT('dn') AS int)",
        "\n--\n\n--\n8|6\n9|4\n10|2\n8");
    // 2147483647 is the largest int, so a + 1 overflows while the existing row is being filled.
    // The whole ALTER fails: SELECT * still shows one column and no computed column is listed.
    row("a PERSISTED column that does not fit a row is not added",
        "CREATE TABLE o (a int)\nINSERT INTO o (a) VALUES (2147483647)\nGO\nALTER TABLE o ADD b AS a + 1 PERSISTED\nGO\n"
        "SELECT * FROM o\nSELECT count(*) FROM sys.computed_columns",
        "\n--\n!Msg 8115: Arithmetic overflow error converting expression to data type int.\n--\n2147483647\n0");
    // The first ALTER is refused because e would read d, itself computed, and it leaves nothing
    // behind, so the name e is free for the second. For q = 5 that gives d = 10 and e = 15. The
    // key error at the end must still name the schema, vendas.p.
    row("PERSISTED in another schema",
        "CREATE SCHEMA vendas\nGO\nCREATE TABLE vendas.p (id int CONSTRAINT PK_vp PRIMARY KEY, q int, d AS q * 2 PERSISTED)\n"
        "CREATE INDEX ix_q ON vendas.p (q)\nINSERT INTO vendas.p (id, q) VALUES (1, 5)\nGO\n"
        "ALTER TABLE vendas.p ADD e AS q + d PERSISTED\nGO\nALTER TABLE vendas.p ADD e AS q * 3 PERSISTED\n"
        "INSERT INTO vendas.p (id, q) VALUES (2, 1)\nSELECT * FROM vendas.p ORDER BY id\nGO\n"
        "INSERT INTO vendas.p (id, q) VALUES (2, 7)",
        "\n--\n\n--\n!Msg 1759: Computed column 'd' in table 'p' is not allowed to be used in another "
        "computed-column definition.\n--\n1|5|10|15\n2|1|2|3\n--\n!Msg 2627: Violation of PRIMARY KEY constraint "
        "'PK_vp'. Cannot insert duplicate key in object 'vendas.p'. The duplicate key value is (2)." + kTerminated);
    row("PERSISTED in a temporary table",
        "CREATE TABLE #t (a int, b AS a * 2 PERSISTED)\nINSERT INTO #t (a) VALUES (4)\n"
        "ALTER TABLE #t ADD c AS a * 3 PERSISTED\nUPDATE #t SET a = 5\nSELECT * FROM #t",
        "5|10|15");
    // With id gone the UPDATE turns 1 and 2 into 10 and 20, and both kinds of computed column
    // follow: 10 gives c = 20 and d = 11. The refused -5 shows that CK_a is still in force.
    row("dropping the identity keeps computed columns and checks",
        "CREATE TABLE w (id int IDENTITY(1, 1), a int CONSTRAINT CK_a CHECK (a > 0), c AS a * 2, d AS a + 1 PERSISTED)\n"
        "INSERT INTO w (a) VALUES (1), (2)\nGO\nALTER TABLE w DROP COLUMN id\nGO\nUPDATE w SET a = a * 10\n"
        "SELECT * FROM w ORDER BY a\nSELECT name, is_persisted FROM sys.computed_columns ORDER BY name\nGO\n"
        "INSERT INTO w (a) VALUES (-5)",
        "\n--\n\n--\n10|20|11\n20|40|21\nc|0\nd|1\n--\n!Msg 547: The INSERT statement conflicted with the CHECK "
        "constraint \"CK_a\". The conflict occurred in database \"Defs\", table \"dbo.w\", column 'a'." + kTerminated);
    const std::string notPersisted =
        "!Msg 8183: Only UNIQUE or PRIMARY KEY constraints can be created on computed columns, while CHECK, FOREIGN KEY, "
        "and NOT NULL constraints require that computed columns be persisted.";
    row("NOT NULL needs PERSISTED", "CREATE TABLE x (a int, c AS a * 2 NOT NULL)", notPersisted);
    row("CHECK needs PERSISTED", "CREATE TABLE x (a int)\nALTER TABLE x ADD c AS a * 2 CHECK (c > 0)", notPersisted);
    // With a = 3 the row holds c = 6 and d = 4. A NULL in a makes c NULL, so the error names c and
    // not a. With a = 20, d is 21 and breaks CK_d. The CHECK does not make d NOT NULL, so it is
    // still listed as nullable.
    row("a PERSISTED column may be NOT NULL and checked",
        "CREATE TABLE x (a int, c AS a * 2 PERSISTED NOT NULL, d AS a + 1 PERSISTED CONSTRAINT CK_d CHECK (d < 10))\n"
        "INSERT INTO x (a) VALUES (3)\nGO\nINSERT INTO x (a) VALUES (NULL)\nGO\nINSERT INTO x (a) VALUES (20)\nGO\n"
        "SELECT a, c, d FROM x\nSELECT name, is_nullable FROM sys.columns WHERE object_id = OBJECT_ID('x') ORDER BY column_id",
        "\n--\n!Msg 515: Cannot insert the value NULL into column 'c', table 'Defs.dbo.x'; column does not allow nulls. "
        "INSERT fails." + kTerminated +
            "\n--\n!Msg 547: The INSERT statement conflicted with the CHECK constraint \"CK_d\". The conflict occurred in "
            "database \"Defs\", table \"dbo.x\", column 'd'." + kTerminated + "\n--\n3|6|4\na|1\nc|0\nd|1");
    // The age changes with the day of the run, so the row compares it with 30 and does not print
    // it.
    row("a computed column over the clock",
        "CREATE TABLE d (born datetime, age AS DATEDIFF(year, born, GETDATE()))\nINSERT INTO d (born) VALUES ('1990-05-01')\n"
        "SELECT CASE WHEN age > 30 THEN 'yes' ELSE 'no' END FROM d",
        "yes");
}

void DefinitionsTest::catalogueWording_data()
{
    columns();
    const std::string table =
        "CREATE TABLE c (id int NOT NULL, n int CONSTRAINT DF_n DEFAULT 3, s varchar(5) DEFAULT 'x',"
        " d datetime DEFAULT GETDATE(), m int DEFAULT (-1), CONSTRAINT CK_n CHECK (n > 0 AND n < 100))\nGO\n";
    // Number defaults get two pairs of parentheses, strings and function calls one. The pair typed
    // around -1 is not added on top: m shows ((-1)), just as the bare 3 shows ((3)).
    row("COLUMN_DEFAULT in doubled parentheses",
        table + "SELECT COLUMN_NAME, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'c' ORDER BY ORDINAL_POSITION",
        "\n--\nid|NULL\nn|((3))\ns|('x')\nd|(getdate())\nm|((-1))");
    row("sys.default_constraints",
        table + "SELECT name, definition, parent_column_id, type FROM sys.default_constraints WHERE name = 'DF_n'",
        "\n--\nDF_n|((3))|2|D ");
    // The stored text is a rewritten one: BETWEEN becomes >= and <=, numbers get parentheses, and
    // the IN list turns into ORs in reverse order, 'b' before 'a'.
    row("sys.check_constraints in SQL Server's form",
        table + "ALTER TABLE c ADD CONSTRAINT CK_s CHECK (s IN ('a', 'b') OR s LIKE 'z%'), CONSTRAINT CK_m CHECK (m BETWEEN -5 AND 5 AND len(s) <= 3)\n"
                "SELECT name, definition FROM sys.check_constraints ORDER BY name",
        "\n--\nCK_m|([m]>=(-5) AND [m]<=(5) AND len([s])<=(3))\nCK_n|([n]>(0) AND [n]<(100))\n"
        "CK_s|([s]='b' OR [s]='a' OR [s] like 'z%')");
    // The brackets make the trailing blank visible. Comparing with 'U' or 'V' must still match the
    // blank-padded value, which the last two queries check.
    row("types are char(2) with the trailing blank",
        table + "CREATE VIEW v AS SELECT id FROM c\nGO\n"
                "SELECT name, '[' + xtype + ']', '[' + type + ']' FROM sysobjects WHERE name IN ('c', 'v') ORDER BY name\n"
                "SELECT name, '[' + type + ']' FROM sys.objects WHERE type = 'U'\n"
                "SELECT count(*) FROM sysobjects WHERE xtype IN ('U', 'V')",
        "\n--\n\n--\nc|[U ]|[U ]\nv|[V ]|[V ]\nc|[U ]\n2");
}

void DefinitionsTest::uniqueKeys_data()
{
    columns();
    // k starts with two rows and m with two, one of them holding a NULL in its key. The counts
    // expected below build on these.
    const std::string table =
        "CREATE TABLE k (id int NOT NULL CONSTRAINT PK_k PRIMARY KEY, code varchar(5) NULL CONSTRAINT UQ_code UNIQUE)\n"
        "CREATE TABLE m (a int NULL, b int NULL)\nCREATE UNIQUE INDEX ix_ab ON m (a, b)\n"
        "INSERT INTO k (id, code) VALUES (1, 'a'), (2, 'b')\nINSERT INTO m (a, b) VALUES (1, 1), (1, NULL)\nGO\n";
    // Constraints are reported as 2627 with the constraint's name, and the index made by CREATE
    // UNIQUE INDEX as 2601 with its own. Each row adds the key value that clashed.
    const std::string pk = "!Msg 2627: Violation of PRIMARY KEY constraint 'PK_k'. Cannot insert duplicate key in object 'dbo.k'.";
    const std::string uq = "!Msg 2627: Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object 'dbo.k'.";
    const std::string ix = "!Msg 2601: Cannot insert duplicate key row in object 'dbo.m' with unique index 'ix_ab'.";
    row("a primary key value taken", table + "INSERT INTO k (id, code) VALUES (1, 'c')",
        "\n--\n" + pk + " The duplicate key value is (1)." + kTerminated);
    // The third row clashes with the first of the same statement, not with a stored one. The
    // statement fails as a whole, so 5 and 6 are gone too and the count stays 2.
    row("the row of several that fails is named",
        table + "INSERT INTO k (id, code) VALUES (5, 'e'), (6, 'f'), (5, 'g')\nSELECT count(*) FROM k",
        "\n--\n" + pk + " The duplicate key value is (5)." + kTerminated + "\n2");
    row("an UPDATE onto a taken value", table + "UPDATE k SET code = 'a' WHERE id = 2",
        "\n--\n" + uq + " The duplicate key value is (a)." + kTerminated);
    row("a unique index over two columns", table + "INSERT INTO m (a, b) VALUES (1, 1)",
        "\n--\n" + ix + " The duplicate key value is (1, 1)." + kTerminated);
    // NULL counts as a value here: id 3 may hold it, id 4 may not, which leaves three rows.
    // SQLite's own unique indexes treat NULLs as distinct and would let the second one in.
    row("a UNIQUE constraint takes one NULL",
        table + "INSERT INTO k (id, code) VALUES (3, NULL)\nINSERT INTO k (id, code) VALUES (4, NULL)\nSELECT count(*) FROM k",
        "\n--\n" + uq + " The duplicate key value is (<NULL>)." + kTerminated + "\n3");
    row("a unique index takes one NULL in its key", table + "INSERT INTO m (a, b) VALUES (1, NULL)",
        "\n--\n" + ix + " The duplicate key value is (1, <NULL>)." + kTerminated);
    row("an UPDATE to a second NULL",
        table + "INSERT INTO k (id, code) VALUES (3, NULL)\nUPDATE k SET code = NULL WHERE id = 1",
        "\n--\n" + uq + " The duplicate key value is (<NULL>)." + kTerminated);
    // The whole pair must match to clash. (2, NULL), (NULL, 1) and (NULL, NULL) differ from each
    // other and from (1, 1) and (1, NULL), so all three go in and the count is 5.
    row("NULLs beside other values are distinct",
        table + "INSERT INTO m (a, b) VALUES (2, NULL), (NULL, 1), (NULL, NULL)\nSELECT count(*) FROM m",
        "\n--\n5");
    // The rule about one NULL must go away together with the constraint; both rows go in and 2 + 2
    // gives 4.
    row("a dropped constraint takes NULLs again",
        table + "ALTER TABLE k DROP CONSTRAINT UQ_code\nINSERT INTO k (id, code) VALUES (3, NULL), (4, NULL)\nSELECT count(*) FROM k",
        "\n--\n4");
    row("a dropped index takes NULLs again",
        table + "DROP INDEX ix_ab ON m\nINSERT INTO m (a, b) VALUES (1, NULL)\nSELECT count(*) FROM m",
        "\n--\n3");
}

void DefinitionsTest::recursion_data()
{
    columns();
    const std::string msg100 =
        "!Msg 530: The statement terminated. The maximum recursion 100 has been exhausted before statement completion.";
    // The first SELECT gives i = 1 without recursion, and each level adds one, so 100 levels end
    // at 101 with 101 rows. The next row asks for 102, one level more, and fails.
    row("100 levels are allowed",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 101) SELECT count(*), max(i) FROM n", "101|101");
    // A lone - stands ahead of the error in the expected text: the query ends without giving its
    // count.
    row("the 101st level is Msg 530",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 102) SELECT count(*) FROM n", "-\n" + msg100);
    row("an endless recursion stops",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n", "-\n" + msg100);
    // Reaching 20 would take 19 levels, well under the default of 100, so the error comes from the
    // option, and its text names 10. The CTE is read under the alias m here, which must count as
    // recursion as well.
    row("MAXRECURSION lowers the limit",
        "WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n AS m WHERE m.i < 20) SELECT count(*) FROM n OPTION (MAXRECURSION 10)",
        "-\n!Msg 530: The statement terminated. The maximum recursion 10 has been exhausted before statement completion.");
    // 500 rows take 499 levels, far past the default limit.
    row("MAXRECURSION 0 has no limit",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 500) SELECT count(*) FROM n OPTION (MAXRECURSION 0)",
        "500");
    row("the level is not one of the columns",
        "WITH n AS (SELECT 1 AS i, 'a' AS s UNION ALL SELECT i + 1, s + 'a' FROM n WHERE i < 3) SELECT * FROM n",
        "1|a\n2|aa\n3|aaa");
}

void DefinitionsTest::identityKeptInTheFile()
{
    std::string file;
    // Sets up two cases: t has used 1 and, through the rollback, 2, while old has a seed of 500
    // and has taken no value.
    runAndClose("CREATE TABLE t (id int IDENTITY(1, 1), v int)\nINSERT INTO t (v) VALUES (1)\n"
                "BEGIN TRAN\nINSERT INTO t (v) VALUES (2)\nROLLBACK\n"
                "CREATE TABLE old (id int IDENTITY(500, 1), v int)",
                file);
    if (QTest::currentTestFailed()) return;
    {
        // how files made before kept a seed other than 1: a sequence row at seed - 1
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // 499 is the seed minus 1. SQLite would go on to 500 by itself, and the engine must read
        // the row the same way and not as a value already handed out. The insert needs the
        // sqlite_sequence table to be in the file already; SQLite makes it along with the first
        // AUTOINCREMENT table.
        QCOMPARE(sqlite3_exec(db, "INSERT INTO sqlite_sequence(name, seq) VALUES ('old', 499)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    rows_.session = std::make_unique<Session>(rows_.instance, "Defs");
    // old starts at its seed, 500. t shows 1 and 3, so the value 2 stayed used across the closed
    // session.
    QCOMPARE(QString::fromStdString(transcript::script(*rows_.session,
                                                       "INSERT INTO old (v) VALUES (1)\nINSERT INTO t (v) VALUES (3)\n"
                                                       "SELECT id FROM old\nSELECT id FROM t ORDER BY id")),
             QString("500\n1\n3"));
}

// A PERSISTED column is kept in the row: the file holds its value, read without the engine's
// functions; a plain one is computed on reading.
void DefinitionsTest::persistedColumnsKeptInTheRow()
{
    std::string file;
    // up reads code, which is declared after it, and ten is added when the row is already there,
    // so its value has to be filled in for that row.
    runAndClose("CREATE TABLE p (id int NOT NULL, qty int, twice AS qty * 2,"
                " up AS UPPER(code) PERSISTED, code varchar(5))\n"
                "INSERT INTO p (id, qty, code) VALUES (1, 3, 'ab')\n"
                "ALTER TABLE p ADD ten AS qty * 10 PERSISTED",
                file);
    if (QTest::currentTestFailed()) return;
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string kinds, values;
    // sqlite3_exec calls this once for each result row, with the target string as its first
    // argument. Values are joined with | and rows with a line break, which is left out while the
    // string is empty. Returning 0 lets the query go on; another value would stop it.
    auto collect = [](void *into, int n, char **v, char **) {
        auto *s = static_cast<std::string *>(into);
        for (int i = 0; i < n; ++i) *s += std::string(i ? "|" : (s->empty() ? "" : "\n")) + (v[i] ? v[i] : "NULL");
        return 0;
    };
    // hidden: 0 a column, 2 computed on reading, 3 kept in the row
    QCOMPARE(sqlite3_exec(db, "SELECT name, hidden FROM pragma_table_xinfo('p') ORDER BY name", collect, &kinds, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "SELECT up, ten FROM p", collect, &values, nullptr), SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(QString::fromStdString(kinds), QString("code|0\nid|0\nqty|0\nten|3\ntwice|2\nup|3"));
    // UPPER('ab') gives AB and 3 * 10 gives 30, both as stored in the file.
    QCOMPARE(QString::fromStdString(values), QString("AB|30"));
}

QTEST_GUILESS_MAIN(DefinitionsTest)
#include "test_definitions.moc"
