// CHECK constraints: column and table constraints, named or named by the engine, checked on
// INSERT and UPDATE with SQL Server's 547 message, added to a table with rows (WITH CHECK, the
// default, or WITH NOCHECK), dropped, and listed in the catalogue.
#include "transcript.h"

#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

const char *const kSetup =
    "CREATE TABLE Produto (Id int IDENTITY(1,1) PRIMARY KEY, Codigo varchar(10) NOT NULL CHECK (LEN(Codigo) = 3),\n"
    " Preco money CONSTRAINT CK_Produto_Preco CHECK (Preco > 0), Situacao char(1) NULL CHECK (Situacao IN ('A', 'I')),\n"
    " Inicio date NULL, Fim date NULL, CONSTRAINT CK_Produto_Periodo CHECK (Inicio <= Fim))\n"
    "GO\n";

QString conflict(const char *action, const char *name, const char *column = nullptr)
{
    return QString("!Msg 547: The %1 statement conflicted with the CHECK constraint \"%2\". The conflict occurred in "
                   "database \"master\", table \"dbo.Produto\"%3.\n#The statement has been terminated.")
        .arg(action, name, column ? QString(", column '%1'").arg(column) : QString());
}

} // namespace

class ChecksTest : public QObject {
    Q_OBJECT

private slots:
    void constraints_data();
    void constraints();
};

void ChecksTest::constraints_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a row that passes every check")
        << "INSERT INTO Produto (Codigo, Preco, Situacao, Inicio, Fim) VALUES ('ABC', 10, 'A', '2026-01-01', '2026-02-01');"
           " SELECT COUNT(*) FROM Produto"
        << "1";
    QTest::newRow("a named column check refuses the insert")
        << "INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', 0); SELECT COUNT(*) FROM Produto"
        << conflict("INSERT", "CK_Produto_Preco", "Preco") + "\n0";
    QTest::newRow("NULL passes a check")
        << "INSERT INTO Produto (Codigo, Preco, Situacao) VALUES ('ABC', NULL, NULL); SELECT COUNT(*) FROM Produto" << "1";
    QTest::newRow("IN list")
        << "INSERT INTO Produto (Codigo, Situacao) VALUES ('ABC', 'X')" << "!Msg 547: \n#The statement has been terminated.";
    QTest::newRow("a table check over two columns names no column")
        << "INSERT INTO Produto (Codigo, Inicio, Fim) VALUES ('ABC', '2026-03-01', '2026-02-01')"
        << conflict("INSERT", "CK_Produto_Periodo");
    QTest::newRow("UPDATE is checked")
        << "INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', 5); UPDATE Produto SET Preco = -1; SELECT Preco FROM Produto"
        << conflict("UPDATE", "CK_Produto_Preco", "Preco") + "\n5.0000";
    QTest::newRow("a multi-row insert with one bad row stores nothing")
        << "INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', 1), ('DEF', 2), ('GH', 3); SELECT COUNT(*) FROM Produto"
        << "!Msg 547: \n#The statement has been terminated.\n0";
    QTest::newRow("caught in TRY")
        << "BEGIN TRY INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', -5) END TRY BEGIN CATCH SELECT ERROR_NUMBER() "
           "END CATCH"
        << "547";
    QTest::newRow("the engine names an unnamed check as SQL Server does")
        << "SELECT COUNT(*) FROM sys.check_constraints WHERE name LIKE 'CK[_][_]Produto[_][_]Codig[_][_]%'"
           " AND parent_object_id = OBJECT_ID('Produto')"
        << "1";
    QTest::newRow("catalogue rows")
        << "SELECT name, type_desc FROM sys.objects WHERE name LIKE 'CK[_]Produto%' ORDER BY name;"
           " SELECT definition FROM sys.check_constraints WHERE name = 'CK_Produto_Preco';"
           " SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS WHERE CONSTRAINT_TYPE = 'CHECK'"
        << "CK_Produto_Periodo|CHECK_CONSTRAINT\nCK_Produto_Preco|CHECK_CONSTRAINT\n([Preco]>(0))\n4";
    QTest::newRow("ALTER TABLE ADD CHECK tests the rows already there")
        << "INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', 500);"
           " ALTER TABLE Produto ADD CONSTRAINT CK_Teto CHECK (Preco < 100); SELECT COUNT(*) FROM sys.check_constraints"
        << "!Msg 547: The ALTER TABLE statement conflicted with the CHECK constraint \"CK_Teto\". The conflict occurred in "
           "database \"master\", table \"dbo.Produto\", column 'Preco'.\n4";
    QTest::newRow("WITH NOCHECK leaves the rows there alone and checks new ones")
        << "INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', 500);"
           " ALTER TABLE Produto WITH NOCHECK ADD CONSTRAINT CK_Teto CHECK (Preco < 100);"
           " INSERT INTO Produto (Codigo, Preco) VALUES ('DEF', 200); SELECT COUNT(*) FROM Produto"
        << conflict("INSERT", "CK_Teto", "Preco") + "\n1";
    QTest::newRow("DROP CONSTRAINT lifts the check")
        << "ALTER TABLE Produto DROP CONSTRAINT CK_Produto_Preco; INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', -1);"
           " SELECT Preco FROM Produto; SELECT COUNT(*) FROM sys.check_constraints"
        << "-1.0000\n3";
    QTest::newRow("a column a check names cannot be dropped, another one can")
        << "ALTER TABLE Produto ADD Obs varchar(10); ALTER TABLE Produto DROP COLUMN Obs; ALTER TABLE Produto DROP COLUMN Preco;"
           " INSERT INTO Produto (Codigo, Preco) VALUES ('ABC', -1)"
        << "!Msg 5074: The object 'CK_Produto_Preco' is dependent on column 'Preco'.\nALTER TABLE DROP COLUMN Preco "
           "failed because one or more objects access this column.\n"
        + conflict("INSERT", "CK_Produto_Preco", "Preco");
    QTest::newRow("a check on a temporary table")
        << "CREATE TABLE #t (n int CONSTRAINT CK_n CHECK (n BETWEEN 1 AND 10)); INSERT INTO #t VALUES (5); INSERT INTO #t "
           "VALUES (11); SELECT n FROM #t"
        << "!Msg 547: The INSERT statement conflicted with the CHECK constraint \"CK_n\". The conflict occurred in "
           "database \"tempdb\", table \"dbo.#t\", column 'n'.\n#The statement has been terminated.\n5";
}

void ChecksTest::constraints()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::script(s, kSetup)), QString("\n--\n"));
    QString actual = QString::fromStdString(transcript::script(s, script.toStdString()));
    if (expected.startsWith("!Msg 547: \n") || expected == "!Msg 547: ") {
        // the message's wording is pinned by the rows above; here only the number and what follows
        QVERIFY2(actual.startsWith("!Msg 547: The INSERT statement conflicted with the CHECK constraint \"CK__Produto__"),
                 qPrintable(actual));
        QCOMPARE(actual.section('\n', 1), expected.section('\n', 1));
    } else {
        QCOMPARE(actual, expected);
    }
}

QTEST_GUILESS_MAIN(ChecksTest)
#include "test_checks.moc"
