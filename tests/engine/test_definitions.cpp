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

const std::string kTerminated = "\n#The statement has been terminated.";
const char *kDbccDone = "#DBCC execution completed. If DBCC printed error messages, contact your system administrator.";

} // namespace

class DefinitionsTest : public QObject {
    Q_OBJECT

private:
    ScriptRows rows_{transcript::script, "CREATE DATABASE Defs\nGO\nUSE Defs"};

    void runRows() { rows_.runRow(); }

    static constexpr auto row = &ScriptRows::row;
    static constexpr auto columns = &ScriptRows::columns;

private slots:
    void initTestCase() { QVERIFY(rows_.valid()); }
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
};

void DefinitionsTest::identity_data()
{
    columns();
    row("seed and increment",
        "CREATE TABLE t (id int IDENTITY(10, 5) NOT NULL, v varchar(5))\n"
        "INSERT INTO t (v) VALUES ('a'), ('b')\nINSERT INTO t (v) SELECT 'c'\nINSERT INTO t DEFAULT VALUES\n"
        "SELECT id, v FROM t ORDER BY id\n"
        "SELECT CAST(IDENT_CURRENT('t') AS int), CAST(IDENT_SEED('t') AS int), CAST(IDENT_INCR('t') AS int)",
        "10|a\n15|b\n20|c\n25|NULL\n25|10|5");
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
    row("a rolled-back insert does not give its value back",
        "CREATE TABLE t (id int IDENTITY(1, 1), v varchar(5))\nINSERT INTO t (v) VALUES ('a')\n"
        "BEGIN TRAN\nINSERT INTO t (v) VALUES ('b'), ('c')\nROLLBACK\n"
        "INSERT INTO t (v) VALUES ('d')\nSELECT id, v FROM t ORDER BY id\nSELECT CAST(IDENT_CURRENT('t') AS int)",
        "1|a\n4|d\n4");
    row("a failed insert takes its value too",
        "CREATE TABLE t (id int IDENTITY(1, 1), code varchar(5) CONSTRAINT UQ_code UNIQUE)\nINSERT INTO t (code) VALUES ('a')\nGO\n"
        "INSERT INTO t (code) VALUES ('a')\nGO\nINSERT INTO t (code) VALUES ('b')\nSELECT id, code FROM t ORDER BY id",
        "\n--\n!Msg 2627: Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object 'dbo.t'. The duplicate key value is (a)." +
            kTerminated + "\n--\n1|a\n3|b");
    row("a table made and rolled back leaves no value behind",
        "BEGIN TRAN\nCREATE TABLE r (id int IDENTITY(1, 1), v int)\nINSERT INTO r (v) VALUES (1), (2)\nROLLBACK\n"
        "CREATE TABLE r (id int IDENTITY(1, 1), v int)\nINSERT INTO r (v) VALUES (3)\nSELECT id FROM r",
        "1");
    row("a savepoint rolled back keeps its values taken",
        "CREATE TABLE t (id int IDENTITY(1, 1), v int)\nBEGIN TRAN\nINSERT INTO t (v) VALUES (1)\nSAVE TRANSACTION s\n"
        "INSERT INTO t (v) VALUES (2)\nROLLBACK TRANSACTION s\nINSERT INTO t (v) VALUES (3)\nCOMMIT\nSELECT id FROM t ORDER BY id",
        "1\n3");
    row("SCOPE_IDENTITY and @@IDENTITY after INSERT ... OUTPUT",
        "CREATE TABLE t (id int IDENTITY(5, 2), v varchar(5))\n"
        "INSERT INTO t (v) OUTPUT INSERTED.id, INSERTED.v VALUES ('a'), ('b')\n"
        "SELECT CAST(SCOPE_IDENTITY() AS int), CAST(@@IDENTITY AS int)",
        "5|a\n7|b\n7|7");
    row("past the type's range is error 8115",
        "CREATE TABLE t (id tinyint IDENTITY(254, 1), v int)\nINSERT INTO t (v) VALUES (1)\nINSERT INTO t (v) VALUES (2)\n"
        "INSERT INTO t (v) VALUES (3)\nSELECT count(*) FROM t",
        "!Msg 8115: Arithmetic overflow error converting IDENTITY to data type tinyint." + kTerminated + "\n2");
    row("TRUNCATE TABLE starts again from the seed",
        "CREATE TABLE t (id int IDENTITY(100, 10), v int)\nINSERT INTO t (v) VALUES (1), (2)\nTRUNCATE TABLE t\n"
        "SELECT CAST(IDENT_CURRENT('t') AS int)\nINSERT INTO t (v) VALUES (3)\nSELECT id FROM t",
        "100\n100");
    row("SET IDENTITY_INSERT moves the counter past a larger value",
        "CREATE TABLE t (id int IDENTITY(1, 2), v int)\nINSERT INTO t (v) VALUES (1)\nSET IDENTITY_INSERT t ON\n"
        "INSERT INTO t (id, v) VALUES (40, 2)\nSET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (3)\n"
        "SELECT id FROM t ORDER BY v",
        "1\n40\n42");
    row("counting down, SET IDENTITY_INSERT moves the counter only to a smaller value",
        "CREATE TABLE t (id int IDENTITY(10, -2), v int)\nSET IDENTITY_INSERT t ON\nINSERT INTO t (id, v) VALUES (500, 1)\n"
        "SET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (2)\nSET IDENTITY_INSERT t ON\n"
        "INSERT INTO t (id, v) VALUES (3, 3), (7, 4)\nSET IDENTITY_INSERT t OFF\nINSERT INTO t (v) VALUES (5)\n"
        "SELECT id FROM t ORDER BY v\nSELECT CAST(IDENT_CURRENT('t') AS int)",
        "500\n10\n3\n7\n1\n1");
    row("SELECT INTO keeps the identity's seed and increment",
        "CREATE TABLE t (id int IDENTITY(1, 5), v int)\nINSERT INTO t (v) VALUES (1), (2)\n"
        "SELECT * INTO c FROM t\nINSERT INTO c (v) VALUES (3)\nSELECT id FROM c ORDER BY v\n"
        "SELECT CAST(IDENT_INCR('c') AS int)",
        "1\n6\n11\n5");
}

void DefinitionsTest::checkIdent_data()
{
    columns();
    const std::string setup = "CREATE TABLE t (id int IDENTITY(1, 1), v int)\nINSERT INTO t (v) VALUES (1), (2), (3)\nGO\n";
    row("NORESEED shows both values", setup + "DBCC CHECKIDENT ('t', NORESEED)",
        std::string("\n--\n#Checking identity information: current identity value '3', current column value '3'.\n") +
            kDbccDone);
    row("RESEED with a value", setup + "DBCC CHECKIDENT ('t', RESEED, 10)\nINSERT INTO t (v) VALUES (4)\nSELECT max(id) FROM t",
        std::string("\n--\n#Checking identity information: current identity value '3'.\n") + kDbccDone + "\n11");
    row("plain CHECKIDENT moves a value that fell behind the column's",
        setup + "DBCC CHECKIDENT (t, RESEED, 1) WITH NO_INFOMSGS\nGO\nDBCC CHECKIDENT ('t')\nGO\n"
                "INSERT INTO t (v) VALUES (4)\nSELECT max(id) FROM t",
        std::string("\n--\n\n--\n#Checking identity information: current identity value '1', current column value '3'.\n") +
            kDbccDone + "\n--\n4");
    row("RESEED of a table that took no value gives that value to its first row",
        "CREATE TABLE u (id int IDENTITY(1, 1), v int)\nDBCC CHECKIDENT ('u', RESEED, 50)\n"
        "INSERT INTO u (v) VALUES (1)\nSELECT id FROM u",
        std::string("#Checking identity information: current identity value 'NULL'.\n") + kDbccDone + "\n50");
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
    const std::string table =
        "CREATE TABLE p (id int NOT NULL, qty int, price decimal(10,2), total AS qty * price, code varchar(10),"
        " upper_code AS UPPER(code) PERSISTED)\nINSERT INTO p (id, qty, price, code) VALUES (1, 2, 3.50, 'ab')\nGO\n";
    const std::string refused =
        "!Msg 271: The column \"total\" cannot be modified because it is either a computed column or is the result of a "
        "UNION operator.";
    row("SELECT * reads them", table + "SELECT * FROM p", "\n--\n1|2|3.5000|7.0000|ab|AB");
    row("they follow the row they read", table + "UPDATE p SET qty = 4, code = 'xy'\nSELECT total, upper_code FROM p",
        "\n--\n14.0000|XY");
    row("an INSERT without a column list leaves them out", table + "INSERT INTO p VALUES (2, 1, 1.25, 'c')\n"
                                                                   "SELECT id, total, upper_code FROM p ORDER BY id",
        "\n--\n1|7.0000|AB\n2|1.2500|C");
    row("INSERT names one", table + "INSERT INTO p (id, total) VALUES (2, 5)", "\n--\n" + refused);
    row("UPDATE sets one", table + "UPDATE p SET total = 1", "\n--\n" + refused);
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
    row("a computed column is dropped", table + "ALTER TABLE p DROP COLUMN total\nSELECT count(*) FROM sys.computed_columns\n"
                                                "SELECT * FROM p",
        "\n--\n1\n1|2|3.5000|ab|AB");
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
    row("COLUMN_DEFAULT in doubled parentheses",
        table + "SELECT COLUMN_NAME, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'c' ORDER BY ORDINAL_POSITION",
        "\n--\nid|NULL\nn|((3))\ns|('x')\nd|(getdate())\nm|((-1))");
    row("sys.default_constraints",
        table + "SELECT name, definition, parent_column_id, type FROM sys.default_constraints WHERE name = 'DF_n'",
        "\n--\nDF_n|((3))|2|D ");
    row("sys.check_constraints in SQL Server's form",
        table + "ALTER TABLE c ADD CONSTRAINT CK_s CHECK (s IN ('a', 'b') OR s LIKE 'z%'), CONSTRAINT CK_m CHECK (m BETWEEN -5 AND 5 AND len(s) <= 3)\n"
                "SELECT name, definition FROM sys.check_constraints ORDER BY name",
        "\n--\nCK_m|([m]>=(-5) AND [m]<=(5) AND len([s])<=(3))\nCK_n|([n]>(0) AND [n]<(100))\n"
        "CK_s|([s]='b' OR [s]='a' OR [s] like 'z%')");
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
    const std::string table =
        "CREATE TABLE k (id int NOT NULL CONSTRAINT PK_k PRIMARY KEY, code varchar(5) NULL CONSTRAINT UQ_code UNIQUE)\n"
        "CREATE TABLE m (a int NULL, b int NULL)\nCREATE UNIQUE INDEX ix_ab ON m (a, b)\n"
        "INSERT INTO k (id, code) VALUES (1, 'a'), (2, 'b')\nINSERT INTO m (a, b) VALUES (1, 1), (1, NULL)\nGO\n";
    const std::string pk = "!Msg 2627: Violation of PRIMARY KEY constraint 'PK_k'. Cannot insert duplicate key in object 'dbo.k'.";
    const std::string uq = "!Msg 2627: Violation of UNIQUE KEY constraint 'UQ_code'. Cannot insert duplicate key in object 'dbo.k'.";
    const std::string ix = "!Msg 2601: Cannot insert duplicate key row in object 'dbo.m' with unique index 'ix_ab'.";
    row("a primary key value taken", table + "INSERT INTO k (id, code) VALUES (1, 'c')",
        "\n--\n" + pk + " The duplicate key value is (1)." + kTerminated);
    row("the row of several that fails is named",
        table + "INSERT INTO k (id, code) VALUES (5, 'e'), (6, 'f'), (5, 'g')\nSELECT count(*) FROM k",
        "\n--\n" + pk + " The duplicate key value is (5)." + kTerminated + "\n2");
    row("an UPDATE onto a taken value", table + "UPDATE k SET code = 'a' WHERE id = 2",
        "\n--\n" + uq + " The duplicate key value is (a)." + kTerminated);
    row("a unique index over two columns", table + "INSERT INTO m (a, b) VALUES (1, 1)",
        "\n--\n" + ix + " The duplicate key value is (1, 1)." + kTerminated);
    row("a UNIQUE constraint takes one NULL",
        table + "INSERT INTO k (id, code) VALUES (3, NULL)\nINSERT INTO k (id, code) VALUES (4, NULL)\nSELECT count(*) FROM k",
        "\n--\n" + uq + " The duplicate key value is (<NULL>)." + kTerminated + "\n3");
    row("a unique index takes one NULL in its key", table + "INSERT INTO m (a, b) VALUES (1, NULL)",
        "\n--\n" + ix + " The duplicate key value is (1, <NULL>)." + kTerminated);
    row("an UPDATE to a second NULL",
        table + "INSERT INTO k (id, code) VALUES (3, NULL)\nUPDATE k SET code = NULL WHERE id = 1",
        "\n--\n" + uq + " The duplicate key value is (<NULL>)." + kTerminated);
    row("NULLs beside other values are distinct",
        table + "INSERT INTO m (a, b) VALUES (2, NULL), (NULL, 1), (NULL, NULL)\nSELECT count(*) FROM m",
        "\n--\n5");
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
    row("100 levels are allowed",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 101) SELECT count(*), max(i) FROM n", "101|101");
    row("the 101st level is Msg 530",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 102) SELECT count(*) FROM n", "-\n" + msg100);
    row("an endless recursion stops",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n", "-\n" + msg100);
    row("MAXRECURSION lowers the limit",
        "WITH n (i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n AS m WHERE m.i < 20) SELECT count(*) FROM n OPTION (MAXRECURSION 10)",
        "-\n!Msg 530: The statement terminated. The maximum recursion 10 has been exhausted before statement completion.");
    row("MAXRECURSION 0 has no limit",
        "WITH n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 500) SELECT count(*) FROM n OPTION (MAXRECURSION 0)",
        "500");
    row("the level is not one of the columns",
        "WITH n AS (SELECT 1 AS i, 'a' AS s UNION ALL SELECT i + 1, s + 'a' FROM n WHERE i < 3) SELECT * FROM n",
        "1|a\n2|aa\n3|aaa");
}

void DefinitionsTest::identityKeptInTheFile()
{
    rows_.freshSession();
    std::string out = transcript::script(*rows_.session,
                                         "CREATE TABLE t (id int IDENTITY(1, 1), v int)\nINSERT INTO t (v) VALUES (1)\n"
                                         "BEGIN TRAN\nINSERT INTO t (v) VALUES (2)\nROLLBACK\n"
                                         "CREATE TABLE old (id int IDENTITY(500, 1), v int)\n"
                                         "SELECT physical_name FROM sys.databases WHERE name = 'Defs'");
    QVERIFY2(out.find('!') == std::string::npos, out.c_str());
    const std::string file = out.substr(out.rfind('\n') + 1);
    rows_.session.reset();
    {
        // how files made before kept a seed other than 1: a sequence row at seed - 1
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "INSERT INTO sqlite_sequence(name, seq) VALUES ('old', 499)", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    rows_.session = std::make_unique<Session>(rows_.instance, "Defs");
    QCOMPARE(QString::fromStdString(transcript::script(*rows_.session,
                                                       "INSERT INTO old (v) VALUES (1)\nINSERT INTO t (v) VALUES (3)\n"
                                                       "SELECT id FROM old\nSELECT id FROM t ORDER BY id")),
             QString("500\n1\n3"));
}

QTEST_GUILESS_MAIN(DefinitionsTest)
#include "test_definitions.moc"
