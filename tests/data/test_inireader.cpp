// The configuration file: written with its defaults when missing, read without regard to case.
#include "data/inireader.h"
#include "shellfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include <stdexcept>

using namespace vantiro::data;
using vantiro::data::test::ShellFixture;

namespace {

const QByteArray kDefaults = "[PARAMETROS]\n"
                             "SERVIDOR=localhost,1433\n"
                             "USUARIO=sa\n"
                             "SENHA=\n"
                             "FENZORA_API_URL=\n"
                             "QUENOR_API_URL=\n";

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the process umask for one scope.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

} // namespace

class TestIniReader : public QObject {
    Q_OBJECT

private slots:
    void missingFileIsWrittenWithDefaultsAndOpened()
    {
        ShellFixture fx;
        Umask permissive(0); // the file must be private by itself, not thanks to the umask

        TIniReaderSingleton *reader = nullptr;
        try {
            reader = &TIniReaderSingleton::GetInstance();
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        QCOMPARE(reader->filePath(), fx.configPath());
        QCOMPARE(contents(fx.configPath()), kDefaults);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(fx.configPath()).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QCOMPARE(fx.opened, QStringList{fx.configPath() + QStringLiteral(" (minimised)")});

        QCOMPARE(reader->ReadValue(QStringLiteral("PARAMETROS"), QStringLiteral("SERVIDOR")),
                 QStringLiteral("localhost,1433"));
        QCOMPARE(reader->ReadValue(QStringLiteral("PARAMETROS"), QStringLiteral("USUARIO")), QStringLiteral("sa"));
        QCOMPARE(reader->ReadValue(QStringLiteral("PARAMETROS"), QStringLiteral("SENHA")), QString());
        QVERIFY(fx.notifier.messages.isEmpty());

        // present: left alone, the editor is not opened again
        fx.writeConfig("[PARAMETROS]\nSERVIDOR=outro\n");
        QCOMPARE(&TIniReaderSingleton::GetInstance(), reader);
        QCOMPARE(contents(fx.configPath()), QByteArray("[PARAMETROS]\nSERVIDOR=outro\n"));
        QCOMPARE(fx.opened.size(), 1);

        // deleted while running: written again and opened again on the next request
        QVERIFY(QFile::remove(fx.configPath()));
        TIniReaderSingleton::GetInstance();
        QCOMPARE(contents(fx.configPath()), kDefaults);
        QCOMPARE(fx.opened.size(), 2);
    }

    void fileLivesBesideTheExecutable()
    {
        ShellFixture fx;
        TIniReaderSingleton::setFolderForTesting(QString());
        const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Fenzora.Config.ini"));
        const bool existed = QFile::exists(expected);
        const QString oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(fx.folder()));
        try {
            QCOMPARE(TIniReaderSingleton::GetInstance().filePath(), expected);
        } catch (const std::exception &e) {
            QDir::setCurrent(oldCurrent);
            QFAIL(e.what());
        }
        QDir::setCurrent(oldCurrent);
        QVERIFY(QFile::exists(expected));
        QVERIFY(!QFile::exists(fx.configPath()));
        if (!existed)
            QFile::remove(expected);
    }

    void readValue_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QByteArray upper = "[PARAMETROS]\nSERVIDOR=srv01,1433\nUSUARIO=loja\nSENHA=s3nh@\n";
        QTest::newRow("as written") << upper << "PARAMETROS" << "USUARIO" << "loja";
        QTest::newRow("names asked in lower case") << upper << "parametros" << "servidor" << "srv01,1433";
        QTest::newRow("names written in lower case")
            << QByteArray("[parametros]\nservidor=srv02\nusuario=caixa\n") << "PARAMETROS" << "USUARIO" << "caixa";
        QTest::newRow("mixed case") << QByteArray("[Parametros]\nSenha=x\n") << "PARAMETROS" << "SENHA" << "x";
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ PARAMETROS ]  \n  USUARIO   =   loja 2  \n") << "PARAMETROS" << "USUARIO" << "loja 2";
        QTest::newRow("windows line ends")
            << QByteArray("[PARAMETROS]\r\nSERVIDOR=srv03\r\nUSUARIO=sa\r\n") << "PARAMETROS" << "SERVIDOR" << "srv03";
        QTest::newRow("equals sign inside the value") << QByteArray("[PARAMETROS]\nSENHA=a=b=c\n") << "PARAMETROS" << "SENHA" << "a=b=c";
        QTest::newRow("missing SENHA") << QByteArray("[PARAMETROS]\nSERVIDOR=x\nUSUARIO=sa\n") << "PARAMETROS" << "SENHA" << "";
        QTest::newRow("empty SENHA") << QByteArray("[PARAMETROS]\nSENHA=\nUSUARIO=sa\n") << "PARAMETROS" << "SENHA" << "";
        QTest::newRow("key of another section")
            << QByteArray("[OUTRA]\nSENHA=errada\n[PARAMETROS]\nUSUARIO=sa\n") << "PARAMETROS" << "SENHA" << "";
        QTest::newRow("section after another")
            << QByteArray("[OUTRA]\nSENHA=errada\n[PARAMETROS]\nSENHA=certa\n") << "PARAMETROS" << "SENHA" << "certa";
        QTest::newRow("first of two keys") << QByteArray("[PARAMETROS]\nUSUARIO=um\nUSUARIO=dois\n") << "PARAMETROS" << "USUARIO" << "um";
        QTest::newRow("comment lines")
            << QByteArray("; SENHA=comentada\n[PARAMETROS]\n# USUARIO=nao\n;USUARIO=nao\nUSUARIO=sim\n") << "PARAMETROS" << "USUARIO" << "sim";
        QTest::newRow("utf-8 with signature")
            << QByteArray("\xEF\xBB\xBF[PARAMETROS]\nUSUARIO=Jo\xC3\xA3o\n") << "PARAMETROS" << "USUARIO" << "João";
        QTest::newRow("utf-16 little endian with its mark")
            << QByteArray("\xFF\xFE[\0P\0A\0R\0A\0M\0E\0T\0R\0O\0S\0]\0\r\0\n\0S\0E\0N\0H\0A\0=\0m\0a\0\xE7\0\xE3\0\r\0\n\0", 54)
            << "PARAMETROS" << "SENHA" << "maçã";
        QTest::newRow("utf-16 big endian with its mark")
            << QByteArray("\xFE\xFF\0[\0P\0A\0R\0A\0M\0E\0T\0R\0O\0S\0]\0\n\0U\0S\0U\0A\0R\0I\0O\0=\0J\0o\0\xE3\0o", 52)
            << "PARAMETROS" << "USUARIO" << "João";
        QTest::newRow("windows code page") << QByteArray("[PARAMETROS]\nSENHA=ma\xE7\xE3\n") << "PARAMETROS" << "SENHA" << "maçã";
        QTest::newRow("web service keys") << QByteArray("[PARAMETROS]\nQUENOR_API_URL=https://q.example/api\n") << "PARAMETROS"
                                          << "quenor_api_url" << "https://q.example/api";
    }

    void readValue()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);

        ShellFixture fx;
        fx.writeConfig(file);
        const QString value = TIniReaderSingleton::GetInstance().ReadValue(section, key);
        QCOMPARE(value, expected);
        QVERIFY(fx.opened.isEmpty());
        QCOMPARE(contents(fx.configPath()), file); // reading never writes
    }

    void optionalKeys_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("baseFolder");
        QTest::addColumn<QString>("formatterUrl");
        QTest::addColumn<QString>("attachFolder");
        QTest::addColumn<QString>("encryption");

        const QString home = QDir::homePath();
        QTest::newRow("absent") << QByteArray("[PARAMETROS]\nSERVIDOR=x\n") << "Embutido" << home + "/Quenor/" << ""
                                << home + "/Quenor/" << "";
        QTest::newRow("empty") << QByteArray("[PARAMETROS]\nPROVEDOR=\nPASTA_BASE=\nPASTA_ANEXAR_BASE=\nCRIPTOGRAFIA=\n")
                               << "Embutido" << home + "/Quenor/" << "" << home + "/Quenor/" << "";
        QTest::newRow("all given")
            << QByteArray("[PARAMETROS]\nPROVEDOR=SQL Server\nPASTA_BASE=/srv/quenor/\n"
                          "URL_FORMATADOR_SQL=https://sql.example/api/v1/format\nPASTA_ANEXAR_BASE=/mnt/bases\n"
                          "CRIPTOGRAFIA=require\n")
            << "SQL Server" << "/srv/quenor/" << "https://sql.example/api/v1/format" << "/mnt/bases" << "require";
        QTest::newRow("base folder without final slash, lower-case keys")
            << QByteArray("[parametros]\nprovedor=Embutido\npasta_base=/srv/dados\ncriptografia=off\n") << "Embutido"
            << "/srv/dados/" << "" << "/srv/dados/" << "off";
        QTest::newRow("base folder in the home folder")
            << QByteArray("[PARAMETROS]\nPASTA_BASE=~/Loja\n") << "Embutido" << home + "/Loja/" << "" << home + "/Loja/"
            << "";
    }

    void optionalKeys()
    {
        QFETCH(QByteArray, file);
        ShellFixture fx;
        fx.writeConfig(file);
        const TIniReaderSingleton &reader = TIniReaderSingleton::GetInstance();
        QTEST(reader.provider(), "provider");
        QTEST(reader.baseFolder(), "baseFolder");
        QTEST(reader.formatterUrl(), "formatterUrl");
        QTEST(reader.attachFolder(), "attachFolder");
        QTEST(reader.encryption(), "encryption");
        QCOMPARE(contents(fx.configPath()), file); // optional keys are never written
    }

    // A file that is there but cannot be used is reported, naming the file, and is left as it is:
    // nothing is written over it and no editor is opened.
    void unusableFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("problem");
        const QString noText = QStringLiteral("não pode ser lido como texto");
        const QString noSection = QStringLiteral("não tem a seção [PARAMETROS]");
        QTest::newRow("empty file") << QByteArray() << noSection;
        QTest::newRow("only blank lines") << QByteArray("\n\r\n  \n") << noSection;
        QTest::newRow("keys without the section") << QByteArray("SERVIDOR=solto\n[OUTRA]\nSERVIDOR=y\n") << noSection;
        QTest::newRow("binary file")
            << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR[PARAMETROS]\n", 29) << noText;
        QTest::newRow("utf-16 saved without its mark")
            << QByteArray("[\0P\0A\0R\0A\0M\0E\0T\0R\0O\0S\0]\0\n\0", 26) << noText;
        QTest::newRow("utf-16 mark over an odd byte count")
            << QByteArray("\xFF\xFE[\0P\0]", 7) << noText;
    }

    void unusableFileIsReported()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, problem);
        ShellFixture fx;
        fx.writeConfig(file);
        QString message;
        try {
            TIniReaderSingleton::GetInstance();
        } catch (const std::runtime_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(QLatin1Char('"') + fx.configPath() + QLatin1Char('"')), qPrintable(message));
        QVERIFY2(message.contains(problem), qPrintable(message));
        QCOMPARE(contents(fx.configPath()), file);
        QVERIFY(fx.opened.isEmpty());
    }

    void unreadableFileIsReported()
    {
        ShellFixture fx;
        // a folder in the file's place cannot be read as a file, whoever runs the test
        QVERIFY(QDir(fx.folder()).mkdir(QStringLiteral("Fenzora.Config.ini")));
        QString message;
        try {
            TIniReaderSingleton::GetInstance();
        } catch (const std::runtime_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.startsWith(QStringLiteral("O arquivo de configuração \"") + fx.configPath()
                                    + QStringLiteral("\" não pôde ser aberto para leitura")),
                 qPrintable(message));
        QVERIFY(fx.opened.isEmpty());
        QVERIFY(QFileInfo(fx.configPath()).isDir());
    }

    void unwritableFolderFails()
    {
        ShellFixture fx;
        // a folder below a regular file can never be created, whoever runs the test
        QFile blocker(fx.folder() + QStringLiteral("/arquivo"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString folder = fx.folder() + QStringLiteral("/arquivo/config");
        TIniReaderSingleton::setFolderForTesting(folder);
        const QString path = folder + QStringLiteral("/Fenzora.Config.ini");

        QString message;
        try {
            TIniReaderSingleton::GetInstance();
        } catch (const std::runtime_error &e) {
            message = QString::fromUtf8(e.what());
        }
        QCOMPARE(message, QStringLiteral("Unable to write to ") + path);
        QVERIFY(fx.opened.isEmpty());
        QVERIFY(fx.notifier.messages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestIniReader)
#include "test_inireader.moc"
