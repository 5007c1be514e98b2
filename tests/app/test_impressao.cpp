// Printing from stored templates on the main window, through its real controls on a provisioned
// instance: the label tab (print and advance, "Gravar", empty fields), the report list, the
// receipt layout choice, the recycle bin, a damaged layout and the shipped layouts.
#include "mainwindowfixture.h"

#include "deliveries/frmrealizarentrega.h"
#include "deliveries/gravarsaida.h"
#include "reports/printroutines.h"
#include "ui/panelbutton.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "reports/printing.h"
#include "reports/shipped.h"

using namespace vantiro;
using namespace vantiro::app;
using app::test::MainWindowFixture;

namespace {

// What reached the preview: the report's name, its parameter values and the texts of its pages.
struct Previewed {
    QString name;
    QMap<QString, QString> kinds;
    QStringList texts;
    bool printDialog = false;
};

QByteArray shipped(const QString &name)
{
    for (const reports::ShippedLayout &l : reports::shippedLayouts())
        if (l.name == name)
            return l.bytes;
    return {};
}

} // namespace

class TestImpressao : public QObject {
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QList<Previewed> previewed;

    TFrmPrincipal &startProvisioned()
    {
        f->writeConfig();
        TFrmPrincipal &w = f->start();
        f->takeBoxes();
        return w;
    }
    // Stores a layout in a top-level folder; returns its item_id.
    int storeLayout(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        data::Query q(&f->look());
        q.setSql(QStringLiteral("Insert Into rb_item (folder_id, item_name, item_type, modified, template) "
                                "Select folder_id, @Nome, 1, GetDate(), @Template From rb_folder "
                                "Where parent_id = 0 and folder_name = @Pasta"));
        q.bindValue(QStringLiteral("Nome"), name);
        q.bindValue(QStringLiteral("Template"), bytes);
        q.bindValue(QStringLiteral("Pasta"), folder);
        q.execSql();
        return f->scalar(QStringLiteral("Select Max(item_id) From rb_item")).toInt();
    }
    void removeAll() { f->exec(QStringLiteral("Delete From rb_item")); }
    int storedCounter()
    {
        return f->scalar(QStringLiteral("Select UltimaEtiqueta From Vantiro_Parametros_Gerais")).toInt();
    }

private slots:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        previewed.clear();
        reports::setPreviewHandler([this](const reports::Report &r, data::Connection &c, bool dialog) {
            Previewed p{r.name(), r.parameters(), {}, dialog};
            for (const reports::Page &page : r.renderAll(c))
                p.texts << page.texts();
            previewed << p;
        });
    }
    void cleanup()
    {
        reports::setPreviewHandler({});
        f.reset();
    }

    // ---- label tab -----------------------------------------------------------------------------

    void emptyFieldsRefuse_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("quantity empty") << QStringLiteral("100") << QString();
        QTest::newRow("counter empty") << QString() << QStringLiteral("50");
        QTest::newRow("both empty") << QString() << QString();
    }
    void emptyFieldsRefuse()
    {
        QFETCH(QString, counter);
        QFETCH(QString, quantity);
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set UltimaEtiqueta = 7")));
        w.EdtUltimaEtiqueta->setText(counter);
        w.EdtGerar->setText(quantity);
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Campos não preenchidos!")});
        QCOMPARE(w.EdtUltimaEtiqueta->text(), counter);
        VT_TRY(QCOMPARE(storedCounter(), 7));
    }

    void missingSheetStillAdvances()
    {
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        w.EdtUltimaEtiqueta->setText(QStringLiteral("10"));
        w.EdtGerar->setText(QStringLiteral("5"));
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Relatório não encontrado!")});
        QCOMPARE(w.EdtUltimaEtiqueta->text(), QStringLiteral("15"));
        VT_TRY(QCOMPARE(storedCounter(), 15));
    }

    void tooLargeNumberChangesNothing_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("counter") << QStringLiteral("2147483648") << QStringLiteral("1");
        QTest::newRow("quantity") << QStringLiteral("1") << QStringLiteral("99999999999");
        QTest::newRow("sum") << QStringLiteral("2147483647") << QStringLiteral("1");
    }
    void tooLargeNumberChangesNothing()
    {
        QFETCH(QString, counter);
        QFETCH(QString, quantity);
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set UltimaEtiqueta = 3")));
        w.EdtUltimaEtiqueta->setText(counter);
        w.EdtGerar->setText(quantity);
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        const QStringList boxes = f->takeBoxes();
        // The numbers are checked before the sheet is looked up: only the error reaches the user.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")), qPrintable(boxes[0]));
        QCOMPARE(w.EdtUltimaEtiqueta->text(), counter);
        VT_TRY(QCOMPARE(storedCounter(), 3));
        QVERIFY(previewed.isEmpty());
    }

    // The counter shown is the one loaded; when the stored counter moved on meanwhile (another
    // station printed), the sheet starts after the stored one, and a counter near the largest
    // 32-bit number is refused before anything is printed.
    void printTakesTheStoredCounter_data()
    {
        QTest::addColumn<int>("storedBefore");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("storedAfter");
        QTest::addColumn<int>("previews");
        QTest::newRow("another station printed 30") << 30 << QStringLiteral("5") << QStringLiteral("35") << 35 << 1;
        QTest::newRow("quantity zero") << 12 << QStringLiteral("0") << QStringLiteral("12") << 12 << 1;
        QTest::newRow("up to the largest number")
            << 2147483640 << QStringLiteral("7") << QStringLiteral("2147483647") << 2147483647 << 1;
        QTest::newRow("past the largest number") << 2147483640 << QStringLiteral("8") << QStringLiteral("0") << 2147483640 << 0;
    }
    void printTakesTheStoredCounter()
    {
        QFETCH(int, storedBefore);
        QFETCH(QString, quantity);
        QFETCH(QString, shown);
        QFETCH(int, storedAfter);
        QFETCH(int, previews);
        TFrmPrincipal &w = startProvisioned();
        QCOMPARE(w.EdtUltimaEtiqueta->text(), QStringLiteral("0")); // as loaded
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set UltimaEtiqueta = %1").arg(storedBefore)));
        QTest::keyClicks(w.EdtGerar, quantity);
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(previewed.size(), previews);
        if (previews) {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
            // the sheet numbers the labels after the stored counter
            QStringList numbers;
            for (qint64 n = qint64(storedBefore) + 1; n <= storedAfter; ++n)
                numbers << QString::number(n);
            QCOMPARE(previewed[0].texts, numbers);
        } else {
            QCOMPARE(boxes.size(), 1);
            QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")), qPrintable(boxes[0]));
        }
        QCOMPARE(w.EdtUltimaEtiqueta->text(), shown);
        VT_TRY(QCOMPARE(storedCounter(), storedAfter));
    }

    void gravarStoresTheCounter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("stored");
        QTest::newRow("zero") << QStringLiteral("0") << QStringList{QStringLiteral("plain: Alterado com sucesso!")} << 0;
        QTest::newRow("a number") << QStringLiteral("420") << QStringList{QStringLiteral("plain: Alterado com sucesso!")}
                                  << 420;
        QTest::newRow("empty does nothing") << QString() << QStringList{} << 33;
    }
    void gravarStoresTheCounter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, boxes);
        QFETCH(int, stored);
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set UltimaEtiqueta = 33")));
        w.EdtUltimaEtiqueta->setText(typed);
        QTest::mouseClick(w.Image2, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), boxes);
        VT_TRY(QCOMPARE(storedCounter(), stored));
    }

    void counterFieldsTakeDigitsOnly()
    {
        TFrmPrincipal &w = startProvisioned();
        for (QLineEdit *edit : {w.EdtUltimaEtiqueta, w.EdtGerar}) {
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("1-2a3 4"));
            QCOMPARE(edit->text(), QStringLiteral("1234"));
        }
    }

    // ---- report list ---------------------------------------------------------------------------

    void reportListEmpty()
    {
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QCOMPARE(f->takeBoxes(), QStringList{QStringLiteral("plain: Relatório(s) não encontrados!")});
        QVERIFY(w.PnlImpressao->isHidden());
        QCOMPARE(w.LBoxListaRelatorios->count(), 0);
    }

    void reportListShowsAndCancels()
    {
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        int a = 0, b = 0;
        VT_TRY(a = storeLayout(QStringLiteral("App_VantiroRel"), QStringLiteral("Entregas do Dia"), "x"));
        VT_TRY(b = storeLayout(QStringLiteral("App_VantiroRel"), QStringLiteral("Rotas"), "y"));
        VT_TRY(storeLayout(QStringLiteral("App_Vantiro"), QStringLiteral("Recibo"), "z")); // not a report
        w.PnlImpressao->move(40, 40);
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());
        QVERIFY(!w.PnlImpressao->isHidden());
        QCOMPARE(w.PnlImpressao->pos(), QPoint(0, 0));
        QMap<QString, int> listed;
        for (int i = 0; i < w.LBoxListaRelatorios->count(); ++i)
            listed.insert(w.LBoxListaRelatorios->item(i)->text(), w.LBoxListaRelatorios->item(i)->data(Qt::UserRole).toInt());
        QCOMPARE(listed, (QMap<QString, int>{{QStringLiteral("Entregas do Dia"), a}, {QStringLiteral("Rotas"), b}}));

        QTest::mouseClick(w.Panel4, Qt::LeftButton);
        QVERIFY(w.PnlImpressao->isHidden());
        QVERIFY(f->takeBoxes().isEmpty());
    }

    // ---- receipt layout choice -----------------------------------------------------------------

    void receiptChoiceIsStored()
    {
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        int recibo = 0;
        VT_TRY(recibo = storeLayout(QStringLiteral("App_Vantiro"), QStringLiteral("Recibo"), "r"));
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        f->takeBoxes();
        QComboBox *list = w.CBoxTicketComprovanteEntrega;
        const QString stored = QStringLiteral("Select Ordem_Ticket_Comprovante From Vantiro_Parametros_Gerais");

        const int entry = list->findData(recibo);
        QVERIFY(entry > 0);
        list->setCurrentIndex(entry);
        emit list->activated(entry);
        QCOMPARE(list->property("Tag").toInt(), recibo);
        VT_TRY(QCOMPARE(f->scalar(stored).toInt(), recibo));

        list->setCurrentIndex(0);
        emit list->activated(0);
        QCOMPARE(list->property("Tag").toInt(), -1);
        VT_TRY(QCOMPARE(f->scalar(stored).toInt(), -1));
        QVERIFY(f->takeBoxes().isEmpty());
    }

    void recycleBinHidesALayout()
    {
        TFrmPrincipal &w = startProvisioned();
        int relatorio = 0, recibo = 0;
        VT_TRY(relatorio = storeLayout(QStringLiteral("App_VantiroRel"), QStringLiteral("Rotas"), "a"));
        VT_TRY(recibo = storeLayout(QStringLiteral("App_Vantiro"), QStringLiteral("Recibo"), "b"));
        const QString folderOf = QStringLiteral("Select folder_id From rb_item Where item_id = %1");
        int relFolder = 0, recFolder = 0;
        VT_TRY(relFolder = f->scalar(folderOf.arg(relatorio)).toInt());
        VT_TRY(recFolder = f->scalar(folderOf.arg(recibo)).toInt());
        auto listed = [&w](int id) {
            for (int i = 0; i < w.LBoxListaRelatorios->count(); ++i)
                if (w.LBoxListaRelatorios->item(i)->data(Qt::UserRole).toInt() == id)
                    return true;
            return false;
        };

        // Into the recycle bin.
        VT_TRY(f->exec(QStringLiteral("Update rb_item Set folder_id = -2, deleted = GetDate() Where item_id in (%1,%2)")
                           .arg(relatorio)
                           .arg(recibo)));
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());
        QVERIFY(w.LBoxListaRelatorios->count() > 0); // the shipped reports stay
        QVERIFY(!listed(relatorio));
        QCOMPARE(w.CBoxTicketComprovanteEntrega->findData(recibo), -1);

        // Restored.
        const QString restore = QStringLiteral("Update rb_item Set folder_id = %1, deleted = NULL Where item_id = %2");
        VT_TRY(f->exec(restore.arg(relFolder).arg(relatorio)));
        VT_TRY(f->exec(restore.arg(recFolder).arg(recibo)));
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());
        QVERIFY(listed(relatorio));
        QVERIFY(w.CBoxTicketComprovanteEntrega->findData(recibo) > 0);
    }

    void templateManagerSharesTheConnection()
    {
        TFrmPrincipal &w = startProvisioned();
        QVERIFY(w.FormKeyDown(Qt::Key_R, Qt::ControlModifier));
        QVERIFY(f->takeBoxes().isEmpty());
        // A new default connection on the open session of Conexao.
        data::Connection &padrao = reports::defaultConnection();
        QVERIFY(padrao.isConnected());
        QCOMPARE(padrao.session(), data::Conexao->session());
        QCOMPARE(padrao.currentDatabase(), QStringLiteral("QN_Principal"));

        reports::TReportBuilderSetting setting(*data::Conexao);
        setting.InitDB();
        QVERIFY(&reports::defaultConnection() != &padrao);
        QCOMPARE(reports::defaultConnection().session(), data::Conexao->session());
        QCOMPARE(setting.designer().databaseName, QStringLiteral("QN_Principal"));
        QCOMPARE(setting.designer().sessionType, QStringLiteral("UniDacSession"));
    }

    // ---- printing through the report engine --------------------------------------------------

    void sheetReceivesCounterAndQuantity()
    {
        TFrmPrincipal &w = startProvisioned();
        const QByteArray sheet = shipped(QStringLiteral("Etiqueta"));
        QVERIFY(!sheet.isEmpty());
        VT_TRY(f->exec(QStringLiteral("Delete From rb_item Where item_name = 'Etiqueta'")));
        VT_TRY(storeLayout(QStringLiteral("App_Vantiro"), QStringLiteral("Etiqueta"), sheet));
        w.EdtUltimaEtiqueta->setText(QStringLiteral("100"));
        w.EdtGerar->setText(QStringLiteral("50"));
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        QVERIFY(f->takeBoxes().isEmpty());
        QCOMPARE(previewed.size(), 1);
        QVERIFY(previewed[0].printDialog);
        QVERIFY(reports::currentReport().has_value());
        QCOMPARE(previewed[0].name, QStringLiteral("Etiqueta"));
        // The sheet numbers the labels after the counter (100), as many as asked (50).
        QStringList numbers;
        for (int n = 101; n <= 150; ++n)
            numbers << QString::number(n);
        QCOMPARE(previewed[0].texts, numbers);
        QCOMPARE(w.EdtUltimaEtiqueta->text(), QStringLiteral("150"));
        VT_TRY(QCOMPARE(storedCounter(), 150));
    }

    void receiptPrintsThroughTheDeliveryWindow_data()
    {
        QTest::addColumn<QString>("layout");  // name of the shipped layout stored as the receipt; empty: damaged bytes
        QTest::addColumn<bool>("inBin");
        QTest::addColumn<bool>("prints");
        QTest::newRow("the shipped receipt") << QStringLiteral("Comprovante de Entrega") << false << true;
        QTest::newRow("damaged bytes") << QString() << false << false;
        QTest::newRow("no Ordem_Registro parameter") << QStringLiteral("Entregas do Dia") << false << false;
        QTest::newRow("in the recycle bin") << QStringLiteral("Comprovante de Entrega") << true << false;
    }
    void receiptPrintsThroughTheDeliveryWindow()
    {
        QFETCH(QString, layout);
        QFETCH(bool, inBin);
        QFETCH(bool, prints);
        TFrmPrincipal &w = startProvisioned();
        const QString name = QStringLiteral("Recibo de Teste");
        const QByteArray bytes = layout.isEmpty() ? QByteArray("{\"format\": \"vantiro-report\", \"bands\": 7") : shipped(layout);
        QVERIFY(!bytes.isEmpty());
        int recibo = 0, numero = 0;
        VT_TRY(recibo = storeLayout(QStringLiteral("App_Vantiro"), name, bytes));
        if (inBin)
            VT_TRY(f->exec(QStringLiteral("Update rb_item Set folder_id = -2, deleted = GetDate() Where item_id = %1").arg(recibo)));
        VT_TRY(f->exec(QStringLiteral("Update Vantiro_Parametros_Gerais Set Ordem_Ticket_Comprovante = %1").arg(recibo)));
        VT_TRY(numero = deliveries::gravarSaida(f->look(), {}, QStringLiteral("CLIENTE ALVO"), QStringLiteral("55"),
                                                QStringLiteral("-1")));
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);

        // A print of the label sheet first: a receipt that fails leaves the report as it was.
        w.EdtUltimaEtiqueta->setText(QStringLiteral("0"));
        w.EdtGerar->setText(QStringLiteral("1"));
        QTest::mouseClick(w.PnlImpressaoEtiqueta, Qt::LeftButton);
        f->takeBoxes();
        QCOMPARE(previewed.size(), 1);
        previewed.clear();

        deliveries::TFrmRealizarEntrega *entrega = deliveries::TFrmRealizarEntrega::abrir(&w, numero);
        QVERIFY(entrega);
        QTest::mouseClick(entrega->BtnImpressao, Qt::LeftButton);
        const QStringList boxes = f->takeBoxes();
        if (prints) {
            QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
            QCOMPARE(previewed.size(), 1);
            QCOMPARE(previewed[0].name, name);
            QVERIFY2(previewed[0].texts.join(QLatin1Char(' ')).contains(QStringLiteral("CLIENTE ALVO")),
                     qPrintable(previewed[0].texts.join(QLatin1Char('|'))));
            QCOMPARE(reports::currentReport()->name(), name);
        } else {
            QVERIFY(previewed.isEmpty());
            QCOMPARE(reports::currentReport()->name(), QStringLiteral("Etiqueta"));
            if (inBin) {
                QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QLatin1Char('\n'))));
            } else {
                QCOMPARE(boxes.size(), 1);
                QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")) && boxes[0].contains(name), qPrintable(boxes[0]));
            }
        }
    }

    void damagedLayoutIsReportedAndChangesNothing()
    {
        TFrmPrincipal &w = startProvisioned();
        VT_TRY(removeAll());
        VT_TRY(storeLayout(QStringLiteral("App_VantiroRel"), QStringLiteral("Quebrado"), "not a layout"));
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        w.LBoxListaRelatorios->setCurrentRow(0);
        w.LBoxListaRelatoriosClick();
        const QStringList boxes = f->takeBoxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(QStringLiteral("error: ")) && boxes[0].contains(QStringLiteral("Quebrado")),
                 qPrintable(boxes[0]));
        QVERIFY(previewed.isEmpty());
    }

    void shippedLayoutsStoredOnce()
    {
        startProvisioned();
        f->stop();
        startProvisioned();
        for (const reports::ShippedLayout &l : reports::shippedLayouts())
            VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From rb_folder, rb_item Where rb_item.folder_id = "
                                                     "rb_folder.folder_id and folder_name = '%1' and item_name = '%2'")
                                          .arg(l.folder, l.name))
                                .toInt(),
                            1));
        // A shipped layout the technician deleted is not stored again.
        VT_TRY(f->exec(QStringLiteral("Delete From rb_item Where item_name = 'Etiqueta'")));
        TFrmPrincipal &w = f->window();
        QTest::mouseClick(w.PnlConectarBase, Qt::LeftButton);
        VT_TRY(QCOMPARE(f->scalar(QStringLiteral("Select Count(*) From rb_item Where item_name = 'Etiqueta'")).toInt(), 0));
    }
};

QTEST_MAIN(TestImpressao)
#include "test_impressao.moc"
