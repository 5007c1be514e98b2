// Runs the real vantiro-sql binary against a fresh instance folder and checks what it prints.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef VANTIRO_SQL_BINARY
#error "VANTIRO_SQL_BINARY must name the vantiro-sql executable"
#endif

namespace {

struct RunResult {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

RunResult runTool(const QStringList &args, const QByteArray &input = {},
                  const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VANTIRO_SQL_BINARY), args);
    RunResult r;
    if (!p.waitForStarted(30000)) return r;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    r.finished = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A TCP port on 127.0.0.1 with nothing listening: a SQL Server connection there is refused at once.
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

class TestVantiroSql : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString instance_;

    RunResult sql(const QString &batch, const QStringList &extra = {QStringLiteral("--csv")})
    {
        return runTool(QStringList{"--instance", instance_, "-Q", batch} + extra);
    }

    // Runs a batch that must succeed and returns its standard output.
    QString ok(const QString &batch, const QStringList &extra = {QStringLiteral("--csv")})
    {
        RunResult r = sql(batch, extra);
        if (!r.finished || r.exitCode != 0)
            qWarning().noquote() << "batch failed:" << batch << "\nstderr:" << r.err;
        return r.exitCode == 0 ? r.out : QStringLiteral("<failed: %1>").arg(r.err.trimmed());
    }

private slots:
    void init()
    {
        QVERIFY(tmp_.isValid());
        instance_ = tmp_.path() + QStringLiteral("/inst-") + QString::number(++counter_);
    }

    void createsMissingInstanceFolder()
    {
        QString nested = tmp_.path() + "/a/b/inst";
        RunResult r = runTool({"--instance", nested, "-Q", "SELECT 1 AS um", "--csv"});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("um\n1\n"));
        QVERIFY(QFileInfo(nested).isDir());
        QVERIFY(QFileInfo::exists(nested + "/master.mdf"));
    }

    void csvOutput_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("expected");

        QTest::newRow("int and text") << "SELECT 1 AS a, 'x' AS b" << "a,b\n1,x\n";
        QTest::newRow("comma quoted") << "SELECT 'a,b' AS c" << "c\n\"a,b\"\n";
        QTest::newRow("inner quotes doubled") << "SELECT 'say \"hi\"' AS c" << "c\n\"say \"\"hi\"\"\"\n";
        QTest::newRow("line feed quoted") << "SELECT 'one\ntwo' AS c" << "c\n\"one\ntwo\"\n";
        QTest::newRow("carriage return quoted") << "SELECT 'one\rtwo' AS c" << "c\n\"one\rtwo\"\n";
        QTest::newRow("apostrophe not quoted") << "SELECT 'd''Avila' AS c" << "c\nd'Avila\n";
        QTest::newRow("header quoted") << "SELECT 1 AS [x,y]" << "\"x,y\"\n1\n";
        QTest::newRow("null is empty") << "SELECT NULL AS n, 2 AS d, NULL AS m" << "n,d,m\n,2,\n";
        QTest::newRow("empty string is empty too") << "SELECT '' AS e, 'z' AS z" << "e,z\n,z\n";
        QTest::newRow("money four decimals") << "SELECT CAST(1.5 AS money) AS m" << "m\n1.5000\n";
        QTest::newRow("negative money") << "SELECT CAST(-12.5 AS money) AS m" << "m\n-12.5000\n";
        QTest::newRow("decimal scale") << "SELECT CAST(3.14159 AS decimal(10,2)) AS d" << "d\n3.14\n";
        QTest::newRow("datetime") << "SELECT CAST('2026-12-14T10:30:00' AS datetime) AS d"
                                  << "d\n2026-12-14 10:30:00.000\n";
        QTest::newRow("two result sets") << "SELECT 1 AS a; SELECT 'b' AS b, 2 AS c" << "a\n1\n\nb,c\nb,2\n";
        QTest::newRow("empty result set keeps header")
            << "SELECT 1 AS a WHERE 1 = 0; SELECT 2 AS b" << "a\n\nb\n2\n";
        QTest::newRow("statements without results print nothing")
            << "CREATE TABLE T (n int, s varchar(10)); INSERT INTO T VALUES (1, 'um'); "
               "INSERT INTO T VALUES (2, NULL); SELECT n, s FROM T ORDER BY n"
            << "n,s\n1,um\n2,\n";
        QTest::newRow("money column") << "CREATE TABLE P (v money); INSERT INTO P VALUES (12.5); "
                                         "INSERT INTO P VALUES (0.1); SELECT v FROM P ORDER BY v"
                                      << "v\n0.1000\n12.5000\n";
    }

    void csvOutput()
    {
        QFETCH(QString, batch);
        QFETCH(QString, expected);
        RunResult r = sql(batch);
        QVERIFY(r.finished);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
    }

    void plainOutput_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text left, numbers right")
            << "SELECT 5 AS numero, 'xy' AS t" << "numero t\n------ --\n     5 xy\n\n(1 rows affected)\n";
        QTest::newRow("null shown in text column")
            << "SELECT CAST(NULL AS varchar(10)) AS valor, 'a' AS b" << "valor b\n----- -\nNULL  a\n\n(1 rows affected)\n";
        QTest::newRow("null shown in number column")
            << "SELECT CAST(NULL AS int) AS valor" << "valor\n-----\n NULL\n\n(1 rows affected)\n";
        QTest::newRow("money aligned")
            << "CREATE TABLE P (v money); INSERT INTO P VALUES (12.5); INSERT INTO P VALUES (100); "
               "SELECT v FROM P ORDER BY v"
            << "(1 rows affected)\nv\n--------\n 12.5000\n100.0000\n\n(2 rows affected)\n";
        QTest::newRow("no rows") << "SELECT 1 AS a WHERE 1 = 0" << "a\n-\n\n(0 rows affected)\n";
    }

    void plainOutput()
    {
        QFETCH(QString, batch);
        QFETCH(QString, expected);
        RunResult r = sql(batch, {});
        QVERIFY(r.finished);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, expected);
    }

    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expectedErr");

        QTest::newRow("missing table") << QStringList{"-Q", "SELECT * FROM NoSuchTable"}
                                       << "Msg 208: Invalid object name 'NoSuchTable'.\n";
        QTest::newRow("divide by zero") << QStringList{"-Q", "SELECT 1/0 AS x"}
                                        << "Msg 8134: Divide by zero error encountered.\n";
        QTest::newRow("missing database") << QStringList{"-d", "Nada", "-Q", "SELECT 1 AS x"}
                                          << "Msg 911: Database 'Nada' does not exist. Make sure "
                                             "that the name is entered correctly.\n";
        QTest::newRow("conversion") << QStringList{"-Q", "SELECT CAST('abc' AS int) AS x"}
                                    << "Msg 245: Conversion failed when converting the varchar value "
                                       "'abc' to data type int.\n";
    }

    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expectedErr);
        RunResult r = runTool(QStringList{"--instance", instance_, "--csv"} + args);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, expectedErr);
        QCOMPARE(r.out, QString());
    }

    void errorAfterFirstResultSetKeepsIt()
    {
        RunResult r = sql("SELECT 1 AS a; SELECT * FROM Ausente");
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QStringLiteral("a\n1\n"));
        QCOMPARE(r.err, QStringLiteral("Msg 208: Invalid object name 'Ausente'.\n"));
    }

    // As on SQL Server, an error that ends only its statement is printed and the batch goes on;
    // one that ends the batch stops it.
    void statementErrorLetsTheBatchGoOn()
    {
        RunResult r = sql("DECLARE @i int; SET @i = 1 / 0; SELECT 2 AS b");
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QStringLiteral("b\n2\n"));
        QCOMPARE(r.err, QStringLiteral("Msg 8134: Divide by zero error encountered.\n"));
        RunResult stopped = sql("DECLARE @i int; SET @i = CAST('x' AS int); SELECT 2 AS b");
        QCOMPARE(stopped.exitCode, 1);
        QCOMPARE(stopped.out, QString());
        QCOMPARE(stopped.err,
                 QStringLiteral("Msg 245: Conversion failed when converting the varchar value 'x' to data type int.\n"));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no instance") << QStringList{"-Q", "SELECT 1"};
        QTest::newRow("unknown flag") << QStringList{"--instance", "x", "--bogus"};
        QTest::newRow("missing value") << QStringList{"--instance", "x", "-Q"};
        QTest::newRow("both Q and i") << QStringList{"--instance", "x", "-Q", "SELECT 1", "-i", "f.sql"};
        QTest::newRow("instance and server") << QStringList{"--instance", "x", "-S", "srv", "-U", "sa", "-Q", "SELECT 1"};
        QTest::newRow("server without login") << QStringList{"-S", "srv", "-Q", "SELECT 1"};
        QTest::newRow("login without server") << QStringList{"--instance", "x", "-U", "sa", "-Q", "SELECT 1"};
        QTest::newRow("password without server") << QStringList{"--instance", "x", "-P", "pw", "-Q", "SELECT 1"};
    }

    void badArguments()
    {
        QFETCH(QStringList, args);
        RunResult r = runTool(args);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains("Usage: vantiro-sql"), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    void helpNamesTheServerOptions()
    {
        RunResult r = runTool({"--help"});
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 0);
        for (const char *part : {"-S SERVER", "-U LOGIN", "-P PASSWORD", "VANTIRO_SQL_PASSWORD", "host\\instance"})
            QVERIFY2(r.out.contains(QLatin1String(part)), part);
    }

    // SQL Server through FreeTDS, refused on a closed port: the driver's message as an error, and
    // the password, whether from the environment or from -P, printed nowhere.
    void unreachableServer_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("password in the environment") << true;
        QTest::newRow("password as -P") << false;
    }

    void unreachableServer()
    {
        QFETCH(bool, fromEnvironment);
        const int port = closedPort();
        QVERIFY(port > 0);
        const QString password = QStringLiteral("Senha-Secreta-42");
        QStringList args{"-S", QStringLiteral("127.0.0.1,%1").arg(port), "-U", "sa", "-Q", "SELECT 1", "--csv"};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (fromEnvironment)
            env.insert(QStringLiteral("VANTIRO_SQL_PASSWORD"), password);
        else
            args << "-P" << password;
        RunResult r = runTool(args, {}, env);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err, QStringLiteral("Msg 20009: Unable to connect: Adaptive Server is unavailable or does not exist\n"));
        QVERIFY(!r.err.contains(password));
    }

    // The exact call the application's set-up makes, followed by work on the new database.
    void createDatabaseThenUseIt()
    {
        const QString dir = instance_;
        const QString create =
            QStringLiteral("CREATE DATABASE Loja ON (NAME = Loja_dat, FILENAME = '%1/Loja.mdf') "
                           "LOG ON (NAME = Loja_log, FILENAME = '%1/Loja_Log.ldf'); "
                           "SELECT name FROM sys.databases WHERE name = 'Loja'")
                .arg(dir);
        RunResult r = runTool({"--instance", dir, "-Q", create, "--csv"});
        QVERIFY(r.finished);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("name\nLoja\n"));
        QVERIFY(QFileInfo::exists(dir + "/Loja.mdf"));

        QCOMPARE(ok("CREATE TABLE Itens (n int, d varchar(20)); INSERT INTO Itens VALUES (7, 'sete'); "
                    "SELECT n, d FROM Itens",
                    {"-d", "Loja", "--csv"}),
                 QStringLiteral("n,d\n7,sete\n"));
        // The table went into Loja, not into master.
        QCOMPARE(ok("SELECT n FROM Loja..Itens"), QStringLiteral("n\n7\n"));
        RunResult inMaster = sql("SELECT n FROM Itens");
        QCOMPARE(inMaster.exitCode, 1);
        QCOMPARE(inMaster.err, QStringLiteral("Msg 208: Invalid object name 'Itens'.\n"));
        // Creating it again is refused.
        RunResult again = runTool({"--instance", dir, "-Q", "CREATE DATABASE Loja", "--csv"});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.startsWith("Msg 1801: "), qPrintable(again.err));
    }

    void databaseNamesAreBracketed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("space") << "Minha Loja" << "[Minha Loja]";
        QTest::newRow("closing bracket") << "Loja]X" << "[Loja]]X]";
    }

    void databaseNamesAreBracketed()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(ok("CREATE DATABASE " + quoted), QString());
        QCOMPARE(ok("CREATE TABLE T (v int); INSERT INTO T VALUES (3); SELECT v FROM T", {"-d", name, "--csv"}),
                 QStringLiteral("v\n3\n"));
    }

    void standardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("expected");

        QTest::newRow("batches split by GO")
            << QByteArray("SELECT 1 AS a\nGO\nSELECT 2 AS b\n  go  \n") << 0 << "a\n1\n\nb\n2\n";
        QTest::newRow("batch spans lines")
            << QByteArray("SELECT 1 AS a,\n  2 AS b\nGO\n") << 0 << "a,b\n1,2\n";
        QTest::newRow("last batch runs at end of input") << QByteArray("SELECT 3 AS c\n") << 0 << "c\n3\n";
        QTest::newRow("GO with a count repeats")
            << QByteArray("SELECT 4 AS d\nGO 2\n") << 0 << "d\n4\n\nd\n4\n";
        QTest::newRow("exit stops reading")
            << QByteArray("SELECT 1 AS a\nGO\nexit\nSELECT 2 AS b\nGO\n") << 0 << "a\n1\n";
        QTest::newRow("quit discards unsent lines")
            << QByteArray("SELECT 1 AS a\nquit\n") << 0 << "";
        QTest::newRow("a line starting with go is not GO")
            << QByteArray("SELECT 6 AS\ngoal\nGO\n") << 0 << "goal\n6\n";
        QTest::newRow("session state carries over")
            << QByteArray("CREATE TABLE T (v int)\nGO\nINSERT INTO T VALUES (9)\nGO\nSELECT v FROM T\nGO\n") << 0
            << "v\n9\n";
        QTest::newRow("error stops a script")
            << QByteArray("SELECT 1 AS a\nGO\nSELECT * FROM Nada\nGO\nSELECT 2 AS b\nGO\n") << 1 << "a\n1\n";
    }

    void standardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, expected);
        RunResult r = runTool({"--instance", instance_, "--csv"}, input);
        QVERIFY(r.finished);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, expected);
        if (exitCode == 0) QCOMPARE(r.err, QString());
        else QCOMPARE(r.err, QStringLiteral("Msg 208: Invalid object name 'Nada'.\n"));
    }

    void inputFile()
    {
        QFile f(tmp_.path() + "/script.sql");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("CREATE TABLE Cores (nome varchar(20))\nGO\n"
                "INSERT INTO Cores VALUES ('azul')\nINSERT INTO Cores VALUES ('verde')\nGO\n"
                "SELECT nome FROM Cores ORDER BY nome\nGO\nSELECT COUNT(*) AS total FROM Cores\n");
        f.close();
        RunResult r = runTool({"--instance", instance_, "-i", f.fileName(), "--csv"});
        QVERIFY(r.finished);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("nome\nazul\nverde\n\ntotal\n2\n"));

        RunResult missing = runTool({"--instance", instance_, "-i", tmp_.path() + "/none.sql"});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.err.contains("none.sql"));
    }

    // A scheduled job backs up and restores with plain batches; the messages go to standard error
    // with --csv, a refused restore exits 1 with SQL Server's number.
    void backupAndRestoreBatches()
    {
        const QString bak = tmp_.path() + QStringLiteral("/loja-%1.bak").arg(counter_);
        QCOMPARE(ok("CREATE DATABASE Loja; USE Loja; CREATE TABLE Itens (n int); INSERT INTO Itens VALUES (1)"), QString());
        RunResult b = sql(QStringLiteral("BACKUP DATABASE Loja TO DISK = '%1' WITH INIT, NAME = 'noturna'").arg(bak));
        QCOMPARE(b.exitCode, 0);
        QCOMPARE(b.out, QString());
        QVERIFY2(b.err.contains(QStringLiteral("BACKUP DATABASE successfully processed ")), qPrintable(b.err));
        QCOMPARE(ok(QStringLiteral("RESTORE HEADERONLY FROM DISK = '%1'").arg(bak)).section('\n', 1, 1).section(',', 0, 0),
                 QStringLiteral("noturna"));
        QCOMPARE(ok("INSERT INTO Loja..Itens VALUES (2)"), QString());
        RunResult refused = sql(QStringLiteral("RESTORE DATABASE Loja FROM DISK = '%1'").arg(bak));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.startsWith(QStringLiteral("Msg 3159: ")), qPrintable(refused.err));
        RunResult r = sql(QStringLiteral("RESTORE DATABASE Loja FROM DISK = '%1' WITH REPLACE; SELECT n FROM Loja..Itens").arg(bak));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("n\n1\n"));
    }

private:
    int counter_ = 0;
};

QTEST_GUILESS_MAIN(TestVantiroSql)
#include "test_vantiro_sql.moc"
