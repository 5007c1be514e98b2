// The shared connection: one object for the whole run, (re)connected from the configuration file,
// a failure reported once and never passed on.
#include "data/connectionsingleton.h"
#include "data/query.h"
#include "shellfixture.h"
#include "testinstance.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::ShellFixture;

namespace {

QByteArray config(const QString &baseFolder, const QByteArray &password = {}, const QByteArray &extra = {})
{
    return "[PARAMETROS]\nSERVIDOR=localhost,1433\nUSUARIO=sa\nSENHA=" + password + "\nPASTA_BASE=" +
           baseFolder.toUtf8() + "\n" + extra;
}

} // namespace

class TestConnectionSingleton : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // the shared connection outlives each test; the test's instance folder does not
        if (Conexao)
            Conexao->close();
    }

    void oneObjectReconnectedInPlace()
    {
        ShellFixture fx;
        const QString base = fx.folder() + QStringLiteral("/base/");
        fx.writeConfig(config(base));

        TConnectionSingleton *first = TConnectionSingleton::GetInstance();
        Conexao = first;
        QVERIFY(first->isConnected());
        QCOMPARE(first->providerName(), QStringLiteral("Embutido"));
        QCOMPARE(first->server(), base);
        QCOMPARE(first->userName(), QStringLiteral("sa"));
        QCOMPARE(first->password(), QString()); // an empty SENHA sends an empty password
        QVERIFY(QFile::exists(base + QStringLiteral("master.mdf")));
        QCOMPARE(first->currentDatabase(), QStringLiteral("master"));

        VT_TRY(test::exec(*first, QStringLiteral("CREATE DATABASE QN_Teste")));
        first->selectDatabase(QStringLiteral("QN_Teste"));
        Query kept(first);
        kept.setSql(QStringLiteral("SELECT DB_NAME()"));

        TConnectionSingleton *second = TConnectionSingleton::GetInstance();
        QCOMPARE(second, first);
        QVERIFY(second->isConnected());
        QCOMPARE(second->currentDatabase(), QStringLiteral("master")); // back on the login's default
        QCOMPARE(kept.connection(), static_cast<Connection *>(second));
        VT_TRY(kept.open());
        QCOMPARE(kept.value(0).toString(), QStringLiteral("master"));
        QVERIFY(fx.notifier.messages.isEmpty());
    }

    void failureIsReportedOnceThenFixed_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("blockBaseFolder");
        QTest::addColumn<QString>("reason");

        QTest::newRow("instance folder cannot be made") << QByteArray() << true << "Cannot create the instance folder";
        QTest::newRow("unknown provider") << QByteArray("PROVEDOR=Oracle\n") << false
                                          << "Provedor de banco de dados desconhecido: \"Oracle\".";
    }

    void failureIsReportedOnceThenFixed()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, blockBaseFolder);
        QFETCH(QString, reason);

        ShellFixture fx;
        QString base = fx.folder() + QStringLiteral("/base/");
        if (blockBaseFolder) {
            QFile blocker(fx.folder() + QStringLiteral("/arquivo"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            base = fx.folder() + QStringLiteral("/arquivo/base/");
        }
        fx.writeConfig(config(base, "segredo-da-loja", extra));

        TConnectionSingleton *c = nullptr;
        try {
            c = Conexao = TConnectionSingleton::GetInstance();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("the failure left GetInstance: ") + QString::fromUtf8(e.what())));
        }
        QVERIFY(!c->isConnected());
        QCOMPARE(fx.notifier.messages.size(), 1);
        const QString message = fx.notifier.messages.first();
        const QString prefix = QStringLiteral("plain: Erro ao conectar-se no banco de dados: ");
        QVERIFY2(message.startsWith(prefix + reason), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("segredo")), "the password must never be shown");
        QCOMPARE(c->password(), QStringLiteral("segredo-da-loja")); // the new settings stay in place

        // the installer fixes the file; asking again connects without a restart
        fx.writeConfig(config(fx.folder() + QStringLiteral("/certa/")));
        QCOMPARE(TConnectionSingleton::GetInstance(), c);
        QVERIFY(c->isConnected());
        QCOMPARE(c->server(), fx.folder() + QStringLiteral("/certa/"));
        QCOMPARE(c->password(), QString());
        QCOMPARE(fx.notifier.messages.size(), 1);
    }

    void configurationErrorsReachTheCaller()
    {
        ShellFixture fx;
        QFile blocker(fx.folder() + QStringLiteral("/arquivo"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        TIniReaderSingleton::setFolderForTesting(fx.folder() + QStringLiteral("/arquivo/config"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TConnectionSingleton::GetInstance());
        QVERIFY(fx.notifier.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConnectionSingleton)
#include "test_connectionsingleton.moc"
