// What is particular to SQL Server through FreeTDS, without a server: the server notations turned
// into a connection string, the driver's prefixes taken off messages, @Name turned into ?, and the
// provider's failure on a port where nothing listens.
#include "data/dberror.h"
#include "data/providerregistry.h"
#include "data/sqlserver/freetds.h"
#include "data/sqlserver/namedparameters.h"

#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vantiro::data;
using namespace vantiro::data::sqlserver;

namespace {

// A TCP port on 127.0.0.1 that was free a moment ago and has nothing listening on it now.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(addr.sin_port);
}

} // namespace

class TestSqlServerText : public QObject {
    Q_OBJECT

private slots:
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<QString>("expected"); // "!" + start of the error when refused

        const QString tail = QStringLiteral(";Encryption=require;TextSize=2147483647;APP=Vantiro");
        QTest::newRow("host and port") << "localhost,1433" << "sa" << "" << "" << ""
                                       << "Driver=FreeTDS;Server=localhost;Port=1433;UID=sa;PWD=" + tail;
        QTest::newRow("blanks around the parts") << " srv01 , 1500 " << "sa" << "x" << "" << ""
                                                 << "Driver=FreeTDS;Server=srv01;Port=1500;UID=sa;PWD=x" + tail;
        QTest::newRow("named instance") << "srv01\\SQLEXPRESS" << "loja" << "x" << "" << ""
                                        << "Driver=FreeTDS;Server=srv01\\SQLEXPRESS;UID=loja;PWD=x" + tail;
        QTest::newRow("instance and port: the port wins") << "srv01\\SQLEXPRESS,1501" << "sa" << "x" << "" << ""
                                                          << "Driver=FreeTDS;Server=srv01;Port=1501;UID=sa;PWD=x" + tail;
        QTest::newRow("bare host") << "10.0.0.5" << "sa" << "x" << "" << ""
                                   << "Driver=FreeTDS;Server=10.0.0.5;UID=sa;PWD=x" + tail;
        QTest::newRow("dot is this machine") << ".\\SQLEXPRESS" << "sa" << "x" << "" << ""
                                             << "Driver=FreeTDS;Server=localhost\\SQLEXPRESS;UID=sa;PWD=x" + tail;
        QTest::newRow("(local) is this machine") << "(LOCAL),1433" << "sa" << "x" << "" << ""
                                                 << "Driver=FreeTDS;Server=localhost;Port=1433;UID=sa;PWD=x" + tail;
        QTest::newRow("database") << "srv,1433" << "sa" << "x" << "QN_Principal" << ""
                                  << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD=x;Database=QN_Principal" + tail;
        QTest::newRow("password with ; and =") << "srv,1433" << "sa" << "a;b=c" << "" << ""
                                               << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD={a;b=c}" + tail;
        QTest::newRow("password with = and braces") << "srv,1433" << "sa" << "a=b}{c}" << "" << ""
                                                    << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD=a=b}{c}" + tail;
        QTest::newRow("password starting with a brace") << "srv,1433" << "sa" << "{abc" << "" << ""
                                                        << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD={{abc}" + tail;
        QTest::newRow("password with blanks at its ends") << "srv,1433" << "sa" << " pw " << "" << ""
                                                          << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD={ pw }" + tail;
        QTest::newRow("user trying to add an attribute") << "srv,1433" << "sa;Database=master" << "x" << "" << ""
                                                         << "Driver=FreeTDS;Server=srv;Port=1433;UID={sa;Database=master};PWD=x" + tail;
        QTest::newRow("encryption required") << "srv,1433" << "sa" << "x" << "" << " REQUIRE "
                                             << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD=x;Encryption=require;"
                                                "TextSize=2147483647;APP=Vantiro";
        QTest::newRow("encryption requested, for old servers") << "srv,1433" << "sa" << "x" << "" << "Request"
                                                               << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD=x;"
                                                                  "Encryption=request;TextSize=2147483647;APP=Vantiro";
        QTest::newRow("encryption off") << "srv,1433" << "sa" << "x" << "" << "off"
                                        << "Driver=FreeTDS;Server=srv;Port=1433;UID=sa;PWD=x;Encryption=off;"
                                           "TextSize=2147483647;APP=Vantiro";
        QTest::newRow("unknown encryption") << "srv,1433" << "sa" << "x" << "" << "sim"
                                            << "!Valor de CRIPTOGRAFIA desconhecido: \"sim\"";
        QTest::newRow("port not a number") << "srv,abc" << "sa" << "x" << "" << "" << "!Porta inválida";
        QTest::newRow("port zero") << "srv,0" << "sa" << "x" << "" << "" << "!Porta inválida";
        QTest::newRow("port too big") << "srv,65536" << "sa" << "x" << "" << "" << "!Porta inválida";
        QTest::newRow("port without host") << ",1433" << "sa" << "x" << "" << "" << "!Servidor sem nome de máquina";
        QTest::newRow("password the driver cannot read") << "srv,1433" << "sa" << "a};b" << "" << ""
                                                         << "!O driver ODBC não aceita";
        QTest::newRow("braces and blanks") << "srv,1433" << "sa" << " a}" << "" << "" << "!O driver ODBC não aceita";
    }

    void connectionStrings()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(QString, encryption);
        QFETCH(QString, expected);
        ConnectionSettings s{server, user, password, database, encryption};
        if (expected.startsWith(QLatin1Char('!'))) {
            try {
                connectionString(s);
                QFAIL("a connection string was built");
            } catch (const DbError &e) {
                QVERIFY2(e.message().startsWith(expected.mid(1)), qPrintable(e.message()));
                if (!password.isEmpty())
                    QVERIFY(!e.message().contains(password));
            }
        } else {
            QCOMPARE(connectionString(s), expected);
        }
    }

    void messagesLoseTheDriversPrefixes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server error") << "[FreeTDS][SQL Server]Invalid object name 'Nada'." << "Invalid object name 'Nada'.";
        QTest::newRow("login") << "[FreeTDS][SQL Server]Login failed for user 'sa'." << "Login failed for user 'sa'.";
        QTest::newRow("driver manager") << "[unixODBC][Driver Manager]Data source name not found and no default driver specified"
                                        << "Data source name not found and no default driver specified";
        QTest::newRow("brackets later stay") << "[FreeTDS][SQL Server]Invalid column name '[x]'." << "Invalid column name '[x]'.";
        QTest::newRow("no prefix") << "Violation of PRIMARY KEY constraint 'PK_rb_table'." << "Violation of PRIMARY KEY constraint 'PK_rb_table'.";
        QTest::newRow("unclosed bracket") << "[FreeTDS oops" << "[FreeTDS oops";
        QTest::newRow("surrounding blanks") << "  [FreeTDS][SQL Server] Texto.\n" << "Texto.";
    }

    void messagesLoseTheDriversPrefixes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(cleanMessage(text), expected);
    }

    void namedParametersBecomeMarkers_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("bound");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("in order") << "select @a, @b" << QStringList{"a", "b"} << "select ?, ?" << QStringList{"a", "b"};
        QTest::newRow("same name twice, any case")
            << "select 1 where x = @Nome or y LIKE '%' + @NOME + '%'" << QStringList{"Nome"}
            << "select 1 where x = ? or y LIKE '%' + ? + '%'" << QStringList{"Nome", "Nome"};
        QTest::newRow("inside strings") << "select '@a', N'x''@a', @a" << QStringList{"a"}
                                        << "select '@a', N'x''@a', ?" << QStringList{"a"};
        QTest::newRow("inside comments") << "select 1 -- @a\n/* @a /* @a */ @a */ + @a" << QStringList{"a"}
                                         << "select 1 -- @a\n/* @a /* @a */ @a */ + ?" << QStringList{"a"};
        QTest::newRow("inside identifiers") << "select [@a], \"@a\", [x]]@a] from t where c = @a" << QStringList{"a"}
                                            << "select [@a], \"@a\", [x]]@a] from t where c = ?" << QStringList{"a"};
        QTest::newRow("system functions") << "select @@ROWCOUNT, @rowcount" << QStringList{"ROWCOUNT"}
                                          << "select @@ROWCOUNT, ?" << QStringList{"ROWCOUNT"};
        QTest::newRow("declared variables stay") << "declare @n int; set @n = @a; select @n" << QStringList{"a"}
                                                 << "declare @n int; set @n = ?; select @n" << QStringList{"a"};
        QTest::newRow("longer names are other names") << "select @ab, @a_1, @a" << QStringList{"a"}
                                                      << "select @ab, @a_1, ?" << QStringList{"a"};
        QTest::newRow("at sign inside a name") << "select x@a from t where y=@a" << QStringList{"a"}
                                               << "select x@a from t where y=?" << QStringList{"a"};
        QTest::newRow("unterminated string") << "select @a, '@a" << QStringList{"a"} << "select ?, '@a" << QStringList{"a"};
        QTest::newRow("nothing bound") << "select @a" << QStringList{} << "select @a" << QStringList{};
        QTest::newRow("accented name") << "select @Descrição" << QStringList{"descrição"} << "select ?" << QStringList{"descrição"};
    }

    void namedParametersBecomeMarkers()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, bound);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const PositionalSql p = toPositional(sql, bound);
        QCOMPARE(p.sql, expected);
        QCOMPARE(p.names, names);
    }

    void providerIsRegistered()
    {
        auto provider = ProviderRegistry::instance().find(QStringLiteral("sql server"));
        QVERIFY(provider);
        QCOMPARE(provider->name(), QStringLiteral("SQL Server"));
        QVERIFY(ProviderRegistry::instance().names().contains(QStringLiteral("SQL Server")));
    }

    // The real FreeTDS driver through unixODBC, refused at once on a closed port.
    void unreachableServerGivesTheDriversMessage()
    {
        const int port = closedPort();
        QVERIFY(port > 0);
        auto provider = ProviderRegistry::instance().provider(QStringLiteral("SQL Server"));
        const QString password = QStringLiteral("segredo-Xyz-123");
        ConnectionSettings s{QStringLiteral("127.0.0.1,%1").arg(port), QStringLiteral("sa"), password, QString(), QString()};
        try {
            provider->openSession(s);
            QFAIL("connected to a closed port");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to connect: Adaptive Server is unavailable or does not exist"));
            QVERIFY(!e.message().contains(password));
            QVERIFY(e.number() != 0);
        }
    }
};

QTEST_GUILESS_MAIN(TestSqlServerText)
#include "test_sqlserver_text.moc"
