// Query: parameters, batches, metadata, value types, result sets and errors on the embedded engine.
#include "data/connection.h"
#include "data/dberror.h"
#include "data/query.h"
#include "testinstance.h"

#include <QDate>
#include <QDateTime>
#include <QTest>
#include <QTime>

using namespace vantiro::data;
using vantiro::data::test::TestInstance;

class TestQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<TestInstance> instance_;
    std::unique_ptr<Connection> c_;

    void createPeople()
    {
        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE t (Ordem int identity(1,1) not null, Nome varchar(40), Valor Money, Data DateTime)")));
        const QStringList names = {QStringLiteral("O'Brien"), QStringLiteral("100%"), QStringLiteral("a_b"),
                                   QStringLiteral("axb"), QStringLiteral("ab"), QStringLiteral("Ana")};
        for (const QString &n : names)
            VT_TRY(test::exec(*c_, QStringLiteral("INSERT INTO t (Nome, Valor) VALUES (@Nome, 1.5)"),
                              {{QStringLiteral("Nome"), n}}));
    }

private slots:
    void init()
    {
        instance_ = std::make_unique<TestInstance>();
        VT_TRY(c_ = instance_->connect());
    }

    void cleanup()
    {
        c_.reset();
        instance_.reset();
    }

    // readAhead: the rest of the batch in memory, the cursor where it was, later sets reachable,
    // the session free for another batch; the messages and row counts in the order they came.
    void readAheadAndNotices_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("readFirst");      // rows read before readAhead
        QTest::addColumn<QStringList>("rows");    // every row of every set, "|" between sets
        QTest::addColumn<QStringList>("notices"); // text, or "#n" for a row count
        QTest::newRow("one set, nothing read")
            << "SELECT Nome FROM t WHERE Nome LIKE 'a%' ORDER BY Ordem" << 0
            << QStringList{"a_b", "axb", "ab", "Ana"} << QStringList{"#4"};
        QTest::newRow("one set, two read")
            << "SELECT Nome FROM t WHERE Nome LIKE 'a%' ORDER BY Ordem" << 2
            << QStringList{"a_b", "axb", "ab", "Ana"} << QStringList{"#4"};
        QTest::newRow("three sets, prints and a change")
            << "PRINT 'um' SELECT Nome FROM t WHERE Ordem = 1 UPDATE t SET Valor = 2 WHERE Ordem < 3"
               " PRINT 'dois' SELECT Nome FROM t WHERE Ordem = 0 SELECT COUNT(*) FROM t"
            << 1 << QStringList{"O'Brien", "|", "|", "6"} << QStringList{"um", "#1", "#2", "dois", "#0", "#1"};
        QTest::newRow("NOCOUNT") << "SET NOCOUNT ON SELECT Nome FROM t WHERE Ordem = 1 PRINT 'fim'" << 0
                                 << QStringList{"O'Brien"} << QStringList{"fim"};
    }

    void readAheadAndNotices()
    {
        QFETCH(QString, sql);
        QFETCH(int, readFirst);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, notices);
        createPeople();
        Query q(c_.get());
        q.setSql(sql);
        QStringList got;
        VT_TRY(q.open());
        for (int i = 0; i < readFirst && !q.isEof(); ++i, q.next())
            got << q.value(0).toString();
        VT_TRY(q.readAhead());
        QVERIFY(q.isBuffered());
        // The session takes another batch while this one is still being read.
        Query other(c_.get());
        other.setSql(QStringLiteral("SELECT COUNT(*) FROM t"));
        VT_TRY(other.open());
        QCOMPARE(other.value(0).toInt(), 6);
        bool first = true;
        do {
            if (!first)
                got << QStringLiteral("|");
            first = false;
            for (; !q.isEof(); q.next())
                got << q.value(0).toString();
        } while (q.nextResultSet());
        QCOMPARE(got, rows);
        QStringList said;
        for (const ResultNotice &n : q.notices())
            said << (n.rows >= 0 ? QStringLiteral("#%1").arg(n.rows) : n.text);
        QCOMPARE(said, notices);
    }

    // A failing batch keeps what it said before the error; the error carries its line.
    void noticesBeforeAnError()
    {
        createPeople();
        Query q(c_.get());
        q.setSql(QStringLiteral("PRINT 'antes'\nDELETE FROM t WHERE Ordem = 1\nSELECT * FROM Nada"));
        try {
            q.open();
            QFAIL("the batch should fail");
        } catch (const DbError &e) {
            QCOMPARE(e.line(), 3);
            QCOMPARE(e.number(), 208);
        }
        QCOMPARE(q.notices(), (ResultNotices{{QStringLiteral("antes"), -1}, {QString(), 1}}));
    }

    void parametersAreData_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");

        const QString equal = QStringLiteral("SELECT Nome FROM t WHERE Nome = @p ORDER BY Ordem");
        const QString like = QStringLiteral("SELECT Nome FROM t WHERE Nome LIKE @p ORDER BY Ordem");
        QTest::newRow("quote") << equal << QStringLiteral("O'Brien") << QStringList{QStringLiteral("O'Brien")};
        QTest::newRow("percent") << equal << QStringLiteral("100%") << QStringList{QStringLiteral("100%")};
        QTest::newRow("underscore") << equal << QStringLiteral("a_b") << QStringList{QStringLiteral("a_b")};
        QTest::newRow("injection =") << equal << QStringLiteral("' OR 1=1 --") << QStringList{};
        QTest::newRow("injection LIKE") << like << QStringLiteral("' OR 1=1 --") << QStringList{};
        QTest::newRow("injection closing the batch")
            << equal << QStringLiteral("x'; DELETE FROM t; --") << QStringList{};
        // Inside a LIKE pattern % and _ keep their meaning: the value is the pattern.
        QTest::newRow("LIKE wildcard _") << like << QStringLiteral("a_b")
                                         << QStringList{QStringLiteral("a_b"), QStringLiteral("axb")};
        QTest::newRow("LIKE prefix with quote") << like << QStringLiteral("O'%") << QStringList{QStringLiteral("O'Brien")};
        QTest::newRow("LIKE escaped %") << QStringLiteral("SELECT Nome FROM t WHERE Nome LIKE @p ESCAPE '!'")
                                        << QStringLiteral("100!%") << QStringList{QStringLiteral("100%")};
    }

    void parametersAreData()
    {
        QFETCH(QString, sql);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        createPeople();

        QStringList names;
        VT_TRY(for (const QVariant &v : test::column(*c_, sql, {{QStringLiteral("p"), value}})) names << v.toString());
        QCOMPARE(names, expected);
        QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 6);
    }

    void bindingByName()
    {
        createPeople();
        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM t WHERE Nome = @Nome AND Valor = @Valor"));
        q.bindValue(QStringLiteral("Nome"), QStringLiteral("Ana"));
        q.bindValue(QStringLiteral("@valor"), 2.0);   // '@' tolerated, case ignored
        q.bindValue(QStringLiteral("VALOR"), 1.5);    // rebinding replaces the value
        QCOMPARE(q.boundValues().size(), 2);
        QCOMPARE(q.boundValue(QStringLiteral("valor")).toDouble(), 1.5);
        VT_TRY(q.open());
        QCOMPARE(q.value(0).toLongLong(), 1);

        q.clearBindings();
        QVERIFY(q.boundValues().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, q.open()); // @Nome is no longer declared
        QVERIFY(!q.lastError().isEmpty());
        QVERIFY(!q.isOpen());
    }

    void batchRowsAffected_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<qint64>("rowsAffected");
        QTest::addColumn<qint64>("remaining");

        QTest::newRow("insert, insert, update")
            << QStringLiteral("INSERT INTO t (Nome) VALUES ('X'); INSERT INTO t (Nome) VALUES ('Y');\n"
                              "UPDATE t SET Valor = 2 WHERE Nome IN ('X', 'Y', 'Ana')")
            << qint64(3) << qint64(8);
        QTest::newRow("delete without semicolons")
            << QStringLiteral("DECLARE @n varchar(40)\nSET @n = 'a%'\nDELETE FROM t WHERE Nome LIKE @n")
            << qint64(4) << qint64(2);
        QTest::newRow("select only") << QStringLiteral("SELECT * FROM t") << qint64(-1) << qint64(6);
        QTest::newRow("select then update")
            << QStringLiteral("SELECT * FROM t; UPDATE t SET Valor = 3 WHERE Ordem <= 2") << qint64(2) << qint64(6);
    }

    void batchRowsAffected()
    {
        QFETCH(QString, sql);
        QFETCH(qint64, rowsAffected);
        QFETCH(qint64, remaining);
        createPeople();

        Query q(c_.get());
        q.setSql(sql);
        qint64 n = 0;
        VT_TRY(n = q.execSql());
        QCOMPARE(n, rowsAffected);
        QCOMPARE(q.rowsAffected(), rowsAffected);
        QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), remaining);
    }

    void metadata_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("nullable");
        QTest::addColumn<int>("metaType");

        QTest::newRow("Ordem") << 0 << "Ordem" << "int" << 0 << 0 << false << int(QMetaType::LongLong);
        QTest::newRow("Nome") << 1 << "Nome" << "varchar" << 40 << 0 << true << int(QMetaType::QString);
        QTest::newRow("Valor") << 2 << "Valor" << "money" << 0 << 4 << true << int(QMetaType::Double);
        QTest::newRow("Data") << 3 << "Data" << "datetime" << 0 << 0 << true << int(QMetaType::QDateTime);
    }

    void metadata()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QString, typeName);
        QFETCH(int, length);
        QFETCH(int, scale);
        QFETCH(bool, nullable);
        QFETCH(int, metaType);
        createPeople();

        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT * FROM t WHERE 1 = 0"));
        VT_TRY(q.open());
        QVERIFY(q.isOpen());
        QVERIFY(q.isEof());
        QCOMPARE(q.fieldCount(), 4);
        const FieldInfo &f = q.fields().at(index);
        QCOMPARE(f.name, name);
        QCOMPARE(f.typeName, typeName);
        QCOMPARE(f.length, length);
        QCOMPARE(f.scale, scale);
        QCOMPARE(f.nullable, nullable);
        QCOMPARE(f.metaType().id(), metaType);
        QCOMPARE(q.fieldIndex(name.toUpper()), index);
        // At the end every value is a null of the field's type.
        QVERIFY(q.value(index).isNull());
        QCOMPARE(q.value(index).typeId(), metaType);
    }

    // Values written through parameters and read back through a typed column.
    void valueRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("bound");
        QTest::addColumn<QVariant>("expected");

        const QDateTime when(QDate(2026, 12, 14), QTime(10, 30, 15, 123));
        QTest::newRow("int") << "I" << QVariant(42) << QVariant(qlonglong(42));
        QTest::newRow("bigint from qlonglong") << "G" << QVariant(qlonglong(9000000000LL)) << QVariant(qlonglong(9000000000LL));
        QTest::newRow("bit true") << "B" << QVariant(true) << QVariant(true);
        QTest::newRow("bit false") << "B" << QVariant(false) << QVariant(false);
        QTest::newRow("money rounds to 4 places") << "M" << QVariant(1.23456) << QVariant(1.2346);
        QTest::newRow("money exact") << "M" << QVariant(1.5) << QVariant(1.5);
        QTest::newRow("decimal(10,2)") << "Dc" << QVariant(12.3456) << QVariant(12.35);
        QTest::newRow("float") << "F" << QVariant(0.1) << QVariant(0.1);
        QTest::newRow("varchar with quotes") << "S" << QVariant(QStringLiteral("Olá 'mundo' -- ;"))
                                             << QVariant(QStringLiteral("Olá 'mundo' -- ;"));
        QTest::newRow("nvarchar unicode") << "N" << QVariant(QStringLiteral("São João ☺")) << QVariant(QStringLiteral("São João ☺"));
        QTest::newRow("datetime with ms") << "D" << QVariant(when) << QVariant(when);
        QTest::newRow("datetime from date") << "D" << QVariant(QDate(2026, 1, 31))
                                            << QVariant(QDateTime(QDate(2026, 1, 31), QTime(0, 0)));
        QTest::newRow("date") << "Dt" << QVariant(QDate(2026, 2, 28)) << QVariant(QDate(2026, 2, 28));
        QTest::newRow("time") << "Tm" << QVariant(QTime(23, 59, 58, 120)) << QVariant(QTime(23, 59, 58, 120));
        QTest::newRow("varbinary") << "Bin" << QVariant(QByteArray("\x00\x01\xff\x7f", 4))
                                   << QVariant(QByteArray("\x00\x01\xff\x7f", 4));
        QTest::newRow("int from string") << "I" << QVariant(QStringLiteral("17")) << QVariant(qlonglong(17));
        QTest::newRow("null int") << "I" << QVariant() << QVariant(QMetaType::fromType<qlonglong>());
        QTest::newRow("null varchar") << "S" << QVariant() << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null datetime") << "D" << QVariant(QMetaType::fromType<QDateTime>())
                                       << QVariant(QMetaType::fromType<QDateTime>());
        QTest::newRow("null money") << "M" << QVariant() << QVariant(QMetaType::fromType<double>());
        QTest::newRow("null bit") << "B" << QVariant() << QVariant(QMetaType::fromType<bool>());
    }

    void valueRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, bound);
        QFETCH(QVariant, expected);

        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE v (I int, G bigint, B bit, M money, Dc decimal(10,2), F float, S varchar(40), "
            "N nvarchar(40), D datetime, Dt date, Tm time, Bin varbinary(16))")));
        VT_TRY(test::exec(*c_, QStringLiteral("INSERT INTO v (%1) VALUES (@x)").arg(column), {{QStringLiteral("x"), bound}}));
        QVariant got;
        VT_TRY(got = test::scalar(*c_, QStringLiteral("SELECT %1 FROM v").arg(column)));
        QCOMPARE(got.typeId(), expected.typeId());
        QCOMPARE(got.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(got, expected);
    }

    void datetimeIsLocalTime()
    {
        // 7 ms: datetime keeps time in steps of 1/300 s, as SQL Server does.
        const QDateTime utc(QDate(2026, 7, 1), QTime(12, 0, 0, 7), Qt::UTC);
        VT_TRY(test::exec(*c_, QStringLiteral("CREATE TABLE d (D datetime)")));
        VT_TRY(test::exec(*c_, QStringLiteral("INSERT INTO d VALUES (@d)"), {{QStringLiteral("d"), utc}}));
        QDateTime got;
        VT_TRY(got = test::scalar(*c_, QStringLiteral("SELECT D FROM d")).toDateTime());
        QCOMPARE(got.timeSpec(), Qt::LocalTime);
        QCOMPARE(got, utc.toLocalTime());
        QCOMPARE(got.time().msec(), 7);
        QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT CONVERT(varchar(30), D, 121) FROM d")).toString(),
                 utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }

    void cursorWalksTheRows()
    {
        createPeople();
        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT Ordem, Nome FROM t ORDER BY Ordem"));
        VT_TRY(q.open());
        QVERIFY(!q.isBuffered());
        QVERIFY(!q.isEof());
        QCOMPARE(q.value(QStringLiteral("nome")).toString(), QStringLiteral("O'Brien"));
        QStringList names;
        qlonglong last = 0;
        for (; !q.isEof(); q.next()) {
            QVERIFY(q.value(0).toLongLong() > last);
            last = q.value(0).toLongLong();
            names << q.value(1).toString();
            QCOMPARE(q.row().size(), 2);
        }
        QCOMPARE(names.size(), 6);
        QCOMPARE(names.last(), QStringLiteral("Ana"));
        QVERIFY(!q.next());
        QVERIFY(q.isEof());
        QVERIFY(q.value(1).isNull());

        QVERIFY_THROWS_EXCEPTION(DbError, q.value(QStringLiteral("Inexistente")));
        QVERIFY_THROWS_EXCEPTION(DbError, q.value(2));
        QVERIFY_THROWS_EXCEPTION(DbError, q.value(-1));
        QCOMPARE(q.fieldIndex(QStringLiteral("Inexistente")), -1);

        q.close();
        QVERIFY(!q.isOpen());
        QCOMPARE(q.fieldCount(), 0);
    }

    // Statements after the result set run before open() returns; the set shows the rows as
    // they were when it was produced.
    void statementsAfterTheResultSetRunAtOpen()
    {
        createPeople();
        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT Nome FROM t ORDER BY Ordem; UPDATE t SET Nome = 'Z'"));
        VT_TRY(q.open());
        QVERIFY(q.isBuffered());
        QCOMPARE(q.rowsAffected(), 6);
        QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT COUNT(*) FROM t WHERE Nome = 'Z'")).toLongLong(), 6);
        QStringList names;
        for (; !q.isEof(); q.next())
            names << q.value(0).toString();
        QCOMPARE(names, (QStringList{QStringLiteral("O'Brien"), QStringLiteral("100%"), QStringLiteral("a_b"),
                                     QStringLiteral("axb"), QStringLiteral("ab"), QStringLiteral("Ana")}));
    }

    void resultSetFromTheLastStatementStaysLazy()
    {
        createPeople();
        Query q(c_.get());
        q.setSql(QStringLiteral("SET NOCOUNT ON; DECLARE @min int = 2; SELECT Nome FROM t WHERE Ordem >= @min"));
        VT_TRY(q.open());
        QVERIFY(!q.isBuffered());
        int n = 0;
        for (; !q.isEof(); q.next())
            ++n;
        QCOMPARE(n, 5);
    }

    // A second batch on the same session while a lazy result is being read: the first keeps
    // every one of its rows.
    void interleavedQueriesOnOneSession()
    {
        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE n (x int); INSERT INTO n VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")));
        Query big(c_.get());
        big.setSql(QStringLiteral("SELECT a.x + 10 * b.x + 100 * c.x AS v FROM n a CROSS JOIN n b CROSS JOIN n c"));
        VT_TRY(big.open());
        QVERIFY(!big.isBuffered());
        qlonglong sum = 0;
        int count = 0;
        for (; count < 10; big.next(), ++count)
            sum += big.value(0).toLongLong();

        Query other(c_.get());
        other.setSql(QStringLiteral("INSERT INTO n VALUES (10); SELECT COUNT(*) FROM n"));
        VT_TRY(other.open());
        QCOMPARE(other.value(0).toLongLong(), 11);

        for (; !big.isEof(); big.next(), ++count)
            sum += big.value(0).toLongLong();
        QCOMPARE(count, 1000);
        QCOMPARE(sum, 999LL * 1000 / 2);
    }

    // An error the first batch meets while being moved to memory reaches its own reader, at
    // the row where it happened, and not the batch that caused the move.
    void errorOfAnInterruptedBatchStaysWithIt()
    {
        VT_TRY(test::exec(*c_, QStringLiteral(
            "CREATE TABLE n (x int); INSERT INTO n VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")));
        Query failing(c_.get());
        failing.setSql(QStringLiteral(
            "SELECT CAST(CASE WHEN v = 70 THEN 'x' ELSE CAST(v AS varchar(10)) END AS int) AS v "
            "FROM (SELECT 10 * a.x + b.x AS v FROM n a CROSS JOIN n b) s"));
        VT_TRY(failing.open());
        QVERIFY(!failing.isBuffered());
        QVERIFY(failing.value(0).toLongLong() != 70);

        VT_TRY(QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT COUNT(*) FROM n")).toLongLong(), 10));

        int read = 1;
        try {
            while (failing.next()) {
                QVERIFY(failing.value(0).toLongLong() != 70);
                ++read;
            }
            QFAIL("the conversion error was lost");
        } catch (const DbError &e) {
            QCOMPARE(e.number(), 245);
            QCOMPARE(failing.lastErrorNumber(), 245);
        }
        QVERIFY(read < 100);
        QVERIFY(!failing.isOpen());
    }

    void severalResultSets()
    {
        Query q(c_.get());
        q.setSql(QStringLiteral("SELECT 1 AS a UNION ALL SELECT 2; PRINT 'meio'; SELECT 'x' AS b, 2.5 AS c"));
        VT_TRY(q.open());
        QVERIFY(q.isBuffered());
        QCOMPARE(q.fields().first().name, QStringLiteral("a"));
        QCOMPARE(q.value(0).toLongLong(), 1);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 2);
        QVERIFY(!q.next());
        QVERIFY(q.messages().contains(QStringLiteral("meio")));

        QVERIFY(q.nextResultSet());
        QCOMPARE(q.fieldCount(), 2);
        QCOMPARE(q.value(QStringLiteral("b")).toString(), QStringLiteral("x"));
        QCOMPARE(q.value(QStringLiteral("c")).toDouble(), 2.5);
        QVERIFY(!q.nextResultSet());
        QVERIFY(q.isEof());
        QCOMPARE(q.fieldCount(), 0);
    }

    void batchWithoutResultSet()
    {
        Query q(c_.get());
        q.setSql(QStringLiteral("CREATE TABLE s (x int); INSERT INTO s VALUES (1), (2)"));
        VT_TRY(q.open());
        QVERIFY(q.isOpen());
        QVERIFY(q.isEof());
        QCOMPARE(q.fieldCount(), 0);
        QCOMPARE(q.rowsAffected(), 2);
    }

    void printMessages()
    {
        Query q(c_.get());
        q.setSql(QStringLiteral("PRINT 'Olá'; PRINT 'mundo'"));
        VT_TRY(q.execSql());
        QCOMPARE(q.messages(), (QStringList{QStringLiteral("Olá"), QStringLiteral("mundo")}));
    }

    // The server's message reaches the caller unchanged, with its number.
    void errors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("number");

        QTest::newRow("unknown table") << QStringLiteral("SELECT * FROM Nada") << true
                                       << QStringLiteral("Invalid object name 'Nada'.") << 208;
        QTest::newRow("unknown column") << QStringLiteral("SELECT Sobrenome FROM t") << true
                                        << QStringLiteral("Invalid column name 'Sobrenome'.") << 207;
        QTest::newRow("conversion") << QStringLiteral("SELECT CAST('abc' AS int)") << true
                                    << QStringLiteral("Conversion failed when converting the varchar value 'abc' to data type int.")
                                    << 245;
        QTest::newRow("divide by zero") << QStringLiteral("SELECT 1 / 0") << true
                                        << QStringLiteral("Divide by zero error encountered.") << 8134;
        QTest::newRow("null into not null") << QStringLiteral("INSERT INTO n (x) VALUES (NULL)") << false
                                            << QString() << 515;
        QTest::newRow("error after the result set") << QStringLiteral("SELECT 1 AS a; SELECT * FROM Nada") << true
                                                    << QStringLiteral("Invalid object name 'Nada'.") << 208;
        QTest::newRow("truncation") << QStringLiteral("INSERT INTO t (Nome) VALUES ('%1')").arg(QString(41, QLatin1Char('x'))) << false
                                    << QStringLiteral("String or binary data would be truncated.") << 8152;
    }

    void errors()
    {
        QFETCH(QString, sql);
        QFETCH(bool, open);
        QFETCH(QString, message);
        QFETCH(int, number);
        createPeople();
        VT_TRY(test::exec(*c_, QStringLiteral("CREATE TABLE n (x int not null)")));

        Query q(c_.get());
        q.setSql(sql);
        try {
            if (open)
                q.open();
            else
                q.execSql();
            QFAIL("no error");
        } catch (const DbError &e) {
            if (!message.isEmpty())
                QCOMPARE(e.message(), message);
            QCOMPARE(e.number(), number);
            QCOMPARE(q.lastError(), e.message());
            QCOMPARE(q.lastErrorNumber(), number);
        }
        QVERIFY(!q.isOpen());

        // The connection goes on working after the error.
        QCOMPARE(test::scalar(*c_, QStringLiteral("SELECT COUNT(*) FROM t")).toLongLong(), 6);
        q.setSql(QStringLiteral("SELECT 1"));
        VT_TRY(q.open());
        QVERIFY(q.lastError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "test_query.moc"
