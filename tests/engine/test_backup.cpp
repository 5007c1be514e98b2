// BACKUP DATABASE and RESTORE on an embedded instance: round trips, the backup sets of one file,
// HEADERONLY / VERIFYONLY / FILELISTONLY, and every refusal of RESTORE leaving the database as it was.
// Damaged backup files are made on disk: a flipped byte, a cut-off file, a file of another kind,
// and a set whose checksum is right but whose database image is broken.
#include "engine/session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace eng = vantiro::engine;

namespace {

using Rows = std::vector<std::vector<eng::Value>>;

struct Answer {
    std::vector<std::string> columns;
    Rows rows;
    std::vector<std::string> messages;
};

Answer run(eng::Session &s, const std::string &sql)
{
    Answer a;
    auto batch = s.execute(sql);
    while (batch->next()) {
        if (a.columns.empty())
            for (const auto &c : batch->columns()) a.columns.push_back(c.name);
        std::vector<eng::Value> row;
        while (batch->fetch(row)) a.rows.push_back(row);
    }
    a.messages = batch->messages();
    return a;
}

// The error number a batch fails with, 0 when it runs.
int errorOf(eng::Session &s, const std::string &sql, std::string *message = nullptr)
{
    try {
        run(s, sql);
    } catch (const eng::SqlError &e) {
        if (message) *message = e.what();
        return e.number();
    }
    return 0;
}

std::string quoted(const QString &s)
{
    return "'" + s.toStdString() + "'";
}

QByteArray le(quint64 v, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

// One backup set as the README describes the format.
QByteArray backupSet(const QByteArray &header, const QByteArray &image)
{
    QByteArray s("VTBACKUP");
    s += le(1, 4) + le(quint64(header.size()), 4) + header + le(quint64(image.size()), 8) + image;
    return s + QCryptographicHash::hash(s, QCryptographicHash::Sha256);
}

// Header and image of the first set of a backup file, read by the documented layout.
bool firstSet(const QString &file, QByteArray &header, QByteArray &image)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray all = f.readAll();
    if (!all.startsWith("VTBACKUP")) return false;
    auto num = [&](int at, int bytes) {
        quint64 v = 0;
        for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | quint8(all[at + i]);
        return v;
    };
    const int h = int(num(12, 4));
    header = all.mid(16, h);
    const qint64 n = qint64(num(16 + h, 8));
    image = all.mid(16 + h + 8, n);
    return image.size() == n;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<eng::Instance> inst_;
    std::unique_ptr<eng::Session> s_;

    QString path(const QString &name) const { return dir_->filePath(name); }

    int64_t count(const std::string &database)
    {
        return run(*s_, "SELECT COUNT(*) FROM " + database + "..Pedido").rows.at(0).at(0).asInt();
    }

    std::string names(const std::string &database)
    {
        std::string out;
        for (const auto &r : run(*s_, "SELECT Nome FROM " + database + "..Pedido ORDER BY Ordem").rows)
            out += (out.empty() ? "" : ",") + r.at(0).asText();
        return out;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        inst_ = eng::Instance::open(path(QStringLiteral("inst")).toStdString());
        s_ = std::make_unique<eng::Session>(inst_);
        for (const char *db : {"Loja", "Outra"}) {
            run(*s_, std::string("CREATE DATABASE ") + db + "; USE " + db +
                         "; CREATE TABLE Pedido (Ordem int IDENTITY(1,1) NOT NULL, Nome varchar(30), Valor money);"
                         " CREATE INDEX IX_Pedido_Nome ON Pedido (Nome);"
                         " INSERT INTO Pedido (Nome, Valor) VALUES ('" + db + "1', 10.5), ('" + db + "2', 20); USE master");
        }
    }

    void cleanup()
    {
        s_.reset();
        inst_.reset();
        dir_.reset();
    }

    // A backup taken, the database changed, then restored: the changes are gone and the database
    // takes new rows with identity numbers after those it held at the backup.
    void restoreBringsBackTheBackedUpState()
    {
        const std::string bak = quoted(path(QStringLiteral("loja.bak")));
        Answer b = run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak + " WITH INIT, NAME = 'Cópia de Loja'");
        QCOMPARE(b.messages.size(), size_t(2));
        QVERIFY2(b.messages[1].rfind("BACKUP DATABASE successfully processed ", 0) == 0, b.messages[1].c_str());
        run(*s_, "DELETE FROM Loja..Pedido WHERE Nome = 'Loja1'; INSERT INTO Loja..Pedido (Nome) VALUES ('depois');"
                 " CREATE TABLE Loja..Nova (x int)");
        Answer r = run(*s_, "RESTORE DATABASE Loja FROM DISK = " + bak + " WITH REPLACE");
        QVERIFY(r.messages.back().rfind("RESTORE DATABASE successfully processed ", 0) == 0);
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2"));
        QCOMPARE(errorOf(*s_, "SELECT * FROM Loja..Nova"), 208);
        run(*s_, "INSERT INTO Loja..Pedido (Nome) VALUES ('novo')");
        QCOMPARE(run(*s_, "SELECT Ordem FROM Loja..Pedido WHERE Nome = 'novo'").rows.at(0).at(0).asInt(), int64_t(3));
    }

    // Another session that sits in the database while it is restored reads the restored rows at its
    // next batch, without reconnecting.
    void anotherSessionSeesTheRestoredDatabase()
    {
        const std::string bak = quoted(path(QStringLiteral("loja.bak")));
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak);
        eng::Session clerk(inst_, "Loja");
        run(clerk, "INSERT INTO Pedido (Nome) VALUES ('balcão'); ALTER TABLE Pedido ADD Obs varchar(10)");
        QCOMPARE(run(clerk, "SELECT COUNT(*) FROM Pedido").rows.at(0).at(0).asInt(), int64_t(3));
        run(*s_, "RESTORE DATABASE Loja FROM DISK = " + bak + " WITH REPLACE");
        QCOMPARE(run(clerk, "SELECT COUNT(*) FROM Pedido").rows.at(0).at(0).asInt(), int64_t(2));
        QCOMPARE(errorOf(clerk, "SELECT Obs FROM Pedido"), 207);
        run(clerk, "INSERT INTO Pedido (Nome) VALUES ('de novo')");
        QCOMPARE(count("Loja"), int64_t(3));
    }

    // A backup restored under a new name, its file placed with MOVE, is a database of its own
    // listed in sys.databases; restored again without MOVE it would take the original's file.
    void restoreAsANewDatabase()
    {
        const std::string bak = quoted(path(QStringLiteral("loja.bak")));
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak);
        Answer files = run(*s_, "RESTORE FILELISTONLY FROM DISK = " + bak);
        QCOMPARE(files.columns.at(0), std::string("LogicalName"));
        QCOMPARE(files.rows.at(0).at(0).asText(), std::string("Loja"));
        QCOMPARE(files.rows.at(0).at(2).asText(), std::string("D"));
        QVERIFY(files.rows.at(0).at(1).asText().find("Loja.mdf") != std::string::npos);
        const std::string copia = quoted(path(QStringLiteral("inst/LojaCopia.mdf")));
        run(*s_, "RESTORE DATABASE LojaCopia FROM DISK = " + bak + " WITH MOVE 'Loja' TO " + copia + ", MOVE 'Loja_log' TO " +
                     quoted(path(QStringLiteral("inst/LojaCopia_log.ldf"))));
        QCOMPARE(names("LojaCopia"), std::string("Loja1,Loja2"));
        run(*s_, "INSERT INTO LojaCopia..Pedido (Nome) VALUES ('só na cópia')");
        QCOMPARE(count("Loja"), int64_t(2));
        QCOMPARE(run(*s_, "SELECT COUNT(*) FROM sys.databases WHERE name = 'LojaCopia'").rows.at(0).at(0).asInt(),
                 int64_t(1));
        std::string msg;
        QCOMPARE(errorOf(*s_, "RESTORE DATABASE Terceira FROM DISK = " + bak, &msg), 1834);
        QVERIFY2(msg.find("It is being used by database 'Loja'") != std::string::npos, msg.c_str());
    }

    // NOINIT appends a set, INIT starts the file anew; HEADERONLY lists the sets, FILE = n picks one.
    void setsOfOneFile()
    {
        const QString file = path(QStringLiteral("sets.bak"));
        const std::string bak = quoted(file);
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak + " WITH NAME = 'primeira'");
        run(*s_, "INSERT INTO Loja..Pedido (Nome) VALUES ('Loja3')");
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak + " WITH NOINIT, NAME = 'segunda', DESCRIPTION = 'após Loja3'");
        run(*s_, "BACKUP DATABASE Outra TO DISK = " + bak);

        Answer h = run(*s_, "RESTORE HEADERONLY FROM DISK = " + bak);
        auto col = [&](const char *name) {
            auto it = std::find(h.columns.begin(), h.columns.end(), name);
            return int(it - h.columns.begin());
        };
        for (const char *c : {"BackupName", "BackupDescription", "Position", "DatabaseName", "BackupSize",
                              "BackupStartDate", "BackupFinishDate", "ServerName", "DatabaseCreationDate",
                              "HasBackupChecksums"})
            QVERIFY2(col(c) < int(h.columns.size()), c);
        QCOMPARE(h.rows.size(), size_t(3));
        QCOMPARE(h.rows[0][col("BackupName")].asText(), std::string("primeira"));
        QCOMPARE(h.rows[1][col("BackupName")].asText(), std::string("segunda"));
        QCOMPARE(h.rows[1][col("BackupDescription")].asText(), std::string("após Loja3"));
        QCOMPARE(h.rows[2][col("DatabaseName")].asText(), std::string("Outra"));
        for (size_t i = 0; i < 3; ++i) {
            QCOMPARE(h.rows[i][col("Position")].asInt(), int64_t(i + 1));
            QVERIFY(h.rows[i][col("BackupSize")].asInt() > 0);
            const QDateTime started = QDateTime::fromString(QString::fromStdString(h.rows[i][col("BackupStartDate")].asText()),
                                                            QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            QVERIFY2(started.isValid() && started >= before && started <= QDateTime::currentDateTime(),
                     h.rows[i][col("BackupStartDate")].asText().c_str());
        }

        QCOMPARE(run(*s_, "RESTORE VERIFYONLY FROM DISK = " + bak + " WITH FILE = 2").messages,
                 std::vector<std::string>{"The backup set on file 2 is valid."});
        QCOMPARE(errorOf(*s_, "RESTORE VERIFYONLY FROM DISK = " + bak + " WITH FILE = 4"), 4038);

        // the default is the first set, as on SQL Server
        run(*s_, "RESTORE DATABASE Loja FROM DISK = " + bak + " WITH REPLACE");
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2"));
        run(*s_, "RESTORE DATABASE Loja FROM DISK = " + bak + " WITH FILE = 2, REPLACE");
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2,Loja3"));

        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak + " WITH INIT");
        QCOMPARE(run(*s_, "RESTORE HEADERONLY FROM DISK = " + bak).rows.size(), size_t(1));
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak + " WITH FORMAT, NAME = 'formatada'");
        Answer again = run(*s_, "RESTORE HEADERONLY FROM DISK = " + bak);
        QCOMPARE(again.rows.size(), size_t(1));
        QCOMPARE(again.rows[0][col("BackupName")].asText(), std::string("formatada"));
    }

    // Each refused RESTORE leaves the database it names as it was and adds no database.
    void refusedRestoreReplacesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("error");
        const QString restore = QStringLiteral("RESTORE DATABASE Loja FROM DISK = '%1' WITH REPLACE");
        QTest::newRow("A flipped byte in the image fails the checksum") << "flip" << restore << 3189;
        QTest::newRow("A cut-off file is no backup") << "cut" << restore << 3241;
        QTest::newRow("A file of another kind is no backup") << "text" << restore << 3241;
        QTest::newRow("A right checksum over a broken database fails the integrity check") << "broken" << restore << 3189;
        QTest::newRow("A missing file cannot be opened") << "missing" << restore << 3201;
        QTest::newRow("A set of another database does not replace an existing one")
            << "other" << "RESTORE DATABASE Loja FROM DISK = '%1'" << 3154;
        QTest::newRow("An existing database is replaced only WITH REPLACE")
            << "" << "RESTORE DATABASE Loja FROM DISK = '%1'" << 3159;
        QTest::newRow("The session's own database is in use")
            << "" << "USE Loja; RESTORE DATABASE Loja FROM DISK = '%1' WITH REPLACE" << 3102;
        QTest::newRow("Not inside a transaction")
            << "" << "BEGIN TRAN; RESTORE DATABASE Loja FROM DISK = '%1' WITH REPLACE" << 3021;
        QTest::newRow("MOVE names a file the set holds")
            << "" << "RESTORE DATABASE Loja FROM DISK = '%1' WITH REPLACE, MOVE 'Loja_dat' TO 'x.mdf'" << 3234;
        QTest::newRow("A set past the last one") << "" << "RESTORE DATABASE Loja FROM DISK = '%1' WITH FILE = 2, REPLACE"
                                                 << 4038;
        QTest::newRow("Another database's file is not overwritten")
            << "" << "RESTORE DATABASE Nova FROM DISK = '%1' WITH REPLACE, MOVE 'Loja' TO 'Outra.mdf'" << 1834;
        QTest::newRow("A file that is no database's is overwritten only WITH REPLACE")
            << "stray" << "RESTORE DATABASE Nova FROM DISK = '%1' WITH MOVE 'Loja' TO 'solto.mdf'" << 3142;
    }

    void refusedRestoreReplacesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, statement);
        QFETCH(int, error);
        const QString file = path(QStringLiteral("loja.bak"));
        run(*s_, "BACKUP DATABASE " + std::string(damage == "other" ? "Outra" : "Loja") + " TO DISK = " + quoted(file));
        run(*s_, "INSERT INTO Loja..Pedido (Nome) VALUES ('após a cópia')");
        QByteArray header, image;
        QVERIFY(firstSet(file, header, image));
        QFile f(file);
        if (damage == "flip") {
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray all = f.readAll();
            const qsizetype at = all.size() - 32 - image.size() / 2; // inside the image
            all[at] = char(all[at] ^ 0x5a);
            f.seek(0);
            f.write(all);
            f.close();
        } else if (damage == "cut") {
            QVERIFY(f.resize(f.size() - 100));
        } else if (damage == "text") {
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("CREATE DATABASE Loja;\n-- not a backup\n");
            f.close();
        } else if (damage == "broken") {
            // b-tree pages overwritten, then the set's checksum made again over the broken image
            for (qsizetype p = 4096; p + 4096 <= image.size(); p += 4096) image.replace(p + 8, 64, QByteArray(64, '\x7f'));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(backupSet(header, image));
            f.close();
        } else if (damage == "missing") {
            QVERIFY(f.remove());
        } else if (damage == "stray") {
            QFile stray(path(QStringLiteral("inst/solto.mdf")));
            QVERIFY(stray.open(QIODevice::WriteOnly));
            stray.write("somebody's file");
        }
        const auto databasesBefore = run(*s_, "SELECT name FROM sys.databases").rows.size();
        std::string message;
        const int got = errorOf(*s_, statement.arg(file).toStdString(), &message);
        QVERIFY2(got == error, qPrintable(QStringLiteral("error %1: %2").arg(got).arg(QString::fromStdString(message))));
        run(*s_, "IF @@TRANCOUNT > 0 ROLLBACK; USE master");
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2,após a cópia"));
        QCOMPARE(names("Outra"), std::string("Outra1,Outra2"));
        QCOMPARE(run(*s_, "SELECT name FROM sys.databases").rows.size(), databasesBefore);
        if (damage == "stray") {
            QFile stray(path(QStringLiteral("inst/solto.mdf")));
            QVERIFY(stray.open(QIODevice::ReadOnly));
            QCOMPARE(stray.readAll(), QByteArray("somebody's file"));
        }
    }

    // A damaged file is reported by VERIFYONLY too, and an intact one after it again answers valid.
    void verifyOnlyFindsDamage()
    {
        const QString file = path(QStringLiteral("v.bak"));
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + quoted(file));
        QCOMPARE(run(*s_, "RESTORE VERIFYONLY FROM DISK = " + quoted(file)).messages,
                 std::vector<std::string>{"The backup set on file 1 is valid."});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 40);
        f.write("\x01");
        f.close();
        QCOMPARE(errorOf(*s_, "RESTORE VERIFYONLY FROM DISK = " + quoted(file)), 3189);
    }

    // A session writing to the database (its transaction open) keeps it from being restored.
    void writerHoldsTheRestoreBack()
    {
        const std::string bak = quoted(path(QStringLiteral("loja.bak")));
        run(*s_, "BACKUP DATABASE Loja TO DISK = " + bak);
        eng::Session clerk(inst_, "Loja");
        run(clerk, "BEGIN TRAN; INSERT INTO Pedido (Nome) VALUES ('em curso')");
        std::string msg;
        QCOMPARE(errorOf(*s_, "RESTORE DATABASE Loja FROM DISK = " + bak + " WITH REPLACE", &msg), 3101);
        QCOMPARE(msg, std::string("Exclusive access could not be obtained because the database is in use."));
        run(clerk, "COMMIT");
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2,em curso"));
    }

    // BACKUP's own refusals.
    void backupRefusals_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("error");
        QTest::newRow("A database that does not exist") << "BACKUP DATABASE Nenhuma TO DISK = '%1/x.bak'" << 911;
        QTest::newRow("A folder that does not exist") << "BACKUP DATABASE Loja TO DISK = '%1/nao/x.bak'" << 3201;
        QTest::newRow("tempdb") << "BACKUP DATABASE tempdb TO DISK = '%1/x.bak'" << 3147;
        QTest::newRow("Inside a transaction") << "BEGIN TRAN; BACKUP DATABASE Loja TO DISK = '%1/x.bak'" << 3021;
        QTest::newRow("Appending to a file that is no backup") << "BACKUP DATABASE Loja TO DISK = '%1/inst/Loja.mdf'"
                                                               << 3241;
        QTest::newRow("BACKUP LOG is outside the engine") << "BACKUP LOG Loja TO DISK = '%1/x.trn'" << 40000;
        QTest::newRow("NORECOVERY is outside the engine")
            << "RESTORE DATABASE Loja FROM DISK = '%1/x.bak' WITH NORECOVERY" << 40000;
    }

    void backupRefusals()
    {
        QFETCH(QString, statement);
        QFETCH(int, error);
        std::string message;
        QCOMPARE(errorOf(*s_, statement.arg(dir_->path()).toStdString(), &message), error);
        run(*s_, "IF @@TRANCOUNT > 0 ROLLBACK");
        QVERIFY(!QFile::exists(path(QStringLiteral("x.bak"))));
        QCOMPARE(names("Loja"), std::string("Loja1,Loja2"));
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
