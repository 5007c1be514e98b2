// Application locks let sessions, of this process or others, take turns on a piece of work
// (the application's start-up provisioning uses one).
#include "conformance.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vantiro::engine;
using conformance::runBatch;

class AppLockTest : public QObject {
    Q_OBJECT

private slots:
    void sessionsTakeTurns()
    {
        QTemporaryDir dir;
        auto inst = Instance::open(dir.path().toStdString());
        Session a(inst), b(inst);
        const std::string take = "EXEC sp_getapplock @Resource = 'Vantiro/Conectar', @LockMode = 'Exclusive', "
                                 "@LockOwner = 'Session', @LockTimeout = ";
        QCOMPARE(runBatch(a, take + "1000"), std::string());
        QCOMPARE(runBatch(a, take + "1000"), std::string()); // held already: granted again
        QCOMPARE(runBatch(b, take + "50"),
                 std::string("!The application lock request for resource 'Vantiro/Conectar' timed out."));
        QCOMPARE(runBatch(a, "EXEC sp_releaseapplock @Resource = 'Vantiro/Conectar'"), std::string());
        QCOMPARE(runBatch(b, take + "50"), std::string());
        QCOMPARE(runBatch(a, "EXEC sp_releaseapplock @Resource = 'Vantiro/Conectar'"),
                 std::string("!Cannot release the application lock (Database Principal: 'public', Resource: "
                             "'Vantiro/Conectar') because it is not currently held."));
    }

    void endingTheSessionReleases()
    {
        QTemporaryDir dir;
        auto inst = Instance::open(dir.path().toStdString());
        Session b(inst);
        {
            Session a(inst);
            QCOMPARE(runBatch(a, "EXEC sp_getapplock 'x', 'Exclusive', 'Session'"), std::string());
        }
        QCOMPARE(runBatch(b, "EXEC sp_getapplock 'x', 'Exclusive', 'Session', 0"), std::string());
        // the resource name stays inside the instance's lock folder
        QCOMPARE(runBatch(b, "EXEC sp_getapplock '../../etc/passwd', 'Exclusive', 'Session', 0"), std::string());
        QVERIFY(QFileInfo::exists(dir.path() + "/locks/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd.lock"));
    }
};

QTEST_GUILESS_MAIN(AppLockTest)
#include "test_applock.moc"
