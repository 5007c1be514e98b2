// Objects in schemas other than dbo: tables, views, procedures, functions and triggers made in a
// schema of the database, the same name kept apart in two schemas, names with database and schema
// parts, DROP SCHEMA of a schema in use, and the catalogue's view of them. Each row: a script
// (batches separated by "GO" lines) and the transcript SQL Server gives for it (see transcript.h).
// A database file holding only dbo objects, made before any schema held one, opens unchanged.
#include "scriptrows.h"
#include "transcript.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <set>

using namespace vantiro::engine;

namespace {

// Every row starts in the database Loja, which has the schemas vendas and hist (made in that order).
const char *const kSetup = "CREATE DATABASE Loja\nGO\nUSE Loja\nGO\nCREATE SCHEMA vendas\nGO\nCREATE SCHEMA hist";

// A table t in dbo and another in vendas, with different rows.
const std::string kTwoTables = "CREATE TABLE t (a int)\nCREATE TABLE vendas.t (a int, b varchar(10))\n"
                               "INSERT INTO t VALUES (1)\nINSERT INTO vendas.t VALUES (2, 'v'), (3, 'w')\nGO\n";

// The names of the SQLite tables in a database file, read with SQLite itself.
std::set<std::string> sqliteTables(const std::string &file)
{
    // Stays empty when the file cannot be opened or the query cannot be prepared, so a caller must
    // check for a name it expects before it compares two sets.
    std::set<std::string> names;
    sqlite3 *db = nullptr;
    // Read-only without the create flag, so looking at the file can neither change it nor make an
    // empty one where the path is wrong.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                names.insert(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // The statement has to be finalized before the close, since sqlite3_close refuses a
        // connection that still has open statements. After a failed prepare st is null, and
        // finalizing null does nothing.
        sqlite3_finalize(st);
    }
    // Outside the if because SQLite usually hands back a handle even when the open fails, and that
    // handle must be released too.
    sqlite3_close(db);
    return names;
}

} // namespace

// Two kinds of test live here. The table-driven ones pair a slot with a _data slot of the same
// name: Qt Test calls the _data slot once to fill the rows, then the slot once for each row, and
// each such slot only forwards to runRows. The last two tests use no rows and build their own
// sessions over a temporary directory, because they need to close a database and open it again.
class SchemasTest : public QObject {
    Q_OBJECT

private:
    ScriptRows rows_{transcript::script, kSetup};

    // Kept out of the slots section, since Qt Test would otherwise run it as a test of its own,
    // without a row.
    void runRows() { rows_.runRow(); }

    // Aliases that let the _data functions write row(...) and columns() unqualified. They are
    // called without an object, so they work only while both are static members of ScriptRows, and
    // a call through such a pointer cannot use default arguments.
    static constexpr auto row = &ScriptRows::row;
    static constexpr auto columns = &ScriptRows::columns;

private slots:
    // Qt Test runs this once before the tests, and a failure here skips all of them.
    void initTestCase() { QVERIFY(rows_.valid()); }
    // Runs after each row, also after a failed one, so the session of one row is gone before the
    // next begins and objects with the same name, such as t, can be made again.
    void cleanup() { rows_.session.reset(); }

    void tables_data();
    void tables() { runRows(); }
    void catalogue_data();
    void catalogue() { runRows(); }
    void views_data();
    void views() { runRows(); }
    void modules_data();
    void modules() { runRows(); }
    void dropSchema_data();
    void dropSchema() { runRows(); }

    // A schema's tables are kept in the database file and found again by a later instance.
    void schemaTablesPersist();
    // A database file with dbo objects only, made before any schema held objects, opens unchanged:
    // same SQLite tables, same rows, dbo in the catalogue.
    void dboOnlyFileOpensUnchanged();
};

// How to read the expected text here and in the other _data functions: a line with -- separates
// batches, | separates columns, a line starting with ! is an error and one with # is a message.
// Results of statements in one batch follow each other with no mark between them. A batch that
// prints nothing leaves its place empty, so text starting with a newline and -- means a silent
// first batch.
void SchemasTest::tables_data()
{
    columns();
    // The first 1 comes from the unqualified t and the last 1 from dbo.t, which shows that both
    // names reach the same table; 2|v and 3|w come from vendas.t.
    row("the same name in two schemas is two tables",
        kTwoTables + "SELECT a FROM t\nSELECT a, b FROM vendas.t ORDER BY a\nSELECT a FROM dbo.t",
        "\n--\n1\n2|v\n3|w\n1");
    // The last query runs after USE master, so its 3 can only be found through the database part
    // of the name.
    row("database and schema parts: db.s.t, db..t is dbo",
        kTwoTables + "SELECT count(*) FROM Loja.vendas.t\nSELECT a FROM Loja..t\nUSE master\n"
                     "SELECT a FROM Loja.vendas.t WHERE b = 'w'",
        "\n--\n2\n1\n3");
    row("an unqualified name is dbo's only",
        "CREATE TABLE vendas.only_here (a int)\nGO\nSELECT a FROM only_here",
        "\n--\n!Msg 208: Invalid object name 'only_here'.");
    row("a name in another schema is not found in dbo's place",
        "CREATE TABLE t (a int)\nGO\nSELECT a FROM hist.t",
        "\n--\n!Msg 208: Invalid object name 'hist.t'.");
    row("CREATE TABLE in a schema that does not exist",
        "CREATE TABLE nada.t (a int)",
        "!Msg 2760: The specified schema name \"nada\" either does not exist or you do not have permission to use it.");
    // VENDAS.T differs from vendas.t only in case, so this also checks that schema and table names
    // compare without regard to it. The message gives the bare name as the second statement spells
    // it.
    row("a second table of the same name in the same schema",
        "CREATE TABLE vendas.t (a int)\nGO\nCREATE TABLE VENDAS.T (b int)",
        "\n--\n!Msg 2714: There is already an object named 'T' in the database.");
    // In vendas.t the row 2|v becomes 20|v and the row with 3 is deleted; the UPDATE without WHERE
    // then touches only dbo's single row. One row is left in each table, so no ORDER BY is needed.
    row("UPDATE and DELETE reach the schema's table only",
        kTwoTables + "UPDATE vendas.t SET a = a * 10 WHERE b = 'v'\nDELETE FROM Loja.vendas.t WHERE a = 3\n"
                     "UPDATE t SET a = 5\nSELECT a, b FROM vendas.t\nSELECT a FROM t",
        "\n--\n20|v\n5");
    // The two messages qualify the table differently: 2627 gives schema and table, 515 gives
    // database, schema and table. The first INSERT of the second batch succeeds and prints
    // nothing.
    row("a key in a schema's table: its messages name the schema",
        "CREATE TABLE vendas.p (id int NOT NULL CONSTRAINT pk_p PRIMARY KEY, q int NOT NULL)\nGO\n"
        "INSERT INTO vendas.p VALUES (1, 1)\nINSERT INTO vendas.p VALUES (1, 2)\nGO\nINSERT INTO vendas.p VALUES (2, NULL)",
        "\n--\n!Msg 2627: Violation of PRIMARY KEY constraint 'pk_p'. Cannot insert duplicate key in object 'vendas.p'. "
        "The duplicate key value is (1).\n#The statement has been terminated.\n--\n"
        "!Msg 515: Cannot insert the value NULL into column 'q', table 'Loja.vendas.p'; column does not allow nulls. "
        "INSERT fails.\n#The statement has been terminated.");
    row("a join across schemas, columns named by the exposed table name",
        "CREATE TABLE vendas.Pedidos (id int, cliente int)\nCREATE TABLE Clientes (id int, nome varchar(10))\n"
        "INSERT INTO vendas.Pedidos VALUES (10, 1), (11, 2), (12, 1)\nINSERT INTO Clientes VALUES (1, 'Ana'), (2, 'Rui')\nGO\n"
        "SELECT Clientes.nome, Pedidos.id FROM vendas.Pedidos JOIN dbo.Clientes ON Clientes.id = Pedidos.cliente "
        "ORDER BY Pedidos.id",
        "\n--\nAna|10\nRui|11\nAna|12");
    // The default fills the rows already there, giving 2|7 and 3|7, while SELECT * on dbo's t
    // still returns one column. The GO after ADD matters because SQL Server does not let a batch
    // read a column that the same batch adds.
    row("ALTER TABLE on a schema's table leaves dbo's alone",
        kTwoTables + "ALTER TABLE vendas.t ADD c int NOT NULL DEFAULT 7\nGO\n"
                     "SELECT a, c FROM vendas.t ORDER BY a\nSELECT * FROM t\nALTER TABLE vendas.t DROP COLUMN b\n"
                     "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = 'vendas' ORDER BY ORDINAL_POSITION",
        "\n--\n\n--\n2|7\n3|7\n1\na\nc");
    // The new name is given without a schema and the table stays in vendas. In the column form the
    // three parts are schema, table and column, not database, schema and table.
    row("sp_rename of a schema's table and of its column",
        kTwoTables + "EXEC sp_rename 'vendas.t', 'u'\nGO\nEXEC sp_rename 'vendas.u.b', 'nome', 'COLUMN'\nGO\n"
                     "SELECT a, nome FROM vendas.u ORDER BY a\nSELECT a FROM t\nSELECT a FROM vendas.t",
        "\n--\n#Caution: Changing any part of an object name could break scripts and stored procedures.\n--\n"
        "#Caution: Changing any part of an object name could break scripts and stored procedures.\n--\n"
        "2|v\n3|w\n1\n!Msg 208: Invalid object name 'vendas.t'.");
    row("DROP TABLE of a schema's table leaves dbo's",
        kTwoTables + "DROP TABLE vendas.t\nSELECT a FROM t\nSELECT a FROM vendas.t",
        "\n--\n1\n!Msg 208: Invalid object name 'vendas.t'.");
    // Only one error is expected, because the IF EXISTS form passes over the missing table
    // silently.
    row("DROP TABLE of a missing schema table",
        "DROP TABLE IF EXISTS vendas.nope\nDROP TABLE vendas.nope",
        "!Msg 3701: Cannot drop the table 'vendas.nope', because it does not exist or you do not have permission.");
    // The row (1, 1) finds its client and goes in; (2, 9) does not. The message names the
    // referenced table with that table's schema, dbo, not the schema of the table being filled.
    row("a foreign key from one schema to a table in another",
        "CREATE TABLE Clientes (id int NOT NULL PRIMARY KEY)\n"
        "CREATE TABLE vendas.Pedidos (id int, cliente int CONSTRAINT fk_cli REFERENCES dbo.Clientes (id))\n"
        "INSERT INTO Clientes VALUES (1)\nGO\nINSERT INTO vendas.Pedidos VALUES (1, 1)\nINSERT INTO vendas.Pedidos VALUES (2, 9)",
        "\n--\n!Msg 547: The INSERT statement conflicted with the FOREIGN KEY constraint \"fk_cli\". The conflict occurred "
        "in database \"Loja\", table \"dbo.Clientes\", column 'id'.\n#The statement has been terminated.");
    // The refused INSERT leaves vendas.c empty, so it is the constraint itself and not any
    // referencing row that blocks the DROP TABLE.
    row("a foreign key within a schema; DROP TABLE refused while it is referenced",
        "CREATE TABLE vendas.p (id int NOT NULL PRIMARY KEY)\nCREATE TABLE vendas.c (id int, pid int)\n"
        "ALTER TABLE vendas.c ADD CONSTRAINT fk_c FOREIGN KEY (pid) REFERENCES vendas.p (id)\nGO\n"
        "INSERT INTO vendas.c VALUES (1, 5)\nGO\nDROP TABLE vendas.p",
        "\n--\n!Msg 547: The INSERT statement conflicted with the FOREIGN KEY constraint \"fk_c\". The conflict occurred "
        "in database \"Loja\", table \"vendas.p\", column 'id'.\n#The statement has been terminated.\n--\n"
        "!Msg 3726: Could not drop object 'vendas.p' because it is referenced by a FOREIGN KEY constraint.");
    // The older form reads vendas.t.ix2 as schema, table and index. The test on name leaves out
    // the nameless row that sys.indexes holds for a table without a clustered index, so the count
    // falls to 0 once both indexes are gone, while dbo's ix remains.
    row("indexes of the same name on two schemas' tables, dropped in both forms",
        "CREATE TABLE vendas.t (a int)\nCREATE TABLE t (a int)\nCREATE INDEX ix ON vendas.t (a)\nCREATE INDEX ix ON t (a)\n"
        "CREATE INDEX ix2 ON vendas.t (a)\nGO\nDROP INDEX ix ON vendas.t\nDROP INDEX vendas.t.ix2\n"
        "SELECT count(*) FROM sys.indexes WHERE object_id = OBJECT_ID('vendas.t') AND name IS NOT NULL\n"
        "SELECT name FROM sys.indexes WHERE object_id = OBJECT_ID('t') AND name IS NOT NULL",
        "\n--\n0\nix");
    // Seed 5 and step 5 give the ids 5 and 10, and 10 is also the last identity value. The cast is
    // there because IDENT_CURRENT returns a numeric, not an int.
    row("SELECT INTO a schema, identity in a schema's table",
        "CREATE TABLE vendas.n (id int IDENTITY(5, 5), x int)\nINSERT INTO vendas.n (x) VALUES (1), (2)\nGO\n"
        "SELECT id, x INTO hist.n FROM vendas.n\nSELECT id, x FROM hist.n ORDER BY id\nSELECT CAST(IDENT_CURRENT('vendas.n') AS int)",
        "\n--\n5|1\n10|2\n10");
    // These three messages say 'n' without the schema, unlike the key messages above. The last one
    // arises because vendas.n has no key on x to refer to.
    row("column messages name a schema's table by its own name",
        "CREATE TABLE vendas.n (id int, x int)\nGO\nALTER TABLE vendas.n ADD x int\nGO\nALTER TABLE vendas.n DROP COLUMN z\n"
        "GO\nCREATE TABLE vendas.r (n_x int CONSTRAINT FK_r_n REFERENCES vendas.n (x))",
        "\n--\n!Msg 2705: Column names in each table must be unique. Column name 'x' in table 'n' is specified more than "
        "once.\n--\n!Msg 4924: ALTER TABLE DROP COLUMN failed because column 'z' does not exist in table 'n'.\n--\n"
        "!Msg 1776: There are no primary or candidate keys in the referenced table 'n' that match the referencing column "
        "list in the foreign key 'FK_r_n'.");
    // The order of the batches matters: IDENTITY_INSERT is off for the first error, and being a
    // session setting it stays on across GO for the other two. With it on, an INSERT lacking a
    // column list gives 8101 and one that leaves out id gives 545.
    row("identity messages name a schema's table by its own name",
        "CREATE TABLE vendas.n (id int IDENTITY(1, 1), x int)\nGO\nINSERT INTO vendas.n (id, x) VALUES (7, 1)\nGO\n"
        "SET IDENTITY_INSERT vendas.n ON\nINSERT INTO vendas.n VALUES (7, 1)\nGO\nINSERT INTO vendas.n (x) VALUES (1)",
        "\n--\n!Msg 544: Cannot insert explicit value for identity column in table 'n' when IDENTITY_INSERT is set to "
        "OFF.\n--\n!Msg 8101: An explicit value for the identity column in table 'n' can only be specified when a column "
        "list is used and IDENTITY_INSERT is ON.\n--\n!Msg 545: Explicit value must be specified for identity column in "
        "table 'n' either when IDENTITY_INSERT is set to ON or when a replication user is inserting into a NOT FOR "
        "REPLICATION identity column.");
}

void SchemasTest::catalogue_data()
{
    columns();
    row("sys.tables joined with sys.schemas",
        kTwoTables + "CREATE TABLE hist.Vantiro (a int)\nGO\n"
                     "SELECT s.name, t.name FROM sys.tables t JOIN sys.schemas s ON s.schema_id = t.schema_id "
                     "ORDER BY s.name, t.name",
        "\n--\n\n--\ndbo|t\nhist|Vantiro\nvendas|t");
    // The ids 5 and 6 follow from the order in which kSetup makes the two schemas, so changing
    // that order breaks this row and the others that expect these numbers. Without an argument
    // both functions answer for the default schema, dbo.
    row("SCHEMA_ID and SCHEMA_NAME",
        "SELECT SCHEMA_ID('vendas'), SCHEMA_ID('hist'), SCHEMA_ID('dbo'), SCHEMA_ID('sys'), SCHEMA_ID('nada'), "
        "SCHEMA_ID()\nSELECT SCHEMA_NAME(5), SCHEMA_NAME(6), SCHEMA_NAME(1), SCHEMA_NAME(), SCHEMA_NAME(99)",
        "5|6|1|4|NULL|1\nvendas|hist|dbo|dbo|NULL");
    // Object ids are not fixed numbers here, so the row compares them: a difference of 0 means
    // that two spellings name the same object, and a missing object gives NULL.
    row("OBJECT_ID tells the two tables apart; OBJECT_SCHEMA_NAME and OBJECT_NAME",
        kTwoTables + "SELECT CASE WHEN OBJECT_ID('vendas.t') <> OBJECT_ID('t') THEN 'apart' END,"
                     " OBJECT_ID('dbo.t') - OBJECT_ID('t'), OBJECT_ID('Loja.vendas.t') - OBJECT_ID('vendas.t'),"
                     " OBJECT_ID('hist.t')\n"
                     "SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('vendas.t')), OBJECT_NAME(OBJECT_ID('vendas.t')),"
                     " OBJECT_SCHEMA_NAME(OBJECT_ID('t'))",
        "\n--\napart|0|0|NULL\nvendas|t|dbo");
    // The names are put together from columns at run time instead of being literals. In the second
    // query both rows have TABLE_NAME t, and the bare name means dbo's table for each of them,
    // hence 2 and not 1.
    row("OBJECT_ID of names read from the catalogue",
        kTwoTables + "SELECT TABLE_SCHEMA, CASE WHEN OBJECT_ID(TABLE_SCHEMA + '.' + TABLE_NAME) = OBJECT_ID(TABLE_SCHEMA + '.t')"
                     " THEN 'same' END FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_SCHEMA\n"
                     "SELECT count(*) FROM INFORMATION_SCHEMA.TABLES WHERE OBJECT_ID(TABLE_NAME) = OBJECT_ID('dbo.t')",
        "\n--\ndbo|same\nvendas|same\n2");
    // The type column has two characters, so D and U come with a trailing blank and PK does not.
    // Constraints carry the schema of their table, and the two tables called k are ordered by
    // schema_id, 1 before 5.
    row("sys.objects: schema_id of tables and of their constraints",
        "CREATE TABLE vendas.k (id int NOT NULL CONSTRAINT pk_k PRIMARY KEY, d int CONSTRAINT df_k DEFAULT 0)\n"
        "CREATE TABLE k (id int NOT NULL CONSTRAINT pk_dbo_k PRIMARY KEY)\nGO\n"
        "SELECT name, SCHEMA_NAME(schema_id), type FROM sys.objects ORDER BY name, schema_id",
        "\n--\ndf_k|vendas|D \nk|dbo|U \nk|vendas|U \npk_dbo_k|dbo|PK\npk_k|vendas|PK");
    row("INFORMATION_SCHEMA.TABLES and COLUMNS",
        kTwoTables + "SELECT TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES "
                     "ORDER BY TABLE_SCHEMA\n"
                     "SELECT TABLE_SCHEMA, COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 't' "
                     "ORDER BY TABLE_SCHEMA, ORDINAL_POSITION",
        "\n--\ndbo|t|BASE TABLE\nvendas|t|BASE TABLE\ndbo|a\nvendas|a\nvendas|b");
    // A byte-wise order would give A, C, b; the expected A, b, C needs a comparison that ignores
    // case. The searches with 'c' and 'VENDAS' return the names as they were created.
    row("catalogue names order and compare without regard to case",
        "CREATE TABLE b (x int)\nCREATE TABLE A (x int)\nCREATE TABLE vendas.C (x int)\nGO\n"
        "SELECT name FROM sys.tables ORDER BY name\nSELECT TABLE_SCHEMA FROM INFORMATION_SCHEMA.TABLES "
        "WHERE TABLE_NAME = 'c' AND TABLE_SCHEMA = 'VENDAS'\nSELECT name FROM sysobjects WHERE name = 'c'",
        "\n--\nA\nb\nC\nvendas\nC");
    row("sysobjects.uid",
        kTwoTables + "SELECT name, uid FROM sysobjects WHERE xtype = 'U' ORDER BY uid",
        "\n--\nt|1\nt|5");
    // sys is not among the expected rows, although SCHEMA_ID('sys') answers 4 above.
    row("sys.schemas lists the schemas made",
        "SELECT name, schema_id FROM sys.schemas ORDER BY schema_id",
        "dbo|1\nvendas|5\nhist|6");
}

void SchemasTest::views_data()
{
    columns();
    row("a view in one schema over a table in another",
        kTwoTables + "CREATE VIEW hist.v AS SELECT a, b FROM vendas.t WHERE a > 2\nGO\n"
                     "SELECT a, b FROM hist.v\nSELECT a FROM Loja.hist.v\nSELECT * FROM v",
        "\n--\n\n--\n3|w\n3\n!Msg 208: Invalid object name 'v'.");
    // The counts tell which view answered, since dbo's t has one row and the one in vendas has
    // two.
    row("views of the same name in two schemas",
        kTwoTables + "CREATE VIEW v AS SELECT a FROM t\nGO\nCREATE VIEW vendas.v AS SELECT a FROM vendas.t\nGO\n"
                     "SELECT count(*) FROM v\nSELECT count(*) FROM vendas.v",
        "\n--\n\n--\n\n--\n1\n2");
    row("CREATE VIEW in a schema that does not exist",
        "CREATE VIEW nada.v AS SELECT 1 AS a",
        "!Msg 2760: The specified schema name \"nada\" either does not exist or you do not have permission to use it.");
    // VIEW_DEFINITION is the whole CREATE VIEW statement as it was typed, not just its SELECT, and
    // the view also appears in INFORMATION_SCHEMA.TABLES with type VIEW.
    row("the catalogue shows a view's schema and definition",
        kTwoTables + "CREATE VIEW vendas.v AS SELECT a FROM vendas.t\nGO\n"
                     "SELECT TABLE_SCHEMA, TABLE_NAME, VIEW_DEFINITION FROM INFORMATION_SCHEMA.VIEWS\n"
                     "SELECT SCHEMA_NAME(schema_id), name FROM sys.views\n"
                     "SELECT TABLE_SCHEMA, TABLE_TYPE FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'v'",
        "\n--\n\n--\nvendas|v|CREATE VIEW vendas.v AS SELECT a FROM vendas.t\nvendas|v\nvendas|VIEW");
    // With vendas.v gone, asking for it must fail and not fall back to dbo's v, which still counts
    // 1.
    row("DROP VIEW in a schema",
        kTwoTables + "CREATE VIEW v AS SELECT a FROM t\nGO\nCREATE VIEW vendas.v AS SELECT a FROM vendas.t\nGO\n"
                     "DROP VIEW vendas.v\nSELECT count(*) FROM v\nSELECT count(*) FROM vendas.v",
        "\n--\n\n--\n\n--\n1\n!Msg 208: Invalid object name 'vendas.v'.");
    // The row 2|v becomes 2|x in the base table, so ordering by a gives x and then w.
    row("an update through a schema's view",
        kTwoTables + "CREATE VIEW vendas.v AS SELECT a, b FROM vendas.t\nGO\n"
                     "UPDATE vendas.v SET b = 'x' WHERE a = 2\nSELECT b FROM vendas.t ORDER BY a",
        "\n--\n\n--\nx\nw");
}

void SchemasTest::modules_data()
{
    columns();
    row("a procedure in a schema is called with EXEC s.p",
        "CREATE PROCEDURE vendas.p @x int AS SELECT @x * 2\nGO\nEXEC vendas.p 21\nEXEC Loja.vendas.p 5\nGO\nEXEC p 1",
        "\n--\n42\n10\n--\n!Msg 2812: Could not find stored procedure 'p'.");
    row("procedures of the same name in two schemas",
        "CREATE PROCEDURE p AS SELECT 'dbo'\nGO\nCREATE PROCEDURE vendas.p AS SELECT 'vendas'\nGO\n"
        "EXEC p\nEXEC vendas.p\nEXEC dbo.p\nSELECT SCHEMA_NAME(schema_id), name FROM sys.procedures ORDER BY schema_id",
        "\n--\n\n--\ndbo\nvendas\ndbo\ndbo|p\nvendas|p");
    row("CREATE PROCEDURE in a schema that does not exist",
        "CREATE PROCEDURE nada.p AS SELECT 1",
        "!Msg 2760: The specified schema name \"nada\" either does not exist or you do not have permission to use it.");
    // The message for a missing procedure gives the bare name p even though the call said
    // vendas.p, unlike message 208 for tables and views, which keeps the schema.
    row("ALTER and DROP of a schema's procedure",
        "CREATE PROCEDURE vendas.p AS SELECT 1\nGO\nALTER PROCEDURE vendas.p AS SELECT 2\nGO\nEXEC vendas.p\n"
        "DROP PROCEDURE vendas.p\nGO\nEXEC vendas.p",
        "\n--\n\n--\n2\n--\n!Msg 2812: Could not find stored procedure 'p'.");
    // Three outcomes are told apart: a module prints its text, an object that exists but has no
    // text gives 15197, and a name that is not found gives 15009. The batch goes on after an
    // error, so the third call still runs.
    row("sp_helptext of a schema's procedure and of a schema's table",
        "CREATE PROCEDURE vendas.p AS SELECT 1\nGO\nCREATE TABLE vendas.t (a int)\nGO\n"
        "EXEC sp_helptext 'vendas.p'\nEXEC sp_helptext 'vendas.t'\nEXEC sp_helptext 'hist.t'",
        "\n--\n\n--\nCREATE PROCEDURE vendas.p AS SELECT 1\n!Msg 15197: There is no text for object 'vendas.t'.\n"
        "!Msg 15009: The object 'hist.t' does not exist in database 'Loja' or is invalid for this operation.");
    // hist.linhas(3) reads a table of another schema and keeps only the row with a = 3. A function
    // that is not found gives 4121, whose wording also covers a column because dbo.dobro could be
    // read as one.
    row("scalar and table functions in a schema",
        kTwoTables + "CREATE FUNCTION vendas.dobro (@x int) RETURNS int AS BEGIN RETURN @x * 2 END\nGO\n"
                     "CREATE FUNCTION hist.linhas (@min int) RETURNS TABLE AS RETURN SELECT a FROM vendas.t WHERE a >= @min\nGO\n"
                     "SELECT vendas.dobro(21), Loja.vendas.dobro(1)\nSELECT a FROM hist.linhas(3)\nSELECT dbo.dobro(1)",
        "\n--\n\n--\n\n--\n42|2\n3\n!Msg 4121: Cannot find either column \"dbo\" or the user-defined function or "
        "aggregate \"dbo.dobro\", or the name is ambiguous.");
    row("DROP FUNCTION in a schema",
        "CREATE FUNCTION vendas.f () RETURNS int AS BEGIN RETURN 1 END\nGO\nDROP FUNCTION vendas.f\nGO\nSELECT vendas.f()",
        "\n--\n\n--\n!Msg 4121: Cannot find either column \"vendas\" or the user-defined function or aggregate "
        "\"vendas.f\", or the name is ambiguous.");
    // The rows 1 and 2 are logged as 10 and 20. The insert of 3 comes while the trigger is
    // disabled, so the log still counts 2, and after the drop sys.triggers is empty.
    row("a trigger on a schema's table, in the table's schema",
        "CREATE TABLE vendas.t (a int)\nCREATE TABLE hist.log (a int)\nGO\n"
        "CREATE TRIGGER vendas.tr ON vendas.t AFTER INSERT AS INSERT INTO hist.log SELECT a * 10 FROM inserted\nGO\n"
        "INSERT INTO vendas.t VALUES (1), (2)\nSELECT a FROM hist.log ORDER BY a\n"
        "SELECT SCHEMA_NAME(schema_id), name, type FROM sys.objects WHERE type = 'TR'\nDISABLE TRIGGER vendas.tr ON vendas.t\n"
        "INSERT INTO vendas.t VALUES (3)\nSELECT count(*) FROM hist.log\nDROP TRIGGER vendas.tr\nSELECT count(*) FROM sys.triggers",
        "\n--\n\n--\n10\n20\nvendas|tr|TR\n2\n0");
    row("a trigger named in a schema other than its table's",
        "CREATE TABLE vendas.t (a int)\nGO\nCREATE TRIGGER dbo.tr ON vendas.t AFTER INSERT AS SELECT 1",
        "\n--\n!Msg 2103: Cannot create trigger 'dbo.tr' because its schema is different from the schema of the target "
        "table or view.");
}

void SchemasTest::dropSchema_data()
{
    columns();
    // The message names the object that holds the schema without its schema. The successful
    // batches print nothing, and the final 0 shows that the schema has left the catalogue.
    row("DROP SCHEMA is refused while the schema holds a table, then done",
        "CREATE TABLE vendas.t (a int)\nGO\nDROP SCHEMA vendas\nGO\nDROP TABLE vendas.t\nGO\nDROP SCHEMA vendas\n"
        "SELECT count(*) FROM sys.schemas WHERE name = 'vendas'",
        "\n--\n!Msg 3729: Cannot drop schema 'vendas' because it is being referenced by object 't'.\n--\n\n--\n0");
    // The procedure is dropped before the view is made, so each refusal can be due to one object
    // only. The row ends with the schema still in place.
    row("DROP SCHEMA is refused while the schema holds a procedure or a view",
        "CREATE PROCEDURE hist.p AS SELECT 1\nGO\nDROP SCHEMA hist\nGO\nDROP PROCEDURE hist.p\nGO\n"
        "CREATE VIEW hist.v AS SELECT 1 AS a\nGO\nDROP SCHEMA hist",
        "\n--\n!Msg 3729: Cannot drop schema 'hist' because it is being referenced by object 'p'.\n--\n\n--\n\n--\n"
        "!Msg 3729: Cannot drop schema 'hist' because it is being referenced by object 'v'.");
    row("dbo's objects do not hold another schema",
        "CREATE TABLE t (a int)\nGO\nDROP SCHEMA vendas\nSELECT name FROM sys.schemas ORDER BY schema_id",
        "\n--\ndbo\nhist");
}

// Builds the two tables through one instance, closes it, and reads them through a second instance
// opened on the same directory.
void SchemasTest::schemaTablesPersist()
{
    // Declared before the sessions so that it is destroyed after them: the directory is removed
    // only once no session uses it.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block ends this session before the next one opens the directory, so the rows
        // read later must come from the disk.
        Session s(Instance::open(dir.path().toStdString()));
        const std::string made = transcript::script(s, std::string(kSetup) + "\nGO\n" + kTwoTables);
        // Errors start with ! in a transcript, so a text without that character means that the
        // whole script ran. This holds only while the script itself prints no such character. On
        // failure the transcript is shown.
        QVERIFY2(made.find('!') == std::string::npos, made.c_str());
    }
    Session s(Instance::open(dir.path().toStdString()), "Loja");
    // The statements are parted by semicolons and run as one batch, so no -- line appears: 1 is
    // dbo's row, 2 and 3 are those of vendas.
    QCOMPARE(QString::fromStdString(transcript::run(s, "SELECT a FROM t; SELECT a FROM vendas.t ORDER BY a")),
             QString("1\n2\n3"));
}

// Makes a database with no CREATE SCHEMA, notes its SQLite tables, then reads, queries and writes
// it through a second instance and checks that the set of tables is the same. The table [vendas.t]
// is the hard case: the brackets make it one name with a dot in it, a dbo table that must not be
// taken for t in a schema vendas.
void SchemasTest::dboOnlyFileOpensUnchanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::string file;
    {
        // kSetup is left out on purpose, since its CREATE SCHEMA statements would give the file
        // other schemas.
        Session s(Instance::open(dir.path().toStdString()));
        const std::string made = transcript::script(
            s, "CREATE DATABASE Antiga\nGO\nUSE Antiga\nGO\n"
               "CREATE TABLE Vantiro (Ordem int IDENTITY(1,1) NOT NULL PRIMARY KEY, Nome varchar(20) NOT NULL)\n"
               "CREATE TABLE [vendas.t] (a int)\n"
               "INSERT INTO Vantiro (Nome) VALUES ('um'), ('dois')\nINSERT INTO [vendas.t] VALUES (7)\nGO\n"
               "CREATE VIEW Nomes AS SELECT Nome FROM Vantiro\nGO\n"
               "SELECT physical_name FROM sys.databases WHERE name = 'Antiga'");
        QVERIFY2(made.find('!') == std::string::npos, made.c_str());
        // The path is the last line of the transcript, so the query for physical_name has to stay
        // the last statement of the script and return a single row.
        file = made.substr(made.rfind('\n') + 1);
    }
    // Read after the first session has ended, as the state to compare with at the end.
    const std::set<std::string> before = sqliteTables(file);
    // the file made so has no schema catalogue: as a file from before schemas held objects
    QVERIFY(before.count("Vantiro") == 1 && before.count("vendas.t") == 1);
    QVERIFY(before.count("__vt_schemas") == 0);

    Session s(Instance::open(dir.path().toStdString()), "Antiga");
    // Both spellings of the dotted name must give 7, and the view must still find its base table
    // and count 2 rows.
    QCOMPARE(QString::fromStdString(transcript::run(
                 s, "SELECT Ordem, Nome FROM Vantiro ORDER BY Ordem; SELECT a FROM [vendas.t]; SELECT a FROM dbo.[vendas.t];"
                    " SELECT count(*) FROM Nomes")),
             QString("1|um\n2|dois\n7\n7\n2"));
    // Without brackets inside the string, 'vendas.t' means object t in schema vendas, which does
    // not exist, so OBJECT_ID gives NULL although a table with that dotted name is listed. The
    // single 1 shows that each object in sys.objects belongs to dbo.
    QCOMPARE(QString::fromStdString(transcript::run(
                 s, "SELECT TABLE_SCHEMA, TABLE_NAME FROM INFORMATION_SCHEMA.TABLES ORDER BY TABLE_NAME;"
                    " SELECT DISTINCT schema_id FROM sys.objects; SELECT OBJECT_SCHEMA_NAME(OBJECT_ID('Vantiro')),"
                    " OBJECT_ID('vendas.t'), SCHEMA_ID('vendas'); SELECT name FROM sys.schemas")),
             QString("dbo|Nomes\ndbo|Vantiro\ndbo|vendas.t\n1\ndbo|NULL|NULL\ndbo"));
    // The identity goes on from the two stored rows, so the new row gets 3. This also puts a write
    // before the last comparison.
    QCOMPARE(QString::fromStdString(transcript::run(s, "INSERT INTO Vantiro (Nome) VALUES ('tres'); SELECT max(Ordem) FROM Vantiro")),
             QString("3"));
    // Moves the session off Antiga before its file is read directly with SQLite.
    s.exec("USE master");
    // Compares table names only, neither rows nor columns. It comes after the queries and the
    // insert, so it would catch a table added by any of them and not just by the opening.
    QCOMPARE(sqliteTables(file), before);
}

// Provides main with a QCoreApplication, so the tests need no display. The moc include has to
// follow because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(SchemasTest)
#include "test_schemas.moc"
