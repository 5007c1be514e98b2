// A long script (a technician pasting thousands of lines) is read statement by statement as it
// runs. Every case runs twice, as a short batch and padded past the length from which statements
// are read one at a time, and must answer the same: a syntax error anywhere still runs nothing,
// variables, loops, RETURN, CATCH and line numbers behave as in a short batch.
#include "conformance.h"

#include "engine/session.h"
#include "engine/sqlerror.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

// "{n}" stands for the number of padding statements, "{0}" for 5 plus it, "{line}" for the
// second line after them.
std::string expand(std::string text, int pad)
{
    auto put = [&](const std::string &key, const std::string &value) {
        for (size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    };
    put("{n}", std::to_string(pad));
    put("{0}", std::to_string(5 + pad));
    put("{line}", std::to_string(pad + 3));
    return text;
}

} // namespace

class LongBatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int fresh_ = 0;

    std::unique_ptr<Session> freshSession(std::shared_ptr<Instance> &instance)
    {
        instance = Instance::open(dir_.path().toStdString() + "/i" + std::to_string(++fresh_));
        auto s = std::make_unique<Session>(instance);
        s->exec("CREATE TABLE t (n int)");
        return s;
    }

    // head, then `pad` one-line INSERTs into t, then tail (each on its own lines)
    static std::string script(const std::string &head, int pad, const std::string &tail)
    {
        std::string sql = head + "\n";
        for (int i = 1; i <= pad; ++i)
            sql += "INSERT INTO t (n) VALUES (" + std::to_string(i) + ") -- one of the statements that make the script long\n";
        return sql + tail;
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void sameAnswersShortAndLong_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("expected"); // what the batch gives, then "#" and count(*) of t after it
        auto row = [](const char *name, const char *head, const char *tail, const char *expected) {
            QTest::newRow(name) << head << tail << expected;
        };
        row("a syntax error at the end runs nothing", "SELECT 1", "SELECT n FROM t WHERE", "!Incorrect syntax near the keyword 'WHERE'.#0");
        row("a syntax error in the middle runs nothing", "SELECT 1 SELECT FROM t", "SELECT 2", "!Incorrect syntax near the keyword 'FROM'.#0");
        row("each SELECT gives its own result", "SELECT 'first'", "SELECT 'last'\nSELECT count(*) FROM t", "first\n;\nlast\n;\n{n}#{n}");
        row("a variable declared first is seen last", "DECLARE @k int = 5", "SELECT @k + count(*) FROM t", "{0}#{n}");
        row("declared twice in the script", "DECLARE @k int = 5", "DECLARE @k int = 6",
            "!The variable name '@k' has already been declared. Variable names must be unique within a query batch or stored procedure.#{n}");
        row("a loop declaring in its body", "DECLARE @i int = 0",
            "WHILE @i < 3\nBEGIN\n  DECLARE @j int = @i\n  SET @i = @i + 1\nEND\nSELECT @i, @j", "3|2#{n}");
        row("CATCH names the line of the error", "SELECT 0",
            "BEGIN TRY\n  SELECT 1 / 0\nEND TRY\nBEGIN CATCH\n  SELECT ERROR_NUMBER(), ERROR_LINE()\nEND CATCH",
            "0\n;\n\n;\n8134|{line}#{n}");
        row("RETURN ends the script", "", "RETURN\nINSERT INTO t (n) VALUES (0)", "#{n}");
        row("CREATE PROCEDURE after other statements", "SELECT 1", "CREATE PROCEDURE p AS SELECT 1",
            "!'CREATE/ALTER PROCEDURE' must be the first statement in a query batch.#0");
        row("CREATE PROCEDURE first after a GO line", "SELECT 1", "GO\nCREATE PROCEDURE p AS SELECT 7\nGO\nEXEC p",
            "1\n;\n7#{n}");
        row("a transaction across the script rolled back", "BEGIN TRAN", "ROLLBACK\nSELECT @@TRANCOUNT", "0#0");
    }

    void sameAnswersShortAndLong()
    {
        QFETCH(QString, head);
        QFETCH(QString, tail);
        QFETCH(QString, expected);
        // 10 statements stay a short batch; 900 (about 75 KB) are read one at a time
        for (int pad : {10, 900}) {
            std::shared_ptr<Instance> instance;
            auto session = freshSession(instance);
            const std::string sql = script(head.toStdString(), pad, tail.toStdString());
            if (pad == 900) QVERIFY(sql.size() > 64 * 1024);
            std::string out = conformance::runBatch(*session, sql);
            out += "#" + conformance::runBatch(*session, "SELECT count(*) FROM t");
            const std::string want = expand(expected.toStdString(), pad);
            QCOMPARE(QString::fromStdString(out), QString::fromStdString(want));
        }
    }

    // An error that ends only its statement: the script goes on, and the error carries its line.
    void errorLinesInALongScript()
    {
        std::shared_ptr<Instance> instance;
        auto session = freshSession(instance);
        auto batch = session->execute(script("SELECT 1", 900, "INSERT INTO t (n) VALUES (1 / 0)\nSELECT count(*) FROM t"));
        std::vector<Value> row;
        QVERIFY(batch->next());
        QVERIFY(batch->fetch(row));
        QCOMPARE(row[0].asInt(), 1);
        bool failed = false;
        try {
            batch->next();
        } catch (const SqlError &e) {
            failed = true;
            QCOMPARE(e.number(), 8134);
            QCOMPARE(e.line(), 902);
        }
        QVERIFY(failed);
        QVERIFY(batch->canContinue());
        QVERIFY(batch->next());
        QVERIFY(batch->fetch(row));
        QCOMPARE(row[0].asInt(), 900);
        QVERIFY(!batch->next());
    }
};

QTEST_GUILESS_MAIN(LongBatchTest)
#include "test_longbatch.moc"
