// The command tabs: the run checks and their status texts, running a selection or the whole text,
// the editing keys, line wrap, the font size of tab 1, the status box, auto-execution and
// annotation pages.
#include "consolefixture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

// These tests drive the four command tabs of the console window through their widgets and compare
// the status text, the count label, the grid and the table contents that result. A typical test
// builds its own ConsoleFixture, lets prepare() create and choose the database Loja, puts text
// into an editor and then starts the run by a direct call, a click, a key or a timer tick. Message
// boxes are collected by the fixture and read with takeBoxes(). One test puts TickWhileBoxOpen in
// the place of the notifier, so that a timer tick arrives while a box is being shown.
class TestCommandTab : public QObject {
    Q_OBJECT
private slots:
    void refusedRuns_data();
    void refusedRuns();
    void closedConnectionRefusesSilently();
    void runShowsRowsAndCount();
    void onlyTheSelectionRuns();
    void statementWithoutRowsLeavesTheGridEmpty();
    void selectWithoutRowsKeepsTheTitles();
    void failureShowsBoxAndStatus();
    void keysRunTheirOwnTab();
    void escapeClosesTheResult();
    void editingKeys();
    void ctrlBackspaceDeletesTheWordLeft();
    void typingClearsTheStatus();
    void doubleClickShrinksTheResult();
    void lineWrapSwitch();
    void fontSizeOfTabOne();
    void statusBoxOfTabOne();
    void autoExecution();
    void ticksWaitForAnOpenBox();
    void clickInEditorOneStopsAutoExecution();
    void annotationPages();
    void tabControlsCarryTheirNames();

private:
    void prepare(ConsoleFixture &f);
};

// Expected counts throughout the tests rest on these three rows: the identity column numbers them
// from 1, so Ana is 1, Bruno is 2 and Carla is 3. Changing the rows changes results such as the
// count 2 for "Ordem > 1".
void TestCommandTab::prepare(ConsoleFixture &f)
{
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE Loja")));
    // The batch ends with USE master so that the fixture's own connection does not stay in Loja.
    // Later checks through f.scalar() therefore name the table as Loja..Clientes.
    VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(40))"
                                 " INSERT INTO Clientes (Nome) VALUES ('Ana'), ('Bruno'), ('Carla') USE master")));
    f.open();
    f.choose(QStringLiteral("Loja"));
    // Boxes raised while opening the window and choosing the database are dropped here, so a later
    // takeBoxes() holds only what the test itself caused.
    f.takeBoxes();
}

// The second row fixes the order of the checks: with no database and an empty editor both reasons
// apply, and the message about the database must win. An empty caption is a separate case with its
// own message.
void TestCommandTab::refusedRuns_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::newRow("no database") << NoDatabaseSelected << "select 1" << "Selecione uma base!";
    QTest::newRow("no database, empty editor") << NoDatabaseSelected << "" << "Selecione uma base!";
    QTest::newRow("empty editor") << "Loja" << "" << "Sem comando para ser executado!";
    QTest::newRow("empty caption") << "" << "select 1" << "Escolha um banco de dados!";
}

// A refused run returns false, writes only the status and leaves the query closed. The rule is
// tried on all four tabs, because each has its own editor, label and query.
void TestCommandTab::refusedRuns()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, status);
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    // The run check goes by this caption: prepare() has already chosen Loja, yet writing another
    // text here is enough to have the run refused.
    w.PnlBaseSelecionada->setText(caption);
    for (int n = 1; n <= 4; ++n) {
        TCommandTab *tab = w.commandTab(n);
        tab->editor()->setPlainText(text);
        // The 7 is a marker that no run in this test could produce, so finding it again shows that
        // a refusal does not touch the count.
        tab->countLabel()->setText(QStringLiteral("7"));
        QVERIFY(!tab->bitExecuteClick());
        QCOMPARE(tab->status(), status);
        QCOMPARE(tab->countLabel()->text(), QStringLiteral("7"));
        QVERIFY(!tab->query().isOpen());
    }
    QVERIFY(f.takeBoxes().isEmpty());
}

// Unlike the refusals above, a closed connection leaves even the status alone: the earlier text
// "antes" must survive, and no box may appear.
void TestCommandTab::closedConnectionRefusesSilently()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    // Only the window's connection is closed. It happens after prepare(), since choosing the
    // database comes before the state under test.
    w.UniConexaoBases.close();
    TCommandTab *tab = w.commandTab(2);
    tab->setStatus(QStringLiteral("antes"));
    tab->editor()->setPlainText(QStringLiteral("select 1"));
    QVERIFY(!tab->bitExecuteClick());
    QCOMPARE(tab->status(), QStringLiteral("antes"));
    QVERIFY(f.takeBoxes().isEmpty());
}

// Takes the whole path from the run button to the grid: status, count, column titles and cells
// must agree with the three rows of prepare().
void TestCommandTab::runShowsRowsAndCount()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(1);
    tab->editor()->setPlainText(QStringLiteral("Select Ordem, Nome From Clientes Order By Ordem"));
    QTest::mouseClick(tab->runButton(), Qt::LeftButton);
    QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
    QCOMPARE(tab->grid()->model()->columnCount(), 2);
    QCOMPARE(tab->grid()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    // Row 2 and column 1 count from zero, so this is the name in the third row, which Order By
    // Ordem makes Carla.
    QCOMPARE(tab->grid()->model()->index(2, 1).data().toString(), QStringLiteral("Carla"));
    // Both grids of tab 1 show the same rows; results cannot be edited there.
    QCOMPARE(tab->gridBase()->model(), tab->grid()->model());
    // Editing is blocked twice, in the item flags of the model and in the edit triggers of the
    // grid, and both are checked.
    QVERIFY(!(tab->grid()->model()->flags(tab->grid()->model()->index(0, 1)) & Qt::ItemIsEditable));
    QCOMPARE(tab->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// The first line of the text would delete every row, so running more than the selection shows up
// both in the result and in the table.
void TestCommandTab::onlyTheSelectionRuns()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(2);
    tab->editor()->setPlainText(QStringLiteral("Delete From Clientes\nSelect Nome From Clientes Where Ordem = 2"));
    QTextCursor c = tab->editor()->textCursor();
    // "Delete From Clientes" has 20 characters and the line break sits at position 20, so 21 is
    // the S of Select. Keeping the anchor there and moving to the end selects the second line
    // only.
    c.setPosition(21);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    tab->editor()->setTextCursor(c);
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("1"));
    QCOMPARE(tab->model()->value(0, 0).toString(), QStringLiteral("Bruno"));
    // The three rows are counted on the table itself, since the grid alone could not show that the
    // Delete was left out.
    QCOMPARE(f.scalar(QStringLiteral("Select Count(*) From Loja..Clientes")).toInt(), 3);
    // The status is read here from the label inside the status bar instead of through status(). It
    // must be the first label found there, so adding one before it would break this check.
    QCOMPARE(tab->statusBar()->findChildren<QLabel *>().first()->text(), QStringLiteral("Comando executar com exito!"));

    // Without a selection the whole text runs, as one batch.
    tab->editor()->setPlainText(QStringLiteral("Update Clientes Set Nome = 'Ana Maria' Where Ordem = 1\n"
                                               "Select Nome From Clientes Where Ordem = 1"));
    // The Update gives no rows and the Select after it does, so the grid must show the result of
    // the Select, which already sees the changed name.
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->model()->value(0, 0).toString(), QStringLiteral("Ana Maria"));
}

// A run that gives no result set must also remove the previous one. The first Select fills the
// grid with three rows, so leftovers from it would be noticed after the Update.
void TestCommandTab::statementWithoutRowsLeavesTheGridEmpty()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(3);
    tab->editor()->setPlainText(QStringLiteral("Select * From Clientes"));
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
    tab->editor()->setPlainText(QStringLiteral("Update Clientes Set Nome = Nome + '!'"));
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("0"));
    // Zero columns, not just zero rows, tells this case from a Select that finds nothing, which
    // keeps its titles.
    QCOMPARE(tab->grid()->model()->columnCount(), 0);
    // An empty grid could also mean that nothing ran. The changed name, "Ana" to "Ana!", proves
    // that the Update reached the table.
    QCOMPARE(f.scalar(QStringLiteral("Select Nome From Loja..Clientes Where Ordem = 1")).toString(), QStringLiteral("Ana!"));
}

// The condition 1 = 0 gives a result set with two columns and no rows, so the titles must stay
// while the count is 0.
void TestCommandTab::selectWithoutRowsKeepsTheTitles()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(4);
    tab->editor()->setPlainText(QStringLiteral("Select Ordem, Nome From Clientes Where 1 = 0"));
    QVERIFY(tab->bitExecuteClick());
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("0"));
    QCOMPARE(tab->grid()->model()->columnCount(), 2);
    QCOMPARE(tab->grid()->model()->rowCount(), 0);
}

// A failing statement is reported twice, in a box and in the status, with different words in front
// of the same server message.
void TestCommandTab::failureShowsBoxAndStatus()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(1);
    tab->editor()->setPlainText(QStringLiteral("Select * From Clientes"));
    // The successful run comes first so that there is a count of 3 to keep and a filled grid to
    // empty when the next run fails.
    QVERIFY(tab->bitExecuteClick());
    tab->editor()->setPlainText(QStringLiteral("Select * From NaoExiste"));
    QVERIFY(!tab->bitExecuteClick());
    const QString message = QStringLiteral("Invalid object name 'NaoExiste'.");
    // Comparing the whole list also proves that exactly one box was shown. An entry holds the
    // title and the text, joined by a bar.
    QCOMPARE(f.takeBoxes(), QStringList{QStringLiteral("Vantiro|Falha: ") + message});
    QCOMPARE(tab->status(), QStringLiteral("Erro: ") + message);
    // The count keeps its value; the grid is empty; the editor keeps its text.
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
    QCOMPARE(tab->grid()->model()->rowCount(), 0);
    QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("Select * From NaoExiste"));
}

// The run keys must act on the tab whose editor receives them. Shift+F5 and Alt+Enter are tried on
// tab 3 while tab 1 holds a statement that would fail.
void TestCommandTab::keysRunTheirOwnTab()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    // If a key press ran this tab by mistake, it would leave an error in its status and a box, and
    // both are checked after the first key.
    w.commandTab(1)->editor()->setPlainText(QStringLiteral("Select * From NaoExiste"));
    TCommandTab *tab3 = w.commandTab(3);
    w.PgCtrlComandos->setCurrentWidget(tab3);
    tab3->editor()->setPlainText(QStringLiteral("Select Nome From Clientes"));
    QTest::keyClick(tab3->editor(), Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(tab3->countLabel()->text(), QStringLiteral("3"));
    QCOMPARE(w.commandTab(1)->status(), QString());
    QVERIFY(f.takeBoxes().isEmpty());
    // The unchanged text shows that the key was consumed. With Alt+Enter below the same check
    // catches a line break slipping into the editor or replacing the text.
    QCOMPARE(tab3->editor()->toPlainText(), QStringLiteral("Select Nome From Clientes"));

    tab3->editor()->setPlainText(QStringLiteral("Select Nome From Clientes Where Ordem > 1"));
    QTest::keyClick(tab3->editor(), Qt::Key_Return, Qt::AltModifier);
    QCOMPARE(tab3->countLabel()->text(), QStringLiteral("2"));
    QCOMPARE(tab3->editor()->toPlainText(), QStringLiteral("Select Nome From Clientes Where Ordem > 1"));
    // Ctrl+Alt+Enter is not the run key: it goes to the editor.
    tab3->setStatus(QString());
    QTest::keyClick(tab3->editor(), Qt::Key_Return, Qt::AltModifier | Qt::ControlModifier);
    QCOMPARE(tab3->status(), QString());
}

// Escape closes the query and empties the grid, but the count label keeps the 3 of the last run,
// just as it does after a failure.
void TestCommandTab::escapeClosesTheResult()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(2);
    tab->editor()->setPlainText(QStringLiteral("Select * From Clientes"));
    QVERIFY(tab->bitExecuteClick());
    QTest::keyClick(tab->editor(), Qt::Key_Escape);
    QVERIFY(!tab->query().isOpen());
    QCOMPARE(tab->grid()->model()->rowCount(), 0);
    QCOMPARE(tab->countLabel()->text(), QStringLiteral("3"));
}

// Alt+S and Alt+F4 both empty the editor, so the text is set again before each. Ctrl+Shift+A
// selects everything.
void TestCommandTab::editingKeys()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(2);
    QPlainTextEdit *editor = tab->editor();
    editor->setPlainText(QStringLiteral("select 1"));
    QTest::keyClick(editor, Qt::Key_S, Qt::AltModifier);
    QVERIFY(editor->toPlainText().isEmpty());
    editor->setPlainText(QStringLiteral("select 1"));
    // Alt+F4 commonly closes a window, so here the editor has to take the key before that can
    // happen.
    QTest::keyClick(editor, Qt::Key_F4, Qt::AltModifier);
    QVERIFY(editor->toPlainText().isEmpty());
    editor->setPlainText(QStringLiteral("select 1\nselect 2"));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Qt returns the line breaks of a selection as paragraph separators (U+2029), which must be
    // turned into plain line breaks before comparing.
    QCOMPARE(editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n')),
             QStringLiteral("select 1\nselect 2"));
    // Tab is text.
    editor->clear();
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(editor->toPlainText(), QStringLiteral("\t"));
}

// The deletion removes the separators left of the caret and then one word. From "select a.b" the
// first press takes "b", and the second takes the dot together with "a", leaving "select " with
// its space.
void TestCommandTab::ctrlBackspaceDeletesTheWordLeft()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(1);
    QPlainTextEdit *editor = tab->editor();
    editor->setPlainText(QStringLiteral("select a.b"));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QStringLiteral("select a."));
    // The character Ctrl+Backspace produces on some keyboards does the same.
    QKeyEvent del(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(127)));
    // The event carries key code 0 and only the character 127, so it can be recognised by its text
    // alone. QTest::keyClick could not produce it in this form.
    QApplication::sendEvent(editor, &del);
    QCOMPARE(editor->toPlainText(), QStringLiteral("select "));
    // The read-only cell-value box of tab 1 takes it too.
    tab->cellValueBox()->setPlainText(QStringLiteral("um dois"));
    tab->cellValueBox()->moveCursor(QTextCursor::End);
    // Being read-only stops ordinary typing but not this key, so "um dois" becomes "um ".
    QTest::keyClick(tab->cellValueBox(), Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(tab->cellValueBox()->toPlainText(), QStringLiteral("um "));
}

// The status is cleared by a key that brings a character, not by just any key press. Tabs 1 and 4
// stand for the others here.
void TestCommandTab::typingClearsTheStatus()
{
    ConsoleFixture f;
    prepare(f);
    for (int n : {1, 4}) {
        TCommandTab *tab = f.window().commandTab(n);
        tab->setStatus(QStringLiteral("Comando executar com exito!"));
        QTest::keyClick(tab->editor(), Qt::Key_Shift); // no character: the status stays
        QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));
        QTest::keyClicks(tab->editor(), QStringLiteral("x"));
        QCOMPARE(tab->status(), QString());
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("x"));
    }
}

// A double click in the editor leaves the grid of tab 2 at a height of 80 and gives the rest to
// the editor. Tab 1 is the exception and must not move.
void TestCommandTab::doubleClickShrinksTheResult()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    TCommandTab *tab = w.commandTab(2);
    w.PgCtrlComandos->setCurrentWidget(tab);
    // The splitter has its real sizes only after the page has become current and the pending
    // layout events have run, hence the short waits here and after the click.
    QTest::qWait(20);
    const int total = tab->splitter()->sizes().at(0) + tab->splitter()->sizes().at(1);
    QTest::mouseDClick(tab->editor()->viewport(), Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(tab->grid()->height(), 80);
    // The two sizes must still add up to the old total: space moves from one part to the other and
    // none is lost.
    QCOMPARE(tab->splitter()->sizes().at(0) + tab->splitter()->sizes().at(1), total);
    QVERIFY(tab->splitter()->sizes().at(0) > total / 2);
    // Tab 1 keeps its result area.
    TCommandTab *tab1 = w.commandTab(1);
    w.PgCtrlComandos->setCurrentWidget(tab1);
    QTest::qWait(20);
    const QList<int> before = tab1->splitter()->sizes();
    QTest::mouseDClick(tab1->editor()->viewport(), Qt::LeftButton);
    QCOMPARE(tab1->splitter()->sizes(), before);
}

// The caption names what the next click will do and not the present state: it reads "On" while
// wrapping is off. With wrapping on, the horizontal scroll bar disappears, as no line runs past
// the edge.
void TestCommandTab::lineWrapSwitch()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(3);
    QPlainTextEdit *editor = tab->editor();
    QCOMPARE(tab->lineWrapSwitch()->text(), QStringLiteral("On quebrar linha"));
    QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QTest::mouseClick(tab->lineWrapSwitch(), Qt::LeftButton);
    QCOMPARE(tab->lineWrapSwitch()->text(), QStringLiteral("Off quebrar linha"));
    QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The second click must restore the caption, the wrap mode and the scroll bar together, so the
    // three cannot drift apart.
    QTest::mouseClick(tab->lineWrapSwitch(), Qt::LeftButton);
    QCOMPARE(tab->lineWrapSwitch()->text(), QStringLiteral("On quebrar linha"));
    QCOMPARE(editor->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The slider of tab 1 sets the point size of its editor, from 8 to 45, and the display repeats the
// number.
void TestCommandTab::fontSizeOfTabOne()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(1);
    QSlider *bar = tab->fontTrackBar();
    QCOMPARE(bar->minimum(), 8);
    QCOMPARE(bar->maximum(), 45);
    QCOMPARE(bar->pageStep(), 5);
    QCOMPARE(bar->value(), 14);
    QCOMPARE(tab->editor()->font().pointSize(), 14);
    QCOMPARE(tab->editor()->font().family(), QStringLiteral("Times New Roman"));
    bar->setValue(30);
    QCOMPARE(tab->editor()->font().pointSize(), 30);
    QCOMPARE(tab->fontSizeDisplay()->text(), QStringLiteral("30"));
    // Tab 2 keeps its 12 points while tab 1 goes to 30, so the slider must not act on a font
    // shared by the editors.
    QCOMPARE(f.window().commandTab(2)->editor()->font().pointSize(), 12);
    // A double click on the display returns to the starting size 14. The slider has to move too,
    // or it would disagree with the editor.
    QTest::mouseDClick(tab->fontSizeDisplay(), Qt::LeftButton);
    QCOMPARE(bar->value(), 14);
    QCOMPARE(tab->editor()->font().pointSize(), 14);
    // Only call sites that know the tab may use the slider without a check: fontTrackBar() is null
    // on tab 2.
    QVERIFY(f.window().commandTab(2)->fontTrackBar() == nullptr);
}

// The button switches the height limit of the status box between 25 and 56. Its caption and
// tooltip describe the next click, so they must change along with the height.
void TestCommandTab::statusBoxOfTabOne()
{
    ConsoleFixture f;
    prepare(f);
    TCommandTab *tab = f.window().commandTab(1);
    QCOMPARE(tab->statusBox()->maximumHeight(), 25);
    QCOMPARE(tab->expandStatusButton()->text(), QStringLiteral(">"));
    QCOMPARE(tab->expandStatusButton()->toolTip(), QStringLiteral("Maximizar Status"));
    QTest::mouseClick(tab->expandStatusButton(), Qt::LeftButton);
    QCOMPARE(tab->statusBox()->maximumHeight(), 56);
    QCOMPARE(tab->expandStatusButton()->text(), QStringLiteral("<"));
    QCOMPARE(tab->expandStatusButton()->toolTip(), QStringLiteral("Restaurar Status"));
    QTest::mouseClick(tab->expandStatusButton(), Qt::LeftButton);
    QCOMPARE(tab->statusBox()->maximumHeight(), 25);
    QCOMPARE(tab->expandStatusButton()->toolTip(), QStringLiteral("Maximizar Status"));
}

// Follows the timer through its states: started by the check box, running the current tab on each
// tick, idle on an annotation page or with an empty editor, and stopped by unticking.
void TestCommandTab::autoExecution()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    QTimer *timer = w.TimerAutoExecuta;
    QCOMPARE(w.TrackBarAutoExecuta->minimum(), 1);
    QCOMPARE(w.TrackBarAutoExecuta->maximum(), 10);
    QCOMPARE(w.TrackBarAutoExecuta->value(), 1);
    QVERIFY(!timer->isActive());

    TCommandTab *tab = w.commandTab(2);
    w.PgCtrlComandos->setCurrentWidget(tab);
    tab->editor()->setPlainText(QStringLiteral("Select Count(*) Total From Clientes"));
    // The slider counts seconds: 5 becomes an interval of 5000 milliseconds, but only from the
    // first tick on.
    w.TrackBarAutoExecuta->setValue(5);
    w.CkAutoExecuta->setChecked(true);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000); // the first tick comes after one second
    // Emitting the signal by hand runs the connected code at once, so the test needs no real
    // waiting. The empty braces fill the private argument that QTimer gives its signal.
    emit timer->timeout({});
    QCOMPARE(timer->interval(), 5000);
    QCOMPARE(tab->model()->value(0, 0).toInt(), 3);
    QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));

    // Each tick runs the active tab again, with all its checks.
    VT_TRY(f.exec(QStringLiteral("Insert Into Loja..Clientes (Nome) Values ('Davi')")));
    // The new row lets the tick be seen: the count can only go from 3 to 4 if the statement really
    // ran again.
    emit timer->timeout({});
    QCOMPARE(tab->model()->value(0, 0).toInt(), 4);

    // On an annotation page nothing runs; the box stays ticked.
    w.MenuItem1Click();
    VT_TRY(f.exec(QStringLiteral("Insert Into Loja..Clientes (Nome) Values ('Eva')")));
    // The table now holds five rows, but the model still says 4, which shows that the tick did not
    // run tab 2 behind the annotation page.
    emit timer->timeout({});
    QCOMPARE(tab->model()->value(0, 0).toInt(), 4);
    QVERIFY(w.CkAutoExecuta->isChecked());
    // Back on the tab it runs again.
    w.PgCtrlComandos->setCurrentWidget(tab);
    emit timer->timeout({});
    QCOMPARE(tab->model()->value(0, 0).toInt(), 5);

    // An empty editor is not run (no status message either).
    tab->setStatus(QString());
    tab->editor()->clear();
    // A direct run with an empty editor would write "Sem comando para ser executado!", so the tick
    // has to look at the text before it starts a run.
    emit timer->timeout({});
    QCOMPARE(tab->status(), QString());

    // Unticking stops the timer; ticking again starts with the last interval.
    w.CkAutoExecuta->setChecked(false);
    QVERIFY(!timer->isActive());
    // No tick follows here, so the interval is still the 5000 set before and not the 1000 of the
    // very first start.
    w.CkAutoExecuta->setChecked(true);
    QCOMPARE(timer->interval(), 5000);
}

// A notifier whose message box stays open for one tick of the timer.
class TickWhileBoxOpen : public data::Notifier {
public:
    // The timer is only borrowed; it belongs to the window and must outlive this notifier.
    explicit TickWhileBoxOpen(QTimer *timer) : timer_(timer) {}
    void plain(const QString &text) override
    {
        // The text is stored before the tick is sent. If that tick started another run, the same
        // failure would come back into this method and add a second entry.
        shown << text;
        emit timer_->timeout({}); // the timer fires while the box waits for the technician
    }
    void error(const QString &text) override { shown << text; }
    void information(const QString &text) override { shown << text; }
    void confirmation(const QString &text) override { shown << text; }
    QStringList shown;

private:
    QTimer *timer_;
};

// While a failure box is open, a tick must not start a further run. The statement fails every
// time, so a nested run would at once show itself as another box.
void TestCommandTab::ticksWaitForAnOpenBox()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    TCommandTab *tab = w.commandTab(1);
    tab->editor()->setPlainText(QStringLiteral("Select * From NaoExiste"));
    TickWhileBoxOpen boxes(w.TimerAutoExecuta);
    // The notifier is a local object of this test and is handed over as a plain pointer, so it has
    // to be replaced before the test returns.
    data::setNotifier(&boxes);
    w.CkAutoExecuta->setChecked(true);
    emit w.TimerAutoExecuta->timeout({});
    // This comes before the checks because a failing QCOMPARE leaves the function at once, which
    // would keep a pointer to the destroyed object in use.
    data::setNotifier(&DialogService::instance());
    // One entry means that the outer run reported its failure and the tick inside the box did
    // nothing. The title seen in the fixture's boxes is absent, as only the text reaches the
    // notifier.
    QCOMPARE(boxes.shown, QStringList{QStringLiteral("Falha: Invalid object name 'NaoExiste'.")});
    QCOMPARE(tab->status(), QStringLiteral("Erro: Invalid object name 'NaoExiste'."));
}

// Only a click in the editor of tab 1 stops the automatic runs. The click on tab 2 comes first,
// while the box is still ticked, to show that it has no such effect.
void TestCommandTab::clickInEditorOneStopsAutoExecution()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    w.CkAutoExecuta->setChecked(true);
    QTest::mouseClick(w.commandTab(2)->editor()->viewport(), Qt::LeftButton);
    QVERIFY(w.CkAutoExecuta->isChecked());
    QTest::mouseClick(w.commandTab(1)->editor()->viewport(), Qt::LeftButton);
    QVERIFY(!w.CkAutoExecuta->isChecked());
    QVERIFY(!w.TimerAutoExecuta->isActive());
}

// A new annotation page is added behind the four command tabs, becomes current and takes its title
// from the page it was started from. The window then has no active command tab or editor.
void TestCommandTab::annotationPages()
{
    ConsoleFixture f;
    prepare(f);
    TFrmComandoBanco &w = f.window();
    w.PgCtrlComandos->setCurrentWidget(w.commandTab(2));
    QCOMPARE(w.PopupCriaAnotacao->actions().first()->text(), QStringLiteral("Nova Anotação"));
    w.MenuItem1->trigger();
    QCOMPARE(w.PgCtrlComandos->count(), 5);
    QCOMPARE(w.PgCtrlComandos->currentIndex(), 4);
    QCOMPARE(w.PgCtrlComandos->tabText(4), QStringLiteral("Anotação para: Comando 2"));
    // Callers must expect null here: on an annotation page both functions have nothing to return.
    QVERIFY(w.activeCommandEditor() == nullptr);
    QVERIFY(w.activeCommandTab() == nullptr);
    auto *notes = w.PgCtrlComandos->currentWidget()->findChild<QTextEdit *>();
    QVERIFY(notes);
    QVERIFY(notes->toPlainText().isEmpty());
    QVERIFY(notes->acceptRichText());
    // From an annotation page the prefix repeats.
    w.MenuItem1->trigger();
    QCOMPARE(w.PgCtrlComandos->tabText(5), QStringLiteral("Anotação para: Anotação para: Comando 2"));
    w.PgCtrlComandos->setCurrentIndex(0);
    QCOMPARE(w.activeCommandEditor(), w.commandTab(1)->editor());
}

// Checks the object names, captions and starting state of the controls. It needs no database, so
// it opens the window without prepare().
void TestCommandTab::tabControlsCarryTheirNames()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    struct Names {
        const char *editor, *grid, *format, *check, *width, *txt, *excel, *inserts, *accents;
    };
    // A nullptr says that the tab must not have that button: tab 1 has no button for accents, and
    // tab 2 has neither that one nor the one for inserts.
    const Names names[4] = {
        {"MmComando1", "DBGridResultado1", "Image7", "CheckBox1", "EdtTam1", "BitBtn18", "BitBtn5", "BitBtn1", nullptr},
        {"MmComando2", "DBGridResultado2", "Image8", "CheckBox2", "EdtTam2", "BitBtn19", "BitBtn6", nullptr, nullptr},
        {"MmComando3", "DBGrid3", "Image9", "CheckBox3", "Edit2", "BitBtn23", "BitBtn24", "BitBtn3", "BitBtn15"},
        {"MmComando4", "DBGridResultado4", "Image10", "CheckBox4", "Edit3", "BitBtn26", "BitBtn27", "BitBtn28", "BitBtn29"}};
    for (int n = 1; n <= 4; ++n) {
        const Names &x = names[n - 1];
        TCommandTab *tab = w.commandTab(n);
        QCOMPARE(tab->editor()->objectName(), QString::fromLatin1(x.editor));
        QCOMPARE(tab->grid()->objectName(), QString::fromLatin1(x.grid));
        QCOMPARE(tab->formatButton()->objectName(), QString::fromLatin1(x.format));
        QCOMPARE(tab->formatButton()->toolTip(), QStringLiteral("Formatar SQL"));
        QCOMPARE(tab->fixedWidthBox()->objectName(), QString::fromLatin1(x.check));
        QVERIFY(!tab->fixedWidthBox()->isChecked());
        QCOMPARE(tab->widthBox()->objectName(), QString::fromLatin1(x.width));
        QVERIFY(tab->widthBox()->text().isEmpty());
        QCOMPARE(tab->textExportButton()->objectName(), QString::fromLatin1(x.txt));
        QCOMPARE(tab->textExportButton()->text(), QStringLiteral("Exportar para TXT"));
        QCOMPARE(tab->excelExportButton()->objectName(), QString::fromLatin1(x.excel));
        QCOMPARE(tab->excelExportButton()->text(), QStringLiteral("Exportar para Excel"));
        QCOMPARE(tab->runButton()->text(), QStringLiteral("Executar (F5)"));
        QCOMPARE(tab->runButton()->objectName(), QStringLiteral("bitExecute%1").arg(n));
        QCOMPARE(tab->countLabel()->objectName(), QStringLiteral("LblTotalReg%1").arg(n));
        QCOMPARE(tab->countLabel()->text(), QStringLiteral("0"));
        // A missing button gives an empty QString, and so does fromLatin1(nullptr). One comparison
        // therefore covers both the name of a button and its absence.
        QCOMPARE(tab->insertsButton() ? tab->insertsButton()->objectName() : QString(), QString::fromLatin1(x.inserts));
        QCOMPARE(tab->removeAccentsButton() ? tab->removeAccentsButton()->objectName() : QString(),
                 QString::fromLatin1(x.accents));
        QCOMPARE(tab->grid()->toolTip(), QStringLiteral("Para alteração use comando updade"));
        // Looking the editor up by name from the window shows that the name leads to this very
        // object and not to another widget bearing the same name.
        QVERIFY(w.findChild<QWidget *>(QString::fromLatin1(x.editor)) == tab->editor());
    }
    QCOMPARE(w.commandTab(1)->fixedWidthBox()->text(), QStringLiteral("Tam.  Largura Fixa ->"));
    QCOMPARE(w.commandTab(3)->fixedWidthBox()->text(), QStringLiteral("Tam. da Largura fixa ->"));
    QCOMPARE(w.commandTab(1)->gridBase()->objectName(), QStringLiteral("DBGridResultado1Base"));
    QCOMPARE(w.commandTab(1)->cellValueBox()->objectName(), QStringLiteral("MmCampoComando1"));
    QVERIFY(w.commandTab(1)->cellValueBox()->isReadOnly());
    QCOMPARE(w.PnlGeraInsert->parentWidget(), w.TabComandos);
    QVERIFY(!w.PnlGeraInsert->isVisible());
}

// The test class is declared in this source file, so its moc output has to be included below;
// without it the Q_OBJECT class would not link.
QTEST_MAIN(TestCommandTab)
#include "test_commandtab.moc"
