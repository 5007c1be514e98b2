// Stored procedures: definition, calls with positional, named, default and OUTPUT arguments,
// return status, nesting, transactions inside, the catalogue rows, and a month-end script as a
// technician keeps one. Expected transcripts are SQL Server's answers (see transcript.h).
#include "transcript.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

// Procedures most cases call.
const char *const kProcedures =
    "CREATE PROCEDURE dbo.AddUp @a int, @b int = 10 AS SELECT @a + @b AS total\n"
    "GO\n"
    "CREATE PROC p_out @x int, @y int OUTPUT\n"
    "AS\n"
    "BEGIN\n"
    "    SET @y = @x * 2\n"
    "    RETURN 7\n"
    "END\n"
    "GO\n";

} // namespace

class ProceduresTest : public QObject {
    Q_OBJECT

private slots:
    void calls_data();
    void calls();
    void definitionsPersistInTheDatabaseFile();
    void catalogueRows();
    void monthEndScript();
};

void ProceduresTest::calls_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("positional, named and default arguments")
        << "EXEC AddUp 1, 2; EXEC AddUp @b = 5, @a = 1; EXEC AddUp 7; EXECUTE dbo.AddUp @a = 3, @b = DEFAULT"
        << "3\n6\n17\n13";
    QTest::newRow("OUTPUT argument and return status")
        << "DECLARE @r int, @v int = 1; EXEC @r = p_out 21, @v OUTPUT; SELECT @r, @v" << "7|42";
    QTest::newRow("an OUTPUT parameter passed without OUTPUT leaves the variable alone")
        << "DECLARE @v int = 1; EXEC p_out 21, @v; SELECT @v" << "1";
    QTest::newRow("return status is 0 without RETURN")
        << "DECLARE @r int = 5; EXEC @r = AddUp 1; SELECT @r" << "11\n0";
    QTest::newRow("the caller's variables are out of the procedure's sight and kept")
        << "DECLARE @a int = 100; EXEC AddUp 1; SELECT @a" << "11\n100";
    QTest::newRow("a missing parameter")
        << "EXEC AddUp @b = 1; SELECT 'next'"
        << "!Msg 201: Procedure or function 'AddUp' expects parameter '@a', which was not supplied.\nnext";
    QTest::newRow("too many arguments")
        << "EXEC AddUp 1, 2, 3" << "!Msg 8144: Procedure or function AddUp has too many arguments specified.";
    QTest::newRow("an unknown parameter name")
        << "EXEC AddUp @a = 1, @c = 2" << "!Msg 8145: @c is not a parameter for procedure AddUp.";
    QTest::newRow("OUTPUT on a parameter that is not one")
        << "DECLARE @v int; EXEC AddUp @v OUTPUT"
        << "!Msg 8162: The formal parameter \"@a\" was not declared as an OUTPUT parameter, but the actual parameter "
           "passed in requested output.";
    QTest::newRow("positional after named")
        << "EXEC AddUp @a = 1, 2"
        << "!Msg 119: Must pass parameter number 2 and subsequent parameters as '@name = value'. After the form "
           "'@name = value' has been used, all subsequent parameters must be passed in the form '@name = value'.";
    QTest::newRow("an unknown procedure ends only its statement")
        << "EXEC nope; SELECT 'next'" << "!Msg 2812: Could not find stored procedure 'nope'.\nnext";
    QTest::newRow("a second CREATE of the same name")
        << "CREATE PROCEDURE AddUp AS SELECT 1" << "!Msg 2714: There is already an object named 'AddUp' in the database.";
    QTest::newRow("ALTER of a missing procedure")
        << "ALTER PROCEDURE nope AS SELECT 1" << "!Msg 208: Invalid object name 'nope'.";
    QTest::newRow("ALTER replaces the body")
        << "ALTER PROCEDURE AddUp @a int AS SELECT @a * 100\nGO\nEXEC AddUp 2" << "\n--\n200";
    QTest::newRow("CREATE OR ALTER makes and then replaces")
        << "CREATE OR ALTER PROC fresh AS SELECT 1\nGO\nEXEC fresh\nGO\nCREATE OR ALTER PROC fresh AS SELECT 2\nGO\nEXEC fresh"
        << "\n--\n1\n--\n\n--\n2";
    QTest::newRow("DROP PROCEDURE, IF EXISTS, and a missing one")
        << "DROP PROCEDURE AddUp; DROP PROC IF EXISTS AddUp; EXEC AddUp 1\nGO\nDROP PROCEDURE AddUp"
        << "!Msg 2812: Could not find stored procedure 'AddUp'.\n--\n"
           "!Msg 3701: Cannot drop the procedure 'AddUp', because it does not exist or you do not have permission.";
    QTest::newRow("CREATE PROCEDURE must open its batch")
        << "SELECT 1\nCREATE PROCEDURE later AS SELECT 1"
        << "!Msg 111: 'CREATE/ALTER PROCEDURE' must be the first statement in a query batch.";
    QTest::newRow("result sets of the procedure reach the caller, NOCOUNT inside")
        << "CREATE PROC two AS BEGIN SET NOCOUNT ON; SELECT 1 AS a; SELECT 2 AS b END\nGO\nEXEC two; SELECT 3"
        << "\n--\n1\n2\n3";
    QTest::newRow("@@NESTLEVEL in nested calls")
        << "CREATE PROC inner_p AS SELECT @@NESTLEVEL\nGO\n"
           "CREATE PROC outer_p AS BEGIN SELECT @@NESTLEVEL; EXEC inner_p; SELECT @@NESTLEVEL END\nGO\n"
           "SELECT @@NESTLEVEL; EXEC outer_p; SELECT @@NESTLEVEL"
        << "\n--\n\n--\n0\n1\n2\n1\n0";
    QTest::newRow("nesting past 32 levels")
        << "CREATE PROC deep @n int AS BEGIN SET @n = @n + 1; EXEC deep @n END\nGO\nEXEC deep 0; SELECT 'not reached'"
           "\nGO\nSELECT @@NESTLEVEL"
        << "\n--\n!Msg 217: Maximum stored procedure, function, trigger, or view nesting level exceeded (limit 32)."
           "\n--\n0";
    QTest::newRow("recursion within the limit")
        << "CREATE PROC countdown @n int, @sum int OUTPUT AS BEGIN\n"
           "  IF @n = 0 RETURN\n"
           "  SET @sum = @sum + @n\n"
           "  DECLARE @m int = @n - 1\n"
           "  EXEC countdown @m, @sum OUTPUT\n"
           "END\nGO\nDECLARE @s int = 0; EXEC countdown 10, @s OUTPUT; SELECT @s"
        << "\n--\n55";
    QTest::newRow("a procedure that leaves a transaction open")
        << "CREATE PROC opens AS BEGIN TRAN\nGO\nEXEC opens; SELECT @@TRANCOUNT; ROLLBACK"
        << "\n--\n!Msg 266: Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT "
           "statements. Previous count = 0, current count = 1.\n1";
    QTest::newRow("a procedure that rolls back the caller's transaction")
        << "CREATE PROC undo AS ROLLBACK\nGO\nBEGIN TRAN; EXEC undo; SELECT @@TRANCOUNT"
        << "\n--\n!Msg 266: Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT "
           "statements. Previous count = 1, current count = 0.\n0";
    QTest::newRow("a procedure that commits what it opens")
        << "CREATE TABLE t (id int)\nGO\nCREATE PROC adds @id int AS BEGIN BEGIN TRAN; INSERT INTO t VALUES (@id); "
           "COMMIT END\nGO\nEXEC adds 1; EXEC adds 2; SELECT @@TRANCOUNT, COUNT(*) FROM t"
        << "\n--\n\n--\n0|2";
    QTest::newRow("sp_executesql calls a procedure")
        << "EXEC sp_executesql N'EXEC AddUp @n', N'@n int', @n = 4" << "14";
    QTest::newRow("RETURN leaves the procedure at once")
        << "CREATE PROC early @x int AS BEGIN IF @x > 0 BEGIN SELECT 'positive'; RETURN 1 END SELECT 'other'; "
           "RETURN 2 END\nGO\nDECLARE @r int; EXEC @r = early 5; SELECT @r; EXEC @r = early 0; SELECT @r"
        << "\n--\npositive\n1\nother\n2";
    QTest::newRow("a statement error inside the procedure lets it go on")
        << "CREATE PROC goesOn AS BEGIN DECLARE @i int; SET @i = 1 / 0; SELECT 'after' END\nGO\nEXEC goesOn; "
           "SELECT @@ERROR"
        << "\n--\n!Msg 8134: Divide by zero error encountered.\nafter\n0";
    QTest::newRow("parameter values take the parameter's type")
        << "CREATE PROC typed @d decimal(5,2), @s varchar(3) AS SELECT @d, @s\nGO\nEXEC typed 1.239, 'abcdef'"
        << "\n--\n1.2400|abc";
}

void ProceduresTest::calls()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    transcript::script(s, kProcedures);
    QCOMPARE(QString::fromStdString(transcript::script(s, script.toStdString())), expected);
}

void ProceduresTest::definitionsPersistInTheDatabaseFile()
{
    QTemporaryDir dir;
    {
        Session s(Instance::open(dir.path().toStdString()));
        s.exec("CREATE DATABASE Loja");
        s.exec("USE Loja");
        s.exec(kProcedures);
    }
    Session s(Instance::open(dir.path().toStdString()), "Loja");
    QCOMPARE(QString::fromStdString(transcript::run(s, "DECLARE @v int; EXEC p_out 4, @v OUTPUT; SELECT @v; EXEC AddUp 1")),
             QString("8\n11"));
    // another database does not see them
    QCOMPARE(QString::fromStdString(transcript::run(s, "USE master; EXEC AddUp 1")),
             QString("!Msg 2812: Could not find stored procedure 'AddUp'."));
    QCOMPARE(QString::fromStdString(transcript::run(s, "EXEC Loja.dbo.AddUp 2")), QString("12"));
}

void ProceduresTest::catalogueRows()
{
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    transcript::script(s, kProcedures);
    struct Case {
        const char *sql, *expected;
    } cases[] = {
        {"SELECT name FROM sys.procedures ORDER BY name", "AddUp\np_out"},
        {"SELECT name, type_desc FROM sys.objects WHERE type = 'P' ORDER BY name",
         "AddUp|SQL_STORED_PROCEDURE\np_out|SQL_STORED_PROCEDURE"},
        {"SELECT name FROM sysobjects WHERE xtype = 'P' ORDER BY name", "AddUp\np_out"},
        {"SELECT p.name, p.parameter_id, p.system_type_id, p.is_output FROM sys.parameters p "
         "JOIN sys.procedures o ON o.object_id = p.object_id WHERE o.name = 'p_out' ORDER BY p.parameter_id",
         "@x|1|56|0\n@y|2|56|1"},
        {"SELECT OBJECT_DEFINITION(OBJECT_ID('AddUp'))",
         "CREATE PROCEDURE dbo.AddUp @a int, @b int = 10 AS SELECT @a + @b AS total"},
        {"SELECT COUNT(*) FROM sys.sql_modules WHERE object_id = OBJECT_ID('p_out')", "1"},
        {"SELECT OBJECTPROPERTY(OBJECT_ID('AddUp'), 'IsProcedure')", "1"},
        {"EXEC sp_helptext 'AddUp'", "CREATE PROCEDURE dbo.AddUp @a int, @b int = 10 AS SELECT @a + @b AS total"},
        {"EXEC sp_helptext 'p_out'", "CREATE PROC p_out @x int, @y int OUTPUT\n\nAS\n\nBEGIN\n\n    SET @y = @x * 2\n\n"
                                     "    RETURN 7\n\nEND"},
        {"EXEC sp_helptext 'nothing'",
         "!Msg 15009: The object 'nothing' does not exist in database 'master' or is invalid for this operation."},
    };
    for (const auto &c : cases) QCOMPARE(QString::fromStdString(transcript::run(s, c.sql)), QString(c.expected));
    // the schema browser's tables-and-views query does not list procedures
    QCOMPARE(QString::fromStdString(transcript::run(s, "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES")), QString("0"));
    // ALTER keeps the text as the CREATE it now stands for
    s.exec("ALTER PROCEDURE AddUp @a int AS SELECT @a");
    QCOMPARE(QString::fromStdString(transcript::run(s, "SELECT definition FROM sys.sql_modules WHERE object_id = OBJECT_ID('AddUp')")),
             QString("CREATE PROCEDURE AddUp @a int AS SELECT @a"));
}

// A month-end clean-up as a shop's technician keeps it: old deliveries go, the monthly summary is
// computed again, the procedure answers with a status and the number of rows it removed.
void ProceduresTest::monthEndScript()
{
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    const char *setup =
        "CREATE TABLE Entregas (Id int IDENTITY(1,1) PRIMARY KEY, Cliente varchar(40) NOT NULL, Valor money NOT NULL,"
        " Data datetime NOT NULL)\n"
        "CREATE TABLE ResumoMensal (Mes char(7) PRIMARY KEY, Quantidade int NOT NULL, Total money NOT NULL)\n"
        "INSERT INTO Entregas (Cliente, Valor, Data) VALUES ('Ana', 10.50, '2025-11-03'), ('Bruno', 20.00, '2025-12-20'),"
        " ('Carla', 7.25, '2026-01-05'), ('Davi', 12.75, '2026-01-30'), ('Eva', 30.00, '2026-02-14')\n"
        "INSERT INTO ResumoMensal VALUES ('2025-11', 99, 99)\n"
        "GO\n"
        "CREATE PROCEDURE dbo.FechamentoMensal\n"
        "    @Corte datetime,\n"
        "    @Removidas int OUTPUT,\n"
        "    @Limite int = 1000\n"
        "AS\n"
        "BEGIN\n"
        "    SET NOCOUNT ON;\n"
        "    IF @Corte IS NULL\n"
        "    BEGIN\n"
        "        RAISERROR('Informe a data de corte.', 16, 1);\n"
        "        RETURN 2;\n"
        "    END\n"
        "    BEGIN TRY\n"
        "        BEGIN TRANSACTION;\n"
        "        DELETE FROM Entregas WHERE Data < @Corte;\n"
        "        SET @Removidas = @@ROWCOUNT;\n"
        "        IF @Removidas > @Limite\n"
        "            RAISERROR('Mais entregas a remover (%d) que o limite (%d).', 16, 1, @Removidas, @Limite);\n"
        "        DELETE FROM ResumoMensal;\n"
        "        INSERT INTO ResumoMensal (Mes, Quantidade, Total)\n"
        "            SELECT CONVERT(char(7), Data, 120), COUNT(*), SUM(Valor)\n"
        "            FROM Entregas GROUP BY CONVERT(char(7), Data, 120);\n"
        "        COMMIT TRANSACTION;\n"
        "        RETURN 0;\n"
        "    END TRY\n"
        "    BEGIN CATCH\n"
        "        IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\n"
        "        DECLARE @msg nvarchar(2048) = ERROR_MESSAGE();\n"
        "        RAISERROR('Fechamento falhou: %s', 16, 1, @msg);\n"
        "        RETURN 1;\n"
        "    END CATCH\n"
        "END\n"
        "GO\n";
    QCOMPARE(QString::fromStdString(transcript::script(s, setup)), QString("\n--\n\n--\n"));
    const char *run =
        "DECLARE @status int, @removidas int;\n"
        "EXEC @status = dbo.FechamentoMensal @Corte = '2026-01-01', @Removidas = @removidas OUTPUT;\n"
        "SELECT @status AS Status, @removidas AS Removidas, @@TRANCOUNT AS Transacoes;\n"
        "SELECT Mes, Quantidade, Total FROM ResumoMensal ORDER BY Mes;\n"
        "SELECT Cliente FROM Entregas ORDER BY Id;\n";
    // over the limit: the CATCH block rolls everything back and reports
    QCOMPARE(QString::fromStdString(transcript::run(
                 s, "DECLARE @status int, @removidas int;\n"
                    "EXEC @status = FechamentoMensal '2026-01-01', @removidas OUTPUT, @Limite = 1;\n"
                    "SELECT @status, @removidas, @@TRANCOUNT, (SELECT COUNT(*) FROM Entregas);\n"
                    "SELECT Mes, Quantidade FROM ResumoMensal")),
             QString("!Msg 50000: Fechamento falhou: Mais entregas a remover (2) que o limite (1).\n1|2|0|5\n2025-11|99"));
    QCOMPARE(QString::fromStdString(transcript::run(s, run)),
             QString("0|2|0\n2026-01|2|20.0000\n2026-02|1|30.0000\nCarla\nDavi\nEva"));
    // run again: nothing older to remove, the same summary
    QCOMPARE(QString::fromStdString(transcript::run(s, run)),
             QString("0|0|0\n2026-01|2|20.0000\n2026-02|1|30.0000\nCarla\nDavi\nEva"));
    // without a cut-off date the procedure refuses and says so
    QCOMPARE(QString::fromStdString(transcript::run(
                 s, "DECLARE @status int, @removidas int = -1;\n"
                    "EXEC @status = FechamentoMensal NULL, @removidas OUTPUT;\n"
                    "SELECT @status, @removidas, @@TRANCOUNT")),
             QString("!Msg 50000: Informe a data de corte.\n2|-1|0"));
}

QTEST_GUILESS_MAIN(ProceduresTest)
#include "test_procedures.moc"
