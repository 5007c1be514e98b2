// Sessions that write to one instance at the same time: a write waits for the write lock for the
// session's lock time-out (SET LOCK_TIMEOUT, 10 s by default) and only then fails with Msg 1222;
// a transaction that has read and then writes waits like any other; locks never surface as an
// internal error.
#include "conformance.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace vantiro::engine;
using conformance::runBatch;

namespace {

const char *kLockTimeout = "!Lock request time out period exceeded.";

struct Shop {
    QTemporaryDir dir;
    std::shared_ptr<Instance> inst;
    Shop()
    {
        inst = Instance::open(dir.path().toStdString());
        Session s(inst);
        s.exec("CREATE DATABASE Loja");
        s.exec("USE Loja; CREATE TABLE Entregas (Ordem int identity(1,1) not null, Cliente varchar(40))");
    }
};

// The number of the error a batch ends with; 0 when it runs.
int errorNumber(Session &s, const std::string &sql)
{
    try {
        s.exec(sql);
    } catch (const SqlError &e) {
        return e.number();
    }
    return 0;
}

} // namespace

class LockingTest : public QObject {
    Q_OBJECT

private slots:
    // Session b writes while session a holds the write lock in an open transaction.
    void writeWhileAnotherHoldsTheLock_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::newRow("single insert") << "SET LOCK_TIMEOUT 0; INSERT INTO Entregas (Cliente) VALUES ('B')";
        QTest::newRow("insert in a transaction")
            << "SET LOCK_TIMEOUT 0; BEGIN TRAN; INSERT INTO Entregas (Cliente) VALUES ('B'); COMMIT";
        QTest::newRow("read, then write in a transaction")
            << "SET LOCK_TIMEOUT 0; BEGIN TRAN; SELECT COUNT(*) FROM Entregas; UPDATE Entregas SET Cliente = 'B'; COMMIT";
        QTest::newRow("schema change") << "SET LOCK_TIMEOUT 0; CREATE TABLE Outra (x int)";
        QTest::newRow("select into") << "SET LOCK_TIMEOUT 0; SELECT * INTO Copia FROM Entregas";
        QTest::newRow("short wait") << "SET LOCK_TIMEOUT 50; UPDATE Entregas SET Cliente = 'B'";
    }

    void writeWhileAnotherHoldsTheLock()
    {
        QFETCH(QString, batch);
        Shop shop;
        Session a(shop.inst, "Loja"), b(shop.inst, "Loja");
        QCOMPARE(runBatch(a, "BEGIN TRAN; INSERT INTO Entregas (Cliente) VALUES ('A')"), std::string());
        QCOMPARE(runBatch(b, batch.toStdString()), std::string(kLockTimeout));
        QCOMPARE(errorNumber(b, batch.toStdString()), 1222);
        // b's transaction, if it opened one, is still there: it ends it
        if (b.inTransaction())
            QCOMPARE(runBatch(b, "ROLLBACK"), std::string());
        QCOMPARE(runBatch(a, "COMMIT"), std::string());
        // once the lock is free the same batch runs
        QCOMPARE(errorNumber(b, batch.toStdString()), 0);
        QVERIFY(!b.inTransaction());
    }

    // A transaction that read before another session committed a change can still write: it is
    // not refused for having an old snapshot.
    void transactionThatReadBeforeAnotherCommitted()
    {
        Shop shop;
        Session a(shop.inst, "Loja"), b(shop.inst, "Loja");
        QCOMPARE(runBatch(b, "SET LOCK_TIMEOUT 0; BEGIN TRAN; SELECT COUNT(*) FROM Entregas"), std::string("0"));
        QCOMPARE(runBatch(a, "INSERT INTO Entregas (Cliente) VALUES ('A')"), std::string());
        QCOMPARE(runBatch(b, "INSERT INTO Entregas (Cliente) OUTPUT inserted.Ordem VALUES ('B')"), std::string("2"));
        QCOMPARE(runBatch(b, "SELECT @@TRANCOUNT, COUNT(*) FROM Entregas"), std::string("1|2"));
        QCOMPARE(runBatch(b, "COMMIT"), std::string());
        QCOMPARE(runBatch(a, "SELECT Cliente FROM Entregas ORDER BY Ordem"), std::string("A\nB"));
    }

    // A writer waits for the lock as long as its time-out allows: here without limit (-1), until
    // the other session commits.
    void writerWaitsUntilTheLockIsFree_data()
    {
        QTest::addColumn<QString>("timeout");
        QTest::newRow("without limit") << "-1";
        QTest::newRow("default") << "";
        QTest::newRow("one minute") << "60000";
    }

    void writerWaitsUntilTheLockIsFree()
    {
        QFETCH(QString, timeout);
        Shop shop;
        Session a(shop.inst, "Loja");
        QCOMPARE(runBatch(a, "BEGIN TRAN; INSERT INTO Entregas (Cliente) VALUES ('A')"), std::string());
        std::atomic<bool> done{false};
        std::string result;
        std::thread writer([&] {
            Session b(shop.inst, "Loja");
            const std::string set = timeout.isEmpty() ? std::string() : "SET LOCK_TIMEOUT " + timeout.toStdString() + "; ";
            result = runBatch(b, set + "BEGIN TRAN; SELECT COUNT(*) FROM Entregas; "
                                       "INSERT INTO Entregas (Cliente) VALUES ('B'); COMMIT");
            done = true;
        });
        // b is waiting while a holds the lock
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(!done);
        QCOMPARE(runBatch(a, "COMMIT"), std::string());
        writer.join();
        QCOMPARE(result, std::string("0")); // the count read when b began to wait
        QCOMPARE(runBatch(a, "SELECT Cliente FROM Entregas ORDER BY Ordem"), std::string("A\nB"));
    }

    void lockTimeoutSetting_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default is ten seconds") << "SELECT @@LOCK_TIMEOUT" << "10000";
        QTest::newRow("without limit") << "SET LOCK_TIMEOUT -1; SELECT @@LOCK_TIMEOUT" << "-1";
        QTest::newRow("no wait") << "SET LOCK_TIMEOUT 0; SELECT @@LOCK_TIMEOUT" << "0";
        QTest::newRow("from a variable") << "DECLARE @t int = 2500; SET LOCK_TIMEOUT @t; SELECT @@LOCK_TIMEOUT" << "2500";
        QTest::newRow("kept by the session") << "SET LOCK_TIMEOUT 700\nGO\nSELECT @@LOCK_TIMEOUT" << "\n--\n700";
        QTest::newRow("below -1")
            << "SET LOCK_TIMEOUT -2" << "!Invalid parameter value for LOCK_TIMEOUT. Valid values are -1 and above.";
        QTest::newRow("not a number") << "SET LOCK_TIMEOUT abc" << "!Incorrect syntax near 'abc'.";
    }

    void lockTimeoutSetting()
    {
        QFETCH(QString, batch);
        Shop shop;
        Session s(shop.inst);
        QTEST(QString::fromStdString(conformance::runScript(s, batch.toStdString())), "expected");
    }
};

QTEST_GUILESS_MAIN(LockingTest)
#include "test_locking.moc"
