// SQL Server's error rules: what an error ends (statement, procedure, batch, transaction), TRY ...
// CATCH and the ERROR_*() functions, @@ERROR, XACT_ABORT and XACT_STATE(), RAISERROR and THROW,
// savepoints. Expected transcripts are SQL Server's answers (see transcript.h).
#include "transcript.h"

#include "engine/control.h"
#include "engine/session.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

const char *const kSetup =
    "CREATE TABLE t (id int NOT NULL)\n"
    "GO\n"
    "CREATE PROCEDURE fails\n"
    "AS\n"
    "DECLARE @i int\n"
    "SET @i = 1 / 0\n"
    "SELECT 'after the error'\n"
    "GO\n"
    "CREATE PROCEDURE badref AS SELECT * FROM missing_table\n"
    "GO\n"
    "CREATE PROCEDURE raises @text varchar(100) AS RAISERROR(@text, 16, 3)\n"
    "GO\n";

const char *const kDivide = "Divide by zero error encountered.";
const char *const kConversion = "Conversion failed when converting the varchar value 'x' to data type int.";

} // namespace

class ErrorHandlingTest : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void raiserrorFormats_data();
    void raiserrorFormats();
};

void ErrorHandlingTest::rules_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    const QString divide = QString("!Msg 8134: ") + kDivide;
    const QString conversion = QString("!Msg 245: ") + kConversion;

    // ---- what an error ends, outside TRY
    QTest::newRow("a run-time error ends only its statement")
        << "DECLARE @i int; SET @i = 1 / 0; SELECT 'next', @@ERROR; SELECT @@ERROR" << divide + "\nnext|8134\n0";
    QTest::newRow("@@ERROR holds the number for one statement")
        << "DECLARE @i int, @e int; SET @i = 1 / 0; SET @e = @@ERROR; SELECT @e, @@ERROR" << divide + "\n8134|0";
    QTest::newRow("a conversion failure ends the batch")
        << "DECLARE @i int; SET @i = CAST('x' AS int); SELECT 'not reached'" << conversion;
    QTest::newRow("an unknown table ends the batch, not caught at its own level")
        << "BEGIN TRY SELECT * FROM missing_table END TRY BEGIN CATCH SELECT 'caught' END CATCH; SELECT 'not reached'"
        << "!Msg 208: Invalid object name 'missing_table'.";
    QTest::newRow("BREAK outside a loop is refused before anything runs")
        << "SELECT 1\nBREAK" << "!Msg 135: Cannot use a BREAK statement outside the scope of a WHILE statement.";
    QTest::newRow("CONTINUE outside a loop")
        << "IF 1 = 1 CONTINUE" << "!Msg 136: Cannot use a CONTINUE statement outside the scope of a WHILE statement.";
    QTest::newRow("BREAK inside TRY inside a loop leaves the loop")
        << "DECLARE @n int = 0; WHILE 1 = 1 BEGIN SET @n += 1; BEGIN TRY IF @n = 3 BREAK END TRY BEGIN CATCH END CATCH "
           "END; SELECT @n"
        << "3";

    QTest::newRow("DATEADD past the datetime range")
        << "DECLARE @d datetime; SET @d = DATEADD(YY, -300, GETDATE()); SELECT 'next'"
        << "!Msg 517: Adding a value to a 'datetime' column caused an overflow.\nnext";
    QTest::newRow("DATEADD past the end of datetime")
        << "DECLARE @d datetime = '9990-01-01'; SET @d = DATEADD(YEAR, 10, @d)"
        << "!Msg 517: Adding a value to a 'datetime' column caused an overflow.";
    QTest::newRow("datetime2 reaches further back")
        << "SELECT YEAR(DATEADD(YY, -300, CAST('2026-01-01' AS datetime2)))" << "1726";

    QTest::newRow("a DECLARE inside a loop keeps its variable and sets its value again")
        << "DECLARE @i int = 0, @s int = 0; WHILE @i < 3 BEGIN SET @i += 1; DECLARE @x int = 10; DECLARE @y int;"
           " SET @y = ISNULL(@y, 0) + 1; SET @s += @x + @y; SET @x = 99 END; SELECT @s"
        << "36";

    // ---- transactions after errors
    QTest::newRow("a statement error keeps the transaction")
        << "BEGIN TRAN; DECLARE @i int; SET @i = 1 / 0; SELECT @@TRANCOUNT\nGO\nSELECT @@TRANCOUNT; ROLLBACK"
        << divide + "\n1\n--\n1";
    QTest::newRow("a batch-ending conversion failure rolls the transaction back")
        << "BEGIN TRAN; INSERT INTO t VALUES (1); DECLARE @i int = CAST('x' AS int)\nGO\nSELECT @@TRANCOUNT, COUNT(*) FROM t"
        << conversion + "\n--\n0|0";
    QTest::newRow("THROW ends the batch and leaves the transaction open")
        << "BEGIN TRAN; THROW 50001, 'boom', 1; SELECT 'not reached'\nGO\nSELECT @@TRANCOUNT; ROLLBACK"
        << "!Msg 50001: boom\n--\n1";
    QTest::newRow("an unknown table ends the batch and leaves the transaction open")
        << "BEGIN TRAN; SELECT * FROM missing_table\nGO\nSELECT @@TRANCOUNT; ROLLBACK"
        << "!Msg 208: Invalid object name 'missing_table'.\n--\n1";
    QTest::newRow("XACT_ABORT makes any error end the batch and the transaction")
        << "SET XACT_ABORT ON; BEGIN TRAN; INSERT INTO t VALUES (1); DECLARE @i int; SET @i = 1 / 0; SELECT 'not reached'"
           "\nGO\nSELECT @@TRANCOUNT, COUNT(*) FROM t"
        << divide + "\n--\n0|0";
    QTest::newRow("RAISERROR does not end the batch under XACT_ABORT")
        << "SET XACT_ABORT ON; BEGIN TRAN; RAISERROR('warned', 16, 1); SELECT @@TRANCOUNT; COMMIT"
        << "!Msg 50000: warned\n1";

    // ---- TRY ... CATCH
    QTest::newRow("CATCH reads the error")
        << "DECLARE @i int\nBEGIN TRY\n  SET @i = 1 / 0\nEND TRY\nBEGIN CATCH\n"
           "  SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE(), ERROR_LINE(), ERROR_PROCEDURE()\n"
           "END CATCH"
        << QString("8134|") + kDivide + "|16|1|3|NULL";
    QTest::newRow("the statements after the failing one in TRY are skipped")
        << "BEGIN TRY SELECT 'first'; RAISERROR('stop', 16, 1); SELECT 'skipped' END TRY BEGIN CATCH SELECT 'caught' "
           "END CATCH; SELECT 'after'"
        << "first\ncaught\nafter";
    QTest::newRow("without an error CATCH does not run")
        << "BEGIN TRY SELECT 'ok' END TRY BEGIN CATCH SELECT 'caught' END CATCH" << "ok";
    QTest::newRow("ERROR_*() are NULL outside CATCH")
        << "SELECT ERROR_NUMBER(), ERROR_MESSAGE()" << "NULL|NULL";
    QTest::newRow("a conversion failure is caught too")
        << "DECLARE @i int; BEGIN TRY SET @i = CAST('x' AS int) END TRY BEGIN CATCH SELECT ERROR_NUMBER() END CATCH"
        << "245";
    QTest::newRow("nested CATCH blocks each see their own error")
        << "BEGIN TRY RAISERROR('outer', 16, 1) END TRY\nBEGIN CATCH\n"
           "  BEGIN TRY RAISERROR('inner', 16, 1) END TRY BEGIN CATCH SELECT ERROR_MESSAGE() END CATCH\n"
           "  SELECT ERROR_MESSAGE()\nEND CATCH\nSELECT ERROR_MESSAGE()"
        << "inner\nouter\nNULL";
    QTest::newRow("an error inside CATCH goes to the outer TRY")
        << "BEGIN TRY\n BEGIN TRY RAISERROR('first', 16, 1) END TRY\n BEGIN CATCH RAISERROR('second', 16, 1) END CATCH\n"
           "END TRY\nBEGIN CATCH SELECT ERROR_MESSAGE() END CATCH"
        << "second";
    QTest::newRow("a procedure's error is caught by the caller's TRY")
        << "BEGIN TRY EXEC fails END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_PROCEDURE(), ERROR_LINE() END CATCH"
        << "8134|fails|4";
    QTest::newRow("a procedure's unknown table is caught by the caller's TRY")
        << "BEGIN TRY EXEC badref END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE() END CATCH"
        << "208|Invalid object name 'missing_table'.";
    QTest::newRow("outside TRY a procedure's unknown table ends the procedure, the caller goes on")
        << "EXEC badref; SELECT 'caller goes on'" << "!Msg 208: Invalid object name 'missing_table'.\ncaller goes on";
    QTest::newRow("outside TRY a procedure goes on after a statement error")
        << "EXEC fails" << divide + "\nafter the error";
    QTest::newRow("RAISERROR from a procedure carries its state")
        << "BEGIN TRY EXEC raises 'from inside' END TRY BEGIN CATCH SELECT ERROR_MESSAGE(), ERROR_STATE(), "
           "ERROR_PROCEDURE() END CATCH"
        << "from inside|3|raises";

    // ---- XACT_STATE()
    QTest::newRow("XACT_STATE() is 0 without a transaction")
        << "BEGIN TRY RAISERROR('x', 16, 1) END TRY BEGIN CATCH SELECT XACT_STATE() END CATCH" << "0";
    QTest::newRow("a statement error leaves the transaction committable")
        << "BEGIN TRAN; BEGIN TRY INSERT INTO t VALUES (1); RAISERROR('x', 16, 1) END TRY\n"
           "BEGIN CATCH SELECT XACT_STATE(); COMMIT END CATCH; SELECT @@TRANCOUNT, COUNT(*) FROM t"
        << "1\n0|1";
    QTest::newRow("a conversion failure in TRY dooms the transaction")
        << "BEGIN TRAN; BEGIN TRY DECLARE @i int = CAST('x' AS int) END TRY BEGIN CATCH SELECT XACT_STATE(); "
           "ROLLBACK END CATCH; SELECT @@TRANCOUNT"
        << "-1\n0";
    QTest::newRow("XACT_ABORT dooms the transaction in TRY")
        << "SET XACT_ABORT ON; BEGIN TRAN; BEGIN TRY DECLARE @i int; SET @i = 1 / 0 END TRY\n"
           "BEGIN CATCH SELECT XACT_STATE(); ROLLBACK END CATCH"
        << "-1";
    QTest::newRow("a doomed transaction refuses writes")
        << "BEGIN TRAN; BEGIN TRY DECLARE @i int = CAST('x' AS int) END TRY\n"
           "BEGIN CATCH INSERT INTO t VALUES (1); ROLLBACK; SELECT @@TRANCOUNT END CATCH"
        << QString("!Msg 3930: ") + msg::doomed + "\n0";
    QTest::newRow("a doomed transaction refuses COMMIT and is rolled back at the end of the batch")
        << "BEGIN TRAN; BEGIN TRY DECLARE @i int = CAST('x' AS int) END TRY BEGIN CATCH COMMIT END CATCH\nGO\n"
           "SELECT @@TRANCOUNT"
        << QString("!Msg 3930: ") + msg::doomed + "\n!Msg 3998: " + msg::doomedAtEnd + "\n--\n0";
    QTest::newRow("a doomed transaction left open is rolled back at the end of the batch")
        << "BEGIN TRAN; INSERT INTO t VALUES (1); BEGIN TRY DECLARE @i int = CAST('x' AS int) END TRY\n"
           "BEGIN CATCH SELECT XACT_STATE() END CATCH\nGO\nSELECT @@TRANCOUNT, COUNT(*) FROM t"
        << QString("-1\n!Msg 3998: ") + msg::doomedAtEnd + "\n--\n0|0";

    // ---- RAISERROR and THROW
    QTest::newRow("RAISERROR with arguments, caught")
        << "BEGIN TRY RAISERROR('Order %d of %s failed', 16, 2, 42, 'Ana') END TRY\n"
           "BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE() END CATCH"
        << "50000|Order 42 of Ana failed|16|2";
    QTest::newRow("RAISERROR outside TRY ends only its statement")
        << "RAISERROR('careful', 16, 1); SELECT @@ERROR, 'next'" << "!Msg 50000: careful\n50000|next";
    QTest::newRow("RAISERROR of severity 10 is a message, not caught")
        << "BEGIN TRY RAISERROR('just so you know', 10, 1); SELECT 'after', @@ERROR END TRY BEGIN CATCH SELECT 'caught' "
           "END CATCH"
        << "#just so you know\nafter|0";
    QTest::newRow("RAISERROR WITH NOWAIT and LOG are accepted")
        << "RAISERROR('progress', 0, 1) WITH NOWAIT; RAISERROR('logged', 0, 1) WITH LOG, NOWAIT" << "#progress\n#logged";
    QTest::newRow("RAISERROR WITH SETERROR sets @@ERROR for a message")
        << "RAISERROR('note', 10, 1) WITH SETERROR; SELECT @@ERROR" << "#note\n50000";
    QTest::newRow("RAISERROR with a message number below 13000")
        << "RAISERROR(5005, 10, 1, 'x'); SELECT @@ERROR"
        << "!Msg 2732: Error number 5005 is invalid. The number must be from 13000 through 2147483647 and it cannot be "
           "50000.\n2732";
    QTest::newRow("RAISERROR with a message number nobody added")
        << "RAISERROR(60000, 16, 1)"
        << "!Msg 18054: Error 60000, severity 16, state 1 was raised, but no message with that error number was found "
           "in sys.messages. If error is larger than 50000, make sure the user-defined message is added using "
           "sp_addmessage.";
    QTest::newRow("RAISERROR from a variable")
        << "DECLARE @m varchar(50) = 'from %s'; BEGIN TRY RAISERROR(@m, 11, 5, 'var') END TRY BEGIN CATCH "
           "SELECT ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE() END CATCH"
        << "from var|11|5";
    QTest::newRow("THROW in TRY")
        << "BEGIN TRY THROW 50010, 'thrown', 3 END TRY BEGIN CATCH SELECT ERROR_NUMBER(), ERROR_MESSAGE(), "
           "ERROR_SEVERITY(), ERROR_STATE() END CATCH"
        << "50010|thrown|16|3";
    QTest::newRow("THROW without arguments raises the caught error again")
        << "DECLARE @i int; BEGIN TRY SET @i = 1 / 0 END TRY BEGIN CATCH SELECT 'handling'; THROW END CATCH; "
           "SELECT 'not reached'"
        << "handling\n" + divide;
    QTest::newRow("THROW without arguments outside CATCH")
        << "THROW" << "!Msg 10704: To rethrow an error, a THROW statement must be used inside a CATCH block.";
    QTest::newRow("THROW with a number below 50000")
        << "THROW 100, 'x', 1"
        << "!Msg 35100: Error number 100 in the THROW statement is outside the valid range. Specify an error number in "
           "the valid range of 50000 to 2147483647.";

    // ---- savepoints
    QTest::newRow("ROLLBACK to a savepoint keeps the transaction")
        << "BEGIN TRAN; INSERT INTO t VALUES (1); SAVE TRANSACTION s1; INSERT INTO t VALUES (2); ROLLBACK TRAN s1;\n"
           "SELECT @@TRANCOUNT; COMMIT; SELECT id FROM t"
        << "1\n1";
    QTest::newRow("a named transaction rolled back by its name")
        << "BEGIN TRAN outer_t; INSERT INTO t VALUES (1); ROLLBACK TRAN outer_t; SELECT @@TRANCOUNT, COUNT(*) FROM t"
        << "0|0";
    QTest::newRow("SAVE TRANSACTION without a transaction")
        << "SAVE TRAN s1" << "!Msg 628: Cannot issue SAVE TRANSACTION when there is no active transaction.";
    QTest::newRow("ROLLBACK to an unknown savepoint")
        << "BEGIN TRAN; ROLLBACK TRAN nope; SELECT @@TRANCOUNT; ROLLBACK"
        << "!Msg 6401: Cannot roll back nope. No transaction or savepoint of that name was found.\n1";
}

void ErrorHandlingTest::rules()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    Session s(Instance::open(dir.path().toStdString()));
    QCOMPARE(QString::fromStdString(transcript::script(s, kSetup)), QString("\n--\n\n--\n\n--\n\n--\n"));
    QCOMPARE(QString::fromStdString(transcript::script(s, script.toStdString())), expected);
}

void ErrorHandlingTest::raiserrorFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<QVariant>>("args");
    QTest::addColumn<QString>("expected");
    using L = QList<QVariant>;
    QTest::newRow("%d and %s") << "%d items for %s" << L{5, "Ana"} << "5 items for Ana";
    QTest::newRow("width") << "[%5d]" << L{42} << "[   42]";
    QTest::newRow("left-justified") << "[%-5d]" << L{42} << "[42   ]";
    QTest::newRow("zero-padded") << "%05d" << L{42} << "00042";
    QTest::newRow("hex, upper hex, octal") << "%x %X %o" << L{255, 255, 8} << "ff FF 10";
    QTest::newRow("%i and %u") << "%i %u" << L{-3, 3} << "-3 3";
    QTest::newRow("precision cuts a string") << "%.3s" << L{"abcdef"} << "abc";
    QTest::newRow("width from an argument") << "[%*d]" << L{4, 7} << "[   7]";
    QTest::newRow("a missing argument") << "%s and %s" << L{"a"} << "a and (null)";
    QTest::newRow("a NULL argument") << "value %d" << L{QVariant()} << "value (null)";
    QTest::newRow("doubled percent") << "100%% done" << L{} << "100% done";
    QTest::newRow("a percent that is no conversion stays") << "a 5% rise" << L{} << "a 5% rise";
}

void ErrorHandlingTest::raiserrorFormats()
{
    QFETCH(QString, format);
    QFETCH(QList<QVariant>, args);
    QFETCH(QString, expected);
    std::vector<Value> values;
    for (const QVariant &a : args) {
        if (a.isNull()) values.push_back(Value::null());
        else if (a.typeId() == QMetaType::Int) values.push_back(Value::integer(a.toInt()));
        else values.push_back(Value::text(a.toString().toStdString()));
    }
    QCOMPARE(QString::fromStdString(raiserrorText(format.toStdString(), values)), expected);
}

QTEST_GUILESS_MAIN(ErrorHandlingTest)
#include "test_errorhandling.moc"
