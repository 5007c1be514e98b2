// A RESTORE DATABASE run from a command tab: the database list is read again, so the restored
// database can be chosen at once; which batches count as a restore.
#include "consolefixture.h"

#include "console/adminsql.h"
#include "console/commandtab.h"
#include "console/schemabrowser.h"

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

class TestConsoleRestore : public QObject {
    Q_OBJECT
private slots:
    void restoreRefreshesTheDatabaseList()
    {
        ConsoleFixture f;
        VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Loja")));
        VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(40))"
                                     " INSERT INTO Clientes (Nome) VALUES ('Ana') USE master")));
        const QString bak = f.folder() + QStringLiteral("/loja.bak");
        VT_TRY(f.exec(QStringLiteral("BACKUP DATABASE Loja TO DISK = '%1'").arg(bak)));
        TFrmComandoBanco &w = f.open();
        f.choose(QStringLiteral("Loja"));
        f.takeBoxes();
        QVERIFY(!f.listed(w.LBoxBases).contains(QStringLiteral("LojaCopia")));

        TCommandTab *tab = w.commandTab(1);
        w.PgCtrlComandos->setCurrentWidget(tab);
        tab->editor()->setPlainText(QStringLiteral("USE master\nRESTORE DATABASE LojaCopia FROM DISK = '%1'\n"
                                                   "  WITH MOVE 'Loja' TO '%2/LojaCopia.mdf'")
                                        .arg(bak, f.instanceFolder()));
        QTest::keyClick(tab->editor(), Qt::Key_F5);
        QCOMPARE(f.takeBoxes(), QStringList());
        QVERIFY(f.listed(w.LBoxBases).contains(QStringLiteral("LojaCopia")));

        f.choose(QStringLiteral("LojaCopia"));
        QCOMPARE(w.selectedDatabase(), QStringLiteral("LojaCopia"));
        QVERIFY(f.listed(w.PnlFontededados->lbxTables).contains(QStringLiteral("Clientes")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT Nome FROM LojaCopia..Clientes")).toString(), QStringLiteral("Ana"));
    }

    void whichBatchesRestore_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("restores");
        QTest::newRow("RESTORE DATABASE") << "RESTORE DATABASE Loja FROM DISK = 'a.bak'" << true;
        QTest::newRow("in lower case, after USE") << "use master\nrestore database [Loja] from disk = 'a'" << true;
        QTest::newRow("HEADERONLY changes nothing") << "RESTORE HEADERONLY FROM DISK = 'a.bak'" << false;
        QTest::newRow("VERIFYONLY changes nothing") << "RESTORE VERIFYONLY FROM DISK = 'a.bak'" << false;
        QTest::newRow("inside a string") << "SELECT 'RESTORE DATABASE Loja'" << false;
        QTest::newRow("inside a comment") << "-- RESTORE DATABASE Loja\nSELECT 1" << false;
        QTest::newRow("BACKUP") << "BACKUP DATABASE Loja TO DISK = 'a.bak'" << false;
        QTest::newRow("an unclosed quote") << "RESTORE DATABASE Loja FROM DISK = 'a" << false;
    }

    void whichBatchesRestore()
    {
        QFETCH(QString, sql);
        QFETCH(bool, restores);
        QCOMPARE(restauraBase(sql), restores);
    }
};

QTEST_MAIN(TestConsoleRestore)
#include "test_consolerestore.moc"
