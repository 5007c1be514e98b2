// Another station (vantiro-sql, a separate process on the same instance folder) takes a database
// off line, brings it back, drops it, and writes to master in ways that leave the registration as
// it was; a session of this process that has the database attached sees each change of the
// registration at its next batch, and goes on reading the database while the registration holds.
#include "conformance.h"

#include "engine/session.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef VANTIRO_SQL_BINARY
#error "VANTIRO_SQL_BINARY must name the vantiro-sql program"
#endif

namespace eng = vantiro::engine;

using conformance::runBatch;

class TestRegistrationProcesses : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Runs `sql` in vantiro-sql on the instance; its standard output, or a failure.
    QByteArray otherStation(const QString &sql)
    {
        QProcess p;
        p.start(QStringLiteral(VANTIRO_SQL_BINARY), {QStringLiteral("--instance"), instance(), QStringLiteral("-Q"), sql});
        if (!p.waitForFinished(120000)) {
            p.kill();
            return "timed out";
        }
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        if (p.exitStatus() != QProcess::NormalExit)
            return "crashed: " + out;
        return out;
    }
    QString instance() const { return dir_.path() + QStringLiteral("/instancia"); }

private slots:
    void registrationChangedByAnotherProcess()
    {
        QVERIFY(dir_.isValid());
        const std::string file = dir_.path().toStdString() + "/Loja.mdf";
        auto inst = eng::Instance::open(instance().toStdString());
        eng::Session s(inst);
        QCOMPARE(runBatch(s, "CREATE DATABASE Loja ON (FILENAME = '" + file + "')"), std::string());
        QCOMPARE(runBatch(s, "create table Loja..t (a int); insert into Loja..t values (1), (2)"), std::string());
        for (int i = 0; i < 3; ++i)
            QCOMPARE(runBatch(s, "select count(*) from Loja..t"), std::string("2"));

        // master written by the other station, the registration untouched: reads go on
        QVERIFY(!otherStation(QStringLiteral("create table master..Outra (x int); insert into master..Outra values (1)"))
                     .contains("Msg"));
        QCOMPARE(runBatch(s, "select count(*) from Loja..t"), std::string("2"));
        QCOMPARE(runBatch(s, "select count(*) from master..Outra"), std::string("1"));

        QVERIFY(!otherStation(QStringLiteral("ALTER DATABASE Loja SET OFFLINE")).contains("Msg"));
        QCOMPARE(runBatch(s, "select count(*) from Loja..t"),
                 std::string("!Database 'Loja' cannot be opened because it is offline."));
        QCOMPARE(runBatch(s, "select count(*) from Loja..t"),
                 std::string("!Database 'Loja' cannot be opened because it is offline."));

        QVERIFY(!otherStation(QStringLiteral("ALTER DATABASE Loja SET ONLINE")).contains("Msg"));
        QCOMPARE(runBatch(s, "insert into Loja..t values (3); select count(*) from Loja..t"), std::string("3"));
        QCOMPARE(runBatch(s, "select sum(a) from Loja..t"), std::string("6"));

        QVERIFY(!otherStation(QStringLiteral("DROP DATABASE Loja")).contains("Msg"));
        QCOMPARE(runBatch(s, "insert into Loja..t values (4)"),
                 std::string("!Database 'Loja' does not exist. Make sure that the name is entered correctly."));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(file)));
    }
};

QTEST_GUILESS_MAIN(TestRegistrationProcesses)
#include "test_registration_processes.moc"
