// Running a command tab's batch: the statement runs off the window's thread (the window keeps
// answering, the elapsed time shows, "Cancelar" and Esc stop it, other runs are refused), every
// result set and message of a batch is shown, the caption follows the database the session is
// in, and emptying the editor can be undone.
#include "consolefixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTableView>

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

class TestCommandRun : public QObject {
    Q_OBJECT
private slots:
    void longStatementIsCancelled_data();
    void longStatementIsCancelled();
    void everyResultSetAndMessageOfABatch();
    void errorsCarryTheirLine_data();
    void errorsCarryTheirLine();
    void captionFollowsTheSession_data();
    void captionFollowsTheSession();
    void altSIsUndone();
    void editorsSurviveClosing();

private:
    void prepare(ConsoleFixture &f);
    static void type(QPlainTextEdit *editor, const QString &text);
};

void TestCommandRun::prepare(ConsoleFixture &f)
{
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Loja")));
    VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(40))"
                                 " INSERT INTO Clientes (Nome) VALUES ('Ana'), ('Bruno'), ('Carla')"
                                 " CREATE TABLE Pedidos (Ordem int identity(1,1) not null, Valor money)"
                                 " INSERT INTO Pedidos (Valor) VALUES (10), (20)"
                                 " CREATE TABLE Numeros (n int)"
                                 " INSERT INTO Numeros (n) VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)"
                                 " INSERT INTO Numeros (n) SELECT a.n + 10 * b.n + 100 * c.n FROM Numeros a, Numeros b, Numeros c"
                                 " USE master")));
    f.open();
    f.choose(QStringLiteral("Loja"));
    f.takeBoxes();
}

void TestCommandRun::type(QPlainTextEdit *editor, const QString &text)
{
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(editor, Qt::Key_Return);
        QTest::keyClicks(editor, lines[i]);
    }
}

void TestCommandRun::longStatementIsCancelled_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("Esc") << true;
}

void TestCommandRun::longStatementIsCancelled()
{
    QFETCH(bool, byEscape);
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    f.takeBoxes();
    TCommandTab *tab = w.commandTab(2);
    TCommandTab *other = w.commandTab(3);
    QTest::mouseClick(w.PgCtrlComandos->tabBar(), Qt::LeftButton, {},
                      w.PgCtrlComandos->tabBar()->tabRect(w.PgCtrlComandos->indexOf(tab)).center());
    QCOMPARE(w.activeCommandTab(), tab);
    // About 10^12 rows to count: hours of work unless it is stopped.
    type(tab->editor(), QStringLiteral("SELECT COUNT(*) FROM Numeros a, Numeros b, Numeros c, Numeros d"));
    other->editor()->setPlainText(QStringLiteral("SELECT 1"));

    QStringList statusWhileRunning;
    QStringList timeWhileRunning;
    bool cancelEnabled = false;
    bool leftPanelEnabled = true;
    QString otherStatus;
    QElapsedTimer sinceCancel;
    QTimer::singleShot(1000, &w, [&] {
        statusWhileRunning << tab->status();
        timeWhileRunning << tab->durationLabel()->text();
    });
    QTimer::singleShot(5200, &w, [&] {
        statusWhileRunning << tab->status();
        timeWhileRunning << tab->durationLabel()->text();
        cancelEnabled = tab->cancelButton()->isEnabled();
        leftPanelEnabled = w.PnlLateralEsquerdo->isEnabled();
        // Another tab may not run meanwhile.
        QTest::mouseClick(other->runButton(), Qt::LeftButton);
        otherStatus = other->status();
        sinceCancel.start();
        if (byEscape)
            QTest::keyClick(tab->editor(), Qt::Key_Escape);
        else
            QTest::mouseClick(tab->cancelButton(), Qt::LeftButton);
    });
    QTest::keyClick(tab->editor(), Qt::Key_F5); // returns when the run has ended
    const qint64 stoppedAfter = sinceCancel.elapsed();

    QVERIFY(sinceCancel.isValid());
    qInfo("stopped %lld ms after the cancel", stoppedAfter);
    QCOMPARE(statusWhileRunning.size(), 2);
    QVERIFY2(statusWhileRunning[0].startsWith(QStringLiteral("Executando... ")), qPrintable(statusWhileRunning[0]));
    QVERIFY2(statusWhileRunning[1].startsWith(QStringLiteral("Executando... ")), qPrintable(statusWhileRunning[1]));
    auto seconds = [](QString status) {
        status.remove(QStringLiteral("Executando... ")).remove(QStringLiteral(" s"));
        return status.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    // The clock went on while the statement ran: the window was answering.
    QVERIFY2(seconds(statusWhileRunning[1]) >= 4.0, qPrintable(statusWhileRunning[1]));
    QVERIFY(seconds(statusWhileRunning[1]) > seconds(statusWhileRunning[0]));
    QVERIFY2(timeWhileRunning[0] != timeWhileRunning[1], qPrintable(timeWhileRunning.join(QLatin1Char('|'))));
    QVERIFY(cancelEnabled);
    QVERIFY(!leftPanelEnabled);
    QCOMPARE(otherStatus, TCommandTab::ComandoEmExecucao);
    QCOMPARE(other->model()->rowCount(), 0);

    QCOMPARE(tab->status(), TCommandTab::ComandoCancelado);
    QVERIFY(f.takeBoxes().isEmpty()); // a cancel is no failure box
    QVERIFY(!tab->cancelButton()->isEnabled());
    QVERIFY(w.PnlLateralEsquerdo->isEnabled());
    QCOMPARE(tab->messagesPane()->toPlainText(), TCommandTab::ComandoCancelado);
    // The duration stays shown, to the millisecond.
    const QRegularExpressionMatch duration =
        QRegularExpression(QStringLiteral("^Tempo: (\\d+),(\\d{3}) s$")).match(tab->durationLabel()->text());
    QVERIFY2(duration.hasMatch(), qPrintable(tab->durationLabel()->text()));
    QVERIFY(duration.captured(1).toInt() >= 4);

    // The session is usable again at once.
    QTest::mouseClick(other->runButton(), Qt::LeftButton);
    QCOMPARE(other->status(), QStringLiteral("Comando executar com exito!"));
    QCOMPARE(other->countLabel()->text(), QStringLiteral("1"));
}

void TestCommandRun::everyResultSetAndMessageOfABatch()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    f.takeBoxes();
    TCommandTab *tab = w.commandTab(1);
    type(tab->editor(), QStringLiteral("SELECT Nome FROM Clientes ORDER BY Nome\n"
                                       "PRINT 'apagando pedidos'\n"
                                       "SELECT COUNT(*) AS Total FROM Pedidos\n"
                                       "DELETE FROM Pedidos\n"
                                       "PRINT 'pronto'\n"
                                       "SELECT Valor FROM Pedidos"));
    QTest::keyClick(tab->editor(), Qt::Key_F5);
    QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));
    // The first set in the tab's grid, its count in "Total de Reg.".
    QCOMPARE(tab->model()->rowCount(), 3);
    QCOMPARE(tab->model()->value(0, 0).toString(), QStringLiteral("Ana"));
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
    QCOMPARE(tab->resultPages()->currentWidget(), tab->grid()->parentWidget()); // the first set is in view
    // The others beside it.
    const QList<QTableView *> extra = tab->extraGrids();
    QCOMPARE(extra.size(), 2);
    QCOMPARE(extra[0]->model()->rowCount(), 1);
    QCOMPARE(extra[0]->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Total"));
    QCOMPARE(extra[0]->model()->data(extra[0]->model()->index(0, 0)).toInt(), 2);
    QCOMPARE(extra[1]->model()->rowCount(), 0);
    QCOMPARE(extra[1]->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Valor"));
    QTabWidget *pages = tab->resultPages();
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->tabText(1), QStringLiteral("Resultado 2 (1)"));
    QCOMPARE(pages->tabText(3), QStringLiteral("Mensagens"));
    // Reached with the mouse.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(2).center());
    QCOMPARE(pages->currentWidget(), extra[1]);
    QCOMPARE(tab->messagesPane()->toPlainText(), QStringLiteral("(3 linhas afetadas)\n"
                                                                "apagando pedidos\n"
                                                                "(1 linha afetada)\n"
                                                                "(2 linhas afetadas)\n"
                                                                "pronto\n"
                                                                "(0 linhas afetadas)"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Pedidos")).toInt(), 0);

    // A DELETE alone: no grid, the count 0, the pane tells what it did and comes forward.
    type(tab->editor(), QStringLiteral("DELETE FROM Clientes WHERE Nome <> 'Ana'"));
    QTest::keyClick(tab->editor(), Qt::Key_F5);
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("0"));
    QVERIFY(tab->extraGrids().isEmpty());
    QCOMPARE(pages->count(), 2);
    QCOMPARE(pages->currentWidget(), tab->messagesPane());
    QCOMPARE(tab->messagesPane()->toPlainText(), QStringLiteral("(2 linhas afetadas)"));
    // SET NOCOUNT ON silences the counts, as on the server.
    type(tab->editor(), QStringLiteral("SET NOCOUNT ON\nUPDATE Clientes SET Nome = 'Ana Maria'\nPRINT 'feito'"));
    QTest::keyClick(tab->editor(), Qt::Key_F5);
    QCOMPARE(tab->messagesPane()->toPlainText(), QStringLiteral("feito"));
}

void TestCommandRun::errorsCarryTheirLine_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messages");
    QTest::newRow("third line") << "PRINT 'um'\nUPDATE Clientes SET Nome = Nome\nSELECT * FROM NaoExiste"
                                << "um\n(3 linhas afetadas)\nMsg 208, Linha 3: Invalid object name 'NaoExiste'.";
    QTest::newRow("after a result set") << "SELECT Nome FROM Clientes\n\nSELECT 1/0"
                                        << "(3 linhas afetadas)\nMsg 8134, Linha 3: Divide by zero error encountered.";
    QTest::newRow("first line") << "INSERT INTO Clientes (Nada) VALUES (1)"
                                << "Msg 207, Linha 1: Invalid column name 'Nada'.";
}

void TestCommandRun::errorsCarryTheirLine()
{
    QFETCH(QString, sql);
    QFETCH(QString, messages);
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    f.takeBoxes();
    TCommandTab *tab = w.commandTab(3);
    type(tab->editor(), sql);
    QTest::keyClick(tab->editor(), Qt::Key_F5);
    QVERIFY2(tab->status().startsWith(QStringLiteral("Erro: ")), qPrintable(tab->status()));
    QCOMPARE(f.takeBoxes().size(), 1);
    QCOMPARE(tab->messagesPane()->toPlainText(), messages);
    QCOMPARE(tab->resultPages()->currentWidget(), tab->messagesPane());
}

void TestCommandRun::captionFollowsTheSession_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("ran");
    QTest::newRow("USE master") << "USE master" << "master" << true;
    QTest::newRow("USE inside a batch") << "SELECT 1\nUSE Outra\nSELECT 2" << "Outra" << true;
    QTest::newRow("failed USE") << "USE NaoExiste" << "Loja" << false;
    QTest::newRow("no USE") << "SELECT Nome FROM Clientes" << "Loja" << true;
}

void TestCommandRun::captionFollowsTheSession()
{
    QFETCH(QString, sql);
    QFETCH(QString, caption);
    QFETCH(bool, ran);
    ConsoleFixture f;
    prepare(f);
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Outra")));
    VT_TRY(f.exec(QStringLiteral("USE Outra CREATE TABLE Rotas (Ordem int) USE master")));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    f.takeBoxes();
    TCommandTab *tab = w.commandTab(2);
    type(tab->editor(), sql);
    QTest::keyClick(tab->editor(), Qt::Key_F5);
    QCOMPARE(tab->status() == QStringLiteral("Comando executar com exito!"), ran);
    QCOMPARE(w.selectedDatabase(), caption);
    QCOMPARE(w.UniConexaoBases.currentDatabase(), caption);
    // The table list is that database's.
    const QStringList tables = f.listed(w.PnlFontededados->lbxTables);
    if (caption == QStringLiteral("Outra"))
        QCOMPARE(tables, QStringList{QStringLiteral("Rotas")});
    else if (caption == QStringLiteral("Loja"))
        QVERIFY(tables.contains(QStringLiteral("Clientes")));
    else
        QVERIFY(!tables.contains(QStringLiteral("Clientes")));
    QCOMPARE(w.Tabelas, tables);
    // A command written from the browser now names the database the session is in.
    f.takeBoxes();
}

void TestCommandRun::altSIsUndone()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.open();
    for (int n : {1, 4}) {
        TCommandTab *tab = w.commandTab(n);
        type(tab->editor(), QStringLiteral("SELECT Nome\nFROM Clientes"));
        QTest::keyClick(tab->editor(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(tab->editor()->toPlainText(), QString());
        QTest::keyClick(tab->editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT Nome\nFROM Clientes"));
        // Redo empties it again; what was typed before Alt+S is still one more undo away.
        QTest::keyClick(tab->editor(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(tab->editor()->toPlainText(), QString());
    }
}

void TestCommandRun::editorsSurviveClosing()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco *w = &f.open();
    for (int n = 1; n <= 4; ++n)
        type(w->commandTab(n)->editor(), QStringLiteral("SELECT %1\nFROM Clientes -- aba %1").arg(n));
    // An annotation page, added through the tab bar's menu.
    QTabBar *bar = w->PgCtrlComandos->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    rightClick(bar, bar->tabRect(1).center());
    QTRY_VERIFY(w->PopupCriaAnotacao->isVisible());
    QTest::mouseClick(w->PopupCriaAnotacao, Qt::LeftButton, {}, w->PopupCriaAnotacao->actionGeometry(w->MenuItem1).center());
    QCOMPARE(w->PgCtrlComandos->count(), 5);
    QTextEdit *note = w->PgCtrlComandos->widget(4)->findChild<QTextEdit *>();
    QVERIFY(note);
    QTest::keyClicks(note, QStringLiteral("lembrar do backup"));
    w->close();
    f.close();

    w = &f.open();
    for (int n = 1; n <= 4; ++n)
        QCOMPARE(w->commandTab(n)->editor()->toPlainText(), QStringLiteral("SELECT %1\nFROM Clientes -- aba %1").arg(n));
    QCOMPARE(w->PgCtrlComandos->count(), 5);
    QCOMPARE(w->PgCtrlComandos->tabText(4), QStringLiteral("Anotação para: Comando 2"));
    QCOMPARE(w->PgCtrlComandos->widget(4)->findChild<QTextEdit *>()->toPlainText(), QStringLiteral("lembrar do backup"));
    QCOMPARE(w->activeCommandTab(), w->commandTab(1));
    // An emptied editor is kept empty.
    type(w->commandTab(2)->editor(), QString());
    QTest::keyClick(w->commandTab(2)->editor(), Qt::Key_Backspace);
    w->close();
    f.close();
    w = &f.open();
    QCOMPARE(w->commandTab(2)->editor()->toPlainText(), QString());
    QCOMPARE(w->commandTab(3)->editor()->toPlainText(), QStringLiteral("SELECT 3\nFROM Clientes -- aba 3"));
}

QTEST_MAIN(TestCommandRun)
#include "test_commandrun.moc"
