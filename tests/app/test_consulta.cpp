// The "Consultrar Entregas" tab, driven through its real widgets on a provisioned embedded instance:
// the three ways of listing, the count, the package grid, the "Receber" button, recording a route
// payment and opening a delivery.
#include "mainwindowfixture.h"

#include "deliveries/consultaentregas.h"
#include "deliveries/frmrealizarentrega.h"
#include "deliveries/tbetiquetas.h"
#include "ui/panelbutton.h"
#include "ui/teclado.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>

#include <sqlite3.h>

using namespace vantiro;
using namespace vantiro::app;
using namespace vantiro::app::test;

namespace {

QString quoted(const QString &text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// A moment as a literal every DATEFORMAT reads the same way.
QString moment(const QDateTime &dt)
{
    return quoted(dt.toString(QStringLiteral("yyyyMMdd HH:mm:ss.zzz")));
}

QDateTime at(int daysFromToday, const QTime &time)
{
    return QDateTime(QDate::currentDate().addDays(daysFromToday), time);
}

} // namespace

class TestConsulta : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    TFrmPrincipal *w = nullptr;
    int dinheiro = 0, pix = 0, cheque = 0, caixa = 0;

    // Records a delivery and its packages; the method -1 is a route delivery not yet collected.
    int entrega(const QDateTime &data, const QString &cliente, int forma, const QStringList &etiquetas = {},
                const QDateTime &recebido = {})
    {
        f->exec(QStringLiteral("Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento, Data_Hora_Recebimento) "
                               "Values (%1, %2, '3333-4444', %3, %4)")
                    .arg(moment(data), quoted(cliente), QString::number(forma),
                         recebido.isValid() ? moment(recebido) : QStringLiteral("Null")));
        const int ordem = f->scalar(QStringLiteral("Select Max(Ordem) From Vantiro")).toInt();
        for (const QString &etiqueta : etiquetas)
            f->exec(QStringLiteral("Insert Into Vantiro_Etiquetas (Ordem_Vantiro, Etiqueta, Valor, Ordem_TipoEncomendas) "
                                   "Values (%1, %2, 1234.5, %3)")
                        .arg(ordem).arg(quoted(etiqueta)).arg(caixa));
        return ordem;
    }

    int idDe(const QString &table, const QString &descricao)
    {
        return f->scalar(QStringLiteral("Select Ordem From %1 Where Descricao = %2").arg(table, quoted(descricao))).toInt();
    }

    deliveries::TConsultaEntregas &tab() { return *w->ConsultaEntregas; }

    // Customers of the listed rows, top to bottom, as the grid shows them.
    QStringList listed()
    {
        QStringList names;
        QAbstractItemModel *m = w->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 2).data().toString();
        return names;
    }

    QString shown(QTableView *grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

    void list() { QTest::mouseClick(w->ImgListarEntregas, Qt::LeftButton); }

    void clickRow(int row)
    {
        const QModelIndex index = w->DBGrid1->model()->index(row, 2);
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, w->DBGrid1->visualRect(index).center());
    }

    // A double click as the mouse makes it: the first press and release, then the double click.
    void doubleClickAt(const QPoint &pos)
    {
        QTest::mouseClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, pos);
        QTest::mouseDClick(w->DBGrid1->viewport(), Qt::LeftButton, {}, pos);
    }

    void chooseMethod(const QString &name)
    {
        const QList<QListWidgetItem *> items = w->LBoxFormaRecebimento->findItems(name, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        const QRect r = w->LBoxFormaRecebimento->visualItemRect(items.first());
        QTest::mouseClick(w->LBoxFormaRecebimento->viewport(), Qt::LeftButton, {}, r.center());
    }

    QVariant column(int ordem, const QString &name)
    {
        return f->scalar(QStringLiteral("Select %1 From Vantiro Where Ordem = %2").arg(name).arg(ordem));
    }

    void checkCount()
    {
        QCOMPARE(w->LblTotalReg->text(), QString::number(w->DBGrid1->model()->rowCount()));
    }

private slots:
    void initTestCase()
    {
        // As the program's start does: date edits take digits right after a click.
        ui::usarTeclado(*qobject_cast<QApplication *>(QCoreApplication::instance()));
    }

    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        f->writeConfig();
        w = &f->start();
        f->takeBoxes();
        QVERIFY(w->conectado());
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro_FormasPagamento (Descricao, Inativo) "
                                      "Values ('Dinheiro', 0), ('Cheque', 1), ('Pix', 0)")));
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro_ValoresEncomendas (Descricao, Valor, Inativo) "
                                      "Values ('Caixa P', 12.5, 0)")));
        dinheiro = idDe(QStringLiteral("Vantiro_FormasPagamento"), QStringLiteral("Dinheiro"));
        cheque = idDe(QStringLiteral("Vantiro_FormasPagamento"), QStringLiteral("Cheque"));
        pix = idDe(QStringLiteral("Vantiro_FormasPagamento"), QStringLiteral("Pix"));
        caixa = idDe(QStringLiteral("Vantiro_ValoresEncomendas"), QStringLiteral("Caixa P"));
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->PgCtrlAbas->setCurrentIndex(1);
    }
    void cleanup()
    {
        w = nullptr;
        f.reset();
    }

    // One click into a date and the digits typed next replace the part clicked (day, month or
    // year): the clerk does not have to select it first; the receive list takes its first
    // method with the first Down.
    void dateTakesDigitsAfterOneClick_data()
    {
        QTest::addColumn<int>("position"); // of the part in "dd/MM/yyyy"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day") << 0 << "05" << QDate(2026, 3, 5);
        QTest::newRow("month") << 3 << "07" << QDate(2026, 7, 14);
        QTest::newRow("year") << 6 << "2025" << QDate(2025, 3, 14);
    }
    void dateTakesDigitsAfterOneClick()
    {
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(QDate, expected);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QDateEdit *data = w->Dt1;
        data->setDate(QDate(2026, 3, 14)); // the starting point of the row
        auto *linha = data->findChild<QLineEdit *>();
        QVERIFY(linha);
        QCOMPARE(linha->text(), QStringLiteral("14/03/2026"));
        // The middle of the part, where the clerk's click lands.
        const QFontMetrics fm(linha->font());
        const int largura = position == 6 ? 4 : 2;
        const int x = 2 + fm.horizontalAdvance(linha->text().left(position)) + fm.horizontalAdvance(linha->text().mid(position, largura)) / 2;
        QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(x, linha->height() / 2));
        QCOMPARE(QApplication::focusWidget(), data);
        QTest::keyClicks(data, typed);
        QCOMPARE(data->date(), expected);
        QVERIFY(w->EdtPesqEtiqueta->text().isEmpty());
    }

    void firstDownChoosesTheFirstMethod()
    {
        entrega(at(0, QTime(9, 0)), QStringLiteral("ANA"), -1);
        list();
        clickRow(0);
        QVERIFY(w->PnlReceber->isVisible());
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);
        QVERIFY(w->PnlRecebimento->isVisible());
        QListWidget *lista = w->LBoxFormaRecebimento;
        QCOMPARE(lista->count(), 2);
        lista->setFocus();
        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->selectedItems().size(), 1);
        QCOMPARE(lista->selectedItems().first()->text(), QStringLiteral("Dinheiro"));
        QCOMPARE(lista->property("Tag").toInt(), dinheiro);
        QTest::keyClick(lista, Qt::Key_Down);
        QCOMPARE(lista->property("Tag").toInt(), pix);
    }

    void startsEmpty()
    {
        QCOMPARE(w->TabSheet2->findChild<deliveries::TConsultaEntregas *>(), w->ConsultaEntregas);
        QCOMPARE(w->Panel14->palette().color(QPalette::Window), QColor(64, 128, 128));
        QCOMPARE(w->Dt1->date(), QDate::currentDate());
        QCOMPARE(w->Dt2->date(), QDate::currentDate());
        QVERIFY(w->EdtPesqEtiqueta->text().isEmpty());
        QVERIFY(w->EdtPesqCliente->text().isEmpty());
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked());
        QCOMPARE(w->LblTotalReg->text(), QStringLiteral("0"));
        QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
        QVERIFY(!w->PnlReceber->isVisible());
        QVERIFY(!w->PnlAbrirEntrega->isVisible());
        QVERIFY(!w->PnlRecebimento->isVisible());
        QCOMPARE(w->PnlReceber->text(), QStringLiteral("Receber"));
        QCOMPARE(w->Label9->text(), QStringLiteral("Receber na Rota"));
        QCOMPARE(w->Label1->text(), QStringLiteral("Forma Recebida"));
        QCOMPARE(w->Panel7->text(), QStringLiteral("Confirmar"));
        QCOMPARE(w->Panel8->text(), QStringLiteral("Cancelar"));
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), -1);
    }

    void statementsSentForAListing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<bool>("route");
        QTest::addColumn<QString>("condition");

        const QString range = QStringLiteral(" and Data >= ") + quoted(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
                              + QStringLiteral(" and Data < ")
                              + quoted(QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        QTest::newRow("label, quote doubled, untrimmed")
            << QStringLiteral(" 1'2") << QString() << false
            << QStringLiteral(" and Exists(  Select Top 1 E.Ordem  From QN_Principal..Vantiro_Etiquetas E  Where "
                              "EL.Ordem = E.Ordem_Vantiro  and E.Etiqueta = ' 1''2')");
        QTest::newRow("dates only") << QString() << QString() << false << range;
        QTest::newRow("dates, customer, route")
            << QString() << QStringLiteral("A'NA") << true
            << range + QStringLiteral(" and Upper(EL.Cliente) Like '%' + @Cliente + '%' and FP.Descricao is null ");
    }

    void statementsSentForAListing()
    {
        QFETCH(QString, label);
        QFETCH(QString, customer);
        QFETCH(bool, route);
        QFETCH(QString, condition);

        w->EdtPesqCliente->setText(customer);
        w->CkBoxReceberNaEntrega->setChecked(route);
        w->EdtPesqEtiqueta->setText(label);
        QStringList sent;
        data::setStatementObserver([&sent](const QString &sql) { sent << sql; });
        list();
        data::setStatementObserver({});

        const QString listing =
            QStringLiteral("Select EL.Ordem, EL.Data,EL.Cliente,EL.Fone,  IsNull(FP.Descricao,'Receber na Rota') "
                           "Recebimento,  EL.Data_Hora_Recebimento Data_Recebimento  From Vantiro EL  Left Join "
                           "Vantiro_FormasPagamento FP    On EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ")
            + condition + QStringLiteral(" Order by EL.Data Desc");
        // The server counts the rows under the same conditions; the grid reads only what it shows.
        const QString count =
            QStringLiteral("Select Count(*) Total  From Vantiro EL  Left Join Vantiro_FormasPagamento FP    On "
                           "EL.Ordem_FormaPagamento = FP.Ordem  Where 1=1 ")
            + condition;
        QCOMPARE(sent, (QStringList{QStringLiteral(" Set DateFormat dmy"), count, listing}));
        // The typed customer text never enters the statement.
        if (!customer.isEmpty())
            QVERIFY(!sent.join(QString()).contains(customer));
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void labelSearchIgnoresTheOtherFilters_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("12 is not 0012") << QStringLiteral("12") << QStringList{QStringLiteral("BETO")};
        QTest::newRow("0012") << QStringLiteral("0012") << QStringList{QStringLiteral("ANA")};
        QTest::newRow("label on two deliveries")
            << QStringLiteral("500") << QStringList{QStringLiteral("CARLA"), QStringLiteral("ANA")};
        QTest::newRow("quote in the label") << QStringLiteral("7'7") << QStringList{QStringLiteral("CARLA")};
        QTest::newRow("trailing blank") << QStringLiteral("12 ") << QStringList{QStringLiteral("BETO")};
        QTest::newRow("leading blank") << QStringLiteral(" 12") << QStringList{};
        QTest::newRow("no such label") << QStringLiteral("9") << QStringList{};
    }

    void labelSearchIgnoresTheOtherFilters()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, expected);

        VT_TRY(entrega(at(-30, QTime(10, 0)), QStringLiteral("ANA"), dinheiro, {QStringLiteral("0012"), QStringLiteral("500")}));
        VT_TRY(entrega(at(-2, QTime(9, 0)), QStringLiteral("BETO"), -1, {QStringLiteral("12")}));
        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("CARLA"), pix, {QStringLiteral("500"), QStringLiteral("7'7")}));

        // Filters that none of them passes: a day without deliveries, another customer, route only.
        w->Dt1->setDate(QDate::currentDate().addDays(5));
        w->Dt2->setDate(QDate::currentDate().addDays(6));
        QTest::keyClicks(w->EdtPesqCliente, QStringLiteral("zzz"));
        QCOMPARE(w->EdtPesqCliente->text(), QStringLiteral("ZZZ"));
        QTest::mouseClick(w->Label9, Qt::LeftButton);
        QVERIFY(w->CkBoxReceberNaEntrega->isChecked());

        w->EdtPesqEtiqueta->setFocus();
        QTest::keyClicks(w->EdtPesqEtiqueta, label);
        QTest::keyClick(w->EdtPesqEtiqueta, Qt::Key_Return);

        QCOMPARE(listed(), expected);
        checkCount();
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void dateRange_data()
    {
        QTest::addColumn<int>("start"); // days from today
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("expected");

        const QStringList today = {QStringLiteral("HOJE 23:59:59.997"), QStringLiteral("HOJE 12:00"),
                                   QStringLiteral("HOJE 00:00")};
        QTest::newRow("today to today") << 0 << 0 << today;
        QTest::newRow("yesterday to today") << -1 << 0 << today + QStringList{QStringLiteral("ONTEM 23:59:59.997")};
        QTest::newRow("today to tomorrow") << 0 << 1 << QStringList{QStringLiteral("AMANHA 00:00")} + today;
        QTest::newRow("tomorrow only") << 1 << 1 << QStringList{QStringLiteral("AMANHA 00:00")};
        QTest::newRow("start after end") << 1 << 0 << QStringList{};
    }

    void dateRange()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QStringList, expected);

        VT_TRY(entrega(at(-1, QTime(23, 59, 59, 997)), QStringLiteral("ONTEM 23:59:59.997"), dinheiro));
        VT_TRY(entrega(at(0, QTime(0, 0)), QStringLiteral("HOJE 00:00"), dinheiro));
        VT_TRY(entrega(at(0, QTime(12, 0)), QStringLiteral("HOJE 12:00"), -1));
        VT_TRY(entrega(at(0, QTime(23, 59, 59, 997)), QStringLiteral("HOJE 23:59:59.997"), pix));
        VT_TRY(entrega(at(1, QTime(0, 0)), QStringLiteral("AMANHA 00:00"), dinheiro));

        list(); // the first listing shows the whole of today
        QCOMPARE(listed().size(), 3);

        w->Dt1->setDate(QDate::currentDate().addDays(start));
        w->Dt2->setDate(QDate::currentDate().addDays(end));
        list();
        QCOMPARE(listed(), expected);
        checkCount();
        QCOMPARE(w->DBGridEtiquetas->model()->rowCount(), 0); // none of them has packages
    }

    void customerText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("quote, lower case typed") << QStringLiteral("d'a") << QStringList{QStringLiteral("Ana d'Avila")};
        QTest::newRow("underscore matches one character")
            << QStringLiteral("MARIA_SILVA") << QStringList{QStringLiteral("MARIAXSILVA"), QStringLiteral("MARIA_SILVA")};
        QTest::newRow("percent matches any run") << QStringLiteral("LOJA 5%0")
                                                 << QStringList{QStringLiteral("LOJA 5000"), QStringLiteral("LOJA 50%")};
        QTest::newRow("injection is only text") << QStringLiteral("' OR ''='") << QStringList{};
        QTest::newRow("blank lists everyone")
            << QStringLiteral("  ")
            << QStringList{QStringLiteral("LOJA 5000"), QStringLiteral("LOJA 50%"), QStringLiteral("MARIAXSILVA"),
                           QStringLiteral("MARIA_SILVA"), QStringLiteral("Ana d'Avila")};
        QTest::newRow("no such customer") << QStringLiteral("ZZZ") << QStringList{};
    }

    void customerText()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);

        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("Ana d'Avila"), dinheiro));
        VT_TRY(entrega(at(0, QTime(9, 0)), QStringLiteral("MARIA_SILVA"), dinheiro));
        VT_TRY(entrega(at(0, QTime(10, 0)), QStringLiteral("MARIAXSILVA"), dinheiro));
        VT_TRY(entrega(at(0, QTime(11, 0)), QStringLiteral("LOJA 50%"), dinheiro));
        VT_TRY(entrega(at(0, QTime(12, 0)), QStringLiteral("LOJA 5000"), dinheiro));
        VT_TRY(entrega(at(-1, QTime(12, 0)), QStringLiteral("Ana d'Avila ontem"), dinheiro));

        QTest::keyClicks(w->EdtPesqCliente, typed);
        QCOMPARE(w->EdtPesqCliente->text(), typed.toUpper());
        list();
        QCOMPARE(listed(), expected);
        checkCount();
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void enterInTheCustomerEditLists_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::newRow("text") << QStringLiteral("ana") << 1;
        QTest::newRow("blank does not list") << QStringLiteral(" ") << 0;
    }

    void enterInTheCustomerEditLists()
    {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("ANA"), dinheiro));
        VT_TRY(entrega(at(0, QTime(9, 0)), QStringLiteral("BIA"), dinheiro));
        QTest::keyClicks(w->EdtPesqCliente, typed);
        QTest::keyClick(w->EdtPesqCliente, Qt::Key_Enter);
        QCOMPARE(w->DBGrid1->model()->rowCount(), rows);
        checkCount();
    }

    void routeFilter()
    {
        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("BALCAO"), dinheiro));
        VT_TRY(entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1));
        VT_TRY(entrega(at(0, QTime(10, 0)), QStringLiteral("ROTA PAGA"), pix, {}, at(0, QTime(11, 0))));
        VT_TRY(entrega(at(0, QTime(11, 0)), QStringLiteral("CHEQUE INATIVO"), cheque));

        list();
        QCOMPARE(listed(), (QStringList{QStringLiteral("CHEQUE INATIVO"), QStringLiteral("ROTA PAGA"),
                                        QStringLiteral("ROTA"), QStringLiteral("BALCAO")}));
        QCOMPARE(shown(w->DBGrid1, 0, 4), QStringLiteral("Cheque"));
        QCOMPARE(shown(w->DBGrid1, 2, 4), QStringLiteral("Receber na Rota"));

        QTest::mouseClick(w->CkBoxReceberNaEntrega, Qt::LeftButton);
        QVERIFY(w->CkBoxReceberNaEntrega->isChecked());
        list();
        QCOMPARE(listed(), QStringList{QStringLiteral("ROTA")});
        checkCount();

        QTest::mouseClick(w->Label9, Qt::LeftButton);
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked());
        list();
        QCOMPARE(listed().size(), 4);
        checkCount();
    }

    void filterChangesClearTheLabelSearch_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("Dt1") << 0;
        QTest::newRow("Dt2") << 1;
        QTest::newRow("customer typed") << 2;
        QTest::newRow("route box ticked") << 3;
        QTest::newRow("Label9 clicked") << 4;
    }

    void filterChangesClearTheLabelSearch()
    {
        QFETCH(int, change);
        QTest::keyClicks(w->EdtPesqEtiqueta, QStringLiteral("123"));
        switch (change) {
        case 0: w->Dt1->setDate(QDate::currentDate().addDays(-1)); break;
        case 1: w->Dt2->setDate(QDate::currentDate().addDays(1)); break;
        case 2: QTest::keyClicks(w->EdtPesqCliente, QStringLiteral("a")); break;
        case 3: QTest::mouseClick(w->CkBoxReceberNaEntrega, Qt::LeftButton); break;
        case 4: QTest::mouseClick(w->Label9, Qt::LeftButton); break;
        }
        QVERIFY(w->EdtPesqEtiqueta->text().isEmpty());
    }

    void gridsShowTheirColumnsTheBrazilianWay()
    {
        const int ordem = entrega(at(0, QTime(9, 5, 7)), QStringLiteral("ANA"), pix, {QStringLiteral("0042")},
                                  at(0, QTime(10, 6, 8)));
        list();
        QTableView *g = w->DBGrid1;
        const QStringList titles = {QStringLiteral("Registro"), QStringLiteral("Data Saída"),
                                    QStringLiteral("Cliente"), QStringLiteral("Fone"),
                                    QStringLiteral("Forma de Recebimento"), QStringLiteral("Data Recebimento")};
        QCOMPARE(g->model()->columnCount(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(g->model()->headerData(c, Qt::Horizontal).toString(), titles[c]);
        QCOMPARE(g->columnWidth(3), 100);
        QCOMPARE(g->columnWidth(4), 150);
        // At least the given width, and wide enough for its title and its date and time.
        QVERIFY(g->columnWidth(5) >= 110);
        QVERIFY(g->columnWidth(5) >= g->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000 00:00:00")));

        const QString day = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(shown(g, 0, 0), QString::number(ordem));
        QCOMPARE(shown(g, 0, 1), day + QStringLiteral(" 09:05:07"));
        QCOMPARE(shown(g, 0, 3), QStringLiteral("3333-4444"));
        QCOMPARE(shown(g, 0, 4), QStringLiteral("Pix"));
        QCOMPARE(shown(g, 0, 5), day + QStringLiteral(" 10:06:08"));

        // The packages of the first row are loaded with the listing.
        QTableView *p = w->DBGridEtiquetas;
        QCOMPARE(p->model()->rowCount(), 1);
        QCOMPARE(p->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Etiqueta"));
        QCOMPARE(p->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Embalagem"));
        QCOMPARE(shown(p, 0, 0), QStringLiteral("0042"));
        QCOMPARE(shown(p, 0, 1), QStringLiteral("1.234,50"));
        QCOMPARE(shown(p, 0, 2), QStringLiteral("Caixa P"));
    }

    void pickingARowShowsReceberForRouteDeliveriesOnly()
    {
        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("BALCAO"), dinheiro, {QStringLiteral("1")}));
        VT_TRY(entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1, {QStringLiteral("2"), QStringLiteral("3")}));
        list();
        QCOMPARE(listed(), (QStringList{QStringLiteral("ROTA"), QStringLiteral("BALCAO")}));
        QVERIFY(!w->PnlReceber->isVisible()); // a listing alone never shows it

        clickRow(1);
        QVERIFY(!w->PnlReceber->isVisible());
        QCOMPARE(w->DBGridEtiquetas->model()->rowCount(), 1);
        clickRow(0);
        QVERIFY(w->PnlReceber->isVisible());
        QCOMPARE(w->DBGridEtiquetas->model()->rowCount(), 2);

        // Moving with the keys picks the row on the key's release.
        QTest::keyClick(w->DBGrid1, Qt::Key_Down);
        QVERIFY(!w->PnlReceber->isVisible());
        QCOMPARE(shown(w->DBGridEtiquetas, 0, 0), QStringLiteral("1"));
        QTest::keyClick(w->DBGrid1, Qt::Key_Up);
        QVERIFY(w->PnlReceber->isVisible());

        list();
        QVERIFY(!w->PnlReceber->isVisible());
    }

    void confirmarWithoutAMethodWritesNothing()
    {
        const int rota = entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1);
        list();
        clickRow(0);
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);
        QVERIFY(!w->PnlReceber->isVisible());
        QVERIFY(w->PnlRecebimento->isVisible());
        QVERIFY(!w->DBGrid1->isEnabled());
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), -1);
        QCOMPARE(w->LBoxFormaRecebimento->count(), 2); // the inactive method is not offered
        QCOMPARE(w->LBoxFormaRecebimento->item(0)->text(), QStringLiteral("Dinheiro"));
        QCOMPARE(w->LBoxFormaRecebimento->item(1)->text(), QStringLiteral("Pix"));
        QVERIFY(w->LBoxFormaRecebimento->selectedItems().isEmpty());

        QTest::mouseClick(w->Panel7, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Selecione a forma de recebimento !")});
        QVERIFY(w->PnlRecebimento->isVisible());
        QVERIFY(!w->DBGrid1->isEnabled());
        QCOMPARE(w->LBoxFormaRecebimento, QApplication::focusWidget());
        VT_TRY(QCOMPARE(column(rota, QStringLiteral("Ordem_FormaPagamento")).toInt(), -1));
        VT_TRY(QVERIFY(column(rota, QStringLiteral("Data_Hora_Recebimento")).isNull()));
    }

    void confirmarRecordsTheMethodAndTheServerTime()
    {
        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("BALCAO"), dinheiro));
        const int rota = entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1, {QStringLiteral("77")});
        const int outra = entrega(at(0, QTime(10, 0)), QStringLiteral("OUTRA ROTA"), -1);

        QTest::mouseClick(w->Label9, Qt::LeftButton); // route deliveries only
        list();
        QCOMPARE(listed(), (QStringList{QStringLiteral("OUTRA ROTA"), QStringLiteral("ROTA")}));
        clickRow(1);
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);
        chooseMethod(QStringLiteral("Pix"));
        QCOMPARE(w->LBoxFormaRecebimento->property("Tag").toInt(), pix);
        QVERIFY(!w->CkBoxReceberNaEntrega->isChecked()); // the choice unticks the route filter

        const QDateTime before = QDateTime::currentDateTime().addMSecs(-10);
        QTest::mouseClick(w->Panel7, Qt::LeftButton);
        const QDateTime after = QDateTime::currentDateTime().addMSecs(10);

        QVERIFY(f->takeBoxes().isEmpty());
        VT_TRY(QCOMPARE(column(rota, QStringLiteral("Ordem_FormaPagamento")).toInt(), pix));
        QDateTime recebido;
        VT_TRY(recebido = column(rota, QStringLiteral("Data_Hora_Recebimento")).toDateTime());
        QVERIFY2(recebido >= before && recebido <= after, qPrintable(recebido.toString(Qt::ISODateWithMs)));
        VT_TRY(QCOMPARE(column(outra, QStringLiteral("Ordem_FormaPagamento")).toInt(), -1));

        QVERIFY(!w->PnlRecebimento->isVisible());
        QVERIFY(w->DBGrid1->isEnabled());
        // Listed again without the route filter: the paid delivery stays, with its method and time.
        QCOMPARE(listed(), (QStringList{QStringLiteral("OUTRA ROTA"), QStringLiteral("ROTA"), QStringLiteral("BALCAO")}));
        checkCount();
        QCOMPARE(shown(w->DBGrid1, 1, 4), QStringLiteral("Pix"));
        QCOMPARE(shown(w->DBGrid1, 1, 5), recebido.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    }

    void theListStaysFixedWhileReceiving()
    {
        const int rota = entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1);
        VT_TRY(entrega(at(0, QTime(10, 0)), QStringLiteral("NOVA"), dinheiro, {QStringLiteral("1")}));
        w->Dt1->setDate(QDate::currentDate().addDays(-1));
        QTest::keyClicks(w->EdtPesqCliente, QStringLiteral("rota"));
        list();
        clickRow(0);
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);

        // Changing the filters and asking for a listing leaves the list as it was.
        w->EdtPesqCliente->clear();
        list();
        QTest::keyClicks(w->EdtPesqEtiqueta, QStringLiteral("1"));
        QTest::keyClick(w->EdtPesqEtiqueta, Qt::Key_Return);
        QCOMPARE(listed(), QStringList{QStringLiteral("ROTA")});

        chooseMethod(QStringLiteral("Dinheiro"));
        QTest::mouseClick(w->Panel7, Qt::LeftButton);
        VT_TRY(QCOMPARE(column(rota, QStringLiteral("Ordem_FormaPagamento")).toInt(), dinheiro));
        // Confirmar lists with the filters as they now stand: the label typed meanwhile.
        QCOMPARE(listed(), QStringList{QStringLiteral("NOVA")});
        checkCount();
    }

    void cancelarWritesNothing()
    {
        const int rota = entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1);
        list();
        clickRow(0);
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);
        chooseMethod(QStringLiteral("Dinheiro"));
        QTest::mouseClick(w->Panel8, Qt::LeftButton);

        QVERIFY(!w->PnlRecebimento->isVisible());
        QVERIFY(w->DBGrid1->isEnabled());
        VT_TRY(QCOMPARE(column(rota, QStringLiteral("Ordem_FormaPagamento")).toInt(), -1));
        VT_TRY(QVERIFY(column(rota, QStringLiteral("Data_Hora_Recebimento")).isNull()));
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void aFailedPaymentKeepsThePanelOpen()
    {
        const int rota = entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1);
        list();
        clickRow(0);
        QTest::mouseClick(w->PnlReceber, Qt::LeftButton);
        chooseMethod(QStringLiteral("Dinheiro"));
        // Another workstation takes the column away meanwhile.
        VT_TRY(f->exec(QStringLiteral("Exec sp_rename 'Vantiro.Data_Hora_Recebimento', 'Recebido_Em', 'COLUMN'")));

        QTest::mouseClick(w->Panel7, Qt::LeftButton);
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 2);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: Erro: ")), qPrintable(boxes[0]));
        QVERIFY2(boxes[0].contains(QStringLiteral("Data_Hora_Recebimento")), qPrintable(boxes[0]));
        QCOMPARE(QStringLiteral("error: Erro: ") + boxes[1].mid(QStringLiteral("error: ").size()), boxes[0]);
        QVERIFY(w->PnlRecebimento->isVisible());
        QVERIFY(!w->DBGrid1->isEnabled());
        VT_TRY(QCOMPARE(column(rota, QStringLiteral("Ordem_FormaPagamento")).toInt(), -1));

        QTest::mouseClick(w->Panel8, Qt::LeftButton);
        QVERIFY(!w->PnlRecebimento->isVisible());
        QVERIFY(w->DBGrid1->isEnabled());
    }

    // A day of 100,000 deliveries: the count is the server's, the grid has read only its first
    // rows, and the packages of the first row load without the list being read whole.
    void theTotalIsCountedWithoutReadingEveryRow()
    {
        VT_TRY(f->exec(QStringLiteral("Create Table Digitos (d int); Insert Into Digitos Values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")));
        VT_TRY(f->exec(QStringLiteral(
            "Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
            "Select DateAdd(second, (a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * g.d) %3 86000, %1), 'CLIENTE', '3333-4444', %2 "
            "From Digitos a, Digitos b, Digitos c, Digitos e, Digitos g")
                           .arg(moment(at(0, QTime(0, 0))))
                           .arg(dinheiro)
                           .arg(QStringLiteral("%"))));
        const int ultima = entrega(at(0, QTime(23, 59, 59)), QStringLiteral("ULTIMA"), -1, {QStringLiteral("77")});
        VT_TRY(entrega(at(1, QTime(0, 0)), QStringLiteral("AMANHA"), dinheiro));
        list();
        QCOMPARE(w->LblTotalReg->text(), QStringLiteral("100001"));
        QCOMPARE(tab().totalRegistros(), qlonglong(100001));
        QAbstractItemModel *m = w->DBGrid1->model();
        QVERIFY2(m->rowCount() > 0 && m->rowCount() < 100001, qPrintable(QString::number(m->rowCount())));
        QVERIFY(m->canFetchMore(QModelIndex()));
        QCOMPARE(shown(w->DBGrid1, 0, 2), QStringLiteral("ULTIMA")); // newest first
        QCOMPARE(tab().ordemAtual(), qlonglong(ultima));
        QCOMPARE(shown(w->DBGridEtiquetas, 0, 0), QStringLiteral("77"));
        // the packages were read on the shared connection; the list's cursor is still open
        QVERIFY(m->rowCount() < 100001);
        QVERIFY(m->canFetchMore(QModelIndex()));
    }

    void aFailedListingLeavesTheListClosed()
    {
        VT_TRY(entrega(at(0, QTime(9, 0)), QStringLiteral("ROTA"), -1, {QStringLiteral("5")}));
        list();
        QCOMPARE(listed(), QStringList{QStringLiteral("ROTA")});
        VT_TRY(f->exec(QStringLiteral("Exec sp_rename 'Vantiro', 'Vantiro_Antigo'")));

        list();
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")) && boxes[0].contains(QStringLiteral("Vantiro")),
                 qPrintable(boxes[0]));
        QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w->DBGridEtiquetas->model()->rowCount(), 0);
        QCOMPARE(w->LblTotalReg->text(), QStringLiteral("0"));
        QVERIFY(!w->PnlReceber->isVisible());
    }

    // A page of the deliveries table is damaged on disk where the listing reaches it only after its
    // first rows: the server's message is shown, naming the file, and no list or total is shown
    // as if it were complete.
    void aDamagedPageStopsTheListingWithItsMessage()
    {
        VT_TRY(f->exec(QStringLiteral("Create Table Digitos (i int); "
                                      "Insert Into Digitos Values (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")));
        // 3000 deliveries of today, the oldest first, with names long enough to fill many pages
        VT_TRY(f->exec(QStringLiteral("Insert Into Vantiro (Data, Cliente, Fone, Ordem_FormaPagamento) "
                                      "Select DateAdd(second, n, %1), 'CLIENTE ' + Cast(n As varchar(10)) + ' ' + "
                                      "Replicate('X', 25), Replicate('9', 25), -1 From (Select a.i + 10 * b.i + 100 * c.i + "
                                      "1000 * d.i As n From Digitos a, Digitos b, Digitos c, Digitos d) x "
                                      "Where n < 3000 Order By n")
                           .arg(moment(at(0, QTime(6, 0))))));
        list();
        QCOMPARE(w->LblTotalReg->text(), QStringLiteral("3000"));
        const QString file = f->scalar(QStringLiteral("Select physical_name From sys.databases Where name = 'QN_Principal'"))
                                 .toString();
        w = nullptr;
        f->stop(); // the last connection folds the write-ahead log into the file

        // The leaf page that holds the oldest deliveries, which the listing (newest first) reads last.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT pageno, (SELECT page_size FROM pragma_page_size) FROM dbstat "
                                        "WHERE name = 'Vantiro' AND pagetype = 'leaf' ORDER BY path LIMIT 1",
                                    -1, &st, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const qint64 page = sqlite3_column_int64(st, 0);
        const qint64 pageSize = sqlite3_column_int64(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")) || QFileInfo(file + QStringLiteral("-wal")).size() == 0);
        {
            QFile damaged(file);
            QVERIFY(damaged.open(QIODevice::ReadWrite));
            QVERIFY(damaged.seek((page - 1) * pageSize));
            damaged.write(QByteArray(int(pageSize), '\xA5'));
        }

        w = &f->start();
        f->takeBoxes();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->PgCtrlAbas->setCurrentIndex(1);
        list();
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")) && boxes[0].contains(file)
                     && boxes[0].contains(QStringLiteral("backup")),
                 qPrintable(boxes[0]));
        QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w->LblTotalReg->text(), QStringLiteral("0"));
    }

    void doubleClickOpensTheDelivery()
    {
        QSignalSpy opened(w, &TFrmPrincipal::deliveryWindowRequested);
        list();
        QCOMPARE(w->DBGrid1->model()->rowCount(), 0);
        doubleClickAt(QPoint(20, 20));
        QCOMPARE(opened.count(), 0);

        VT_TRY(entrega(at(0, QTime(8, 0)), QStringLiteral("PRIMEIRA"), dinheiro));
        const int segunda = entrega(at(0, QTime(9, 0)), QStringLiteral("SEGUNDA"), dinheiro);
        const int terceira = entrega(at(0, QTime(10, 0)), QStringLiteral("TERCEIRA"), -1);
        list();
        const QModelIndex row1 = w->DBGrid1->model()->index(1, 2);
        doubleClickAt(w->DBGrid1->visualRect(row1).center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toInt(), segunda);

        const QModelIndex row0 = w->DBGrid1->model()->index(0, 2);
        doubleClickAt(w->DBGrid1->visualRect(row0).center());
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.takeFirst().at(0).toInt(), terceira);
    }

    // A double click on the list does not silently replace an entry that holds packages; and
    // "Realizar Entrega" after viewing a delivery starts a new entry.
    void doubleClickAsksBeforeDiscardingAnEntry()
    {
        const int gravada = entrega(at(0, QTime(9, 0)), QStringLiteral("GRAVADA"), dinheiro, {QStringLiteral("900")});
        QTest::mouseClick(w->PnlRealizarEntrega, Qt::LeftButton);
        deliveries::TFrmRealizarEntrega *e = deliveries::TFrmRealizarEntrega::instancia();
        QVERIFY(e && QTest::qWaitForWindowExposed(e));
        const auto type = [](QLineEdit *edit, const QString &text) {
            edit->setFocus();
            QTest::keyClicks(edit, text);
        };
        type(e->EdtClienteNome, QStringLiteral("EM ANDAMENTO"));
        type(e->EdtClienteFone, QStringLiteral("1"));
        const QRect tipo = e->LBoxTipo->visualItemRect(e->LBoxTipo->item(0));
        QTest::mouseClick(e->LBoxTipo->viewport(), Qt::LeftButton, {}, tipo.center());
        type(e->EdtEtiqueta, QStringLiteral("55"));
        QTest::keyClick(e->EdtEtiqueta, Qt::Key_Return);
        QCOMPARE(e->TbEtiquetas->rowCount(), 1);
        f->takeBoxes();

        w->activateWindow();
        list();
        const QModelIndex row0 = w->DBGrid1->model()->index(0, 2);
        ui::DialogService::instance().queueAnswer(QStringLiteral("No"));
        doubleClickAt(w->DBGrid1->visualRect(row0).center());
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Descartar a entrega em andamento?")});
        QCOMPARE(e->LblNumeroRegistro->text(), QStringLiteral("0"));
        QCOMPARE(e->EdtClienteNome->text(), QStringLiteral("EM ANDAMENTO"));
        QCOMPARE(e->TbEtiquetas->rowCount(), 1);

        ui::DialogService::instance().queueAnswer(QStringLiteral("Yes"));
        doubleClickAt(w->DBGrid1->visualRect(row0).center());
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("question: Descartar a entrega em andamento?")});
        QCOMPARE(e->LblNumeroRegistro->text(), QString::number(gravada));
        QCOMPARE(e->EdtClienteNome->text(), QStringLiteral("GRAVADA"));
        QVERIFY(!e->PnlFundo->isEnabled());

        // Viewing a stored delivery again asks nothing: there is no entry to lose.
        doubleClickAt(w->DBGrid1->visualRect(row0).center());
        QCOMPARE(f->takeBoxes(), QStringList());

        // "Realizar Entrega" (and F3) after viewing: an empty, usable entry.
        QTabBar *abas = w->PgCtrlAbas->tabBar();
        QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(0).center());
        QCOMPARE(w->PgCtrlAbas->currentIndex(), 0);
        QTest::keyClick(w, Qt::Key_F3);
        QCOMPARE(e->LblNumeroRegistro->text(), QStringLiteral("0"));
        QVERIFY(e->PnlFundo->isEnabled());
        QCOMPARE(e->TbEtiquetas->rowCount(), 0);
        QVERIFY(e->EdtClienteNome->text().isEmpty());
        QCOMPARE(f->takeBoxes(), QStringList());
    }
};

QTEST_MAIN(TestConsulta)
#include "test_consulta.moc"
