// A session keeps the translation of a one-statement batch (SET options may come before the
// statement) and runs it again for the same statement
// with other literals. Each script here repeats statements with other values: every run must give
// what a fresh translation gives, including errors that depend on the values.
#include "conformance.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace vantiro::engine;

class PlansTest : public QObject {
    Q_OBJECT

private slots:
    void sameShapeOtherValues_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        const char *setup =
            "create table t (Ordem int identity(1,1) not null, Nome varchar(5), Valor money, Data datetime, Etiqueta varchar(25))\nGO\n";
        auto row = [&](const char *name, const char *script, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(setup) + QString::fromUtf8(script)
                                << QString::fromUtf8("\n--\n") + QString::fromUtf8(expected);
        };
        row("inserted values differ",
            "insert into t (Nome, Valor) values ('a', '1.50')\nGO\ninsert into t (Nome, Valor) values ('bb', '2.25')\nGO\n"
            "select Nome, Valor from t order by Ordem",
            "\n--\n\n--\na|1.5000\nbb|2.2500");
        row("a value that does not fit fails on a later run",
            "insert into t (Nome) values ('abc')\nGO\ninsert into t (Nome) values ('abcdef')\nGO\nselect count(*) from t",
            "\n--\n!String or binary data would be truncated.\n--\n1");
        row("conversion error on a later run",
            "insert into t (Valor) values ('1,500.25')\nGO\ninsert into t (Valor) values ('1.5.0')\nGO\nselect count(*) from t",
            "\n--\n!Cannot convert a char value to money. The char value has incorrect syntax.\n--\n1");
        row("dates follow the date format of each run",
            "insert into t (Data) values ('2026-12-14')\nGO\nset dateformat dmy\nGO\n"
            "select count(*) from t where Data >= '14/12/2026'\nGO\nselect count(*) from t where Data >= '15/12/2026'\nGO\n"
            "set dateformat mdy\nGO\nselect count(*) from t where Data >= '12/14/2026'",
            "\n--\n\n--\n1\n--\n0\n--\n\n--\n1");
        row("negative numbers",
            "insert into t (Valor) values (-5)\nGO\ninsert into t (Valor) values (7)\nGO\nselect Valor from t where Valor > -6 order by Valor\nGO\n"
            "select Valor from t where Valor > -1",
            "\n--\n\n--\n-5.0000\n7.0000\n--\n7.0000");
        row("negative numbers written as text",
            "insert into t (Valor) values ('-1.5')\nGO\ninsert into t (Valor) values ('-7')\nGO\n"
            "select Valor from t where Valor < '-1' order by Valor",
            "\n--\n\n--\n-7.0000\n-1.5000");
        row("label typed as a number",
            "insert into t (Etiqueta) values ('12')\nGO\ninsert into t (Etiqueta) values ('0013')\nGO\n"
            "select Ordem from t where Etiqueta = 0012\nGO\nselect Ordem from t where Etiqueta = 13\nGO\nselect Ordem from t where Etiqueta = 14",
            "\n--\n\n--\n1\n--\n2\n--\n");
        row("date parts and styles are not values",
            "insert into t (Data) values ('2026-12-14 10:30:00')\nGO\nselect datepart(day, Data) from t\nGO\n"
            "select datepart(month, Data) from t\nGO\nselect convert(varchar(10), Data, 103) from t\nGO\nselect convert(varchar(10), Data, 120) from t",
            "\n--\n14\n--\n12\n--\n14/12/2026\n--\n2026-12-14");
        row("top and ordinals",
            "insert into t (Nome) values ('c'),('a'),('b')\nGO\nselect top 1 Nome from t order by 1\nGO\nselect top 2 Nome from t order by 1 desc",
            "\n--\na\n--\nc\nb");
        row("a changed table is translated again",
            "insert into t (Nome) values ('x')\nGO\nalter table t add Extra int default 7\nGO\ninsert into t (Nome) values ('y')\nGO\n"
            "select Nome, Extra from t order by Ordem",
            "\n--\n\n--\n\n--\nx|NULL\ny|7");
        row("SET options ahead of the statement run again with it",
            "insert into t (Data) values ('2026-12-14')\nGO\n"
            " Set DateFormat dmy; select count(*) from t where Data >= '14/12/2026'\nGO\nset dateformat mdy\nGO\n"
            " Set DateFormat dmy; select count(*) from t where Data >= '15/12/2026'\nGO\n"
            "select count(*) from t where Data >= '13/12/2026'",
            "\n--\n1\n--\n\n--\n0\n--\n1");
        row("an option's own value is not taken for another's",
            "set lock_timeout 5; select @@lock_timeout\nGO\nset lock_timeout 7; select @@lock_timeout",
            "5\n--\n7");
        row("selected literals keep their own type",
            "select 'ab' + Nome from t\nGO\ninsert into t (Nome) values ('z')\nGO\nselect 'abcdefgh' + Nome from t",
            "\n--\n\n--\nabcdefghz");
    }

    void sameShapeOtherValues()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        Session s(Instance::open(dir.path().toStdString()));
        QCOMPARE(QString::fromStdString(conformance::runScript(s, script.toStdString())), expected);
    }

    void anotherConnectionsChangeIsSeen()
    {
        QTemporaryDir dir;
        auto inst = Instance::open(dir.path().toStdString());
        Session a(inst), b(inst);
        QCOMPARE(conformance::runBatch(a, "create database D; use D; create table t (x int)"), std::string());
        QCOMPARE(conformance::runBatch(b, "use D"), std::string());
        QCOMPARE(conformance::runBatch(a, "insert into t values (1)"), std::string());
        QCOMPARE(conformance::runBatch(b, "select * from t where x = 1"), std::string("1"));
        QCOMPARE(conformance::runBatch(a, "alter table t add y varchar(3)"), std::string());
        QCOMPARE(conformance::runBatch(a, "update t set y = 'abc'"), std::string());
        QCOMPARE(conformance::runBatch(b, "select * from t where x = 1"), std::string("1|abc"));
        QCOMPARE(conformance::runBatch(a, "drop table t; create table t (x varchar(10))"), std::string());
        QCOMPARE(conformance::runBatch(a, "insert into t values ('0001')"), std::string());
        QCOMPARE(conformance::runBatch(b, "select * from t where x = 1"), std::string("0001"));
    }

    // A kept query reads under the read its schema check began, and the statement SQLite prepared
    // for it serves the next run: every run must still see what other sessions committed before
    // it, and nothing may stay open once a batch is done with, read to the end or not.
    void keptQueriesReadTheLatestAndHoldNothing()
    {
        QTemporaryDir dir;
        auto inst = Instance::open(dir.path().toStdString());
        Session a(inst), b(inst);
        QCOMPARE(conformance::runBatch(a, "create database D; use D; create table t (id int primary key, v int);"
                                          " insert into t values (1, 10), (2, 20)"),
                 std::string());
        QCOMPARE(conformance::runBatch(b, "use D"), std::string());
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(conformance::runBatch(a, " Set DateFormat dmy; select v from t where id = 1"), std::to_string(10 + i));
            {
                // opened, left unread and dropped
                auto left = a.execute("select v from t where id = 2");
                QVERIFY(left->next());
            }
            {
                // opened, left unread, and another batch started on the session
                auto left = a.execute("select v from t where id = 2");
                QVERIFY(left->next());
                QCOMPARE(conformance::runBatch(a, "select count(*) from t where id > 0"), std::string("2"));
            }
            QCOMPARE(conformance::runBatch(b, "update t set v = v + 1 where id = 1"), std::string());
            QCOMPARE(conformance::runBatch(b, "insert into t values (" + std::to_string(100 + i) + ", 0);"
                                              " delete from t where id = " + std::to_string(100 + i)),
                     std::string());
        }
        // The kept INSERT runs again with each value, and a failing run leaves the next one sound.
        for (int i = 3; i < 8; ++i)
            QCOMPARE(conformance::runBatch(a, "insert into t values (" + std::to_string(i) + ", " + std::to_string(i) + ")"),
                     std::string());
        QVERIFY(conformance::runBatch(a, "insert into t values (3, 0)").find("PRIMARY KEY") != std::string::npos);
        QCOMPARE(conformance::runBatch(a, "insert into t values (9, 9)"), std::string());
        QCOMPARE(conformance::runBatch(a, "select count(*), sum(v) from t where id > 2"), std::string("6|34"));
        // the last batches are kept queries, one read to the end, one dropped unread
        QCOMPARE(conformance::runBatch(a, " Set DateFormat dmy; select v from t where id = 1"), std::string("15"));
        {
            auto left = a.execute("select v from t where id = 2");
            QVERIFY(left->next());
        }

        // No read of either session is left open: another connection folds the whole log into the file.
        sqlite3 *raw = nullptr;
        QCOMPARE(sqlite3_open((dir.path() + QStringLiteral("/D.mdf")).toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_busy_timeout(raw, 2000);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(raw, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const int busy = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(raw);
        QCOMPARE(busy, 0);
    }
};

QTEST_GUILESS_MAIN(PlansTest)
#include "test_plans.moc"
