// BatchScanner: which batches may read their first result set lazily.
#include "data/batchscanner.h"

#include <QTest>

using vantiro::data::BatchScanner;

class TestBatchScanner : public QObject {
    Q_OBJECT

private slots:
    void resultOnlyFromLastStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("lazy");

        // One SELECT, however it is written.
        QTest::newRow("plain select") << "SELECT * FROM t" << true;
        QTest::newRow("trailing semicolon and comment") << "SELECT * FROM t; -- fim\n" << true;
        QTest::newRow("union all") << "SELECT a FROM t UNION ALL SELECT a FROM u" << true;
        QTest::newRow("union, except, intersect")
            << "SELECT a FROM t UNION SELECT a FROM u EXCEPT SELECT a FROM v INTERSECT SELECT a FROM w" << true;
        QTest::newRow("subqueries") << "SELECT a, (SELECT MAX(b) FROM u) FROM t WHERE a IN (SELECT a FROM v)" << true;
        QTest::newRow("case expression with else")
            << "SELECT CASE WHEN a = 1 THEN 'um' ELSE 'outro' END AS x FROM t" << true;
        QTest::newRow("keywords inside strings")
            << "SELECT 'x; DELETE FROM t; SELECT 1' AS s, N'UPDATE' FROM t WHERE n <> 'it''s; INSERT'" << true;
        QTest::newRow("keywords inside brackets and comments")
            << "SELECT [Update], [Set ]]x] /* ; DELETE FROM t /* nested */ SELECT */ FROM t" << true;
        QTest::newRow("table hint") << "SELECT * FROM t WITH (NOLOCK) WHERE a = 1" << true;
        QTest::newRow("top with ties") << "SELECT TOP (5) WITH TIES a FROM t ORDER BY a" << true;
        QTest::newRow("offset fetch") << "SELECT a FROM t ORDER BY a OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY" << true;
        QTest::newRow("common table expression")
            << "WITH c AS (SELECT a FROM t), d (x) AS (SELECT a FROM c) SELECT * FROM d" << true;
        QTest::newRow(";WITH style") << ";WITH c AS (SELECT 1 AS a) SELECT a FROM c" << true;

        // Quiet statements before the SELECT are fine.
        QTest::newRow("set and declare first")
            << "SET NOCOUNT ON; DECLARE @p int = 2\nSELECT * FROM t WHERE a = @p" << true;
        QTest::newRow("dml without semicolons first")
            << "INSERT INTO t (a) VALUES (1) UPDATE t SET a = 2 WHERE a = 1 DELETE FROM t WHERE a = 3 "
               "SELECT * FROM t" << true;
        QTest::newRow("insert select first") << "INSERT INTO u (a) SELECT a FROM t SELECT * FROM u" << true;
        QTest::newRow("select into first") << "SELECT a INTO #x FROM t; SELECT * FROM #x" << true;
        QTest::newRow("variable assignment first")
            << "DECLARE @n int; SELECT @n = COUNT(*) FROM t; SELECT @n AS n" << true;
        QTest::newRow("assignment with top") << "DECLARE @n int SELECT TOP 1 @n = a FROM t SELECT @n" << true;
        QTest::newRow("compound assignment") << "DECLARE @n int = 0 SELECT @n += a FROM t SELECT @n" << true;
        QTest::newRow("create table first")
            << "CREATE TABLE #t (a int, CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (a) ON DELETE CASCADE) "
               "SELECT * FROM #t" << true;
        QTest::newRow("if around the select") << "IF EXISTS (SELECT 1 FROM t) SELECT * FROM t" << true;
        QTest::newRow("cte feeding an insert first")
            << "WITH c AS (SELECT 1 AS a) INSERT INTO t (a) SELECT a FROM c; SELECT * FROM t" << true;

        // Something runs after the first result set, or may.
        QTest::newRow("select then update") << "SELECT * FROM t; UPDATE t SET a = 1" << false;
        QTest::newRow("select then update, no semicolon") << "SELECT * FROM t UPDATE t SET a = 1" << false;
        QTest::newRow("two selects") << "SELECT 1 SELECT 2" << false;
        QTest::newRow("select then print") << "SELECT 1 AS a; PRINT 'x'" << false;
        QTest::newRow("select then commit") << "BEGIN TRAN SELECT * FROM t COMMIT" << false;
        QTest::newRow("if else") << "IF @@ROWCOUNT = 0 SELECT 1 ELSE SELECT 2" << false;
        QTest::newRow("insert values then select")
            << "INSERT INTO t VALUES (1) SELECT * FROM t SELECT * FROM u" << false;
        QTest::newRow("loop") << "DECLARE @i int = 0 WHILE @i < 3 BEGIN SET @i = @i + 1 SELECT @i END" << false;
        QTest::newRow("goto") << "lbl: SELECT 1 GOTO lbl" << false;
        QTest::newRow("procedure first") << "EXEC sp_help; SELECT 1" << false;
        QTest::newRow("bare procedure name") << "sp_who SELECT 1" << false;
        QTest::newRow("output clause first") << "DELETE FROM t OUTPUT deleted.a; SELECT 1" << false;
        QTest::newRow("cte select then update")
            << "WITH c AS (SELECT 1 AS a) SELECT * FROM c; UPDATE t SET a = 1" << false;
        QTest::newRow("only a procedure") << "EXEC sp_who" << false;
        QTest::newRow("only dml") << "UPDATE t SET a = 1" << false;
        QTest::newRow("empty") << "  -- nada\n" << false;
        QTest::newRow("select into last") << "SELECT a INTO #x FROM t" << false;
        QTest::newRow("merge") << "MERGE t USING u ON t.a = u.a WHEN MATCHED THEN UPDATE SET b = 1; SELECT * FROM t"
                               << false;
    }

    void resultOnlyFromLastStatement()
    {
        QFETCH(QString, sql);
        QFETCH(bool, lazy);
        QCOMPARE(BatchScanner::resultOnlyFromLastStatement(sql), lazy);
    }
};

QTEST_GUILESS_MAIN(TestBatchScanner)
#include "test_batchscanner.moc"
