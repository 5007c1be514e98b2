// The main window's connect sequence makes the day's copy of QN_Principal in the backup folder,
// once; a copy that cannot be made is told once; a copy restored while the window is connected
// is what the window reads at once.
#include "mainwindowfixture.h"

#include "data/dailybackup.h"
#include "ui/panelbutton.h"

#include <QDate>
#include <QDir>

using namespace vantiro;
using app::test::MainWindowFixture;

class TestCopiaDiaria : public QObject {
    Q_OBJECT

    static void waitForCopy(app::TFrmPrincipal &w)
    {
        auto *copia = w.findChild<data::DailyBackup *>();
        QVERIFY(copia);
        copia->waitForFinished();
        QCoreApplication::sendPostedEvents(copia, QEvent::MetaCall);
    }

    static QString todaysCopy(const QString &folder)
    {
        return folder + QStringLiteral("QN_Principal_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(".bak");
    }

    static QString header(data::Connection &c, const QString &file, const QString &column)
    {
        data::Query q(&c);
        q.setSql(QStringLiteral("RESTORE HEADERONLY FROM DISK = @F"));
        q.bindValue(QStringLiteral("F"), file);
        q.open();
        return q.value(column).toString();
    }

    static QStringList failures(const QStringList &boxes)
    {
        QStringList out;
        for (const QString &b : boxes)
            if (b.contains(QStringLiteral("cópia de segurança")))
                out << b;
        return out;
    }

private slots:
    void connectMakesTheDaysCopyOnce()
    {
        MainWindowFixture f;
        f.writeConfig();
        app::TFrmPrincipal &w = f.start();
        QVERIFY(w.conectado());
        waitForCopy(w);
        const QString file = todaysCopy(f.instanceFolder() + QStringLiteral("/Backups/"));
        QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(header(f.look(), file, QStringLiteral("DatabaseName")), QStringLiteral("QN_Principal"));
        const QString id = header(f.look(), file, QStringLiteral("BackupSetGUID"));
        QVERIFY(!id.isEmpty());

        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(w.conectado());
        waitForCopy(w);
        QCOMPARE(header(f.look(), file, QStringLiteral("BackupSetGUID")), id);
        QCOMPARE(QDir(f.instanceFolder() + QStringLiteral("/Backups/")).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
        QCOMPARE(failures(f.takeBoxes()), QStringList());
    }

    void failureIsToldOnce()
    {
        MainWindowFixture f;
        {
            QFile cfg(f.configPath());
            QVERIFY(cfg.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QFile blocker(f.folder() + QStringLiteral("/ocupado"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            cfg.write(QStringLiteral("[PARAMETROS]\nPROVEDOR=Embutido\nPASTA_BASE=%1/\nPASTA_BACKUP=%2/ocupado/Backups/\n")
                          .arg(f.instanceFolder(), f.folder())
                          .toUtf8());
        }
        app::TFrmPrincipal &w = f.start();
        QVERIFY(w.conectado());
        waitForCopy(w);
        const QStringList shown = failures(f.takeBoxes());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains(f.folder() + QStringLiteral("/ocupado/Backups/")) && shown[0].contains(QStringLiteral("PASTA_BACKUP")),
                 qPrintable(shown[0]));

        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(w.conectado());
        waitForCopy(w);
        QCOMPARE(failures(f.takeBoxes()), QStringList());
    }

    // A technician restores the copy from another connection while the window stays connected:
    // the window reads the restored rows with its next statement and reconnects green.
    void restoredCopyIsUsedAtOnce()
    {
        MainWindowFixture f;
        f.writeConfig();
        app::TFrmPrincipal &w = f.start();
        QVERIFY(w.conectado());
        waitForCopy(w);
        const QString file = todaysCopy(f.instanceFolder() + QStringLiteral("/Backups/"));
        VT_TRY(f.exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('DEPOIS DA CÓPIA')")));
        const auto count = [&] {
            data::Query q(data::Conexao);
            q.setSql(QStringLiteral("Select Count(*) From Vantiro_FormasPagamento"));
            q.open();
            return q.value(0).toInt();
        };
        QCOMPARE(count(), 1);

        data::Connection tecnico;
        tecnico.setServer(f.instanceFolder());
        VT_TRY(tecnico.open());
        data::Query r(&tecnico);
        r.setSql(QStringLiteral("RESTORE DATABASE QN_Principal FROM DISK = @F WITH REPLACE"));
        r.bindValue(QStringLiteral("F"), file);
        VT_TRY(r.execSql());

        QCOMPARE(count(), 0);
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QVERIFY(w.conectado());
        VT_TRY(f.exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('NOVA')")));
        QCOMPARE(count(), 1);
    }
};

QTEST_MAIN(TestCopiaDiaria)
#include "test_copiadiaria.moc"
