// The table and column browser: the table filter and its keys, the table reset, choosing a table,
// the column filter, the column details, the SELECT builder, the copy menu and the column search.
#include "consolefixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>

using namespace vantiro;
using namespace vantiro::console;
using namespace vantiro::console::test;

// Drives the browser panel with key, mouse and widget calls and compares what it shows: list
// entries, labels, editor text, clipboard and message boxes. Each test builds its own
// ConsoleFixture, and all but the one without a database go through prepare(), which creates the
// sample tables, opens the window and chooses the database. The panel works from the outside in: a
// chosen table fills the column list and the row count, a chosen column fills the detail labels,
// and the SELECT builder and copy menu use both. Expected values come from the schema in create(),
// so a change there must be carried into the tests. The clipboard is shared by the whole process,
// so tests that read it first write to it.
class TestSchemaBrowser : public QObject {
    Q_OBJECT
private slots:
    void controlsAndMenus();
    void splitterKeepsTheColumnPanelAtLeast50();
    void filterModes_data();
    void filterModes();
    void filterFieldForcesUpperCase();
    void keysWithoutDatabase();
    void enterInEmptyFilterResets();
    void doubleClickCyclesTheMode();
    void choosingATable();
    void columnFilterAndReset();
    void columnDetails();
    void columnKeys();
    void selectBuilder();
    void onlyTheTableName();
    void selectBuilderNeedsATable();
    void selectBuilderOnAnnotationPage();
    void copyItems_data();
    void copyItems();
    void copyWithoutColumnKeepsClipboard();
    void columnSearch();

private:
    void create(ConsoleFixture &f);
    // The returned reference belongs to the fixture's window, so it must not outlive f. Tests
    // therefore declare f before they take it.
    TSchemaBrowser &prepare(ConsoleFixture &f)
    {
        create(f);
        return *f.window().PnlFontededados;
    }
    // Sends the key straight to w, so w need not have the focus. Both the filter fields and the
    // table list are driven this way.
    void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
};

// The tables exist before the window opens and the database is chosen, so the table list can be
// filled from them. Boxes raised on the way are discarded at the end, which lets a later
// takeBoxes() report only what the test itself caused.
void TestSchemaBrowser::create(ConsoleFixture &f)
{
    // The database gets a batch of its own, so it already exists when the next batch names it in
    // USE.
    VT_TRY(f.exec(QStringLiteral("CREATE DATABASE QN_Principal")));
    // The names are picked to tell the filter modes apart: "Vantiro" is a whole name and also the
    // start of the other four. Only Vantiro gets rows, two of them, so the row count reads 2 there
    // and 0 elsewhere. Descricao occurs in two tables and Ordem_Vantiro in one, which the column
    // search relies on. The batch ends in master, so the connection is not left inside the new
    // database.
    VT_TRY(f.exec(QStringLiteral(
        "USE QN_Principal "
        "CREATE TABLE Vantiro (Ordem int identity(1,1) not null CONSTRAINT PK_Vantiro PRIMARY KEY, Cliente varchar(60) "
        "not null, Telefone varchar(20) null, Data_Hora datetime CONSTRAINT DF_Vantiro_Data DEFAULT GETDATE(), "
        "Observacao varchar(max) null) "
        "CREATE TABLE Vantiro_Etiquetas (Ordem int identity(1,1) not null, Ordem_Vantiro int, Etiqueta varchar(20)) "
        "CREATE TABLE Vantiro_FormasPagamento (Ordem int identity(1,1) not null, Descricao varchar(30), Ativo bit "
        "DEFAULT 0) "
        "CREATE TABLE Vantiro_TipoEncomendas (Ordem int identity(1,1) not null, Descricao varchar(30), Valor money) "
        "CREATE TABLE Vantiro_Parametros_Gerais (Ordem int identity(1,1) not null, UltimaEtiqueta int) "
        "INSERT INTO Vantiro (Cliente) VALUES ('Ana'), ('Bruno') "
        "USE master")));
    f.open();
    f.choose(QStringLiteral("QN_Principal"));
    f.takeBoxes();
}

// Fixes the start state and the menus. The object names matter as much as the captions, because
// other tests fetch the menu actions by object name.
void TestSchemaBrowser::controlsAndMenus()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QStringList modes;
    for (int i = 0; i < b.CBoxFiltroTabela->count(); ++i)
        modes << b.CBoxFiltroTabela->itemText(i);
    // The order counts too: a double click in the filter field steps through the modes in this
    // order.
    QCOMPARE(modes, (QStringList{"Iniciada", "Contendo", "Exatamente"}));
    QCOMPARE(b.CBoxFiltroTabela->currentText(), QStringLiteral("Contendo"));
    QCOMPARE(b.LblTotalRegistros->text(), QStringLiteral("0"));
    QVERIFY(!b.CBoxApenasNomeTabela->isChecked());
    QCOMPARE(b.CBoxApenasNomeTabela->toolTip(), QStringLiteral("Apenas Nome"));
    QCOMPARE(b.BtnAddComando->text(), QStringLiteral("Adicionar (Enter)"));
    QCOMPARE(b.Splitter1->handle(1)->toolTip(), QStringLiteral("Alterar largura"));
    QVERIFY(b.lbxTables->toolTip().isEmpty());
    // Turns a menu into one string per entry, "objectName=text", with "-" for a separator, so one
    // comparison covers names, captions, order and grouping.
    auto items = [](QMenu *menu) {
        QStringList list;
        for (QAction *a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->objectName() + QLatin1Char('=') + a->text());
        return list;
    };
    QCOMPARE(items(f.window().tablesMenu()),
             (QStringList{"Renomear1=Renomear", "-",
                          "Buscartabelasquecontmdeterminadocampo1=Buscar tabelas que contém determinado campo", "-",
                          "CriarTabela1=Criar Tabela", "-", "CopiarRegistros1=Copiar Registros", "-",
                          "ComandoDelete1=Comando Delete", "-", "ApagarTabela1=Apagar Tabela"}));
    QCOMPARE(items(f.window().fieldsMenu()),
             (QStringList{"Copiar1=Copiar: Tabela + Campo + Tipo", "CopiarTabelaCampo1=Copiar: Tabela + Campo",
                          "CopiarCampoTipo1=Copiar: Campo + Tipo", "CopiarCampo1=Copiar: Campo",
                          "CopiarTipo1=Copiar: Tipo", "-", "NovaColuna1=Nova Coluna", "-",
                          "ApagarColuna1=Apagar Coluna"}));
    QCOMPARE(f.window().tablesListWidget(), b.lbxTables);
}

// Drags the real handle with mouse events, because the lower limit applies to a user's drag. One
// refused and one accepted position show that the limit does not simply block every move.
void TestSchemaBrowser::splitterKeepsTheColumnPanelAtLeast50()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QSplitter *splitter = b.Splitter1;
    QSplitterHandle *handle = splitter->handle(1);
    // handleY is the wanted top edge of the handle in splitter coordinates. The handle is grabbed
    // at its centre, so the same offset is added to the target, which is then converted to the
    // handle's own coordinates through global ones.
    auto drag = [&](int handleY) {
        const QPoint grab(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, grab);
        const QPoint target = handle->mapFromGlobal(splitter->mapToGlobal(QPoint(grab.x(), handleY + grab.y())));
        // QSplitterHandle ignores a move unless the left button is among the pressed buttons, so
        // the event is built by hand with LeftButton in that place. The button that caused the
        // event is NoButton, as for any move.
        QMouseEvent move(QEvent::MouseMove, QPointF(target), handle->mapToGlobal(QPointF(target)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, target);
    };
    // A handle whose top is at bottom - h leaves h pixels below it. With a splitter 400 high and a
    // handle of 4, bottom is 396; dragging to 396 - 350 = 46 puts the handle on 46 to 49 and
    // leaves 350 for the column panel.
    const int bottom = splitter->height() - splitter->handleWidth();
    // Leaving the column panel 30 pixels high is refused: the handle stays (the splitter alone would
    // stop at the panel's smallest height instead).
    const QList<int> before = splitter->sizes();
    drag(bottom - 30);
    QCOMPARE(splitter->sizes(), before);
    // 350 pixels is fine.
    drag(bottom - 350);
    // An exact height is expected, so the splitter must be tall enough for 350 pixels plus the
    // handle and the upper part.
    QCOMPARE(b.PnlCampos->height(), 350);
}

// Each row gives the mode, the typed text and the tables left in the list. The expected lists are
// in name order: Parametros_Gerais comes before TipoEncomendas although create() makes it later.
void TestSchemaBrowser::filterModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    // Plain "Vantiro" is left out, since it has nothing after the seventh letter to match the
    // underscore.
    QTest::newRow("Iniciada VANTIRO_")
        << "Iniciada" << "VANTIRO_"
        << QStringList{"Vantiro_Etiquetas", "Vantiro_FormasPagamento", "Vantiro_Parametros_Gerais", "Vantiro_TipoEncomendas"};
    QTest::newRow("Contendo ETIQUETAS") << "Contendo" << "ETIQUETAS" << QStringList{"Vantiro_Etiquetas"};
    // The other four names contain VANTIRO as well, so a mode that only looked for the text would
    // list five tables here.
    QTest::newRow("Exatamente VANTIRO") << "Exatamente" << "VANTIRO" << QStringList{"Vantiro"};
    QTest::newRow("typed in lower case") << "Exatamente" << "vantiro" << QStringList{"Vantiro"};
}

// The mode is set before typing, and Enter then applies the filter. Names match whatever their
// case: VANTIRO finds Vantiro. No message box may appear on the way.
void TestSchemaBrowser::filterModes()
{
    QFETCH(QString, mode);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    b.CBoxFiltroTabela->setCurrentText(mode);
    QTest::keyClicks(b.EdtFiltraTabela, typed);
    pressEnter(b.EdtFiltraTabela);
    QCOMPARE(f.listed(b.lbxTables), expected);
    QVERIFY(f.takeBoxes().isEmpty());
}

// Sends real key clicks to both filter fields, so the change to capitals is checked on typed
// input. The capitals do not narrow the result, because the table and column names are compared
// without regard to case.
void TestSchemaBrowser::filterFieldForcesUpperCase()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QTest::keyClicks(b.EdtFiltraTabela, QStringLiteral("etiq"));
    QCOMPARE(b.EdtFiltraTabela->text(), QStringLiteral("ETIQ"));
    QTest::keyClicks(b.EdtFiltraCampos, QStringLiteral("ord"));
    QCOMPARE(b.EdtFiltraCampos->text(), QStringLiteral("ORD"));
}

// The window is opened without create() and without choosing a database. The box is raised for
// every key, not just for Enter.
void TestSchemaBrowser::keysWithoutDatabase()
{
    ConsoleFixture f;
    TFrmComandoBanco &w = f.open();
    TSchemaBrowser &b = *w.PnlFontededados;
    f.takeBoxes();
    QTest::keyClicks(b.EdtFiltraTabela, QStringLiteral("ab"));
    pressEnter(b.EdtFiltraTabela);
    // Two letters and Enter make three key presses, hence three identical boxes.
    QCOMPARE(f.takeBoxes(), (QStringList(3, QStringLiteral("Vantiro|Selecione uma base!"))));
    QCOMPARE(b.lbxTables->count(), 0);
}

// A reset must restore the full table list and also empty the column list, which would otherwise
// still show columns of a table that is no longer chosen.
void TestSchemaBrowser::enterInEmptyFilterResets()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QTest::keyClicks(b.EdtFiltraTabela, QStringLiteral("ETIQUETAS"));
    pressEnter(b.EdtFiltraTabela);
    b.lbxTables->setCurrentRow(0);
    // Makes sure there are columns to lose; without it, the later check for zero columns would
    // pass even if choosing the table had loaded nothing.
    QVERIFY(b.lbxFields->count() > 0);
    b.EdtFiltraTabela->clear();
    pressEnter(b.EdtFiltraTabela);
    // The window's Tabelas keeps the unfiltered names, so it serves as the reference for the
    // restored list.
    QCOMPARE(f.listed(b.lbxTables), f.window().Tabelas);
    QCOMPARE(b.lbxTables->count(), 5);
    QCOMPARE(b.lbxFields->count(), 0);
    // The "X" does the same and empties the field.
    QTest::keyClicks(b.EdtFiltraTabela, QStringLiteral("ETIQUETAS"));
    pressEnter(b.EdtFiltraTabela);
    QCOMPARE(b.lbxTables->count(), 1);
    b.SpeedButton1->click();
    QVERIFY(b.EdtFiltraTabela->text().isEmpty());
    QCOMPARE(b.lbxTables->count(), 5);
}

// The mode moves one entry down and wraps at the end. In combo box positions the steps are 1 to 2,
// 2 to 0 and 0 to 1, so three double clicks return to the start.
void TestSchemaBrowser::doubleClickCyclesTheMode()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QCOMPARE(b.CBoxFiltroTabela->currentText(), QStringLiteral("Contendo"));
    QTest::mouseDClick(b.EdtFiltraTabela, Qt::LeftButton);
    QCOMPARE(b.CBoxFiltroTabela->currentText(), QStringLiteral("Exatamente"));
    QTest::mouseDClick(b.EdtFiltraTabela, Qt::LeftButton);
    QCOMPARE(b.CBoxFiltroTabela->currentText(), QStringLiteral("Iniciada"));
    QTest::mouseDClick(b.EdtFiltraTabela, Qt::LeftButton);
    QCOMPARE(b.CBoxFiltroTabela->currentText(), QStringLiteral("Contendo"));
}

// Choosing a table must update the column list, the window's Campos, the row count and the
// selected name together. The second half chooses another table to show that nothing of the first
// one stays behind.
void TestSchemaBrowser::choosingATable()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    // An exact match is needed because all five names contain "Vantiro". first() requires a hit,
    // so the table must be in the list at this point, with no filter hiding it.
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro"), Qt::MatchExactly).first());
    QCOMPARE(f.listed(b.lbxFields), (QStringList{"Ordem", "Cliente", "Telefone", "Data_Hora", "Observacao"}));
    QCOMPARE(f.window().Campos, f.listed(b.lbxFields));
    QCOMPARE(b.LblTotalRegistros->text(), QStringLiteral("2"));
    QCOMPARE(f.window().selectedTable(), QStringLiteral("Vantiro"));
    // Another table: details cleared, columns and count replaced.
    b.lbxFields->setCurrentRow(1);
    // The label has to be filled here, or finding it empty after the change of table would prove
    // nothing.
    QVERIFY(!b.LblCampoTipo->text().isEmpty());
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro_Etiquetas"), Qt::MatchExactly).first());
    QCOMPARE(f.listed(b.lbxFields), (QStringList{"Ordem", "Ordem_Vantiro", "Etiqueta"}));
    QCOMPARE(b.LblTotalRegistros->text(), QStringLiteral("0"));
    QVERIFY(b.LblCampoTipo->text().isEmpty());
}

// Needs a chosen table first. The filter looks for the text anywhere in the name and ignores case:
// "te" finds ClienTE and TElefone, and the result keeps the table's own column order.
void TestSchemaBrowser::columnFilterAndReset()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro"), Qt::MatchExactly).first());
    QTest::keyClicks(b.EdtFiltraCampos, QStringLiteral("te"));
    pressEnter(b.EdtFiltraCampos);
    QCOMPARE(f.listed(b.lbxFields), (QStringList{"Cliente", "Telefone"}));
    // Selecting both columns first lets the check below show that the reset drops the selection
    // instead of carrying it into the full list.
    b.lbxFields->selectAll();
    b.SBtnLimpaCampos->click();
    QCOMPARE(f.listed(b.lbxFields), (QStringList{"Ordem", "Cliente", "Telefone", "Data_Hora", "Observacao"}));
    QVERIFY(b.lbxFields->selectedItems().isEmpty());
    QVERIFY(b.EdtFiltraCampos->text().isEmpty());
    // Enter in the empty field is the reset too.
    QTest::keyClicks(b.EdtFiltraCampos, QStringLiteral("ORDEM"));
    pressEnter(b.EdtFiltraCampos);
    QCOMPARE(f.listed(b.lbxFields), QStringList{"Ordem"});
    b.EdtFiltraCampos->clear();
    pressEnter(b.EdtFiltraCampos);
    QCOMPARE(b.lbxFields->count(), 5);
    // Double click selects every column.
    QTest::mouseDClick(b.lbxFields->viewport(), Qt::LeftButton, {}, b.lbxFields->visualItemRect(b.lbxFields->item(0)).center());
    QCOMPARE(b.lbxFields->selectedItems().size(), 5);
}

// Goes from plain type details to keys. The type, size and nullability checks come first, so they
// still run on an engine that cannot answer the key queries; from there on the test may end early
// through QSKIP.
void TestSchemaBrowser::columnDetails()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro"), Qt::MatchExactly).first());
    struct Case {
        const char *column, *type, *size, *null;
    };
    // The sizes cover three cases: a declared length such as 60, no length at all for int, which
    // leaves the label empty, and -1 for varchar(max).
    for (const Case &c : {Case{"Cliente", "varchar", "60", "NO"}, Case{"Telefone", "varchar", "20", "YES"},
                          Case{"Ordem", "int", "", "NO"}, Case{"Observacao", "varchar", "-1", "YES"}}) {
        b.lbxFields->setCurrentItem(b.lbxFields->findItems(QString::fromLatin1(c.column), Qt::MatchExactly).first());
        QCOMPARE(b.LblCampoTipo->text(), QString::fromLatin1(c.type));
        QCOMPARE(b.LblCampoTam->text(), QString::fromLatin1(c.size));
        QCOMPARE(b.LblCampoNull->text(), QString::fromLatin1(c.null));
        QCOMPARE(f.window().focusedField(), QString::fromLatin1(c.column));
    }
    // The default-value constraint of a column.
    QString unsupported;
    b.lbxFields->setCurrentItem(b.lbxFields->findItems(QStringLiteral("Data_Hora"), Qt::MatchExactly).first());
    // Collects the boxes raised by all the column choices so far. The list is examined only after
    // the default constraint has been checked; any entry is taken as a sign that the key queries
    // failed.
    const QStringList boxes = f.takeBoxes();
    QCOMPARE(b.LblCampoTipo->text(), QStringLiteral("datetime"));
    QCOMPARE(b.LblNomeConstraintDefaut->text(), QStringLiteral("DF_Vantiro_Data"));
    QCOMPARE(f.window().focusedFieldDetails().defaultConstraint, QStringLiteral("DF_Vantiro_Data"));
    QCOMPARE(f.window().focusedFieldDetails().type, QStringLiteral("datetime"));
    if (!boxes.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the engine does not answer the key queries yet: ") + boxes.join(QLatin1Char(' '))));
    // The key label belongs to the column, not the table: Data_Hora shows none although its table
    // has PK_Vantiro, and Ordem shows it.
    QVERIFY(b.LblNomeChavePrimaria->text().isEmpty());
    b.lbxFields->setCurrentItem(b.lbxFields->findItems(QStringLiteral("Ordem"), Qt::MatchExactly).first());
    QCOMPARE(b.LblNomeChavePrimaria->text(), QStringLiteral("PK_Vantiro"));
    QCOMPARE(f.window().focusedFieldDetails().primaryKey, QStringLiteral("PK_Vantiro"));

    // A foreign key, where the engine keeps them.
    if (!f.engineRuns(QStringLiteral("USE QN_Principal ALTER TABLE Vantiro_Etiquetas ADD CONSTRAINT FK_Etiquetas_Vantiro "
                                     "FOREIGN KEY (Ordem_Vantiro) REFERENCES Vantiro (Ordem) USE master"),
                      &unsupported))
        QSKIP(qPrintable(QStringLiteral("the engine keeps no foreign keys yet: ") + unsupported));
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro_Etiquetas"), Qt::MatchExactly).first());
    b.lbxFields->setCurrentItem(b.lbxFields->findItems(QStringLiteral("Ordem_Vantiro"), Qt::MatchExactly).first());
    QCOMPARE(b.LblNomeChaveEstrageira->text(), QStringLiteral("FK_Etiquetas_Vantiro"));
    QCOMPARE(f.window().focusedFieldDetails().foreignKey, QStringLiteral("FK_Etiquetas_Vantiro"));
    // Another column of the same table is in no key: it shows none, whatever its nullability, so
    // "Apagar Coluna" on it never drops the table's foreign key.
    QVERIFY(f.engineRuns(QStringLiteral("USE QN_Principal ALTER TABLE Vantiro_Etiquetas ADD Marca int NOT NULL "
                                        "DEFAULT 0 USE master")));
    // Choosing the item that is already current changes nothing, so the columns would not be read
    // again and Marca would be missing. Clearing the current item first makes the next line a real
    // change.
    b.lbxTables->setCurrentItem(nullptr);
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro_Etiquetas"), Qt::MatchExactly).first());
    b.lbxFields->setCurrentItem(b.lbxFields->findItems(QStringLiteral("Marca"), Qt::MatchExactly).first());
    QCOMPARE(b.LblCampoTipo->text(), QStringLiteral("int"));
    QCOMPARE(b.LblNomeChaveEstrageira->text(), QString());
}

// Without a chosen table, the letter and Enter together raise just one box. The table filter
// differs here: it complains at every key while no database is chosen.
void TestSchemaBrowser::columnKeys()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    QTest::keyClicks(b.EdtFiltraCampos, QStringLiteral("X"));
    pressEnter(b.EdtFiltraCampos);
    QCOMPARE(f.takeBoxes(), QStringList{QStringLiteral("Vantiro|Selecione uma tabela!")});
}

// The text must go to the active command tab, so tab 3 is made current and tab 1 is checked to
// have stayed empty. Button, Enter and double click should build the same kind of statement, each
// replacing the previous one.
void TestSchemaBrowser::selectBuilder()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    TFrmComandoBanco &w = f.window();
    w.PgCtrlComandos->setCurrentWidget(w.commandTab(3));
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro"), Qt::MatchExactly).first());
    // Cliente, then Ordem selected: the list's order counts.
    b.lbxFields->item(1)->setSelected(true);
    b.lbxFields->item(0)->setSelected(true);
    b.BtnAddComando->click();
    QPlainTextEdit *editor = w.commandTab(3)->editor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("Select Ordem, Cliente From QN_Principal..Vantiro"));
    QCOMPARE(w.CBoxTabelaInsert->currentText(), QStringLiteral("Vantiro"));
    QCOMPARE(w.PageControl1->currentWidget(), w.TabComandos);
    QCOMPARE(w.PgCtrlComandos->currentWidget(), w.commandTab(3));
    // A block's length counts its paragraph separator, so length - 1 is the end of the first line.
    // The statement has 48 characters, the block length is 49, and the cursor belongs at 48.
    QCOMPARE(editor->textCursor().position(), int(editor->document()->firstBlock().length()) - 1);
    QVERIFY(w.commandTab(1)->editor()->toPlainText().isEmpty());
    // No column selected: every column; Enter in the table list does the same.
    b.lbxFields->clearSelection();
    pressEnter(b.lbxTables);
    QCOMPARE(editor->toPlainText(), QStringLiteral("Select * From QN_Principal..Vantiro"));
    // A double click on a table as well.
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro_Etiquetas"), Qt::MatchExactly).first());
    // Clicks the centre of the current item's rectangle, so the double click lands on the table
    // just chosen and not on the row under some fixed position.
    QTest::mouseDClick(b.lbxTables->viewport(), Qt::LeftButton, {},
                       b.lbxTables->visualItemRect(b.lbxTables->currentItem()).center());
    QCOMPARE(editor->toPlainText(), QStringLiteral("Select * From QN_Principal..Vantiro_Etiquetas"));
}

// With the box checked, the button inserts just the table name at the cursor and keeps the
// surrounding text, where the normal mode replaces the whole editor text.
void TestSchemaBrowser::onlyTheTableName()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    TFrmComandoBanco &w = f.window();
    QPlainTextEdit *editor = w.commandTab(1)->editor();
    editor->setPlainText(QStringLiteral("Select * From Where 1 = 1"));
    QTextCursor c = editor->textCursor();
    // Position 13 is right behind "From", as "Select * From" has 13 characters.
    c.setPosition(13);
    editor->setTextCursor(c);
    b.CBoxApenasNomeTabela->click();
    QVERIFY(b.CBoxApenasNomeTabela->isChecked());
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro"), Qt::MatchExactly).first());
    b.BtnAddComando->click();
    // The name comes with a space on each side. The space that already stood before Where follows
    // it, which explains the two spaces there.
    QCOMPARE(editor->toPlainText(), QStringLiteral("Select * From Vantiro  Where 1 = 1"));
}

// With no table chosen, the builder must stop at the message and leave the editor alone; the text
// "antes" makes any write visible.
void TestSchemaBrowser::selectBuilderNeedsATable()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    f.window().commandTab(1)->editor()->setPlainText(QStringLiteral("antes"));
    b.BtnAddComando->click();
    QCOMPARE(f.takeBoxes(), QStringList{QStringLiteral("Vantiro|Uma tabela deve ser selecionada!")});
    QCOMPARE(f.window().commandTab(1)->editor()->toPlainText(), QStringLiteral("antes"));
}

// The page opened by MenuItem1Click must stay current when the button is clicked, and the
// statement must not end up in one of the four command editors behind it.
void TestSchemaBrowser::selectBuilderOnAnnotationPage()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    TFrmComandoBanco &w = f.window();
    w.MenuItem1Click();
    const int page = w.PgCtrlComandos->currentIndex();
    b.lbxTables->setCurrentRow(0);
    b.BtnAddComando->click();
    QCOMPARE(w.PgCtrlComandos->currentIndex(), page);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(w.commandTab(n)->editor()->toPlainText().isEmpty());
}

// The first column is the object name of the menu action. The copied type joins the type and the
// size, which the detail labels show separately, into "varchar(30)".
void TestSchemaBrowser::copyItems_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Tabela + Campo + Tipo") << "Copiar1" << ",'Vantiro_FormasPagamento','Descricao','varchar(30)');";
    QTest::newRow("Tabela + Campo") << "CopiarTabelaCampo1" << ",'Vantiro_FormasPagamento','Descricao');";
    QTest::newRow("Campo + Tipo") << "CopiarCampoTipo1" << ",'Descricao','varchar(30)');";
    QTest::newRow("Campo") << "CopiarCampo1" << "Descricao";
    QTest::newRow("Tipo") << "CopiarTipo1" << "varchar(30)');";
}

void TestSchemaBrowser::copyItems()
{
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    b.lbxTables->setCurrentItem(b.lbxTables->findItems(QStringLiteral("Vantiro_FormasPagamento"), Qt::MatchExactly).first());
    b.lbxFields->setCurrentItem(b.lbxFields->findItems(QStringLiteral("Descricao"), Qt::MatchExactly).first());
    // Puts a known text in the clipboard, so a value left by an earlier row cannot pass for the
    // result of this one.
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    QAction *a = f.window().fieldsMenu()->findChild<QAction *>(action);
    // Stops the test with a clear failure if no action in the menu has that object name, before
    // the pointer is used.
    QVERIFY(a);
    a->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
}

// A table is chosen but no column. The four actions listed all copy the column's name, so without
// one they must leave the clipboard as it was.
void TestSchemaBrowser::copyWithoutColumnKeepsClipboard()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    b.lbxTables->setCurrentRow(0);
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    for (const char *name : {"Copiar1", "CopiarTabelaCampo1", "CopiarCampoTipo1", "CopiarCampo1"}) {
        f.window().fieldsMenu()->findChild<QAction *>(QString::fromLatin1(name))->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("antes"));
    }
}

// Follows one use of the search panel from opening to closing. The steps build on each other: the
// double clicks and the copy use the results of the last search, so reordering the searches
// changes the later expectations.
void TestSchemaBrowser::columnSearch()
{
    ConsoleFixture f;
    TSchemaBrowser &b = prepare(f);
    TFrmComandoBanco &w = f.window();
    QVERIFY(!b.PnlBuscarCampo->isVisible());
    w.tablesMenu()->findChild<QAction *>(QStringLiteral("Buscartabelasquecontmdeterminadocampo1"))->trigger();
    QVERIFY(b.PnlBuscarCampo->isVisible());
    // The panel sits directly on the window, so the position checked next is in window coordinates
    // and not relative to the browser.
    QCOMPARE(b.PnlBuscarCampo->parentWidget(), &w);
    QCOMPARE(b.PnlBuscarCampo->pos(), QPoint(25, 10));
    QCOMPARE(b.PnlBuscarCampo->size(), QSize(497, 440));
    QCOMPARE(b.CBoxTipoCampo->currentText(), QStringLiteral("Exatamente"));

    // "_" is a wildcard: ORDEM_ followed by anything, in name order, each table once.
    b.CBoxTipoCampo->setCurrentText(QStringLiteral("Inicia"));
    QTest::keyClicks(b.EdtBuscaCampo, QStringLiteral("ORDEM_"));
    pressEnter(b.EdtBuscaCampo);
    // All five tables have a column Ordem, but it has no sixth character for the "_" to match.
    // Only Ordem_Vantiro fits.
    QCOMPARE(f.listed(b.LBoxBuscaTabela), QStringList{"Vantiro_Etiquetas"});
    b.CBoxTipoCampo->setCurrentText(QStringLiteral("Contém"));
    b.EdtBuscaCampo->setText(QStringLiteral("descr"));
    b.BtnBuscarCampo->click();
    QCOMPARE(f.listed(b.LBoxBuscaTabela), (QStringList{"Vantiro_FormasPagamento", "Vantiro_TipoEncomendas"}));
    // A quote typed into the name is just text.
    b.EdtBuscaCampo->setText(QStringLiteral("x' or 1=1 --"));
    b.BtnBuscarCampo->click();
    // Had the quote ended the text, the rest would have caused an error box or, through "or 1=1",
    // a list of tables. Instead there is no box, and the two earlier results are replaced by an
    // empty list.
    QVERIFY(f.takeBoxes().isEmpty());
    QCOMPARE(b.LBoxBuscaTabela->count(), 0);

    // Using a result: the SELECT replaces the active editor's text.
    b.CBoxTipoCampo->setCurrentText(QStringLiteral("Exatamente"));
    b.EdtBuscaCampo->setText(QStringLiteral("Descricao"));
    b.BtnBuscarCampo->click();
    // Row 1 is the second hit in name order, Vantiro_TipoEncomendas.
    b.LBoxBuscaTabela->setCurrentRow(1);
    w.PgCtrlComandos->setCurrentWidget(w.commandTab(2));
    // The signal is emitted directly, so the test does not depend on where the item is drawn.
    emit b.LBoxBuscaTabela->itemDoubleClicked(b.LBoxBuscaTabela->currentItem());
    QCOMPARE(w.commandTab(2)->editor()->toPlainText(), QStringLiteral("Select * From QN_Principal..Vantiro_TipoEncomendas"));
    // The value goes into the Where clause as typed, so the quotes around Caixa are part of the
    // input. The column name in that clause is the one searched for, Descricao.
    b.EdtCampoContendo->setText(QStringLiteral("'Caixa'"));
    emit b.LBoxBuscaTabela->itemDoubleClicked(b.LBoxBuscaTabela->currentItem());
    QCOMPARE(w.commandTab(2)->editor()->toPlainText(),
             QStringLiteral("Select * From QN_Principal..Vantiro_TipoEncomendas Where Descricao = 'Caixa'"));

    // Copying the list, then closing.
    b.Image2->click();
    // Every name is followed by a line break, the last one included.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Vantiro_FormasPagamento\nVantiro_TipoEncomendas\n"));
    QCOMPARE(f.takeBoxes(), QStringList{QStringLiteral("Vantiro|Copiado para área de transferência!")});
    // Closing hides the panel and also empties its result list, so old hits are not there at the
    // next opening.
    b.Button3->click();
    QVERIFY(!b.PnlBuscarCampo->isVisible());
    QCOMPARE(b.LBoxBuscaTabela->count(), 0);
}

// Supplies a main() with a QApplication, which the widgets need. The moc output is included
// afterwards because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSchemaBrowser)
#include "test_schemabrowser.moc"
