// The main window configured for SQL Server with no server to be reached: one message with the
// driver's text, an orange indicator, and the password nowhere in sight.
#include "mainwindowfixture.h"

#include "ui/panelbutton.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantiro;
using namespace vantiro::app;
using app::test::MainWindowFixture;

namespace {

// A TCP port on 127.0.0.1 with nothing listening: the driver is refused at once.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                 && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? ntohs(addr.sin_port) : 0;
}

} // namespace

class TestSqlServerConnect : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;

    void writeConfig(const QString &lines)
    {
        QFile file(f->configPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.toUtf8());
    }

private slots:
    void init() { f = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f.reset(); }

    void unreachableServerShowsOneMessageAndStaysOrange()
    {
        const int port = closedPort();
        QVERIFY(port > 0);
        const QString password = QStringLiteral("Segredo#2026");
        writeConfig(QStringLiteral("[PARAMETROS]\nPROVEDOR=SQL Server\nSERVIDOR=127.0.0.1,%1\nUSUARIO=sa\nSENHA=%2\n"
                                   "CRIPTOGRAFIA=require\n")
                        .arg(port)
                        .arg(password));

        TFrmPrincipal &w = f->start();
        QCOMPARE(f->takeBoxes(),
                 QStringList{QStringLiteral("plain: Erro ao conectar-se no banco de dados: "
                                            "Unable to connect: Adaptive Server is unavailable or does not exist")});
        QCOMPARE(w.PnlConectarBase->color(), TFrmPrincipal::CorDesconectado);
        QVERIFY(!w.conectado());
        QVERIFY(!w.Gerais);
        QVERIFY(data::Conexao);
        QVERIFY(!data::Conexao->isConnected());
        QCOMPARE(data::Conexao->providerName(), QStringLiteral("SQL Server"));
        QCOMPARE(data::Conexao->server(), QStringLiteral("127.0.0.1,%1").arg(port));
        QVERIFY(!data::Conexao->connectionString().contains(password));
        QCOMPARE(data::Conexao->encryption(), QStringLiteral("require"));

        // Pressing "Conectar" again tries again, with the same single message.
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        const QStringList again = f->takeBoxes();
        QCOMPARE(again.size(), 1);
        QVERIFY(!again[0].contains(password));
        QCOMPARE(w.PnlConectarBase->color(), TFrmPrincipal::CorDesconectado);
    }

    void badServerNotationIsAConnectionFailure()
    {
        writeConfig(QStringLiteral("[PARAMETROS]\nPROVEDOR=SQL Server\nSERVIDOR=localhost,porta\nUSUARIO=sa\nSENHA=x\n"));
        TFrmPrincipal &w = f->start();
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Erro ao conectar-se no banco de dados: "
                                                            "Porta inválida no servidor \"localhost,porta\".")});
        QCOMPARE(w.PnlConectarBase->color(), TFrmPrincipal::CorDesconectado);
    }
};

QTEST_MAIN(TestSqlServerConnect)
#include "test_sqlserverconnect.moc"
