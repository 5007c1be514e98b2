// "Comandos no Banco" on the main window: it opens the one console without blocking, only raises
// it while it is open, and gives a new, empty console after it was closed.
#include "mainwindowfixture.h"

#include "console/commandtab.h"
#include "console/editorstore.h"
#include "console/frmcomandobanco.h"
#include "ui/panelbutton.h"

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vantiro;
using app::test::MainWindowFixture;
using console::FrmComandoBanco;
using console::TFrmComandoBanco;

class TestConsoleOpen : public QObject {
    Q_OBJECT
private slots:
    void buttonOpensTheOneConsole();
};

void TestConsoleOpen::buttonOpensTheOneConsole()
{
    MainWindowFixture f;
    // The console keeps its editors' text between openings: keep it in the test's own folder.
    console::TEditorStore::setFolderForTesting(f.folder() + QStringLiteral("/console"));
    f.writeConfig();
    app::TFrmPrincipal &w = f.start();
    QVERIFY(w.conectado());
    f.takeBoxes(); // the start-up's own messages
    QVERIFY(FrmComandoBanco.isNull());

    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QPointer<TFrmComandoBanco> first = FrmComandoBanco;
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(first->windowState() & Qt::WindowMaximized);
    QCOMPARE(first->parentWidget(), &w);
    QCOMPARE(first->windowTitle(), QStringLiteral("Comandos no Banco"));
    // Its own connection, described as Conexao, listing the instance's databases.
    QCOMPARE(first->UniConexaoBases.server(), data::Conexao->server());
    QVERIFY(&first->UniConexaoBases != data::Conexao);
    QVERIFY(!first->LBoxBases->findItems(QStringLiteral("QN_Principal"), Qt::MatchExactly).isEmpty());

    // While it is open the button only brings it to the front.
    first->LBoxBases->setCurrentItem(first->LBoxBases->findItems(QStringLiteral("QN_Principal"), Qt::MatchExactly).first());
    QCOMPARE(first->selectedDatabase(), QStringLiteral("QN_Principal"));
    first->commandTab(1)->editor()->setPlainText(QStringLiteral("select 1"));
    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QCOMPARE(FrmComandoBanco.data(), first.data());
    QCOMPARE(first->commandTab(1)->editor()->toPlainText(), QStringLiteral("select 1"));

    // Closing destroys it, with its connection; the main window's connection stays.
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(FrmComandoBanco.isNull());
    QVERIFY(data::Conexao->isConnected());

    QTest::mouseClick(w.Button1, Qt::LeftButton);
    QVERIFY(FrmComandoBanco);
    QCOMPARE(FrmComandoBanco->selectedDatabase(), console::NoDatabaseSelected);
    QCOMPARE(FrmComandoBanco->commandTab(1)->editor()->toPlainText(), QStringLiteral("select 1")); // kept from the last opening
    QVERIFY(FrmComandoBanco->PnlBases->isVisible());
    const QStringList boxes = f.takeBoxes();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestConsoleOpen)
#include "test_consoleopen.moc"
