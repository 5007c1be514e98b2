// The report designer opened from the explorer on a provisioned instance: a new report with a data
// set over a real table, a text and a field placed with the palette and the mouse, saved into
// rb_item, found in the explorer and previewed (texts read from the rendered pages); replacing,
// opening a stored layout to design it, parameters with test values, import and export of layout
// files; and the explorer's recycle bin and folder deletion around rb_item's key. Editing with
// the keyboard and mouse: Del and Ctrl+Z/Ctrl+Y over elements, bands and data sets, cut, copy and
// paste between bands and layouts, Shift+click and rubber-band choices aligned, moved and sized
// together, the snap grid, and Cancelar on the save question.
#include "provisionedfixture.h"

#include "reports/dataseteditor.h"
#include "reports/designercanvas.h"
#include "reports/designerproperties.h"
#include "reports/designerwindow.h"
#include "reports/explorerwindow.h"
#include "reports/parametereditor.h"
#include "reports/previewwindow.h"
#include "reports/printing.h"
#include "reports/templatestore.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

using namespace vantiro;
using reports::test::ProvisionedFixture;
using reports::test::itemNames;
using reports::Band;
using reports::Element;
using reports::TDesignerWindow;
using reports::TExplorerWindow;
using reports::TPreviewWindow;
using Peca = TDesignerWindow::Peca;

class TestDesigner : public QObject {
    Q_OBJECT

    std::unique_ptr<ProvisionedFixture> f;

    TExplorerWindow &openExplorer()
    {
        f->takeBoxes();
        return f->openExplorer();
    }
    int folderId(const QString &name)
    {
        return reports::TemplateStore(f->look()).folderId(name);
    }
    static QList<TPreviewWindow *> previews()
    {
        QList<TPreviewWindow *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = dynamic_cast<TPreviewWindow *>(w); p && p->isVisible())
                out << p;
        return out;
    }
    static void closePreviews()
    {
        for (TPreviewWindow *p : previews())
            p->close();
        QApplication::processEvents();
    }
    // A mouse event straight to the canvas (the page may lie outside the visible part of its
    // scroll area, where a click through the window would land elsewhere).
    static void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QMouseEvent ev(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                       buttons, {});
        QApplication::sendEvent(w, &ev);
    }
    static void shiftClick(QWidget *w, QPoint at)
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::ShiftModifier);
        QApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::ShiftModifier);
        QApplication::sendEvent(w, &release);
    }
    static void drag(QWidget *w, QPoint from, QPoint to)
    {
        mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
        mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // The middle of element `e` of band `b` on the canvas.
    static QPoint at(TDesignerWindow &d, int b, int e)
    {
        return d.Canvas->retanguloDoElemento(b, e).center().toPoint();
    }
    // A new report in App_VantiroRel (bands: page header 0, title 1, page footer 2).
    TDesignerWindow &newDesign()
    {
        TExplorerWindow &e = openExplorer();
        if (!e.selecionarPasta(folderId(QStringLiteral("App_VantiroRel"))))
            qFatal("no report folder");
        e.ActNovoRelatorio->trigger();
        TDesignerWindow *d = TDesignerWindow::aberta();
        if (!d)
            qFatal("designer not open");
        return *d;
    }
    static void click(QWidget *w, QPoint at)
    {
        mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Clicks the palette entry, then into `band` at `mm`.
    static void place(TDesignerWindow &d, Peca peca, int band, QPointF mm)
    {
        d.acaoDaPeca(peca)->trigger();
        QVERIFY(d.Canvas->armado());
        click(d.Canvas, d.Canvas->pontoDe(band, mm));
        QVERIFY(!d.Canvas->armado());
        QVERIFY(!d.acaoDaPeca(peca)->isChecked());
    }
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The data set "formas" over Vantiro_FormasPagamento, typed into the data-set editor and run.
    static void addFormas(TDesignerWindow &d, const QString &sql)
    {
        auto *c = d.Conjuntos;
        QTest::mouseClick(c->BtnNovo, Qt::LeftButton);
        c->EdtNome->setText(QStringLiteral("formas"));
        c->MmSql->setPlainText(sql);
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QTest::mouseClick(c->BtnExecutar, Qt::LeftButton);
    }

    // Types `text` into the current cell of `table` as a user does: the first key opens the cell's
    // editor, the rest go to that editor, Enter closes it; the change is applied once the editor
    // has gone.
    static void typeCell(QTableWidget *table, const QString &text)
    {
        QTest::keyClick(table, text.at(0).toLatin1());
        auto *editor = table->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits and closes after the key; then the change applies.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    // Saves the design as a new report of App_VantiroRel named `name`, closes the designer and
    // opens the stored item in a new one.
    TDesignerWindow &saveAndReopen(TDesignerWindow &d, const QString &name)
    {
        ui::DialogService::instance().queueAnswer(QStringLiteral("App_VantiroRel"));
        ui::DialogService::instance().queueAnswer(name);
        d.ActSalvar->trigger();
        const QStringList boxes = f->takeBoxes();
        if (!boxes.filter(QStringLiteral("error")).isEmpty())
            qFatal("%s", qPrintable(boxes.join(QLatin1Char('\n'))));
        const int item = d.itemId();
        d.close();
        TDesignerWindow *reaberta = TDesignerWindow::abrirItem(f->connection(), item);
        if (!reaberta)
            qFatal("not reopened");
        return *reaberta;
    }

private slots:
    void init()
    {
        f = std::make_unique<ProvisionedFixture>();
        reports::setPreviewHandler({}); // the real preview window
    }
    void cleanup()
    {
        closePreviews();
        if (TDesignerWindow *d = TDesignerWindow::aberta()) {
            d->editor().markSaved(); // nothing to ask when closing
            delete d;
        }
        delete TExplorerWindow::aberta();
        f.reset();
    }

    void newReportSavedFoundAndPreviewed()
    {
        TExplorerWindow &e = openExplorer();
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX'), ('DINHEIRO'), "
                               "('CARTÃO')"));
        const int rel = folderId(QStringLiteral("App_VantiroRel"));
        QVERIFY(e.selecionarPasta(rel));
        QVERIFY(e.ActNovoRelatorio->isEnabled());
        e.ActNovoRelatorio->trigger();
        TDesignerWindow *d = TDesignerWindow::aberta();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("Quenor - Gerador de Relatórios"));
        QVERIFY(d->isVisible());
        QVERIFY(d->windowState() & Qt::WindowMaximized);
        QCOMPARE(d->folderId(), rel);
        QCOMPARE(d->itemId(), 0);

        // The data set: its query runs on the report's connection and lists its columns.
        addFormas(*d, QStringLiteral("SELECT Descricao, Inativo FROM Vantiro_FormasPagamento ORDER BY Descricao"));
        QVERIFY(f->takeBoxes().isEmpty());
        QCOMPARE(d->editor().layout().dataSets.size(), size_t(1));
        QCOMPARE(d->editor().layout().dataSets[0].name, QStringLiteral("formas"));
        QCOMPARE(d->Conjuntos->LBoxCampos->count(), 2);
        QCOMPARE(d->Conjuntos->LBoxCampos->item(0)->text(), QStringLiteral("Descricao (varchar)"));
        QCOMPARE(d->Conjuntos->LblResultado->text(), QStringLiteral("2 coluna(s), 3 linha(s)"));

        // A detail band on it, between the title and the page footer.
        d->adicionarFaixa(Band::Type::Detail);
        const auto &bands = d->editor().layout().bands;
        QCOMPARE(bands.size(), size_t(4));
        QCOMPARE(bands[2].type, Band::Type::Detail);
        QCOMPARE(bands[2].dataSet, QStringLiteral("formas"));

        // A static text in the title, typed into the property panel.
        place(*d, Peca::Texto, 1, QPointF(5, 4));
        QCOMPARE(d->Canvas->selecao(), (reports::DesignerSelection{1, 0}));
        QCOMPARE(d->editor().element(1, 0).rect.topLeft(), QPointF(5, 4));
        typeInto(d->Propriedades->EdtTexto, QStringLiteral("Formas de pagamento"));
        QCOMPARE(d->editor().element(1, 0).text, QStringLiteral("Formas de pagamento"));

        // A field in the detail: the palette's field takes the data set's first column.
        place(*d, Peca::Campo, 2, QPointF(10, 2));
        QCOMPARE(d->editor().element(2, 0).text, QStringLiteral("[Descricao]"));
        QCOMPARE(d->Propriedades->CBoxCampo->count(), 2);

        // Dragged 20 mm to the right with the mouse.
        const QRectF antes = d->editor().element(2, 0).rect;
        const QPoint de = d->Canvas->pontoDe(2, antes.center());
        const QPoint para = de + QPoint(int(20 * d->Canvas->escala()), 0);
        mouse(d->Canvas, QEvent::MouseButtonPress, de, Qt::LeftButton);
        mouse(d->Canvas, QEvent::MouseMove, para, Qt::LeftButton);
        mouse(d->Canvas, QEvent::MouseButtonRelease, para, Qt::NoButton);
        QCOMPARE(d->editor().element(2, 0).rect, antes.translated(20, 0));
        QCOMPARE(d->Propriedades->EdtX->value(), antes.x() + 20);

        // Arrow keys nudge it: half a millimetre, five with Shift.
        QTest::keyClick(d->Canvas, Qt::Key_Down);
        QTest::keyClick(d->Canvas, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(d->editor().element(2, 0).rect, antes.translated(15, 0.5));

        // The detail band made 5 mm taller by dragging its lower edge.
        const QRectF corpo = d->Canvas->corpoDaFaixa(2);
        const QPoint borda(int(corpo.center().x()), int(std::lround(corpo.bottom())));
        mouse(d->Canvas, QEvent::MouseButtonPress, borda, Qt::LeftButton);
        mouse(d->Canvas, QEvent::MouseMove, borda + QPoint(0, int(5 * d->Canvas->escala())), Qt::LeftButton);
        mouse(d->Canvas, QEvent::MouseButtonRelease, borda + QPoint(0, int(5 * d->Canvas->escala())), Qt::NoButton);
        QCOMPARE(d->editor().layout().bands[2].height, 20.0);
        QCOMPARE(d->Canvas->selecao(), (reports::DesignerSelection{2, -1}));
        QCOMPARE(d->Propriedades->EdtFaixaAltura->value(), 20.0);

        // A line placed and removed again with Del.
        place(*d, Peca::Linha, 2, QPointF(0, 9));
        QCOMPARE(d->editor().layout().bands[2].elements.size(), size_t(2));
        QTest::keyClick(d->Canvas, Qt::Key_Delete);
        QCOMPARE(d->editor().layout().bands[2].elements.size(), size_t(1));
        QCOMPARE(d->Canvas->selecao(), (reports::DesignerSelection{2, -1}));

        // Saved into App_VantiroRel under the name typed.
        QVERIFY(d->editor().modified());
        ui::DialogService::instance().queueAnswer(QStringLiteral("App_VantiroRel"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Formas de pagamento"));
        d->ActSalvar->trigger();
        QVERIFY2(f->takeBoxes().filter(QStringLiteral("error")).isEmpty(), "no error");
        QVERIFY(!d->editor().modified());
        const int item = d->itemId();
        QVERIFY(item > 0);
        const auto stored = reports::TemplateStore(f->look()).item(item);
        QVERIFY(stored);
        QCOMPARE(stored->name, QStringLiteral("Formas de pagamento"));
        QCOMPARE(stored->folderId, rel);
        QCOMPARE(stored->layout, d->editor().bytes());

        // The explorer lists it, chosen.
        QVERIFY(itemNames(e).contains(QStringLiteral("Formas de pagamento")));
        QCOMPARE(e.itemSelecionado(), item);

        // Opened from the explorer: the preview shows the title and one line per row.
        e.AbrirItemClick();
        QVERIFY(f->takeBoxes().isEmpty());
        QList<TPreviewWindow *> abertas = previews();
        QCOMPARE(abertas.size(), 1);
        QVERIFY(abertas.first()->shownPage());
        QCOMPARE(abertas.first()->shownPage()->texts(),
                 QStringList({QStringLiteral("Formas de pagamento"), QStringLiteral("CARTÃO"),
                              QStringLiteral("DINHEIRO"), QStringLiteral("PIX")}));
        closePreviews();

        // The designer's own preview shows the same.
        d->ActVisualizar->trigger();
        abertas = previews();
        QCOMPARE(abertas.size(), 1);
        QCOMPARE(abertas.first()->shownPage()->texts().first(), QStringLiteral("Formas de pagamento"));
        QCOMPARE(abertas.first()->shownPage()->texts().size(), 4);
        closePreviews();

        // Replacing: same row, new bytes, modified moves on.
        f->exec(QStringLiteral("Update rb_item Set modified = '2021-01-01' Where item_id = %1").arg(item));
        const int total = f->count(QStringLiteral("rb_item"));
        QVERIFY(e.selecionarItem(item));
        d->Canvas->selecionar({1, 0});
        typeInto(d->Propriedades->EdtTexto, QStringLiteral("Formas de pagamento ativas"));
        d->ActSalvar->trigger();
        QVERIFY(f->takeBoxes().isEmpty()); // nothing asked when replacing
        QCOMPARE(f->count(QStringLiteral("rb_item")), total);
        const auto replaced = reports::TemplateStore(f->look()).item(item);
        QCOMPARE(replaced->layout, d->editor().bytes());
        QVERIFY(replaced->modified > QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
        QVERIFY(replaced->layout.contains("Formas de pagamento ativas"));

        // "Desenhar" on the item opens it into the designer.
        QVERIFY(d->close());
        QVERIFY(!TDesignerWindow::aberta());
        QVERIFY(e.selecionarItem(QStringLiteral("Formas de pagamento")));
        e.ActDesenharItem->trigger();
        d = TDesignerWindow::aberta();
        QVERIFY(d);
        QCOMPARE(d->itemId(), item);
        QCOMPARE(d->nomeItem(), QStringLiteral("Formas de pagamento"));
        QCOMPARE(d->editor().element(1, 0).text, QStringLiteral("Formas de pagamento ativas"));
        QVERIFY(!d->editor().modified());
        QVERIFY(d->LblSituacao->text().contains(QStringLiteral("App_VantiroRel / Formas de pagamento")));
    }

    // A data set created in the designer names the report module's connection UniConnection1, which
    // the test points at a database of its own so that the results show which connection ran.
    void newDataSetsRunOnUniConnection1()
    {
        TExplorerWindow &e = openExplorer();
        data::Connection &uni = f->uniConnection1();
        QVERIFY(!uni.isConnected());
        f->exec(QStringLiteral("CREATE DATABASE Base_Relatorios"));
        f->exec(QStringLiteral("CREATE TABLE Base_Relatorios..So_Aqui (Marca varchar(10))"));
        f->exec(QStringLiteral("INSERT INTO Base_Relatorios..So_Aqui (Marca) VALUES ('UNI-1'), ('UNI-2')"));
        uni.setDatabase(QStringLiteral("Base_Relatorios"));

        QVERIFY(e.selecionarPasta(folderId(QStringLiteral("App_VantiroRel"))));
        e.ActNovoRelatorio->trigger();
        TDesignerWindow *d = TDesignerWindow::aberta();
        QVERIFY(d);
        auto *c = d->Conjuntos;
        QTest::mouseClick(c->BtnNovo, Qt::LeftButton);
        QCOMPARE(c->EdtConexao->text(), QStringLiteral("UniConnection1"));
        QCOMPARE(d->editor().layout().dataSets.at(0).connection, QStringLiteral("UniConnection1"));

        // "Executar" opens the closed UniConnection1 and runs the query there.
        c->MmSql->setPlainText(QStringLiteral("SELECT Marca FROM So_Aqui ORDER BY Marca"));
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QTest::mouseClick(c->BtnExecutar, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), QStringList());
        QVERIFY(uni.isConnected());
        QCOMPARE(c->LblResultado->text(), QStringLiteral("1 coluna(s), 2 linha(s)"));

        // The preview reads the rows through it as well.
        d->adicionarFaixa(Band::Type::Detail);
        int detail = -1;
        for (size_t b = 0; b < d->editor().layout().bands.size(); ++b)
            if (d->editor().layout().bands[b].type == Band::Type::Detail)
                detail = int(b);
        QVERIFY(detail >= 0);
        Element campo;
        campo.type = Element::Type::Text;
        campo.text = QStringLiteral("[Marca]");
        campo.rect = QRectF(0, 0, 40, 6);
        d->editor().addElement(detail, campo);
        d->ActVisualizarClick();
        QCOMPARE(f->takeBoxes(), QStringList());
        QList<TPreviewWindow *> abertas = previews();
        QCOMPARE(abertas.size(), 1);
        QCOMPARE(abertas.first()->shownPage()->texts(), QStringList({QStringLiteral("UNI-1"), QStringLiteral("UNI-2")}));
        closePreviews();

        // With the field emptied the query runs on the default connection, in QN_Principal, where
        // the table is not.
        c->EdtConexao->clear();
        QTest::mouseClick(c->BtnExecutar, Qt::LeftButton);
        QCOMPARE(c->LblResultado->text(), QStringLiteral("Falha"));
        QCOMPARE(f->takeBoxes().size(), 1);
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QCOMPARE(d->editor().layout().dataSets.at(0).connection, QString());
        d->ActVisualizarClick();
        QCOMPARE(f->takeBoxes().size(), 1);
        QVERIFY(previews().isEmpty());
    }

    void parametersFormatsAndFailingQueries()
    {
        TExplorerWindow &e = openExplorer();
        f->exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('PEQUENA', 10), "
                               "('GRANDE', 1234.5)"));
        QVERIFY(e.selecionarPasta(folderId(QStringLiteral("App_VantiroRel"))));
        e.NovoRelatorioClick();
        TDesignerWindow *d = TDesignerWindow::aberta();
        QVERIFY(d);

        // A parameter with a test value, used by the query.
        QTest::mouseClick(d->Parametros->BtnNovo, Qt::LeftButton);
        QCOMPARE(d->Parametros->TabParametros->rowCount(), 1);
        d->Parametros->TabParametros->item(0, reports::TParameterEditor::kNome)->setText(QStringLiteral("Minimo"));
        auto *tipo = qobject_cast<QComboBox *>(
            d->Parametros->TabParametros->cellWidget(0, reports::TParameterEditor::kTipo));
        tipo->setCurrentIndex(1);
        d->Parametros->CelulaAlterada(0, reports::TParameterEditor::kTipo);
        d->Parametros->TabParametros->item(0, reports::TParameterEditor::kValor)->setText(QStringLiteral("100"));
        QCOMPARE(d->editor().layout().parameters.size(), size_t(1));
        QCOMPARE(d->editor().layout().parameters[0].name, QStringLiteral("Minimo"));
        QCOMPARE(d->editor().layout().parameters[0].kind, QStringLiteral("integer"));

        auto *c = d->Conjuntos;
        QTest::mouseClick(c->BtnNovo, Qt::LeftButton);
        c->EdtNome->setText(QStringLiteral("valores"));
        c->MmSql->setPlainText(QStringLiteral("SELECT Descricao, Valor FROM Vantiro_ValoresEncomendas WHERE Valor > @Minimo"));
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QTest::mouseClick(c->BtnExecutar, Qt::LeftButton);
        QCOMPARE(c->LblResultado->text(), QStringLiteral("2 coluna(s), 1 linha(s)"));
        d->adicionarFaixa(Band::Type::Detail);

        // A field with the money format chosen in the property panel.
        place(*d, Peca::Campo, 2, QPointF(0, 0));
        auto *p = d->Propriedades;
        QCOMPARE(d->editor().element(2, 0).text, QStringLiteral("[Descricao]"));
        typeInto(p->EdtTexto, QStringLiteral("[Valor]"));
        p->CBoxFormato->setCurrentIndex(p->CBoxFormato->findData(QStringLiteral("money")));
        p->ElementoAlterado();
        QCOMPARE(d->editor().element(2, 0).text, QStringLiteral("[Valor|money]"));
        // The page number element in the page footer.
        place(*d, Peca::Pagina, 3, QPointF(100, 1));
        QCOMPARE(d->editor().element(3, 0).text, QStringLiteral("Página [Page] de [Pages]"));

        // An image from a file, embedded as PNG; a cancelled file choice places nothing.
        const QString png = QDir(f->folder()).filePath(QStringLiteral("logo.bmp"));
        {
            QImage logo(10, 5, QImage::Format_RGB32);
            logo.fill(Qt::blue);
            QVERIFY(logo.save(png, "BMP"));
        }
        place(*d, Peca::Imagem, 1, QPointF(2, 2));
        QVERIFY(d->editor().layout().bands[1].elements.empty());
        ui::DialogService::instance().queueAnswer(png);
        place(*d, Peca::Imagem, 1, QPointF(2, 2));
        QCOMPARE(d->editor().layout().bands[1].elements.size(), size_t(1));
        const Element &imagem = d->editor().element(1, 0);
        QCOMPARE(imagem.type, Element::Type::Image);
        QCOMPARE(imagem.rect, QRectF(2, 2, 30, 15));
        QVERIFY(imagem.png.startsWith("\x89PNG"));
        QCOMPARE(reports::Layout::parse(d->editor().bytes(), QString()).bands[1].elements[0].image.size(), QSize(10, 5));
        f->takeBoxes();

        d->ActVisualizarClick();
        QVERIFY(f->takeBoxes().isEmpty());
        QList<TPreviewWindow *> abertas = previews();
        QCOMPARE(abertas.size(), 1);
        QCOMPARE(abertas.first()->shownPage()->texts(),
                 QStringList({QStringLiteral("R$ 1.234,50"), QStringLiteral("Página 1 de 1")}));
        closePreviews();

        // A query that fails: the preview is not opened and the error names the data set.
        c->MmSql->setPlainText(QStringLiteral("SELECT Valor FROM Tabela_Que_Nao_Existe"));
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QTest::mouseClick(c->BtnExecutar, Qt::LeftButton);
        QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("error: Erro: Invalid object name")), qPrintable(boxes.first()));
        d->ActVisualizarClick();
        boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("Erro ao visualizar o relatório")) &&
                     boxes.first().contains(QStringLiteral("valores")),
                 qPrintable(boxes.first()));
        QVERIFY(previews().isEmpty());

        // A number sequence for a label sheet: a bad expression is refused, a good one stored.
        QTest::mouseClick(c->BtnNovo, Qt::LeftButton);
        c->EdtNome->setText(QStringLiteral("numeros"));
        c->CBoxTipo->setCurrentIndex(1);
        c->EdtDe->setText(QStringLiteral("@Outro + 1"));
        c->EdtQuantidade->setText(QStringLiteral("3"));
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("não declarado")), qPrintable(boxes.first()));
        QVERIFY(!d->editor().layout().dataSet(QStringLiteral("numeros")));
        c->EdtDe->setText(QStringLiteral("@Minimo + 1"));
        QTest::mouseClick(c->BtnAplicar, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());
        const reports::DataSet *numeros = d->editor().layout().dataSet(QStringLiteral("numeros"));
        QVERIFY(numeros && numeros->isSequence());
        QCOMPARE(reports::exprText(numeros->from), QStringLiteral("@Minimo + 1"));
        QCOMPARE(numeros->field, QStringLiteral("Numero"));

        // A band height the page cannot hold is refused, the field shows the height kept.
        d->Canvas->selecionar({2, -1});
        p->EdtFaixaAltura->setValue(400);
        p->FaixaAlterada();
        boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().startsWith(QStringLiteral("error:")));
        QCOMPARE(d->editor().layout().bands[2].height, 15.0);
        QCOMPARE(p->EdtFaixaAltura->value(), 15.0);
    }

    void importExportAndClosingWithChanges()
    {
        TExplorerWindow &e = openExplorer();
        const int rel = folderId(QStringLiteral("App_VantiroRel"));
        QVERIFY(e.selecionarPasta(rel));
        QVERIFY(e.selecionarItem(QStringLiteral("Entregas do Dia")));
        e.DesenharItemClick();
        TDesignerWindow *d = TDesignerWindow::aberta();
        QVERIFY(d);
        const int item = d->itemId();
        const QByteArray original = reports::TemplateStore(f->look()).item(item)->layout;

        // Export: the file holds the layout the designer shows.
        const QString arquivo = QDir(f->folder()).filePath(QStringLiteral("dia.json"));
        ui::DialogService::instance().queueAnswer(arquivo);
        d->ActExportarClick();
        QFile lido(arquivo);
        QVERIFY(lido.open(QIODevice::ReadOnly));
        const QByteArray exportado = lido.readAll();
        QCOMPARE(exportado, d->editor().bytes());
        QCOMPARE(reports::Layout::parse(exportado, QString()).toJson(), reports::Layout::parse(original, QString()).toJson());

        // Import of a foreign file: an error, the design unchanged.
        const QString estranho = QDir(f->folder()).filePath(QStringLiteral("estranho.json"));
        {
            QFile w(estranho);
            QVERIFY(w.open(QIODevice::WriteOnly));
            w.write("{\"format\":\"outro\"}");
        }
        ui::DialogService::instance().queueAnswer(estranho);
        d->ActImportarClick();
        QCOMPARE(f->takeBoxes().filter(QStringLiteral("error:")).size(), 1);
        QVERIFY(!d->editor().modified());
        QCOMPARE(d->editor().bytes(), exportado);

        // Import of another layout into this item: modified; closing asks, Yes saves over the item.
        reports::LayoutEditor outro;
        outro.setName(QStringLiteral("Importado"));
        const QString novo = QDir(f->folder()).filePath(QStringLiteral("novo.json"));
        {
            QFile w(novo);
            QVERIFY(w.open(QIODevice::WriteOnly));
            w.write(outro.bytes());
        }
        ui::DialogService::instance().queueAnswer(novo);
        d->ActImportarClick();
        QVERIFY(d->editor().modified());
        QCOMPARE(d->editor().layout().name, QStringLiteral("Importado"));
        QCOMPARE(d->itemId(), item);
        ui::DialogService::instance().clearShown();
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        QVERIFY(d->close());
        const auto &shown = ui::DialogService::instance().shown();
        QCOMPARE(shown.size(), size_t(1));
        QCOMPARE(shown.front().caption, QStringLiteral("Atenção!"));
        QCOMPARE(shown.front().text, QStringLiteral("O relatório foi alterado. Salvar as alterações?"));
        QCOMPARE(reports::TemplateStore(f->look()).item(item)->layout, outro.bytes());
        QCOMPARE(reports::TemplateStore(f->look()).item(item)->name, QStringLiteral("Entregas do Dia"));

        // Save as under a name the folder already has: asked; No keeps both as they were.
        e.DesenharItemClick();
        d = TDesignerWindow::aberta();
        QVERIFY(d);
        const int total = f->count(QStringLiteral("rb_item"));
        f->takeBoxes();
        ui::DialogService::instance().queueAnswer(QStringLiteral("App_VantiroRel"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Entregas a Receber na Rota"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        QVERIFY(!d->ActSalvarComoClick());
        QCOMPARE(f->takeBoxes().filter(QStringLiteral("question:")).size(), 1);
        QCOMPARE(f->count(QStringLiteral("rb_item")), total);
        QCOMPARE(d->itemId(), item);
        // A folder that does not exist: said so, nothing stored.
        ui::DialogService::instance().queueAnswer(QStringLiteral("Nenhuma"));
        QVERIFY(!d->ActSalvarComoClick());
        QCOMPARE(f->takeBoxes().filter(QStringLiteral("error: Pasta não encontrada: Nenhuma")).size(), 1);
        // A new name in App_Vantiro: a second item, the designer now on it.
        ui::DialogService::instance().queueAnswer(QStringLiteral("App_Vantiro"));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Cópia do dia"));
        QVERIFY(d->ActSalvarComoClick());
        QCOMPARE(f->count(QStringLiteral("rb_item")), total + 1);
        QVERIFY(d->itemId() != item);
        QCOMPARE(d->folderId(), folderId(QStringLiteral("App_Vantiro")));
        QCOMPARE(e.pastaSelecionada(), folderId(QStringLiteral("App_Vantiro")));
        QVERIFY(itemNames(e).contains(QStringLiteral("Cópia do dia")));
    }

    void deleteUndoRedoAndBandAndDataSetChanges()
    {
        TDesignerWindow &d = newDesign();
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX')"));
        place(d, Peca::Texto, 1, QPointF(5, 4));
        typeInto(d.Propriedades->EdtTexto, QStringLiteral("Some e volta"));
        const reports::Element antes = d.editor().element(1, 0);

        // Del removes it; Ctrl+Z brings it back where it was; Ctrl+Y removes it again.
        click(d.Canvas, at(d, 1, 0));
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{1, 0}));
        QTest::keyClick(d.Canvas, Qt::Key_Delete);
        QVERIFY(d.editor().layout().bands[1].elements.empty());
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands[1].elements.size(), size_t(1));
        QCOMPARE(d.editor().element(1, 0).text, QStringLiteral("Some e volta"));
        QCOMPARE(d.editor().element(1, 0).rect, antes.rect);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(d.editor().layout().bands[1].elements.empty());
        // Two more undos: the element back, then the text as the palette made it.
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).text, QStringLiteral("Texto"));
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).text, QStringLiteral("Some e volta"));

        // A drag is one step: the element goes back to where the drag began.
        const QPoint de = at(d, 1, 0);
        drag(d.Canvas, de, de + QPoint(int(15 * d.Canvas->escala()), int(3 * d.Canvas->escala())));
        QCOMPARE(d.editor().element(1, 0).rect, antes.rect.translated(15, 3));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).rect, antes.rect);

        // Data sets: created and renamed in the data tab, both steps undone and redone.
        addFormas(d, QStringLiteral("SELECT Descricao FROM Vantiro_FormasPagamento"));
        QCOMPARE(d.editor().layout().dataSets.size(), size_t(1));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().dataSets.at(0).name, QStringLiteral("Dados"));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(d.editor().layout().dataSets.empty());
        QCOMPARE(d.Conjuntos->LBoxConjuntos->count(), 0);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().dataSets.at(0).name, QStringLiteral("formas"));
        QCOMPARE(d.Conjuntos->LBoxConjuntos->count(), 1);

        // Bands: a detail added, then made taller by dragging its edge; each undone in turn.
        d.adicionarFaixa(Band::Type::Detail);
        QCOMPARE(d.editor().layout().bands.size(), size_t(4));
        const QRectF corpo = d.Canvas->corpoDaFaixa(2);
        const QPoint borda(int(corpo.center().x()), int(std::lround(corpo.bottom())));
        drag(d.Canvas, borda, borda + QPoint(0, int(std::lround(6 * d.Canvas->escala()))));
        QCOMPARE(d.editor().layout().bands[2].height, 21.0);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands[2].height, 15.0);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands.size(), size_t(3));
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands.size(), size_t(4));
        QCOMPARE(d.editor().layout().bands[2].height, 21.0);
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error:")).isEmpty());
    }

    // The newer properties of an element are edited in the panel, each undone with Ctrl+Z and
    // redone with Ctrl+Y, and kept through saving and opening again: the condition it prints
    // under, its colour, a conditional style, how a long text fits, a barcode's quiet zone and
    // number.
    void elementConditionsColoursAndFitEditedUndoneAndKept()
    {
        TDesignerWindow &d = newDesign();
        auto *p = d.Propriedades;
        place(d, Peca::Texto, 1, QPointF(5, 4));
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{1, 0}));
        QVERIFY(p->EdtVisivelSe->isVisibleTo(p));

        typeInto(p->EdtVisivelSe, QStringLiteral("Page = 1"));
        QCOMPARE(d.editor().element(1, 0).visibleIf, QStringLiteral("Page = 1"));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).visibleIf, QString());
        QCOMPARE(p->EdtVisivelSe->text(), QString());
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).visibleIf, QStringLiteral("Page = 1"));
        QCOMPARE(p->EdtVisivelSe->text(), QStringLiteral("Page = 1"));
        // A condition that cannot be read is refused, naming the element; the last one stays.
        typeInto(p->EdtVisivelSe, QStringLiteral("Page = ("));
        QCOMPARE(f->takeBoxes().filter(QStringLiteral("bands[1].elements[0]")).size(), 1);
        QCOMPARE(d.editor().element(1, 0).visibleIf, QStringLiteral("Page = 1"));
        QCOMPARE(p->EdtVisivelSe->text(), QStringLiteral("Page = 1"));

        typeInto(p->EdtCor, QStringLiteral("#1f4e79"));
        QCOMPARE(d.editor().element(1, 0).color, QColor(0x1f, 0x4e, 0x79));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!d.editor().element(1, 0).color.isValid());
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);

        // Text fit, chosen with the arrow keys in its list.
        QCOMPARE(p->CBoxAjuste->currentText(), QStringLiteral("Cortar na borda"));
        p->CBoxAjuste->setFocus();
        QTest::keyClick(p->CBoxAjuste, Qt::Key_Down);
        QTest::keyClick(p->CBoxAjuste, Qt::Key_Down);
        QCOMPARE(d.editor().element(1, 0).fit, reports::Element::Fit::Shrink);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 0).fit, reports::Element::Fit::Wrap);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);

        // A style: red and bold on the first page.
        QTest::mouseClick(p->BtnNovoEstilo, Qt::LeftButton);
        QCOMPARE(p->TabEstilos->rowCount(), 1);
        QVERIFY(d.editor().element(1, 0).styles.empty()); // no condition yet
        typeCell(p->TabEstilos, QStringLiteral("Page = 1"));
        QCOMPARE(d.editor().element(1, 0).styles.size(), size_t(1));
        p->TabEstilos->setFocus();
        QTest::keyClick(p->TabEstilos, Qt::Key_Right);
        typeCell(p->TabEstilos, QStringLiteral("#c00000"));
        p->TabEstilos->setFocus();
        QTest::keyClick(p->TabEstilos, Qt::Key_Right);
        typeCell(p->TabEstilos, QStringLiteral("sim"));
        const reports::Element::Style estilo = d.editor().element(1, 0).styles.at(0);
        QCOMPARE(estilo.condition, QStringLiteral("Page = 1"));
        QCOMPARE(estilo.color, QColor(0xc0, 0, 0));
        QVERIFY(estilo.setsBold && estilo.bold);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier); // bold undone
        QVERIFY(!d.editor().element(1, 0).styles.at(0).setsBold);
        QCOMPARE(p->TabEstilos->item(0, 2)->text(), QString());
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(p->TabEstilos->item(0, 2)->text(), QStringLiteral("sim"));

        // A barcode: quiet zone off, number on, by clicks.
        place(d, Peca::CodigoBarras, 1, QPointF(80, 2));
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{1, 1}));
        QVERIFY(p->CkBoxZonaSilencio->isVisibleTo(p));
        QVERIFY(!p->CBoxAjuste->isVisibleTo(p));
        QVERIFY(p->CkBoxZonaSilencio->isChecked());
        QTest::mouseClick(p->CkBoxZonaSilencio, Qt::LeftButton, {}, QPoint(8, p->CkBoxZonaSilencio->height() / 2));
        QTest::mouseClick(p->CkBoxTextoLegivel, Qt::LeftButton, {}, QPoint(8, p->CkBoxTextoLegivel->height() / 2));
        QVERIFY(!d.editor().element(1, 1).quietZone);
        QVERIFY(d.editor().element(1, 1).humanReadable);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!d.editor().element(1, 1).humanReadable);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error:")).isEmpty());

        TDesignerWindow &r = saveAndReopen(d, QStringLiteral("Estilos e condições"));
        const reports::Element texto = r.editor().element(1, 0);
        QCOMPARE(texto.visibleIf, QStringLiteral("Page = 1"));
        QCOMPARE(texto.color, QColor(0x1f, 0x4e, 0x79));
        QCOMPARE(texto.fit, reports::Element::Fit::Shrink);
        QCOMPARE(texto.styles.size(), size_t(1));
        QCOMPARE(texto.styles.at(0).color, QColor(0xc0, 0, 0));
        QVERIFY(texto.styles.at(0).bold);
        QVERIFY(!r.editor().element(1, 1).quietZone);
        QVERIFY(r.editor().element(1, 1).humanReadable);
        // The reopened panel shows them.
        click(r.Canvas, at(r, 1, 0));
        QCOMPARE(r.Propriedades->EdtVisivelSe->text(), QStringLiteral("Page = 1"));
        QCOMPARE(r.Propriedades->EdtCor->text(), QStringLiteral("#1f4e79"));
        QCOMPARE(r.Propriedades->TabEstilos->item(0, 0)->text(), QStringLiteral("Page = 1"));
    }

    // A group header's field and its options, set in the panel; renaming the field carries it to
    // the group's footer; each step undone with Ctrl+Z; kept through saving and opening again.
    void groupBandOptionsEditedUndoneAndKept()
    {
        TDesignerWindow &d = newDesign();
        auto *p = d.Propriedades;
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX'), ('DINHEIRO')"));
        addFormas(d, QStringLiteral("SELECT Ordem, Descricao FROM Vantiro_FormasPagamento ORDER BY Descricao"));
        d.adicionarFaixa(Band::Type::Detail);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Descricao"));
        d.adicionarFaixa(Band::Type::GroupHeader);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Descricao"));
        d.adicionarFaixa(Band::Type::GroupFooter);
        const auto &bands = d.editor().layout().bands;
        int cabecalho = -1, rodape = -1;
        for (int i = 0; i < int(bands.size()); ++i) {
            if (bands[i].type == Band::Type::GroupHeader)
                cabecalho = i;
            if (bands[i].type == Band::Type::GroupFooter)
                rodape = i;
        }
        QVERIFY(cabecalho >= 0 && rodape > cabecalho);

        // Chosen by a click on its caption: the group fields show.
        click(d.Canvas, d.Canvas->legendaDaFaixa(cabecalho).center().toPoint());
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{cabecalho, -1}));
        QVERIFY(p->EdtCampoGrupo->isVisibleTo(p));
        QVERIFY(p->CkBoxNovaPagina->isVisibleTo(p));
        QCOMPARE(p->EdtCampoGrupo->text(), QStringLiteral("Descricao"));
        QVERIFY(!p->CkBoxNovaPagina->isChecked());

        QTest::mouseClick(p->CkBoxNovaPagina, Qt::LeftButton, {}, QPoint(8, p->CkBoxNovaPagina->height() / 2));
        QVERIFY(d.editor().layout().bands[cabecalho].newPage);
        QTest::mouseClick(p->CkBoxManterJunto, Qt::LeftButton, {}, QPoint(8, p->CkBoxManterJunto->height() / 2));
        QVERIFY(d.editor().layout().bands[cabecalho].keepTogether);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!d.editor().layout().bands[cabecalho].keepTogether);
        QVERIFY(d.editor().layout().bands[cabecalho].newPage);
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(d.editor().layout().bands[cabecalho].keepTogether);

        click(d.Canvas, d.Canvas->legendaDaFaixa(cabecalho).center().toPoint());
        typeInto(p->EdtCampoGrupo, QStringLiteral("Ordem"));
        QCOMPARE(d.editor().layout().bands[cabecalho].groupField, QStringLiteral("Ordem"));
        QCOMPARE(d.editor().layout().bands[rodape].groupField, QStringLiteral("Ordem"));
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands[cabecalho].groupField, QStringLiteral("Descricao"));
        QCOMPARE(d.editor().layout().bands[rodape].groupField, QStringLiteral("Descricao"));
        QTest::keyClick(d.Canvas, Qt::Key_Y, Qt::ControlModifier);
        // A footer shows its field only: the options are the header's.
        click(d.Canvas, d.Canvas->legendaDaFaixa(rodape).center().toPoint());
        QVERIFY(p->EdtCampoGrupo->isVisibleTo(p));
        QVERIFY(!p->CkBoxNovaPagina->isVisibleTo(p));
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error:")).isEmpty());

        TDesignerWindow &r = saveAndReopen(d, QStringLiteral("Grupos por forma"));
        const Band &g = r.editor().layout().bands.at(cabecalho);
        QCOMPARE(g.type, Band::Type::GroupHeader);
        QCOMPARE(g.groupField, QStringLiteral("Ordem"));
        QVERIFY(g.newPage);
        QVERIFY(g.keepTogether);
        QCOMPARE(r.editor().layout().bands.at(rodape).groupField, QStringLiteral("Ordem"));
        click(r.Canvas, r.Canvas->legendaDaFaixa(cabecalho).center().toPoint());
        QVERIFY(r.Propriedades->CkBoxNovaPagina->isChecked());
        QVERIFY(r.Propriedades->CkBoxManterJunto->isChecked());
    }

    // A text naming a field its data set does not have: the designer's preview refuses the
    // report, naming the field and the data set, and shows no page.
    void previewNamesAFieldTheDataSetLacks()
    {
        TDesignerWindow &d = newDesign();
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('PIX')"));
        addFormas(d, QStringLiteral("SELECT Descricao FROM Vantiro_FormasPagamento"));
        d.adicionarFaixa(Band::Type::Detail);
        place(d, Peca::Texto, 2, QPointF(5, 2));
        typeInto(d.Propriedades->EdtTexto, QStringLiteral("[Descricaoo]"));
        f->takeBoxes();
        d.ActVisualizar->trigger();
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("o campo \"Descricaoo\" não existe")), qPrintable(boxes.first()));
        QVERIFY(previews().isEmpty());
        // Spelt right, it previews.
        click(d.Canvas, at(d, 2, 0));
        typeInto(d.Propriedades->EdtTexto, QStringLiteral("[Descricao]"));
        d.ActVisualizar->trigger();
        QVERIFY(f->takeBoxes().isEmpty());
        QCOMPARE(previews().size(), 1);
    }

    void copyPasteBetweenBandsAndLayouts()
    {
        TDesignerWindow &d = newDesign();
        place(d, Peca::Texto, 1, QPointF(30, 5));
        typeInto(d.Propriedades->EdtTexto, QStringLiteral("Copiado"));
        click(d.Canvas, at(d, 1, 0));
        QTest::keyClick(d.Canvas, Qt::Key_C, Qt::ControlModifier);

        // Into the page header: chosen by a click on its empty paper, then Ctrl+V.
        const QRectF cabecalho = d.Canvas->corpoDaFaixa(0);
        click(d.Canvas, QPoint(int(cabecalho.right()) - 5, int(cabecalho.bottom()) - 8));
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{0, -1}));
        QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands[0].elements.size(), size_t(1));
        QCOMPARE(d.editor().element(0, 0).text, QStringLiteral("Copiado"));
        QCOMPARE(d.editor().element(0, 0).rect.topLeft(), QPointF(30, 5));
        QCOMPARE(d.editor().layout().bands[1].elements.size(), size_t(1)); // the original stays
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{0, 0}));

        // Into the page footer (10 mm high): kept inside the band.
        const QRectF rodape = d.Canvas->corpoDaFaixa(2);
        click(d.Canvas, QPoint(int(rodape.right()) - 5, int(rodape.top()) + 2));
        QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.editor().element(2, 0).text, QStringLiteral("Copiado"));
        QCOMPARE(d.editor().element(2, 0).rect, QRectF(30, 4, 40, 6));

        // Cut from the title: gone there, and pasted into another layout.
        click(d.Canvas, at(d, 1, 0));
        QTest::keyClick(d.Canvas, Qt::Key_X, Qt::ControlModifier);
        QVERIFY(d.editor().layout().bands[1].elements.empty());
        ui::DialogService::instance().queueAnswer(QStringLiteral("No")); // drop the changes
        d.ActNovoClick();
        QVERIFY(!d.editor().modified());
        QVERIFY(d.editor().layout().bands[1].elements.empty());
        const QRectF titulo = d.Canvas->corpoDaFaixa(1);
        click(d.Canvas, QPoint(int(titulo.right()) - 5, int(titulo.bottom()) - 8));
        QTest::keyClick(d.Canvas, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.editor().layout().bands[1].elements.size(), size_t(1));
        QCOMPARE(d.editor().element(1, 0).text, QStringLiteral("Copiado"));
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error:")).isEmpty());
    }

    void severalElementsAlignedMovedAndSized()
    {
        TDesignerWindow &d = newDesign();
        place(d, Peca::Texto, 1, QPointF(5, 1));
        place(d, Peca::Texto, 1, QPointF(60, 7));
        place(d, Peca::Retangulo, 1, QPointF(120, 2));
        d.editor().resizeElement(1, 1, QRectF(60, 7, 25, 6));
        d.Canvas->atualizar();

        // Shift+click gathers the three; the last clicked is the one the panel shows.
        click(d.Canvas, at(d, 1, 0));
        shiftClick(d.Canvas, at(d, 1, 1));
        shiftClick(d.Canvas, at(d, 1, 2));
        QCOMPARE(d.Canvas->selecionados().size(), 3);
        QCOMPARE(d.Canvas->selecao(), (reports::DesignerSelection{1, 2}));
        d.AcoesAlinhar.value(reports::Alignment::Left)->trigger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(d.editor().element(1, i).rect.left(), 5.0);
        QCOMPARE(d.editor().element(1, 1).rect.top(), 7.0); // only across

        // Shift+click takes one out again; Ctrl+Z undoes the alignment as one step.
        shiftClick(d.Canvas, at(d, 1, 0));
        QCOMPARE(d.Canvas->selecionados().size(), 2);
        QTest::keyClick(d.Canvas, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d.editor().element(1, 1).rect.left(), 60.0);
        QCOMPARE(d.editor().element(1, 2).rect.left(), 120.0);

        // A rubber band over empty paper chooses all three; they move together.
        const QRectF titulo = d.Canvas->corpoDaFaixa(1);
        drag(d.Canvas, QPoint(int(titulo.left()) + 1, int(titulo.bottom()) - 8),
             QPoint(int(titulo.right()) - 1, int(titulo.top()) + 1));
        QCOMPARE(d.Canvas->selecionados().size(), 3);
        const QRectF r0 = d.editor().element(1, 0).rect, r1 = d.editor().element(1, 1).rect,
                     r2 = d.editor().element(1, 2).rect;
        const QPoint de = at(d, 1, 1);
        drag(d.Canvas, de, de + QPoint(int(std::lround(10 * d.Canvas->escala())), 0));
        QCOMPARE(d.editor().element(1, 0).rect, r0.translated(10, 0));
        QCOMPARE(d.editor().element(1, 1).rect, r1.translated(10, 0));
        QCOMPARE(d.editor().element(1, 2).rect, r2.translated(10, 0));
        // Same width and height as the first chosen element.
        d.AcoesAlinhar.value(reports::Alignment::SameWidth)->trigger();
        d.AcoesAlinhar.value(reports::Alignment::SameHeight)->trigger();
        for (int i = 1; i < 3; ++i)
            QCOMPARE(d.editor().element(1, i).rect.size(), d.editor().element(1, 0).rect.size());
        // Del removes all chosen at once.
        QTest::keyClick(d.Canvas, Qt::Key_Delete);
        QVERIFY(d.editor().layout().bands[1].elements.empty());
    }

    void gridSnapsPlacementAndCancelKeepsTheWindow()
    {
        TDesignerWindow &d = newDesign();
        // A 5 mm grid: a click at 12.2 mm places at 10 mm; the arrow keys move one step.
        d.EdtGrade->setFocus();
        d.EdtGrade->selectAll();
        QTest::keyClicks(d.EdtGrade, QStringLiteral("5"));
        QTest::keyClick(d.EdtGrade, Qt::Key_Return);
        QCOMPARE(d.Canvas->grade(), 5.0);
        QVERIFY(d.Canvas->gradeVisivel());
        place(d, Peca::Texto, 1, QPointF(12.2, 3.9));
        QCOMPARE(d.editor().element(1, 0).rect.topLeft(), QPointF(10, 5));
        QTest::keyClick(d.Canvas, Qt::Key_Right);
        QCOMPARE(d.editor().element(1, 0).rect.topLeft(), QPointF(15, 5));

        // Closing with changes: Cancelar keeps the window and the changes.
        ui::DialogService::instance().clearShown();
        ui::DialogService::instance().queueAnswer(QStringLiteral("Cancel"));
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());
        QCOMPARE(TDesignerWindow::aberta(), &d);
        QVERIFY(d.editor().modified());
        QCOMPARE(ui::DialogService::instance().shown().back().text,
                 QStringLiteral("O relatório foi alterado. Salvar as alterações?"));
        // Não closes without saving.
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        QVERIFY(d.close());
    }

    void recycleBinKeepsSameNamedLayoutsAndEmptyFoldersGo()
    {
        TExplorerWindow &e = openExplorer();
        const int rel = folderId(QStringLiteral("App_VantiroRel"));
        const int app = folderId(QStringLiteral("App_Vantiro"));
        reports::TemplateStore store(f->look());
        const int a = store.salvarNovo(rel, QStringLiteral("Igual"), reports::LayoutEditor().bytes());
        const int b = store.salvarNovo(app, QStringLiteral("Igual"), reports::LayoutEditor().bytes());
        f->exec(QStringLiteral("Update rb_item Set modified = '2023-03-03 10:00:00' Where item_name = 'Igual'"));

        for (const int pasta : {rel, app}) {
            QVERIFY(e.selecionarPasta(pasta));
            QVERIFY(e.selecionarItem(QStringLiteral("Igual")));
            ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
            e.ExcluirItemClick();
            QVERIFY(f->takeBoxes().filter(QStringLiteral("error")).isEmpty());
        }
        QVERIFY(e.selecionarPasta(TExplorerWindow::kLixeira));
        QCOMPARE(itemNames(e), QStringList({QStringLiteral("Igual"), QStringLiteral("Igual")}));
        for (const int id : {a, b})
            QCOMPARE(store.item(id)->folderId, reports::TemplateStore::kLixeira);

        // Both restored into App_VantiroRel.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(e.selecionarItem(QStringLiteral("Igual")));
            ui::DialogService::instance().queueAnswer(QStringLiteral("App_VantiroRel"));
            e.RestaurarItemClick();
        }
        QVERIFY(f->takeBoxes().filter(QStringLiteral("error")).isEmpty());
        QVERIFY(e.selecionarPasta(rel));
        QCOMPARE(itemNames(e).count(QStringLiteral("Igual")), 2);

        // Folders: the application's own is kept; one with layouts stays and says why; a new empty
        // one goes.
        e.ExcluirPastaClick();
        QStringList boxes = f->takeBoxes();
        QCOMPARE(itemNames(e).size(), 5); // the three shipped reports and the two "Igual"
        QVERIFY2(boxes.contains(QStringLiteral("plain: A pasta 'App_VantiroRel' é usada pelo sistema e não pode ser excluída.")),
                 qPrintable(boxes.join('\n')));
        QVERIFY(folderId(QStringLiteral("App_VantiroRel")) == rel);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Cheia"));
        e.NovaPastaClick();
        const int cheia = folderId(QStringLiteral("Cheia"));
        QVERIFY(cheia > 0);
        QVERIFY(store.salvarNovo(cheia, QStringLiteral("Guardado"), store.item(a)->layout) > 0);
        QVERIFY(e.selecionarPasta(cheia));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        e.ExcluirPastaClick();
        boxes = f->takeBoxes();
        QVERIFY2(boxes.contains(QStringLiteral("plain: A pasta 'Cheia' não pode ser excluída. A pasta não "
                                               "está vazia: contém 1 relatório(s).")),
                 qPrintable(boxes.join('\n')));
        QCOMPARE(folderId(QStringLiteral("Cheia")), cheia);
        QVERIFY(e.selecionarPasta(rel));
        ui::DialogService::instance().queueAnswer(QStringLiteral("Vazia"));
        e.NovaPastaClick();
        const int vazia = folderId(QStringLiteral("Vazia"));
        QVERIFY(vazia > 0);
        QVERIFY(e.selecionarPasta(vazia));
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        e.ExcluirPastaClick();
        QCOMPARE(folderId(QStringLiteral("Vazia")), vazia);
        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        e.ExcluirPastaClick();
        QCOMPARE(folderId(QStringLiteral("Vazia")), 0);
        QVERIFY(e.TreePastas->findItems(QStringLiteral("Vazia"), Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
    }
};

QTEST_MAIN(TestDesigner)
#include "test_designer.moc"
