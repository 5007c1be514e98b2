// The delivery entry window "Realizar Entrega", driven through its real controls on a provisioned
// instance: recording with either payment, validation, labels in use, money texts, the method and
// route box, Novo and F5, opening stored deliveries, quotes, a failure while recording, printing.
#include "mainwindowfixture.h"

#include "deliveries/frmrealizarentrega.h"
#include "deliveries/gravarsaida.h"
#include "deliveries/tbetiquetas.h"
#include "ui/panelbutton.h"
#include "ui/teclado.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

using namespace vantiro;
using app::test::MainWindowFixture;
using deliveries::TFrmRealizarEntrega;
using ui::DialogService;

namespace {

struct Printed {
    QString ticket;
    QString registro;
    QByteArray layout;
};

} // namespace

class TestRealizarEntrega : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QList<Printed> printed;
    int caixa = 0;     // type "CAIXA" at 12.50
    int pix = 0;       // method "PIX"
    int dinheiro = 0;  // method "DINHEIRO"

    int insertType(const QString &name, const QString &price)
    {
        f->exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor) Values ('%1', %2)").arg(name, price));
        return f->scalar(QStringLiteral("Select Max(Ordem) From Vantiro_ValoresEncomendas")).toInt();
    }
    int insertMethod(const QString &name)
    {
        f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao) Values ('%1')").arg(name));
        return f->scalar(QStringLiteral("Select Max(Ordem) From Vantiro_FormasPagamento")).toInt();
    }

    TFrmRealizarEntrega *open(int tag = 0)
    {
        TFrmRealizarEntrega *w = TFrmRealizarEntrega::abrir(&f->window(), tag);
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("delivery window not exposed");
        return w;
    }

    static void clickRow(QListWidget *list, int row)
    {
        QListWidgetItem *item = list->item(row);
        QVERIFY(item);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static int rowOf(QListWidget *list, const QString &prefix)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(prefix))
                return i;
        return -1;
    }
    static void choose(QListWidget *list, const QString &prefix)
    {
        const int row = rowOf(list, prefix);
        QVERIFY2(row >= 0, qPrintable(prefix));
        clickRow(list, row);
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    static void addLabel(TFrmRealizarEntrega *w, const QString &label)
    {
        type(w->EdtEtiqueta, label);
        QTest::keyClick(w->EdtEtiqueta, Qt::Key_Return);
    }
    // Name, telephone and type, then one label after another.
    void fillEntry(TFrmRealizarEntrega *w, const QString &name, const QString &phone, const QString &typePrefix,
                   const QStringList &labels)
    {
        type(w->EdtClienteNome, name);
        type(w->EdtClienteFone, phone);
        choose(w->LBoxTipo, typePrefix);
        for (const QString &l : labels)
            addLabel(w, l);
    }
    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }
    static QStringList gridColumn(TFrmRealizarEntrega *w, int column)
    {
        QStringList texts;
        for (int r = 0; r < w->TbEtiquetas->rowCount(); ++r)
            texts << w->DBGridEtiquetas->model()->index(r, column).data().toString();
        return texts;
    }
    QStringList storedLabels(int delivery)
    {
        QStringList labels;
        data::Query q(&f->look());
        q.setSql(QStringLiteral("Select Etiqueta From Vantiro_Etiquetas Where Ordem_Vantiro = %1 Order By Ordem").arg(delivery));
        for (q.open(); !q.isEof(); q.next())
            labels << q.value(0).toString();
        return labels;
    }
    int lastDelivery() { return f->scalar(QStringLiteral("Select IsNull(Max(Ordem), 0) From Vantiro")).toInt(); }

private slots:
    void initTestCase()
    {
        // As the program's start does: the focused control framed, date edits typed after a click.
        ui::usarTeclado(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void init()
    {
        printed.clear();
        f = std::make_unique<MainWindowFixture>();
        f->writeConfig();
        f->start();
        // After the main window, which wires the receipt to the report module.
        TFrmRealizarEntrega::setReceiptPrinter([this](QString t, QString r, QByteArray l) { printed.append({t, r, l}); });
        QVERIFY(f->window().conectado());
        VT_TRY(caixa = insertType(QStringLiteral("CAIXA"), QStringLiteral("12.50")));
        VT_TRY(pix = insertMethod(QStringLiteral("PIX")));
        VT_TRY(dinheiro = insertMethod(QStringLiteral("DINHEIRO")));
        f->takeBoxes();
    }
    void cleanup()
    {
        f.reset();
        TFrmRealizarEntrega::setReceiptPrinter({});
        QVERIFY(!TFrmRealizarEntrega::instancia()); // the window goes with its owner
    }

    void windowAndControls()
    {
        TFrmRealizarEntrega *w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Realizar Entrega"));
        QCOMPARE(w->size(), QSize(903, 590));
        QCOMPARE(w->palette().color(QPalette::Window), QColor(64, 128, 128));
        QVERIFY(w->isWindow());
        QCOMPARE(w->parentWidget(), &f->window());
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        for (const char *name : {"PnlFundo", "EdtClienteNome", "EdtClienteFone", "LBoxTipo", "EdtEtiqueta", "ImgAdicionar",
                                 "DBGridEtiquetas", "DBNavigator1", "imgExcluir", "LblTotalEtiquetas", "LblValorTotal",
                                 "LBoxFormaRecebimento", "CkBoxReceberNaEntrega", "Label9", "BtnConfirmar",
                                 "LblNumeroRegistro", "BtnNovo", "BtnImpressao", "Label8"})
            QVERIFY2(w->findChild<QWidget *>(QLatin1String(name)), name);
        QVERIFY(w->PnlFundo->isAncestorOf(w->BtnConfirmar));
        QVERIFY(!w->PnlFundo->isAncestorOf(w->BtnNovo));
        QVERIFY(!w->PnlFundo->isAncestorOf(w->BtnImpressao));
        QCOMPARE(w->EdtClienteNome->maxLength(), 40);
        QCOMPARE(w->EdtClienteFone->maxLength(), 25);
        QCOMPARE(w->EdtEtiqueta->maxLength(), 25);
        QCOMPARE(w->LBoxTipo->property("Tag").toInt(), -1);
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), -1);
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 0,00"));
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
        QCOMPARE(w->LBoxTipo->count(), 1);
        QCOMPARE(w->LBoxTipo->item(0)->text(), QStringLiteral("CAIXA - R$ 12,50"));
        QCOMPARE(w->LBoxTipo->item(0)->data(Qt::UserRole).toInt(), caixa);
        QCOMPARE(w->LBoxFormaRecebimento->count(), 2);
        QVERIFY(w->LBoxTipo->selectedItems().isEmpty());
        // A second request gives the same window.
        QCOMPARE(TFrmRealizarEntrega::abrir(&f->window(), 0), w);
    }

    // The first Down in a list with nothing chosen chooses its first item (a list given the focus
    // makes its first row current without choosing it, and a plain Down would go to the second);
    // the next Down goes on from there.
    void firstDownChoosesTheFirstItem_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("byTab"); // reached with Tab from the telephone, else clicked below its items
        QTest::addColumn<QStringList>("chosen"); // after the first and the second Down
        QTest::newRow("type list, by Tab") << "LBoxTipo" << true << QStringList{"CAIXA - R$ 12,50", "ENVELOPE - R$ 5,00"};
        QTest::newRow("type list, clicked") << "LBoxTipo" << false << QStringList{"CAIXA - R$ 12,50", "ENVELOPE - R$ 5,00"};
        QTest::newRow("payment list, clicked") << "LBoxFormaRecebimento" << false << QStringList{"PIX", "DINHEIRO"};
    }
    void firstDownChoosesTheFirstItem()
    {
        QFETCH(QString, list);
        QFETCH(bool, byTab);
        QFETCH(QStringList, chosen);
        int envelope = 0;
        VT_TRY(envelope = insertType(QStringLiteral("ENVELOPE"), QStringLiteral("5")));
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *lista = w->findChild<QListWidget *>(list);
        QVERIFY(lista);
        QCOMPARE(lista->count(), 2);
        if (byTab) {
            w->EdtClienteFone->setFocus();
            QTest::keyClick(w->EdtClienteFone, Qt::Key_Tab);
        } else {
            const QRect ultimo = lista->visualItemRect(lista->item(lista->count() - 1));
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, QPoint(ultimo.center().x(), ultimo.bottom() + 20));
        }
        QCOMPARE(QApplication::focusWidget(), lista);
        QVERIFY(lista->selectedItems().isEmpty());
        QCOMPARE(lista->property("Tag").toInt(), -1);

        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->selectedItems().size(), 1);
        QCOMPARE(lista->selectedItems().first()->text(), chosen.at(0));
        QCOMPARE(lista->property("Tag").toInt(), list == QLatin1String("LBoxTipo") ? caixa : pix);
        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->selectedItems().first()->text(), chosen.at(1));
        QCOMPARE(lista->property("Tag").toInt(), list == QLatin1String("LBoxTipo") ? envelope : dinheiro);
        QTest::keyClick(lista, Qt::Key_Up);
        QCOMPARE(lista->selectedItems().first()->text(), chosen.at(0));
    }

    // Whatever control holds the focus, however it came there, is framed in the focus colour just
    // outside its edges; the frame goes with the focus.
    void focusedControlIsFramed_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("list") << "LBoxTipo";
        QTest::newRow("check box") << "CkBoxReceberNaEntrega";
        QTest::newRow("button") << "BtnImpressao";
        QTest::newRow("edit") << "EdtEtiqueta";
    }
    void focusedControlIsFramed()
    {
        QFETCH(QString, control);
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *alvo = w->findChild<QWidget *>(control);
        QVERIFY(alvo);
        // The clerk's click gives it the focus (the list below its items, so nothing is chosen).
        QPoint onde(alvo->width() / 2, alvo->height() / 2);
        QWidget *clicado = alvo;
        if (auto *lista = qobject_cast<QListWidget *>(alvo)) {
            clicado = lista->viewport();
            onde = QPoint(10, clicado->height() - 5);
        }
        QTest::mouseClick(clicado, Qt::LeftButton, {}, onde);
        QCOMPARE(QApplication::focusWidget(), alvo);
        QCOMPARE(f->takeBoxes(), QStringList());

        QWidget *moldura = ui::molduraDoFoco();
        QVERIFY(moldura);
        QVERIFY(moldura->isVisible());
        QCOMPARE(moldura->parentWidget(), alvo->parentWidget());
        QCOMPARE(moldura->geometry(), alvo->geometry().adjusted(-2, -2, 2, 2));
        // Drawn: the parent's pixels just outside each edge of the control are the focus colour.
        const QImage imagem = alvo->parentWidget()->grab().toImage();
        const QRect g = alvo->geometry();
        for (const QPoint &p : {QPoint(g.left() - 1, g.center().y()), QPoint(g.right() + 1, g.center().y()),
                                QPoint(g.center().x(), g.top() - 1), QPoint(g.center().x(), g.bottom() + 1)})
            QCOMPARE(imagem.pixelColor(p * imagem.devicePixelRatio()), ui::kCorDoFoco);

        // The focus goes on with Tab: so does the frame; the control's edges show the window again.
        QTest::keyClick(alvo, Qt::Key_Tab);
        QWidget *seguinte = QApplication::focusWidget();
        QVERIFY(seguinte != alvo);
        if (seguinte == w) { // the window itself (for its own keys): no control to frame
            QVERIFY(!ui::molduraDoFoco());
        } else {
            QVERIFY(ui::molduraDoFoco());
            QCOMPARE(ui::molduraDoFoco()->geometry(),
                     QRect(seguinte->mapTo(ui::molduraDoFoco()->parentWidget(), QPoint(0, 0)), seguinte->size())
                         .adjusted(-2, -2, 2, 2));
        }
        const QImage depois = alvo->parentWidget()->grab().toImage();
        QVERIFY(depois.pixelColor(QPoint(g.left() - 1, g.center().y()) * depois.devicePixelRatio()) != ui::kCorDoFoco);
    }

    void typedTextIsUpperCaseAndLabelsDigitsOnly()
    {
        TFrmRealizarEntrega *w = open();
        type(w->EdtClienteNome, QStringLiteral("ana maria"));
        QCOMPARE(w->EdtClienteNome->text(), QStringLiteral("ANA MARIA"));
        type(w->EdtClienteFone, QStringLiteral("ramal b"));
        QCOMPARE(w->EdtClienteFone->text(), QStringLiteral("RAMAL B"));
        type(w->EdtEtiqueta, QStringLiteral("12a-3 4"));
        QCOMPARE(w->EdtEtiqueta->text(), QStringLiteral("1234"));
        type(w->EdtEtiqueta, QStringLiteral("123456789012345678901234567890"));
        QCOMPARE(w->EdtEtiqueta->text(), QStringLiteral("1234567890123456789012345"));
        // Pasted text with anything but digits is refused.
        w->EdtEtiqueta->clear();
        w->EdtEtiqueta->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("12x4"));
        w->EdtEtiqueta->paste();
        QCOMPARE(w->EdtEtiqueta->text(), QString());
        QGuiApplication::clipboard()->setText(QStringLiteral("987"));
        w->EdtEtiqueta->paste();
        QCOMPARE(w->EdtEtiqueta->text(), QStringLiteral("987"));
    }

    void enterMovesThroughTheEntry()
    {
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        type(w->EdtClienteNome, QStringLiteral("ANA"));
        QTest::keyClick(w->EdtClienteNome, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->EdtClienteFone);
        QTest::keyClick(w->EdtClienteFone, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->LBoxTipo);
        QTest::keyClick(w->LBoxTipo, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->EdtEtiqueta);
        // Enter on a blank label adds nothing and shows nothing.
        QTest::keyClick(w->EdtEtiqueta, Qt::Key_Return);
        QCOMPARE(w->TbEtiquetas->rowCount(), 0);
        QCOMPARE(f->takeBoxes(), QStringList());
    }

    void paymentStates_data()
    {
        QTest::addColumn<bool>("route");
        QTest::newRow("paid at the counter") << false;
        QTest::newRow("Receber na Rota") << true;
    }
    void paymentStates()
    {
        QFETCH(bool, route);
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("9999-0000"), QStringLiteral("CAIXA"),
                  {QStringLiteral("101"), QStringLiteral("102")});
        if (route)
            click(w->CkBoxReceberNaEntrega);
        else
            choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());

        QCOMPARE(f->count(QStringLiteral("Vantiro")), 1);
        const int n = lastDelivery();
        QCOMPARE(w->LblNumeroRegistro->text(), QString::number(n));
        QVERIFY(!w->PnlFundo->isEnabled());
        QCOMPARE(f->scalar(QStringLiteral("Select Cliente From Vantiro")).toString(), QStringLiteral("ANA"));
        QCOMPARE(f->scalar(QStringLiteral("Select Fone From Vantiro")).toString(), QStringLiteral("9999-0000"));
        QCOMPARE(f->scalar(QStringLiteral("Select Ordem_FormaPagamento From Vantiro")).toInt(), route ? -1 : pix);
        QCOMPARE(f->scalar(QStringLiteral("Select Data_Hora_Recebimento From Vantiro")).isNull(), route);
        QVERIFY(!f->scalar(QStringLiteral("Select Data From Vantiro")).isNull());
        QCOMPARE(storedLabels(n), (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
        QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From Vantiro_Etiquetas Where Ordem_TipoEncomendas = %1").arg(caixa)).toInt(), 2);
        QCOMPARE(f->scalar(QStringLiteral("Select Sum(Valor) From Vantiro_Etiquetas")).toDouble(), 25.0);
        // The entry is locked: a second Confirmar stores nothing more.
        w->BtnConfirmarClick();
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 1);
        QCOMPARE(f->count(QStringLiteral("Vantiro_Etiquetas")), 2);
    }

    void confirmWithoutPackagesDoesNothing()
    {
        TFrmRealizarEntrega *w = open();
        type(w->EdtClienteNome, QStringLiteral("ANA"));
        type(w->EdtClienteFone, QStringLiteral("1"));
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 0);
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
        QVERIFY(w->PnlFundo->isEnabled());
    }

    void validation_data()
    {
        QTest::addColumn<bool>("confirm"); // Confirmar, else the add button
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("chooseType");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("add: no name") << false << "" << "1" << true << "5" << "Informe o cliente !" << "EdtClienteNome";
        QTest::newRow("add: blank name") << false << "   " << "1" << true << "5" << "Informe o cliente !" << "EdtClienteNome";
        QTest::newRow("add: no phone") << false << "ANA" << "" << true << "5" << "Informe o telefone !" << "EdtClienteFone";
        QTest::newRow("add: blank phone") << false << "ANA" << "  " << true << "5" << "Informe o telefone !" << "EdtClienteFone";
        QTest::newRow("add: no type") << false << "ANA" << "1" << false << "5" << "Informe um tipo !" << "";
        QTest::newRow("add: no label") << false << "ANA" << "1" << true << "" << "Informe a etiqueta!" << "EdtEtiqueta";
        QTest::newRow("confirm: no name") << true << "" << "1" << true << "" << "Informe o cliente !" << "EdtClienteNome";
        QTest::newRow("confirm: no phone") << true << "ANA" << "" << true << "" << "Informe o telefone !" << "EdtClienteFone";
        QTest::newRow("confirm: blank name") << true << "   " << "1" << true << "" << "Informe o cliente !" << "EdtClienteNome";
        QTest::newRow("confirm: blank phone") << true << "ANA" << "  " << true << "" << "Informe o telefone !" << "EdtClienteFone";
        QTest::newRow("confirm: no method") << true << "ANA" << "1" << true << "" << "Selecione a forma de recebimento !"
                                            << "LBoxFormaRecebimento";
    }
    void validation()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, chooseType);
        QFETCH(QString, label);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        type(w->EdtClienteNome, name);
        type(w->EdtClienteFone, phone);
        if (chooseType)
            choose(w->LBoxTipo, QStringLiteral("CAIXA"));
        type(w->EdtEtiqueta, label);
        if (confirm) {
            // A package in the list, added directly, so that only the tested field is missing.
            w->Inserir_Etiqueta(*w->TbEtiquetas, QString::number(caixa), QStringLiteral("CAIXA"), QStringLiteral("12,50"),
                                QStringLiteral("77"));
            w->BtnNovo->setFocus();
            click(w->BtnConfirmar);
        } else {
            w->BtnNovo->setFocus();
            click(w->ImgAdicionar);
        }
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: ") + message});
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(w->TbEtiquetas->rowCount(), confirm ? 1 : 0);
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 0);
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
    }

    void labelInUse_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("added");
        QTest::newRow("in use, Yes") << "12" << "12" << "Yes" << true << true;
        QTest::newRow("in use, No") << "12" << "12" << "No" << true << false;
        QTest::newRow("0012 matches 12") << "12" << "0012" << "Yes" << true << true;
        QTest::newRow("0012 matches 12, No") << "12" << "0012" << "No" << true << false;
        QTest::newRow("free label") << "12" << "120" << "" << false << true;
    }
    void labelInUse()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, added);
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                      "Values (99, '%1', 1, %2)").arg(stored).arg(caixa)));
        TFrmRealizarEntrega *w = open();
        if (!answer.isEmpty())
            DialogService::instance().queueAnswer(answer);
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {typed});
        if (asked) {
            QCOMPARE(DialogService::instance().shown().size(), size_t(1));
            QCOMPARE(DialogService::instance().shown().front().caption, QStringLiteral("Etiqueta em Uso!"));
        }
        QCOMPARE(f->takeBoxes(), asked ? QStringList{QStringLiteral("question: Continuar?")} : QStringList());
        QCOMPARE(w->TbEtiquetas->rowCount(), added ? 1 : 0);
        QCOMPARE(w->LblTotalEtiquetas->text(), added ? QStringLiteral("1") : QStringLiteral("0"));
        if (added)
            QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Etiqueta), QStringList{typed});
        else
            QCOMPARE(w->EdtEtiqueta->text(), typed); // left as typed
    }

    void sameLabelTwiceInOneEntry()
    {
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"),
                  {QStringLiteral("555"), QStringLiteral("555")});
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Etiqueta), (QStringList{QStringLiteral("555"), QStringLiteral("555")}));
        QCOMPARE(w->LblTotalEtiquetas->text(), QStringLiteral("2"));
        QCOMPARE(w->EdtEtiqueta->text(), QString());
        // The type stays chosen for the next label.
        QCOMPARE(w->LBoxTipo->selectedItems().size(), 1);
    }

    void longLabelKeptWhole()
    {
        const QString label = QStringLiteral("1234567890123456789012345");
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {label});
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Etiqueta), QStringList{label});
        // Shown whole: the column is as wide as the label, and the cell's tooltip is the label.
        QTableView *grid = w->DBGridEtiquetas;
        const int column = deliveries::TTbEtiquetas::Etiqueta;
        QVERIFY(grid->columnWidth(column) >= grid->fontMetrics().horizontalAdvance(label));
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        QHelpEvent dica(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &dica);
        QCOMPARE(QToolTip::text(), label);
        click(w->CkBoxReceberNaEntrega);
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(storedLabels(lastDelivery()), QStringList{label});
    }

    void money_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("listText");
        QTest::addColumn<QString>("gridText");
        QTest::addColumn<QString>("totalOne");
        QTest::addColumn<QString>("totalTwo");
        QTest::addColumn<double>("stored");
        QTest::newRow("0.50") << "0.50" << "BARATA - R$ 0,50" << ",50" << "R$ ,50" << "R$ 1,00" << 0.50;
        QTest::newRow("1234.50") << "1234.50" << "BARATA - R$ 1.234,50" << "1.234,50" << "R$ 1.234,50" << "R$ 2.469,00"
                                 << 1234.50;
        QTest::newRow("no price") << "NULL" << "BARATA - R$ 0,00" << ",00" << "R$ ,00" << "R$ ,00" << 0.0;
    }
    void money()
    {
        QFETCH(QString, price);
        QFETCH(QString, listText);
        QFETCH(QString, gridText);
        QFETCH(QString, totalOne);
        QFETCH(QString, totalTwo);
        QFETCH(double, stored);
        VT_TRY(insertType(QStringLiteral("BARATA"), price));
        TFrmRealizarEntrega *w = open();
        QVERIFY(rowOf(w->LBoxTipo, listText) >= 0);
        QCOMPARE(w->LBoxTipo->item(rowOf(w->LBoxTipo, QStringLiteral("BARATA")))->text(), listText);
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("BARATA"), {QStringLiteral("1")});
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Valor), QStringList{gridText});
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Nome_Tipo), QStringList{QStringLiteral("BARATA")});
        QCOMPARE(w->LblValorTotal->text(), totalOne);
        addLabel(w, QStringLiteral("2"));
        QCOMPARE(w->LblValorTotal->text(), totalTwo);

        // Removing every package leaves the total in its own pattern; removing on an empty list
        // and Novo show the reset text.
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        click(w->imgExcluir);
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        click(w->imgExcluir);
        QCOMPARE(f->takeBoxes(), (QStringList{QStringLiteral("question: Confirmar a exclusão?"),
                                              QStringLiteral("question: Confirmar a exclusão?")}));
        QCOMPARE(w->TbEtiquetas->rowCount(), 0);
        QCOMPARE(w->LblTotalEtiquetas->text(), QStringLiteral("0"));
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ ,00"));
        click(w->imgExcluir);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 0,00"));

        addLabel(w, QStringLiteral("3"));
        QCOMPARE(w->LblValorTotal->text(), totalOne);
        choose(w->LBoxFormaRecebimento, QStringLiteral("DINHEIRO"));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(f->scalar(QStringLiteral("Select Valor From Vantiro_Etiquetas")).toDouble(), stored);
        QCOMPARE(f->count(QStringLiteral("Vantiro_Etiquetas")), 1);

        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        click(w->BtnNovo);
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 0,00"));
        QCOMPARE(w->V_Total, 0.0);
    }

    // A description may hold "R$" itself: the price and the name travel with the list item, never
    // parsed back out of the shown text.
    void typeWithCurrencyInItsDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("gridText");
        QTest::addColumn<QString>("total");
        QTest::newRow("ENVIO R$") << "ENVIO R$" << "12.50" << "12,50" << "R$ 12,50";
        QTest::newRow("R$ in the middle") << "CAIXA ATE R$ 50" << "7.00" << "7,00" << "R$ 7,00";
        QTest::newRow("only R$") << "R$" << "1234.50" << "1.234,50" << "R$ 1.234,50";
        QTest::newRow("R$ and a dash") << "ATE R$ 9 - MEDIA" << "0.50" << ",50" << "R$ ,50";
    }
    void typeWithCurrencyInItsDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, price);
        QFETCH(QString, gridText);
        QFETCH(QString, total);
        int tipo = 0;
        VT_TRY(tipo = insertType(description, price));
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), description + QStringLiteral(" - R$"), {QStringLiteral("41")});
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Nome_Tipo), QStringList{description});
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Valor), QStringList{gridText});
        QCOMPARE(w->LblValorTotal->text(), total);
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Valor From Vantiro_Etiquetas")).toDouble(), price.toDouble()));
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Ordem_TipoEncomendas From Vantiro_Etiquetas")).toInt(), tipo));
    }

    // The receipt chosen on the "Parametros" tab counts at the next Confirmar or Impressão, with the
    // delivery window already made.
    void receiptChoiceCountsWithoutRestart()
    {
        int recibo = 0, etiqueta = 0;
        const QString idOf = QStringLiteral("Select i.item_id From rb_item i, rb_folder p Where p.folder_id = i.folder_id "
                                            "and p.folder_name = 'App_Vantiro' and i.item_name = '%1'");
        VT_TRY(recibo = f->scalar(idOf.arg(QStringLiteral("Comprovante de Entrega"))).toInt());
        VT_TRY(etiqueta = f->scalar(idOf.arg(QStringLiteral("Etiqueta"))).toInt());
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {QStringLiteral("1")});
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        click(w->BtnConfirmar);
        QCOMPARE(printed.size(), 1); // a fresh database prints the shipped receipt
        QCOMPARE(printed.last().ticket, QString::number(recibo));

        QComboBox *escolha = f->window().CBoxTicketComprovanteEntrega;
        escolha->setFocus();
        QTest::keyClick(escolha, Qt::Key_Home); // the empty entry: no receipt
        QCOMPARE(escolha->currentIndex(), 0);
        click(w->BtnImpressao);
        QCOMPARE(printed.size(), 1);

        for (int i = 0; i < escolha->count() && escolha->currentData().toInt() != etiqueta; ++i)
            QTest::keyClick(escolha, Qt::Key_Down);
        QCOMPARE(escolha->currentData().toInt(), etiqueta);
        click(w->BtnImpressao);
        QCOMPARE(printed.size(), 2);
        QCOMPARE(printed.last().ticket, QString::number(etiqueta));
        QCOMPARE(f->takeBoxes(), QStringList());
    }

    void removeOneOfThree()
    {
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"),
                  {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 37,50"));
        // The navigator picks the row to remove.
        click(w->findChild<QWidget *>(QStringLiteral("DBNavigator1First")));
        click(w->findChild<QWidget *>(QStringLiteral("DBNavigator1Next")));
        QCOMPARE(w->DBGridEtiquetas->currentIndex().row(), 1);
        DialogService::instance().queueAnswer(QStringLiteral("No"));
        click(w->imgExcluir);
        QCOMPARE(w->TbEtiquetas->rowCount(), 3);
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        click(w->imgExcluir);
        QCOMPARE(DialogService::instance().shown().back().caption, QStringLiteral("Atenção!"));
        QCOMPARE(w->LblTotalEtiquetas->text(), QStringLiteral("2"));
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 25,00"));
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Etiqueta), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
        click(w->findChild<QWidget *>(QStringLiteral("DBNavigator1Last")));
        QCOMPARE(w->DBGridEtiquetas->currentIndex().row(), 1);
        click(w->findChild<QWidget *>(QStringLiteral("DBNavigator1Prior")));
        QCOMPARE(w->DBGridEtiquetas->currentIndex().row(), 0);
    }

    void methodAndRouteBox()
    {
        TFrmRealizarEntrega *w = open();
        QListWidget *methods = w->LBoxFormaRecebimento;
        click(w->Label9); // the caption toggles the box
        QVERIFY(w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(methods->property("Tag").toInt(), -1);

        choose(methods, QStringLiteral("DINHEIRO"));
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(methods->property("Tag").toInt(), dinheiro);
        QCOMPARE(methods->selectedItems().size(), 1);
        QCOMPARE(methods->selectedItems().first()->text(), QStringLiteral("DINHEIRO"));

        click(w->CkBoxReceberNaEntrega);
        QVERIFY(w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(methods->property("Tag").toInt(), -1);
        QVERIFY(methods->selectedItems().isEmpty());

        choose(methods, QStringLiteral("PIX"));
        QCOMPARE(methods->property("Tag").toInt(), pix);
        click(w->Label9); // ticking through the caption clears the method too
        QVERIFY(w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(methods->property("Tag").toInt(), -1);
        click(w->Label9);
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(methods->property("Tag").toInt(), -1);

        choose(w->LBoxTipo, QStringLiteral("CAIXA"));
        QCOMPARE(w->LBoxTipo->property("Tag").toInt(), caixa);
    }

    void novoAfterConfirm_data()
    {
        QTest::addColumn<bool>("byF5");
        QTest::newRow("Novo") << false;
        QTest::newRow("F5 right after Confirmar") << true;
    }
    void novoAfterConfirm()
    {
        QFETCH(bool, byF5);
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {QStringLiteral("1")});
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        const QString number = w->LblNumeroRegistro->text();
        QVERIFY(number != QStringLiteral("0"));

        auto press = [&] {
            if (byF5)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F5);
            else
                click(w->BtnNovo);
        };
        DialogService::instance().queueAnswer(QStringLiteral("No"));
        press();
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a ação?")});
        QCOMPARE(w->LblNumeroRegistro->text(), number);
        QVERIFY(!w->PnlFundo->isEnabled());

        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        press();
        QCOMPARE(DialogService::instance().shown().back().caption, QStringLiteral("Atenção!"));
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a ação?")});
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
        QVERIFY(w->PnlFundo->isEnabled());
        QCOMPARE(w->TbEtiquetas->rowCount(), 0);
        QCOMPARE(w->LblTotalEtiquetas->text(), QStringLiteral("0"));
        QCOMPARE(w->EdtClienteNome->text(), QString());
        QCOMPARE(w->EdtClienteFone->text(), QString());
        QVERIFY(w->LBoxTipo->selectedItems().isEmpty());
        QVERIFY(w->LBoxFormaRecebimento->selectedItems().isEmpty());
        QCOMPARE(w->LBoxTipo->property("Tag").toInt(), -1);
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), -1);
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(QApplication::focusWidget(), w->EdtClienteNome);

        // The method must be chosen again.
        fillEntry(w, QStringLiteral("BIA"), QStringLiteral("2"), QStringLiteral("CAIXA"), {QStringLiteral("2")});
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Selecione a forma de recebimento !")});
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 1);
    }

    // "Novo ( F5 )" works wherever the focus is in the window: it asks, and No keeps the entry.
    void f5WorksInEveryControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("name") << "EdtClienteNome";
        QTest::newRow("label") << "EdtEtiqueta";
        QTest::newRow("type list") << "LBoxTipo";
    }
    void f5WorksInEveryControl()
    {
        QFETCH(QString, control);
        TFrmRealizarEntrega *w = open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        type(w->EdtClienteNome, QStringLiteral("ANA"));
        QWidget *alvo = w->findChild<QWidget *>(control);
        QVERIFY(alvo);
        alvo->setFocus();
        DialogService::instance().queueAnswer(QStringLiteral("No"));
        QTest::keyClick(alvo, Qt::Key_F5);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a ação?")});
        QCOMPARE(w->EdtClienteNome->text(), QStringLiteral("ANA"));
        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        QTest::keyClick(alvo, Qt::Key_F5);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Confirmar a ação?")});
        QVERIFY(w->EdtClienteNome->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w->EdtClienteNome);
    }

    void openStoredDelivery_data()
    {
        QTest::addColumn<QString>("before"); // what the window holds when the delivery is requested
        QTest::addColumn<bool>("route");
        QTest::newRow("first opening") << "nothing" << false;
        QTest::newRow("over an entry in progress") << "entry" << true;
        QTest::newRow("over another stored delivery") << "stored" << false;
        QTest::newRow("hidden window with an entry") << "hidden" << true;
    }
    void openStoredDelivery()
    {
        QFETCH(QString, before);
        QFETCH(bool, route);
        const int other = insertType(QStringLiteral("ENVELOPE"), QStringLiteral("3"));
        auto store = [&](const QString &name, const QString &method, const QList<std::pair<int, QString>> &packages) {
            f->exec(QStringLiteral("Insert Into Vantiro (Cliente, Fone, Ordem_FormaPagamento) Values ('%1', '55', %2)")
                        .arg(name, method));
            const int n = lastDelivery();
            for (const auto &p : packages)
                f->exec(QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                       "Values (%1, '%2', 1234.5, %3)").arg(n).arg(p.second).arg(p.first));
            return n;
        };
        int target = 0, decoy = 0;
        VT_TRY(decoy = store(QStringLiteral("OUTRO"), QString::number(dinheiro),
                             {{caixa, QStringLiteral("900")}, {caixa, QStringLiteral("901")}, {other, QStringLiteral("902")}}));
        VT_TRY(target = store(QStringLiteral("ALVO"), route ? QStringLiteral("-1") : QString::number(pix),
                              {{other, QStringLiteral("31")}, {caixa, QStringLiteral("32")}}));

        TFrmRealizarEntrega *w = nullptr;
        if (before == QLatin1String("nothing")) {
            w = open(target);
        } else {
            if (before == QLatin1String("stored")) {
                w = open(decoy);
                QCOMPARE(w->TbEtiquetas->rowCount(), 3);
            } else {
                w = open();
                fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"),
                          {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9")});
                click(w->CkBoxReceberNaEntrega);
                if (before == QLatin1String("hidden"))
                    w->close();
            }
            // An entry with packages is discarded only when the clerk says so.
            const bool emAndamento = before == QLatin1String("entry") || before == QLatin1String("hidden");
            f->takeBoxes();
            if (emAndamento) {
                DialogService::instance().queueAnswer(QStringLiteral("No"));
                QCOMPARE(TFrmRealizarEntrega::abrir(&f->window(), target), w);
                QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Descartar a entrega em andamento?")});
                QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
                QCOMPARE(w->TbEtiquetas->rowCount(), 3);
                DialogService::instance().queueAnswer(QStringLiteral("Yes"));
            }
            QCOMPARE(TFrmRealizarEntrega::abrir(&f->window(), target), w);
            QCOMPARE(f->takeBoxes(), emAndamento ? QStringList{QStringLiteral("question: Descartar a entrega em andamento?")}
                                                 : QStringList());
        }
        QVERIFY(w->isVisible());
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(w->LblNumeroRegistro->text(), QString::number(target));
        QCOMPARE(w->EdtClienteNome->text(), QStringLiteral("ALVO"));
        QCOMPARE(w->EdtClienteFone->text(), QStringLiteral("55"));
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Etiqueta), (QStringList{QStringLiteral("31"), QStringLiteral("32")}));
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Nome_Tipo), (QStringList{QStringLiteral("ENVELOPE"), QStringLiteral("CAIXA")}));
        QCOMPARE(gridColumn(w, deliveries::TTbEtiquetas::Valor), (QStringList{QStringLiteral("1234,5"), QStringLiteral("1234,5")}));
        QCOMPARE(w->LblTotalEtiquetas->text(), QStringLiteral("2"));
        QCOMPARE(w->LblValorTotal->text(), QStringLiteral("R$ 2.469,00"));
        QCOMPARE(w->CkBoxReceberNaEntrega->isChecked(), route);
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), route ? -1 : pix);
        QCOMPARE(w->LBoxFormaRecebimento->selectedItems().size(), route ? 0 : 1);
        QVERIFY(!w->PnlFundo->isEnabled());
        QVERIFY(w->BtnNovo->isEnabled());
        QVERIFY(w->BtnImpressao->isEnabled());

        DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        click(w->BtnNovo);
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
        QVERIFY(w->PnlFundo->isEnabled());
        QCOMPARE(w->TbEtiquetas->rowCount(), 0);
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 2);
        QCOMPARE(f->count(QStringLiteral("Vantiro_Etiquetas")), 5);
    }

    void hidingKeepsTheEntry()
    {
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {QStringLiteral("1")});
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        w->close();
        QVERIFY(!w->isVisible());
        QCOMPARE(TFrmRealizarEntrega::abrir(&f->window(), 0), w);
        QCOMPARE(w->EdtClienteNome->text(), QStringLiteral("ANA"));
        QCOMPARE(w->TbEtiquetas->rowCount(), 1);
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), -1); // to be chosen again
        QVERIFY(w->LBoxTipo->selectedItems().isEmpty());
    }

    void quotesStoredIntact_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::newRow("one quote") << "JOANA D'ARC" << "(11) 5'5";
        QTest::newRow("doubled and trailing") << "O''BRIEN'" << "'";
        QTest::newRow("statement-like") << "X'); DROP TABLE VANTIRO; --" << "1";
    }
    void quotesStoredIntact()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        TFrmRealizarEntrega *w = open();
        fillEntry(w, name, phone, QStringLiteral("CAIXA"), {QStringLiteral("4")});
        click(w->CkBoxReceberNaEntrega);
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(f->scalar(QStringLiteral("Select Cliente From Vantiro")).toString(), name);
        QCOMPARE(f->scalar(QStringLiteral("Select Fone From Vantiro")).toString(), phone);
        QCOMPARE(f->count(QStringLiteral("Vantiro_Etiquetas")), 1);
    }

    void failureWhileRecordingStoresNothing()
    {
        TFrmRealizarEntrega *w = open();
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"),
                  {QStringLiteral("1"), QStringLiteral("2")});
        choose(w->LBoxFormaRecebimento, QStringLiteral("PIX"));
        VT_TRY(f->exec(QStringLiteral("Drop Table Vantiro_Etiquetas")));
        click(w->BtnConfirmar);
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().startsWith(QStringLiteral("error: ")) && boxes.first().contains(QStringLiteral("Vantiro_Etiquetas")),
                 qPrintable(boxes.first()));
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 0);
        QCOMPARE(w->LblNumeroRegistro->text(), QStringLiteral("0"));
        QVERIFY(w->PnlFundo->isEnabled());
        QCOMPARE(w->TbEtiquetas->rowCount(), 2);
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), pix);
        QVERIFY(printed.isEmpty());

        // With the table back, the next Confirmar stores the delivery once.
        VT_TRY(f->exec(QStringLiteral("Create Table Vantiro_Etiquetas (Ordem int identity(1,1) not null, Ordem_Vantiro Int, "
                                      "Etiqueta Varchar(25), Valor Money, Ordem_TipoEncomendas Int)")));
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 1);
        QCOMPARE(storedLabels(lastDelivery()), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(w->LblNumeroRegistro->text(), QString::number(lastDelivery()));
    }

    void recordingWithoutAWindow_data()
    {
        QTest::addColumn<QString>("badValue");
        QTest::newRow("all good") << "";
        QTest::newRow("last value not money") << "1,2,3";
    }
    void recordingWithoutAWindow()
    {
        QFETCH(QString, badValue);
        std::vector<deliveries::PacoteSaida> rows{{QString::number(caixa), QStringLiteral("CAIXA"), QStringLiteral("1.234,50"), QStringLiteral("10")},
                                                  {QString::number(caixa), QStringLiteral("CAIXA"), QStringLiteral(",50"), QStringLiteral("11")}};
        if (!badValue.isEmpty())
            rows.push_back({QString::number(caixa), QStringLiteral("CAIXA"), badValue, QStringLiteral("12")});
        int n = 0;
        bool failed = false;
        try {
            n = deliveries::gravarSaida(f->look(), rows, QStringLiteral("ANA"), QStringLiteral("1"), QString::number(pix));
        } catch (const std::exception &) {
            failed = true;
        }
        QCOMPARE(failed, !badValue.isEmpty());
        QCOMPARE(f->count(QStringLiteral("Vantiro")), failed ? 0 : 1);
        QCOMPARE(f->count(QStringLiteral("Vantiro_Etiquetas")), failed ? 0 : 2);
        if (!failed) {
            QCOMPARE(n, lastDelivery());
            QCOMPARE(f->scalar(QStringLiteral("Select Sum(Valor) From Vantiro_Etiquetas")).toDouble(), 1235.0);
        }
    }

    void statements()
    {
        QCOMPARE(deliveries::sqlInserirSaida(QStringLiteral("D'A"), QStringLiteral("1"), QStringLiteral("3")),
                 QStringLiteral(" Insert Into QN_Principal..Vantiro  (Cliente,Fone,Data_Hora_Recebimento,Ordem_FormaPagamento)  "
                                "Output Inserted.Ordem  Values ('D''A','1',Getdate(),3) "));
        QCOMPARE(deliveries::sqlInserirSaida(QStringLiteral("A"), QStringLiteral("'"), QStringLiteral("-1")),
                 QStringLiteral(" Insert Into QN_Principal..Vantiro  (Cliente,Fone,Ordem_FormaPagamento)  Output Inserted.Ordem  "
                                "Values ('A','''',-1) "));
        QCOMPARE(deliveries::sqlInserirEtiqueta(QStringLiteral("7"), {QStringLiteral("2"), QStringLiteral("X"),
                                                                     QStringLiteral("1.234,50"), QStringLiteral("0012")}),
                 QStringLiteral(" Insert Into QN_Principal..Vantiro_Etiquetas  (Ordem_Vantiro,Etiqueta,Valor,Ordem_TipoEncomendas)  "
                                "Values (7,'0012','1234.50',2)"));
    }

    void printing_data()
    {
        QTest::addColumn<QString>("choice"); // Ordem_Ticket_Comprovante: "null", "-1", "missing" or "stored"
        QTest::addColumn<bool>("prints");
        QTest::newRow("no layout chosen") << "null" << false;
        QTest::newRow("layout -1") << "-1" << false;
        QTest::newRow("layout id with no row") << "missing" << false;
        QTest::newRow("stored layout") << "stored" << true;
    }
    void printing()
    {
        QFETCH(QString, choice);
        QFETCH(bool, prints);
        QString id;
        if (choice == QLatin1String("stored")) {
            VT_TRY(f->exec(QStringLiteral("Insert Into rb_item (folder_id, item_name, item_type, modified, template) "
                                          "Values (1, 'Comprovante', 1, GetDate(), 0x4C41594F5554)")));
            id = f->scalar(QStringLiteral("Select Max(item_id) From rb_item")).toString();
        } else if (choice == QLatin1String("missing")) {
            id = QStringLiteral("4711");
        } else if (choice == QLatin1String("-1")) {
            id = choice;
        } else {
            VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set Ordem_Ticket_Comprovante = NULL")));
        }
        if (!id.isEmpty())
            VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set Ordem_Ticket_Comprovante = ") + id));

        TFrmRealizarEntrega *w = open();
        QCOMPARE(w->Ordem_Ticket_Comprovante, id);
        click(w->BtnImpressao); // nothing recorded yet: nothing to print
        QVERIFY(printed.isEmpty());
        fillEntry(w, QStringLiteral("ANA"), QStringLiteral("1"), QStringLiteral("CAIXA"), {QStringLiteral("1")});
        click(w->CkBoxReceberNaEntrega);
        click(w->BtnConfirmar);
        QCOMPARE(f->takeBoxes(), QStringList());
        QCOMPARE(f->count(QStringLiteral("Vantiro")), 1);
        const QString number = QString::number(lastDelivery());
        QCOMPARE(printed.size(), prints ? 1 : 0);
        click(w->BtnImpressao);
        QCOMPARE(printed.size(), prints ? 2 : 0);
        QCOMPARE(f->takeBoxes(), QStringList());
        for (const Printed &p : printed) {
            QCOMPARE(p.ticket, id);
            QCOMPARE(p.registro, number);
            QCOMPARE(p.layout, QByteArray("LAYOUT"));
        }
    }
};

QTEST_MAIN(TestRealizarEntrega)
#include "test_realizarentrega.moc"
