// The storage settings a session reports for its own SQLite connection: the database files in
// WAL mode, sorts and groupings on SQLite's default temporary store (memory up to the page cache,
// then files), and no other PRAGMA reachable through the call. A session that cannot open leaves
// no connection behind.
#include "engine/session.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;

namespace {

// File descriptors this process holds open.
qsizetype openDescriptors()
{
    return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
}

} // namespace

class StorageSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void reported_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("pragma");
        QTest::addColumn<QString>("expected");
        QTest::newRow("master is in WAL mode") << "master" << "journal_mode" << "wal";
        QTest::newRow("a user database is in WAL mode") << "Loja" << "journal_mode" << "wal";
        QTest::newRow("temporary store is SQLite's default") << "Loja" << "temp_store" << "0";
    }

    void reported()
    {
        QFETCH(QString, database);
        QFETCH(QString, pragma);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        auto instance = Instance::open(dir.path().toStdString());
        {
            Session master(instance);
            master.exec("CREATE DATABASE Loja");
        }
        Session s(instance, database.toStdString());
        QCOMPARE(QString::fromStdString(s.storageSetting(pragma.toStdString())), expected);
    }

    // The durability setting is the same on every file a session opens.
    void synchronousAlikeOnEveryFile()
    {
        QTemporaryDir dir;
        auto instance = Instance::open(dir.path().toStdString());
        Session s(instance);
        s.exec("CREATE DATABASE Loja");
        const std::string onMaster = s.storageSetting("synchronous");
        s.exec("USE Loja");
        QVERIFY(!onMaster.empty());
        QCOMPARE(s.storageSetting("synchronous"), onMaster);
    }

    void otherPragmasRefused_data()
    {
        QTest::addColumn<QString>("pragma");
        QTest::newRow("a pragma that changes things") << "writable_schema";
        QTest::newRow("text added after a name") << "synchronous=OFF";
        QTest::newRow("empty") << "";
    }

    void otherPragmasRefused()
    {
        QFETCH(QString, pragma);
        QTemporaryDir dir;
        Session s(Instance::open(dir.path().toStdString()));
        QVERIFY_THROWS_EXCEPTION(SqlError, s.storageSetting(pragma.toStdString()));
    }

    // Asking for a database that does not exist fails after the session's connection is open:
    // the failed session closes it again.
    void missingDatabaseLeavesNoFileOpen()
    {
        QTemporaryDir dir;
        auto instance = Instance::open(dir.path().toStdString());
        { Session warmUp(instance); }
        const qsizetype before = openDescriptors();
        QVERIFY(before > 0);
        for (int i = 0; i < 50; ++i) {
            try {
                Session s(instance, "Missing");
                QFAIL("a session opened on a database that does not exist");
            } catch (const SqlError &e) {
                QCOMPARE(e.number(), err::DatabaseMissing);
            }
        }
        QCOMPARE(openDescriptors(), before);
    }
};

QTEST_GUILESS_MAIN(StorageSettingsTest)
#include "test_storagesettings.moc"
