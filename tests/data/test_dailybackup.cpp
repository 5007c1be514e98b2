// The day's copy of QN_Principal: made once a day on its own thread and connection, the oldest
// copies beyond the number kept removed, a failure told once and tried again the next day, and
// the two optional configuration keys read with their defaults and never written.
#include "data/dailybackup.h"
#include "data/dberror.h"
#include "shellfixture.h"
#include "testinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace vantiro::data;
using vantiro::data::test::ShellFixture;
using vantiro::data::test::TestInstance;

namespace {

QString copyFor(const QDate &day)
{
    return QStringLiteral("QN_Principal_%1.bak").arg(day.toString(QStringLiteral("yyyy-MM-dd")));
}

} // namespace

class TestDailyBackup : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellFixture> shell_;
    std::unique_ptr<TestInstance> instance_;
    std::unique_ptr<Connection> clerk_;
    QDate day_;

    QString backups() const { return instance_->folder() + QStringLiteral("/Backups/"); }

    DailyBackupSettings settings(int keep = 30) const
    {
        DailyBackupSettings s;
        s.folder = backups();
        s.keep = keep;
        return s;
    }

    // Starts the copy as the connect sequence does and waits for its answer to arrive.
    bool connectOn(DailyBackup &b, const DailyBackupSettings &s)
    {
        QSignalSpy done(&b, &DailyBackup::finished);
        if (!b.startIfDue(*clerk_, s))
            return false;
        b.waitForFinished();
        if (done.isEmpty() && !done.wait(30000))
            qWarning("no answer from the copy");
        QCoreApplication::sendPostedEvents(&b, QEvent::MetaCall); // the answer, on this thread
        return true;
    }

    QVariant rowOfHeader(const QString &file, const QString &column)
    {
        Query q(clerk_.get());
        q.setSql(QStringLiteral("RESTORE HEADERONLY FROM DISK = @F"));
        q.bindValue(QStringLiteral("F"), file);
        q.open();
        return q.value(column);
    }

private slots:
    void init()
    {
        shell_ = std::make_unique<ShellFixture>();
        instance_ = std::make_unique<TestInstance>();
        VT_TRY(clerk_ = instance_->connect());
        VT_TRY(test::exec(*clerk_, QStringLiteral("CREATE DATABASE QN_Principal")));
        clerk_->selectDatabase(QStringLiteral("QN_Principal"));
        VT_TRY(test::exec(*clerk_, QStringLiteral("CREATE TABLE Vantiro (Ordem int identity(1,1) not null, Cliente varchar(40));"
                                                  "INSERT INTO Vantiro (Cliente) VALUES ('ANA'), ('BIA')")));
        day_ = QDate(2026, 3, 1);
    }

    void cleanup()
    {
        clerk_.reset();
        instance_.reset();
        shell_.reset();
    }

    // The first connect of the day makes the copy; later connects that day make none, in this
    // program or in one started afterwards; the next day makes the next one.
    void oncePerDay()
    {
        DailyBackup b;
        b.today = [this] { return day_; };
        QVERIFY(connectOn(b, settings()));
        const QString first = backups() + copyFor(day_);
        QVERIFY(QFile::exists(first));
        QCOMPARE(rowOfHeader(first, QStringLiteral("DatabaseName")).toString(), QStringLiteral("QN_Principal"));
        const QVariant id = rowOfHeader(first, QStringLiteral("BackupSetGUID"));
        QVERIFY(!connectOn(b, settings()));

        DailyBackup later; // the program started again the same day
        later.today = b.today;
        QVERIFY(connectOn(later, settings()));
        QCOMPARE(rowOfHeader(first, QStringLiteral("BackupSetGUID")), id);
        QCOMPARE(DailyBackup::copiesIn(backups()), QStringList{copyFor(day_)});

        day_ = day_.addDays(1);
        QVERIFY(connectOn(b, settings()));
        QCOMPARE(DailyBackup::copiesIn(backups()), (QStringList{copyFor(day_), copyFor(day_.addDays(-1))}));
        QVERIFY(shell_->notifier.messages.isEmpty());

        // the copy restores to the rows it was taken from
        VT_TRY(test::exec(*clerk_, QStringLiteral("RESTORE DATABASE Conferencia FROM DISK = @F WITH MOVE 'QN_Principal' TO @M"),
                          {{QStringLiteral("F"), backups() + copyFor(day_)},
                           {QStringLiteral("M"), instance_->folder() + QStringLiteral("/Conferencia.mdf")}}));
        QCOMPARE(test::column(*clerk_, QStringLiteral("SELECT Cliente FROM Conferencia..Vantiro ORDER BY Ordem")),
                 (QVariantList{QStringLiteral("ANA"), QStringLiteral("BIA")}));
    }

    // Copies beyond the number kept go, oldest first; other files of the folder stay.
    void oldCopiesBeyondTheNumberKept_data()
    {
        QTest::addColumn<int>("keep");
        QTest::addColumn<int>("days");
        QTest::newRow("three kept of six days") << 3 << 6;
        QTest::newRow("one kept") << 1 << 3;
        QTest::newRow("fewer days than kept") << 30 << 4;
    }

    void oldCopiesBeyondTheNumberKept()
    {
        QFETCH(int, keep);
        QFETCH(int, days);
        QVERIFY(QDir().mkpath(backups()));
        const QStringList others{QStringLiteral("QN_Principal_antes-da-troca.bak"), QStringLiteral("Outra_2020-01-01.bak"),
                                 QStringLiteral("notas.txt")};
        for (const QString &name : others) {
            QFile f(backups() + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QStringList expected;
        DailyBackup b;
        b.today = [this] { return day_; };
        for (int i = 0; i < days; ++i, day_ = day_.addDays(1)) {
            QVERIFY(connectOn(b, settings(keep)));
            expected.prepend(copyFor(day_));
        }
        expected = expected.mid(0, keep);
        QCOMPARE(DailyBackup::copiesIn(backups()), expected);
        for (const QString &name : others)
            QVERIFY2(QFile::exists(backups() + name), qPrintable(name));
        QVERIFY(shell_->notifier.messages.isEmpty());
    }

    // A copy that cannot be made is told once, with what to check; the same day does not try
    // again, the next day does.
    void failureToldOnceAndTriedNextDay()
    {
        QFile blocker(instance_->folder() + QStringLiteral("/ocupado"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DailyBackupSettings bad = settings();
        bad.folder = blocker.fileName() + QStringLiteral("/Backups/"); // under a file: cannot be made
        DailyBackup b;
        b.today = [this] { return day_; };
        QVERIFY(connectOn(b, bad));
        QCOMPARE(shell_->notifier.messages.size(), 1);
        const QString shown = shell_->notifier.messages.first();
        QVERIFY2(shown.startsWith(QStringLiteral("error: Não foi possível fazer a cópia de segurança diária")), qPrintable(shown));
        QVERIFY2(shown.contains(bad.folder) && shown.contains(QStringLiteral("PASTA_BACKUP")) &&
                     shown.contains(QStringLiteral("espaço livre")) && shown.contains(QStringLiteral("amanhã")),
                 qPrintable(shown));

        QVERIFY(!connectOn(b, settings()));
        QCOMPARE(shell_->notifier.messages.size(), 1);
        QVERIFY(DailyBackup::copiesIn(backups()).isEmpty());

        day_ = day_.addDays(1);
        QVERIFY(connectOn(b, settings()));
        QCOMPARE(shell_->notifier.messages.size(), 1);
        QCOMPARE(DailyBackup::copiesIn(backups()), QStringList{copyFor(day_)});
    }

    // A broken copy of today (a copy cut off by a power cut) is made again.
    void brokenCopyOfTodayIsMadeAgain()
    {
        QVERIFY(QDir().mkpath(backups()));
        QFile broken(backups() + copyFor(day_));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("VTBACKUP");
        broken.close();
        DailyBackup b;
        b.today = [this] { return day_; };
        QVERIFY(connectOn(b, settings()));
        QVERIFY(shell_->notifier.messages.isEmpty());
        VT_TRY(test::exec(*clerk_, QStringLiteral("RESTORE VERIFYONLY FROM DISK = @F"),
                          {{QStringLiteral("F"), backups() + copyFor(day_)}}));
    }

    // PASTA_BACKUP and DIAS_BACKUP: defaults when absent (or not a count), the file left as it was.
    void settingsFromTheConfigurationFile_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("folder"); // "<base>" stands for PASTA_BASE
        QTest::addColumn<int>("keep");
        QTest::newRow("absent: under the base folder, 30")
            << QByteArray("[PARAMETROS]\nPASTA_BASE=/srv/quenor\n") << "/srv/quenor/Backups/" << 30;
        QTest::newRow("given") << QByteArray("[PARAMETROS]\nPASTA_BACKUP=/mnt/copias/\nDIAS_BACKUP=7\n") << "/mnt/copias/" << 7;
        QTest::newRow("not a count") << QByteArray("[PARAMETROS]\nPASTA_BASE=/b/\nDIAS_BACKUP=sete\n") << "/b/Backups/" << 30;
        QTest::newRow("zero is not a count") << QByteArray("[PARAMETROS]\nPASTA_BASE=/b/\nDIAS_BACKUP=0\n") << "/b/Backups/" << 30;
        QTest::newRow("SQL Server: the server's own folder")
            << QByteArray("[PARAMETROS]\nPROVEDOR=SQL Server\nPASTA_BASE=/b/\n") << "" << 30;
        QTest::newRow("SQL Server: a folder given")
            << QByteArray("[PARAMETROS]\nPROVEDOR=SQL Server\nPASTA_BACKUP=D:\\Copias\\\nDIAS_BACKUP=12\n") << "D:\\Copias\\" << 12;
    }

    void settingsFromTheConfigurationFile()
    {
        QFETCH(QByteArray, config);
        QFETCH(QString, folder);
        QFETCH(int, keep);
        shell_->writeConfig(config);
        const DailyBackupSettings s = DailyBackupSettings::fromConfig();
        QCOMPARE(s.folder, folder);
        QCOMPARE(s.keep, keep);
        QFile f(shell_->configPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), config);
    }
};

QTEST_GUILESS_MAIN(TestDailyBackup)
#include "test_dailybackup.moc"
