// User functions (scalar and inline table-valued) and DML triggers: definitions, calls, the
// inserted / deleted tables, what an error or a ROLLBACK in a trigger does, the catalogue rows, and
// a month-end script that uses both. Expected transcripts are SQL Server's answers (transcript.h).
#include "transcript.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

const char *const kFunctions =
    "CREATE TABLE Entregas (Id int IDENTITY(1,1) PRIMARY KEY, Cliente varchar(40) NOT NULL, Valor money NOT NULL)\n"
    "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 10), ('Bruno', 25.5), ('Ana', 4)\n"
    "GO\n"
    "CREATE FUNCTION dbo.Dobro(@x int) RETURNS int AS BEGIN RETURN @x * 2 END\n"
    "GO\n"
    "CREATE FUNCTION dbo.Taxa(@valor money, @pct decimal(5,2) = 10)\n"
    "RETURNS money\n"
    "WITH SCHEMABINDING\n"
    "AS\n"
    "BEGIN\n"
    "    DECLARE @t money = @valor * @pct / 100;\n"
    "    IF @t < 1 SET @t = 1;\n"
    "    RETURN @valor + @t;\n"
    "END\n"
    "GO\n"
    "CREATE FUNCTION dbo.Fatorial(@n int) RETURNS bigint AS\n"
    "BEGIN\n"
    "    DECLARE @r bigint = 1, @i int = 2;\n"
    "    WHILE @i <= @n BEGIN SET @r = @r * @i; SET @i += 1; END\n"
    "    RETURN @r;\n"
    "END\n"
    "GO\n"
    "CREATE FUNCTION dbo.TotalDe(@cliente varchar(40)) RETURNS money AS\n"
    "BEGIN\n"
    "    DECLARE @s money;\n"
    "    SELECT @s = SUM(Valor) FROM Entregas WHERE Cliente = @cliente;\n"
    "    RETURN ISNULL(@s, 0);\n"
    "END\n"
    "GO\n"
    "CREATE FUNCTION dbo.EntregasDe(@cliente varchar(40)) RETURNS TABLE AS\n"
    "RETURN (SELECT Id, Valor FROM Entregas WHERE Cliente = @cliente)\n"
    "GO\n";

const char *const kTriggers =
    "CREATE TABLE Entregas (Id int IDENTITY(1,1) PRIMARY KEY, Cliente varchar(40) NOT NULL, Valor money NOT NULL)\n"
    "CREATE TABLE Log (Seq int IDENTITY(1,1), Texto varchar(100))\n"
    "GO\n";

} // namespace

class FunctionsTriggersTest : public QObject {
    Q_OBJECT

private slots:
    void functions_data();
    void functions();
    void functionCatalogue();
    void triggers_data();
    void triggers();
    void triggerCatalogueAndCounts();
    void monthEndScript();
};

void FunctionsTriggersTest::functions_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a scalar call") << "SELECT dbo.Dobro(21), dbo.Dobro(NULL)" << "42|NULL";
    QTest::newRow("without the schema it is not a function of the database")
        << "SELECT Dobro(1); SELECT 'next'" << "!Msg 195: 'Dobro' is not a recognized built-in function name.";
    QTest::newRow("DECLARE, IF and SET in the body; a default taken with DEFAULT")
        << "SELECT dbo.Taxa(100, DEFAULT), dbo.Taxa(100, 5), dbo.Taxa(5, DEFAULT)" << "110.0000|105.0000|6.0000";
    QTest::newRow("a WHILE loop") << "SELECT dbo.Fatorial(10), dbo.Fatorial(0)" << "3628800|1";
    QTest::newRow("a missing argument is not taken from the default")
        << "SELECT dbo.Taxa(100)"
        << "!Msg 313: An insufficient number of arguments were supplied for the procedure or function dbo.Taxa.";
    QTest::newRow("too many arguments")
        << "SELECT dbo.Dobro(1, 2)" << "!Msg 8144: Procedure or function dbo.Dobro has too many arguments specified.";
    QTest::newRow("an unknown function")
        << "SELECT dbo.Nada(1)"
        << "!Msg 4121: Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.Nada\", or the "
           "name is ambiguous.";
    QTest::newRow("called per row in SELECT, WHERE and ORDER BY")
        << "SELECT Cliente, dbo.Dobro(Id) FROM Entregas WHERE dbo.Dobro(Id) > 2 ORDER BY dbo.Dobro(Id) DESC"
        << "Ana|6\nBruno|4";
    QTest::newRow("a function that reads a table")
        << "SELECT dbo.TotalDe('Ana'), dbo.TotalDe('Zé')" << "14.0000|0.0000";
    QTest::newRow("an argument takes the parameter's type")
        << "SELECT dbo.Dobro('21')" << "42";
    QTest::newRow("a conversion error in the argument ends the batch")
        << "SELECT dbo.Dobro('x'); SELECT 'not reached'"
        << "!Msg 245: Conversion failed when converting the varchar value 'x' to data type int.";
    QTest::newRow("an error inside the body ends the statement")
        << "CREATE FUNCTION dbo.Inverso(@x int) RETURNS int AS BEGIN RETURN 100 / @x END\nGO\n"
           "SELECT dbo.Inverso(4); SELECT dbo.Inverso(0); SELECT 'next'"
        << "\n--\n25\n-\n!Msg 8134: Divide by zero error encountered.\nnext";
    QTest::newRow("a function calls another, and itself")
        << "CREATE FUNCTION dbo.Fat(@n int) RETURNS int AS BEGIN RETURN CASE WHEN @n <= 1 THEN 1 ELSE @n * dbo.Fat(@n - 1) END "
           "END\nGO\nSELECT dbo.Fat(5), dbo.Dobro(dbo.Fat(3))"
        << "\n--\n120|12";
    QTest::newRow("recursion past 32 levels")
        << "CREATE FUNCTION dbo.Sem(@n int) RETURNS int AS BEGIN RETURN dbo.Sem(@n + 1) END\nGO\nSELECT dbo.Sem(1)"
        << "\n--\n-\n!Msg 217: Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32).";
    QTest::newRow("the return value takes the RETURNS type")
        << "CREATE FUNCTION dbo.Arred(@v float) RETURNS decimal(5,2) AS BEGIN RETURN @v END\nGO\nSELECT dbo.Arred(1.239)"
        << "\n--\n1.2400";
    QTest::newRow("an inline table-valued function in FROM")
        << "SELECT Id, Valor FROM dbo.EntregasDe('Ana') ORDER BY Id" << "1|10.0000\n3|4.0000";
    QTest::newRow("an inline function joined, with an alias, called without the schema")
        << "SELECT e.Cliente, f.Valor FROM Entregas e JOIN EntregasDe('Bruno') AS f ON f.Id = e.Id"
        << "Bruno|25.5000";
    QTest::newRow("an inline function with a variable argument and aggregates over it")
        << "DECLARE @c varchar(40) = 'Ana'; SELECT COUNT(*), SUM(Valor) FROM dbo.EntregasDe(@c)" << "2|14.0000";
    QTest::newRow("a scalar function is not a table")
        << "SELECT * FROM dbo.Dobro(1)" << "!Msg 208: Invalid object name 'dbo.Dobro'.";
    QTest::newRow("a function in a CHECK constraint")
        << "CREATE FUNCTION dbo.Positivo(@v int) RETURNS bit AS BEGIN IF @v > 0 RETURN 1; RETURN 0 END\nGO\n"
           "CREATE TABLE P (v int CONSTRAINT CK_P_v CHECK (dbo.Positivo(v) = 1))\nGO\n"
           "INSERT INTO P VALUES (3); INSERT INTO P VALUES (-3); SELECT v FROM P\nGO\nDROP FUNCTION dbo.Positivo"
        << "\n--\n\n--\n!Msg 547: The INSERT statement conflicted with the CHECK constraint \"CK_P_v\". The conflict "
           "occurred in database \"master\", table \"dbo.P\", column 'v'.\n#The statement has been "
           "terminated.\n3\n--\n!Msg 3729: Cannot DROP FUNCTION "
           "'dbo.Positivo' because it is being referenced by object 'CK_P_v'.";
    QTest::newRow("INSERT inside a function is refused")
        << "CREATE FUNCTION dbo.Mal() RETURNS int AS BEGIN INSERT INTO Entregas (Cliente, Valor) VALUES ('x', 1); RETURN 1 END"
        << "!Msg 443: Invalid use of a side-effecting operator 'INSERT' within a function.";
    QTest::newRow("PRINT inside a function is refused")
        << "CREATE FUNCTION dbo.Mal() RETURNS int AS BEGIN PRINT 'x'; RETURN 1 END"
        << "!Msg 443: Invalid use of a side-effecting operator 'PRINT' within a function.";
    QTest::newRow("NEWID inside a function is refused")
        << "CREATE FUNCTION dbo.Mal() RETURNS varchar(40) AS BEGIN RETURN CAST(NEWID() AS varchar(40)) END"
        << "!Msg 443: Invalid use of a side-effecting operator 'newid' within a function.";
    QTest::newRow("a SELECT that returns rows inside a function is refused")
        << "CREATE FUNCTION dbo.Mal() RETURNS int AS BEGIN SELECT 1; RETURN 1 END"
        << "!Msg 444: Select statements included within a function cannot return data to a client.";
    QTest::newRow("a parameter's default is a constant")
        << "CREATE FUNCTION dbo.Mal(@a int = @@ROWCOUNT) RETURNS int AS BEGIN RETURN @a END"
        << "!Msg 102: Incorrect syntax near '@@ROWCOUNT'.";
    QTest::newRow("the last statement must be RETURN")
        << "CREATE FUNCTION dbo.Mal() RETURNS int AS BEGIN DECLARE @x int = 1 END"
        << "!Msg 455: The last statement included within a function must be a return statement.";
    QTest::newRow("EXEC of a procedure inside a function fails when it runs")
        << "CREATE FUNCTION dbo.Chama() RETURNS int AS BEGIN EXEC sp_who; RETURN 1 END\nGO\nSELECT dbo.Chama()"
        << "\n--\n-\n!Msg 557: Only functions and some extended stored procedures can be executed from within a function.";
    QTest::newRow("CREATE FUNCTION must open its batch")
        << "SELECT 1\nCREATE FUNCTION dbo.Tarde() RETURNS int AS BEGIN RETURN 1 END"
        << "!Msg 111: 'CREATE FUNCTION' must be the first statement in a query batch.";
    QTest::newRow("a second CREATE of the same name")
        << "CREATE FUNCTION dbo.Dobro(@x int) RETURNS int AS BEGIN RETURN 0 END"
        << "!Msg 2714: There is already an object named 'Dobro' in the database.";
    QTest::newRow("ALTER FUNCTION replaces the body")
        << "ALTER FUNCTION dbo.Dobro(@x int) RETURNS int AS BEGIN RETURN @x * 3 END\nGO\nSELECT dbo.Dobro(2)"
        << "\n--\n6";
    QTest::newRow("CREATE OR ALTER makes and replaces")
        << "CREATE OR ALTER FUNCTION dbo.Um() RETURNS int AS BEGIN RETURN 1 END\nGO\nSELECT dbo.Um()\nGO\n"
           "CREATE OR ALTER FUNCTION dbo.Um() RETURNS int AS BEGIN RETURN 11 END\nGO\nSELECT dbo.Um()"
        << "\n--\n1\n--\n\n--\n11";
    QTest::newRow("ALTER of a missing function")
        << "ALTER FUNCTION dbo.Nada() RETURNS int AS BEGIN RETURN 1 END" << "!Msg 208: Invalid object name 'Nada'.";
    QTest::newRow("ALTER cannot turn a scalar function into a table-valued one")
        << "ALTER FUNCTION dbo.Dobro(@x int) RETURNS TABLE AS RETURN (SELECT @x AS x)"
        << "!Msg 2010: Cannot perform alter on 'Dobro' because it is an incompatible object type.";
    QTest::newRow("DROP FUNCTION, IF EXISTS and a missing one")
        << "DROP FUNCTION dbo.Dobro; DROP FUNCTION IF EXISTS dbo.Dobro; SELECT dbo.Dobro(1)\nGO\nDROP FUNCTION Dobro"
        << "!Msg 4121: Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo.Dobro\", or the "
           "name is ambiguous.\n--\n!Msg 3701: Cannot drop the function 'Dobro', because it does not exist or you do not "
           "have permission.";
}

void FunctionsTriggersTest::functions()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::script(s, kFunctions)), QString("\n--\n\n--\n\n--\n\n--\n\n--\n\n--\n"));
    QCOMPARE(QString::fromStdString(transcript::script(s, script.toStdString())), expected);
}

void FunctionsTriggersTest::functionCatalogue()
{
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    transcript::script(s, kFunctions);
    struct Case {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT name, type_desc FROM sys.objects WHERE type IN ('FN', 'IF') ORDER BY name",
         "Dobro|SQL_SCALAR_FUNCTION\nEntregasDe|SQL_INLINE_TABLE_VALUED_FUNCTION\nFatorial|SQL_SCALAR_FUNCTION\n"
         "Taxa|SQL_SCALAR_FUNCTION\nTotalDe|SQL_SCALAR_FUNCTION"},
        {"SELECT name FROM sysobjects WHERE xtype = 'IF'", "EntregasDe"},
        {"SELECT p.name, p.parameter_id, p.system_type_id, p.is_output FROM sys.parameters p "
         "WHERE p.object_id = OBJECT_ID('Taxa') ORDER BY p.parameter_id",
         "|0|60|1\n@valor|1|60|0\n@pct|2|106|0"},
        {"SELECT OBJECT_DEFINITION(OBJECT_ID('Dobro'))",
         "CREATE FUNCTION dbo.Dobro(@x int) RETURNS int AS BEGIN RETURN @x * 2 END"},
        {"SELECT COUNT(*) FROM sys.sql_modules WHERE object_id IN (OBJECT_ID('Dobro'), OBJECT_ID('EntregasDe'))", "2"},
        {"EXEC sp_helptext 'EntregasDe'",
         "CREATE FUNCTION dbo.EntregasDe(@cliente varchar(40)) RETURNS TABLE AS\n\nRETURN (SELECT Id, Valor FROM "
         "Entregas WHERE Cliente = @cliente)"},
        {"CREATE VIEW Grandes AS SELECT Id FROM Entregas WHERE Valor > 5", ""},
        {"SELECT definition FROM sys.sql_modules WHERE object_id = OBJECT_ID('Grandes')",
         "CREATE VIEW Grandes AS SELECT Id FROM Entregas WHERE Valor > 5"},
        {"DROP VIEW Grandes", ""},
        // the console's tables-and-views listing stays without them
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES", "1"},
    };
    for (const auto &c : cases) QCOMPARE(QString::fromStdString(transcript::run(s, c.sql)), QString(c.expected));
    // a definition is kept in the database file and read by a new session
    Session again(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::run(again, "SELECT dbo.Taxa(200, 1), (SELECT COUNT(*) FROM EntregasDe('Ana'))")),
             QString("202.0000|2"));
}

void FunctionsTriggersTest::triggers_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    const QString logInserts =
        "CREATE TRIGGER trg_Entregas_Ins ON Entregas AFTER INSERT AS\n"
        "INSERT INTO Log (Texto) SELECT 'nova ' + Cliente FROM inserted\n"
        "GO\n";
    QTest::newRow("inserted holds the new rows; the trigger runs once for the statement")
        << logInserts + "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1), ('Bia', 2);"
                        " INSERT INTO Entregas (Cliente, Valor) VALUES ('Caio', 3);"
                        " SELECT Texto FROM Log ORDER BY Texto"
        << "\n--\nnova Ana\nnova Bia\nnova Caio";
    QTest::newRow("@@ROWCOUNT at the start of the trigger; a statement without rows fires it too")
        << "CREATE TRIGGER trg_Conta ON Entregas FOR INSERT, UPDATE, DELETE AS\n"
           "INSERT INTO Log (Texto) SELECT CAST(@@ROWCOUNT AS varchar(10))\nGO\n"
           "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1), ('Bia', 2), ('Caio', 3);"
           " UPDATE Entregas SET Valor = Valor + 1 WHERE Valor > 1; DELETE FROM Entregas WHERE 1 = 0;"
           " SELECT Texto FROM Log ORDER BY Seq; SELECT @@ROWCOUNT"
        << "\n--\n3\n2\n0\n3";
    QTest::newRow("deleted and inserted in an UPDATE, UPDATE(column)")
        << "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 10), ('Bia', 20)\nGO\n"
           "CREATE TRIGGER trg_Preco ON Entregas AFTER UPDATE AS\n"
           "BEGIN\n"
           "  SET NOCOUNT ON;\n"
           "  IF UPDATE(Valor)\n"
           "    INSERT INTO Log (Texto) SELECT d.Cliente + ' ' + CAST(d.Valor AS varchar(20)) + ' > ' + CAST(i.Valor AS varchar(20))\n"
           "    FROM deleted d JOIN inserted i ON i.Id = d.Id;\n"
           "  IF UPDATE(Cliente) INSERT INTO Log (Texto) VALUES ('cliente mudou');\n"
           "END\nGO\n"
           "UPDATE Entregas SET Valor = Valor * 2; UPDATE Entregas SET Cliente = 'Eva' WHERE Id = 2;"
           " SELECT Texto FROM Log ORDER BY Seq"
        << "\n--\n\n--\nAna 10.00 > 20.00\nBia 20.00 > 40.00\ncliente mudou";
    QTest::newRow("deleted in a DELETE; inserted is empty there")
        << "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 10), ('Bia', 20)\nGO\n"
           "CREATE TRIGGER trg_Del ON Entregas AFTER DELETE AS\n"
           "INSERT INTO Log (Texto) SELECT 'saiu ' + Cliente + ' ' + CAST((SELECT COUNT(*) FROM inserted) AS varchar(5)) FROM deleted\n"
           "GO\nDELETE FROM Entregas WHERE Cliente = 'Bia'; SELECT Texto FROM Log"
        << "\n--\n\n--\nsaiu Bia 0";
    const QString refuseNegative =
        "CREATE TRIGGER trg_Valida ON Entregas AFTER INSERT, UPDATE AS\n"
        "IF EXISTS (SELECT 1 FROM inserted WHERE Valor < 0)\n"
        "BEGIN\n"
        "    RAISERROR('Valor negativo.', 16, 1);\n"
        "    ROLLBACK TRANSACTION;\n"
        "    RETURN;\n"
        "END\n"
        "GO\n";
    QTest::newRow("ROLLBACK in a trigger ends the statement and the batch")
        << refuseNegative + "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5);"
                            " INSERT INTO Entregas (Cliente, Valor) VALUES ('Bia', -1); SELECT 'not reached'\nGO\n"
                            "SELECT Cliente FROM Entregas; SELECT @@TRANCOUNT"
        << "\n--\n!Msg 50000: Valor negativo.\n!Msg 3609: The transaction ended in the trigger. The batch has been "
           "aborted.\n--\nAna\n0";
    QTest::newRow("ROLLBACK in a trigger undoes the caller's whole transaction")
        << refuseNegative + "BEGIN TRAN; INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5);"
                            " UPDATE Entregas SET Valor = -5; COMMIT\nGO\n"
                            "SELECT COUNT(*), @@TRANCOUNT FROM Entregas"
        << "\n--\n!Msg 50000: Valor negativo.\n!Msg 3609: The transaction ended in the trigger. The batch has been "
           "aborted.\n--\n0|0";
    QTest::newRow("3609 is taken by the caller's CATCH")
        << "CREATE TRIGGER trg_Desfaz ON Entregas AFTER INSERT AS IF EXISTS (SELECT 1 FROM inserted WHERE Valor < 0) ROLLBACK\n"
           "GO\nBEGIN TRY INSERT INTO Entregas (Cliente, Valor) VALUES ('Bia', -1) END TRY\n"
           "BEGIN CATCH SELECT ERROR_NUMBER(), @@TRANCOUNT END CATCH\nSELECT COUNT(*) FROM Entregas"
        << "\n--\n3609|0\n0";
    QTest::newRow("RAISERROR in a trigger is taken by the caller's CATCH; the statement is undone")
        << refuseNegative + "BEGIN TRY INSERT INTO Entregas (Cliente, Valor) VALUES ('Bia', -1) END TRY\n"
                            "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_PROCEDURE(), @@TRANCOUNT END CATCH\n"
                            "SELECT COUNT(*) FROM Entregas"
        << "\n--\n50000|trg_Valida|0\n0";
    QTest::newRow("an error in a trigger rolls the statement back and ends the batch")
        << "CREATE TRIGGER trg_Erro ON Entregas AFTER INSERT AS DECLARE @x int = 1 / 0\nGO\n"
           "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5); SELECT 'not reached'\nGO\n"
           "SELECT COUNT(*), @@TRANCOUNT FROM Entregas"
        << "\n--\n!Msg 8134: Divide by zero error encountered.\n--\n0|0";
    QTest::newRow("an error in a trigger dooms the transaction a CATCH sees")
        << "CREATE TRIGGER trg_Erro ON Entregas AFTER INSERT AS DECLARE @x int = 1 / 0\nGO\n"
           "BEGIN TRY INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5) END TRY\n"
           "BEGIN CATCH SELECT ERROR_NUMBER(), XACT_STATE(), @@TRANCOUNT; ROLLBACK END CATCH\n"
           "SELECT COUNT(*), @@TRANCOUNT FROM Entregas"
        << "\n--\n8134|-1|1\n0|0";
    QTest::newRow("RAISERROR in a trigger leaves the statement standing")
        << "CREATE TRIGGER trg_Aviso ON Entregas AFTER INSERT AS RAISERROR('Aviso.', 16, 1)\nGO\n"
           "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5); SELECT COUNT(*), @@TRANCOUNT FROM Entregas"
        << "\n--\n!Msg 50000: Aviso.\n1|0";
    QTest::newRow("a trigger calls a procedure: nesting levels")
        << "CREATE PROCEDURE Registra @t varchar(100) AS INSERT INTO Log (Texto) VALUES (@t + ' ' + CAST(@@NESTLEVEL AS varchar(5)))\n"
           "GO\nCREATE TRIGGER trg_Proc ON Entregas AFTER INSERT AS\n"
           "BEGIN DECLARE @c varchar(40); SELECT @c = Cliente FROM inserted;\n"
           "INSERT INTO Log (Texto) VALUES ('gatilho ' + CAST(@@NESTLEVEL AS varchar(5))); EXEC Registra @c END\nGO\n"
           "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5); SELECT Texto FROM Log ORDER BY Seq; SELECT @@NESTLEVEL"
        << "\n--\n\n--\ngatilho 1\nAna 2\n0";
    QTest::newRow("a trigger's changes to its own table do not fire it again")
        << "CREATE TRIGGER trg_Ajusta ON Entregas AFTER INSERT AS UPDATE Entregas SET Valor = Valor + 1 WHERE Id IN (SELECT Id FROM inserted)\n"
           "GO\nINSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 5); SELECT Valor FROM Entregas"
        << "\n--\n6.0000";
    QTest::newRow("DISABLE and ENABLE TRIGGER")
        << logInserts + "DISABLE TRIGGER trg_Entregas_Ins ON Entregas;"
                        " INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1);"
                        " ENABLE TRIGGER trg_Entregas_Ins ON Entregas;"
                        " INSERT INTO Entregas (Cliente, Valor) VALUES ('Bia', 1);"
                        " ALTER TABLE Entregas DISABLE TRIGGER ALL;"
                        " INSERT INTO Entregas (Cliente, Valor) VALUES ('Caio', 1);"
                        " SELECT Texto FROM Log"
        << "\n--\nnova Bia";
    QTest::newRow("ALTER TRIGGER replaces the body, DROP TRIGGER removes it")
        << logInserts + "ALTER TRIGGER trg_Entregas_Ins ON Entregas AFTER INSERT AS INSERT INTO Log (Texto) VALUES ('outro')\n"
                        "GO\nINSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1); DROP TRIGGER trg_Entregas_Ins;"
                        " DROP TRIGGER IF EXISTS trg_Entregas_Ins; INSERT INTO Entregas (Cliente, Valor) VALUES ('Bia', 1);"
                        " SELECT Texto FROM Log\nGO\nDROP TRIGGER trg_Entregas_Ins"
        << "\n--\n\n--\noutro\n--\n!Msg 3701: Cannot drop the trigger 'trg_Entregas_Ins', because it does not exist or "
           "you do not have permission.";
    QTest::newRow("several triggers run in the order they were made")
        << "CREATE TRIGGER trg_B ON Entregas AFTER INSERT AS INSERT INTO Log (Texto) VALUES ('primeiro')\nGO\n"
           "CREATE TRIGGER trg_A ON Entregas AFTER INSERT AS INSERT INTO Log (Texto) VALUES ('segundo')\nGO\n"
           "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1); SELECT Texto FROM Log ORDER BY Seq"
        << "\n--\n\n--\nprimeiro\nsegundo";
    QTest::newRow("SCOPE_IDENTITY is the statement's, @@IDENTITY the trigger's")
        << logInserts + "INSERT INTO Log (Texto) VALUES ('a'), ('b'), ('c');"
                        " INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1);"
                        " SELECT CAST(SCOPE_IDENTITY() AS int), CAST(@@IDENTITY AS int), CAST(IDENT_CURRENT('Entregas') AS int)"
        << "\n--\n1|4|1";
    QTest::newRow("the trigger sees a column added to its table, and the table under a new name")
        << logInserts + "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1)\nGO\n"
                        "ALTER TABLE Entregas ADD Obs varchar(10) NULL\nGO\n"
                        "INSERT INTO Entregas (Cliente, Valor, Obs) VALUES ('Bia', 1, 'x')\nGO\n"
                        "EXEC sp_rename 'Entregas', 'Pedidos'\nGO\n"
                        "INSERT INTO Pedidos (Cliente, Valor) VALUES ('Caio', 1); SELECT Texto FROM Log ORDER BY Seq"
        << "\n--\n\n--\n\n--\n\n--\n#Caution: Changing any part of an object name could break scripts and stored "
           "procedures.\n--\nnova Ana\nnova Bia\nnova Caio";
    QTest::newRow("dropping the table drops its triggers")
        << logInserts + "DROP TABLE Entregas\nGO\nSELECT COUNT(*) FROM sys.triggers\nGO\n"
                        "CREATE TABLE Entregas (Id int IDENTITY(1,1), Cliente varchar(40), Valor money)\n"
                        "INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1); SELECT COUNT(*) FROM Log"
        << "\n--\n\n--\n0\n--\n0";
    QTest::newRow("a trigger on a missing table")
        << "CREATE TRIGGER trg_X ON Nada AFTER INSERT AS SELECT 1"
        << "!Msg 8197: The object 'Nada' does not exist or is invalid for this operation.";
    QTest::newRow("INSTEAD OF triggers are refused")
        << "CREATE TRIGGER trg_X ON Entregas INSTEAD OF INSERT AS SELECT 1"
        << "!Msg 40000: The construct 'INSTEAD OF triggers' is not supported by the embedded engine.";
    QTest::newRow("OUTPUT without INTO on a table with a trigger")
        << logInserts + "INSERT INTO Entregas (Cliente, Valor) OUTPUT inserted.Id VALUES ('Ana', 1)"
        << "\n--\n!Msg 334: The target table 'Entregas' of the DML statement cannot have any enabled triggers if the "
           "statement contains an OUTPUT clause without INTO clause.";
    QTest::newRow("CREATE TRIGGER must open its batch")
        << "SELECT 1\nCREATE TRIGGER trg_X ON Entregas AFTER INSERT AS SELECT 1"
        << "!Msg 111: 'CREATE TRIGGER' must be the first statement in a query batch.";
    QTest::newRow("a function used inside a trigger")
        << "CREATE FUNCTION dbo.Rotulo(@c varchar(40), @v money) RETURNS varchar(100) AS BEGIN RETURN @c + ':' + "
           "CAST(@v AS varchar(20)) END\nGO\n"
           "CREATE TRIGGER trg_Rotulo ON Entregas AFTER INSERT AS INSERT INTO Log (Texto) SELECT dbo.Rotulo(Cliente, Valor) FROM inserted\n"
           "GO\nINSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 7.5); SELECT Texto FROM Log"
        << "\n--\n\n--\nAna:7.50";
}

void FunctionsTriggersTest::triggers()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::script(s, kTriggers)), QString("\n--\n"));
    QCOMPARE(QString::fromStdString(transcript::script(s, script.toStdString())), expected);
}

void FunctionsTriggersTest::triggerCatalogueAndCounts()
{
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    transcript::script(s, kTriggers);
    transcript::script(s, "CREATE TRIGGER trg_Log ON Entregas AFTER INSERT AS\n"
                          "INSERT INTO Log (Texto) SELECT Cliente FROM inserted\nGO\n"
                          "CREATE TRIGGER trg_Quieto ON Entregas AFTER INSERT AS\n"
                          "BEGIN SET NOCOUNT ON; INSERT INTO Log (Texto) VALUES ('quieto') END\nGO\n"
                          "DISABLE TRIGGER trg_Quieto ON Entregas\n");
    struct Case {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT name, is_disabled, is_instead_of_trigger FROM sys.triggers WHERE parent_id = OBJECT_ID('Entregas') "
         "ORDER BY name",
         "trg_Log|0|0\ntrg_Quieto|1|0"},
        {"SELECT name, type_desc FROM sys.objects WHERE type = 'TR' ORDER BY name",
         "trg_Log|SQL_TRIGGER\ntrg_Quieto|SQL_TRIGGER"},
        {"SELECT OBJECT_DEFINITION(OBJECT_ID('trg_Log'))",
         "CREATE TRIGGER trg_Log ON Entregas AFTER INSERT AS\nINSERT INTO Log (Texto) SELECT Cliente FROM inserted"},
        {"SELECT COUNT(*) FROM sys.sql_modules m JOIN sys.objects o ON o.object_id = m.object_id WHERE o.type = 'TR'", "2"},
    };
    for (const auto &c : cases) QCOMPARE(QString::fromStdString(transcript::run(s, c.sql)), QString(c.expected));
    // the statement's own row count follows its trigger's, and is what the statement answers
    s.exec("ENABLE TRIGGER trg_Quieto ON Entregas");
    auto b = s.execute("INSERT INTO Entregas (Cliente, Valor) VALUES ('Ana', 1), ('Bia', 2)");
    while (b->next()) {}
    QCOMPARE(b->rowsAffected(), int64_t(2));
    QList<qint64> counts;
    for (const auto &n : b->notices())
        if (n.text.empty()) counts << n.rows;
    QCOMPARE(counts, (QList<qint64>{2, 2})); // the first trigger's INSERT, then the statement's
    // another session sees a trigger made after it opened
    Session other(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::run(other, "SELECT COUNT(*) FROM Log")), QString("3"));
    s.exec("CREATE TRIGGER trg_Del ON Entregas AFTER DELETE AS INSERT INTO Log (Texto) VALUES ('apagou')");
    other.exec("DELETE FROM Entregas WHERE Cliente = 'Ana'");
    QCOMPARE(QString::fromStdString(transcript::run(other, "SELECT Texto FROM Log WHERE Texto = 'apagou'")),
             QString("apagou"));
}

// A month-end close as a technician keeps it: a function gives each delivery's fee, a trigger keeps
// a history of removed deliveries, the procedure removes the old ones and rebuilds the summary.
void FunctionsTriggersTest::monthEndScript()
{
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    const char *setup =
        "CREATE TABLE Entregas (Id int IDENTITY(1,1) PRIMARY KEY, Cliente varchar(40) NOT NULL, Km decimal(6,1) NOT NULL,"
        " Data datetime NOT NULL)\n"
        "CREATE TABLE Historico (Id int, Cliente varchar(40), Taxa money, Removida datetime)\n"
        "CREATE TABLE Resumo (Mes char(7) PRIMARY KEY, Quantidade int NOT NULL, Taxas money NOT NULL)\n"
        "INSERT INTO Entregas (Cliente, Km, Data) VALUES ('Ana', 2, '2025-12-03'), ('Bruno', 12.5, '2025-12-20'),"
        " ('Carla', 4, '2026-01-05'), ('Davi', 30, '2026-01-30'), ('Eva', 0.5, '2026-02-14')\n"
        "GO\n"
        "CREATE FUNCTION dbo.TaxaEntrega(@km decimal(6,1)) RETURNS money AS\n"
        "BEGIN\n"
        "    DECLARE @taxa money = 5;\n"
        "    IF @km > 3 SET @taxa = @taxa + (@km - 3) * 1.5;\n"
        "    IF @taxa > 30 SET @taxa = 30;\n"
        "    RETURN @taxa;\n"
        "END\n"
        "GO\n"
        "CREATE TRIGGER trg_Entregas_Historico ON Entregas AFTER DELETE AS\n"
        "BEGIN\n"
        "    SET NOCOUNT ON;\n"
        "    INSERT INTO Historico (Id, Cliente, Taxa, Removida)\n"
        "        SELECT Id, Cliente, dbo.TaxaEntrega(Km), '2026-03-01' FROM deleted;\n"
        "END\n"
        "GO\n"
        "CREATE PROCEDURE dbo.Fechamento @Corte datetime, @Removidas int OUTPUT AS\n"
        "BEGIN\n"
        "    SET NOCOUNT ON;\n"
        "    BEGIN TRAN;\n"
        "    DELETE FROM Entregas WHERE Data < @Corte;\n"
        "    SET @Removidas = @@ROWCOUNT;\n"
        "    DELETE FROM Resumo;\n"
        "    INSERT INTO Resumo (Mes, Quantidade, Taxas)\n"
        "        SELECT CONVERT(char(7), Data, 120), COUNT(*), SUM(dbo.TaxaEntrega(Km))\n"
        "        FROM Entregas GROUP BY CONVERT(char(7), Data, 120);\n"
        "    COMMIT;\n"
        "    RETURN 0;\n"
        "END\n"
        "GO\n";
    QCOMPARE(QString::fromStdString(transcript::script(s, setup)), QString("\n--\n\n--\n\n--\n\n--\n"));
    QCOMPARE(QString::fromStdString(transcript::run(
                 s, "DECLARE @r int, @n int; EXEC @r = dbo.Fechamento '2026-01-01', @n OUTPUT;\n"
                    "SELECT @r, @n, @@TRANCOUNT;\n"
                    "SELECT Mes, Quantidade, Taxas FROM Resumo ORDER BY Mes;\n"
                    "SELECT Id, Cliente, Taxa FROM Historico ORDER BY Id;\n"
                    "SELECT Cliente, dbo.TaxaEntrega(Km) FROM Entregas WHERE dbo.TaxaEntrega(Km) > 5 ORDER BY Id")),
             QString("0|2|0\n2026-01|2|36.5000\n2026-02|1|5.0000\n1|Ana|5.0000\n2|Bruno|19.2500\n"
                     "Carla|6.5000\nDavi|30.0000"));
}

QTEST_GUILESS_MAIN(FunctionsTriggersTest)
#include "test_functions_triggers.moc"
