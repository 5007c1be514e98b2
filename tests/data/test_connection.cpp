// Connection: opening and closing, failures, settings, shared sessions and the provider registry.
#include "data/connection.h"
#include "data/dberror.h"
#include "data/providerregistry.h"
#include "data/query.h"
#include "testinstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::TestInstance;

namespace {

// A provider that records what it was asked, to show that a registered provider is reached
// through Connection by name alone.
class RecordingProvider : public Provider {
public:
    QString name() const override { return QStringLiteral("Gravador"); }
    std::shared_ptr<ProviderSession> openSession(const ConnectionSettings &settings) override
    {
        lastSettings = settings;
        ++opened;
        throw DbError(QStringLiteral("Servidor %1 indisponível.").arg(settings.server), 17);
    }
    ConnectionSettings lastSettings;
    int opened = 0;
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void connectAndDisconnect()
    {
        TestInstance instance;
        Connection c;
        c.setServer(instance.folder());
        QSignalSpy connectedSpy(&c, &Connection::connected);
        QSignalSpy disconnectedSpy(&c, &Connection::disconnected);
        QCOMPARE(c.providerName(), QStringLiteral("Embutido"));
        QVERIFY(!c.isConnected());

        VT_TRY(c.setConnected(true));
        QVERIFY(c.isConnected());
        QCOMPARE(connectedSpy.count(), 1);
        QCOMPARE(c.currentDatabase(), QStringLiteral("master"));
        QVERIFY(QFile::exists(instance.folder() + QStringLiteral("/master.mdf")));
        QCOMPARE(test::scalar(c, QStringLiteral("SELECT 1 + 1")).toLongLong(), 2);

        c.setConnected(true); // already open: nothing happens
        QCOMPARE(connectedSpy.count(), 1);

        c.setConnected(false);
        QVERIFY(!c.isConnected());
        QCOMPARE(disconnectedSpy.count(), 1);
        Query q(&c);
        q.setSql(QStringLiteral("SELECT 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.open());
        QVERIFY(!q.lastError().isEmpty());

        VT_TRY(c.open());
        QVERIFY(c.isConnected());
        QCOMPARE(connectedSpy.count(), 2);
    }

    void openingFails_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<bool>("useServer");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("number");

        QTest::newRow("missing database")
            << QString() << true << QStringLiteral("Nada")
            << QStringLiteral("Database 'Nada' does not exist. Make sure that the name is entered correctly.") << 911;
        QTest::newRow("no instance folder")
            << QString() << false << QString()
            << QStringLiteral("Informe a pasta da instância do banco de dados embutido.") << 0;
        QTest::newRow("unknown provider")
            << QStringLiteral("Oracle") << true << QString()
            << QStringLiteral("Provedor de banco de dados desconhecido: \"Oracle\".") << 0;
    }

    void openingFails()
    {
        QFETCH(QString, provider);
        QFETCH(bool, useServer);
        QFETCH(QString, database);
        QFETCH(QString, message);
        QFETCH(int, number);

        TestInstance instance;
        Connection c;
        c.setProviderName(provider);
        c.setServer(useServer ? instance.folder() : QString());
        c.setUserName(QStringLiteral("sa"));
        c.setPassword(QStringLiteral("Segredo#123"));
        c.setDatabase(database);
        QSignalSpy connectedSpy(&c, &Connection::connected);
        try {
            c.setConnected(true);
            QFAIL("the connection opened");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), message);
            QCOMPARE(e.number(), number);
            QVERIFY(!e.message().contains(QStringLiteral("Segredo")));
        }
        QVERIFY(!c.isConnected());
        QCOMPARE(connectedSpy.count(), 0);
    }

    void openingOnAFileFails()
    {
        TestInstance instance;
        const QString file = instance.folder() + QStringLiteral("/arquivo");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an instance");
        f.close();

        Connection c;
        c.setServer(file);
        QVERIFY_THROWS_EXCEPTION(DbError, c.setConnected(true));
        QVERIFY(!c.isConnected());
    }

    void connectionStringLeavesOutThePassword()
    {
        Connection c;
        c.setServer(QStringLiteral("/dados/loja"));
        c.setUserName(QStringLiteral("operador"));
        c.setPassword(QStringLiteral("Segredo#123"));
        c.setDatabase(QStringLiteral("Vendas"));
        const QString s = c.connectionString();
        QCOMPARE(s, QStringLiteral("Provider=Embutido;Server=/dados/loja;User ID=operador;Database=Vendas"));
        QVERIFY(!s.contains(QStringLiteral("Segredo")));
    }

    void copySettingsIncludesThePassword()
    {
        Connection a;
        a.setProviderName(QStringLiteral("Gravador"));
        a.setServer(QStringLiteral("srv"));
        a.setUserName(QStringLiteral("u"));
        a.setPassword(QStringLiteral("p@ss"));
        a.setDatabase(QStringLiteral("db"));
        Connection b;
        b.copySettingsFrom(a);
        QCOMPARE(b.providerName(), a.providerName());
        QCOMPARE(b.server(), a.server());
        QCOMPARE(b.userName(), a.userName());
        QCOMPARE(b.password(), QStringLiteral("p@ss"));
        QCOMPARE(b.database(), a.database());
        QVERIFY(!b.isConnected());
    }

    // Two connection objects on one session see each other's session state.
    void sharedSession_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QVariant>("expected");

        QTest::newRow("#temp table")
            << QStringLiteral("CREATE TABLE #Pendentes (Id int); INSERT INTO #Pendentes VALUES (7)")
            << QStringLiteral("SELECT Id FROM #Pendentes") << QVariant(qlonglong(7));
        QTest::newRow("SET DATEFORMAT")
            << QStringLiteral("SET DATEFORMAT dmy")
            << QStringLiteral("SELECT MONTH(CAST('03/12/2026' AS datetime))") << QVariant(qlonglong(12));
    }

    void sharedSession()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, probe);
        QFETCH(QVariant, expected);

        TestInstance instance;
        auto first = instance.connect();
        Connection second;
        QSignalSpy connectedSpy(&second, &Connection::connected);
        VT_TRY(second.assignConnect(*first));
        QVERIFY(second.isConnected());
        QCOMPARE(connectedSpy.count(), 1);
        QCOMPARE(second.server(), first->server());
        QCOMPARE(second.session(), first->session());

        VT_TRY(test::exec(*first, setUp));
        QVariant seen;
        VT_TRY(seen = test::scalar(second, probe));
        QCOMPARE(seen, expected);

        // A connection opened on its own has a session of its own.
        auto other = instance.connect();
        QVERIFY(other->session() != first->session());
        bool differs = false;
        try {
            differs = test::scalar(*other, probe) != expected;
        } catch (const DbError &) {
            differs = true;
        }
        QVERIFY(differs);

        // Closing one of the pair leaves the session open for the other.
        first->close();
        VT_TRY(seen = test::scalar(second, probe));
        QCOMPARE(seen, expected);
    }

    void sharingAClosedConnectionFails()
    {
        Connection closed;
        Connection c;
        QVERIFY_THROWS_EXCEPTION(DbError, c.assignConnect(closed));
        QVERIFY(!c.isConnected());
    }

    void selectDatabase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Loja");
        QTest::newRow("closing bracket") << QStringLiteral("Loja]Centro");
        QTest::newRow("blank") << QStringLiteral("Loja Norte");
    }

    void selectDatabase()
    {
        QFETCH(QString, name);
        TestInstance instance;
        auto c = instance.connect();
        QString quoted = name;
        quoted.replace(QStringLiteral("]"), QStringLiteral("]]"));
        VT_TRY(test::exec(*c, QStringLiteral("CREATE DATABASE [%1]").arg(quoted)));

        VT_TRY(c->selectDatabase(name));
        QCOMPARE(c->currentDatabase(), name);
        QCOMPARE(c->database(), name);
        QCOMPARE(test::scalar(*c, QStringLiteral("SELECT DB_NAME()")).toString(), name);

        // The database setting opens the next session there.
        auto again = instance.connect(name);
        QCOMPARE(again->currentDatabase(), name);

        // A USE run in a batch moves the session, and currentDatabase() follows it.
        VT_TRY(test::exec(*c, QStringLiteral("USE master")));
        QCOMPARE(c->currentDatabase(), QStringLiteral("master"));

        QVERIFY_THROWS_EXCEPTION(DbError, c->selectDatabase(QStringLiteral("Inexistente")));
        QCOMPARE(c->currentDatabase(), QStringLiteral("master"));
    }

    void registryFindsProvidersByName()
    {
        auto &registry = ProviderRegistry::instance();
        QVERIFY(!registry.names().isEmpty());
        QCOMPARE(registry.names().first(), QStringLiteral("Embutido"));
        QVERIFY(registry.find(QStringLiteral("embutido")));
        QVERIFY(!registry.find(QStringLiteral("Gravador")));

        auto recorder = std::make_shared<RecordingProvider>();
        registry.add(recorder);
        QVERIFY(registry.names().contains(QStringLiteral("Gravador")));
        QCOMPARE(registry.names().first(), QStringLiteral("Embutido"));

        Connection c;
        c.setProviderName(QStringLiteral("gravador"));
        c.setServer(QStringLiteral("srv01"));
        c.setUserName(QStringLiteral("u"));
        c.setPassword(QStringLiteral("p"));
        c.setDatabase(QStringLiteral("Loja"));
        try {
            c.setConnected(true);
            QFAIL("the provider's failure was not reported");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Servidor srv01 indisponível."));
            QCOMPARE(e.number(), 17);
        }
        QCOMPARE(recorder->opened, 1);
        QCOMPARE(recorder->lastSettings.server, QStringLiteral("srv01"));
        QCOMPARE(recorder->lastSettings.userName, QStringLiteral("u"));
        QCOMPARE(recorder->lastSettings.password, QStringLiteral("p"));
        QCOMPARE(recorder->lastSettings.database, QStringLiteral("Loja"));
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "test_connection.moc"
