// A process writing through the engine is killed with SIGKILL in the middle of its work; the instance
// reopened afterwards must hold every committed transaction whole, no trace of an unfinished one, and
// sound database files that take new writes.
#include "engine/session.h"

#include <sqlite3.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <map>

#ifndef VANTIRO_CRASH_WRITER
#error "VANTIRO_CRASH_WRITER must name the crash_writer helper"
#endif

namespace eng = vantiro::engine;

namespace {

// Kept in step with crash_writer.cpp.
constexpr int BaselineRows = 50;
constexpr int RowsPerTx = 1000;
constexpr int MarkedPerTx = RowsPerTx / 7; // rows with Seq % 7 = 0

std::vector<std::vector<eng::Value>> query(eng::Session &s, const std::string &sql)
{
    std::vector<std::vector<eng::Value>> rows;
    auto batch = s.execute(sql);
    if (batch->next()) {
        std::vector<eng::Value> row;
        while (batch->fetch(row)) rows.push_back(row);
    }
    while (batch->next()) {}
    return rows;
}

QString integrityCheck(const QString &file)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open");
        sqlite3_close(db);
        return msg;
    }
    QStringList out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    } else {
        out << QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out.join('\n');
}

} // namespace

class TestCrashRecovery : public QObject {
    Q_OBJECT

    // Starts the writer and waits for its "ready" line; returns the output read so far.
    static bool startWriter(QProcess &p, const QString &dir, const QString &mode, QByteArray &out)
    {
        p.setProgram(QStringLiteral(VANTIRO_CRASH_WRITER));
        p.setArguments({dir, mode});
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start();
        if (!p.waitForStarted(30000)) return false;
        QDeadlineTimer deadline(300000);
        while (!out.contains("ready\n")) {
            if (deadline.hasExpired() || p.state() != QProcess::Running) {
                out += p.readAllStandardOutput();
                qWarning().noquote() << "writer did not get ready; stderr:" << p.readAllStandardError();
                return out.contains("ready\n");
            }
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        return true;
    }

    static void killWriter(QProcess &p, QByteArray &out)
    {
        p.kill(); // SIGKILL
        QVERIFY(p.waitForFinished(30000));
        out += p.readAllStandardOutput();
        // A writer that ended by itself stopped on an error before it could be killed.
        QVERIFY2(p.exitStatus() == QProcess::CrashExit,
                 qPrintable(QStringLiteral("writer exited with %1: %2")
                                .arg(p.exitCode())
                                .arg(QString::fromUtf8(p.readAllStandardError()))));
    }

    // Highest N of the "committed N" lines the writer printed before it died.
    static int lastReportedCommit(const QByteArray &out)
    {
        int last = 0;
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("committed ")) last = std::max(last, line.mid(10).toInt());
        return last;
    }

    // Reopens the instance and checks its files and that it still takes writes.
    static void checkReopenedInstance(const QString &dir, std::map<int64_t, int64_t> &rowsPerTx, int64_t &marked)
    {
        try {
            checkReopened(dir, rowsPerTx, marked);
        } catch (const eng::SqlError &e) {
            QFAIL(qPrintable(QStringLiteral("Msg %1: %2").arg(e.number()).arg(QString::fromUtf8(e.what()))));
        }
    }

    static void checkReopened(const QString &dir, std::map<int64_t, int64_t> &rowsPerTx, int64_t &marked)
    {
        auto instance = eng::Instance::open(dir.toStdString());
        eng::Session s(instance, "Crash");
        QVERIFY(!s.inTransaction());

        for (const auto &r : query(s, "SELECT Tx, COUNT(*) AS n, COUNT(DISTINCT Seq) AS d FROM Lote GROUP BY Tx ORDER BY Tx")) {
            QCOMPARE(r.size(), size_t(3));
            QCOMPARE(r[1].asInt(), r[2].asInt()); // no row written twice
            rowsPerTx[r[0].asInt()] = r[1].asInt();
        }
        auto m = query(s, "SELECT COUNT(*) FROM Lote WHERE Tx > 0 AND Texto = 'alterado'");
        QCOMPARE(m.size(), size_t(1));
        marked = m[0][0].asInt();

        // New writes work, and are there when read back.
        QCOMPARE(s.exec("INSERT INTO Lote (Tx, Seq, Texto) VALUES (-1, 1, 'depois da queda')"), int64_t(1));
        auto after = query(s, "SELECT COUNT(*) FROM Lote WHERE Tx = -1");
        QCOMPARE(after.size(), size_t(1));
        QCOMPARE(after[0][0].asInt(), int64_t(1));
        s.exec("BEGIN TRAN");
        s.exec("INSERT INTO Lote (Tx, Seq, Texto) VALUES (-2, 1, 'desfeita')");
        s.exec("ROLLBACK TRAN");
        QCOMPARE(query(s, "SELECT COUNT(*) FROM Lote WHERE Tx = -2")[0][0].asInt(), int64_t(0));

        // Both SQLite files are sound.
        QCOMPARE(integrityCheck(dir + "/Crash.mdf"), QStringLiteral("ok"));
        QCOMPARE(integrityCheck(dir + "/master.mdf"), QStringLiteral("ok"));
    }

private slots:
    // The writer sits on an open transaction when it is killed: none of its rows may survive.
    void killedWhileTransactionOpen_data()
    {
        QTest::addColumn<int>("extraDelayMs");
        QTest::newRow("right after ready") << 0;
        QTest::newRow("a moment later") << 200;
    }

    void killedWhileTransactionOpen()
    {
        QFETCH(int, extraDelayMs);
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.path() + "/inst";

        QProcess writer;
        QByteArray out;
        QVERIFY(startWriter(writer, dir, "hold", out));
        QThread::msleep(extraDelayMs);
        killWriter(writer, out);
        if (QTest::currentTestFailed()) return;

        std::map<int64_t, int64_t> rows;
        int64_t marked = -1;
        checkReopenedInstance(dir, rows, marked);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(rows[0], int64_t(BaselineRows));
        QVERIFY2(rows.count(1) == 0, "rows of the uncommitted transaction survived");
        QCOMPARE(marked, int64_t(0));
        QCOMPARE(rows.size(), size_t(1)); // nothing but the baseline
    }

    // The writer runs long transactions back to back and is killed at a random moment:
    // every transaction is there whole or not at all, in order, and none it reported committed is lost.
    void killedDuringLongTransactions_data()
    {
        QTest::addColumn<int>("minDelayMs");
        QTest::addColumn<int>("maxDelayMs");
        QTest::newRow("early") << 0 << 300;
        QTest::newRow("middle") << 300 << 1500;
        QTest::newRow("late") << 1500 << 4000;
    }

    void killedDuringLongTransactions()
    {
        QFETCH(int, minDelayMs);
        QFETCH(int, maxDelayMs);
        const int delay = minDelayMs + int(QRandomGenerator::global()->bounded(maxDelayMs - minDelayMs + 1));
        qInfo("killing the writer %d ms after it got ready", delay);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString dir = tmp.path() + "/inst";

        QProcess writer;
        QByteArray out;
        QVERIFY(startWriter(writer, dir, "loop", out));
        QThread::msleep(delay);
        killWriter(writer, out);
        if (QTest::currentTestFailed()) return;
        const int reported = lastReportedCommit(out);

        std::map<int64_t, int64_t> rows;
        int64_t marked = -1;
        checkReopenedInstance(dir, rows, marked);
        if (QTest::currentTestFailed()) return;

        QCOMPARE(rows[0], int64_t(BaselineRows));
        int64_t complete = 0;
        for (const auto &[tx, n] : rows) {
            if (tx <= 0) continue;
            QVERIFY2(n == RowsPerTx, qPrintable(QStringLiteral("transaction %1 left %2 of %3 rows")
                                                     .arg(tx).arg(n).arg(RowsPerTx)));
            QCOMPARE(tx, complete + 1); // committed in order, none missing in between
            complete = tx;
        }
        QVERIFY2(complete >= reported, qPrintable(QStringLiteral("reported %1 committed, found %2")
                                                      .arg(reported).arg(complete)));
        QVERIFY(complete <= reported + 1); // at most the one whose COMMIT was under way
        QCOMPARE(marked, complete * MarkedPerTx);
        qInfo("%lld transaction(s) survived, %d reported", static_cast<long long>(complete), reported);
    }
};

QTEST_GUILESS_MAIN(TestCrashRecovery)
#include "test_crash_recovery.moc"
