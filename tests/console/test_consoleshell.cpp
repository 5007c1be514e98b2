// The console window as a whole: showing it, the database list and choice, attach, detach, drop,
// off line, the left panel, the floating database panel and closing.
#include "consolefixture.h"

#include "console/annotationpage.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

// Runs the console window against databases created through ConsoleFixture and checks what it
// shows against separate queries to the server. Each test body builds its own fixture, prepares
// databases, opens the window, then highlights or chooses entries in the database list and reads
// back the caption, the table lists, the connection and the dialogs shown. DialogService is shared
// by window and test: answers are queued before the action that asks for them, in the order of the
// dialogs, and the record of shown dialogs is emptied with takeBoxes so that later counts cover
// only the step under test.
class TestConsoleShell : public QObject {
    Q_OBJECT
private slots:
    void showingListsTheDatabases();
    void choosingADatabaseListsTablesAndViews();
    void choosingAgainReplacesTheLists();
    void tablesOfOtherSchemasAreListedWithTheirSchema();
    void mouseAndKeysChooseDatabases();
    void databaseThatCannotBeOpened();
    void rightClickMenuActsOnTheEntryUnderTheMouse_data();
    void rightClickMenuActsOnTheEntryUnderTheMouse();
    void contextForTableMaintenance();
    void unreachableServerLeavesTheListEmpty();
    void detachAttachAndDropRoundTrip();
    void attachFromADetachedDataFile();
    void dropAfterThreeQuestions();
    void failedAttachKeepsTheApplication();
    void cancellingTheAttachAsksNothing();
    void dropStopsOnEveryQuestion_data();
    void dropStopsOnEveryQuestion();
    void nothingHighlightedDoesNothing();
    void offLineGoesIntoTheActiveEditor();
    void leftPanelHidesAndShows();
    void databasePanelIsDraggedByItsBackground();
    void closingClosesTheConnection();
    void layoutAtDesignSize();

private:
    void makeShopDatabase(ConsoleFixture &f, const QString &name);
};

// Gives a test a database with one table of three rows, one table whose name needs brackets and
// one view, so a complete listing has three entries. The name goes into the SQL without brackets
// or quotes, so it must be a plain identifier.
void TestConsoleShell::makeShopDatabase(ConsoleFixture &f, const QString &name)
{
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE ") + name));
    // The batch ends with USE master because the fixture's session would otherwise stay inside the
    // new database, and a database in use cannot be dropped or detached.
    VT_TRY(f.exec(QStringLiteral("USE ") + name +
                  QStringLiteral(" CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(40))"
                                 " INSERT INTO Clientes (Nome) VALUES ('Ana'), ('Bruno'), ('Carla')"
                                 " CREATE TABLE [Minha Tabela] (a int)"
                                 " CREATE VIEW vClientes AS SELECT Nome FROM Clientes"
                                 " USE master")));
}

void TestConsoleShell::showingListsTheDatabases()
{
    ConsoleFixture f;
    // Created before the window opens, so the list filled on opening must already contain it.
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Comandos no Banco"));
    QCOMPARE(w.selectedDatabase(), NoDatabaseSelected);
    // The folder ends with a slash; the attach dialog is later expected to start from the same
    // text.
    QCOMPARE(w.Caminho, f.instanceFolder() + QLatin1Char('/'));
    QVERIFY(w.PnlBases->isVisible());
    QCOMPARE(w.PnlBases->pos(), QPoint(0, 35));
    // The server's own order, neither filtered nor sorted by the console.
    QStringList expected;
    {
        // The block ends the query's life before the comparisons start.
        data::Query q(&f.look());
        q.setSql(QStringLiteral("SELECT name FROM sys.databases"));
        for (q.open(); !q.isEof(); q.next())
            expected << q.value(0).toString();
    }
    // Guards the comparison below: without it, two lists that both miss the new database would
    // still count as equal.
    QVERIFY(expected.contains(QStringLiteral("Loja")));
    QCOMPARE(f.listed(w.LBoxBases), expected);
    // The description of Conexao, but closed until a database is chosen.
    QCOMPARE(w.UniConexaoBases.server(), data::Conexao->server());
    QVERIFY(!w.UniConexaoBases.isConnected());
    // Opening must not show a dialog, not even a connection error, while the console connection is
    // still closed.
    QVERIFY(f.takeBoxes().isEmpty());
}

void TestConsoleShell::choosingADatabaseListsTablesAndViews()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    // Set before the choice so that a filter wrongly applied would show: "CLI" does not match
    // "[Minha Tabela]", and the list would come out shorter than three.
    w.PnlFontededados->EdtFiltraTabela->setText(QStringLiteral("CLI"));
    f.choose(QStringLiteral("Loja"));
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
    QVERIFY(!w.PnlBases->isVisible());
    QVERIFY(w.UniConexaoBases.isConnected());
    QCOMPARE(w.UniConexaoBases.currentDatabase(), QStringLiteral("Loja"));
    // Tables and views come in one list ordered by name, and a name with a space arrives already
    // in brackets, ready to be put into a statement.
    const QStringList tables{"Clientes", "[Minha Tabela]", "vClientes"};
    // The filter is not applied on a database choice.
    QCOMPARE(f.listed(w.PnlFontededados->lbxTables), tables);
    QCOMPARE(w.Tabelas, tables);
    // The insert box is a combo box filled apart from the list widget, so its texts are collected
    // and compared on their own.
    QStringList insertTargets;
    for (int i = 0; i < w.CBoxTabelaInsert->count(); ++i)
        insertTargets << w.CBoxTabelaInsert->itemText(i);
    QCOMPARE(insertTargets, tables);
    // Columns belong to a selected table; a fresh database choice has none selected.
    QVERIFY(w.Campos.isEmpty());
}

void TestConsoleShell::choosingAgainReplacesTheLists()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    w.PnlFontededados->lbxTables->setCurrentRow(0); // Clientes: its columns fill Campos
    QCOMPARE(w.Campos, (QStringList{"Ordem", "Nome"}));
    // The name Abc sorts before Clientes, so the new entry must appear at the front and shift the
    // others; a list that was only appended to would have it last.
    VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Abc (x int) USE master")));
    w.PnlBaseSelecionadaClick();
    f.choose(QStringLiteral("Loja"));
    // Four entries, each once: if the second choice added to the old list there would be seven.
    QCOMPARE(w.Tabelas, (QStringList{"Abc", "Clientes", "[Minha Tabela]", "vClientes"}));
    // The columns of Clientes read above must go with the old lists, both from Campos and from the
    // field list on screen.
    QVERIFY(w.Campos.isEmpty());
    QCOMPARE(w.PnlFontededados->lbxFields->count(), 0);
}

void TestConsoleShell::tablesOfOtherSchemasAreListedWithTheirSchema()
{
    ConsoleFixture f;
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Loja")));
    // USE is sent alone because CREATE SCHEMA has to be the first statement of its batch. The
    // database stays current for the next call, since the calls share one session. The view
    // further down is created the same way.
    VT_TRY(f.exec(QStringLiteral("USE Loja")));
    VT_TRY(f.exec(QStringLiteral("CREATE SCHEMA vendas")));
    // Two tables share the name Pedidos but no column, so the columns listed later tell which of
    // the two was read.
    VT_TRY(f.exec(QStringLiteral("CREATE TABLE Pedidos (Ordem int, Cliente int)"
                                 " CREATE TABLE vendas.Pedidos (Numero int, Valor money, Data datetime)"
                                 " USE master")));
    VT_TRY(f.exec(QStringLiteral("USE Loja")));
    VT_TRY(f.exec(QStringLiteral("CREATE VIEW vendas.Caros AS SELECT Numero FROM vendas.Pedidos WHERE Valor > 100")));
    VT_TRY(f.exec(QStringLiteral("USE master")));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    // Sorted by the bare name, not by the schema: Caros comes first, then the two Pedidos. Tables
    // of dbo carry no prefix, others are written as schema.table.
    QCOMPARE(w.Tabelas, (QStringList{"vendas.Caros", "Pedidos", "vendas.Pedidos"}));
    // a click on the schema's table lists its own columns, not those of dbo's table of that name
    QListWidget *list = w.PnlFontededados->lbxTables;
    // Row 2 is vendas.Pedidos and row 1 is the one of dbo. Clicking both in turn shows that the
    // schema part of the entry is used when the columns are looked up.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    QCOMPARE(w.Campos, (QStringList{"Numero", "Valor", "Data"}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(w.Campos, (QStringList{"Ordem", "Cliente"}));
}

void TestConsoleShell::mouseAndKeysChooseDatabases()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    makeShopDatabase(f, QStringLiteral("Outra"));
    // Leaves Outra with a single table, so a count of three tells Loja's lists from those of
    // Outra.
    VT_TRY(f.exec(QStringLiteral("USE Outra DROP VIEW vClientes DROP TABLE [Minha Tabela] USE master")));
    TFrmComandoBanco &w = f.open();
    QListWidget *list = w.LBoxBases;
    // The entry must exist, as first() needs a match. Item rectangles are in viewport coordinates,
    // so the click goes to the viewport and not to the list widget itself.
    auto click = [list](const QString &name) {
        QListWidgetItem *item = list->findItems(name, Qt::MatchExactly).first();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    };
    click(QStringLiteral("Loja"));
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(w.Tabelas.size(), 3);
    QVERIFY(!w.PnlBases->isVisible());
    // A click on the highlighted entry chooses it again: new lists.
    w.PnlBases->show();
    // A surplus entry makes the count four; getting back to three proves the lists were built anew
    // although the highlighted row did not change.
    w.Tabelas << QStringLiteral("sobra");
    click(QStringLiteral("Loja"));
    QCOMPARE(w.Tabelas.size(), 3);
    // Moving with the keyboard chooses too; Enter closes the panel.
    w.PnlBases->show();
    // Picks a neighbour that exists whatever order the server uses. With Loja in row 4 of 6 the
    // key is Down and the target row 5; in the last row, 5 of 6, it is Up and the target row 4.
    const int loja = list->row(list->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    const bool down = loja < list->count() - 1;
    const QString next = list->item(down ? loja + 1 : loja - 1)->text();
    list->setFocus();
    QTest::keyClick(list, down ? Qt::Key_Down : Qt::Key_Up);
    // One key press is enough: caption and connection have both moved to the neighbour before
    // Enter is pressed.
    QCOMPARE(w.selectedDatabase(), next);
    QCOMPARE(w.UniConexaoBases.currentDatabase(), next);
    w.PnlBases->show();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!w.PnlBases->isVisible());
    // A double click closes the panel as well; the right button highlights without choosing.
    w.PnlBaseSelecionadaClick();
    const QString before = w.highlightedDatabase();
    const QString chosen = w.selectedDatabase();
    // Takes row 0 unless that is the highlighted one, then row 1. The two databases made above
    // guarantee that both rows exist.
    QListWidgetItem *other = list->item(0)->text() == before ? list->item(1) : list->item(0);
    // Press and release are sent apart so that the state can be checked in between: the press has
    // already moved the highlight, while the chosen database and the open panel stay as they were.
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, list->visualItemRect(other).center());
    QCOMPARE(w.highlightedDatabase(), other->text());
    QCOMPARE(w.selectedDatabase(), chosen);
    QVERIFY(w.PnlBases->isVisible());
    QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, list->visualItemRect(other).center());
    // A double click: its first click, then the double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(other).center());
    QVERIFY(!w.PnlBases->isVisible());
    QCOMPARE(w.selectedDatabase(), other->text());
    QCOMPARE(w.PnlBaseSelecionada->toolTip(), QStringLiteral("Selecionar banco! (Botão direito p/ anexar base)"));
    QCOMPARE(w.PopupMenuAnexar->actions().size(), 1);
    QCOMPARE(w.AnexarBase1->text(), QStringLiteral("Anexar Base"));
}

void TestConsoleShell::databaseThatCannotBeOpened()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    makeShopDatabase(f, QStringLiteral("Fora"));
    // An off line database keeps its row in sys.databases, so it is still listed, but a session
    // cannot enter it.
    VT_TRY(f.exec(QStringLiteral("ALTER DATABASE Fora SET OFFLINE")));
    TFrmComandoBanco &w = f.open();
    QVERIFY(f.listed(w.LBoxBases).contains(QStringLiteral("Fora")));
    // The closed case has to run first. Choosing Loja in the second pass opens the connection,
    // after which the state without a connection would no longer be there to test.
    for (bool openBefore : {false, true}) {
        if (openBefore)
            f.choose(QStringLiteral("Loja"));
        QCOMPARE(w.UniConexaoBases.isConnected(), openBefore);
        // Drops whatever earlier steps have shown, so the comparison below sees only the dialogs
        // of the failing choice.
        f.takeBoxes();
        f.choose(QStringLiteral("Fora"));
        const QStringList boxes = f.takeBoxes();
        QVERIFY2(boxes == QStringList{QStringLiteral("Vantiro|Erro ao conectar!")}, qPrintable(boxes.join(QLatin1Char('\n'))));
        // The caption names the database the session is really in: the one chosen before, or
        // none when the connection could not open.
        if (openBefore) {
            QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
            QCOMPARE(w.UniConexaoBases.currentDatabase(), QStringLiteral("Loja"));
            // The lists must match the caption after the failure: still the three entries of Loja,
            // in the list widget as well as in Tabelas.
            QCOMPARE(w.Tabelas.size(), 3);
            QCOMPARE(f.listed(w.PnlFontededados->lbxTables), w.Tabelas);
        } else {
            QCOMPARE(w.selectedDatabase(), NoDatabaseSelected);
            QVERIFY(!w.UniConexaoBases.isConnected());
            QCOMPARE(w.PnlFontededados->lbxTables->count(), 0);
            QVERIFY(w.Tabelas.isEmpty());
            // A command is refused instead of running somewhere else.
            TCommandTab *tab = w.commandTab(1);
            tab->editor()->setPlainText(QStringLiteral("SELECT 1"));
            // F5 takes the same way a user would. The refusal is reported in the tab's status
            // text.
            QTest::keyClick(tab->editor(), Qt::Key_F5);
            QCOMPARE(tab->status(), QStringLiteral("Selecione uma base!"));
        }
    }
    // The connection still opens on a later choice.
    f.choose(QStringLiteral("Loja"));
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
}

// Names the menu action by its object name, with the answers it needs. For the drop the last
// answer is No, because the third question asks whether to give up, so No lets the drop go on. The
// off line entry asks nothing and queues nothing.
void TestConsoleShell::rightClickMenuActsOnTheEntryUnderTheMouse_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("Desanexar Base") << "Desanexar1" << QStringList{"Yes"};
    QTest::newRow("Colocar Off-Line") << "ColocarOffLine1" << QStringList{};
    QTest::newRow("Apagar Base") << "ApagarBase1" << QStringList{"Yes", "Yes", "No"};
}

void TestConsoleShell::rightClickMenuActsOnTheEntryUnderTheMouse()
{
    QFETCH(QString, action);
    QFETCH(QStringList, answers);
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    makeShopDatabase(f, QStringLiteral("Outra"));
    // Only the detach row depends on this statement. It is tried on a database of its own, and the
    // row is skipped with the engine's message if it is refused, leaving the other two rows to
    // run.
    if (action == QStringLiteral("Desanexar1")) {
        QString unsupported;
        if (!f.engineRuns(QStringLiteral("CREATE DATABASE Sonda ALTER DATABASE Sonda SET SINGLE_USER WITH ROLLBACK IMMEDIATE"),
                          &unsupported))
            QSKIP(qPrintable(QStringLiteral("the engine does not take the detach statement yet: ") + unsupported));
    }
    TFrmComandoBanco &w = f.open();
    QListWidget *list = w.LBoxBases;
    // Looks the position up at each call, since rows may move when the list is filled again.
    auto centre = [list](const QString &name) {
        return list->visualItemRect(list->findItems(name, Qt::MatchExactly).first()).center();
    };
    // Outra is chosen with a left click; then the panel is opened again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(QStringLiteral("Outra")));
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Outra"));
    QTest::mouseClick(w.PnlBaseSelecionada, Qt::LeftButton);
    QVERIFY(w.PnlBases->isVisible());
    f.takeBoxes();

    // Right click on Loja: highlighted, not chosen, the menu opens over it.
    rightClick(list->viewport(), centre(QStringLiteral("Loja")));
    QCOMPARE(w.highlightedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Outra"));
    QVERIFY(w.PnlBases->isVisible());
    // The menu may open only once the event loop runs, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(w.PopupBases->isVisible());

    // Queued before the click because the action puts its questions while the click is being
    // handled.
    for (const QString &a : answers)
        DialogService::instance().queueAnswer(a);
    auto *item = w.findChild<QAction *>(action);
    QVERIFY(item);
    // Clicks the entry inside the open menu instead of triggering the action, so that the opening
    // of the menu, its position and its effect on the highlight are part of the test.
    QTest::mouseClick(w.PopupBases, Qt::LeftButton, {}, w.PopupBases->actionGeometry(item).center());
    QTRY_VERIFY(!w.PopupBases->isVisible());

    // Asks the server itself: the console's list could be out of date, or correct by accident.
    const int lojaListed =
        f.scalar(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = 'Loja'")).toInt();
    const QStringList boxes = f.takeBoxes();
    if (action == QStringLiteral("ColocarOffLine1")) {
        QVERIFY(boxes.isEmpty());
        // Off line only writes the statement, so Loja is still there. In an empty editor the text
        // starts on the first line, without a leading line break.
        QCOMPARE(w.activeCommandEditor()->toPlainText(), QStringLiteral("ALTER DATABASE Loja SET OFFLINE;"));
        QCOMPARE(lojaListed, 1);
    } else {
        // Questions and advice come before it, so only the last box carries the result.
        QCOMPARE(boxes.last(), action == QStringLiteral("ApagarBase1") ? QStringLiteral("Vantiro|Base 'Loja' Excluida!")
                                                                       : QStringLiteral("Vantiro|Base 'Loja' Desanexada com sucesso!"));
        QCOMPARE(lojaListed, 0);
        QVERIFY(!f.listed(list).contains(QStringLiteral("Loja")));
        QVERIFY(f.listed(list).contains(QStringLiteral("Outra")));
    }
    // Outra was never touched.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Outra..Clientes")).toInt(), 3);
}

// Uses the window only through the ConsoleContext interface that the table maintenance works with,
// and checks after each call that the window's own widgets and lists have followed.
void TestConsoleShell::contextForTableMaintenance()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    ConsoleContext &c = w;
    QCOMPARE(c.hostWindow(), &w);
    // Addresses are compared, here and for the two lists below, because callers must get the
    // window's own objects: a change made through a copy would not reach the console.
    QCOMPARE(&c.consoleConnection(), &w.UniConexaoBases);
    QCOMPARE(c.tabelaInsertBox(), w.CBoxTabelaInsert);
    // With no highlighted row the name is empty, and callers have to be ready for that.
    QCOMPARE(c.highlightedDatabase(), QString());
    // Making the entry current from code counts as choosing it, just as a move with the keyboard
    // does: the caption follows at once.
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    QCOMPARE(c.highlightedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(c.selectedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(&c.tabelas(), &w.Tabelas);
    QCOMPARE(&c.campos(), &w.Campos);

    // A table created behind the console's back appears when the database is chosen again.
    VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Nova (Ordem int) USE master")));
    // Nothing has to be highlighted anew; the entry that is already current is listed again.
    c.chooseHighlightedDatabase();
    QVERIFY(c.tabelas().contains(QStringLiteral("Nova")));

    // The selected table's columns, again after a change.
    TSchemaBrowser &b = *w.PnlFontededados;
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Nova"), Qt::MatchExactly).first());
    QCOMPARE(c.selectedTable(), QStringLiteral("Nova"));
    QCOMPARE(c.campos(), QStringList{QStringLiteral("Ordem")});
    // The selection does not change here, so no selection signal would bring the new column in.
    // The call that follows has to read the columns again by itself.
    VT_TRY(f.exec(QStringLiteral("USE Loja ALTER TABLE Nova ADD Obs varchar(10) NULL USE master")));
    c.chooseSelectedTableAgain();
    QCOMPARE(c.campos(), (QStringList{"Ordem", "Obs"}));
    b.lbxFields->setCurrentRow(1);
    QCOMPARE(c.focusedField(), QStringLiteral("Obs"));
    // The type comes without its length: varchar(10) is reported as varchar.
    QCOMPARE(c.focusedFieldDetails().type, QStringLiteral("varchar"));

    // New lists from outside, with the filter applied again.
    b.EdtFiltraTabela->setText(QStringLiteral("CLI"));
    // The first list goes to Tabelas and the list widget, the second only to the insert box. With
    // the filter "CLI" the widget shows one of the two names, while Tabelas keeps both and the box
    // holds three.
    c.replaceTableLists({"Clientes", "Nova"}, {"Clientes", "Nova", "vClientes"});
    QCOMPARE(c.tabelas(), (QStringList{"Clientes", "Nova"}));
    QVERIFY(c.campos().isEmpty());
    QCOMPARE(f.listed(b.lbxTables), QStringList{QStringLiteral("Clientes")});
    QCOMPARE(w.CBoxTabelaInsert->count(), 3);
    b.EdtFiltraTabela->clear();
    // The same first list with an empty filter shows both names, so the filter had only hidden
    // Nova.
    c.replaceTableLists({"Clientes", "Nova"}, {"Clientes"});
    QCOMPARE(f.listed(b.lbxTables), (QStringList{"Clientes", "Nova"}));

    // The caption and the connection's database, without listing.
    c.setSelectedDatabase(QStringLiteral("master"));
    QCOMPARE(c.selectedDatabase(), QStringLiteral("master"));
    QCOMPARE(w.UniConexaoBases.currentDatabase(), QStringLiteral("master"));
    QCOMPARE(f.listed(b.lbxTables), (QStringList{"Clientes", "Nova"}));

    // The splitter rule takes the window's width.
    QVERIFY(w.Splitter3CanResize(300));
    QVERIFY(!w.Splitter3CanResize(49));
    QVERIFY(!w.Splitter3CanResize(w.width()));
}

void TestConsoleShell::unreachableServerLeavesTheListEmpty()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    QVERIFY(w.LBoxBases->count() > 0);
    f.takeBoxes();
    // Only the console connection is pointed elsewhere, so the fixture's connections still reach
    // the real server.
    w.UniConexaoBases.setServer(QStringLiteral("/proc/sem/instancia"));
    // Goes through the signal, which also tests that the image is connected to its handler. The
    // second attempt calls the handler directly.
    emit w.ImgAtuBases->clicked();
    const QStringList boxes = f.takeBoxes();
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Erro|")), qPrintable(boxes.first()));
    // Old names must not stay after a failed refresh, or a database could be chosen from a server
    // that does not answer.
    QCOMPARE(w.LBoxBases->count(), 0);
    QVERIFY(!w.UniConexaoBases.isConnected());
    // The window stays usable: with the server back the list fills again.
    w.UniConexaoBases.setServer(data::Conexao->server());
    w.ImgAtuBasesClick();
    QVERIFY(w.LBoxBases->count() > 0);
}

void TestConsoleShell::detachAttachAndDropRoundTrip()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    const QString dataFile = f.instanceFolder() + QStringLiteral("/Loja.mdf");
    QVERIFY(QFileInfo::exists(dataFile));
    QString unsupported;
    // Tried before the window opens, so an engine that refuses the statement ends in a skip and
    // not in a failure halfway through.
    if (!f.engineRuns(QStringLiteral("CREATE DATABASE Sonda ALTER DATABASE Sonda SET SINGLE_USER WITH ROLLBACK IMMEDIATE"),
                      &unsupported))
        QSKIP(qPrintable(QStringLiteral("the engine does not take the detach statement yet: ") + unsupported));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));

    // Detach: the files stay, the database leaves the list.
    w.PnlBaseSelecionadaClick();
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    f.takeBoxes();
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    w.Desanexar1->trigger();
    QCOMPARE(f.takeBoxes(), (QStringList{"Desanexando a base: Loja!|Confirmar o ação?",
                                         "Vantiro|Base 'Loja' Desanexada com sucesso!"}));
    // The detached database was the chosen one, so the caption and the tables must be cleared with
    // it.
    QCOMPARE(w.selectedDatabase(), NoDatabaseSelected);
    QCOMPARE(w.PnlFontededados->lbxTables->count(), 0);
    QVERIFY(!f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));
    QVERIFY(QFileInfo::exists(dataFile));

    // Attach from the data file: the file dialog starts in the attach folder.
    DialogService::instance().queueAnswer(dataFile);
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    w.AnexarBase1->trigger();
    // A reference to the live record, so it has to be read before the next takeBoxes. The earlier
    // takeBoxes removed the two detach boxes, which leaves three: file dialog, question and
    // result.
    const auto &shown = DialogService::instance().shown();
    QCOMPARE(shown.size(), size_t(3));
    QCOMPARE(shown[0].kind, DialogService::Kind::OpenFile);
    QCOMPARE(shown[0].text, f.instanceFolder() + QLatin1Char('/'));
    // mid(1) leaves out the file dialog, which was checked above.
    QCOMPARE(f.takeBoxes().mid(1), (QStringList{"Anexando a base: Loja!|Confirmar o ação?",
                                                "Vantiro|Base 'Loja' anexada com sucesso!"}));
    // A successful attach asks once for the application to end and closes the console connection;
    // a failed one asks for nothing, as failedAttachKeepsTheApplication checks.
    QCOMPARE(f.endRequests, 1);
    QVERIFY(!w.UniConexaoBases.isConnected());
    QCOMPARE(w.selectedDatabase(), NoDatabaseSelected);
    QVERIFY(f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));

    // The rows are there again, found by a command.
    f.choose(QStringLiteral("Loja"));
    TCommandTab *tab = w.commandTab(2);
    w.PgCtrlComandos->setCurrentWidget(tab);
    tab->editor()->setPlainText(QStringLiteral("Select Nome From Clientes Order By Nome"));
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
    // Ordered by name, the rows are Ana, Bruno and Carla, so row 2 is Carla.
    QCOMPARE(tab->model()->value(2, 0).toString(), QStringLiteral("Carla"));

    // Drop after the three questions.
    tab->fecharConsulta();
    w.PnlBaseSelecionadaClick();
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    f.takeBoxes();
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    DialogService::instance().queueAnswer(QStringLiteral("No"));
    w.ApagarBase1->trigger();
    // Five boxes in all: the advice to make a backup, three questions and the result.
    QCOMPARE(f.takeBoxes(),
             (QStringList{"Vantiro|É altamente recomendado que antes de apagar a base Loja faça antes um backup!",
                          "Apagando Base de Dados: Loja!|Confirmar o ação?",
                          "Apagando Base de Dados: Loja!|Essa operação não poderá ser desfeita?",
                          "Apagando Base de Dados: Loja!|Quer desistir?", "Vantiro|Base 'Loja' Excluida!"}));
    QVERIFY(!f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));
    // Drop leaves the caption as it was; the console connection is in master now.
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(w.UniConexaoBases.currentDatabase(), QStringLiteral("master"));
}

void TestConsoleShell::attachFromADetachedDataFile()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    // Detached on the server and not by the console, so the attach can be tested even where the
    // console's own detach statement is refused.
    VT_TRY(f.exec(QStringLiteral("EXEC sp_detach_db @dbname = N'Loja'")));
    const QString dataFile = f.instanceFolder() + QStringLiteral("/Loja.mdf");
    QVERIFY(QFileInfo::exists(dataFile));
    TFrmComandoBanco &w = f.open();
    QVERIFY(!f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));
    DialogService::instance().queueAnswer(dataFile);
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    w.AnexarBase1->trigger();
    QCOMPARE(f.takeBoxes().mid(1), (QStringList{"Anexando a base: Loja!|Confirmar o ação?",
                                                "Vantiro|Base 'Loja' anexada com sucesso!"}));
    QCOMPARE(f.endRequests, 1);
    QVERIFY(f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));
    f.choose(QStringLiteral("Loja"));
    TCommandTab *tab = w.commandTab(1);
    tab->editor()->setPlainText(QStringLiteral("Select Count(*) Total From Clientes"));
    QVERIFY(tab->bitExecuteClick());
    // The rows came back with the file, not just the name in the list.
    QCOMPARE(tab->model()->value(0, 0).toInt(), 3);
}

void TestConsoleShell::dropAfterThreeQuestions()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    w.PnlBaseSelecionadaClick();
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    f.takeBoxes();
    for (const char *a : {"Yes", "Yes", "No"})
        DialogService::instance().queueAnswer(QString::fromLatin1(a));
    w.ApagarBase1->trigger();
    QCOMPARE(f.takeBoxes().last(), QStringLiteral("Vantiro|Base 'Loja' Excluida!"));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = 'Loja'")).toInt(), 0);
    // Unlike a detach, a drop also removes the data file.
    QVERIFY(!QFileInfo::exists(f.instanceFolder() + QStringLiteral("/Loja.mdf")));
    // The caption and the table list stay as they were.
    QCOMPARE(w.selectedDatabase(), QStringLiteral("Loja"));
    QCOMPARE(w.PnlFontededados->lbxTables->count(), 3);
}

void TestConsoleShell::failedAttachKeepsTheApplication()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    // The folder does not exist, so the server must refuse the file after the question has been
    // answered with Yes.
    const QString missing = f.folder() + QStringLiteral("/nada/Sumida.MDF");
    DialogService::instance().queueAnswer(missing);
    DialogService::instance().queueAnswer(QStringLiteral("Yes"));
    w.AnexarBase1->trigger();
    const auto shown = DialogService::instance().shown();
    QCOMPARE(shown.size(), size_t(4));
    // The database name is taken from the file name without folder and extension: /nada/Sumida.MDF
    // gives Sumida.
    QCOMPARE(shown[1].caption, QStringLiteral("Anexando a base: Sumida!"));
    // The error box of the statement routine, then the console's own message with the same text.
    QCOMPARE(shown[2].kind, DialogService::Kind::Error);
    QVERIFY2(shown[2].text.startsWith(QStringLiteral("Erro: ")), qPrintable(shown[2].text));
    // The comparison is case sensitive, so the statement uses the extension in small letters
    // although the chosen file had .MDF.
    QVERIFY(shown[2].text.contains(QStringLiteral("Sumida.mdf")));
    QCOMPARE(shown[3].kind, DialogService::Kind::Plain);
    QCOMPARE(shown[3].text, shown[2].text);
    // No end is requested and the window stays open, so another file can be tried.
    QCOMPARE(f.endRequests, 0);
    QVERIFY(w.isVisible());
}

void TestConsoleShell::cancellingTheAttachAsksNothing()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    f.takeBoxes();
    w.AnexarBase1->trigger(); // no file queued: the dialog is cancelled
    const auto shown = DialogService::instance().shown();
    // Just the file dialog itself: without a file there is no name to confirm, and neither
    // question nor message follows.
    QCOMPARE(shown.size(), size_t(1));
    QCOMPARE(shown[0].kind, DialogService::Kind::OpenFile);
    QCOMPARE(f.endRequests, 0);
}

// Each row stops at a different question. The third one asks whether to give up, so there it is
// the Yes that stops the drop.
void TestConsoleShell::dropStopsOnEveryQuestion_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("questions");
    QTest::newRow("no to the first") << QStringList{"No"} << 1;
    QTest::newRow("no to the second") << QStringList{"Yes", "No"} << 2;
    QTest::newRow("yes to giving up") << QStringList{"Yes", "Yes", "Yes"} << 3;
}

void TestConsoleShell::dropStopsOnEveryQuestion()
{
    QFETCH(QStringList, answers);
    QFETCH(int, questions);
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    f.takeBoxes();
    for (const QString &a : answers)
        DialogService::instance().queueAnswer(a);
    w.ApagarBase1->trigger();
    // The advice to make a backup comes first and is not a question, hence the 1. For Yes, No that
    // makes three boxes; a fourth would be the message of a drop that went ahead.
    QCOMPARE(f.takeBoxes().size(), 1 + questions);
    QVERIFY(f.listed(w.LBoxBases).contains(QStringLiteral("Loja")));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM sys.databases WHERE name = 'Loja'")).toInt(), 1);
}

void TestConsoleShell::nothingHighlightedDoesNothing()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    // Without a selected row the actions have no database name to work with and must return before
    // asking anything.
    w.LBoxBases->clearSelection();
    f.takeBoxes();
    // Marks the editor, since the off line action would add its statement there.
    w.commandTab(1)->editor()->setPlainText(QStringLiteral("x"));
    w.Desanexar1->trigger();
    w.ApagarBase1->trigger();
    w.ColocarOffLine1->trigger();
    w.LBoxBasesClick();
    QVERIFY(f.takeBoxes().isEmpty());
    QCOMPARE(w.commandTab(1)->editor()->toPlainText(), QStringLiteral("x"));
    QCOMPARE(w.selectedDatabase(), NoDatabaseSelected);
}

void TestConsoleShell::offLineGoesIntoTheActiveEditor()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    w.LBoxBases->setCurrentItem(w.LBoxBases->findItems(QStringLiteral("Loja"), Qt::MatchExactly).first());
    // A tab other than the first is made current, to show that the statement follows the active
    // tab.
    TCommandTab *tab3 = w.commandTab(3);
    w.PgCtrlComandos->setCurrentWidget(tab3);
    tab3->editor()->setPlainText(QStringLiteral("select 1"));
    w.ColocarOffLine1->trigger();
    // Existing text is kept and the statement goes on a line of its own.
    QCOMPARE(tab3->editor()->toPlainText(), QStringLiteral("select 1\nALTER DATABASE Loja SET OFFLINE;"));
    QVERIFY(w.commandTab(1)->editor()->toPlainText().isEmpty());
    // Nothing ran: the database is still on line.
    QCOMPARE(f.scalar(QStringLiteral("SELECT state_desc FROM sys.databases WHERE name = 'Loja'")).toString(),
             QStringLiteral("ONLINE"));
    // On an annotation page there is no editor to write into.
    w.MenuItem1Click();
    QVERIFY(w.activeCommandEditor() == nullptr);
    w.ColocarOffLine1->trigger();
    QCOMPARE(tab3->editor()->toPlainText(), QStringLiteral("select 1\nALTER DATABASE Loja SET OFFLINE;"));
}

void TestConsoleShell::leftPanelHidesAndShows()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    // Measured before hiding, to show afterwards that the main area really takes over the freed
    // space.
    const int mainWidth = w.PnlFundoPrincipal->width();
    // The hint names what the next click will do, so it has to change with each click.
    QCOMPARE(w.ImgOcultaPnlEsquerdo->toolTip(), QStringLiteral("Ocultar Painel Esquerdo"));
    QTest::mouseClick(w.ImgOcultaPnlEsquerdo, Qt::LeftButton);
    QVERIFY(!w.PnlLateralEsquerdo->isVisible());
    QVERIFY(!w.PnlBaseSelecionada->isVisible());
    QCOMPARE(w.ImgOcultaPnlEsquerdo->toolTip(), QStringLiteral("Reexibir Painel Esquerdo"));
    // The layout may be worked out only later in the event loop, so the width is waited for.
    QTRY_VERIFY(w.PnlFundoPrincipal->width() > mainWidth);
    QTest::mouseClick(w.ImgOcultaPnlEsquerdo, Qt::LeftButton);
    QVERIFY(w.PnlLateralEsquerdo->isVisible());
    QCOMPARE(w.ImgOcultaPnlEsquerdo->toolTip(), QStringLiteral("Ocultar Painel Esquerdo"));
}

void TestConsoleShell::databasePanelIsDraggedByItsBackground()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    QWidget *panel = w.PnlBases;
    QCOMPARE(panel->pos(), QPoint(0, 35));
    // Two pixels in from the bottom right corner. The check that no child lies there matters,
    // because a child would receive the press and the panel would not be dragged.
    const QPoint grab(panel->width() - 2, panel->height() - 2); // the frame below the list
    QVERIFY(panel->childAt(grab) == nullptr);
    QTest::mousePress(panel, Qt::LeftButton, {}, grab);
    // The panel reaches nearly to the bottom of the window: it moves sideways and up.
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(100, -20)), panel->mapToGlobal(QPointF(grab + QPoint(100, -20))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QTest::mouseRelease(panel, Qt::LeftButton, {}, grab + QPoint(100, -20));
    // The panel moves by the same distance as the mouse: (0, 35) plus (100, -20) gives (100, 15).
    QCOMPARE(panel->pos(), QPoint(100, 15));
    // A press on one of its controls does not move it.
    QTest::mouseClick(w.Panel24, Qt::LeftButton);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->pos(), QPoint(100, 15));
    // Opening places it again.
    w.PnlBaseSelecionadaClick();
    QCOMPARE(panel->pos(), QPoint(0, 35));
}

void TestConsoleShell::closingClosesTheConnection()
{
    ConsoleFixture f;
    makeShopDatabase(f, QStringLiteral("Loja"));
    TFrmComandoBanco &w = f.open();
    f.choose(QStringLiteral("Loja"));
    // Ticking the box starts the timer, so closing has two things to stop. A timer left running
    // could go on executing commands after the connection is closed.
    w.CkAutoExecuta->setChecked(true);
    QVERIFY(w.UniConexaoBases.isConnected());
    QVERIFY(w.TimerAutoExecuta->isActive());
    w.close();
    QVERIFY(!w.UniConexaoBases.isConnected());
    QVERIFY(!w.TimerAutoExecuta->isActive());
}

void TestConsoleShell::layoutAtDesignSize()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    QCOMPARE(w.PnlLateralEsquerdo->width(), 377);
    QCOMPARE(w.PnlTopo->height(), 40);
    QCOMPARE(w.PnlBases->width(), 256);
    QCOMPARE(w.PgCtrlComandos->count(), 4);
    // The texts are compared by position, so the order of the tabs counts as well.
    const QStringList captions{"Comando 1", "Comando 2", "Comando 3", "Comando 4 ( Edição rápida )"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(w.PgCtrlComandos->tabText(i), captions.at(i));
    QCOMPARE(w.PageControl1->tabText(0), QStringLiteral("Comandos"));
    // The menu of the database list, in order.
    QStringList items;
    // Separators have no text of their own and are written as "-" so that their places are checked
    // too.
    for (QAction *a : w.PopupBases->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{"Desanexar Base", "-", "Apagar Base", "-", "Colocar Off-Line"}));
    // The picture of the window, for a look at the layout.
    const QByteArray png = qgetenv("VANTIRO_CONSOLE_PNG");
    if (!png.isEmpty()) {
        // Leaves a maximised state first, in which the new size would not take effect. The short
        // wait lets layout and painting finish before the window is grabbed.
        w.showNormal();
        w.resize(1366, 768);
        QTest::qWait(50);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(png)));
        // and with a database chosen, a table and a column shown
        makeShopDatabase(f, QStringLiteral("Loja"));
        // Loja was created after the window had opened, so the panel is opened again before
        // choosing.
        w.PnlBaseSelecionadaClick();
        f.choose(QStringLiteral("Loja"));
        w.PnlFontededados->lbxTables->setCurrentRow(0);
        w.PnlFontededados->lbxFields->setCurrentRow(1);
        w.commandTab(1)->editor()->setPlainText(QStringLiteral("Select Ordem, Nome -- os clientes\nFrom Clientes Where Nome <> 'x'"));
        w.commandTab(1)->bitExecuteClick();
        QTest::qWait(50);
        // The further pictures go beside the first one: console.png gives console-base.png and
        // then console-busca.png.
        QVERIFY(w.grab().save(QString::fromLocal8Bit(png).replace(QStringLiteral(".png"), QStringLiteral("-base.png"))));
        w.PnlFontededados->Buscartabelasquecontmdeterminadocampo1Click();
        w.MenuItem1Click();
        QTest::qWait(50);
        QVERIFY(w.grab().save(QString::fromLocal8Bit(png).replace(QStringLiteral(".png"), QStringLiteral("-busca.png"))));
    }
}

// Supplies a main with a QApplication, which widgets need, and runs the private slots. The moc
// file is included below because the Q_OBJECT class is declared in this source and not in a
// header.
QTEST_MAIN(TestConsoleShell)
#include "test_consoleshell.moc"
