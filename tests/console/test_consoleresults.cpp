// The result side of the real console window: in-place editing on tab 4, exports from the tabs'
// buttons, the INSERT script panel, sorting and the cell-value box of tab 1, and "Formatar SQL".
#include "console/consoleresults.h"
#include "console/resultwalker.h"
#include "consolefixture.h"
#include "data/statementlog.h"
#include "httpstub.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QHeaderView>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>

using namespace vantiro;
using namespace vantiro::console;
using vantiro::console::test::ConsoleFixture;
using vantiro::ui::DialogService;

class TestConsoleResults : public QObject {
    Q_OBJECT

    QStringList opened_;

    void prepare(ConsoleFixture &f)
    {
        VT_TRY(f.exec(QStringLiteral(
            "CREATE DATABASE Loja")));
        VT_TRY(f.exec(QStringLiteral(
            "USE Loja CREATE TABLE Clientes (Ordem int identity(1,1) not null, Nome varchar(10) not null, Saldo money)"
            " INSERT INTO Clientes (Nome, Saldo) VALUES ('Carla', 3), ('Ana', 1.5), ('Bruno', NULL) USE master")));
        f.open();
        f.choose(QStringLiteral("Loja"));
        f.takeBoxes();
        opened_.clear();
        data::setOpenWithSystemHook([this](const QString &path, bool) { opened_ << path; });
    }

    static void run(TCommandTab *tab, const QString &sql)
    {
        tab->editor()->setPlainText(sql);
        QTest::mouseClick(tab->runButton(), Qt::LeftButton);
        QCOMPARE(tab->status(), QStringLiteral("Comando executar com exito!"));
    }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void typeInto(QTableView *grid, int row, int column, const QString &text)
    {
        grid->setCurrentIndex(grid->model()->index(row, column));
        QTest::keyClick(grid, Qt::Key_F2);
        // The open editor: one closed before may still wait for its deletion.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!editor->isVisible());
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Tab 4: a cell edited and left is written by UPDATE, with its description in the status
    // bar; Insert adds a row, Ctrl+Delete deletes one; a refused write shows the server's text
    // and keeps the change until Esc.
    void tabFourEdits()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = f.window().commandTab(4);
        run(tab, QStringLiteral("Select Ordem, Nome, Saldo From Clientes Order By Ordem"));
        QTableView *grid = tab->grid();
        auto *model = qobject_cast<data::ResultModel *>(grid->model());
        QVERIFY(model);
        f.window().PgCtrlComandos->setCurrentIndex(3);
        grid->setFocus();

        typeInto(grid, 1, 1, QStringLiteral("Ana Paula"));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Nome FROM Loja..Clientes WHERE Ordem = 2")).toString(), QStringLiteral("Ana Paula"));
        QCOMPARE(tab->status(), QStringLiteral("Modificou coluna <Nome> de \"Ana\" para \"Ana Paula\" da tabela <Clientes> Onde Ordem = \"2\""));

        // leaving the column writes at once
        typeInto(grid, 2, 2, QStringLiteral("7,25"));
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Saldo FROM Loja..Clientes WHERE Ordem = 3")).toDouble(), 7.25);

        // a new row
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(model->rowCount(), 4);
        typeInto(grid, 3, 1, QStringLiteral("Dora"));
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Clientes WHERE Nome = 'Dora'")).toInt(), 1);
        QCOMPARE(model->value(3, 0).toLongLong(), 4LL);

        // deleting the first row
        grid->setCurrentIndex(model->index(0, 1));
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Clientes WHERE Ordem = 1")).toInt(), 0);
        f.takeBoxes();

        // refused: too long for varchar(10)
        typeInto(grid, 0, 1, QStringLiteral("Um nome longo demais"));
        QTest::keyClick(grid, Qt::Key_Down);
        const QStringList boxes = f.takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("truncated")), qPrintable(boxes.first()));
        QTRY_COMPARE(grid->currentIndex().row(), 0);
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Um nome longo demais"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT Nome FROM Loja..Clientes WHERE Ordem = 2")).toString(), QStringLiteral("Ana Paula"));
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Ana Paula"));

        // the other tabs stay read-only
        TCommandTab *tab2 = f.window().commandTab(2);
        run(tab2, QStringLiteral("Select Ordem, Nome From Clientes"));
        QVERIFY(!(tab2->grid()->model()->flags(tab2->grid()->model()->index(0, 1)) & Qt::ItemIsEditable));
    }

    // Tab 4 tells a refused write as refused (never "Modificou"/"Incluiu"), and Esc on a refused
    // new row drops it without sending the INSERT again.
    void tabFourRefusalsAreReportedAsRefused()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = f.window().commandTab(4);
        run(tab, QStringLiteral("Select Ordem, Nome, Saldo From Clientes Order By Ordem"));
        QTableView *grid = tab->grid();
        auto *model = qobject_cast<data::ResultModel *>(grid->model());
        f.window().PgCtrlComandos->setCurrentIndex(3);
        grid->setFocus();
        QStringList sent;
        data::setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const auto stopObserving = qScopeGuard([] { data::setStatementObserver({}); });

        // A change refused: too long for varchar(10).
        typeInto(grid, 0, 1, QStringLiteral("Um nome longo demais"));
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(f.takeBoxes().size(), 1);
        QVERIFY2(tab->status().startsWith(TResultadosConsole::GravacaoRecusada), qPrintable(tab->status()));
        QVERIFY2(tab->status().contains(QStringLiteral("truncated")), qPrintable(tab->status()));
        QTest::keyClick(grid, Qt::Key_Escape);

        // A new row refused: Nome is not null.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(model->rowCount(), 4);
        typeInto(grid, 3, 2, QStringLiteral("9"));
        sent.clear();
        QTest::keyClick(grid, Qt::Key_Up);
        const QStringList refused = f.takeBoxes();
        QVERIFY(!refused.isEmpty());
        QCOMPARE(refused.size(), 1);
        QVERIFY2(tab->status().startsWith(TResultadosConsole::GravacaoRecusada), qPrintable(tab->status()));
        const int inserts = int(sent.filter(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive).size());
        QCOMPARE(inserts, 1);
        QTRY_COMPARE(grid->currentIndex().row(), 3);
        QTest::keyClick(grid, Qt::Key_Escape);
        QCOMPARE(model->rowCount(), 3);
        QVERIFY(f.takeBoxes().isEmpty());
        QCOMPARE(sent.filter(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive).size(), inserts);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Clientes")).toInt(), 3);
    }

    // A new row of tab 4 is written when the cursor leaves the row, not at each column, so a
    // row with two required columns can be filled in; a new row left untouched is dropped.
    void tabFourNewRowIsWrittenWhenLeft()
    {
        ConsoleFixture f;
        prepare(f);
        VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE Pedidos (Ordem int identity(1,1) not null, "
                                     "Cliente varchar(10) not null, Qtd int not null) "
                                     "INSERT INTO Pedidos (Cliente, Qtd) VALUES ('Bia', 1) USE master")));
        TCommandTab *tab = f.window().commandTab(4);
        run(tab, QStringLiteral("Select Ordem, Cliente, Qtd From Pedidos"));
        QTableView *grid = tab->grid();
        auto *model = qobject_cast<data::ResultModel *>(grid->model());
        f.window().PgCtrlComandos->setCurrentIndex(3);
        grid->setFocus();
        QStringList sent;
        data::setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const auto stopObserving = qScopeGuard([] { data::setStatementObserver({}); });

        // Insert, then away with nothing typed: no row, no INSERT, no box.
        grid->setCurrentIndex(model->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(model->rowCount(), 2);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Up);
        QTRY_COMPARE(model->rowCount(), 1);

        // Qtd first, then Left to Cliente: nothing written until the row is left.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(grid->currentIndex(), model->index(1, 2));
        typeInto(grid, 1, 2, QStringLiteral("5"));
        QTest::keyClick(grid, Qt::Key_Left);
        QCOMPARE(grid->currentIndex().column(), 1);
        QVERIFY(sent.filter(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive).isEmpty());
        typeInto(grid, 1, 1, QStringLiteral("Ana"));
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(sent.filter(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive).size(), 1);
        QVERIFY(f.takeBoxes().isEmpty());
        QCOMPARE(f.scalar(QStringLiteral("SELECT Cliente + ':' + CAST(Qtd AS varchar(5)) FROM Loja..Pedidos WHERE Ordem = 2")).toString(),
                 QStringLiteral("Ana:5"));
        QCOMPARE(model->value(1, 0).toLongLong(), 2LL);
    }

    // A run sizes the columns to what they show: narrow values narrow, long ones cut at a third
    // of the screen with the whole value in the cell's tooltip; the later result sets alike.
    void columnsFitTheirValues()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = f.window().commandTab(2);
        f.window().PgCtrlComandos->setCurrentWidget(tab);
        const QString longo(400, QLatin1Char('x'));
        run(tab, QStringLiteral("SELECT 1 AS Id, REPLICATE('x', 400) AS Longo, CAST(1200000.5 AS money) AS Valor, "
                                "CAST('2026-03-01T10:30:05' AS datetime) AS Quando "
                                "SELECT CAST('2026-03-01T10:30:05' AS datetime) AS Outro"));
        QTableView *grid = tab->grid();
        QHeaderView *titulos = grid->horizontalHeader();
        const int terco = std::max(100, grid->screen()->availableGeometry().width() / 3);
        QVERIFY2(titulos->sectionSize(0) < 100, qPrintable(QString::number(titulos->sectionSize(0))));
        QCOMPARE(titulos->sectionSize(1), terco);
        const QFontMetrics medida(grid->font());
        QVERIFY(medida.horizontalAdvance(QStringLiteral("1200000,5")) < titulos->sectionSize(2));
        QVERIFY(medida.horizontalAdvance(QStringLiteral("01/03/2026 10:30:05")) < titulos->sectionSize(3));
        const QList<QTableView *> outras = tab->extraGrids();
        QCOMPARE(outras.size(), 1);
        QVERIFY(medida.horizontalAdvance(QStringLiteral("01/03/2026 10:30:05")) < outras.first()->horizontalHeader()->sectionSize(0));

        // The cut value whole in the tooltip.
        const QPoint at = grid->visualRect(grid->model()->index(0, 1)).center();
        QHelpEvent ajuda(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &ajuda);
        QTRY_COMPARE(QToolTip::text(), longo);
    }

    // "Exportar para TXT" of tab 2 and "Exportar para Excel" of tab 3 write into the export folder.
    void exportsFromTheTabs()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab2 = f.window().commandTab(2);
        run(tab2, QStringLiteral("Select Nome, Saldo From Clientes Order By Nome"));
        DialogService::instance().queueAnswer(QStringLiteral("|"));
        QTest::mouseClick(tab2->textExportButton(), Qt::LeftButton);
        const QString text = f.window().Caminho + QStringLiteral("Arquivo2.txt");
        QCOMPARE(bytes(text), QByteArray("Ana|1,5\r\nBruno|\r\nCarla|3\r\n"));
        QStringList boxes = f.takeBoxes();
        QCOMPARE(boxes.last(), QStringLiteral("Vantiro|Arquivos Gerado em => ") + QDir::toNativeSeparators(text));
        QCOMPARE(tab2->grid()->currentIndex().row(), 2); // the export ends on the last row

        TCommandTab *tab3 = f.window().commandTab(3);
        run(tab3, QStringLiteral("Select Ordem, Nome From Clientes"));
        QTest::mouseClick(tab3->excelExportButton(), Qt::LeftButton);
        const QString sheet = f.window().Caminho + QStringLiteral("Planilha3.xlsx");
        QVERIFY(bytes(sheet).startsWith("PK"));
        QCOMPARE(opened_, (QStringList{text, sheet}));
        boxes = f.takeBoxes();
        QCOMPARE(boxes.last(), QStringLiteral("Vantiro|Arquivos Gerado em => ") + QDir::toNativeSeparators(sheet));

        // tab 4 without a result: nothing at all
        QTest::mouseClick(f.window().commandTab(4)->textExportButton(), Qt::LeftButton);
        QVERIFY(f.takeBoxes().isEmpty());
        QCOMPARE(opened_.size(), 2);
    }

    // A run of the tab asked for while its export is under way is refused; the file holds the
    // result the export began with.
    void runDuringAnExportWaits()
    {
        ConsoleFixture f;
        prepare(f);
        VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE D (d int) INSERT INTO D VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9) USE master")));
        TCommandTab *tab = f.window().commandTab(3);
        run(tab, QStringLiteral("Select a.d + 10 * b.d + 100 * c.d + 1000 * e.d AS N From D a, D b, D c, D e"));
        tab->editor()->setPlainText(QStringLiteral("Select 'outro' AS X"));
        bool tried = false;
        f.window().PgCtrlComandos->setCurrentWidget(tab);
        QTimer::singleShot(0, tab, [&] {
            tried = true;
            QTest::mouseClick(tab->runButton(), Qt::LeftButton);
            QTest::keyClick(tab->editor(), Qt::Key_F5);
            // nor does a tick of the auto-execution
            f.window().TimerAutoExecutaTimer();
        });
        DialogService::instance().queueAnswer(QStringLiteral(";"));
        QTest::mouseClick(tab->textExportButton(), Qt::LeftButton);
        QVERIFY(tried);
        const QList<QByteArray> lines = bytes(f.window().Caminho + QStringLiteral("Arquivo1.txt")).split('\n');
        QCOMPARE(lines.size(), 10001);
        QCOMPARE(lines.first(), QByteArray("0\r"));
        QCOMPARE(tab->model()->fields().first().name, QStringLiteral("N")); // the run did not happen
        QCOMPARE(tab->status(), TResultadosConsole::ExportacaoEmAndamento);

        // after the export the run goes through
        QTest::mouseClick(tab->runButton(), Qt::LeftButton);
        QCOMPARE(tab->model()->fields().first().name, QStringLiteral("X"));
    }

    // The console closed while an export writes: the export finishes from the rows it froze.
    void closeDuringAnExport()
    {
        ConsoleFixture f;
        prepare(f);
        VT_TRY(f.exec(QStringLiteral("USE Loja CREATE TABLE D (d int) INSERT INTO D VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9) USE master")));
        TCommandTab *tab = f.window().commandTab(4);
        run(tab, QStringLiteral("Select a.d + 10 * b.d + 100 * c.d + 1000 * e.d AS N From D a, D b, D c, D e"));
        bool closedWhileWriting = false;
        QTimer::singleShot(0, &f.window(), [&] {
            closedWhileWriting = TResultWalker::isWalking(tab->model());
            f.window().close();
        });
        const QString sheet = f.window().Caminho + QStringLiteral("Planilha4.xlsx");
        QTest::mouseClick(tab->excelExportButton(), Qt::LeftButton);
        QVERIFY(closedWhileWriting);
        QVERIFY(!f.window().isVisible());
        QVERIFY(!f.window().UniConexaoBases.isConnected());
        QVERIFY(bytes(sheet).startsWith("PK"));
    }

    // "Gerar Inserts" on tab 1 opens the panel; "Iniciar" on tab 2 writes tab 2's script into
    // "Insert2.txt" for the chosen table; on tab 3 it does nothing and the panel stays.
    void insertScriptPanel()
    {
        ConsoleFixture f;
        prepare(f);
        TFrmComandoBanco &w = f.window();
        TCommandTab *tab1 = w.commandTab(1);
        QTest::mouseClick(tab1->insertsButton(), Qt::LeftButton);
        QVERIFY(!w.PnlGeraInsert->isVisible()); // no result on tab 1 yet
        run(tab1, QStringLiteral("Select Ordem From Clientes"));
        QTest::mouseClick(tab1->insertsButton(), Qt::LeftButton);
        QVERIFY(w.PnlGeraInsert->isVisible());
        QCOMPARE(w.PnlGeraInsert->pos(), QPoint(200, 100));

        w.CBoxTabelaInsert->setCurrentIndex(w.CBoxTabelaInsert->findText(QStringLiteral("Clientes")));
        w.PgCtrlComandos->setCurrentIndex(2);
        QTest::mouseClick(w.BitBtn9, Qt::LeftButton);
        QVERIFY(w.PnlGeraInsert->isVisible());
        QVERIFY(opened_.isEmpty());

        w.PgCtrlComandos->setCurrentIndex(1);
        run(w.commandTab(2), QStringLiteral("Select Nome, Saldo From Clientes Where Ordem = 1"));
        QTest::mouseClick(w.BitBtn9, Qt::LeftButton);
        QVERIFY(!w.PnlGeraInsert->isVisible());
        const QString script = w.Caminho + QStringLiteral("Insert2.txt");
        QCOMPARE(bytes(script), QByteArray(" INSERT INTO Clientes (Nome,Saldo) VALUES ('Carla','3') ;\r\n"));
        QCOMPARE(opened_, QStringList{script});

        QTest::mouseClick(tab1->insertsButton(), Qt::LeftButton);
        QTest::mouseClick(w.BitBtn21, Qt::LeftButton);
        QVERIFY(!w.PnlGeraInsert->isVisible());
    }

    // The INSERT script of a result that carries the identity column runs back into a copy of the
    // table as written: it is wrapped in SET IDENTITY_INSERT ON/OFF, the values of Ordem are kept
    // and the copy's counter goes on after them. Without the identity column it stays as it was.
    void insertScriptWithIdentityRunsBack()
    {
        ConsoleFixture f;
        prepare(f);
        VT_TRY(f.exec(QStringLiteral("USE Loja DELETE FROM Clientes WHERE Nome = 'Ana'"
                                     " CREATE TABLE Copia (Ordem int identity(1,1) not null, Nome varchar(10) not null, Saldo money)"
                                     " USE master")));
        TFrmComandoBanco &w = f.window();
        f.choose(QStringLiteral("Loja")); // the new table in the lists
        TCommandTab *tab1 = w.commandTab(1);
        run(tab1, QStringLiteral("Select Ordem, Nome, Saldo From Clientes Order By Ordem"));
        QTest::mouseClick(tab1->insertsButton(), Qt::LeftButton);
        QVERIFY(w.PnlGeraInsert->isVisible());
        w.CBoxTabelaInsert->setFocus();
        QTest::keyClicks(w.CBoxTabelaInsert, QStringLiteral("Copia"));
        QCOMPARE(w.CBoxTabelaInsert->currentText(), QStringLiteral("Copia"));
        f.takeBoxes();
        QTest::mouseClick(w.BitBtn9, Qt::LeftButton);
        const QString path = w.Caminho + QStringLiteral("Insert1.txt");
        QString script = QString::fromUtf8(bytes(path));
        QCOMPARE(script, QStringLiteral(" SET IDENTITY_INSERT Copia ON ;\r\n"
                                        " INSERT INTO Copia (Ordem,Nome,Saldo) VALUES ('1','Carla','3') ;\r\n"
                                        " INSERT INTO Copia (Ordem,Nome,Saldo) VALUES ('3','Bruno',NULL) ;\r\n"
                                        " SET IDENTITY_INSERT Copia OFF ;\r\n"));
        // The file is named even when no program opens it.
        QCOMPARE(f.takeBoxes(), QStringList{QStringLiteral("Vantiro|Arquivos Gerado em => ") + QDir::toNativeSeparators(path)});

        VT_TRY(f.exec(QStringLiteral("USE Loja ") + script + QStringLiteral(" INSERT INTO Copia (Nome) VALUES ('Dora') USE master")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Copia c JOIN Loja..Clientes o ON o.Ordem = c.Ordem"
                                         " AND o.Nome = c.Nome")).toInt(), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT Ordem FROM Loja..Copia WHERE Nome = 'Dora'")).toInt(), 4);
        // The session is left with IDENTITY_INSERT off: a second table can take it.
        VT_TRY(f.exec(QStringLiteral("USE Loja ") + script.replace(QStringLiteral("Copia"), QStringLiteral("Clientes"))
                                                            .replace(QStringLiteral("'1'"), QStringLiteral("'11'"))
                                                            .replace(QStringLiteral("'3'"), QStringLiteral("'13'")) +
                      QStringLiteral(" USE master")));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM Loja..Clientes WHERE Ordem > 10")).toInt(), 2);
    }

    // Tab 1: title clicks on either grid sort the one result; a click on a cell fills the box.
    void tabOneSortAndCellBox()
    {
        ConsoleFixture f;
        prepare(f);
        TCommandTab *tab = f.window().commandTab(1);
        run(tab, QStringLiteral("Select Ordem, Nome From Clientes"));
        auto *model = qobject_cast<data::ResultModel *>(tab->grid()->model());
        QHeaderView *header = tab->grid()->horizontalHeader();
        emit header->sectionClicked(1);
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Ana"));
        emit header->sectionClicked(1);
        QCOMPARE(model->value(0, 1).toString(), QStringLiteral("Carla"));
        emit tab->gridBase()->horizontalHeader()->sectionClicked(0);
        QCOMPARE(model->sortColumn(), 0);
        QCOMPARE(model->sortOrder(), Qt::AscendingOrder);

        const QRect cell = tab->grid()->visualRect(model->index(1, 1));
        QTest::mouseClick(tab->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(tab->cellValueBox()->toPlainText(), QStringLiteral("Ana"));
        QCOMPARE(tab->gridBase()->currentIndex().row(), 1);
        const QByteArray png = qgetenv("VANTIRO_RESULTS_PNG"); // a picture of the tab, to look at
        if (!png.isEmpty())
            QVERIFY(f.window().grab().save(QString::fromLocal8Bit(png)));

        // a new run clears the order
        run(tab, QStringLiteral("Select Ordem, Nome From Clientes"));
        QCOMPARE(model->sortColumn(), -1);
    }

    // "Formatar SQL" sends the editor's text to the configured endpoint and shows the answer.
    void formatButton()
    {
        test::HttpStub stub;
        stub.answer(200, R"({"result": "SELECT *\nFROM Clientes"})");
        ConsoleFixture f(QStringLiteral("URL_FORMATADOR_SQL=%1\n").arg(stub.url()));
        prepare(f);
        TCommandTab *tab = f.window().commandTab(3);
        tab->editor()->setPlainText(QStringLiteral("select * from clientes"));
        QTest::mouseClick(tab->formatButton(), Qt::LeftButton);
        QCOMPARE(tab->editor()->toPlainText(), QStringLiteral("SELECT *\nFROM Clientes"));
        QCOMPARE(stub.requests().size(), 1);
        QCOMPARE(stub.requests().first().formFields().first().second, QStringLiteral("select * from clientes"));
        QVERIFY(f.takeBoxes().isEmpty());
    }
};

QTEST_MAIN(TestConsoleResults)
#include "test_consoleresults.moc"
